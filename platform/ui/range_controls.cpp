/*
 * Hosts a scroll bar and a pair of arrow buttons and turns their Qt signals into the controls' own
 * events. TScrollBar keeps range, steps and position in its fields; ShowRange copies them to the
 * widget, and the user's actions come back through Scroll. TSpinButton holds no value: a click
 * moves the focus to its focus control, if that can take it, and then fires the up or down event.
 */
#include "platform/ui/range_controls.h"

#include <QScrollBar>

#include <algorithm>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"

namespace vxl::ui {

// --- TScrollBar -------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* owner) : THostControl(owner)
{
    SetBounds(0, 0, 121, 17);
    SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind value)
{
    if (value == kind_) return;
    kind_ = value;
    if (auto* bar = static_cast<QScrollBar*>(HostedWidgetIfAllocated()))
        bar->setOrientation(kind_ == TScrollBarKind::sbHorizontal ? Qt::Horizontal : Qt::Vertical);
}

void TScrollBar::SetParams(int position, int min, int max)
{
    // Reversed bounds are undefined for std::clamp, so max is raised first: SetParams(5, 10, 3)
    // gives the range 10 to 10 and position 10.
    if (max < min) max = min;
    min_ = min;
    max_ = max;
    position_ = std::clamp(position, min_, max_);
    ShowRange();
}

void TScrollBar::SetLargeChange(int value)
{
    largeChange_ = std::max(1, value);
    ShowRange();
}

void TScrollBar::SetSmallChange(int value)
{
    smallChange_ = std::max(1, value);
    ShowRange();
}

void TScrollBar::ShowRange()
{
    auto* bar = static_cast<QScrollBar*>(HostedWidgetIfAllocated());
    if (!bar) return;
    // Nothing connected to the bar sees it half updated. The range goes in before the value
    // because Qt clamps a value to the range in force.
    const QSignalBlocker quiet(bar);
    bar->setRange(min_, max_);
    bar->setPageStep(largeChange_);
    bar->setSingleStep(smallChange_);
    bar->setValue(position_);
}

TDialogCodes TScrollBar::DialogCodes() const { return {TDialogCode::dcWantArrows}; }

QWidget* TScrollBar::CreateHostedWidget()
{
    return new QScrollBar(kind_ == TScrollBarKind::sbHorizontal ? Qt::Horizontal : Qt::Vertical);
}

void TScrollBar::HostedWidgetCreated(QWidget* widget)
{
    auto* bar = static_cast<QScrollBar*>(widget);
    ShowRange();
    // Qt emits this signal for slider actions but not for setValue, so positions set by the
    // program do not come back this way.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar](int action) {
        // The bar has computed where the action leads but not moved yet.
        const int pos = bar->sliderPosition();
        TScrollCode code = TScrollCode::scPosition;
        // The codes follow the value, not the direction on screen: a step to the right on a
        // horizontal bar is scLineDown. Other actions are ignored.
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
        case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::scLineUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::scPageDown; break;
        case QAbstractSlider::SliderPageStepSub: code = TScrollCode::scPageUp; break;
        case QAbstractSlider::SliderToMinimum: code = TScrollCode::scTop; break;
        case QAbstractSlider::SliderToMaximum: code = TScrollCode::scBottom; break;
        case QAbstractSlider::SliderMove: code = TScrollCode::scTrack; break;
        default: return;
        }
        Guarded(this, [this, code, pos] {
            const TComponentWatch self(this);
            Scroll(code, pos);
            // A step, page or jump is over at once, so its end is reported here; a drag reports it
            // from sliderReleased. An arrow click at 5 with step 1 gives scLineDown with 6, then
            // scEndScroll with the position just stored.
            if (self.Alive() && code != TScrollCode::scTrack) Scroll(TScrollCode::scEndScroll, position_);
        });
        // After this signal Qt takes the slider position as the new value, so writing position_
        // back now makes the bar end where the control stands.
        ShowRange();
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                     [this] { Guarded(this, [this] { Scroll(TScrollCode::scEndScroll, position_); }); });
}

void TScrollBar::Scroll(TScrollCode code, int pos)
{
    pos = std::clamp(pos, min_, max_);
    if (OnScroll) {
        // Calling a copy lets the handler replace OnScroll without destroying the function it is
        // running in.
        const TScrollEvent handler = OnScroll;
        handler(this, code, pos);
    }
    // Stored after the handler, so position_ still holds the old value while OnScroll runs.
    SetPosition(pos);
}

// --- TSpinButton ------------------------------------------------------------

TSpinButton::TSpinButton(TComponent* owner) : THostControl(owner)
{
    SetBounds(0, 0, 20, 25);
}

void TSpinButton::SetFocusControl(TWinControl* value)
{
    if (value == focusControl_) return;
    // The notice moves along with the pointer: it is what lets Notification clear focusControl_
    // when that control goes.
    if (focusControl_) RemoveFreeNotification(focusControl_);
    focusControl_ = value;
    if (value) FreeNotification(value);
}

void TSpinButton::Notification(TComponent* component, TOperation operation)
{
    THostControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == focusControl_) focusControl_ = nullptr;
}

QWidget* TSpinButton::CreateHostedWidget()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* b = new QToolButton(box);
        b->setArrowType(arrow);
        // HostedWidgetCreated tells the buttons apart by these names; with another name for "up",
        // both would act as down.
        b->setObjectName(arrow == Qt::UpArrow ? "up" : "down");
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The buttons take no focus themselves; Clicked decides where it goes.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    return box;
}

void TSpinButton::HostedWidgetCreated(QWidget* widget)
{
    for (auto* b : widget->findChildren<QToolButton*>()) {
        const bool up = b->objectName() == "up";
        QObject::connect(b, &QToolButton::clicked, b, [this, up] { Guarded(this, [this, up] { Clicked(up); }); });
    }
}

void TSpinButton::ClickUp() { Clicked(true); }

void TSpinButton::ClickDown() { Clicked(false); }

void TSpinButton::Clicked(bool up)
{
    // Moving the focus can run other handlers, and one of them may destroy this control, so the
    // watch is checked before the event is read.
    const TComponentWatch self(this);
    if (focusControl_ && focusControl_->CanFocus()) focusControl_->SetFocus(TFocusReason::frMouse);
    if (!self.Alive()) return;
    FireEvent(up ? OnUpClick : OnDownClick, this);
}

}  // namespace vxl::ui
