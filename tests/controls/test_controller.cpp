/*
 * Tests the controller that entry fields share: its defaults, its queued notices, its error and
 * timer events, its choice by a control, and the validation walk over a form's fields.
 * ControllerTest gives its tests a fresh form that owns one controller, while
 * ControllerOnEntryFieldsTest repeats the walk with real entry fields in place of FakeField.
 * Notices are queued as messages, so a test makes the call, then runs RunPosted, and only then
 * looks at what the event handlers recorded in its locals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/entry/controller.h"
#include "controls/entry/misc_routines.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "tests/controls/entry_field_test_kind.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Delivers the queued messages. What a test checks before this call shows what happened at once,
// and what it checks after it shows what was posted.
void RunPosted()
{
    ui::Application().ProcessMessages();
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        // The form is the owner, so the fixture keeps a plain pointer and TearDown frees only the
        // form. A test that frees the controller itself must not use this pointer afterwards.
        controller = ui::Construct<TOvcController>(form.get());
    }
    void TearDown() override { form.reset(); }

    ui::TOwned<ui::TForm> form;
    TOvcController* controller = nullptr;
};

TEST_F(ControllerTest, Defaults)
{
    EXPECT_TRUE(controller->InsertMode());
    EXPECT_FALSE(controller->ErrorPending());
    EXPECT_EQ(controller->Epoch(), DefaultEpoch());
    EXPECT_EQ(controller->EntryOptions(),
              (TOvcBaseEFOptions{TOvcBaseEFOption::efoAutoSelect, TOvcBaseEFOption::efoBeepOnError,
                                 TOvcBaseEFOption::efoInsertPushes}));
    EXPECT_EQ(controller->EntryCommands().Count(), 3);
    EXPECT_EQ(ui::GetStrProp(*controller, "About"), "v4.08");
}

TEST_F(ControllerTest, EpochKeepsItsRange)
{
    struct Case {
        int value;
        int stored;
    };
    // 1600 and 3999 are the ends of the range and are kept. 1599 and 4000 lie just outside it and
    // leave the epoch as it was.
    for (const Case c : {Case{1599, 2000}, Case{4000, 2000}, Case{1950, 1950}, Case{1600, 1600}, Case{3999, 3999}}) {
        SCOPED_TRACE(c.value);
        // Goes back to 2000 before each case, so a refused value shows: after 1599 the epoch still
        // reads 2000 and not the value of the case before.
        controller->SetEpoch(2000);
        controller->SetEpoch(c.value);
        EXPECT_EQ(controller->Epoch(), c.stored);
    }
    int asked = 0;
    // The event gets the stored epoch by reference and changes only the answer. The last case
    // stored 3999, so each read gives 3999 + 100 = 4099. If the answer were written back, the
    // second read would give 4199. The answer is not held to the range either.
    controller->OnGetEpoch = [&](ui::TComponent*, int& epoch) {
        ++asked;
        epoch += 100;
    };
    EXPECT_EQ(controller->Epoch(), 4099);
    EXPECT_EQ(controller->Epoch(), 4099);
    EXPECT_EQ(asked, 2);
}

TEST_F(ControllerTest, DelayNotifyRunsAfterTheHandler)
{
    std::vector<std::string> order;
    ui::TComponent* sender = new ui::TComponent(form.get());
    controller->DelayNotify(sender, 5);  // no event: nothing queued
    controller->OnDelayNotify = [&](ui::TComponent* s, int code) {
        EXPECT_EQ(s, sender);
        order.push_back("notice " + std::to_string(code));
    };
    // Only the low 16 bits of the code arrive: 0x12345 loses its leading 1, and what is left is
    // 9029 in decimal.
    controller->DelayNotify(sender, 0x12345);
    // Stands for the end of the handler that asked for the notice. It has to come first in the
    // list; a notice called directly would stand before it, and a queued code 5 would show up as
    // an extra entry.
    order.push_back("handler done");
    RunPosted();
    EXPECT_EQ(order, (std::vector<std::string>{"handler done", "notice 9029"}));  // 0x2345
}

TEST_F(ControllerTest, NoticesOfFreedSendersAreDropped)
{
    auto* sender = new ui::TComponent(form.get());
    auto* field = new ui::TCustomControl(form.get());
    int notices = 0;
    // Starts as field and not as nullptr, so the nullptr expected further down can only have come
    // from the event.
    ui::TWinControl* seenControl = field;
    controller->OnDelayNotify = [&](ui::TComponent*, int) { ++notices; };
    controller->OnPreEdit = [&](ui::TComponent*, ui::TWinControl* c) {
        ++notices;
        seenControl = c;
    };
    controller->DelayNotify(sender, 1);
    controller->DoOnPreEdit(sender, nullptr);
    // Both notices are already queued when their sender goes, so a count of 0 shows that freeing
    // the sender cancels what was posted before.
    ui::TComponent::Free(sender);
    RunPosted();
    EXPECT_EQ(notices, 0);

    // A control named in a notice that went meanwhile reads as nullptr.
    auto* other = new ui::TComponent(form.get());
    // The sender lives on this time and only the control passed along is freed, so the notice is
    // still delivered and the count goes from 0 to 1.
    controller->DoOnPreEdit(other, field);
    ui::TComponent::Free(field);
    RunPosted();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(seenControl, nullptr);

    // A controller freed before its notices run drops them.
    controller->DelayNotify(other, 2);
    // The notice with code 2 is in the queue at this point. Had it been delivered, the count would
    // be 2, and the event would have been called on a freed object.
    ui::TComponent::Free(controller);
    RunPosted();
    EXPECT_EQ(notices, 1);
}

TEST_F(ControllerTest, PostEditWithTheGainingControl)
{
    auto* field = new ui::TCustomControl(form.get());
    ui::TWinControl* seen = nullptr;
    controller->OnPostEdit = [&](ui::TComponent*, ui::TWinControl* c) { seen = c; };
    controller->DoOnPostEdit(field, field);
    EXPECT_EQ(seen, nullptr) << "not before the present handler is over";
    RunPosted();
    EXPECT_EQ(seen, field);
}

TEST_F(ControllerTest, ErrorsGoToTheEventOrAnErrorBox)
{
    std::vector<ui::TMessageRequest> asked;
    // Answers message boxes with OK while it is in scope and keeps each request, so the test never
    // waits at a dialog.
    ui::TScopedMessageDlgHandler handler([&](const ui::TMessageRequest& r) {
        asked.push_back(r);
        return ui::TMessageReply(ui::mrOk);
    });
    controller->DoOnError(controller, 7, "Invalid input");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Msg, "Invalid input");
    EXPECT_EQ(asked[0].DlgType, ui::TMsgDlgType::mtError);
    EXPECT_EQ(asked[0].Buttons, ui::TMsgDlgButtons{ui::TMsgDlgBtn::mbOK});
    EXPECT_EQ(asked[0].X, -1);
    EXPECT_EQ(asked[0].Y, -1);

    int code = 0;
    // With the event set, the error goes there instead of to a box, so the number of requests
    // stays at 1. Unlike the notices, errors are handled at once, without RunPosted.
    controller->OnError = [&](ui::TComponent*, int c, const std::string&) { code = c; };
    controller->DoOnError(controller, 9, "x");
    EXPECT_EQ(code, 9);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ControllerTest, TimerTriggersReachTheController)
{
    // Time moves only at Advance, which makes the count exact: an interval of 100 over 250 units
    // fires at 100 and at 200, and the next trigger would be due at 300.
    ui::testing::TManualClock clock;
    std::vector<int> handles;
    controller->OnTimerTrigger = [&](ui::TComponent*, int h, std::uint32_t, int) { handles.push_back(h); };
    const int h = controller->TimerPool().Add(nullptr, 100);
    clock.Advance(250);
    EXPECT_EQ(handles, (std::vector<int>{h, h}));
}

// A field that is valid or not as the test says.
class FakeField : public ui::TCustomControl, public IOvcValidatedField {
public:
    using TCustomControl::TCustomControl;
    int Error = 0;
    std::vector<int> Reports;
    bool Uninitialized = false;
    // Gives back the preset code whatever the argument; 0 stands for valid.
    int ValidateContents(bool) override { return Error; }
    int LastError() const override { return Error; }
    // Keeps the codes instead of posting anything, so a test can tell which field was told to
    // report, and how often.
    void PostErrorReport(int code) override { Reports.push_back(code); }
    void SetUninitialized(bool v) override { Uninitialized = v; }
};

TEST_F(ControllerTest, ValidationReportsTheFirstInvalidField)
{
    auto* a = new FakeField(form.get());
    auto* b = new FakeField(form.get());
    auto* hidden = new FakeField(form.get());
    for (FakeField* f : {a, b, hidden}) f->SetParent(form.get());
    a->Error = 0;
    b->Error = 3;
    hidden->Error = 4;
    hidden->SetVisible(false);
    auto* c = new FakeField(form.get());
    c->SetParent(form.get());
    c->Error = 5;

    // The walk passes a, which is valid, and stops its answer at b, although c is invalid too. In
    // this form it is a mere question: no report is made and the pending flag stays down.
    EXPECT_EQ(controller->ValidateEntryFieldsEx(false, false), b);
    EXPECT_FALSE(controller->ErrorPending());
    EXPECT_TRUE(b->Reports.empty());

    EXPECT_EQ(controller->ValidateEntryFields(), b);
    EXPECT_EQ(b->Reports, std::vector<int>{3});
    EXPECT_TRUE(c->Reports.empty()) << "only the first is reported";
    EXPECT_TRUE(controller->ErrorPending());
    EXPECT_EQ(controller->ValidateEntryFields(), b);
    EXPECT_EQ(b->Reports.size(), 1u) << "nothing more while an error is pending";

    // The flag is lowered by hand because it holds back further reports; with it still up, c would
    // get none below.
    controller->SetErrorPending(false);
    // Only the fields in the list count. b is still invalid but not listed, a passes with 0, and
    // so c with 5 is the answer.
    EXPECT_EQ(controller->ValidateTheseEntryFields({a, c}), c);
    EXPECT_EQ(c->Reports, std::vector<int>{5});

    // Marking does not ask whether a field can be seen: the invisible one is marked like the
    // others.
    controller->MarkAsUninitialized(true);
    EXPECT_TRUE(a->Uninitialized && b->Uninitialized && hidden->Uninitialized);
}

TEST(ControllerLookup, FormControllerOrDefault)
{
    ui::testing::TestApp();
    auto form = ui::MakeOwned<ui::TForm>(nullptr);
    EXPECT_EQ(FindController(form.get()), nullptr);
    TOvcController* none = nullptr;
    // Finding no controller on the form leaves the variable null; the default controller is not
    // put in its place here.
    ResolveController(form.get(), none);
    EXPECT_EQ(none, nullptr);

    // The same default controller is handed out each time. It has no owner, so no form takes it
    // along when it is freed, and its walk over fields finds nothing.
    TOvcController* def = GetDefaultController();
    EXPECT_EQ(GetDefaultController(), def);
    EXPECT_EQ(def->Owner(), nullptr);
    EXPECT_EQ(def->ValidateEntryFields(), nullptr);

    auto* own = new TOvcController(form.get());
    EXPECT_EQ(FindController(form.get()), own);

    // A control takes its form's controller when its window is made, else
    // the default one.
    auto* control = new TOvcCustomControlEx(form.get());
    control->SetParent(form.get());
    // Controller() answers with the default before anything is assigned, so it cannot tell the two
    // cases apart; ControllerAssigned() can.
    EXPECT_EQ(control->Controller(), def);
    EXPECT_FALSE(control->ControllerAssigned());
    control->HandleNeeded();
    EXPECT_EQ(control->Controller(), own);
    // Freeing the controller must also clear the control's pointer to it. Otherwise Controller()
    // would give back a freed object instead of falling back to the default.
    ui::TComponent::Free(own);
    EXPECT_FALSE(control->ControllerAssigned());
    EXPECT_EQ(control->Controller(), def);

    auto lone = ui::MakeOwned<ui::TForm>(nullptr);
    auto* other = new TOvcCustomControlEx(lone.get());
    other->SetParent(lone.get());
    other->HandleNeeded();
    EXPECT_EQ(other->OwnController(), def);

    // Through the published property only a controller is taken; anything
    // else raises and leaves the one the control has.
    auto* mine = new TOvcController(lone.get());
    other->SetController(mine);
    auto* stranger = new ui::TComponent(lone.get());
    EXPECT_THROW(ui::SetObjectProp(*other, "Controller", stranger), ui::EPropertyError);
    EXPECT_EQ(other->OwnController(), mine);
}

// The same walk over entry fields themselves: a form of fields the user
// left invalid must not validate as valid.
class ControllerOnEntryFieldsTest : public testing::EntryFieldFixture {
protected:
    void SetUp() override
    {
        // field, other, the form and the controller come from the base fixture, so its part runs
        // before they are used here.
        EntryFieldFixture::SetUp();
        third = MakeField(10);
        third->SetTop(45);
        for (testing::TTestField* f : {field, other, third})
            f->OnError = [this](ui::TComponent* s, int code, const std::string&) { reports.push_back({s, code}); };
        // Empties the queue of whatever the set-up posted, so a test sees only its own messages.
        RunPosted();
    }
    struct Report {
        ui::TComponent* sender;
        int code;
        // Compares sender and code, which lets whole lists of reports be checked with one
        // EXPECT_EQ.
        friend bool operator==(const Report&, const Report&) = default;
    };
    testing::TTestField* third = nullptr;
    std::vector<Report> reports;
};

TEST_F(ControllerOnEntryFieldsTest, FindsReportsAndFocusesTheFirstInvalidField)
{
    other->checkResult = 3;
    third->checkResult = 5;

    EXPECT_EQ(controller->ValidateEntryFieldsEx(false, false), other);
    EXPECT_EQ(other->LastError(), 3);
    EXPECT_EQ(third->LastError(), 5) << "without reporting every field is checked";
    RunPosted();
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(controller->ErrorPending());
    EXPECT_TRUE(field->Focused());

    EXPECT_EQ(controller->ValidateEntryFields(), other);
    EXPECT_TRUE(controller->ErrorPending());
    EXPECT_EQ(controller->ValidateEntryFields(), other) << "found again, nothing more posted";
    RunPosted();
    // Two validations gave one report, since the first raised the pending flag and the second then
    // posted nothing.
    EXPECT_EQ(reports, (std::vector<Report>{{other, 3}}));
    EXPECT_TRUE(other->Focused()) << "the form shows the invalid field";

    // A hidden or disabled field is passed over.
    other->checkResult = 0;
    // other is valid again, so with third disabled no invalid field is left and the answer is
    // nullptr. Enabling third brings it back into the walk.
    third->SetEnabled(false);
    EXPECT_EQ(controller->ValidateEntryFieldsEx(false, false), nullptr);
    third->SetEnabled(true);
    EXPECT_EQ(controller->ValidateEntryFieldsEx(false, false), third);
}

TEST_F(ControllerOnEntryFieldsTest, ValidatesTheGivenFieldsAndMarksEveryField)
{
    other->checkResult = 7;
    third->checkResult = 4;
    // A control that is no entry field may stand in the list; it is passed over and does not end
    // the walk.
    ui::TButton* notAField = ui::Construct<ui::TButton>(form.get());
    // The order given counts, not the form's.
    EXPECT_EQ(controller->ValidateTheseEntryFields({notAField, field, third, other}), third);
    RunPosted();
    EXPECT_EQ(reports, (std::vector<Report>{{third, 4}}));
    EXPECT_TRUE(third->Focused());
    // A list of one valid field gives nullptr even though other and third on the same form are
    // still invalid.
    EXPECT_EQ(controller->ValidateTheseEntryFields({field}), nullptr);

    controller->MarkAsUninitialized(true);
    for (testing::TTestField* f : {field, other, third}) EXPECT_TRUE(f->Uninitialized());
    controller->MarkAsUninitialized(false);
    for (testing::TTestField* f : {field, other, third}) EXPECT_FALSE(f->Uninitialized());
}

TEST_F(ControllerTest, EntryCommandsCanBeSetAndPublished)
{
    TOvcCommandProcessor& own = controller->EntryCommands();
    TOvcCommandProcessor elsewhere;
    // The controller uses the given object itself and no copy, which is why addresses are
    // compared. The object is a local of this test, so setting nullptr below also takes it out
    // before it is destroyed.
    ui::SetObjectProp(*controller, "EntryCommands", &elsewhere);
    EXPECT_EQ(&controller->EntryCommands(), &elsewhere);
    EXPECT_EQ(ui::GetObjectProp(*controller, "EntryCommands"), &elsewhere);
    ui::SetObjectProp(*controller, "EntryCommands", nullptr);
    EXPECT_EQ(&controller->EntryCommands(), &own) << "nothing set: the controller's own again";
    // An object of an unrelated class: the property has to refuse it with an error instead of
    // storing it.
    ui::TFont notAProcessor;
    EXPECT_THROW(ui::SetObjectProp(*controller, "EntryCommands", &notAProcessor), ui::EPropertyError);
}

}  // namespace
}  // namespace vxl
