// The entry field's focus handling, caret, painting and sizing, offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QInputMethodQueryEvent>

#include <string>
#include <vector>

#include "controls/entry/entry_field.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/mouse.h"
#include "platform/ui/input_method.h"
#include "platform/ui/render.h"
#include "tests/controls/entry_field_test_kind.h"
#include "tests/controls/picture_dump.h"

namespace vxl {
namespace {

using O = TOvcEntryFieldOption;

// Records what the controller and both fields announce, so that a test can compare whole lists:
// entry and exit notices with the control on the other side of the move, and error reports with
// their codes.
class EntryFieldFocusTest : public testing::EntryFieldFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since the handlers below are hung on its controller
        // and fields.
        EntryFieldFixture::SetUp();
        controller->OnPreEdit = [this](ui::TComponent* s, ui::TWinControl* losing) {
            preEdits.push_back({s, losing});
        };
        controller->OnPostEdit = [this](ui::TComponent* s, ui::TWinControl* gaining) {
            postEdits.push_back({s, gaining});
        };
        // Both fields report into one list, so a report from the wrong field shows up as a wrong
        // sender.
        for (testing::TTestField* f : {field, other})
            f->OnError = [this](ui::TComponent* s, int code, const std::string&) { reports.push_back({s, code}); };
        Settle();
    }
    // Runs what was posted, then forgets the notices heard so far.
    void Settle()
    {
        ui::Application().ProcessMessages();
        // Only the notices are dropped. Error reports stay, so one raised while settling still
        // counts against the test.
        preEdits.clear();
        postEdits.clear();
    }

