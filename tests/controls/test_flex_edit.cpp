/*
 * Drives a flexible edit inside a real window: keys and mouse events go in, and the text, the
 * beeps, the recorded validation errors and the rendered pixels are read back. The fixture puts
 * two edits on one form, which owns them, so that the focus can move between them. Tests that type
 * call Show() first, because keys are sent to the focused edit's hosted widget. Validation runs as
 * the text changes unless a test sets veOnExit, which puts it off until the focus leaves; several
 * tests depend on choosing that before they set an invalid text.
 */
#include "controls/entry/flex_edit.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/entry/ini_file_store.h"
#include "controls/entry/mask_validator.h"
#include "controls/entry/state_components.h"
#include "controls/entry/wide_strings.h"
#include "platform/ui/forms.h"
#include "platform/ui/group_controls.h"
#include "platform/ui/render.h"
#include "platform/ui/test_support.h"
#include "tests/platform/locale_test_support.h"
#include "tests/platform/rtl_test_support.h"
#include "tests/platform/ui_keys_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::TColor;
using ui::testing::KeyClick;
using ui::testing::TBeepCounter;
using ui::testing::TestApp;

// Equality covers code and message, so a test can compare the whole list of reports, order
// included.
struct ValidationErrorSeen {
    std::uint16_t code;
    std::string message;
    bool operator==(const ValidationErrorSeen&) const = default;
};

// A window with a flexible edit and a second edit to Tab to.
class FlexEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before a widget is made.
        TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetName("frmTest");
        // Without a border, and placed at 0, 0, the form's own coordinates equal those of the
        // screen. The button tests rely on that when they compare the point given to the handler.
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 400, 200);
        edit = Place("flxEdit", 20);
        other = Place("flxOther", 120);
        // Only the first edit records its errors; the second is there to take the focus.
        edit->OnValidationError = [this](ui::TComponent*, std::uint16_t code, const std::string& msg) {
            errors.push_back({code, msg});
        };
    }
    // The form owns the edits, so both pointers are dead after this.
    void TearDown() override { form.reset(); }

    // The form is both owner and parent: as owner it frees the edit, as parent it shows it.
    TO32FlexEdit* Place(const char* name, int top)
    {
        auto* e = ui::Construct<TO32FlexEdit>(form.get());
        e->SetName(name);
        e->SetParent(form.get());
        e->SetBounds(20, top, 200, 22);
        return e;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void Show()
    {
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        ASSERT_TRUE(edit->SetFocus());
    }
    // Asked for anew each time, because the edit may make its window again and a kept pointer
    // would then be stale.
    QWidget* Hosted() { return edit->HostedWidget(); }
    // Sends one key click per character. The key code comes from the upper-case letter while the
    // text keeps its case, so x is sent as key X with the text "x". A carriage return has to be
    // mapped to the Return key.
    void Type(const std::u16string& text)
    {
        for (char16_t ch : text) {
            const QChar q(ch);
            const int key = ch == u'\r' ? static_cast<int>(Qt::Key_Return) : static_cast<int>(q.toUpper().unicode());
            KeyClick(Hosted(), key, QString(q));
        }
    }
    // Writes the picture when VXL_PNG_DIR names a folder, for a look at it.
    static void Keep(const QImage& image, const char* name)
    {
        if (const char* dir = std::getenv("VXL_PNG_DIR"))
            image.scaled(image.size() * 4).save(QString(dir) + "/" + name + ".png");
    }

    ui::TOwned<ui::TForm> form;
    TO32FlexEdit* edit = nullptr;
    TO32FlexEdit* other = nullptr;
    std::vector<ValidationErrorSeen> errors;
};

// --- typing --------------------------------------------------------------------------

TEST_F(FlexEditTest, AKeystrokeThatBreaksTheMaskBeepsAndIsUndone)
{
    // In these rows a character that does not fit the mask gives code 10, and one typed past the
    // mask's end gives 20. Without a mask everything is accepted.
    struct Case {
        const char* mask;
        const char* start;
        std::u16string typed;
        const char* after;
        int beeps;
        std::vector<ValidationErrorSeen> errors;
    };
    const Case cases[] = {
        {"######", "12.5", u"x", "12.5", 1, {{10, "Invalid input"}}},
        {"######", "12.5", u"0", "12.50", 0, {}},
        {"#####", "12345", u"6", "12345", 1, {{20, "Invalid input"}}},
        {"", "12.5", u"x!", "12.5x!", 0, {}},
        {"XXXXXXXXXX", "G96", u"abc", "G96abc", 0, {}},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // The mask goes in before the text, so the start text is judged by its own row's mask and
        // not by the previous one.
        edit->Validation().SetMask(c.mask);
        edit->SetText(c.start);
        edit->SetSelStart(static_cast<int>(std::string(c.start).size()));
        // Cleared only now, so that reports raised while preparing the row do not count.
        errors.clear();
        TBeepCounter beeps;
        Type(c.typed);
        EXPECT_EQ(edit->Text(), c.after);
        EXPECT_EQ(beeps.Count(), c.beeps);
        EXPECT_EQ(errors, c.errors);
        // The caret stays where the text ends.
        EXPECT_EQ(edit->SelStart(), static_cast<int>(std::string(c.after).size()));
        EXPECT_EQ(edit->SelLength(), 0);
    }
    // Typed inside the text, the caret comes back to where the typing left it.
    edit->Validation().SetMask("######");
    edit->SetText("12.5");
    edit->SetSelStart(2);
    Type(u"x");
    EXPECT_EQ(edit->Text(), "12.5");
    // The caret stood at 2 and the refused x had moved it to 3. Undoing the text does not move it
    // back.
    EXPECT_EQ(edit->SelStart(), 3);
}

