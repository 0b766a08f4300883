/*
 * Extends the date field with its own frame, a flat drop-down button, colours for the focused and
 * disabled states, and settings for the drop-down calendar. Framing changes meet in ApplyFrame,
 * which swaps the field's native frame for the control's band and places the button face over the
 * hosted Qt widget. Mouse and focus events go through UpdateHotState, which repaints the hot parts
 * and lets UpdateColors choose the background. The window can be destroyed and made again, so the
 * format, calendar colours and button face are restored each time. PaintTo draws a separate copy
 * onto a given canvas.
 */
#include "controls/panels/date_time_picker.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "controls/panels/frame_controller_link.h"
#include "controls/panels/published.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

// Width of the system's vertical scroll bar, the flat button's width.
constexpr int kScrollBarWidth = 17;
// The own frame's band (the width of a sunken client edge).
constexpr int kFrameBand = 2;

}  // namespace

// Draws the flat button over the date field's own drop-down button; the
// mouse passes through to the field.
class TRzDateTimePicker::TButtonFace : public QWidget {
public:
    // The Qt parent owns the face and deletes it with the field; picker_ is only a back pointer
    // and must outlive it.
    TButtonFace(TRzDateTimePicker* picker, QWidget* parent) : QWidget(parent), picker_(picker)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("vxl_flat_button");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // PaintTo renders the field together with its children, this face included. It draws the
        // button itself with the copy's measurements, so the face stays out of that pass.
        if (picker_->FPaintingCopy) return;
        ui::GuardedPaint(picker_, [&] {
            QPainter painter(this);
            // The picker draws in the field's coordinates.
            painter.translate(-x(), -y());
            ui::TCanvas canvas;
            canvas.Attach(&painter);
            picker_->DrawFlatButton(canvas, false);
            canvas.Detach();
        });
    }

private:
    TRzDateTimePicker* picker_;
};

// The value is kept as given, while the owner receives it resolved to RGB, since UpdateCalColors
// refuses anything above 0xFFFFFF. An index outside the array throws std::out_of_range from at()
// before anything is stored or sent.
void TRzMonthCalColors::SetColor(int Index, TColor Value)
{
    FColors.at(static_cast<std::size_t>(Index)) = Value;
    if (FOwner) FOwner->UpdateCalColors(Index, ui::ColorToRGB(Value));
}

// Sends the stored colours again without changing them. CreateWnd needs this because colours set
// before the window existed were only kept here.
void TRzMonthCalColors::SetAllColors()
{
    for (int i = 0; i < 6; ++i) SetColor(i, FColors[static_cast<std::size_t>(i)]);
}

// Copies the colours but not FOwner, so each object stays tied to its own picker. The owner is not
// told; the copied colours reach it through SetAllColors or the next GetCalendarSettings.
void TRzMonthCalColors::Assign(const ui::TPersistent& Source)
{
    if (const auto* other = dynamic_cast<const TRzMonthCalColors*>(&Source)) {
        FColors = other->FColors;
        return;
    }
    ui::TPersistent::Assign(Source);
}

void TRzMonthCalColors::PublishProperties(ui::TPropList& list) const
{
    ui::TPersistent::PublishProperties(list);
    using C = TRzMonthCalColors;
    using namespace published;
    list.push_back(Int<C, TColor>("BackColor", &C::BackColor, &C::SetBackColor));
    list.push_back(Int<C, TColor>("TextColor", &C::TextColor, &C::SetTextColor));
    list.push_back(Int<C, TColor>("TitleBackColor", &C::TitleBackColor, &C::SetTitleBackColor));
    list.push_back(Int<C, TColor>("TitleTextColor", &C::TitleTextColor, &C::SetTitleTextColor));
    list.push_back(Int<C, TColor>("MonthBackColor", &C::MonthBackColor, &C::SetMonthBackColor));
    list.push_back(Int<C, TColor>("TrailingTextColor", &C::TrailingTextColor, &C::SetTrailingTextColor));
}

TRzDateTimePicker::TRzDateTimePicker(ui::TComponent* AOwner) : ui::TDateTimePicker(AOwner) {}

TRzDateTimePicker::~TRzDateTimePicker()
{
    // The controller must not keep a pointer to a destroyed picker.
    if (FFrameController) FFrameController->RemoveControl(this);
}

