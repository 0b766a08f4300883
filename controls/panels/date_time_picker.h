#pragma once
// TRzDateTimePicker: the platform's date-time picker whose colour follows
// its state (DisabledColor, FocusColor, the normal colour) and whose
// drop-down month calendar is configured at every drop-down: first day of
// the week, today line and circle, week numbers, DropColumns x DropRows
// months and the six CalColors. The frame settings are kept for a frame
// controller; the own frame and flat button are drawn only with
// FrameVisible, which no window of the program turns on.
#include <algorithm>
#include <array>

#include "controls/panels/colors.h"
#include "controls/panels/frame_controller.h"
#include "controls/panels/frame_drawing.h"
#include "platform/ui/date_time_picker.h"

namespace vxl {

class TRzDateTimePicker;

// The six colours of the month calendar, by slot (background, text, title
// background, title text, month background, trailing text).
class TRzMonthCalColors : public ui::TPersistent {
public:
    explicit TRzMonthCalColors(TRzDateTimePicker* Owner) : FOwner(Owner) {}
    TColor Color(int Index) const { return FColors.at(static_cast<std::size_t>(Index)); }
    void SetColor(int Index, TColor Value);
    void SetAllColors();
    const std::array<TColor, 6>& Colors() const { return FColors; }
    void Assign(const ui::TPersistent& Source) override;

private:
    TRzDateTimePicker* FOwner;
    std::array<TColor, 6> FColors{ui::clWindow, ui::clWindowText, ui::clActiveCaption, ui::clCaptionText,
                                  ui::clWindow, ui::clGray};
};

class TRzDateTimePicker : public ui::TDateTimePicker {
public:
    explicit TRzDateTimePicker(ui::TComponent* AOwner);
    ~TRzDateTimePicker() override;

    TRzMonthCalColors& CalColors() { return FCalColors; }
    const TRzMonthCalColors& CalColors() const { return FCalColors; }
    TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor Value);
    TColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor Value);
    TColor NormalColor() const { return FNormalColor; }
    int DropColumns() const { return FDropColumns; }
    void SetDropColumns(int Value) { FDropColumns = std::clamp(Value, 1, 4); }
    int DropRows() const { return FDropRows; }
    void SetDropRows(int Value) { FDropRows = std::clamp(Value, 1, 4); }
    bool ShowToday() const { return FShowToday; }
    void SetShowToday(bool Value) { FShowToday = Value; }
    bool ShowTodayCircle() const { return FShowTodayCircle; }
    void SetShowTodayCircle(bool Value) { FShowTodayCircle = Value; }
    bool ShowWeekNumbers() const { return FShowWeekNumbers; }
    void SetShowWeekNumbers(bool Value) { FShowWeekNumbers = Value; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value) { FFrameColor = Value; }
    bool FrameVisible() const { return FFrameVisible; }
    void SetFrameVisible(bool Value) { FFrameVisible = Value; }
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    void SetFrameStyle(TFrameStyle Value) { FFrameStyle = Value; }
    TRzFrameController* FrameController() const { return FFrameController; }
    void SetFrameController(TRzFrameController* Value);
    // Whether a colour may reach the calendar (true while it has no window).
    bool UpdateCalColors(int Index, TColor Value);

protected:
    void GetCalendarSettings(ui::TMonthCalendarSettings& settings) override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    void EnabledChanged() override;
    void ColorChanged() override;
    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;
    virtual void UpdateColors();

private:
    TRzMonthCalColors FCalColors{this};
    bool FUpdatingColor = false;
    TColor FDisabledColor = ui::clBtnFace;
    TColor FFocusColor = ui::clWindow;
    TColor FNormalColor = ui::clWindow;
    int FDropColumns = 1;
    int FDropRows = 1;
    bool FShowToday = false;
    bool FShowTodayCircle = false;
    bool FShowWeekNumbers = false;
    TColor FFrameColor = ui::clBtnShadow;
    bool FFrameVisible = false;
    TFrameStyle FFrameStyle = TFrameStyle::fsFlat;
    TRzFrameController* FFrameController = nullptr;
};

}  // namespace vxl
