/*
 * Checks how TOvcDataFiler carries the published properties of components to and from an INI file
 * kept by TOvcIniFileStore. The sample classes publish properties of many kinds; a test sets their
 * fields, stores them, looks at the file's text and loads it back. TOvcPropertyList turns an
 * object into named entries that the filer can store or load one by one. For lists of
 * "component.property" lines, SyncStoredProperties must first tie each line to a living component,
 * and then the filer can work through the list.
 */
#include "controls/entry/property_filer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/entry/component_bases.h"
#include "controls/entry/ini_file_store.h"
#include "platform/ui/graphics.h"
#include "platform/ui/persistent_strings.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl {
namespace {

using ui::TTypeKind;

// The name list given for Options in PublishProperties follows this order; a new option belongs at
// the same place in both.
enum class TSampleOption : std::uint8_t { fsState, fsPosition, fsNoSize, fsColor };
using TSampleOptions = ui::TSet<TSampleOption>;
// The names published for Kind follow this order as well.
enum class TSampleKind : std::uint8_t { skNone, skFirst, skSecond };

// A component publishing one property of every kind the filer handles.
class TFilerSample : public ui::TComponent {
public:
    using TComponent::TComponent;

    int ItemIndex() const { return itemIndex; }
    void SetItemIndex(int v) { itemIndex = v; }
    char Ch() const { return ch; }
    void SetCh(char v) { ch = v; }
    char16_t WCh() const { return wch; }
    void SetWCh(char16_t v) { wch = v; }
    bool Checked() const { return checked; }
    void SetChecked(bool v) { checked = v; }
    TSampleKind Kind() const { return kind; }
    void SetKind(TSampleKind v) { kind = v; }
    TSampleOptions Options() const { return options; }
    void SetOptions(TSampleOptions v) { options = v; }
    float Single() const { return single; }
    void SetSingle(float v) { single = v; }
    double Double() const { return dbl; }
    void SetDouble(double v) { dbl = v; }
    // A double stands behind the property published as ftExtended, so its stored text has more
    // digits than the Double property's.
    double Extended() const { return extended; }
    void SetExtended(double v) { extended = v; }
    const std::string& Text() const { return text; }
    void SetText(const std::string& v) { text = v; }
    // Items and Font have no setters. Their properties hand out the object itself, and loading
    // fills it in place.
    const ui::TStrings& Items() const { return items; }
    const ui::TFont& Font() const { return font; }
    TFilerSample* Partner() const { return partner; }
    void SetPartner(TFilerSample* v) { partner = v; }

