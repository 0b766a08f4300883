#pragma once
// TRzDateTimePicker: the platform's date-time picker whose colour follows
// its state (DisabledColor, FocusColor, the normal colour) and whose
// drop-down month calendar is configured at every drop-down: first day of
// the week, today line and circle, week numbers, DropColumns x DropRows
// months and the six CalColors.
//
// With FrameVisible (and UseThemes off) the picker draws its own frame in a
// band of two pixels around the date field: FrameStyle in FrameColor, or,
// with FrameHotTrack, FrameHotStyle in FrameHotColor while it is hot (has
// the focus or the mouse). With FlatButtons too, a flat drop-down button is
// drawn over the field's own: a plain arrow on the picker's colour when
// cold, a raised (or, while dropped down, sunken) face in FlatButtonColor
// when hot. No window of the program turns FrameVisible on.
#include <algorithm>
#include <array>
#include <string_view>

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

    TColor BackColor() const { return Color(0); }
    void SetBackColor(TColor Value) { SetColor(0, Value); }
    TColor TextColor() const { return Color(1); }
    void SetTextColor(TColor Value) { SetColor(1, Value); }
    TColor TitleBackColor() const { return Color(2); }
    void SetTitleBackColor(TColor Value) { SetColor(2, Value); }
    TColor TitleTextColor() const { return Color(3); }
    void SetTitleTextColor(TColor Value) { SetColor(3, Value); }
    TColor MonthBackColor() const { return Color(4); }
    void SetMonthBackColor(TColor Value) { SetColor(4, Value); }
    TColor TrailingTextColor() const { return Color(5); }
    void SetTrailingTextColor(TColor Value) { SetColor(5, Value); }

protected:
    void PublishProperties(ui::TPropList& list) const override;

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
    virtual void SetFrameColor(TColor Value);
    bool FrameVisible() const { return FFrameVisible; }
    virtual void SetFrameVisible(bool Value);
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    virtual void SetFrameStyle(TFrameStyle Value);
    TColor FrameHotColor() const { return FFrameHotColor; }
    virtual void SetFrameHotColor(TColor Value);
    TFrameStyle FrameHotStyle() const { return FFrameHotStyle; }
    virtual void SetFrameHotStyle(TFrameStyle Value);
    bool FrameHotTrack() const { return FFrameHotTrack; }
    virtual void SetFrameHotTrack(bool Value);
    TSides FrameSides() const { return FFrameSides; }
    virtual void SetFrameSides(TSides Value);
    TFramingPreference FramingPreference() const { return FFramingPreference; }
    virtual void SetFramingPreference(TFramingPreference Value);
    bool FlatButtons() const { return FFlatButtons; }
    virtual void SetFlatButtons(bool Value);
    TColor FlatButtonColor() const { return FFlatButtonColor; }
    virtual void SetFlatButtonColor(TColor Value);
    TRzFrameController* FrameController() const { return FFrameController; }
    void SetFrameController(TRzFrameController* Value);
    // Gives a calendar colour slot (0..5) an RGB colour. True while there
    // is no window (the colour waits for it) or when the calendar took it;
    // false for a slot or colour it refuses.
    bool UpdateCalColors(int Index, TColor Value);
    // The platform theme draws the frame: FramingPreference fpXPThemes with
    // themed drawing available (never here).
    virtual bool UseThemes() const;
    // Hot: focused or under the mouse.
    bool Hot() const { return FInControl || FOverControl; }
    // Whether the own frame and flat button are drawn now.
    bool DrawsOwnFrame() const { return FFrameVisible && !UseThemes(); }
    bool DrawsFlatButton() const;
    // The picker as on the screen, drawn on a canvas at (X, Y): with its own
    // frame drawn cold and the flat button of a copy.
    void PaintTo(ui::TCanvas& Canvas, int X, int Y);
    // A property of forms stored by older versions: "FrameFlat" (Boolean),
    // "FrameFocusStyle" (a frame style's name), "FrameFlatStyle" (dropped).
    // True when the name is one of them; they are read, never written.
    bool ReadOldProperty(std::string_view Name, const ui::TPropValue& Value);

protected:
    void GetCalendarSettings(ui::TMonthCalendarSettings& settings) override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    void EnabledChanged() override;
    void ColorChanged() override;
    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;
    void Paint() override;
    void Resize() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void HostedWidgetDestroying(QWidget* widget) override;
    void DoDropDown() override;
    void DoCloseUp() override;
    virtual void UpdateColors();
    virtual void UpdateHotState(bool OverControl, bool Value);
    virtual void RepaintFrame();
    ui::TRect GetControlRect() const { return ClientRect(); }
    std::string GetControlText() const { return DisplayText(); }

private:
    class TButtonFace;
    friend class TButtonFace;
    // The flat button in the date field's coordinates; copy: as PaintTo
    // draws it.
    ui::TRect FlatButtonRect(bool Copy) const;
    void DrawFlatButton(ui::TCanvas& Canvas, bool Copy);
    void ApplyFrame();
    void PlaceButtonFace();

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
    TColor FFrameHotColor = ui::clBtnShadow;
    TFrameStyle FFrameHotStyle = TFrameStyle::fsFlatBold;
    bool FFrameHotTrack = false;
    TSides FFrameSides = ui::sdAllSides;
    TFramingPreference FFramingPreference = TFramingPreference::fpXPThemes;
    bool FFlatButtons = false;
    TColor FFlatButtonColor = ui::clBtnFace;
    bool FInControl = false;
    bool FOverControl = false;
    bool FPaintingCopy = false;
    std::string FSaveFormat;
    QWidget* FButtonFace = nullptr;
};

}  // namespace vxl