    // In preEdits the control is the one losing the focus, in postEdits the one gaining it.
    struct Notice {
        ui::TComponent* sender;
        ui::TWinControl* control;
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    struct Report {
        ui::TComponent* sender;
        int code;
        friend bool operator==(const Report&, const Report&) = default;
    };
    std::vector<Notice> preEdits;
    std::vector<Notice> postEdits;
    std::vector<Report> reports;
};

// Both passes must leave the caret behind the fifth character of "hello"; only the selection
// depends on the option, 5 characters or none.
TEST_F(EntryFieldFocusTest, TabbingInPlacesTheCaretAndSelectsByTheControllersOption)
{
    other->SetText(u"hello");
    for (bool autoSelect : {true, false}) {
        SCOPED_TRACE(autoSelect);
        controller->SetEntryOptions(autoSelect ? TOvcBaseEFOptions{TOvcBaseEFOption::efoAutoSelect}
                                               : TOvcBaseEFOptions{});
        // Each pass starts from the first field, so that the Tab below is a real entry into the
        // other one. Settle() then drops the notices of this step back.
        ASSERT_TRUE(field->SetFocus());
        Settle();
        ASSERT_TRUE(other->SetFocus(ui::TFocusReason::frTab));
        EXPECT_EQ(other->CurrentPos(), 5);
        EXPECT_EQ(other->SelectionLength(), autoSelect ? 5 : 0);
        ui::Application().ProcessMessages();
        // One move gives one notice of each kind: the entered field names the one it took the
        // focus from, the left field names the one that got it.
        EXPECT_EQ(preEdits, (std::vector<Notice>{{other, field}}));
        EXPECT_EQ(postEdits, (std::vector<Notice>{{field, other}}));
    }
    // Leaving puts the caret back to the start; an unfocused field has none.
    ASSERT_TRUE(field->SetFocus());
    EXPECT_EQ(other->CurrentPos(), -1);
    EXPECT_EQ(other->ScrollOffset(), 0);
}

// A hard check cannot stop the focus change itself. The move happens first, and the field takes
// the focus back once the pending messages run, so the result of SetFocus() is not asserted here.
TEST_F(EntryFieldFocusTest, LeavingAnInvalidFieldComesBackWithOneReport)
{
    field->SetText(u"abcdef");
    // Position 2 is neither end of the text, so an entry that placed the caret afresh would show
    // in CurrentPos().
    field->SetCaretIndex(2);
    // A result other than 0 makes the field invalid, and the number comes back as the code of the
    // report.
    field->checkResult = 257;
    other->SetFocus();
    ui::Application().ProcessMessages();
    EXPECT_TRUE(field->Focused());
    EXPECT_EQ(reports, (std::vector<Report>{{field, 257}}));
    // The other field was entered and left as a side effect: never checked,
    // no notices; the invalid field kept its caret and heard no new entry.
    EXPECT_EQ(other->checks, 0);
    EXPECT_TRUE(preEdits.empty());
    EXPECT_TRUE(postEdits.empty());
    EXPECT_EQ(field->CurrentPos(), 2);
    // The pending mark must be gone once the focus is back, not only after the field has been put
    // right.
    EXPECT_FALSE(controller->ErrorPending());

    // Put right, the field lets the focus go.
    field->checkResult = 0;
    ASSERT_TRUE(other->SetFocus());
    ui::Application().ProcessMessages();
    EXPECT_TRUE(other->Focused());
    // The list was not cleared, so the one entry is still the first failure and the valid exit
    // added none.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(postEdits, (std::vector<Notice>{{field, other}}));
}

// A button pressed with the mouse while the focused field is invalid takes
// the focus for a moment; the field takes it back and the press ends in no
// click. With a valid field the button clicks as usual.
TEST_F(EntryFieldFocusTest, AButtonPressedWhileTheFieldIsInvalidDoesNotClick)
{
    struct Case {
        int check;
        bool clicks;
    };
    // The two passes differ only in the check result: 257 must cancel the press, 0 must let it
    // through.
    for (const Case c : {Case{257, false}, Case{0, true}}) {
        SCOPED_TRACE(c.check);
        auto* button = ui::Construct<ui::TButton>(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 45, 75, 25);
        button->SetCaption("OK");
        int clicks = 0;
        button->OnClick = [&](ui::TComponent*) { ++clicks; };
        // The field is entered while its check still passes; the failing result is set only
        // afterwards, so that the press is the first exit it affects.
        ASSERT_TRUE(field->SetFocus());
        ui::Application().ProcessMessages();
        reports.clear();
        field->checkResult = c.check;

        // A control may hand its focus to an inner widget. The events must go to the widget that
        // really takes the focus.
        QWidget* w = button->Widget()->focusProxy() ? button->Widget()->focusProxy() : button->Widget();
        const QPoint mid(w->width() / 2, w->height() / 2);
        // As the window system delivers a press: the focus moves to the
        // button first, then the press arrives.
        w->setFocus(Qt::MouseFocusReason);
        ui::testing::SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, mid);
        // What the field posted runs before the button is let go.
        ui::Application().ProcessMessages();
        testing::KeepPicture(ui::RenderControl(*form), c.clicks ? "button_held_field_valid" : "button_held_field_invalid");
        EXPECT_EQ(static_cast<QAbstractButton*>(w)->isDown(), c.clicks) << "a cancelled press springs back";
        // The pointer has not left the button, so this release would count as a click if the press
        // were still standing.
        ui::testing::SendMouse(w, QEvent::MouseMove, Qt::LeftButton, mid);
        ui::testing::SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, mid);
        ui::Application().ProcessMessages();

        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
        // After a valid exit the button keeps the focus; after an invalid one the field has it
        // again.
        EXPECT_EQ(field->Focused(), !c.clicks);
        EXPECT_EQ(reports.size(), c.clicks ? 0u : 1u);
        field->checkResult = 0;
        // The button belongs to the form and would outlive this pass, while its handler refers to
        // the local counter. It is freed before the counter goes.
        ui::TComponent::Free(button);
        ui::Application().ProcessMessages();
    }
}

