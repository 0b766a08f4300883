/*
 * Exercises the base classes for components and controls: the version property, the label attached
 * to a control, the focus and wheel events, and collections of owned items. Much of the label and
 * focus work goes through posted messages, so those tests act, check that nothing has happened yet
 * where it matters, then empty the queue and check again. Collection items are components owned by
 * the collection's owner, which is why the tests look at both the collection and the owner's
 * component list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "controls/entry/component_bases.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::TOwned;

// Runs the call and returns the text of the library exception it raises. A call that raises
// nothing gives a text no test expects, so the comparison fails; exceptions of other types pass
// through.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Delivers the messages waiting in the queue. Label and focus notices take effect here, not in the
// call that caused them.
void RunPosted()
{
    ui::Application().ProcessMessages();
}

class EntryControl : public TOvcCustomControl {
public:
    using TOvcCustomControl::TOvcCustomControl;
};

TEST(OvcBases, AboutReadsTheVersionAndIgnoresWrites)
{
    ui::testing::TestApp();
    TOwned<ui::TComponent> owner(new ui::TComponent(nullptr));
    // The owner holds all four, so they are freed along with it.
    const std::vector<ui::TComponent*> all{new TOvcComponent(owner.get()), new TO32Component(owner.get()),
                                           new TOvcGraphicControl(owner.get()), new TOvcCustomControl(owner.get())};
    for (ui::TComponent* c : all) {
        SCOPED_TRACE(c->ClassName());
        ui::SetStrProp(*c, "About", "v9.99");
        EXPECT_EQ(ui::GetStrProp(*c, "About"), "v4.08");
    }
}

// A shown form with one named control at (100, 100), 120 wide and 24 high. The expected positions
// in the tests below are worked out from these numbers.
class AttachedLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 400, 300);
        edit = new EntryControl(form.get());
        edit->SetName("flxV10Path");
        edit->SetParent(form.get());
        edit->SetBounds(100, 100, 120, 24);
        form->Show();
        // Handles what showing the form has posted, so a test begins with nothing pending.
        RunPosted();
    }
    void TearDown() override { form.reset(); }

    // Switches the label on, lets the posted work finish and returns the label. The form owns it,
    // so the caller must not keep the pointer after the label or its control is freed.
    ui::TLabel* Attach()
    {
        edit->LabelInfo().SetVisible(true);
        RunPosted();
        return edit->AttachedLabel();
    }

    TOwned<ui::TForm> form;
    // Owned by the form, not by the fixture; one test frees it early, and TearDown therefore
    // touches the form alone.
    EntryControl* edit = nullptr;
};

TEST_F(AttachedLabelTest, NoLabelUntilLabelInfoIsVisible)
{
    // Asking for a label that is not there raises; it does not return null.
    EXPECT_EQ(MessageOf([&] { edit->AttachedLabel(); }), "Label not attached");
    // A control on no form gets no label and raises nothing while asking.
    TOwned<EntryControl> loose(new EntryControl(nullptr));
    loose->LabelInfo().SetVisible(true);
    EXPECT_EQ(MessageOf([&] { loose->AttachedLabel(); }), "Label not attached");
}

TEST_F(AttachedLabelTest, TheLabelIsNamedAfterItsControlAndSitsAboveIt)
{
    (new ui::TComponent(form.get()))->SetName("flxV10PathLabel1");
    ui::TLabel* label = Attach();
    // The number is the first free one: Label1 is taken by the component added above, so the label
    // becomes Label2.
    EXPECT_EQ(label->Name(), "flxV10PathLabel2");
    EXPECT_EQ(label->Caption(), "flxV10PathLabel2");
    EXPECT_EQ(label->Owner(), form.get());
    EXPECT_EQ(label->Parent(), edit->Parent());
    EXPECT_EQ(label->FocusControl(), edit);
    EXPECT_EQ(label->Left(), 100);
    // With no offset the label's bottom edge touches the control's top edge, whatever height the
    // font gives it.
    EXPECT_EQ(label->Top() + label->Height(), 100);
    EXPECT_EQ(dynamic_cast<TOvcAttachedLabel*>(label)->Control(), edit);
    // A control's label sizes itself and keeps its own face (an edit's label
    // is transparent, see the flexible edit).
    EXPECT_TRUE(label->AutoSize());
    EXPECT_FALSE(label->Transparent());

    edit->DefaultLabelPosition = TOvcLabelPosition::lpBottomLeft;
    // Setting offsets moves the label at once, with no posted message. Below the control the sums
    // are 100 + 4 for the left and 100 + 24 + 2 = 126 for the top.
    edit->LabelInfo().SetOffsets(4, 2);
    EXPECT_EQ(label->Left(), 104);
    EXPECT_EQ(label->Top(), 100 + 24 + 2);
}

TEST_F(AttachedLabelTest, TheLabelFollowsItsMovedControlOnceThePostedNoticeRan)
{
    ui::TLabel* label = Attach();
    edit->LabelInfo().SetOffsets(5, -3);
    RunPosted();
    // The distances are measured rather than written out, since the vertical one depends on the
    // label's height.
    const int dx = label->Left() - edit->Left();
    const int dy = label->Top() - edit->Top();
    edit->SetBounds(160, 40, 120, 24);
    // The control is already at 160, yet the label still stands at 100 + 5; it reaches 165 when
    // the notice is delivered.
    EXPECT_EQ(label->Left(), 105);  // not yet
    RunPosted();
    EXPECT_EQ(label->Left() - edit->Left(), dx);
    EXPECT_EQ(label->Top() - edit->Top(), dy);
    // Following the control must not be mistaken for someone moving the label, which would record
    // new offsets.
    EXPECT_EQ(edit->LabelInfo().OffsetX(), 5);
    EXPECT_EQ(edit->LabelInfo().OffsetY(), -3);
}

TEST_F(AttachedLabelTest, MovingTheLabelRecordsNewOffsets)
{
    ui::TLabel* label = Attach();
    // Here the label itself is moved, so the offsets have to adapt. Across it is 90 - 100 = -10.
    // Down, the offset runs from the control's top to the label's bottom: a label 15 high would
    // give 60 + 15 - 100 = -25.
    label->SetBounds(90, 60, label->Width(), label->Height());
    RunPosted();
    EXPECT_EQ(edit->LabelInfo().OffsetX(), -10);
    EXPECT_EQ(edit->LabelInfo().OffsetY(), 60 + label->Height() - 100);
    // The new offsets describe the place the label was moved to, so it does not jump back.
    EXPECT_EQ(label->Left(), 90);
}

TEST_F(AttachedLabelTest, LabelLifetime)
{
    ui::TLabel* label = Attach();
    edit->SetVisible(false);
    EXPECT_FALSE(label->Visible());
    edit->SetVisible(true);
    EXPECT_TRUE(label->Visible());

    // Hiding the label settings frees the label.
    const int before = form->ComponentCount();
    // No messages are run before the checks: the label is gone from the form as soon as this
    // returns.
    edit->LabelInfo().SetVisible(false);
    EXPECT_EQ(form->ComponentCount(), before - 1);
    EXPECT_EQ(form->FindComponent("flxV10PathLabel1"), nullptr);

    // A label freed by someone else leaves the control without one.
    label = Attach();
    // The control must notice that its label has died, or it would hold a dangling pointer. Its
    // label settings go back to not visible.
    ui::TComponent::Free(label);
    EXPECT_FALSE(edit->LabelInfo().Visible());
    EXPECT_EQ(MessageOf([&] { edit->AttachedLabel(); }), "Label not attached");

    // Freeing the control frees its label; notices posted to either are
    // dropped.
    Attach();
    // The move posts a notice, and the control is freed before that notice is delivered.
    edit->SetBounds(10, 10, 50, 20);
    ui::TComponent::Free(edit);
    EXPECT_EQ(form->FindComponent("flxV10PathLabel1"), nullptr);
    // Delivers what is left in the queue. A notice still aimed at the freed control or label would
    // reach a dead object here.
    RunPosted();
}

TEST_F(AttachedLabelTest, AfterEnterAndAfterExitFireOnceTheFocusHasSettled)
{
    auto* other = new EntryControl(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 10, 50, 20);
    // Focus starts on the other control and the queue is emptied before the handlers are set, so
    // the log begins with the moves under test.
    ASSERT_TRUE(other->SetFocus());
    RunPosted();
    std::vector<std::string> log;
    edit->AfterEnter = [&](ui::TComponent* s) {
        log.push_back(std::string("after enter, focused ") + (static_cast<EntryControl*>(s)->Focused() ? "yes" : "no"));
    };
    edit->AfterExit = [&](ui::TComponent*) {
        log.push_back(std::string("after exit, other focused ") + (other->Focused() ? "yes" : "no"));
    };
    // Focus enters and leaves again before any message runs. Both notices are therefore still
    // waiting when the log is checked, and by the time they arrive the other control has the
    // focus, which is why the enter handler sees its own control unfocused.
    ASSERT_TRUE(edit->SetFocus());
    ASSERT_TRUE(other->SetFocus());
    EXPECT_TRUE(log.empty());
    RunPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"after enter, focused no", "after exit, other focused yes"}));
}

TEST_F(AttachedLabelTest, TheWheelReportsShiftDeltaAndScreenPosition)
{
    std::vector<std::string> log;
    edit->OnMouseWheel = [&](ui::TComponent*, ui::TShiftState shift, int delta, int x, int y) {
        log.push_back(std::to_string(delta) + " at " + std::to_string(x) + "," + std::to_string(y) +
                      (shift.contains(ui::TShiftStateItem::ssCtrl) ? " ctrl" : ""));
    };
    // A position left of the primary monitor stays negative.
    QWheelEvent wheel(QPointF(5, 5), QPointF(-30, 40), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the event directly, so no messages need to run. The handler gets the
    // screen position (-30, 40), not the (5, 5) inside the control.
    QApplication::sendEvent(edit->Widget(), &wheel);
    EXPECT_EQ(log, (std::vector<std::string>{"-120 at -30,40 ctrl"}));
}

// ---------------------------------------------------------------------------

class TItem : public TOvcCollectible {
public:
    using TOvcCollectible::TOvcCollectible;
};

// Differs from TItem in its type alone, which is what decides the collection an item belongs to.
class TOtherItem : public TOvcCollectible {
public:
    using TOvcCollectible::TOvcCollectible;
};

class TItemControl : public TOvcCollectibleControl {
public:
    using TOvcCollectibleControl::TOvcCollectibleControl;
};

// A component with two collections, of items and of item controls.
class THolder : public TOvcComponent {
public:
    explicit THolder(ui::TComponent* owner)
        : TOvcComponent(owner),
          Items(std::make_unique<TOvcCollection>(this, TOvcCollectibleClass::Of<TItem>())),
          Others(std::make_unique<TOvcCollection>(this, TOvcCollectibleClass::Of<TOtherItem>()))
    {
    }
    // Releases the collections while the component part of their owner still exists, as the base
    // destructor runs after this body.
    ~THolder() override
    {
        Others.reset();
        Items.reset();
    }
    std::unique_ptr<TOvcCollection> Items;
    std::unique_ptr<TOvcCollection> Others;
};

// Lists the names in collection order, so one comparison checks both membership and position.
std::vector<std::string> Names(const TOvcCollection& c)
{
    std::vector<std::string> names;
    for (int i = 0; i < c.Count(); ++i) names.push_back(c.GetItem(i)->Name());
    return names;
}

class CollectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        holder = new THolder(form.get());
        // Add appends, so a, b and c stand at 0, 1 and 2. The holder owns the items and the form
        // owns the holder.
        for (const char* name : {"a", "b", "c"}) holder->Items->Add()->SetName(name);
    }
    TOwned<ui::TForm> form;
    THolder* holder = nullptr;
};

TEST_F(CollectionTest, InsertOutsideTheListAppends)
{
    TOvcCollection& items = *holder->Items;
    struct Case {
        int index;
        const char* name;
        std::vector<std::string> expected;
    };
    // Each case works on the list the previous one left. -5 lies before the list and 7 is past its
    // four items, so both append; 0 puts f in front, and 2 puts g between a and b.
    const std::vector<Case> cases{
        {-5, "d", {"a", "b", "c", "d"}},
        {4 + 3, "e", {"a", "b", "c", "d", "e"}},
        {0, "f", {"f", "a", "b", "c", "d", "e"}},
        {2, "g", {"f", "a", "g", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        ui::TComponent* item = items.Insert(c.index);
        ASSERT_NE(item, nullptr);
        item->SetName(c.name);
        EXPECT_EQ(Names(items), c.expected) << c.index;
    }
    // The item's own index agrees with its place in the list after the insertions.
    EXPECT_EQ(dynamic_cast<TItem*>(items.GetItem(2))->Index(), 2);
    EXPECT_EQ(holder->Others->Count(), 0);  // each item joins the collection of its class
}

TEST_F(CollectionTest, ItemByNameCountsCaseWhileGenerateNameDoesNot)
{
    TOvcCollection& items = *holder->Items;
    items.GetItem(0)->SetName("CollectionItem1");
    EXPECT_EQ(items.ItemByName("CollectionItem1"), items.GetItem(0));
    EXPECT_EQ(items.ItemByName("collectionitem1"), nullptr);
    // Names anywhere in the form's ownership tree count, in any case.
    auto* nested = new ui::TComponent(holder);
    nested->SetName("COLLECTIONITEM2");
    auto* item = dynamic_cast<TItem*>(items.GetItem(1));
    // Number 1 is in use in the collection and 2 is used by the nested component in capitals, so 3
    // is the first free number.
    EXPECT_EQ(item->GenerateName(), "CollectionItem3");
    // The display text is the class name, even though this item has a name of its own.
    EXPECT_EQ(item->DisplayText(), "TItem");
}

TEST_F(CollectionTest, MovingDeletingAndClearing)
{
    TOvcCollection& items = *holder->Items;
    int changes = 0;
    items.OnChanged = [&](TOvcCollection*) { ++changes; };
    auto* c = dynamic_cast<TItem*>(items.GetItem(2));
    c->SetIndex(0);
    EXPECT_EQ(Names(items), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(changes, 1);
    // An index outside the list raises and the item keeps its place.
    EXPECT_THROW(c->SetIndex(3), rtl::EListError);
    EXPECT_EQ(Names(items), (std::vector<std::string>{"c", "a", "b"}));
    items.Delete(1);
    items.Delete(7);  // nothing to free, still a change
    EXPECT_EQ(Names(items), (std::vector<std::string>{"c", "b"}));
    // The total is the move and the two deletions. The refused move added nothing.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(holder->FindComponent("a"), nullptr);  // the owner freed it
    // An item freed directly leaves its collection.
    ui::TComponent::Free(items.GetItem(0));
    // Freeing c without going through the collection must also take it off the list, or a dangling
    // entry would remain.
    EXPECT_EQ(Names(items), (std::vector<std::string>{"b"}));
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    // Clear frees the items as well as forgetting them, so the holder owns nothing afterwards.
    EXPECT_EQ(holder->ComponentCount(), 0);
    EXPECT_EQ(items.GetEditorCaption(), "Editing TOvcCollection");
}

TEST_F(CollectionTest, ChangesAreReportedOnFormsOnlyAndWhenLoadingEnds)
{
    TOwned<THolder> loose(new THolder(nullptr));
    int looseChanges = 0;
    loose->Items->OnChanged = [&](TOvcCollection*) { ++looseChanges; };
    loose->Items->Add();
    EXPECT_EQ(looseChanges, 0);  // no form

    int changes = 0;
    holder->Items->OnChanged = [&](TOvcCollection*) { ++changes; };
    // Counts in tens, so the total of 11 shows that each collection reported exactly once when
    // loading ended.
    holder->Others->OnChanged = [&](TOvcCollection*) { changes += 10; };
    holder->BeginLoading();
    holder->EndLoading();
    EXPECT_EQ(changes, 11);
}

TEST_F(CollectionTest, MisuseRaisesTheLibraryMessages)
{
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* message;
    };
    // These run in order against one holder, and the last case changes its collection, so it has
    // to stay last if earlier cases are to find all three items.
    const std::vector<Case> cases{
        {"collection of a plain component",
         [&] { TOvcCollection c(form.get(), TOvcCollectibleClass::Of<TItem>()); },
         "Owner must be a TOvcComponent or TOvcCustomComponent descendant"},
        {"add without an item class",
         [&] {
             // The empty class reference is accepted by the constructor; the error comes from Add,
             // which has no class to create.
             TOvcCollection c(holder, {});
             c.Add();
         },
         "Item class not set"},
        {"item of a component without collections",
         [&] { ui::Construct<TItem>(new TOvcComponent(form.get())); }, "No collection exists in the owner component"},
        {"item of a plain component", [&] { ui::Construct<TItem>(form.get()); },
         "Owner must be a TOvcComponent or TOvcCustomComponent descendant"},
        {"item of a class no collection of its owner takes", [&] { ui::Construct<TItemControl>(holder); },
         "No collection found for this type"},
        {"item joining a collection of another class",
         [&] { dynamic_cast<TItem*>(holder->Items->GetItem(0))->SetCollection(holder->Others.get()); },
         "Item incompatible with collection"},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageOf(c.run), c.message) << c.what;
    // The incompatible item left its old collection and is in none.
    EXPECT_EQ(Names(*holder->Items), (std::vector<std::string>{"b", "c"}));
}

// Item controls of a control's collection.
class TPanelOfItems : public TOvcCustomControl {
public:
    explicit TPanelOfItems(ui::TComponent* owner)
        : TOvcCustomControl(owner), Items(std::make_unique<TOvcCollection>(this, TOvcCollectibleClass::Of<TItemControl>()))
    {
    }
    // Lets go of the items before the base control is destroyed, as THolder does.
    ~TPanelOfItems() override { Items.reset(); }
    std::unique_ptr<TOvcCollection> Items;
};

TEST(OvcCollections, ControlsCanHoldCollectionsOfItemControls)
{
    ui::testing::TestApp();
    // The panel has neither owner nor form, so this also shows that collections work without one.
    TOwned<TPanelOfItems> panel(new TPanelOfItems(nullptr));
    panel->Items->Add()->SetName("one");
    panel->Items->Insert(0)->SetName("zero");
    EXPECT_EQ(Names(*panel->Items), (std::vector<std::string>{"zero", "one"}));
    auto* one = dynamic_cast<TItemControl*>(panel->Items->GetItem(1));
    EXPECT_EQ(one->Index(), 1);
    EXPECT_EQ(one->GenerateName(), "CollectionItem1");  // no form: nothing to avoid
    // Clearing through the streamer empties the panel's collection and frees the item controls,
    // not just the list of them.
    panel->CollectionStreamer()->Clear();
    EXPECT_EQ(panel->Items->Count(), 0);
    EXPECT_EQ(panel->ComponentCount(), 0);
}

}  // namespace
}  // namespace vxl
