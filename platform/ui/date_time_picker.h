#pragma once
// A date-time picker on the host control: a date (or time of day) field
// shown through a format ("yyyy-MM-dd": yyyy year, MM month, dd day, HH
// hours, mm minutes, ss seconds), edited in place or picked from a
// drop-down month calendar. A click on the text selects the field under it,
// so digits typed next replace that field; a click on the border around
// the text selects the field nearest to it and never steps one. DateTime holds the date with the time of day it
// had; picking a date keeps that time of day. OnChange follows every change
// the user makes; OnDropDown and OnCloseUp bracket the calendar's showing.
//
// The calendar is configured each time it drops down from
// CalendarSettings: the first day of the week, the today line and circle,
// week numbers, a grid of 1-4 x 1-4 months (the calendar takes that many
// times the size of one month plus its border) and six colours.
#include <array>
#include <cstdint>
#include <string>

#include "platform/rtl/date_time.h"
#include "platform/ui/host_control.h"

class QCalendarWidget;
class QDateTimeEdit;

namespace vxl::ui {

enum class TDateTimeKind : std::uint8_t { dtkDate, dtkTime };
enum class TDateMode : std::uint8_t { dmComboBox, dmUpDown };
// Monday first, as the framework counts; dowLocaleDefault asks the locale
// (QLocale(), the system's unless the program sets another).
enum class TCalDayOfWeek : std::uint8_t {
    dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, dowSunday, dowLocaleDefault
};

// Colour slots of the month calendar.
enum TMonthCalColor : int {
    mccBackground = 0, mccText = 1, mccTitleBackground = 2, mccTitleText = 3, mccMonthBackground = 4,
    mccTrailingText = 5
};

struct TMonthCalendarSettings {
    TCalDayOfWeek FirstDayOfWeek = TCalDayOfWeek::dowLocaleDefault;
    bool ShowToday = true;
    bool ShowTodayCircle = true;
    bool ShowWeekNumbers = false;
    int Columns = 1;
    int Rows = 1;
    std::array<TColor, 6> Colors{clWindow, clWindowText, clActiveCaption, clCaptionText, clWindow, clGray};
};

class TDateTimePicker : public THostControl {
public:
    explicit TDateTimePicker(TComponent* owner);
    ~TDateTimePicker() override;

    rtl::TDateTime DateTime() const { return dateTime_; }
    void SetDateTime(rtl::TDateTime value);
    // The date part; setting it keeps the time of day.
    rtl::TDateTime Date() const;
    void SetDate(rtl::TDateTime value);
    rtl::TDateTime Time() const;
    void SetTime(rtl::TDateTime value);
    TDateTimeKind Kind() const { return kind_; }
    void SetKind(TDateTimeKind value);
    TDateMode DateMode() const { return dateMode_; }
    void SetDateMode(TDateMode value);
    const std::string& Format() const { return format_; }
    void SetFormat(const std::string& value);
    TCalDayOfWeek FirstDayOfWeek() const { return calendar_.FirstDayOfWeek; }
    void SetFirstDayOfWeek(TCalDayOfWeek value) { calendar_.FirstDayOfWeek = value; }

    // The text shown.
    std::string DisplayText() const;
    // Whether the calendar is showing.
    bool DroppedDown() const;
    // Shows / hides the calendar as the user's arrow button or F4 does.
    void DropDown();
    void CloseUp();
    // The calendar, made when first asked for (nullptr before the window is
    // made, or when the picker shows no calendar).
    QCalendarWidget* Calendar() const;
    // The first day the calendar was last shown with: 1 Monday .. 7 Sunday.
    int CalendarFirstDay() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void HostedWidgetDestroying(QWidget* widget) override;
    void PublishProperties(TPropList& list) const override;
    // While the calendar shows, Return and Escape are the calendar's.
    TDialogCodes DialogCodes() const override;
    // Called as the calendar drops down: fill in how it is to look.
    virtual void GetCalendarSettings(TMonthCalendarSettings& settings);
    virtual void Change();
    virtual void DoDropDown();
    virtual void DoCloseUp();

    TMonthCalendarSettings& CalendarSettings() { return calendar_; }

private:
    class TCalendarWatch;
    QDateTimeEdit* Edit() const;
    void ApplyToEdit();
    void EditChanged();
    void ConfigureCalendar();
    QCalendarWidget* ExistingCalendar() const;  // without making it
    void WatchCalendar();

    rtl::TDateTime dateTime_ = 0;
    TDateTimeKind kind_ = TDateTimeKind::dtkDate;
    TDateMode dateMode_ = TDateMode::dmComboBox;
    std::string format_;
    TMonthCalendarSettings calendar_;
    bool applying_ = false;
    int firstDay_ = 1;
    TCalendarWatch* watch_ = nullptr;
    QCalendarWidget* watched_ = nullptr;  // the calendar watch_ is installed on
    // The calendar hid in the event now being handled: the key that closed
    // it is still the calendar's. Kept by the watch.
    bool calendarClosing_ = false;
};

}  // namespace vxl::ui