// While the window's stored settings are loading, a focus change is no
// entry of the field: no notices, no saved text, the controller untouched.
TEST_F(EntryFieldFocusTest, NothingOfTheFieldsOwnHappensOnFocusWhileLoading)
{
    // The focus has to start elsewhere, or focusing the field would be no change at all.
    ASSERT_TRUE(other->SetFocus());
    Settle();
    int afterEnter = 0;
    int onEnter = 0;
    field->AfterEnter = [&](ui::TComponent*) { ++afterEnter; };
    field->OnEnter = [&](ui::TComponent*) { ++onEnter; };
    // The mark is set beforehand as a probe: it must still be set after the focus change.
    controller->SetErrorPending(true);
    form->BeginLoading();
    ASSERT_TRUE(field->SetFocus());
    ui::Application().ProcessMessages();
    EXPECT_TRUE(preEdits.empty());
    EXPECT_EQ(afterEnter, 0);
    EXPECT_EQ(onEnter, 1) << "the framework's own enter event still fires";
    EXPECT_TRUE(controller->ErrorPending());
    form->EndLoading();
    controller->SetErrorPending(false);
}

// The capture is shared by all controls, so a field may drop it on exit only if it holds it
// itself.
TEST_F(EntryFieldFocusTest, LeavingReleasesTheMouseCapture)
{
    ui::SetCaptureControl(field);
    ASSERT_TRUE(other->SetFocus());
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
    // The capture of another control is not the field's to release.
    ui::SetCaptureControl(form.get());
    ASSERT_TRUE(field->SetFocus());
    ASSERT_TRUE(other->SetFocus());
    EXPECT_EQ(ui::GetCaptureControl(), form.get());
    // The capture is not part of the fixture and would otherwise stay on this form after the test.
    ui::ReleaseCapture();
}

// The same failing code 257 that brings the focus back under hard validation here only marks the
// field invalid and colours it. OnError stays silent.
TEST_F(EntryFieldFocusTest, SoftValidationLetsTheFocusGoAndPaintsTheError)
{
    field->SetOptions({O::efoSoftValidation});
    field->checkResult = 257;
    ASSERT_TRUE(other->SetFocus());
    ui::Application().ProcessMessages();
    EXPECT_TRUE(other->Focused());
    EXPECT_FALSE(field->IsValid());
    EXPECT_TRUE(reports.empty());
    const QImage img = ui::RenderControl(*field);
    testing::KeepPicture(img, "entry_field_invalid");
    EXPECT_EQ(ui::PixelColor(img, 100, 12), ui::ColorToRGB(field->EFColors().Error().BackColor()));
}

// Losing the focus to another window is not an exit of the field, and coming back is not an entry:
// no check runs in either direction and no entry notice is heard.
TEST_F(EntryFieldFocusTest, ActivatingAnotherWindowRunsNoCheck)
{
    field->checkResult = 257;
    auto second = ui::MakeOwned<ui::TForm>(nullptr);
    second->SetBounds(400, 0, 100, 60);
    ASSERT_TRUE(ui::testing::ShowAndActivate(second.get()));
    ui::Application().ProcessMessages();
    EXPECT_EQ(field->checks, 0);
    EXPECT_TRUE(reports.empty());

    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    ui::Application().ProcessMessages();
    EXPECT_TRUE(field->Focused());
    EXPECT_EQ(field->checks, 0);
    EXPECT_TRUE(preEdits.empty());
}

TEST_F(EntryFieldFocusTest, LeavingCommitsTheInputMethod)
{
    int commits = 0;
    const auto previous = ui::SetInputMethodCommitHandler([&] { ++commits; });
    ASSERT_TRUE(other->SetFocus());
    // The handler is global and refers to a local counter, so the earlier one is put back before
    // the test ends.
    ui::SetInputMethodCommitHandler(previous);
    EXPECT_EQ(commits, 1);
}