// Text set by the program is never undone, unlike a keystroke. It is reported through the event
// and the colours, but without a beep.
TEST_F(FlexEditTest, TextThatTheProgramSetsIsKeptAndShownInTheErrorColours)
{
    edit->Validation().SetMask("######");
    TBeepCounter beeps;
    edit->SetText("0.025");
    EXPECT_TRUE(edit->LastCheckValid());
    edit->SetText("abc");
    EXPECT_EQ(edit->Text(), "abc");
    EXPECT_FALSE(edit->LastCheckValid());
    EXPECT_EQ(errors, (std::vector<ValidationErrorSeen>{{10, "Invalid input"}}));
    EXPECT_EQ(beeps.Count(), 0);
    EXPECT_EQ(edit->Color(), edit->EFColors().Error().BackColor());
    EXPECT_EQ(edit->Font().Color(), edit->EFColors().Error().TextColor());
    // The user's own colour is still known, and comes back with a valid text.
    EXPECT_EQ(edit->UserColor(), ui::clWindow);
    edit->SetText("1.5");
    EXPECT_EQ(edit->Color(), ui::clWindow);
    EXPECT_EQ(edit->Font().Color(), ui::clWindowText);

    // A keystroke that leaves kept text invalid goes back to that text.
    edit->SetText("abc");
    // The window is made only now: the checks above work on an edit that has not been shown.
    Show();
    edit->SetSelStart(3);
    Type(u"d");
    EXPECT_EQ(edit->Text(), "abc");
    // The counter has run since the start of the test, so this one beep belongs to the keystroke
    // alone.
    EXPECT_EQ(beeps.Count(), 1);
}