bool TRzDateTimePicker::UpdateCalColors(int Index, TColor Value)
{
    // Without a window this counts as success: the colour is already in FCalColors, and CreateWnd
    // sends it later.
    if (!HandleAllocated()) return true;
    // A slot the calendar does not have, or a value that is no RGB colour,
    // is refused.
    if (Index < 0 || Index > 5 || static_cast<std::uint32_t>(Value) > 0xFFFFFFu) return false;
    CalendarSettings().Colors[static_cast<std::size_t>(Index)] = Value;
    // A calendar not dropped down takes its colours when it next shows (and
    // asking for one would make it).
    if (DroppedDown()) Calendar()->update();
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

bool TRzDateTimePicker::UseThemes() const
{
    // Since ThemeServicesEnabled is false, the result is false for either preference.
    return FFramingPreference == TFramingPreference::fpXPThemes && ThemeServicesEnabled();
}

bool TRzDateTimePicker::DrawsFlatButton() const
{
    return DrawsOwnFrame() && DateMode() == ui::TDateMode::dmComboBox && FFlatButtons;
}

void TRzDateTimePicker::SetFrameColor(TColor Value)
{
    if (Value == FFrameColor) return;
    FFrameColor = Value;
    RepaintFrame();
}

void TRzDateTimePicker::SetFrameStyle(TFrameStyle Value)
{
    if (Value == FFrameStyle) return;
    FFrameStyle = Value;
    RepaintFrame();
}

void TRzDateTimePicker::SetFrameHotColor(TColor Value)
{
    if (Value == FFrameHotColor) return;
    FFrameHotColor = Value;
    RepaintFrame();
}

void TRzDateTimePicker::SetFrameHotStyle(TFrameStyle Value)
{
    if (Value == FFrameHotStyle) return;
    FFrameHotStyle = Value;
    RepaintFrame();
}

void TRzDateTimePicker::SetFrameSides(TSides Value)
{
    if (Value == FFrameSides) return;
    FFrameSides = Value;
    RepaintFrame();
}

void TRzDateTimePicker::SetFrameHotTrack(bool Value)
{
    if (Value == FFrameHotTrack) return;
    FFrameHotTrack = Value;
    // Hot tracking needs a visible frame, so switching it on shows one and selects all sides.
    // During loading the sides are left alone, so that sides read from the form are kept.
    // Switching it off undoes neither.
    if (Value) {
        SetFrameVisible(true);
        if (!IsLoading()) FFrameSides = ui::sdAllSides;
    }
    RepaintFrame();
    Invalidate();
}

void TRzDateTimePicker::SetFrameVisible(bool Value)
{
    if (Value == FFrameVisible) return;
    // The flag changes before the window is made again, because HostedWidgetCreated runs
    // ApplyFrame for the new field and must find the new setting.
    FFrameVisible = Value;
    // The window is made again, with or without the field's own frame; a
    // picker that had its window keeps one, shown or not.
    if (HandleAllocated()) {
        RecreateWnd();
        HandleNeeded();
    }
    // Also covers a picker without a window, where only the frame width needs setting; the field
    // and the button face do not exist yet.
    ApplyFrame();
}

void TRzDateTimePicker::SetFramingPreference(TFramingPreference Value)
{
    if (Value == FFramingPreference) return;
    FFramingPreference = Value;
    ApplyFrame();
    if (Value == TFramingPreference::fpCustomFraming) RepaintFrame();
}

void TRzDateTimePicker::SetFlatButtons(bool Value)
{
    if (Value == FFlatButtons) return;
    FFlatButtons = Value;
    PlaceButtonFace();
    Invalidate();
}

void TRzDateTimePicker::SetFlatButtonColor(TColor Value)
{
    if (Value == FFlatButtonColor) return;
    FFlatButtonColor = Value;
    if (FButtonFace) FButtonFace->update();
    Invalidate();
}

// Keeps the two frames exclusive: with the own frame the band is 2 pixels and the native frame is
// off, otherwise the band is 0 and the native frame is on. It can run before the field exists, as
// both the field and the face are checked for null.
void TRzDateTimePicker::ApplyFrame()
{
    SetFrameWidth(DrawsOwnFrame() ? kFrameBand : 0);
    if (auto* edit = static_cast<QDateTimeEdit*>(HostedWidgetIfAllocated())) edit->setFrame(!DrawsOwnFrame());
    PlaceButtonFace();
}

// Works from the control's full size, though the result is used in the field's coordinates. For a
// control of 100 by 24 the left edge is 100 - 17 - 4 = 79; the live face reaches to 98 by 22, the
// copy to 96 by 20.
ui::TRect TRzDateTimePicker::FlatButtonRect(bool Copy) const
{
    const int k = Copy ? 4 : 2;
    return ui::Rect(Width() - kScrollBarWidth - 4, 0, Width() - k, Height() - k);
}

void TRzDateTimePicker::PlaceButtonFace()
{
    if (!FButtonFace) return;
    QWidget* field = HostedWidgetIfAllocated();
    if (!field || !DrawsFlatButton()) {
        FButtonFace->hide();
        return;
    }
    const ui::TRect r = FlatButtonRect(false);
    // The rectangle can reach past the field, which is smaller than the control when a frame band
    // surrounds it. With a field 96 wide, the range 79 to 98 is cut to 79 to 96.
    const QRect on = QRect(r.Left, r.Top, r.Width(), r.Height()).intersected(field->rect());
    FButtonFace->setGeometry(on);
    FButtonFace->raise();
    FButtonFace->show();
    FButtonFace->update();
}

// Draws in the field's coordinates for both callers: the button face on screen and PaintTo for a
// copy. The caller sets up the translation.
void TRzDateTimePicker::DrawFlatButton(ui::TCanvas& Canvas, bool Copy)
{
    if (!DrawsFlatButton()) return;
    ui::TRect r = FlatButtonRect(Copy);
    const bool dropped = DroppedDown();
    // The point given is the lower tip of a triangle pointing down, 5 pixels high and reaching 5
    // to each side.
    auto arrow = [&](int x, int y, TColor fill, TColor outline) {
        Canvas.Brush().Color = fill;
        Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
        Canvas.Pen().Color = outline;
        Canvas.Polygon({{x, y}, {x - 5, y - 5}, {x + 5, y - 5}});
    };
    // When not hot, the button is a plain patch in the field's colour with a black arrow, whether
    // enabled or not. The outline uses the background colour too, which makes the arrow look
    // slightly smaller. At 100 by 24 the tip lies at 79 + 8 - 1 = 86, 12.
    if (!Hot()) {
        Canvas.Brush().Color = Color();
        Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
        Canvas.FillRect(r);
        arrow(r.Left + kScrollBarWidth / 2 - 1, r.Top + Height() / 2, ui::clBlack, Color());
        return;
    }
    Canvas.Brush().Color = FFlatButtonColor;
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    // The standard face colour gets the system highlight and shadow, any other colour a border
    // derived from itself. While dropped down, the bevel's two colours change places, so the
    // button looks pressed in.
    if (FFlatButtonColor == ui::clBtnFace) {
        r = dropped ? DrawBevel(Canvas, r, ui::clBtnShadow, ui::clBtnHighlight, 1, ui::sdAllSides)
                    : DrawBevel(Canvas, r, ui::clBtnHighlight, ui::clBtnShadow, 1, ui::sdAllSides);
    } else {
        r = DrawColorBorderAll(Canvas, r, FFlatButtonColor, dropped ? TFrameStyleEx::fsStatus : TFrameStyleEx::fsPopup);
    }
    Canvas.Brush().Color = FFlatButtonColor;
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    Canvas.FillRect(r);
    const int shift = dropped ? 1 : 0;
    // r now holds what the border left over, so the arrow is placed from the full rectangle
    // instead. At 100 by 24 the tip is at 87, 12, and at 88, 13 while dropped down.
    const ui::TRect whole = FlatButtonRect(Copy);
    arrow(whole.Left + kScrollBarWidth / 2 + shift, whole.Top + Height() / 2 + shift,
          Enabled() ? ui::clBlack : ui::clBtnShadow, FFlatButtonColor);
}

void TRzDateTimePicker::Paint()
{
    // The base paints first, so that the border is drawn over its result.
    ui::TDateTimePicker::Paint();
    if (!DrawsOwnFrame()) return;
    const bool hot = FFrameHotTrack && Hot();
    DrawFramedControlBorder(this, PaintCanvas(), Width(), Height(), hot ? FFrameHotStyle : FFrameStyle, Color(),
                            hot ? FFrameHotColor : FFrameColor, FFrameSides, false);
}

void TRzDateTimePicker::Resize()
{
    ui::TDateTimePicker::Resize();
    PlaceButtonFace();
    if (DrawsOwnFrame()) RepaintFrame();
}

void TRzDateTimePicker::RepaintFrame()
{
    InvalidateWindowFrame(this, GetControlRect());
}

// OverControl chooses the flag to change: true for the mouse being over the control, false for the
// focus being in it. Keeping them apart lets one end without clearing the other.
void TRzDateTimePicker::UpdateHotState(bool OverControl, bool Value)
{
    // While the calendar is open, mouse and focus changes are ignored, so the look does not
    // flicker as the pointer moves into the calendar.
    if (DroppedDown()) return;
    (OverControl ? FOverControl : FInControl) = Value;
    if (FFlatButtons || FFrameHotTrack) {
        if (FFrameHotTrack) InvalidateWindowFrame(this, GetControlRect());
        if (FButtonFace) FButtonFace->update();
    }
    UpdateColors();
}

void TRzDateTimePicker::MouseEnter()
{
    ui::TDateTimePicker::MouseEnter();
    UpdateHotState(true, true);
}

void TRzDateTimePicker::MouseLeave()
{
    ui::TDateTimePicker::MouseLeave();
    UpdateHotState(true, false);
}

void TRzDateTimePicker::CreateWnd()
{
    ui::TDateTimePicker::CreateWnd();
    // This must follow the base call: until the window exists, UpdateCalColors returns without
    // passing the colours on.
    FCalColors.SetAllColors();
    if (!FSaveFormat.empty()) {
        // The format saved by DestroyWnd is copied before the member is cleared, so SetFormat gets
        // the text and a later CreateWnd does not apply it twice.
        const std::string format = FSaveFormat;
        FSaveFormat.clear();
        SetFormat(format);
    }
}

void TRzDateTimePicker::DestroyWnd()
{
    // Read before the base call, while the window still exists; CreateWnd puts it back.
    FSaveFormat = Format();
    ui::TDateTimePicker::DestroyWnd();
}

void TRzDateTimePicker::HostedWidgetCreated(QWidget* widget)
{
    ui::TDateTimePicker::HostedWidgetCreated(widget);
    FButtonFace = new TButtonFace(this, widget);
    // Stays hidden until ApplyFrame decides, through PlaceButtonFace, whether and where to show
    // it.
    FButtonFace->hide();
    ApplyFrame();
}

void TRzDateTimePicker::HostedWidgetDestroying(QWidget* widget)
{
    // The face goes with the field.
    FButtonFace = nullptr;
    ui::TDateTimePicker::HostedWidgetDestroying(widget);
}

void TRzDateTimePicker::DoDropDown()
{
    ui::TDateTimePicker::DoDropDown();
    // The pressed look depends on DroppedDown, so the face is redrawn on opening and again in
    // DoCloseUp.
    if (FButtonFace) FButtonFace->update();
}

void TRzDateTimePicker::DoCloseUp()
{
    ui::TDateTimePicker::DoCloseUp();
    if (FButtonFace) FButtonFace->update();
}

void TRzDateTimePicker::PaintTo(ui::TCanvas& Canvas, int X, int Y)
{
    QPainter* painter = Canvas.Painter();
    if (!painter) return;
    HandleNeeded();
    // Without the own frame there is no band and no flat button to add, so rendering the widget
    // with its children is enough.
    if (!DrawsOwnFrame()) {
        Widget()->render(painter, QPoint(X, Y), QRegion(), QWidget::DrawChildren);
        return;
    }
    FPaintingCopy = true;
    // The destructor clears the flag even if drawing throws; otherwise the button face would stop
    // painting on screen.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FPaintingCopy};
    Canvas.SaveState();
    painter->translate(X, Y);
    Canvas.IntersectClipRect(ui::Rect(0, 0, Width(), Height()));
    // The copy takes the normal frame style and colour even while the control is hot.
    DrawFramedControlBorder(this, Canvas, Width(), Height(), FFrameStyle, Color(), FFrameColor, FFrameSides, false);
    // Moves the origin to the field's corner inside the band, which DrawFlatButton expects. For
    // 100 by 24 the clip becomes 96 by 20, exactly where the copy's button rectangle ends.
    painter->translate(kFrameBand, kFrameBand);
    Canvas.IntersectClipRect(ui::Rect(0, 0, Width() - 2 * kFrameBand, Height() - 2 * kFrameBand));
    if (QWidget* field = HostedWidgetIfAllocated())
        field->render(painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Drawn after the field, which would otherwise cover it.
    DrawFlatButton(Canvas, true);
    Canvas.RestoreState();
}

// Returns true once the name is one of the old ones, even if the value has the wrong type and is
// dropped. FrameFlatStyle is recognised this way but has no effect.
bool TRzDateTimePicker::ReadOldProperty(std::string_view Name, const ui::TPropValue& Value)
{
    const std::string name(Name);
    if (rtl::SameText(name, "FrameFlat")) {
        const auto* flag = std::get_if<std::int64_t>(&Value);
        if (!flag) return true;
        SetFrameHotTrack(*flag != 0);
        // Both styles are written straight to the fields and followed by a single repaint. This
        // comes after SetFrameHotTrack, which has already made the frame visible.
        if (*flag != 0) {
            FFrameStyle = TFrameStyle::fsStatus;
            FFrameHotStyle = TFrameStyle::fsLowered;
            RepaintFrame();
        }
        return true;
    }
    if (rtl::SameText(name, "FrameFocusStyle")) {
        if (const auto* text = std::get_if<std::string>(&Value)) {
            // The position in the name list is cast to TFrameStyle, so the list must follow the
            // enumeration's order. Text that matches no name leaves the hot style unchanged.
            const auto& names = published::FrameStyleNames();
            for (std::size_t i = 0; i <= static_cast<std::size_t>(TFrameStyle::fsFlatBold); ++i)
                if (rtl::SameText(names[i], *text)) SetFrameHotStyle(static_cast<TFrameStyle>(i));
        }
        return true;
    }
    return rtl::SameText(name, "FrameFlatStyle");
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
    // Forgetting the controller here also keeps the destructor from calling RemoveControl on an
    // object that is gone.
    if (Operation == ui::TOperation::opRemove && AComponent == FFrameController) FFrameController = nullptr;
}

// Disabled wins over focused, and focused over normal. It does nothing during loading, when the
// colours may be only partly read; Loaded calls it afterwards.
void TRzDateTimePicker::UpdateColors()
{
    if (IsLoading()) return;
    // Tells ColorChanged that this change is only a state's look. Without it, the focus or
    // disabled colour would be recorded as the normal one.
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
    if (FButtonFace) FButtonFace->update();
    if (FUpdatingColor) return;
    // A focus colour equal to the normal colour follows it: with both white, setting cream makes
    // both cream, while a yellow focus colour stays yellow. The comparison must come before
    // FNormalColor is overwritten.
    if (FFocusColor == FNormalColor) FFocusColor = Color();
    FNormalColor = Color();
    if (DrawsOwnFrame()) RepaintFrame();
}

void TRzDateTimePicker::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    // The focus flag is set before the base handles entry and cleared only after it has handled
    // exit, so code run by either base call still finds the control marked as focused.
    UpdateHotState(false, true);
    ui::TDateTimePicker::DoEnter(reason, other);
}

void TRzDateTimePicker::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    ui::TDateTimePicker::DoExit(reason, other);
    UpdateHotState(false, false);
}

