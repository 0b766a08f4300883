/*
 * Checks properties read and written by name, the registry that makes objects from class names,
 * and string lists that report their changes. TSample lists its getters and setters in
 * PublishProperties; the generic functions find an entry by name, follow dotted paths such as
 * Font.Name into sub-objects, and read or write through it. The tests compare that route with the
 * typed getters and expect bad values to raise without changing the property. The last tests count
 * the events of TStrings, where a BeginUpdate and EndUpdate bracket merges several changes into
 * one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/persistent_strings.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

enum class TShade : std::uint8_t { shLight, shMedium, shDark };

// Publishes one property of each kind a filer meets.
class TSample : public TComponent {
public:
    using TComponent::TComponent;

    char Letter() const { return letter_; }
    void SetLetter(char v) { letter_ = v; }
    char16_t Wide() const { return wide_; }
    void SetWide(char16_t v) { wide_ = v; }
    float Ratio() const { return ratio_; }
    void SetRatio(float v) { ratio_ = v; }
    double Scale() const { return scale_; }
    void SetScale(double v) { scale_ = v; }
    TShade Shade() const { return shade_; }
    void SetShade(TShade v) { shade_ = v; }
    const TFont& Font() const { return font_; }
    const TStrings& Lines() const { return lines_; }
    TComponent* Buddy() const { return buddy_; }
    void SetBuddy(TComponent* v) { buddy_ = v; }

protected:
    void PublishProperties(TPropList& list) const override
    {
        // The base class adds its own properties here; without this call TSample would publish
        // only the ones below.
        TComponent::PublishProperties(list);
        list.push_back(CharProperty<TSample, char>("Letter", &TSample::Letter, &TSample::SetLetter));
        list.push_back(CharProperty<TSample, char16_t>("Wide", &TSample::Wide, &TSample::SetWide));
        list.push_back(FloatProperty<TSample, float>("Ratio", TFloatType::ftSingle, &TSample::Ratio, &TSample::SetRatio));
        list.push_back(FloatProperty<TSample, double>("Scale", TFloatType::ftDouble, &TSample::Scale, &TSample::SetScale));
        // The names stand in the order of the enumerators, so a name's place in the list is its
        // ordinal: shDark is 2.
        list.push_back(OrdProperty<TSample, TShade>("Shade", TTypeKind::tkEnumeration, &TSample::Shade,
                                                    &TSample::SetShade, {"shLight", "shMedium", "shDark"}));
        // Font and Lines come with a getter only. The sub-object itself is never replaced; a write
        // copies contents into it.
        list.push_back(ObjectProperty<TSample, TFont>("Font", &TSample::Font));
        list.push_back(ObjectProperty<TSample, TStrings>("Lines", &TSample::Lines));
        // Buddy has a setter because it is a reference to another component, which may be
        // exchanged or set to null.
        list.push_back(ComponentProperty<TSample, TComponent>("Buddy", &TSample::Buddy, &TSample::SetBuddy));
    }

private:
    char letter_ = 'a';
    char16_t wide_ = u'w';
    float ratio_ = 0.5F;
    double scale_ = 1.0;
    TShade shade_ = TShade::shLight;
    TFont font_;
    TStrings lines_;
    // Only refers to the other component; TSample does not free it.
    TComponent* buddy_ = nullptr;
};

TEST(PublishedProperties, EveryKindRoundTripsThroughTheGenericAccess)
{
    TOwned<TSample> s(new TSample(nullptr));
    TOwned<TComponent> other(new TComponent(nullptr));
    struct Case {
        const char* name;
        TPropValue value;
    };
    // The values are chosen to compare equal after the trip: 0.25 is exact in a float, while 0.1
    // would not be and is used for the double only. The second Buddy case clears the reference
    // before other is freed, and font.height shows that case does not matter in a path.
    const std::vector<Case> cases{
        {"Letter", std::int64_t{0xE9}},  // a code above 127 stays positive
        {"Wide", std::int64_t{0x03A9}},
        {"Ratio", 0.25},
        {"Scale", 0.1},
        {"Shade", std::int64_t{2}},
        {"Buddy", static_cast<TPersistent*>(other.get())},
        {"Buddy", static_cast<TPersistent*>(nullptr)},
        {"Font.Name", std::string("Verdana")},
        {"Font.Style", std::int64_t{0b101}},
        {"font.height", std::int64_t{-16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPropValue(*s, c.name, c.value);
        EXPECT_EQ(GetPropValue(*s, c.name), c.value);
    }
    // The typed getters confirm that the values reached the object itself, and that the code 0xE9
    // became the matching char even where char is signed.
    EXPECT_EQ(s->Letter(), '\xE9');
    EXPECT_EQ(s->Wide(), u'\u03A9');
    EXPECT_EQ(s->Font().Name(), "Verdana");
    // Each style is one bit of the ordinal: 0b101 has bits 0 and 2 set, which are bold and
    // underline.
    EXPECT_EQ(s->Font().Style(), (TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline}));
}

TEST(PublishedProperties, KindsFloatTypesAndClassDescriptions)
{
    TOwned<TSample> s(new TSample(nullptr));
    const TPropList list = s->PublishedProperties();
    struct Case {
        const char* name;
        TTypeKind kind;
        std::string className;
        bool componentRef;
    };
    // Font, Lines and Buddy share the kind tkClass; ComponentRef tells a reference to another
    // component from a sub-object that is part of its owner.
    const std::vector<Case> cases{
        {"Letter", TTypeKind::tkChar, "", false},       {"Wide", TTypeKind::tkWChar, "", false},
        {"Ratio", TTypeKind::tkFloat, "", false},       {"Font", TTypeKind::tkClass, "TFont", false},
        {"Lines", TTypeKind::tkClass, "TStrings", false}, {"Buddy", TTypeKind::tkClass, "TComponent", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPropInfo* p = FindPropInfo(list, c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind, c.kind);
        EXPECT_EQ(p->ClassName, c.className);
        EXPECT_EQ(p->ComponentRef, c.componentRef);
    }
    EXPECT_EQ(FindPropInfo(list, "Ratio")->FloatType, TFloatType::ftSingle);
    EXPECT_EQ(FindPropInfo(list, "Scale")->FloatType, TFloatType::ftDouble);
    const std::vector<std::pair<TFloatType, int>> digits{{TFloatType::ftSingle, 7},   {TFloatType::ftDouble, 15},
                                                         {TFloatType::ftExtended, 18}, {TFloatType::ftComp, 18},
                                                         {TFloatType::ftCurr, 19}};
    for (const auto& [type, n] : digits) EXPECT_EQ(FloatTypeDigits(type), n);
    // A sub-object is reached through its own published properties.
    EXPECT_EQ(GetObjectProp(*s, "Font"), &s->Font());
    EXPECT_EQ(GetObjectProp(*s, "Lines"), &s->Lines());
    EXPECT_TRUE(IsPublishedProp(*s, "Font.Size"));
    EXPECT_FALSE(IsPublishedProp(*s, "Font.Bogus"));
    // A float has no properties of its own, so a path cannot go on behind it; this gives false and
    // does not raise.
    EXPECT_FALSE(IsPublishedProp(*s, "Scale.Bogus"));
    EXPECT_FALSE(IsPublishedProp(*s, "Buddy.Name"));  // nil reference
}

TEST(PublishedProperties, BadValuesRaiseAndLeaveThePropertyAlone)
{
    TOwned<TSample> s(new TSample(nullptr));
    TFont font;
    // 256 is the first value that no longer fits a char's 0 to 255, and 0x10000 the first beyond
    // 16 bits. They raise instead of being cut down to 0.
    EXPECT_THROW(SetOrdProp(*s, "Letter", 256), EPropertyError);
    EXPECT_THROW(SetOrdProp(*s, "Letter", -1), EPropertyError);
    EXPECT_THROW(SetOrdProp(*s, "Wide", 0x10000), EPropertyError);
    // Text is refused for a float property even when it reads as a number; nothing is converted on
    // the way.
    EXPECT_THROW(SetStrProp(*s, "Scale", "1.5"), EPropertyError);
    EXPECT_THROW(SetObjectProp(*s, "Buddy", &font), EPropertyError);  // not a component
    EXPECT_THROW(SetObjectProp(*s, "Font", nullptr), EPropertyError);
    // Lines accepts an object, but a font cannot be assigned to a string list, so the error is
    // that of Assign and not EPropertyError.
    EXPECT_THROW(SetObjectProp(*s, "Lines", &font), rtl::EConvertError);
    EXPECT_THROW(GetOrdProp(*s, "Scale.Value"), EPropertyError);
    // These are the starting values from TSample's fields, so none of the refused writes got
    // through in part.
    EXPECT_EQ(s->Letter(), 'a');
    EXPECT_EQ(s->Wide(), u'w');
    EXPECT_EQ(s->Scale(), 1.0);
    EXPECT_EQ(s->Buddy(), nullptr);
}

TEST(PublishedProperties, WritingASubObjectAssignsItsContents)
{
    TOwned<TSample> s(new TSample(nullptr));
    TFont font;
    font.SetName("Courier New");
    font.SetHeight(-20);
    // The font is copied, not linked: the property keeps its own TFont and takes over name and
    // height.
    SetObjectProp(*s, "Font", &font);
    EXPECT_EQ(GetObjectProp(*s, "Font"), &s->Font());  // the same sub-object, new contents
    EXPECT_TRUE(s->Font().SameAs(font));
    TStrings lines;
    lines.Add("one");
    SetObjectProp(*s, "Lines", &lines);
    // Text ends each line with a newline, the last one included.
    EXPECT_EQ(s->Lines().Text(), "one\n");
}

TEST(PublishedProperties, ControlsPublishTheirFont)
{
    testing::TestApp();
    TOwned<TCustomControl> c(new TCustomControl(nullptr));
    // The path leads to the control's own font, and the control has to notice the change there to
    // stop following its parent's font.
    SetStrProp(*c, "Font.Name", "Verdana");
    SetOrdProp(*c, "Font.Size", 12);
    EXPECT_EQ(c->Font().Name(), "Verdana");
    EXPECT_EQ(c->Font().Size(), 12);
    EXPECT_FALSE(c->ParentFont());  // changing the font through its path counts as a change
}

TEST(ClassNames, NamesAndRegistry)
{
    TFont font;
    TStrings lines;
    TOwned<TSample> s(new TSample(nullptr));
    // Read through a base reference to show that the name comes from the object's real class.
    const TPersistent& asBase = *s;
    EXPECT_EQ(font.ClassName(), "TFont");
    EXPECT_EQ(lines.ClassName(), "TStrings");
    EXPECT_EQ(asBase.ClassName(), "TSample");

    // The registry outlives this test, so the classes registered here are taken out again at the
    // end.
    EXPECT_TRUE(RegisterClass<TSample>());
    EXPECT_FALSE(RegisterClass<TSample>());  // already there: kept as it was
    EXPECT_TRUE(RegisterClass<TFont>());
    TOwned<TComponent> owner(new TComponent(nullptr));
    // Class names are found whatever their case. The result is a TPersistent, so the caller casts
    // it to reach the real class.
    TPersistent* made = CreateObjectOfClass("tsample", owner.get());
    ASSERT_NE(dynamic_cast<TSample*>(made), nullptr);
    EXPECT_EQ(owner->ComponentCount(), 1);  // the owner frees it
    // Made without an owner, so the caller has to free it; the unique_ptr does.
    std::unique_ptr<TPersistent> plain(CreateObjectOfClass("TFont", nullptr));
    EXPECT_EQ(plain->ClassName(), "TFont");
    EXPECT_THROW(CreateObjectOfClass("TNoSuchClass", nullptr), EClassNotFound);
    UnRegisterClass("TSample");
    UnRegisterClass("TFont");
    EXPECT_FALSE(GetClass("TSample"));
}

TEST(PersistentStrings, ChangeEventsAndUpdateBrackets)
{
    TStrings lines;
    int changes = 0;
    lines.OnChange = [&] { ++changes; };
    struct Step {
        const char* what;
        std::function<void()> act;
        int events;
    };
    int tag = 5;
    // The steps share one list and build on each other: after the fourth it holds A and b, the
    // failed Delete and the Move change nothing, and the bracket leaves b, c, d. Clear then has
    // something to remove the first time and nothing the second.
    const std::vector<Step> steps{
        {"add", [&] { lines.Add("b"); }, 1},
        {"insert", [&] { lines.Insert(0, "a"); }, 1},
        {"object", [&] { lines.SetObjects(1, &tag); }, 1},
        {"set text of a line", [&] { lines.SetStrings(0, "A"); }, 1},
        {"bad index", [&] { EXPECT_THROW(lines.Delete(7), rtl::EListError); }, 0},
        {"move onto itself", [&] { lines.Move(1, 1); }, 0},
        {"bracket with three changes",
         [&] {
             lines.BeginUpdate();
             lines.Add("c");
             lines.BeginUpdate();
             lines.Delete(0);
             // This brings the nesting from 2 back to 1, so no event is due yet; the outer
             // EndUpdate sends the single one.
             lines.EndUpdate();
             lines.Add("d");
             lines.EndUpdate();
         },
         1},
        {"empty bracket",
         [&] {
             lines.BeginUpdate();
             lines.EndUpdate();
         },
         0},
        {"unbalanced end", [&] { lines.EndUpdate(); }, 0},
        {"clear", [&] { lines.Clear(); }, 1},
        {"clear of an empty list", [&] { lines.Clear(); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step is counted by itself, so its number does not depend on the steps before it.
        changes = 0;
        step.act();
        EXPECT_EQ(changes, step.events);
    }
    // The unbalanced EndUpdate must not take the count below zero, or a later BeginUpdate would no
    // longer hold events back.
    EXPECT_EQ(lines.UpdateCount(), 0);
}

TEST(PersistentStrings, AssignCopiesLinesAndObjectsInOneChange)
{
    int a = 1;
    int b = 2;
    TStrings source;
    source.AddObject("alpha", &a);
    source.AddObject("beta", &b);
    TStrings target;
    target.Add("old");
    int changes = 0;
    target.OnChange = [&] { ++changes; };
    // The cast picks the Assign that takes any TPersistent. Dropping the old line and adding two
    // new ones counts as one change.
    target.Assign(static_cast<const TPersistent&>(source));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target[1], "beta");
    // The object pointers themselves are copied, so both lists refer to the same a and b and own
    // neither.
    EXPECT_EQ(target.Objects(0), &a);
    EXPECT_EQ(target.Objects(1), &b);
    EXPECT_EQ(target.IndexOfObject(&b), 1);
    // A sorted list ignores a line it holds already: no change, no event.
    TStrings sorted;
    sorted.SetSorted(true);
    sorted.Add("keep");
    changes = 0;
    sorted.OnChange = [&] { ++changes; };
    // KEEP equals keep here, as case is ignored, and the result is the index of the line already
    // held.
    EXPECT_EQ(sorted.Add("KEEP"), 0);
    EXPECT_EQ(changes, 0);
    TFont font;
    EXPECT_THROW(target.Assign(static_cast<const TPersistent&>(font)), rtl::EConvertError);
}

}  // namespace
}  // namespace vxl::ui
