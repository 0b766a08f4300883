#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QTableView>
#include <QTextCharFormat>

#include "controls/panels/date_time_picker.h"
#include "platform/rtl/date_time.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

// The Review page's start date.
class DateTimePickerTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        edit = new ui::TCustomControl(form.get());
        edit->SetParent(form.get());
        edit->SetTabStop(true);
        edit->SetBounds(200, 10, 40, 20);
        picker = new TRzDateTimePicker(form.get());
        picker->SetParent(form.get());
        picker->SetBounds(10, 10, 97, 25);
        picker->SetFormat("yyyy-MM-dd");
        picker->SetDateTime(rtl::EncodeDate(2024, 1, 1) + rtl::EncodeTime(13, 30, 0, 0));
        picker->OnChange = [this](ui::TComponent*) { ++changes; };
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
    auto* view = calendar->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    ui::testing::KeyClick(view, Qt::Key_Return, "\r");
    EXPECT_FALSE(picker->DroppedDown());
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(picker->DateTime(), rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(13, 30, 0, 0));
    EXPECT_EQ(picker->DisplayText(), "2024-03-15");
}

TEST_F(DateTimePickerTest, ColourFollowsTheState)
{
    picker->SetColor(ui::clYellow);
    EXPECT_EQ(picker->FocusColor(), ui::clYellow);  // it was equal to the normal colour
    picker->SetFocusColor(ui::clAqua);
    picker->SetColor(ui::clWhite);
    EXPECT_EQ(picker->FocusColor(), ui::clAqua);
    picker->SetDisabledColor(ui::clSilver);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    edit->SetFocus();
    picker->SetEnabled(false);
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
    EXPECT_FALSE(calendar->dateTextFormat(QDate::currentDate()).hasProperty(QTextFormat::FontWeight));
    const QSize one = calendar->window()->size();
    picker->CloseUp();
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(closes, 1);

    picker->SetDropColumns(2);
    picker->SetDropRows(2);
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

}  // namespace
}  // namespace vxl