// What the input method learns of the focused field: whether it may
// compose there, and the font a composition shows in.
TEST_F(EntryFieldFocusTest, TheInputMethodComposesInTheFieldsFontUnlessDisabled)
{
    // The name and size are set explicitly so that the font differs from the default; otherwise
    // the comparison with QFont() below would prove nothing.
    field->Font().SetName("Courier New");
    field->Font().SetSize(14);
    // Asks the widget with the query event that Qt itself sends for an input method.
    auto ask = [&](Qt::InputMethodQuery what) {
        QInputMethodQueryEvent query(what);
        QApplication::sendEvent(field->Widget(), &query);
        return query.value(what);
    };
    ASSERT_TRUE(field->Focused());
    EXPECT_TRUE(ask(Qt::ImEnabled).toBool());
    const QFont font = ask(Qt::ImFont).value<QFont>();
    EXPECT_EQ(font, field->Font().ToQFont());
    EXPECT_NE(font, QFont()) << "the field's font, not the default";

    // Both signs must agree: the answer to the query and the attribute on the widget.
    field->SetImeMode(ui::TImeMode::imDisable);
    EXPECT_FALSE(ask(Qt::ImEnabled).toBool());
    EXPECT_FALSE(field->Widget()->testAttribute(Qt::WA_InputMethodEnabled));
    // Still off when the caret is made again on the next entry.
    ASSERT_TRUE(other->SetFocus());
    ASSERT_TRUE(field->SetFocus());
    EXPECT_FALSE(ask(Qt::ImEnabled).toBool());
    EXPECT_FALSE(field->Widget()->testAttribute(Qt::WA_InputMethodEnabled));
    field->SetImeMode(ui::TImeMode::imOpen);
    EXPECT_TRUE(ask(Qt::ImEnabled).toBool());
}

// Time moves only through Advance(), so a blink time of 300 gives exact steps: lit at 0, dark at
// 300, lit again at 600.
TEST_F(EntryFieldFocusTest, TheCaretShowsWithTheFocusAndBlinksOnItsOwnTime)
{
    ui::testing::TManualClock clock;
    field->CaretIns()->SetBlinkTime(300);
    ASSERT_NE(field->Caret().SystemCaret(), nullptr);
    // This reference is good only while the field has the focus. SystemCaret() is null after the
    // exit, so later steps ask for the caret again.
    const ui::TCaret& caret = *field->Caret().SystemCaret();
    EXPECT_TRUE(caret.Lit());
    clock.Advance(300);
    EXPECT_FALSE(caret.Lit());
    clock.Advance(300);
    EXPECT_TRUE(caret.Lit());

    // The overwrite caret is a block of the character cell.
    field->SetInsertMode(false);
    EXPECT_EQ(field->Caret().CaretType(), field->CaretOvr());
    EXPECT_EQ(field->Caret().SystemCaret()->Width(), field->Caret().CellWidth());

    ASSERT_TRUE(other->SetFocus());
    EXPECT_EQ(field->Caret().SystemCaret(), nullptr);
    EXPECT_NE(other->Caret().SystemCaret(), nullptr);
    // The mode goes on to the next field through the controller.
    EXPECT_FALSE(other->InsertMode());
}

// Leaving an invalid field queues work that would take the focus back. The field is deleted before
// that work runs, so the queue must neither report nor touch it.
TEST_F(EntryFieldFocusTest, FieldFreedWithItsRequestsQueuedIsNeverTouched)
{
    field->checkResult = 258;
    other->SetFocus();
    delete field;
    // The fixture must not keep a pointer to the freed field.
    field = nullptr;
    ui::Application().ProcessMessages();
    EXPECT_TRUE(reports.empty());
    // With the first field gone, nothing takes the focus back.
    EXPECT_TRUE(other->Focused());
}

// --- Painting -------------------------------------------------------------------

// Pixels of the field's text area (inside the frame) that are not the
// background colour.
int InkIn(const QImage& img, int x0, int x1, ui::TColor background)
{
    // Three rows at the top and bottom are skipped to leave out the frame. The caller does the
    // same for the sides through x0 and x1, where x1 itself is not counted.
    int ink = 0;
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = x0; x < x1; ++x)
            if (ui::PixelColor(img, x, y) != background) ++ink;
    return ink;
}