    // The fields are public so that tests can set and read them without going through the
    // published accessors.
    int itemIndex = 0;
    char ch = 'a';
    char16_t wch = u'b';
    bool checked = false;
    TSampleKind kind = TSampleKind::skNone;
    TSampleOptions options;
    float single = 0;
    double dbl = 0;
    double extended = 0;
    std::string text;
    ui::TStrings items;
    ui::TFont font;
    TFilerSample* partner = nullptr;

protected:
    void PublishProperties(ui::TPropList& list) const override
    {
        using C = TFilerSample;
        // The inherited properties come first, then the class adds its own.
        ui::TComponent::PublishProperties(list);
        list.push_back(ui::OrdProperty<C, int>("ItemIndex", TTypeKind::tkInteger, &C::ItemIndex, &C::SetItemIndex));
        list.push_back(ui::CharProperty<C, char>("Ch", &C::Ch, &C::SetCh));
        list.push_back(ui::CharProperty<C, char16_t>("WCh", &C::WCh, &C::SetWCh));
        // A bool is published as an enumeration whose names stand in the order of their values, so
        // true is stored as True.
        list.push_back(ui::OrdProperty<C, bool>("Checked", TTypeKind::tkEnumeration, &C::Checked, &C::SetChecked,
                                                {"False", "True"}));
        list.push_back(ui::OrdProperty<C, TSampleKind>("Kind", TTypeKind::tkEnumeration, &C::Kind, &C::SetKind,
                                                       {"skNone", "skFirst", "skSecond"}));
        list.push_back(ui::OrdProperty<C, TSampleOptions>("Options", TTypeKind::tkSet, &C::Options, &C::SetOptions,
                                                          {"fsState", "fsPosition", "fsNoSize", "fsColor"}));
        list.push_back(ui::FloatProperty<C, float>("Single", ui::TFloatType::ftSingle, &C::Single, &C::SetSingle));
        list.push_back(ui::FloatProperty<C, double>("Double", ui::TFloatType::ftDouble, &C::Double, &C::SetDouble));
        list.push_back(
            ui::FloatProperty<C, double>("Extended", ui::TFloatType::ftExtended, &C::Extended, &C::SetExtended));
        list.push_back(ui::StrProperty<C>("Text", &C::Text, &C::SetText));
        list.push_back(ui::ObjectProperty<C, ui::TStrings>("Items", &C::Items));
        list.push_back(ui::ObjectProperty<C, ui::TFont>("Font", &C::Font));
        // Published so that tests can show that references to components are neither stored nor
        // followed.
        list.push_back(ui::ComponentProperty<C, TFilerSample>("Partner", &C::Partner, &C::SetPartner));
    }
};

// A component holding a collection of captioned items.
class TCaptionItem : public TOvcCollectible {
public:
    using TOvcCollectible::TOvcCollectible;
    const std::string& Caption() const { return caption; }
    void SetCaption(const std::string& v) { caption = v; }
    std::string caption;

protected:
    void PublishProperties(ui::TPropList& list) const override
    {
        TOvcCollectible::PublishProperties(list);
        list.push_back(ui::StrProperty<TCaptionItem>("Caption", &TCaptionItem::Caption, &TCaptionItem::SetCaption));
    }
};

// Owns a collection whose Add() creates TCaptionItem objects, since that class is passed to the
// collection here.
class TCaptionHolder : public TOvcComponent {
public:
    explicit TCaptionHolder(ui::TComponent* owner)
        : TOvcComponent(owner), items(std::make_unique<TOvcCollection>(this, TOvcCollectibleClass::Of<TCaptionItem>()))
    {
    }
    // The collection refers to this holder as its owner, so it is destroyed in the destructor
    // body, while the holder is still complete.
    ~TCaptionHolder() override { items.reset(); }
    const TOvcCollection& Items() const { return *items; }
    // Gives null for an item of another class.
    TCaptionItem* Item(int i) const { return dynamic_cast<TCaptionItem*>(items->GetItem(i)); }
    std::unique_ptr<TOvcCollection> items;

protected:
    void PublishProperties(ui::TPropList& list) const override
    {
        TOvcComponent::PublishProperties(list);
        list.push_back(ui::ObjectProperty<TCaptionHolder, TOvcCollection>("Items", &TCaptionHolder::Items));
    }
};

class FilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file name has to be set before Open(). The filer keeps working with this store for
        // the whole test.
        store->SetIniFileName(scratch / "state.ini");
        filer.SetSection("S");
        filer.SetStorage(store.get());
        store->Open();
    }
    void TearDown() override { store->Close(); }
    // Replaces the file while the store is open. The tests rely on the next access seeing the new
    // text, also when the file is rewritten several times in one test.
    void writeIni(const std::string& text) { rtl::testing::WriteBytes(scratch / "state.ini", text); }
    // The store writes what it holds when it closes: the file as a save leaves it.
    std::string ini()
    {
        // Closing makes the store write its contents; opening it again lets the test go on storing
        // and loading afterwards.
        store->Close();
        std::string text = rtl::testing::ReadBytes(scratch / "state.ini");
        store->Open();
        return text;
    }

    // Members are destroyed in reverse order: first the filer, then the store it uses, and last
    // the folder that holds the store's file.
    rtl::testing::ScratchFolder scratch;
    ui::TOwned<TOvcIniFileStore> store = ui::MakeOwned<TOvcIniFileStore>(nullptr);
    TOvcDataFiler filer;
};

