#include "controls/panels/date_time_picker.h"

#include "controls/panels/frame_controller_link.h"
#include "controls/panels/published.h"

namespace vxl {

void TRzMonthCalColors::SetColor(int Index, TColor Value)
{
    FColors.at(static_cast<std::size_t>(Index)) = Value;
    if (FOwner) FOwner->UpdateCalColors(Index, ui::ColorToRGB(Value));
}

void TRzMonthCalColors::SetAllColors()
{
    for (int i = 0; i < 6; ++i) SetColor(i, FColors[static_cast<std::size_t>(i)]);
}

void TRzMonthCalColors::Assign(const ui::TPersistent& Source)
{
    if (const auto* other = dynamic_cast<const TRzMonthCalColors*>(&Source)) {
        FColors = other->FColors;
        return;
    }
    ui::TPersistent::Assign(Source);
}

TRzDateTimePicker::TRzDateTimePicker(ui::TComponent* AOwner) : ui::TDateTimePicker(AOwner) {}

TRzDateTimePicker::~TRzDateTimePicker()
{
    if (FFrameController) FFrameController->RemoveControl(this);
}

bool TRzDateTimePicker::UpdateCalColors(int, TColor)
{
    // The calendar takes its colours as it drops down.
    return true;
}

void TRzDateTimePicker::GetCalendarSettings(ui::TMonthCalendarSettings& settings)
{
    settings.ShowToday = FShowToday;
    settings.ShowTodayCircle = FShowTodayCircle;
    settings.ShowWeekNumbers = FShowWeekNumbers;
    settings.Columns = FDropColumns;
    settings.Rows = FDropRows;
    for (int i = 0; i < 6; ++i) settings.Colors[static_cast<std::size_t>(i)] = FCalColors.Color(i);
}

void TRzDateTimePicker::SetDisabledColor(TColor Value)
{
    FDisabledColor = Value;
    if (!Enabled()) UpdateColors();
}

void TRzDateTimePicker::SetFocusColor(TColor Value)
{
    FFocusColor = Value;
    if (Focused()) UpdateColors();
}

void TRzDateTimePicker::SetFrameController(TRzFrameController* Value)
{
    LinkFrameController(this, FFrameController, Value);
}

void TRzDateTimePicker::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TDateTimePicker::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && AComponent == FFrameController) FFrameController = nullptr;
}

void TRzDateTimePicker::UpdateColors()
{
    if (IsLoading()) return;
    FUpdatingColor = true;
    if (!Enabled())
        SetColor(FDisabledColor);
    else if (Focused())
        SetColor(FFocusColor);
    else
        SetColor(FNormalColor);
    FUpdatingColor = false;
}

void TRzDateTimePicker::ColorChanged()
{
    ui::TDateTimePicker::ColorChanged();
    if (FUpdatingColor) return;
    if (FFocusColor == FNormalColor) FFocusColor = Color();
    FNormalColor = Color();
}

void TRzDateTimePicker::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    ui::TDateTimePicker::DoEnter(reason, other);
    UpdateColors();
}

void TRzDateTimePicker::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    ui::TDateTimePicker::DoExit(reason, other);
    UpdateColors();
}

void TRzDateTimePicker::EnabledChanged()
{
    ui::TDateTimePicker::EnabledChanged();
    UpdateColors();
}

void TRzDateTimePicker::Loaded()
{
    ui::TDateTimePicker::Loaded();
    UpdateColors();
}

void TRzDateTimePicker::PublishProperties(ui::TPropList& list) const
{
    ui::TDateTimePicker::PublishProperties(list);
    using C = TRzDateTimePicker;
    using namespace published;
    list.push_back(Int<C, TColor>("DisabledColor", &C::DisabledColor, &C::SetDisabledColor));
    list.push_back(Int<C, TColor>("FocusColor", &C::FocusColor, &C::SetFocusColor));
    list.push_back(Int<C>("DropColumns", &C::DropColumns, &C::SetDropColumns));
    list.push_back(Int<C>("DropRows", &C::DropRows, &C::SetDropRows));
    list.push_back(Bool<C>("ShowToday", &C::ShowToday, &C::SetShowToday));
    list.push_back(Bool<C>("ShowTodayCircle", &C::ShowTodayCircle, &C::SetShowTodayCircle));
    list.push_back(Bool<C>("ShowWeekNumbers", &C::ShowWeekNumbers, &C::SetShowWeekNumbers));
    list.push_back(Int<C, TColor>("FrameColor", &C::FrameColor, &C::SetFrameColor));
    list.push_back(Bool<C>("FrameVisible", &C::FrameVisible, &C::SetFrameVisible));
    list.push_back(Enum<C>("FrameStyle", &C::FrameStyle, &C::SetFrameStyle, FrameStyleNames()));
    list.push_back(ui::ComponentProperty<C, TRzFrameController>("FrameController", &C::FrameController,
                                                                &C::SetFrameController));
}

}  // namespace vxl