// Without a usable validator no text can be refused, so everything stands and counts as valid.
// Setting the text and typing two keys give several occasions to complain, yet the message must
// come once.
TEST_F(FlexEditTest, AnUnknownValidatorClassIsReportedOnceAndTheTextStands)
{
    ui::testing::CaughtExceptions caught;
    edit->Validation().SetValidatorType("TNoSuchValidator");
    edit->Validation().SetMask("######");
    Show();
    edit->SetText("abc");
    Type(u"de");
    EXPECT_EQ(edit->Text(), "abcde");
    EXPECT_TRUE(edit->LastCheckValid());
    ASSERT_EQ(caught.messages.size(), 1u);
    // Finding the text at position 0 means that the message starts with it.
    EXPECT_EQ(caught.messages[0].rfind("Error: Unknown validator Class.", 0), 0u) << caught.messages[0];
    EXPECT_NE(caught.messages[0].find("TNoSuchValidator"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FlexEditTest, ValidationOnExitKeepsTheFocusUnlessSoft)
{
    edit->Validation().SetMask("#####");
    // Chosen before the text is set, so that 12a is not checked on the change and the exit gives
    // the first report.
    edit->Validation().SetValidationEvent(TValidationEvent::veOnExit);
    edit->SetText("12a");
    Show();
    TBeepCounter beeps;
    KeyClick(Hosted(), Qt::Key_Tab);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->Text(), "12a");
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_EQ(errors, (std::vector<ValidationErrorSeen>{{10, "Invalid input"}}));
    // Hard validation leaves the colours alone.
    EXPECT_EQ(ui::PixelColor(ui::RenderControl(*edit), 100, 11), ui::ColorToRGB(ui::clWindow));

    // The text is unchanged and still invalid. Only the soft setting lets the same Tab through.
    edit->Validation().SetSoftValidation(true);
    KeyClick(Hosted(), Qt::Key_Tab);
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(edit->Text(), "12a");
    const QImage image = ui::RenderControl(*edit);
    Keep(image, "flex_edit_soft_error");
    // Three points across the width show that the whole edit is coloured, not only the part behind
    // the text.
    for (int x : {10, 100, 190}) EXPECT_EQ(ui::PixelColor(image, x, 11), ui::ColorToRGB(ui::clRed)) << x;
    // A later valid check brings the user's colours back.
    edit->SetText("12");
    // With checks on exit, the new text alone changes no colour. The edit has to be entered and
    // left once more.
    EXPECT_TRUE(edit->SetFocus());
    KeyClick(Hosted(), Qt::Key_Tab);
    EXPECT_EQ(ui::PixelColor(ui::RenderControl(*edit), 100, 11), ui::ColorToRGB(ui::clWindow));
}

TEST_F(FlexEditTest, InputRequiredAndUserValidation)
{
    edit->Validation().SetInputRequired(true);
    edit->Validation().SetMask("######");
    // A text is set first, so that emptying it is a real change and leads to a check.
    edit->SetText("1");
    edit->SetText("");
    EXPECT_FALSE(edit->LastCheckValid());
    EXPECT_EQ(edit->ValidationError(), 1);
    // From here on the handler decides and the mask is not asked: "yes" would not pass the numeric
    // mask used above.
    edit->Validation().SetValidationType(TValidationType::vtUser);
    edit->OnUserValidation = [](ui::TComponent* sender, bool& valid) {
        valid = static_cast<TO32FlexEdit*>(sender)->Text() != "no";
    };
    edit->SetText("no");
    EXPECT_FALSE(edit->LastCheckValid());
    edit->SetText("yes");
    EXPECT_TRUE(edit->LastCheckValid());
}

// --- text and values ---------------------------------------------------------------

TEST_F(FlexEditTest, LineBreaksOfASingleLineTextBecomeOneBlank)
{
    // Breaks that follow each other count as one, and a break beside a blank adds no second blank.
    // A break at the start vanishes, while one at the end leaves a blank behind.
    struct Case {
        const char* set;
        const char* text;
    };
    for (const Case& c : {Case{"first\r\nsecond", "first second"}, Case{"first \r\nsecond", "first second"},
                          Case{"first\r\n second", "first second"}, Case{"a\nb\rc", "a b c"},
                          Case{"line\r\n", "line "}, Case{"\r\nline", "line"}, Case{"a\r\n\r\nb", "a b"}}) {
        edit->SetText(c.set);
        EXPECT_EQ(edit->Text(), c.text) << c.set;
    }
}

TEST_F(FlexEditTest, MaxLengthStopsTypingOnlyAndLongPathsSurviveTheStateFile)
{
    edit->SetName("flxV10Path");
    edit->SetMaxLength(125);
    edit->SetShowButton(true);
    edit->SetHint("Path to root of v10 V12Exports directory");
    edit->SetShowHint(true);
    Show();
    // With 124 of 125 characters in place there is room for one more, so only the b of "bcd" is
    // taken.
    edit->SetText(std::string(124, 'a'));
    edit->SetSelStart(124);
    Type(u"bcd");
    EXPECT_EQ(edit->Text(), std::string(124, 'a') + "b");

    const std::string path = "/home/observer/VXL/V12Exports/" + std::string(170, 'p');
    ASSERT_EQ(path.size(), 200u);
    // 200 characters are well over the limit of 125 but are kept whole, because the limit applies
    // to typing.
    edit->SetText(path);
    EXPECT_EQ(edit->Text(), path);

    rtl::testing::ScratchFolder folder;
    // The store and the state component are owned by the form and freed with it, so the test does
    // not delete them.
    auto* store = new TOvcIniFileStore(form.get());
    store->SetIniFileName(folder / "Carry.ini");
    auto* state = new TOvcComponentState(form.get());
    state->SetSection("Carryover");
    state->SetStorage(store);
    state->StoredProperties().Add("flxV10Path.Text");
    state->UpdateStoredProperties();
    // Nothing has been saved yet. This restore must leave the path alone, or the save after it
    // would carry a wrong text.
    state->RestoreState();
    state->SaveState();
    // Emptied so that only the file can bring the path back.
    edit->SetText("");
    state->RestoreState();
    EXPECT_EQ(edit->Text(), path);
}

TEST_F(FlexEditTest, NumbersReadWithTheProgramSettingsWhateverTheLocale)
{
    locale_testing::NumericLocaleScope comma("de_DE");
    // The comma locale may not be installed, and without it the test would prove nothing.
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma";
    struct Case {
        const char* text;
        // -1 is the answer for text that is no number, but it is also a real value. Only
        // HasFloatValue() and HasIntegerValue() tell "-1" from "abc".
        double asFloat;
        bool hasFloat;
        int asInteger;
        bool hasInteger;
    };
    for (const Case& c : {Case{"0.025", 0.025, true, -1, false}, Case{"", -1, false, -1, false},
                          Case{"abc", -1, false, -1, false}, Case{"-1", -1, true, -1, true},
                          Case{"0,025", -1, false, -1, false}, Case{"42", 42, true, 42, true}}) {
        edit->SetText(c.text);
        // Exact comparison is fine here: both sides come from the same decimal digits.
        EXPECT_EQ(edit->AsFloat(), c.asFloat) << c.text;
        EXPECT_EQ(edit->HasFloatValue(), c.hasFloat) << c.text;
        EXPECT_EQ(edit->AsInteger(), c.asInteger) << c.text;
        EXPECT_EQ(edit->HasIntegerValue(), c.hasInteger) << c.text;
    }
    // Writing uses the decimal point too, whatever the locale says.
    edit->SetAsFloat(30.5);
    EXPECT_EQ(edit->Text(), "30.5");
}

TEST_F(FlexEditTest, ImeModeDisableTurnsTheInputMethodOffForGood)
{
    EXPECT_TRUE(Hosted()->testAttribute(Qt::WA_InputMethodEnabled));
    // Set through the property's name here and through the setter further down; both ways must
    // reach the hosted widget.
    ui::SetOrdProp(*edit, "ImeMode", static_cast<int>(ui::TImeMode::imDisable));
    EXPECT_FALSE(Hosted()->testAttribute(Qt::WA_InputMethodEnabled));
    // The edit's window made again (a new alignment) keeps it off.
    edit->SetAlignment(ui::TAlignment::taRightJustify);
    EXPECT_FALSE(Hosted()->testAttribute(Qt::WA_InputMethodEnabled));
    edit->SetImeMode(ui::TImeMode::imOpen);
    EXPECT_TRUE(Hosted()->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(FlexEditTest, VariantsGoInAsTextAndComeOutAsText)
{
    struct Case {
        TEntryVariant value;
        const char* text;
    };
    for (const Case& c : {Case{true, "True"}, Case{std::int32_t{-42}, "-42"}, Case{0.025, "0.025"},
                          Case{std::u16string(u"a b"), "a b"}, Case{TVarDate{rtl::EncodeDate(2026, 12, 10)}, "2026-12-10"},
                          Case{std::monostate{}, ""}}) {
        // Filled first, so that the empty variant has to clear something.
        edit->SetText("x");
        edit->SetAsVariant(c.value);
        EXPECT_EQ(edit->Text(), c.text);
        // The kind of value is not remembered: the number -42 goes in and the string "-42" comes
        // out.
        EXPECT_EQ(edit->AsVariant(), TEntryVariant(ToUtf16(c.text)));
    }
}

TEST_F(FlexEditTest, TheEditMaskValidatorsFailingPositionHoldsAHardCheck)
{
    // The edit-mask validator answers the first failing position as its
    // code, so a hard check on exit keeps the focus and the options record
    // the failure instead of a success.
    edit->Validation().SetValidatorType("TO32ParadoxValidator");
    edit->Validation().SetMask("00000;1;_");
    edit->Validation().SetValidationEvent(TValidationEvent::veOnExit);
    // The letter is the third character, hence the code 3 expected below.
    edit->SetText("12a45");
    Show();
    TBeepCounter beeps;
    KeyClick(Hosted(), Qt::Key_Tab);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->Text(), "12a45");
    EXPECT_FALSE(edit->Validation().LastValid());
    EXPECT_EQ(edit->Validation().LastErrorCode(), 3);
    EXPECT_EQ(errors, (std::vector<ValidationErrorSeen>{{3, "Invalid input"}}));
    EXPECT_EQ(beeps.Count(), 1);

    edit->SetText("12345");
    KeyClick(Hosted(), Qt::Key_Tab);
    EXPECT_TRUE(other->Focused());
    EXPECT_TRUE(edit->Validation().LastValid());
    EXPECT_EQ(edit->Validation().LastErrorCode(), 0);
    // Still the one report from the failed exit; the valid exit added none.
    EXPECT_EQ(errors.size(), 1u);
}

// Validate() runs the check at once, whatever event is set. Switching the beep off changes only
// the sound: the result is still false while the count stays at 1.
TEST_F(FlexEditTest, ACheckOfInvalidTextBeepsWhenAsked)
{
    edit->Validation().SetMask("######");
    // Keeps the change of text below from running a check of its own, whose effects would mix with
    // those of Validate().
    edit->Validation().SetValidationEvent(TValidationEvent::veOnExit);
    edit->SetText("12a");
    TBeepCounter beeps;
    EXPECT_FALSE(edit->Validate());
    EXPECT_EQ(beeps.Count(), 1);
    edit->Validation().SetBeepOnError(false);
    EXPECT_FALSE(edit->Validate());
    EXPECT_EQ(beeps.Count(), 1);
    edit->SetText("12");
    EXPECT_TRUE(edit->Validate());
    EXPECT_EQ(beeps.Count(), 1);
}

TEST_F(FlexEditTest, BooleansDatesAndTimes)
{
    edit->SetAsBoolean(true);
    EXPECT_EQ(edit->Text(), "True");
    EXPECT_FALSE(edit->AsBoolean());
    edit->SetText("t");
    EXPECT_TRUE(edit->AsBoolean());
    edit->SetAsYesNo(false);
    EXPECT_EQ(edit->Text(), "No");
    edit->SetText("Y");
    EXPECT_TRUE(edit->AsYesNo());

    // For dates and times the mask also serves as the output format.
    edit->Validation().SetMask("yyyy-mm-dd");
    // Dates of this kind are plain day counts, and 155937 falls on 2026-12-10.
    edit->SetAsStDate(155937);
    EXPECT_EQ(edit->Text(), "2026-12-10");
    edit->Validation().SetMask("hh:nn:ss");
    // Times are seconds of the day: 3661 = 3600 + 60 + 1, which is one hour, one minute and one
    // second.
    edit->SetAsStTime(3661);
    EXPECT_EQ(edit->Text(), "01:01:01");
    // Out of range: an empty text, never 1899-12-30.
    for (int bad : {-1, 876582, 1000000}) {
        // The x shows that the setter really empties the text instead of doing nothing.
        edit->SetText("x");
        edit->SetAsStDate(bad);
        EXPECT_EQ(edit->Text(), "") << bad;
    }
    for (int bad : {-1, 86400}) {
        edit->SetText("x");
        edit->SetAsStTime(bad);
        EXPECT_EQ(edit->Text(), "") << bad;
    }
    // The mask is removed so that the text can hold a bare number, which is then read back as a
    // day or second count.
    edit->Validation().SetMask("");
    edit->SetText("155937");
    EXPECT_EQ(edit->AsStDate(), 155937);
    // One past the last accepted day, as 86400 below is one past the last second of a day. Both
    // answer -1.
    edit->SetText("876582");
    EXPECT_EQ(edit->AsStDate(), -1);
    edit->SetText("86399");
    EXPECT_EQ(edit->AsStTime(), 86399);
    edit->SetText("86400");
    EXPECT_EQ(edit->AsStTime(), -1);
    // A half day is exact in binary, so the value can be compared for equality after its way
    // through the text.
    edit->SetAsDateTime(rtl::EncodeDate(2026, 12, 10) + 0.5);
    EXPECT_EQ(edit->AsDateTime(), rtl::EncodeDate(2026, 12, 10) + 0.5);
    edit->SetText("no date");
    EXPECT_EQ(edit->AsDateTime(), 0.0);
}

// --- button ----------------------------------------------------------------------------

TEST_F(FlexEditTest, TheButtonTakesItsWidthFromTheRightAndFocusesTheEditBeforeItsEvent)
{
    Show();
    // The focus starts elsewhere, so that the click has to bring it into the edit.
    other->SetFocus();
    std::vector<std::string> log;
    // Both handlers write to one log, which makes their order visible: the entry must come before
    // the click event.
    edit->OnEnter = [&](ui::TComponent*) { log.push_back("enter"); };
    ui::TPoint point;
    edit->OnButtonClick = [&](TO32CustomFlexEdit* sender, ui::TPoint p) {
        log.push_back(sender->Focused() ? "click focused" : "click");
        point = p;
    };
    edit->SetShowButton(true);
    EXPECT_EQ(edit->ButtonWidth(), 21);
    EXPECT_EQ(edit->RightMargin(), 21);
    ui::TControl* button = edit->Controls(0);
    // The button lies inside the two-pixel frame: 200 - 21 - 2 = 177 on the left and 198 on the
    // right.
    EXPECT_EQ(button->BoundsRect(), ui::Rect(200 - 21 - 2, 2, 200 - 2, edit->Height() - 2));

    ui::testing::PressThroughWindow(button->Widget(), QPoint(10, 9));
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "click focused"}));
    // The point is the edit's lower left corner on the screen, 20 across and 20 plus the height
    // down, where a drop-down would open. With paRight it is the lower right corner, 20 + 200 =
    // 220.
    EXPECT_EQ(point, (ui::TPoint{20, 20 + edit->Height()}));
    edit->SetPopupAnchor(TO32PopupAnchor::paRight);
    edit->ButtonClick();
    EXPECT_EQ(point, (ui::TPoint{220, 20 + edit->Height()}));

    const QImage image = ui::RenderControl(*edit);
    Keep(image, "flex_edit_button");
    // At x = 188 the point is inside the button, near its upper edge and clear of the dots.
    EXPECT_EQ(ui::PixelColor(image, 200 - 2 - 10, 4), ui::ColorToRGB(ui::clBtnFace));

    // A wider glyph widens the button.
    ui::TBitmap glyph(30, 12);
    edit->SetButtonGlyph(&glyph);
    // The 30 pixels of the glyph plus 4 give 34.
    EXPECT_EQ(edit->RightMargin(), 34);
    edit->SetShowButton(false);
    EXPECT_EQ(edit->RightMargin(), 0);
    // The hidden button still exists but has shrunk to nothing, and the text gets the room back.
    EXPECT_EQ(button->Width(), 0);
    EXPECT_EQ(button->Height(), 0);
}