// Only exact matches count, so smoothed edges of letters are missed. Callers therefore ask for a
// few pixels rather than an exact number.
int CountColor(const QImage& img, ui::TColor color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (ui::PixelColor(img, x, y) == color) ++n;
    return n;
}

// The system colour is resolved to RGB once, because it is compared directly with pixel values.
const ui::TColor kWhite = ui::ColorToRGB(ui::clWindow);

TEST_F(EntryFieldFocusTest, AHiddenZeroShowsOnlyWhileFocused)
{
    // Without automatic selection no highlight is painted, which InkIn() would count as ink.
    controller->SetEntryOptions({});
    for (testing::TTestField* f : {field, other}) {
        // The text is hidden as a number, so the field needs a numeric type before 0.00 can count
        // as zero.
        f->Model().SetDataType(fsubDouble);
        f->SetText(u"0.00");
        f->SetZeroDisplay(TZeroDisplay::zdHide);
    }
    ASSERT_TRUE(field->SetFocus());
    const QImage focused = ui::RenderControl(*field);
    const QImage unfocused = ui::RenderControl(*other);
    testing::KeepPicture(focused, "entry_field_zero_focused");
    testing::KeepPicture(unfocused, "entry_field_zero_hidden");
    // The hidden text is replaced by as many blanks, four for 0.00, so positions in the text keep
    // their meaning.
    EXPECT_EQ(other->DisplayString(), u"    ");
    EXPECT_GT(InkIn(focused, 3, 20, kWhite), 10);
    EXPECT_EQ(InkIn(unfocused, 3, 127, kWhite), 0);

    // Not zero: shown.
    other->SetText(u"0.01");
    EXPECT_GT(InkIn(ui::RenderControl(*other), 3, 20, kWhite), 10);
}

// A control character is shown as the letter 64 codes above it: 2 becomes 66, which is B. The text
// keeps its length, and only that letter takes the special colour.
TEST_F(EntryFieldFocusTest, ControlCharactersPaintInTheirColour)
{
    other->SetText(std::u16string(u"ab") + char16_t(2) + u"cd");
    EXPECT_EQ(other->DisplayString(), u"abBcd");
    QImage img = ui::RenderControl(*other);
    testing::KeepPicture(img, "entry_field_control_char");
    EXPECT_GT(CountColor(img, ui::clRed), 5);
    other->SetControlCharColor(ui::clLime);
    img = ui::RenderControl(*other);
    EXPECT_GT(CountColor(img, ui::clLime), 5);
    EXPECT_EQ(CountColor(img, ui::clRed), 0);
}

TEST_F(EntryFieldFocusTest, SelectionAndDisabledColours)
{
    field->SetText(u"hello");
    // The field leaves and is entered again by Tab, because that way of entering selects the whole
    // text.
    ASSERT_TRUE(other->SetFocus());
    ASSERT_TRUE(field->SetFocus(ui::TFocusReason::frTab));
    ASSERT_EQ(field->SelectionLength(), 5);
    QImage img = ui::RenderControl(*field);
    testing::KeepPicture(img, "entry_field_selected");
    const ui::TColor highlight = ui::ColorToRGB(field->EFColors().Highlight().BackColor());
    EXPECT_GT(CountColor(img, highlight), 50);

    other->SetEnabled(false);
    other->SetText(u"off");
    img = ui::RenderControl(*other);
    testing::KeepPicture(img, "entry_field_disabled");
    // The sampled point lies well to the right of the short text, so it shows the background.
    EXPECT_EQ(ui::PixelColor(img, 100, 12), ui::ColorToRGB(other->EFColors().Disabled().BackColor()));
}