TEST_F(FilerTest, EveryKindIsWrittenInItsTextForm)
{
    auto a = ui::MakeOwned<TFilerSample>(nullptr);
    a->itemIndex = -3;
    // A blank is trimmed away in the file, so the key is stored empty and loads as character 0,
    // not as a blank.
    a->ch = ' ';
    // U+03A9 is 0000 0011 1010 1001 in bits. Filled up to 18 bits and cut into sixes it gives 0,
    // 58 and 36, which are A, 6 and k in base 64: the A6k expected below.
    a->wch = u'\u03A9';
    a->checked = true;
    a->kind = TSampleKind::skSecond;
    a->options = {TSampleOption::fsState, TSampleOption::fsPosition};
    // Must be written with the digits of a single. With the digits of a double, 0.1f would show
    // its rounding error as 0.100000001490116.
    a->single = 0.1f;
    a->dbl = 0.1;
    // Written with 18 significant digits, which shows that the double nearest to one third is
    // 0.333333333333333315 and lets it load back unchanged.
    a->extended = 1.0 / 3.0;
    a->text = "  padded text \t";
    a->items.Add("first");
    a->items.Add("  second  ");
    a->font.SetName("Verdana");
    // The prefix goes in front of each key and also into the section name of the string list,
    // which becomes S.a.Items.
    filer.SetPrefix("a.");
    filer.StoreAllProperties(a.get());
    const std::string text = ini();
    // Each expected line ends with its line break, so a longer value such as 0.10 would not match.
    for (const char* line : {"a.ItemIndex=-3\n", "a.Ch=\n", "a.WCh=UTF7-coded:+A6k-\n", "a.Checked=True\n",
                             "a.Kind=skSecond\n", "a.Options=[fsState,fsPosition]\n", "a.Single=0.1\n",
                             "a.Double=0.1\n", "a.Extended=0.333333333333333315\n", "a.Text=padded text\n",
                             "a.FontName=Verdana\n", "[S.a.Items]\nCount=2\nItem0=first\nItem1=  second  \n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(text.find("Partner"), std::string::npos) << "component references are not stored";

    auto b = ui::MakeOwned<TFilerSample>(nullptr);
    // The prefix is still "a.", so the fresh object reads the keys written for the first one.
    filer.LoadAllProperties(b.get());
    EXPECT_EQ(b->itemIndex, -3);
    EXPECT_EQ(b->ch, '\0') << "a blank character comes back as character 0";
    EXPECT_EQ(b->wch, u'\u03A9');
    EXPECT_TRUE(b->checked);
    EXPECT_EQ(b->kind, TSampleKind::skSecond);
    EXPECT_EQ(b->options, a->options);
    EXPECT_EQ(b->single, 0.1f);
    EXPECT_EQ(b->dbl, 0.1);
    EXPECT_EQ(b->extended, a->extended);
    EXPECT_EQ(b->text, "padded text");
    ASSERT_EQ(b->items.Count(), 2);
    EXPECT_EQ(b->items[1], "second") << "the INI file trims its values";
    EXPECT_EQ(b->font.Name(), "Verdana");
}

TEST_F(FilerTest, StoredTextsAreReadLeniently)
{
    struct Case {
        std::string key, stored;
        std::function<bool(const TFilerSample&)> check;
    };
    // Kinds differ in what they do with text they cannot read. A bad enumeration name, a bad float
    // and an empty wide character keep the value set beforehand, while a bad integer becomes 0 and
    // not the earlier 7. A set drops unknown names and keeps the rest, and a narrow character
    // takes the first character of a longer text.
    const std::vector<Case> cases = {
        {"Checked", "true", [](const TFilerSample& s) { return s.checked; }},
        {"Kind", "SKFIRST", [](const TFilerSample& s) { return s.kind == TSampleKind::skFirst; }},
        {"Kind", "bogus", [](const TFilerSample& s) { return s.kind == TSampleKind::skSecond; }},
        {"Options", "[ fsPosition , bogus ]",
         [](const TFilerSample& s) { return s.options == TSampleOptions{TSampleOption::fsPosition}; }},
        {"Options", "fscolor", [](const TFilerSample& s) { return s.options == TSampleOptions{TSampleOption::fsColor}; }},
        {"ItemIndex", "abc", [](const TFilerSample& s) { return s.itemIndex == 0; }},
        {"ItemIndex", " 12 ", [](const TFilerSample& s) { return s.itemIndex == 12; }},
        {"Double", "x1", [](const TFilerSample& s) { return s.dbl == 2.5; }},
        {"Double", "1.5E-5", [](const TFilerSample& s) { return s.dbl == 1.5e-5; }},
        {"Ch", "", [](const TFilerSample& s) { return s.ch == '\0'; }},
        {"Ch", "é!", [](const TFilerSample& s) { return s.ch == '\xE9'; }},
        {"WCh", "", [](const TFilerSample& s) { return s.wch == u'w'; }},
        {"Text", "UTF7-coded:+BBwEPgRBBDoEMgQw-", [](const TFilerSample& s) { return s.text == "Москва"; }},
    };
    for (const Case& c : cases) {
        writeIni("[S]\n" + c.key + "=" + c.stored + "\n");
        auto s = ui::MakeOwned<TFilerSample>(nullptr);
        // These presets differ from what a successful load gives, so a kept value can be told from
        // a loaded one.
        s->kind = TSampleKind::skSecond;
        s->options = {TSampleOption::fsState};
        s->itemIndex = 7;
        s->dbl = 2.5;
        s->wch = u'w';
        // The entries point to the object they were made from, so each case needs a list for its
        // own object.
        const TOvcPropertyList list(s.get());
        filer.SetPrefix("");
        filer.LoadProperty(list.Find(c.key));
        EXPECT_TRUE(c.check(*s)) << c.key << "=" << c.stored;
    }
}

// The file holds no keys here, so each property is loaded from the text form of its current value.
// What survives is the value as that text can express it.
TEST_F(FilerTest, MissingKeysResetEachPropertyFromItsOwnText)
{
    auto s = ui::MakeOwned<TFilerSample>(nullptr);
    s->itemIndex = 5;
    s->checked = true;
    s->options = {TSampleOption::fsNoSize};
    // The sum is 0.30000000000000004 as a double; 15 digits leave 0.3, so the property changes
    // although nothing was stored.
    s->dbl = 0.1 + 0.2;
    s->text = " both ends ";
    s->items.Add("kept");
    filer.LoadAllProperties(s.get());
    EXPECT_EQ(s->itemIndex, 5);
    EXPECT_TRUE(s->checked);
    EXPECT_EQ(s->options, TSampleOptions{TSampleOption::fsNoSize});
    EXPECT_EQ(s->dbl, 0.3) << "rounded to 15 significant digits";
    EXPECT_EQ(s->text, "both ends");
    ASSERT_EQ(s->items.Count(), 1);
    EXPECT_EQ(s->items[0], "kept");
}

TEST_F(FilerTest, WithoutAStoreNothingIsWrittenAndLoadingClearsWhatItCan)
{
    // This filer is never given a storage, unlike the one in the fixture.
    TOvcDataFiler bare;
    auto s = ui::MakeOwned<TFilerSample>(nullptr);
    s->itemIndex = 5;
    s->ch = 'x';
    s->kind = TSampleKind::skFirst;
    s->dbl = 2.5;
    s->text = "t";
    s->options = {TSampleOption::fsColor};
    bare.StoreAllProperties(s.get());
    bare.LoadAllProperties(s.get());
    // Integer, character, text and set are cleared as if an empty text had been read; the
    // enumeration and the float below cannot be read from one and keep their values.
    EXPECT_EQ(s->itemIndex, 0);
    EXPECT_EQ(s->ch, '\0');
    EXPECT_EQ(s->text, "");
    EXPECT_TRUE(s->options.empty());
    EXPECT_EQ(s->kind, TSampleKind::skFirst);
    EXPECT_EQ(s->dbl, 2.5);
}

TEST_F(FilerTest, AnEmptyStringListErasesItsSectionAndLoadingLeavesTheListAlone)
{
    writeIni("[S.Items]\nCount=2\nItem0=old\nItem1=older\n[T]\nk=v\n");
    auto s = ui::MakeOwned<TFilerSample>(nullptr);
    const TOvcPropertyList list(s.get());
    // The list is empty, so storing it removes the old section with its Count and items, while the
    // unrelated section T stays.
    filer.StoreProperty(list.Find("Items"));
    EXPECT_EQ(ini(), "[T]\nk=v\n");
    s->items.Add("mine");
    // Loading finds no section for the list now, and the item added in the meantime must survive.
    filer.LoadProperty(list.Find("Items"));
    ASSERT_EQ(s->items.Count(), 1);
    EXPECT_EQ(s->items[0], "mine");
}

TEST_F(FilerTest, AHandEditedCountBeyondTheItemsReadsOnlyTheItemsThere)
{
    // A Count of two billion must not make the load ask for every missing key.
    writeIni("[S.Items]\nCount=2000000000\nItem0=kept\nItem1=\n");
    auto s = ui::MakeOwned<TFilerSample>(nullptr);
    const TOvcPropertyList list(s.get());
    filer.LoadProperty(list.Find("Items"));
    // Item1 is present though empty, so it counts as an item. Item2 is missing, and the list ends
    // there whatever Count says.
    ASSERT_EQ(s->items.Count(), 2);
    EXPECT_EQ(s->items[0], "kept");
    EXPECT_EQ(s->items[1], "");
}

TEST_F(FilerTest, LineBreaksInValuesAndListItemsStayInTheirKey)
{
    auto a = ui::MakeOwned<TFilerSample>(nullptr);
    a->text = "first line\r\nsecond line";
    a->items.Add("one\ntwo");
    a->items.Add("three");
    const TOvcPropertyList list(a.get());
    filer.StoreProperty(list.Find("Text"));
    filer.StoreProperty(list.Find("Items"));
    const std::string text = ini();
    // [S], Text, [S.Items], Count, Item0, Item1: no value runs over a line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;

    auto b = ui::MakeOwned<TFilerSample>(nullptr);
    filer.LoadAllProperties(b.get());
    // The carriage return must come back too, not just the line feed.
    EXPECT_EQ(b->text, "first line\r\nsecond line");
    ASSERT_EQ(b->items.Count(), 2);
    EXPECT_EQ(b->items[0], "one\ntwo");
}

TEST_F(FilerTest, ComponentsThatReferToEachOtherAreNotFollowed)
{
    auto a = ui::MakeOwned<TFilerSample>(nullptr);
    auto b = ui::MakeOwned<TFilerSample>(nullptr);
    // The two objects form a circle, so a filer that followed references would go from one to the
    // other without end.
    a->SetPartner(b.get());
    b->SetPartner(a.get());
    b->itemIndex = 9;
    // Font.Name is stored under FontName, so PartnerItemIndex is the key a followed Partner would
    // use. Its 4 must not reach the other object, which keeps 9.
    writeIni("[S]\nPartnerItemIndex=4\n");
    filer.LoadAllProperties(a.get());
    EXPECT_EQ(b->itemIndex, 9);
    EXPECT_EQ(a->Partner(), b.get());
}

TEST_F(FilerTest, CollectionItemsAreKeyedByTheirIndex)
{
    auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
    auto* tabs = ui::Construct<TCaptionHolder>(owner.get());
    tabs->SetName("tabs");
    tabs->items->Add();
    tabs->items->Add();
    tabs->Item(0)->SetCaption("First");
    tabs->Item(1)->SetCaption("Second");
    const TOvcPropertyList list(tabs);
    EXPECT_EQ(list.Find("Items"), nullptr) << "the collection gives way to its items";
    // Lookup ignores case inside the indexed path as well. The assertion stops the test before the
    // next line would use a null entry.
    ASSERT_NE(list.Find("items[1].caption"), nullptr);
    EXPECT_EQ(list.Find("Items[1].Caption")->Object, tabs->Item(1));

    ui::TStrings stored;
    // The lines name the second item first, and the file must keep the order of this list, not
    // that of the collection.
    stored.SetText("tabs.Items[1].Caption\ntabs.Items[0].Caption\n");
    // Ties each line to the component it names. This has to happen before the list is handed to
    // the filer.
    SyncStoredProperties(owner.get(), &stored, true);
    filer.StoreObjectsProps(owner.get(), stored);
    EXPECT_EQ(ini(), "[S]\ntabs.Items[1].Caption=Second\ntabs.Items[0].Caption=First\n");
    // Emptied first, so that the expected caption can only come from the file.
    tabs->Item(1)->SetCaption("");
    filer.LoadObjectsProps(owner.get(), stored);
    EXPECT_EQ(tabs->Item(1)->Caption(), "Second");
}

TEST(PropertyList, FindsWithoutRegardToCaseAndTellsTypesApart)
{
    auto s = ui::MakeOwned<TFilerSample>(nullptr);
    const TOvcPropertyList list(s.get());
    const TExPropInfo* p = list.Find("itemindex");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Info.Name, "ItemIndex");
    EXPECT_EQ(p->Object, s.get());
    EXPECT_EQ(list.Find("Missing"), nullptr);

    // The given prefix is joined to each property name with a dot.
    TOvcPropertyList prefixed(s.get(), "Items[0]");
    EXPECT_NE(prefixed.Find("Items[0].Text"), nullptr);

    // Intersect keeps the entries of equal name and type.
    TExPropInfo textAsInteger = *list.Find("Text");
    // Changes the type in a copy of the entry and leaves its name alone, so that only the type can
    // make Contains() refuse it.
    textAsInteger.Info.Kind = TTypeKind::tkInteger;
    EXPECT_TRUE(list.Contains(*list.Find("TEXT")));
    EXPECT_FALSE(list.Contains(textAsInteger));
    TOvcPropertyList all(s.get());
    const int before = all.Count();
    // Both lists come from the same object, so each entry has its match and none may be dropped.
    all.Intersect(list);
    EXPECT_EQ(all.Count(), before);
}

TEST(PropertyPaths, SplitJoinAndSynchronise)
{
    struct Split {
        std::string text;
        bool ok;
        std::string component, property;
    };
    // The first dot divides the path, so Font.Name stays together as the property. Blanks around
    // both parts are trimmed, and a path with either part empty is refused, even if that part was
    // just a blank.
    for (const Split& c : std::vector<Split>{{"cmbxStyle.ItemIndex", true, "cmbxStyle", "ItemIndex"},
                                             {" a . Font.Name ", true, "a", "Font.Name"},
                                             {"noDot", false, "", ""},
                                             {".Text", false, "", ""},
                                             {"a. ", false, "", ""}}) {
        TPropertyPath path;
        EXPECT_EQ(SplitPropertyPath(c.text, path), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(path.Component, c.component);
            EXPECT_EQ(path.Property, c.property);
        }
    }
    EXPECT_EQ(JoinPropertyPath("a", "Text"), "a.Text");
    // Without a component there is no path at all, not one that begins with a dot.
    EXPECT_EQ(JoinPropertyPath("", "Text"), "");

    auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
    auto* edit = ui::Construct<TFilerSample>(owner.get());
    edit->SetName("flxV10Path");
    ui::TStrings stored;
    stored.SetText("FLXV10PATH.Text\nmissing.Text\nbroken\nflxV10Path.ItemIndex\n");
    // With true the names lead: each line looks for its component, without regard to case. The
    // unknown component and the line without a dot are dropped, which leaves two of the four
    // lines.
    SyncStoredProperties(owner.get(), &stored, true);
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored.Objects(0), edit);
    edit->SetName("flxRenamed");
    stored.AddObject("gone.Text", nullptr);
    // With false the attached components lead: the lines are written again with their current
    // names, and the line without a component is dropped.
    SyncStoredProperties(owner.get(), &stored, false);
    EXPECT_EQ(stored.Text(), "flxRenamed.Text\nflxRenamed.ItemIndex\n");
}

TEST_F(FilerTest, StoredListsUseComponentNamesAsKeys)
{
    auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
    auto* combo = ui::Construct<TFilerSample>(owner.get());
    combo->SetName("cmbxDefCat");
    combo->itemIndex = 4;
    combo->text = "x";
    ui::TStrings stored;
    // The list holds a property that does not exist and one in the wrong case. The first leaves no
    // key in the file, and the second is stored under its published spelling, ItemIndex.
    stored.SetText("cmbxDefCat.Text\ncmbxDefCat.NoSuchProperty\ncmbxDefCat.itemindex\n");
    SyncStoredProperties(owner.get(), &stored, true);
    filer.StoreObjectsProps(owner.get(), stored);
    EXPECT_EQ(ini(), "[S]\ncmbxDefCat.Text=x\ncmbxDefCat.ItemIndex=4\n");
    // Both values are cleared, so the checks after loading prove that the file supplied them.
    combo->itemIndex = 0;
    combo->text.clear();
    filer.LoadObjectsProps(owner.get(), stored);
    EXPECT_EQ(combo->itemIndex, 4);
    EXPECT_EQ(combo->text, "x");
}

}  // namespace
}  // namespace vxl