void TRzDateTimePicker::EnabledChanged()
{
    ui::TDateTimePicker::EnabledChanged();
    UpdateColors();
}

void TRzDateTimePicker::Loaded()
{
    ui::TDateTimePicker::Loaded();
    // Applies the colours that UpdateColors held back during loading.
    UpdateColors();
    UpdateHotState(false, false);
}

void TRzDateTimePicker::PublishProperties(ui::TPropList& list) const
{
    ui::TDateTimePicker::PublishProperties(list);
    using C = TRzDateTimePicker;
    using namespace published;
    // CalColors has more than one overload, so the cast picks the const getter.
    list.push_back(ui::ObjectProperty<C, TRzMonthCalColors>(
        "CalColors", static_cast<const TRzMonthCalColors& (C::*)() const>(&C::CalColors)));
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
    list.push_back(Bool<C>("FlatButtons", &C::FlatButtons, &C::SetFlatButtons));
    list.push_back(Int<C, TColor>("FlatButtonColor", &C::FlatButtonColor, &C::SetFlatButtonColor));
    list.push_back(Int<C, TColor>("FrameHotColor", &C::FrameHotColor, &C::SetFrameHotColor));
    list.push_back(Enum<C>("FrameHotStyle", &C::FrameHotStyle, &C::SetFrameHotStyle, FrameStyleNames()));
    list.push_back(Bool<C>("FrameHotTrack", &C::FrameHotTrack, &C::SetFrameHotTrack));
    list.push_back(Set<C>("FrameSides", &C::FrameSides, &C::SetFrameSides, SideNames()));
    list.push_back(Enum<C>("FramingPreference", &C::FramingPreference, &C::SetFramingPreference,
                           {"fpCustomFraming", "fpXPThemes"}));
}

}  // namespace vxl
