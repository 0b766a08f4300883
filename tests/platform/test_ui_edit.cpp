/*
 * Drives a text edit both by key clicks on its hosted Qt widget and by program calls, then
 * compares text, selection, notices and rendered pixels. The fixture puts one edit on a borderless
 * form and records changes on two paths, a control hook and OnChange; both ask UserChanging while
 * the change is being reported, which is how typing is told from a program call. Tests that need
 * the other kind of widget set multiLine and then rebuild the window, since the flag is read
 * through MultiLine() and an existing window does not follow it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "platform/ui/control_hook.h"
#include "platform/ui/edit.h"
#include "platform/ui/forms.h"
#include "platform/ui/memo.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::KeyClick;
using testing::TestApp;

// Makes the choice between one line and several a plain flag, and lifts the two widget getters to
// public so a test can check which Qt widget is hosted.
class TestEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    bool multiLine = false;
    using TCustomEdit::LineEdit;
    using TCustomEdit::PlainEdit;

protected:
    bool MultiLine() const override { return multiLine; }
};

class EditTest : public ::testing::Test {
protected:
    // TestApp comes first because Qt widgets need an application object. The form owns the edit,
    // so the raw pointer is valid only as long as the form.
    void SetUp() override
    {
        TestApp();
        form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 300, 120);
        edit = Construct<TestEdit>(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 150, 22);
        edit->OnChange = [this](TComponent*) {
            changes.push_back((edit->UserChanging() ? "user " : "program ") + edit->Text());
        };
        // Returning false lets the notice travel on to OnChange; with true the changes list would
        // stay empty.
        AddControlHook(edit, form.get(), [this](TControl*, const TControlHookMessage& m) {
            if (m.Kind == TControlHookKind::hkChange) notices.push_back(edit->UserChanging() ? "user" : "program");
            return false;
        });
    }
    QWidget* Hosted() { return edit->HostedWidget(); }
    void Type(const QString& text)
    {
        // Qt names letter keys by their capitals, so 'x' is sent as key code 0x58 together with
        // the text "x". The text is what ends up in the edit.
        for (QChar ch : text) KeyClick(Hosted(), ch.toUpper().unicode(), QString(ch));
    }

    TOwned<TForm> form;
    TestEdit* edit = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> notices;
};

TEST_F(EditTest, UserAndProgramChangesReachTheHooksAndOnChange)
{
    edit->SetText("12");
    // The caret goes behind "12" so that the typed "3" makes "123".
    edit->SetSelStart(2);
    Type("3");
    EXPECT_EQ(edit->Text(), "123");
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_TRUE(edit->Modified());
    edit->SetText("abc");
    EXPECT_FALSE(edit->Modified());
    EXPECT_EQ(notices, (std::vector<std::string>{"program", "user", "program"}));
    EXPECT_EQ(changes, (std::vector<std::string>{"program 12", "user 123", "program abc"}));

    // A hook that swallows the notice keeps OnChange quiet.
    AddControlHook(edit, edit, [](TControl*, const TControlHookMessage&) { return true; });
    edit->SetText("quiet");
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(EditTest, AFrameworkControlReadsAndWritesTheEditsText)
{
    // Generic code holds the edit as a framework control: Text and Caption
    // give and take the edit's own text, before and after its window.
    struct Road {
        const char* name;
        std::string (*get)(const TControl&);
        void (*set)(TControl&, const std::string&);
    };
    for (const bool window : {false, true}) {
        for (const Road& road :
             {Road{"Text", [](const TControl& c) { return c.Text(); },
                   [](TControl& c, const std::string& v) { c.SetText(v); }},
              Road{"Caption", [](const TControl& c) { return c.Caption(); },
                   [](TControl& c, const std::string& v) { c.SetCaption(v); }}}) {
            SCOPED_TRACE(std::string(road.name) + (window ? " with a window" : " without a window"));
            // Drops whatever window the round before left. The form is not showing, so no new one
            // appears until HandleNeeded asks for it, and the assertion below confirms which state
            // is under test.
            edit->RecreateWnd();
            if (window) edit->HandleNeeded();
            ASSERT_EQ(edit->HandleAllocated(), window);
            TControl& control = *edit;
            edit->SetText("xyz");
            EXPECT_EQ(road.get(control), "xyz");
            changes.clear();
            // Set by hand so that the later check means something: only the assignment through the
            // framework control can have cleared the flag again.
            edit->SetModified(true);
            road.set(control, "abc");
            EXPECT_EQ(edit->Text(), "abc");
            EXPECT_FALSE(edit->Modified()) << "a program change";
            EXPECT_EQ(changes, (std::vector<std::string>{"program abc"}));
        }
    }
}

TEST_F(EditTest, AChangeHandlerThatRaisesStopsAtTheBoundary)
{
    // Typing runs the change handler from inside Qt's key handling: what it
    // raises goes to the application's handler, never back into Qt.
    std::vector<std::string> reported;
    const TExceptionEvent saved = Application().OnException;
    Application().OnException = [&](TComponent* sender, const std::string& message) {
        reported.push_back((sender == edit ? "edit: " : "other: ") + message);
    };
    edit->OnChange = [](TComponent*) { throw rtl::Exception("change failed"); };
    Type("x");
    // Put back before the checks, because the temporary handler refers to locals of this test.
    Application().OnException = saved;
    // The character stays although the handler threw: the edit had taken it before reporting the
    // change.
    EXPECT_EQ(edit->Text(), "x");
    EXPECT_EQ(reported, (std::vector<std::string>{"edit: change failed"}));
}

TEST_F(EditTest, MaxLengthLimitsTypingButNotTheProgram)
{
    edit->SetMaxLength(5);
    edit->SetText("1234");
    edit->SetSelStart(4);
    // With a limit of 5 there is room for "5" but not for "6", so the text ends as "12345" with
    // the caret at 5.
    Type("56");
    EXPECT_EQ(edit->Text(), "12345");
    EXPECT_EQ(edit->SelStart(), 5);
    const std::string path(200, 'p');
    edit->SetText(path);
    EXPECT_EQ(edit->Text(), path);
    // Replacing a selection within the limit is fine.
    edit->SetSel(0, 200);
    // The 200 selected characters are replaced by the typed one, which leaves a length of 1
    // against the limit of 5.
    Type("x");
    EXPECT_EQ(edit->Text(), "x");
}

TEST_F(EditTest, SelectionSurvivesTheRebuildOfTheWindow)
{
    edit->SetText("hello world");
    edit->SetSel(6, 11);
    EXPECT_EQ(edit->SelText(), "world");
    edit->multiLine = true;
    // Moves the text from a single-line widget to a multi-line one. Selection 6 to 11 must come
    // back as start 6 and length 5, and stay usable for SetSelText.
    edit->RecreateWnd();
    edit->HandleNeeded();
    ASSERT_NE(edit->PlainEdit(), nullptr);
    EXPECT_EQ(edit->Text(), "hello world");
    EXPECT_EQ(edit->SelStart(), 6);
    EXPECT_EQ(edit->SelLength(), 5);
    edit->SetSelText("there");
    EXPECT_EQ(edit->Text(), "hello there");
}

TEST_F(EditTest, LinesOfAMultiLineEdit)
{
    // With the window and before it exists.
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "window" : "no window");
        edit->multiLine = true;
        edit->RecreateWnd();
        if (window) edit->HandleNeeded();
        // The input mixes "\r\n" with a bare "\n"; both are read back as "\r\n".
        edit->SetText("one\r\ntwo\nthree");
        EXPECT_EQ(edit->Text(), "one\r\ntwo\r\nthree");
        EXPECT_EQ(edit->LineCount(), 3);
        struct Case {
            int line;
            int index;
            std::string text;
        };
        for (const Case& c :
             {Case{0, 0, "one"}, Case{1, 4, "two"}, Case{2, 8, "three"}, Case{3, -1, ""}, Case{-1, -1, ""}}) {
            // Positions count a line break as one character although Text() gives it as two: "two"
            // starts at 3 + 1 = 4 and "three" at 4 + 3 + 1 = 8. Lines outside 0 to 2 give index -1
            // and an empty string.
            EXPECT_EQ(edit->LineIndex(c.line), c.index) << c.line;
            EXPECT_EQ(edit->GetLine(c.line), c.text) << c.line;
        }
        edit->ReplaceLine(1, "TWO");
        edit->DeleteLine(0);
        EXPECT_EQ(edit->Text(), "TWO\r\nthree");
        // Deleting the last line keeps the break in front of it, so an empty second line remains
        // and LineCount is still 2.
        edit->DeleteLine(1);
        EXPECT_EQ(edit->Text(), "TWO\r\n");
        EXPECT_EQ(edit->LineCount(), 2);
        edit->InsertText(0, "zero\r\n");
        EXPECT_EQ(edit->Text(), "zero\r\nTWO\r\n");

        edit->SetText(std::string(5000, 'x') + "\r\nshort");
        // GetLine gives at most 4096 characters of a line, so 904 of the 5000 are cut; the line
        // after it is still found correctly.
        EXPECT_EQ(edit->GetLine(0), std::string(4096, 'x'));
        EXPECT_EQ(edit->GetLine(1), "short");
        edit->multiLine = false;
    }
}

TEST_F(EditTest, LookOfTheWidget)
{
    // These settings are made while no window exists, so HandleNeeded has to carry them over to
    // the new QLineEdit.
    edit->SetMargins(3, 21);
    edit->SetAlignment(TAlignment::taRightJustify);
    edit->SetPasswordChar(u'*');
    edit->SetReadOnly(true);
    edit->HandleNeeded();
    QLineEdit* line = edit->LineEdit();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->textMargins(), QMargins(3, 0, 21, 0));
    EXPECT_TRUE(line->alignment() & Qt::AlignRight);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(line->isReadOnly());
    // Read-only: typing changes nothing.
    edit->SetText("abc");
    Type("d");
    EXPECT_EQ(edit->Text(), "abc");

    // The sunken edge on the 2-pixel band.
    const QImage image = RenderControl(*edit);
    // The control is 150 pixels wide: columns 0 and 1 are the left band from the outside in, 149
    // and 148 the right one. Row 10 lies well between the top and bottom edges.
    EXPECT_EQ(PixelColor(image, 0, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelColor(image, 1, 10), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(PixelColor(image, 149, 10), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelColor(image, 148, 10), ColorToRGB(cl3DLight));
    edit->SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_EQ(edit->FrameWidth(), 0);
}

// Pixels of the rendered control in a strong red, the colour of its font.
int RedInk(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Pixels blended with a light background drop out: (255, 0, 0) counts, (255, 128, 128)
            // does not.
            if (c.red() > 160 && c.green() < 90 && c.blue() < 90) ++count;
        }
    return count;
}

// A hosted control writes its text in its font colour while enabled, and in
// the grey of disabled text once disabled, as the platform's own controls do.
TEST_F(EditTest, HostedTextTakesTheFontColourOnlyWhileEnabled)
{
    edit->SetText("Mmmm Wwww");
    auto* multi = Construct<TestEdit>(form.get());
    multi->multiLine = true;
    multi->SetParent(form.get());
    multi->SetBounds(10, 40, 150, 40);
    multi->SetText("Mmmm Wwww");
    auto* memo = Construct<TMemo>(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(170, 10, 120, 60);
    memo->Lines().Add("Mmmm Wwww");
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    // The focused edit's text is selected: drawn in the selection's colours.
    edit->SetSelLength(0);
    for (TWinControl* c : std::vector<TWinControl*>{edit, multi, memo}) {
        SCOPED_TRACE(c->ClassName());
        c->Font().SetColor(clRed);
        // Bold strokes are wide enough to hold pixels of the unblended colour, the only ones
        // RedInk counts.
        c->Font().SetStyle({TFontStyle::fsBold});
        EXPECT_GT(RedInk(RenderControl(*c)), 0) << "enabled";
        c->SetEnabled(false);
        EXPECT_EQ(RedInk(RenderControl(*c)), 0) << "disabled";
        c->SetEnabled(true);
        // The colour was not set again, so disabling must have left the font itself alone.
        EXPECT_GT(RedInk(RenderControl(*c)), 0) << "enabled again";
    }
}

}  // namespace
}  // namespace vxl::ui
