/*
 * Tests the date picker by what a user does and sees: its text, keys, clicks, the drop-down
 * calendar and single pixels of rendered pictures. DateTimePickerTest builds a form with a picker
 * at 1 January 2024, 13:30, and a second control that can take the focus away; FramedPickerTest
 * adds a red frame colour and mouse enter and leave events. Tests that open the calendar show and
 * activate the form first, and settings made on the picker are looked for in the calendar after
 * the next DropDown. The changes counter, fed by OnChange, tells how often the date was reported
 * as changed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEnterEvent>
#include <QLocale>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>

#include "controls/panels/date_time_picker.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/buttons.h"
#include "tests/controls/date_field_clicks.h"
#include "tests/controls/panels_test_support.h"
#include "tests/platform/paint_error_support.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vxl {
namespace {

using ui::PixelColor;

// The Review page's start date.
class DateTimePickerTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        // The base fixture provides the form, so it runs before any control is placed on it.
        PanelsTest::SetUp();
        edit = new ui::TCustomControl(form.get());
        edit->SetParent(form.get());
        // A plain control that can hold the focus, so tests can move the focus off the picker and
        // back.
        edit->SetTabStop(true);
        edit->SetBounds(200, 10, 40, 20);
        picker = new TRzDateTimePicker(form.get());
        picker->SetParent(form.get());
        picker->SetBounds(10, 10, 97, 25);
        picker->SetFormat("yyyy-MM-dd");
        // The time of day is there so that tests can see whether a new date keeps it. A TDateTime
        // counts days, with the time as a fraction, so date and time are simply added: 13:30 is
        // 0.5625 of a day.
        picker->SetDateTime(rtl::EncodeDate(2024, 1, 1) + rtl::EncodeTime(13, 30, 0, 0));
        // Attached after the format and the date are set, so whatever those steps raise is not
        // counted.
        picker->OnChange = [this](ui::TComponent*) { ++changes; };
        // A fixed first day keeps the calendar's layout the same whatever locale the tests run
        // under.
        picker->SetFirstDayOfWeek(ui::TCalDayOfWeek::dowMonday);
    }
    TRzDateTimePicker* picker = nullptr;
    ui::TCustomControl* edit = nullptr;
    int changes = 0;
};

TEST_F(DateTimePickerTest, ShowsTheDateInItsFormat)
{
    EXPECT_EQ(picker->DisplayText(), "2024-01-01");
    Look(*picker, "dtp_start");
    EXPECT_EQ(changes, 0);
}

TEST_F(DateTimePickerTest, APickedDateKeepsTheTimeOfDayAndChangesOnce)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    picker->DropDown();
    ASSERT_TRUE(picker->DroppedDown());
    QCalendarWidget* calendar = picker->Calendar();
    calendar->setSelectedDate(QDate(2024, 3, 15));
    // The days are shown by a table view inside the calendar, and the key is sent there, as when
    // the user has moved to a day with the keyboard.
    auto* view = calendar->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    ui::testing::KeyClick(view, Qt::Key_Return, "\r");
    EXPECT_FALSE(picker->DroppedDown());
    // Marking the day in the calendar and picking it with Return count as one change together, not
    // as two.
    EXPECT_EQ(changes, 1);
    // Only the day part is replaced: the result is 15 March with the 13:30 of the set-up.
    EXPECT_DOUBLE_EQ(picker->DateTime(), rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(13, 30, 0, 0));
    EXPECT_EQ(picker->DisplayText(), "2024-03-15");
}

// While the calendar is open, Return picks the day and Escape closes the
// calendar: neither reaches the form's default or cancel button.
TEST_F(DateTimePickerTest, TheOpenCalendarKeepsReturnAndEscapeFromTheFormsButtons)
{
    auto* ok = new ui::TButton(form.get());
    ok->SetParent(form.get());
    ok->SetBounds(10, 200, 75, 25);
    // The default button answers Return and the cancel button Escape, each with its own modal
    // result. A result of mrNone after a key therefore means that neither button got it.
    ok->SetDefault(true);
    ok->SetModalResult(ui::mrOk);
    auto* cancel = new ui::TButton(form.get());
    cancel->SetParent(form.get());
    cancel->SetBounds(100, 200, 75, 25);
    cancel->SetCancel(true);
    cancel->SetModalResult(ui::mrCancel);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    ASSERT_TRUE(picker->SetFocus());
    struct Case {
        const char* name;
        int key;
        const char* text;
        QDate pick;
        int changes;
    };
    // Return picks 15 March and makes one change. Escape has an invalid date, so no day is marked
    // and no change may be counted; the text after the loop is therefore still that of the first
    // case.
    const Case cases[] = {
        {"Return", Qt::Key_Return, "\r", QDate(2024, 3, 15), 1},
        {"Escape", Qt::Key_Escape, "\x1b", QDate(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changes = 0;
        picker->DropDown();
        ASSERT_TRUE(picker->DroppedDown());
        if (c.pick.isValid()) picker->Calendar()->setSelectedDate(c.pick);
        auto* view = picker->Calendar()->findChild<QTableView*>();
        ASSERT_NE(view, nullptr);
        ui::testing::KeyClick(view, c.key, c.text);
        // Right after the key hid the calendar, before any event is
        // processed, the key is still the picker's.
        EXPECT_FALSE(picker->DroppedDown());
        // The same key again, this time to the picker itself, while the events from hiding the
        // calendar are still waiting. If the picker let it through, Return would set mrOk and
        // Escape mrCancel.
        ui::testing::KeyClick(picker->HostedWidget(), c.key, c.text);
        EXPECT_EQ(form->ModalResult(), ui::mrNone);
        // Checked once more after the waiting events have run: the calendar must not open again,
        // and no button may act late.
        QApplication::processEvents();
        EXPECT_FALSE(picker->DroppedDown());
        EXPECT_EQ(form->ModalResult(), ui::mrNone);
        EXPECT_EQ(changes, c.changes);
    }
    EXPECT_EQ(picker->DisplayText(), "2024-03-15");
    // With the calendar closed, the keys are the form's again.
    ui::testing::KeyClick(picker->HostedWidget(), Qt::Key_Return, "\r");
    EXPECT_EQ(form->ModalResult(), ui::mrOk);
}

// One click on a field and digits typed replace that field, as in a date
// picker; a click arrives with the focus elsewhere, as a user's first click.
TEST_F(DateTimePickerTest, AClickSelectsTheFieldUnderItAndTypedDigitsReplaceIt)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    const rtl::TDateTime start = rtl::EncodeDate(2024, 1, 1) + rtl::EncodeTime(13, 30, 0, 0);
    struct Case {
        const char* format;
        ui::TDateTimeKind kind;
        int caret;  // character index the click puts the caret at
        const char* typed;
        rtl::TDateTime want;
        const char* shown;
    };
    // In yyyy-MM-dd the carets 0 and 2 fall in the year, 6 in the month and 9 in the day. Caret 10
    // is the end of the text, behind the last character, and still selects the day. Caret 1 of
    // dd.MM.yyyy is in the day, and caret 4 of HH:mm:ss in the minutes.
    const Case cases[] = {
        {"yyyy-MM-dd", ui::TDateTimeKind::dtkDate, 2, "2025", rtl::EncodeDate(2025, 1, 1) + rtl::EncodeTime(13, 30, 0, 0),
         "2025-01-01"},
        {"yyyy-MM-dd", ui::TDateTimeKind::dtkDate, 0, "1999", rtl::EncodeDate(1999, 1, 1) + rtl::EncodeTime(13, 30, 0, 0),
         "1999-01-01"},
        {"yyyy-MM-dd", ui::TDateTimeKind::dtkDate, 6, "03", rtl::EncodeDate(2024, 3, 1) + rtl::EncodeTime(13, 30, 0, 0),
         "2024-03-01"},
        {"yyyy-MM-dd", ui::TDateTimeKind::dtkDate, 9, "15", rtl::EncodeDate(2024, 1, 15) + rtl::EncodeTime(13, 30, 0, 0),
         "2024-01-15"},
        {"yyyy-MM-dd", ui::TDateTimeKind::dtkDate, 10, "28", rtl::EncodeDate(2024, 1, 28) + rtl::EncodeTime(13, 30, 0, 0),
         "2024-01-28"},
        {"dd.MM.yyyy", ui::TDateTimeKind::dtkDate, 1, "31", rtl::EncodeDate(2024, 1, 31) + rtl::EncodeTime(13, 30, 0, 0),
         "31.01.2024"},
        {"HH:mm:ss", ui::TDateTimeKind::dtkTime, 4, "45", rtl::EncodeDate(2024, 1, 1) + rtl::EncodeTime(13, 45, 0, 0),
         "13:45:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " caret " + std::to_string(c.caret) + " typed " + c.typed);
        edit->SetFocus();
        picker->SetKind(c.kind);
        picker->SetFormat(c.format);
        // Each case starts from the same value, so the wanted result differs from it in the typed
        // field alone. Without this the year 2025 of the first case would carry over into the
        // later ones.
        picker->SetDateTime(start);
        changes = 0;
        ASSERT_TRUE(ui::testing::ClickDateField(*picker, c.caret));
        ASSERT_TRUE(picker->Focused());
        ui::testing::TypeDigits(c.typed);
        EXPECT_EQ(picker->DisplayText(), c.shown);
        EXPECT_DOUBLE_EQ(picker->DateTime(), c.want);
        // The digits arrive one by one and may each change the date, so only a lower limit is
        // checked; 2025 takes four of them.
        EXPECT_GE(changes, 1);
    }
}

// With the locale default the calendar's weeks start on the locale's first
// day of the week.
TEST_F(DateTimePickerTest, TheLocaleDefaultFirstDayComesFromTheLocale)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    picker->SetFirstDayOfWeek(ui::TCalDayOfWeek::dowLocaleDefault);
    // The program's default locale comes back however the test ends.
    struct RestoreLocale {
        // A QLocale made without arguments is the default locale of that moment, so this keeps the
        // one in force before the loop changes it.
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    // Weeks start on Sunday in the United States, on Monday in Germany and on Saturday in Egypt.
    // The numbers are those of Qt::DayOfWeek, so the cast below needs no conversion.
    const struct {
        QLocale locale;
        int first;  // 1 Monday .. 7 Sunday
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 7},
        {QLocale(QLocale::German, QLocale::Germany), 1},
        {QLocale(QLocale::Arabic, QLocale::Egypt), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The locale changes between two drop-downs of the same picker, so a first day worked out
        // once and kept would fail from the second case on.
        QLocale::setDefault(c.locale);
        picker->DropDown();
        ASSERT_TRUE(picker->DroppedDown());
        EXPECT_EQ(picker->CalendarFirstDay(), c.first);
        EXPECT_EQ(picker->Calendar()->firstDayOfWeek(), static_cast<Qt::DayOfWeek>(c.first));
        picker->CloseUp();
    }
    // A day set on the picker wins over the locale's.
    picker->SetFirstDayOfWeek(ui::TCalDayOfWeek::dowWednesday);
    // The Egyptian locale of the last case is still the default here, and its weeks start on
    // Saturday. Wednesday can thus only come from the picker's own setting.
    picker->DropDown();
    EXPECT_EQ(picker->Calendar()->firstDayOfWeek(), Qt::Wednesday);
    picker->CloseUp();
}

TEST_F(DateTimePickerTest, ColourFollowsTheState)
{
    picker->SetColor(ui::clYellow);
    EXPECT_EQ(picker->FocusColor(), ui::clYellow);  // it was equal to the normal colour
    picker->SetFocusColor(ui::clAqua);
    // FocusColor goes along with Color only while the two are equal. It now has its own value, so
    // the change to white must leave it at aqua.
    picker->SetColor(ui::clWhite);
    EXPECT_EQ(picker->FocusColor(), ui::clAqua);
    picker->SetDisabledColor(ui::clSilver);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    // The focus is put elsewhere first: a focused picker shows its focus colour, and the check
    // after enabling expects the normal one.
    edit->SetFocus();
    picker->SetEnabled(false);
    // Color() gives the colour of the present state and not simply the one last set: silver while
    // disabled, aqua with the focus, and otherwise white.
    EXPECT_EQ(picker->Color(), ui::clSilver);
    picker->SetEnabled(true);
    EXPECT_EQ(picker->Color(), ui::clWhite);
    picker->SetFocus();
    EXPECT_EQ(picker->Color(), ui::clAqua);
    edit->SetFocus();
    EXPECT_EQ(picker->Color(), ui::clWhite);
}

TEST_F(DateTimePickerTest, TheCalendarIsConfiguredAtEachDropDown)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    int drops = 0, closes = 0;
    picker->OnDropDown = [&](ui::TComponent*) { ++drops; };
    picker->OnCloseUp = [&](ui::TComponent*) { ++closes; };
    picker->DropDown();
    QCalendarWidget* calendar = picker->Calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(picker->CalendarFirstDay(), 1);
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    // The mark for today is recognised by a font weight in the text format of today's date. With
    // the circle off that property must be absent, not merely normal.
    EXPECT_FALSE(calendar->dateTextFormat(QDate::currentDate()).hasProperty(QTextFormat::FontWeight));
    // The size for one month, taken with week numbers off, as the measure for the two by two
    // calendar below. That one must be exactly twice as wide and twice as high.
    const QSize one = calendar->window()->size();
    picker->CloseUp();
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(closes, 1);

    picker->SetDropColumns(2);
    picker->SetDropRows(2);
    // calendar still points to the widget of the first drop-down, which is kept and configured
    // again. The checks below would fail if each drop-down made a new one.
    picker->DropDown();
    EXPECT_EQ(calendar->window()->size(), one * 2);
    picker->CloseUp();
    picker->SetShowWeekNumbers(true);
    picker->SetShowTodayCircle(true);
    picker->DropDown();
    EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    EXPECT_TRUE(calendar->dateTextFormat(QDate::currentDate()).hasProperty(QTextFormat::FontWeight));
    picker->CloseUp();
}

// A picker shown in a window has no calendar yet (it costs as much as the
// rest of the picker at start-up); the drop-down that makes it is seen and
// configured.
TEST_F(DateTimePickerTest, TheCalendarIsMadeByItsFirstDropDown)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    auto* dateEdit = qobject_cast<QDateTimeEdit*>(picker->HostedWidget());
    ASSERT_NE(dateEdit, nullptr);
    // Looks among the child widgets instead of asking the picker for its calendar, so the check
    // itself cannot bring one into being.
    EXPECT_EQ(dateEdit->findChild<QCalendarWidget*>(), nullptr);
    EXPECT_FALSE(picker->DroppedDown());
    int drops = 0;
    picker->OnDropDown = [&](ui::TComponent*) { ++drops; };
    picker->DropDown();
    ASSERT_TRUE(picker->DroppedDown());
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dateEdit->findChild<QCalendarWidget*>()->firstDayOfWeek(), Qt::Monday);
    picker->CloseUp();
    EXPECT_FALSE(picker->DroppedDown());
}

// The picker framed by itself with a flat drop-down button: 97 x 25, so the
// date field is 93 x 21 at (2, 2) and the flat button covers field columns
// 76..92, control columns 78..94.
class FramedPickerTest : public DateTimePickerTest {
protected:
    void SetUp() override
    {
        DateTimePickerTest::SetUp();
        picker->SetFrameColor(ui::clRed);
    }
    // Sends the event straight to the widget, so the hot state does not depend on where the real
    // mouse pointer is. Leave works the same way.
    void Enter()
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(picker->Widget(), &enter);
    }
    void Leave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(picker->Widget(), &leave);
    }
    // A pixel of the flat button's face above its arrow.
    static constexpr int kFaceX = 82, kFaceY = 7;
    // A pixel inside the arrow of the cold button.
    static constexpr int kArrowX = 85, kArrowY = 12;
};

TEST_F(FramedPickerTest, WithoutFrameVisibleNoOwnFrameOrFlatButtonIsDrawn)
{
    // Flat buttons, a frame style and the red colour of the set-up are all in place, but
    // FrameVisible is off, and that alone decides: the frame is 0 wide and the button stays
    // hidden.
    picker->SetFlatButtons(true);
    picker->SetFrameHotTrack(false);
    picker->SetFrameStyle(TFrameStyle::fsFlatBold);
    const QImage img = Look(*picker, "dtp_unframed");
    EXPECT_FALSE(picker->DrawsOwnFrame());
    EXPECT_EQ(picker->FrameWidth(), 0);
    // Column 0 at half height is where the left line of a frame would be.
    EXPECT_NE(PixelColor(img, 0, 12), ui::clRed);
    const QWidget* face = picker->HostedWidget()->findChild<QWidget*>("vxl_flat_button");
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->isVisible());
}

TEST_F(FramedPickerTest, TheFrameTakesTheHotStyleAndColourWhileTheMouseIsOver)
{
    picker->SetFrameVisible(true);
    // The width is 2 although the cold style draws a single line. The two lines of the hot style
    // therefore fit without moving the date field, whose width stays 97 - 2 * 2 = 93.
    EXPECT_EQ(picker->FrameWidth(), 2);
    const QImage cold = Look(*picker, "dtp_framed_cold");
    // fsFlat: one line of FrameColor, inside it the picker's colour.
    EXPECT_EQ(PixelColor(cold, 0, 12), ui::clRed);
    EXPECT_EQ(PixelColor(cold, 1, 12), ui::ColorToRGB(picker->Color()));
    // Column 96 is the last of the 97, so this is the right side of the frame.
    EXPECT_EQ(PixelColor(cold, 96, 12), ui::clRed);

    picker->SetFrameHotTrack(true);
    picker->SetFrameHotColor(ui::clBlue);
    // Hot tracking alone changes nothing yet. Column 1 tells the styles apart: it has the picker's
    // colour when cold and the hot colour when the second line is drawn.
    EXPECT_EQ(PixelColor(Look(*picker, "dtp_hottrack_cold"), 1, 12), ui::ColorToRGB(picker->Color()));
    Enter();
    EXPECT_TRUE(picker->Hot());
    const QImage hot = Look(*picker, "dtp_hottrack_hot");
    // fsFlatBold: two lines of FrameHotColor.
    EXPECT_EQ(PixelColor(hot, 0, 12), ui::clBlue);
    EXPECT_EQ(PixelColor(hot, 1, 12), ui::clBlue);
    Leave();
    EXPECT_FALSE(picker->Hot());
    EXPECT_EQ(PixelColor(Look(*picker, "dtp_hottrack_left"), 0, 12), ui::clRed);

    // Sides left out of FrameSides keep the picker's colour.
    picker->SetFrameSides({TSide::sdTop, TSide::sdBottom});
    const QImage sides = Look(*picker, "dtp_frame_sides");
    // Column 0 belongs to the left side, which is left out now, while the pixel at (40, 0) lies on
    // the top side, which is still drawn.
    EXPECT_NE(PixelColor(sides, 0, 12), ui::clRed);
    EXPECT_EQ(PixelColor(sides, 40, 0), ui::clRed);
}

TEST_F(FramedPickerTest, TheFlatButtonIsPlainWhenColdAndRaisedWhenHot)
{
    picker->SetFrameVisible(true);
    picker->SetFlatButtons(true);
    // The colour may be a system colour, which stands for an entry in a table, so it is turned
    // into plain RGB before pixels are compared with it.
    const TColor window = ui::ColorToRGB(picker->Color());
    const QImage cold = Look(*picker, "dtp_flat_button_cold");
    EXPECT_EQ(PixelColor(cold, kFaceX, kFaceY), window);
    EXPECT_EQ(PixelColor(cold, kArrowX, kArrowY), ui::clBlack);

    Enter();
    const QImage hot = Look(*picker, "dtp_flat_button_hot");
    EXPECT_EQ(PixelColor(hot, kFaceX, kFaceY), ui::ColorToRGB(ui::clBtnFace));
    // The raised face: its upper-left ring in the highlight colour.
    EXPECT_EQ(PixelColor(hot, 78, 8), ui::ColorToRGB(ui::clBtnHighlight));
    // The arrow of the raised button is looked for one pixel further to the right than that of the
    // cold one.
    EXPECT_EQ(PixelColor(hot, kArrowX + 1, kArrowY), ui::clBlack);
    Leave();
    EXPECT_EQ(PixelColor(Look(*picker, "dtp_flat_button_left"), kFaceX, kFaceY), window);

    // Focus is hot too; a coloured flat button fills with its colour.
    picker->SetFlatButtonColor(ui::clYellow);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    Leave();  // the shown window may find the pointer over the picker
    picker->SetFocus();
    EXPECT_TRUE(picker->Hot());
    EXPECT_EQ(PixelColor(Look(*picker, "dtp_flat_button_focused"), kFaceX, kFaceY), ui::clYellow);
    edit->SetFocus();
    EXPECT_FALSE(picker->Hot());

    // Disabled and hot: a grey arrow.
    picker->SetFlatButtonColor(ui::clBtnFace);
    // The focus has gone to the other control, so the mouse has to make the picker hot again
    // before it is disabled.
    Enter();
    picker->SetEnabled(false);
    EXPECT_EQ(PixelColor(Look(*picker, "dtp_flat_button_disabled"), kArrowX + 1, kArrowY),
              ui::ColorToRGB(ui::clBtnShadow));
}

// A descendant whose theme question fails while failing holds: the flat
// button's paint asks it.
class FailingThemesPicker : public TRzDateTimePicker {
public:
    using TRzDateTimePicker::TRzDateTimePicker;
    // Off at first, so the picker can be built and shown as usual; the test turns it on just for
    // the paint it wants to fail.
    bool failing = false;
    bool UseThemes() const override
    {
        // This is raised while Qt is handling a paint event, and Qt does not support exceptions
        // that leave an event handler. The paint therefore has to hold the error and let it be
        // reported afterwards.
        if (failing) throw std::runtime_error("Theme data cannot be read");
        return TRzDateTimePicker::UseThemes();
    }
};

TEST_F(DateTimePickerTest, AnErrorDrawingTheFlatButtonIsReportedAfterItsPaint)
{
    auto* failing = new FailingThemesPicker(form.get());
    failing->SetParent(form.get());
    failing->SetBounds(10, 50, 97, 25);
    // The flat button is shown only together with the picker's own frame, so both settings are
    // needed to have it painted.
    failing->SetFrameVisible(true);
    failing->SetFlatButtons(true);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    QWidget* face = failing->HostedWidget()->findChild<QWidget*>("vxl_flat_button");
    ASSERT_NE(face, nullptr);
    // A hidden widget gets no paint event, so without this check the test could not reach the
    // failing question.
    ASSERT_TRUE(face->isVisible());
    ui::testing::ExpectPaintErrorReportedAfterThePaint(
        {face, [failing](bool on) { failing->failing = on; }, "Theme data cannot be read", {}});
}

TEST_F(FramedPickerTest, PaintToDrawsTheFrameColdAndTheButtonOfACopy)
{
    picker->SetFrameVisible(true);
    picker->SetFlatButtons(true);
    picker->SetFrameHotTrack(true);
    picker->SetFrameHotColor(ui::clBlue);
    // The picker is hot while it is painted, and its hot frame colour is blue. The red expected
    // below shows that the frame is drawn cold all the same, whereas the button keeps its hot
    // face.
    Enter();
    QImage image(120, 50, QImage::Format_RGB32);
    // The ground shows which pixels were left alone. Qt::green is full green without red or blue,
    // the same colour as clLime in the checks.
    image.fill(Qt::green);
    {
        QPainter painter(&image);
        ui::TCanvas canvas;
        // The canvas only borrows the painter, so it is detached while the painter still exists.
        // The block then ends the painter before the image is saved and read.
        canvas.Attach(&painter);
        picker->PaintTo(canvas, 10, 10);
        canvas.Detach();
    }
    // The picture is written only when the variable names a folder; the checks do not depend on
    // it.
    if (const char* folder = std::getenv("VXL_CONTROL_PICTURES"))
        image.save(QString::fromStdString(std::string(folder) + "/dtp_paint_to.png"));
    // The frame as when cold, at (10, 10); nothing outside the control.
    EXPECT_EQ(PixelColor(image, 10, 22), ui::clRed);
    // The control covers columns 10 to 106 and rows 10 to 34. Column 9 is thus just left of it,
    // and (107, 36) lies beyond its lower right corner.
    EXPECT_EQ(PixelColor(image, 9, 22), ui::clLime);
    EXPECT_EQ(PixelColor(image, 107, 36), ui::clLime);
    // The text of the date field inside.
    int ink = 0;
    // Counts dark pixels, those with a red part below 0x60, in an area left of the button, which
    // starts at image column 88. More than 20 of them means that text was drawn and not just an
    // empty field.
    for (int x = 14; x < 80; ++x)
        for (int y = 14; y < 31; ++y) ink += ui::GetRValue(PixelColor(image, x, y)) < 0x60;
    EXPECT_GT(ink, 20);
    // The hot button's face of a copy.
    EXPECT_EQ(PixelColor(image, 10 + kFaceX, 10 + kFaceY), ui::ColorToRGB(ui::clBtnFace));

    // Without the own frame it is the control as it is.
    picker->SetFrameVisible(false);
    // Filled anew, so nothing of the first picture can pass for part of the second.
    image.fill(Qt::green);
    {
        QPainter painter(&image);
        ui::TCanvas canvas;
        canvas.Attach(&painter);
        picker->PaintTo(canvas, 10, 10);
        canvas.Detach();
    }
    // Neither red nor green: the pixel was painted, but not with the frame's colour.
    EXPECT_NE(PixelColor(image, 10, 22), ui::clRed);
    EXPECT_NE(PixelColor(image, 10, 22), ui::clLime);
}

TEST_F(FramedPickerTest, TheFormatOutlivesTheWindowMadeAgain)
{
    picker->SetFormat("dd.MM.yyyy");
    // The format is set once and must survive both turning the frame on and turning it off. In the
    // default format of a date field the text could read differently after either step.
    picker->SetFrameVisible(true);
    EXPECT_EQ(picker->DisplayText(), "01.01.2024");
    picker->SetFrameVisible(false);
    EXPECT_EQ(picker->DisplayText(), "01.01.2024");
}

TEST_F(DateTimePickerTest, CalendarColoursAnswerWhetherTheyWereTaken)
{
    auto* fresh = new TRzDateTimePicker(form.get());
    EXPECT_TRUE(fresh->UpdateCalColors(9, ui::clRed));  // no window yet: waits for it
    // Indexes 0 to 5 are taken, while -1 and 6 lie just outside. Index 1 is good, but clNone is
    // not a colour to draw with, so that pair is refused for its value.
    const struct {
        int index;
        TColor value;
        bool taken;
    } cases[] = {
        {0, ui::clRed, true},   {5, ui::MakeColor(0x123456), true}, {6, ui::clRed, false},
        {-1, ui::clRed, false}, {1, ui::clNone, false},
    };
    // The window has to exist for these answers: without one, even index 9 was accepted above.
    picker->HandleNeeded();
    for (const auto& c : cases) EXPECT_EQ(picker->UpdateCalColors(c.index, c.value), c.taken) << c.index;
    // The colours set reach the calendar at its next drop-down.
    picker->CalColors().SetColor(ui::mccMonthBackground, ui::clYellow);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    picker->DropDown();
    ASSERT_NE(picker->Calendar(), nullptr);
    // The Base role of the palette is the background Qt draws item views on, so the month
    // background is looked for there.
    EXPECT_EQ(picker->Calendar()->palette().color(QPalette::Base), QColor(Qt::yellow));
    picker->CloseUp();
}

// The rectangle of a day cell in the calendar's view, in its viewport.
QRect CellRect(QTableView* view, int row, int column)
{
    return {view->columnViewportPosition(column), view->rowViewportPosition(row), view->columnWidth(column),
            view->rowHeight(row)};
}

// Counts the pixels of r that have exactly this colour. The mask drops the alpha byte, so images
// with and without alpha compare alike. Smoothed edges of letters do not match, so callers ask for
// more than 0 and not for a certain number. r must lie within the image.
int CountPixels(const QImage& image, const QRect& r, QRgb colour)
{
    int n = 0;
    // bottom() and right() of a QRect are the last row and column inside it, so the loops include
    // them.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

TEST_F(DateTimePickerTest, DaysOfTheNeighbouringMonthsTakeTheTrailingColour)
{
    // March 2024 starts on a Friday and ends on a Sunday. With weeks from Monday it fills part of
    // the first row and leaves the sixth to April, so the view has days of both neighbouring
    // months.
    picker->SetDate(rtl::EncodeDate(2024, 3, 15));
    picker->CalColors().SetTrailingTextColor(ui::clBlue);
    picker->CalColors().SetTextColor(ui::clBlack);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    picker->DropDown();
    ASSERT_TRUE(picker->DroppedDown());
    auto* view = picker->Calendar()->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // Takes the viewport and not the whole view, since the rectangles from CellRect are in
    // viewport coordinates.
    const QImage img = view->viewport()->grab().toImage();
    // Weeks start on Monday: the first week holds 26 to 29 February, the
    // third 11 to 17 March, the last 1 to 7 April; Saturday the 16th is a
    // day of the month like the others.
    const struct {
        // Row 0 holds the names of the weekdays, so the weeks are rows 1 to 6, and column 0 is
        // Monday. Cell (1, 4) is Friday, 1 March, and must have no blue. Cell (3, 5) is Saturday
        // the 16th, which Qt would draw in red by default.
        int row, column;
        QRgb colour;
        bool present;
    } cases[] = {
        {1, 0, qRgb(0, 0, 255), true},  {1, 3, qRgb(0, 0, 255), true},  {6, 6, qRgb(0, 0, 255), true},
        {3, 0, qRgb(0, 0, 255), false}, {3, 0, qRgb(0, 0, 0), true},    {3, 5, qRgb(0, 0, 0), true},
        {3, 5, qRgb(255, 0, 0), false}, {1, 4, qRgb(0, 0, 255), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountPixels(img, CellRect(view, c.row, c.column), c.colour) > 0, c.present)
            << c.row << "," << c.column << " " << std::hex << c.colour;
    picker->CloseUp();
}

TEST_F(DateTimePickerTest, TheTodayLineShowsTodayAndPicksIt)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    picker->DropDown();
    QCalendarWidget* calendar = picker->Calendar();
    ASSERT_NE(calendar, nullptr);
    auto* line = calendar->findChild<QWidget*>("vxl_calendar_today_line");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());  // off by default
    // Measured without the line, so the height with it can be compared below.
    const QSize without = calendar->window()->size();
    picker->CloseUp();

    picker->SetShowToday(true);
    picker->SetShowTodayCircle(true);
    // line was found in the first drop-down and is used again here, as the calendar and its parts
    // are kept between drop-downs.
    picker->DropDown();
    EXPECT_TRUE(line->isVisible());
    EXPECT_GT(calendar->window()->height(), without.height());
    // The window must be at least as wide as the line asks for, or its text would be cut off.
    EXPECT_GE(calendar->window()->width(), line->sizeHint().width());
    // The line sits under the days, with text in the calendar's text colour
    // and the today mark in the title colour.
    const QImage img = line->grab().toImage();
    EXPECT_GT(CountPixels(img, img.rect(), ui::ToQColor(ui::clWindowText).rgb()), 0);
    // Only the first 24 columns are searched, which ties the mark to the left end of the line.
    EXPECT_GT(CountPixels(img, QRect(0, 0, 24, img.height()), ui::ToQColor(ui::clActiveCaption).rgb()), 0);
    if (const char* folder = std::getenv("VXL_CONTROL_PICTURES"))
        calendar->window()->grab().save(QString::fromStdString(std::string(folder) + "/dtp_calendar_today.png"));

    // A click on the line picks today and closes the calendar.
    ui::testing::MouseClick(line, Qt::LeftButton, {line->width() / 2, line->height() / 2});
    EXPECT_FALSE(picker->DroppedDown());
    // The one change is that of the click; the earlier drop-down, closed without a pick, added
    // none.
    EXPECT_EQ(changes, 1);
    const QDate today = QDate::currentDate();
    // Date() is compared with a bare date, so it must leave out the 13:30 of the set-up.
    EXPECT_DOUBLE_EQ(picker->Date(), rtl::EncodeDate(today.year(), today.month(), today.day()));
}

TEST_F(DateTimePickerTest, WithParentColorTheColoursFollowTheParent)
{
    picker->SetParentColor(true);
    form->SetColor(ui::clYellow);
    EXPECT_EQ(picker->Color(), ui::clYellow);
    // The colour taken from the parent becomes the normal colour itself, not just the one shown at
    // the moment.
    EXPECT_EQ(picker->NormalColor(), ui::clYellow);
    EXPECT_EQ(picker->FocusColor(), ui::clYellow);  // it was equal to the normal colour
    picker->SetFocusColor(ui::clAqua);
    picker->SetParentColor(true);
    form->SetColor(ui::clLime);
    EXPECT_EQ(picker->NormalColor(), ui::clLime);
    // Aqua differs from the normal colour by now, so the parent's new colour no longer carries
    // over to it.
    EXPECT_EQ(picker->FocusColor(), ui::clAqua);
}

TEST_F(DateTimePickerTest, TheCalendarColoursArePublished)
{
    auto* colours = dynamic_cast<TRzMonthCalColors*>(ui::GetObjectProp(*picker, "CalColors"));
    ASSERT_EQ(colours, &picker->CalColors());
    // The names stand in the order of the colour indexes 0 to 5, because the loop uses one number
    // for both. Changing the order on one side alone breaks the pairing.
    const char* names[] = {"BackColor",      "TextColor",      "TitleBackColor",
                           "TitleTextColor", "MonthBackColor", "TrailingTextColor"};
    for (int i = 0; i < 6; ++i) {
        const std::string path = std::string("CalColors.") + names[i];
        EXPECT_EQ(ui::GetOrdProp(*picker, path), static_cast<std::int64_t>(picker->CalColors().Color(i))) << path;
        // Each colour gets a value of its own, from 0x010203 to 0x010208, so a path that led to a
        // wrong colour would be noticed.
        ui::SetOrdProp(*picker, path, static_cast<std::int64_t>(ui::MakeColor(0x010203 + i)));
        EXPECT_EQ(picker->CalColors().Color(i), ui::MakeColor(0x010203 + i)) << path;
    }
    EXPECT_EQ(TRzMonthCalColors(nullptr).TrailingTextColor(), ui::clGray);
}

TEST_F(DateTimePickerTest, OldFormPropertiesAreRead)
{
    // One old flag stands for several present settings: it turns on hot tracking and the frame and
    // picks a style for the cold and for the hot state.
    EXPECT_TRUE(picker->ReadOldProperty("FrameFlat", std::int64_t{1}));
    EXPECT_TRUE(picker->FrameHotTrack());
    EXPECT_TRUE(picker->FrameVisible());
    EXPECT_EQ(picker->FrameStyle(), TFrameStyle::fsStatus);
    EXPECT_EQ(picker->FrameHotStyle(), TFrameStyle::fsLowered);
    EXPECT_TRUE(picker->ReadOldProperty("FrameFocusStyle", std::string("fsGroove")));
    EXPECT_EQ(picker->FrameHotStyle(), TFrameStyle::fsGroove);
    // Unknown style names and the dropped property change nothing.
    EXPECT_TRUE(picker->ReadOldProperty("FrameFocusStyle", std::string("fsNoSuchStyle")));
    // An answer of true means that the name is known as an old one, not that the value was used.
    EXPECT_TRUE(picker->ReadOldProperty("FrameFlatStyle", std::string("fsFlat")));
    EXPECT_EQ(picker->FrameHotStyle(), TFrameStyle::fsGroove);
    EXPECT_EQ(picker->FrameStyle(), TFrameStyle::fsStatus);
    // FrameStyle is not one of the old names, so the reader declines it with false.
    EXPECT_FALSE(picker->ReadOldProperty("FrameStyle", std::string("fsFlat")));
    // The old names can be read but are not offered as published properties.
    for (const char* name : {"FrameFlat", "FrameFocusStyle", "FrameFlatStyle"})
        EXPECT_FALSE(ui::IsPublishedProp(*picker, name)) << name;
}

}  // namespace
}  // namespace vxl