TEST_F(EntryFieldFocusTest, BorderLinesTakeTheFrameAndTheirPixels)
{
    // The first line switched on replaces the frame, and the last one switched off brings it back,
    // as the end of the test checks.
    other->Borders().LeftBorder().SetEnabled(true);
    EXPECT_EQ(other->BorderStyle(), ui::TBorderStyle::bsNone);
    // The margin is taken after the frame has gone, so the difference below is the pen width of 2
    // alone.
    const int margin = other->TopMargin();
    other->Borders().TopBorder().SetPenWidth(2);
    other->Borders().TopBorder().SetEnabled(true);
    EXPECT_EQ(other->TopMargin(), margin + 2);

    // Each line covers its pen width at its edge, odd or even.
    other->Borders().BottomBorder().SetPenColor(ui::clBlue);
    other->Borders().BottomBorder().SetEnabled(true);
    for (int width : {1, 2, 3}) {
        SCOPED_TRACE(width);
        other->Borders().BottomBorder().SetPenWidth(width);
        const QImage img = ui::RenderControl(*other);
        const int h = img.height();
        // Rows count up from the bottom edge. For a width of 2 the rows h - 1 and h - 2 are blue,
        // and h - 3 must not be.
        for (int row = 1; row <= width; ++row) EXPECT_EQ(ui::PixelColor(img, 60, h - row), ui::clBlue) << row;
        EXPECT_NE(ui::PixelColor(img, 60, h - width - 1), ui::clBlue);
    }
    testing::KeepPicture(ui::RenderControl(*other), "entry_field_lines");
    other->Borders().LeftBorder().SetEnabled(false);
    other->Borders().TopBorder().SetEnabled(false);
    other->Borders().BottomBorder().SetEnabled(false);
    EXPECT_EQ(other->BorderStyle(), ui::TBorderStyle::bsSingle);
}

TEST_F(EntryFieldFocusTest, RightAlignmentFallsBackToScrollingWhenTheTextIsWide)
{
    other->SetOptions({O::efoRightAlign});
    other->SetText(u"ab");
    QImage img = ui::RenderControl(*other);
    testing::KeepPicture(img, "entry_field_right_aligned");
    // Two letters at the right leave the left part empty and put ink only near the right edge.
    EXPECT_EQ(InkIn(img, 3, 60, kWhite), 0);
    EXPECT_GT(InkIn(img, 100, 127, kWhite), 10);

    controller->SetEntryOptions({});
    // The text is 40 + 3 characters long, so the limit is raised before it is set.
    other->Model().SetMaxLength(60);
    other->SetText(std::u16string(40, u'W') + u"end");
    other->SetOptions({O::efoRightAlign, O::efoCaretToEnd});
    ASSERT_TRUE(other->SetFocus());
    // Text wider than the field cannot stay right-aligned and still follow the caret, so the field
    // scrolls although the option is set.
    EXPECT_FALSE(other->RightAlignActive());
    EXPECT_GT(other->ScrollOffset(), 0);
    img = ui::RenderControl(*other);
    testing::KeepPicture(img, "entry_field_scrolled");
    // The caret sits inside the field, right of the text's end.
    const ui::TRect caret = other->Caret().SystemCaret()->BoundsRect();
    EXPECT_GT(caret.Left, 60);
    EXPECT_LT(caret.Right, other->Width());
    // Moving the caret to the start must scroll the text all the way back.
    other->SetCaretIndex(0);
    EXPECT_EQ(other->ScrollOffset(), 0);
}

// The height is that of a text line plus 8 pixels. It follows each font change until a height is
// set directly, which switches AutoSize off.
TEST_F(EntryFieldFocusTest, HeightFollowsTheFontUntilSetByHand)
{
    ui::TCanvas c;
    c.Font().Assign(other->Font());
    EXPECT_TRUE(other->AutoSize());
    EXPECT_EQ(other->Height(), c.TextHeight("Wg") + 8);
    other->Font().SetSize(20);
    // The measuring canvas holds its own font and has to be given the new size as well.
    c.Font().Assign(other->Font());
    EXPECT_EQ(other->Height(), c.TextHeight("Wg") + 8);
    other->SetHeight(40);
    EXPECT_FALSE(other->AutoSize());
    EXPECT_EQ(other->Height(), 40);
}

}  // namespace
}  // namespace vxl