// The dots of the button, by colour: the button text colour and the grey of
// disabled text.
struct DotInk {
    int text = 0;
    int grey = 0;
    bool operator==(const DotInk&) const = default;
};

DotInk ButtonDots(TO32FlexEdit& edit)
{
    const QImage image = ui::RenderControl(edit);
    // The first child control is the button, so counting inside its rectangle keeps the edit's own
    // text and frame out.
    const ui::TRect r = edit.Controls(0)->BoundsRect();
    DotInk ink;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const TColor c = ui::PixelColor(image, x, y);
            if (c == ui::ColorToRGB(ui::clBtnText)) ++ink.text;
            else if (c == ui::ColorToRGB(ui::clGrayText)) ++ink.grey;
        }
    return ink;
}

// The button of an edit that cannot be used takes no click, pressed through
// the window as the user presses it, and draws so: its dots go grey when the
// edit is disabled, or a group box holding it (such a box leaves the edit's
// own Enabled flag True), and come back when it can be used again. The
// button of an edit read-only when its window is made is disabled on its
// own, the edit enabled: its dots are grey too.
TEST_F(FlexEditTest, TheButtonDrawsDisabledWithItsEdit)
{
    auto* box = ui::Construct<ui::TGroupBox>(form.get());
    box->SetParent(form.get());
    box->SetBounds(230, 10, 160, 70);
    auto* boxed = ui::Construct<TO32FlexEdit>(form.get());
    boxed->SetParent(box);
    boxed->SetBounds(10, 30, 140, 22);
    auto* readOnly = Place("flxReadOnly", 160);
    // This has to come before Show(), because the button takes its state when the window is made.
    readOnly->SetReadOnly(true);
    int clicks = 0;
    for (TO32FlexEdit* e : {edit, boxed, readOnly}) {
        e->SetShowButton(true);
        e->OnButtonClick = [&clicks](TO32CustomFlexEdit*, ui::TPoint) { ++clicks; };
    }
    Show();
    // All twelve dot pixels must change colour together; a mixture would fail both counts.
    const DotInk usable{12, 0}, disabled{0, 12};
    // The rows run in order on the same controls, so "enabled again" depends on the row before it.
    // switched is the control whose flag is set, which for the boxed edit is the group box and not
    // the edit.
    struct Case {
        const char* what;
        TO32FlexEdit* edit;
        ui::TControl* switched;
        bool enabled;
        DotInk dots;
        int clicks;
    } cases[] = {
        {"enabled", edit, edit, true, usable, 1},
        {"disabled", edit, edit, false, disabled, 0},
        {"enabled again", edit, edit, true, usable, 1},
        {"in an enabled group box", boxed, box, true, usable, 1},
        {"in a disabled group box", boxed, box, false, disabled, 0},
        {"in a group box enabled again", boxed, box, true, usable, 1},
        {"read-only", readOnly, readOnly, true, disabled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.switched->SetEnabled(c.enabled);
        // Drawn after the flag has changed and before the click, so the picture shows the state
        // that the click then meets.
        const DotInk dots = ButtonDots(*c.edit);
        EXPECT_EQ(dots.text, c.dots.text);
        EXPECT_EQ(dots.grey, c.dots.grey);
        if (!c.enabled) Keep(ui::RenderControl(*c.edit), "flex_edit_button_disabled");
        // Reset for each row, since the three edits share one counter.
        clicks = 0;
        ui::testing::PressThroughWindow(c.edit->Controls(0)->Widget(), QPoint(10, 9));
        EXPECT_EQ(clicks, c.clicks);
    }
}

// --- lines ------------------------------------------------------------------------------

TEST_F(FlexEditTest, AWrappingEditGrowsWhileFocusedOrUnderTheMouse)
{
    edit->SetWordWrap(true);
    Show();
    // The height is compared first without focus, so the focus must leave the wrapping edit.
    other->SetFocus();
    const int line = QFontMetrics(edit->Font().ToQFont()).height();
    EXPECT_EQ(edit->Height(), line + 8);
    ASSERT_TRUE(edit->SetFocus());
    // Three lines are shown while it is in use and one otherwise. The 8 extra pixels are added
    // once, not per line.
    EXPECT_EQ(edit->Height(), 3 * line + 8);
    other->SetFocus();
    EXPECT_EQ(edit->Height(), line + 8);

    const QPointF inside(5, 5);
    // Enter and leave events are made by hand, so the result does not depend on where a real
    // pointer is. The other edit keeps the focus meanwhile, which leaves the mouse as the only
    // cause of the growth.
    QEnterEvent enter(inside, inside, QPointF(edit->Widget()->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(edit->Widget(), &enter);
    EXPECT_EQ(edit->Height(), 3 * line + 8);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(edit->Widget(), &leave);
    EXPECT_EQ(edit->Height(), line + 8);
}

TEST_F(FlexEditTest, LineLimitsAndPasswords)
{
    edit->SetWantReturns(true);
    Show();
    // Three lines are allowed, so the third Return is refused and the d lands behind the c.
    Type(u"a\rb\rc\rd");
    EXPECT_EQ(edit->Text(), "a\r\nb\r\ncd");
    EXPECT_EQ(edit->Strings().Count(), 3);

    // Lowering the limit cuts text that is already there down to the first line.
    edit->EditLines().SetMaxLines(1);
    EXPECT_EQ(edit->Text(), "a");
    edit->EditLines().SetMaxLines(3);
    edit->EditLines().SetDefaultLines(5);
    // The default number of lines cannot exceed the maximum, so 5 becomes 3.
    EXPECT_EQ(edit->EditLines().DefaultLines(), 3);

    // A password edit stays on one line even when word wrap is asked for, so the break in its text
    // becomes a blank.
    edit->SetPasswordChar(u'*');
    edit->SetWordWrap(true);
    edit->SetText("one\r\ntwo");
    EXPECT_EQ(edit->Text(), "one two");
    EXPECT_EQ(edit->LineCount(), 1);
}

TEST_F(FlexEditTest, TheLinesList)
{
    edit->SetWantReturns(true);
    TFlexEditStrings& lines = edit->Strings();
    // A single line feed is stored as a full break. The break at the end does not add a line to
    // the count.
    lines.SetText("one\ntwo\r\n");
    EXPECT_EQ(edit->Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(lines.Count(), 2);
    // Past an empty last line: nothing.
    lines.Insert(3, "x");
    EXPECT_EQ(lines.Count(), 2);
    // An index equal to the count appends at the end; the 3 used before was one too far.
    lines.Insert(2, "three");
    EXPECT_EQ(edit->Text(), "one\r\ntwo\r\nthree\r\n");
    // The list is full at its capacity (MaxLines).
    lines.Insert(0, "zero");
    EXPECT_EQ(lines.Count(), 3);
    // The list is one, two, three. Replacing index 1 and then removing index 0 leaves TWO and
    // three.
    lines.Put(1, "TWO");
    lines.Delete(0);
    EXPECT_EQ(edit->Text(), "TWO\r\nthree\r\n");
    // A line comes back with 4096 characters at most, so the last 904 of these 5000 are cut.
    lines.SetText(std::string(5000, 'x'));
    EXPECT_EQ(lines.Get(0), std::string(4096, 'x'));
}

TEST_F(FlexEditTest, TheLinesListHoldsTheRedrawFromTheFirstBeginUpdateToTheLastEndUpdate)
{
    edit->SetWantReturns(true);
    TFlexEditStrings& lines = edit->Strings();
    // Without a window nothing is held, and no window is made.
    ASSERT_FALSE(edit->HandleAllocated());
    // The count goes up even with no window to hold, and asking must not create one.
    lines.BeginUpdate();
    EXPECT_EQ(lines.UpdateCount(), 1);
    lines.EndUpdate();
    EXPECT_FALSE(edit->HandleAllocated());

    Show();
    QWidget* window = edit->Handle();
    lines.BeginUpdate();
    lines.BeginUpdate();
    EXPECT_FALSE(window->updatesEnabled());
    lines.Add("one");
    EXPECT_EQ(edit->Text(), "one\r\n") << "the lines still change";
    // The calls nest: the count falls from 2 to 1, so the redraw stays held until the second call.
    lines.EndUpdate();
    EXPECT_FALSE(window->updatesEnabled()) << "an inner EndUpdate";
    lines.EndUpdate();
    EXPECT_TRUE(window->updatesEnabled());
    EXPECT_TRUE(edit->Showing());
    // One call too many leaves the count at 0 and not at -1. Otherwise the next BeginUpdate()
    // would only reach 0 and hold nothing.
    lines.EndUpdate();
    EXPECT_EQ(lines.UpdateCount(), 0) << "an EndUpdate too many";
    lines.BeginUpdate();
    EXPECT_FALSE(window->updatesEnabled());
    lines.EndUpdate();
}

// --- frame and label ---------------------------------------------------------------------

TEST_F(FlexEditTest, EachFrameStyleIsDrawnOnItsTwoPixelBand)
{
    using S = TO32BorderStyle;
    const TColor hi = ui::ColorToRGB(ui::clBtnHighlight);
    const TColor sh = ui::ColorToRGB(ui::clBtnShadow);
    const TColor win = ui::ColorToRGB(ui::clWindow);
    // The flat rows expect lime although no flat colour is set here, so this also fixes the
    // default.
    const TColor lime = ui::ColorToRGB(ui::clLime);
    struct Case {
        S style;
        // Pixels (0, 10), (1, 10), (199, 10), (198, 10): outer and inner
        // column of the left and the right side.
        TColor left0, left1, right0, right1;
    };
    const Case cases[] = {
        {S::bstyNone, win, win, win, win},      {S::bstyRaised, hi, hi, sh, sh},
        {S::bstyLowered, sh, sh, hi, hi},       {S::bstyFlat, lime, lime, lime, lime},
        {S::bstyChannel, sh, hi, hi, sh},       {S::bstyRidge, hi, sh, sh, hi},
    };
    // The frame is drawn only once it is active.
    edit->Borders().SetActive(true);
    for (const Case& c : cases) {
        edit->Borders().SetBorderStyle(c.style);
        const QImage image = ui::RenderControl(*edit);
        if (c.style == S::bstyRidge) Keep(image, "flex_edit_ridge");
        SCOPED_TRACE(static_cast<int>(c.style));
        EXPECT_EQ(ui::PixelColor(image, 0, 10), c.left0);
        EXPECT_EQ(ui::PixelColor(image, 1, 10), c.left1);
        EXPECT_EQ(ui::PixelColor(image, 199, 10), c.right0);
        EXPECT_EQ(ui::PixelColor(image, 198, 10), c.right1);
        // The top edge takes the outer colour of the left side and the bottom edge that of the
        // right: a raised frame is light at the top and dark at the bottom. Row 21 is the last of
        // 22.
        EXPECT_EQ(ui::PixelColor(image, 100, 0), c.left0);
        EXPECT_EQ(ui::PixelColor(image, 100, 21), c.right0);
    }
    // All sides off: only the clearing outlines in the edit's colour.
    edit->SetColor(ui::clYellow);
    edit->Borders().BorderSet().SetShowLeft(false);
    edit->Borders().BorderSet().SetShowTop(false);
    edit->Borders().BorderSet().SetShowRight(false);
    edit->Borders().BorderSet().SetShowBottom(false);
    for (S style : {S::bstyRidge, S::bstyChannel, S::bstyRaised, S::bstyFlat}) {
        edit->Borders().SetBorderStyle(style);
        const QImage image = ui::RenderControl(*edit);
        for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {199, 0}, {0, 21}, {198, 20}, {100, 1}, {1, 10}})
            EXPECT_EQ(ui::PixelColor(image, x, y), ui::clYellow) << static_cast<int>(style) << " " << x << "," << y;
    }
}

// Counts the change notices and passes them on, so the frame otherwise behaves as usual.
class CountingBorders : public TO32Borders {
public:
    using TO32Borders::TO32Borders;
    int changes = 0;

protected:
    void Changed() override
    {
        ++changes;
        TO32Borders::Changed();
    }
};

TEST(FlexEditBorders, TheFlatColourRepaintsOnlyTheFlatStyle)
{
    TestApp();
    CountingBorders borders(nullptr);
    // The style is not flat yet, so the colour is stored but needs no repaint.
    borders.SetFlatColor(ui::clBlue);
    EXPECT_EQ(borders.FlatColor(), ui::clBlue);
    EXPECT_EQ(borders.changes, 0);
    borders.SetBorderStyle(TO32BorderStyle::bstyFlat);
    EXPECT_EQ(borders.changes, 1);
    borders.SetFlatColor(ui::clRed);
    EXPECT_EQ(borders.changes, 2);
    // A side switch repaints an active frame only.
    borders.BorderSet().SetShowTop(false);
    EXPECT_EQ(borders.changes, 2);
    // The count goes from 2 to 3 for the activation and to 4 for the side switched on after it.
    borders.SetActive(true);
    borders.BorderSet().SetShowTop(true);
    EXPECT_EQ(borders.changes, 4);
}

TEST_F(FlexEditTest, TheAttachedLabelFollowsTheEditAndGoesCleanly)
{
    Show();
    // Asking for the label is an error as long as none is attached; it does not answer null.
    EXPECT_THROW(edit->AttachedLabel(), rtl::Exception);
    edit->LabelInfo().SetVisible(true);
    ui::TLabel* label = edit->AttachedLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Name(), "flxEditLabel1");
    // The label belongs to the form, not to the edit, so either can go before the other.
    EXPECT_EQ(label->Owner(), form.get());
    EXPECT_EQ(label->Left(), 20);
    // The label stands directly on the edit, its lower edge at the edit's top.
    EXPECT_EQ(label->Top(), 20 - label->Height());
    // An edit's label sizes itself and lets the window show through.
    EXPECT_TRUE(label->AutoSize());
    EXPECT_TRUE(label->Transparent());
    label->SetCaption("v10 Path");

    edit->SetBounds(60, 70, 200, 22);
    // The label is checked only after a repaint and the pending messages, so it need not have
    // moved the moment the bounds change.
    form->Repaint();
    ui::Application().ProcessMessages();
    EXPECT_EQ(label->Left(), 60);
    EXPECT_EQ(label->Top(), 70 - label->Height());
    Keep(ui::RenderControl(*form), "flex_edit_label");

    // The label is freed from outside. The edit must notice, clear its pointer and count the label
    // as hidden.
    ui::TComponent::Free(label);
    EXPECT_FALSE(edit->LabelInfo().Visible());
    EXPECT_EQ(edit->LabelInfo().ALabel, nullptr);
    // Moving the edit would normally move the label as well; now it must not reach for the freed
    // one.
    edit->SetBounds(30, 70, 200, 22);
    ui::Application().ProcessMessages();
    EXPECT_THROW(edit->AttachedLabel(), rtl::Exception);
}

}  // namespace
}  // namespace vxl
