#include "platform/ui/controls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "platform/ui/application.h"

namespace vxl::ui {

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton)
{
    TShiftState s;
    s.set(TShiftStateItem::ssShift, m.testFlag(Qt::ShiftModifier));
    s.set(TShiftStateItem::ssCtrl, m.testFlag(Qt::ControlModifier));
    s.set(TShiftStateItem::ssAlt, m.testFlag(Qt::AltModifier));
    s.set(TShiftStateItem::ssLeft, b.testFlag(Qt::LeftButton));
    s.set(TShiftStateItem::ssRight, b.testFlag(Qt::RightButton));
    s.set(TShiftStateItem::ssMiddle, b.testFlag(Qt::MiddleButton));
    return s;
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& out)
{
    switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
    }
}

Qt::CursorShape ShapeOf(TCursor c)
{
    switch (c) {
    case crHourGlass: return Qt::WaitCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// The focus moves between controls (not the whole window losing or gaining
// the focus, nor a popup opening).
bool IsControlFocusChange(Qt::FocusReason r)
{
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

}  // namespace

// The widget of a control: it hands every Qt event of interest to the
// control's handlers inside the exception boundary.
class TControlWidget : public QWidget {
public:
    explicit TControlWidget(TControl* control) : control_(control)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }
    TControl* Control() const { return control_; }

protected:
    // Events reaching a control that is being freed are dropped: its handlers
    // may belong to parts of it that no longer exist.
    bool Live() const { return !control_->IsDestroying(); }

    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            if (!Live()) break;
            const bool active = e->type() == QEvent::WindowActivate;
            Guarded(control_, [&] { control_->WindowActivated(active); });
            break;
        }
        default: break;
        }
        return QWidget::event(e);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!Live()) return;
        Guarded(control_, [&] { control_->HandlePaint(); });
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (!Live()) return;
        TMouseButton button;
        if (!ButtonOf(e->button(), button)) return;
        const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
        const QPoint p = e->position().toPoint();
        Guarded(control_, [&] {
            if (button == TMouseButton::mbLeft &&
                control_->ControlStyle().contains(TControlStyleItem::csClickEvents))
                control_->clicked_ = true;
            control_->MouseDown(button, shift, p.x(), p.y());
        });
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (!Live()) return;
        TMouseButton button;
        if (!ButtonOf(e->button(), button)) return;
        TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
        shift.insert(TShiftStateItem::ssDouble);
        const QPoint p = e->position().toPoint();
        Guarded(control_, [&] {
            if (button == TMouseButton::mbLeft &&
                control_->ControlStyle().contains(TControlStyleItem::csDoubleClicks))
                control_->DblClick();
            control_->MouseDown(button, shift, p.x(), p.y());
        });
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!Live()) return;
        TMouseButton button;
        if (!ButtonOf(e->button(), button)) return;
        const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
        const QPoint p = e->position().toPoint();
        Guarded(control_, [&] {
            if (button == TMouseButton::mbLeft && control_->clicked_) {
                control_->clicked_ = false;
                if (rect().contains(p)) control_->Click();
            }
            control_->MouseUp(button, shift, p.x(), p.y());
        });
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!Live()) return;
        const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
        const QPoint p = e->position().toPoint();
        Guarded(control_, [&] { control_->MouseMove(shift, p.x(), p.y()); });
    }

    void enterEvent(QEnterEvent*) override
    {
        if (!Live()) return;
        Guarded(control_, [&] { control_->MouseEnter(); });
    }

    void leaveEvent(QEvent*) override
    {
        if (!Live()) return;
        Guarded(control_, [&] { control_->MouseLeave(); });
    }

    void wheelEvent(QWheelEvent* e) override
    {
        if (!Live()) return;
        bool handled = false;
        const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
        const QPoint g = e->globalPosition().toPoint();
        Guarded(control_, [&] { handled = control_->DoMouseWheel(shift, e->angleDelta().y(), {g.x(), g.y()}); });
        e->setAccepted(handled);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (!Live()) return;
        e->accept();
        std::uint16_t key = VirtualKeyOf(e->key());
        const TShiftState shift = ShiftOf(e->modifiers());
        Guarded(control_, [&] {
            if (key != 0) control_->KeyDown(key, shift);
            if (key == 0 && VirtualKeyOf(e->key()) != 0) return;
            const QString text = e->text();
            for (QChar ch : text) {
                char16_t c = ch.unicode();
                control_->KeyPress(c);
            }
        });
    }

    void keyReleaseEvent(QKeyEvent* e) override
    {
        if (!Live()) return;
        e->accept();
        if (e->isAutoRepeat()) return;
        std::uint16_t key = VirtualKeyOf(e->key());
        const TShiftState shift = ShiftOf(e->modifiers());
        if (key == 0) return;
        Guarded(control_, [&] { control_->KeyUp(key, shift); });
    }

    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        if (Live() && IsControlFocusChange(e->reason())) Guarded(control_, [&] { control_->DoEnter(); });
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        if (Live() && IsControlFocusChange(e->reason())) Guarded(control_, [&] { control_->DoExit(); });
    }

    void resizeEvent(QResizeEvent*) override
    {
        if (!Live()) return;
        // Sizes the control set itself were handled by SetBounds; this is a
        // size the window system gave the widget.
        const TFrameExtents fe = control_->FrameExtents();
        const int w = width() + fe.Left + fe.Right;
        const int h = height() + fe.Top + fe.Bottom;
        if (w == control_->width_ && h == control_->height_) return;
        control_->width_ = w;
        control_->height_ = h;
        Guarded(control_, [&] { control_->Resize(); });
    }

    void moveEvent(QMoveEvent*) override
    {
        if (!Live()) return;
        if (!isWindow()) return;
        const QPoint p = pos();
        control_->left_ = p.x();
        control_->top_ = p.y();
    }

    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (!Live()) return;
        Guarded(control_, [&] { control_->WindowCloseRequested(); });
    }

private:
    TControl* control_;
};

std::uint16_t VirtualKeyOf(int k)
{
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<std::uint16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<std::uint16_t>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner)
{
    if (!TApplication::HasGui())
        throw EInvalidOperation("Controls need the user interface, which is not initialized");
    widget_ = std::make_unique<TControlWidget>(this);
    widget_->hide();
    controlStyle_ = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                     TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    font_.OnChange = [this] {
        if (!assigningFont_) parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    if (parent_) parent_->RemoveControl(this);
    font_.OnChange = nullptr;
    canvas_.Detach();
    widget_.reset();
}

QWidget* TControl::Widget() const
{
    return widget_.get();
}

TControl* TControl::FromWidget(const QWidget* widget)
{
    const auto* w = dynamic_cast<const TControlWidget*>(widget);
    return w ? w->Control() : nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool sized = width != width_ || height != height_;
    if (!sized && left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
    if (sized) Resize();
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::ApplyGeometry()
{
    const TFrameExtents fe = FrameExtents();
    const int cw = std::max(width_ - fe.Left - fe.Right, 0);
    const int ch = std::max(height_ - fe.Top - fe.Bottom, 0);
    if (IsTopLevel()) {
        widget_->move(left_, top_);
        widget_->resize(cw, ch);
    } else {
        widget_->setGeometry(left_, top_, width_, height_);
    }
}

TRect TControl::GetClientRect() const
{
    const TFrameExtents fe = FrameExtents();
    return Rect(0, 0, std::max(width_ - fe.Left - fe.Right, 0), std::max(height_ - fe.Top - fe.Bottom, 0));
}

void TControl::SetClientWidth(int value)
{
    SetBounds(left_, top_, width_ - ClientRect().Right + value, height_);
}

void TControl::SetClientHeight(int value)
{
    SetBounds(left_, top_, width_, height_ - ClientRect().Bottom + value);
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    const QPoint g = widget_->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    const QPoint l = widget_->mapFromGlobal(QPoint(p.X, p.Y));
    return {l.x(), l.y()};
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_) return;
    for (TWinControl* p = parent; p; p = p->parent_)
        if (p == this) throw EInvalidOperation("A control cannot have itself or a control it contains as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
    if (!IsTopLevel()) widget_->setParent(parent ? parent->widget_.get() : nullptr);
    ApplyGeometry();
    if (parent) {
        ParentColorChanged();
        ParentFontChanged();
    }
    UpdateShowing();
    if (parent && align_ != TAlign::alNone) parent->Realign();
}

void TControl::SetVisible(bool value)
{
    if (value == visible_) return;
    visible_ = value;
    UpdateShowing();
    VisibleChanged();
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::UpdateShowing()
{
    if (!IsTopLevel()) widget_->setVisible(visible_ && parent_ != nullptr);
}

bool TControl::Showing() const
{
    return widget_->isVisible();
}

void TControl::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    widget_->setEnabled(value);
    EnabledChanged();
}

void TControl::SetColor(TColor value)
{
    if (value == color_) return;
    color_ = value;
    parentColor_ = false;
    ColorChanged();
}

void TControl::SetParentColor(bool value)
{
    if (value == parentColor_) return;
    parentColor_ = value;
    if (value) ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (!parentColor_ || !parent_ || parent_->Color() == color_) return;
    color_ = parent_->Color();
    ColorChanged();
}

void TControl::SetParentFont(bool value)
{
    if (value == parentFont_) return;
    parentFont_ = value;
    if (value) ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!parentFont_ || !parent_) return;
    assigningFont_ = true;
    font_.Assign(parent_->font_);
    assigningFont_ = false;
}

void TControl::SetText(const std::string& value)
{
    if (value == text_) return;
    text_ = value;
    TextChanged();
}

void TControl::SetHint(const std::string& value)
{
    hint_ = value;
    widget_->setToolTip(showHint_ ? QString::fromStdString(DisplayText(hint_)) : QString());
}

void TControl::SetShowHint(bool value)
{
    showHint_ = value;
    SetHint(hint_);
}

void TControl::SetAlign(TAlign value)
{
    if (value == align_) return;
    align_ = value;
    if (parent_) parent_->Realign();
}

void TControl::SetCursor(TCursor value)
{
    cursor_ = value;
    if (value == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(ShapeOf(value));
}

void TControl::Invalidate()
{
    widget_->update();
}

void TControl::Repaint()
{
    if (widget_->isVisible()) widget_->repaint();
}

void TControl::Update()
{
    Repaint();
}

void TControl::BringToFront()
{
    widget_->raise();
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
    }
}

void TControl::SendToBack()
{
    widget_->lower();
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.insert(list.begin(), this);
    }
}

void TControl::HandlePaint()
{
    canvas_.Attach(widget_.get());
    struct Detach {
        TCanvas& c;
        ~Detach() { c.Detach(); }
    } detach{canvas_};
    canvas_.Pen() = TPen{};
    canvas_.Brush() = TBrush{color_, TBrushStyle::bsSolid};
    canvas_.Font().Assign(font_);
    EraseBackground(canvas_);
    Paint();
}

void TControl::EraseBackground(TCanvas& canvas)
{
    if (controlStyle_.contains(TControlStyleItem::csOpaque)) return;
    canvas.Brush().Color = color_;
    canvas.Brush().Style = TBrushStyle::bsSolid;
    canvas.FillRect(Rect(0, 0, widget_->width(), widget_->height()));
}

void TControl::Paint() {}

void TControl::Click()
{
    FireEvent(OnClick, this);
}

void TControl::DblClick()
{
    FireEvent(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    FireEvent(OnMouseMove, this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(OnMouseUp, this, button, shift, x, y);
}

void TControl::MouseEnter()
{
    FireEvent(OnMouseEnter, this);
}

void TControl::MouseLeave()
{
    FireEvent(OnMouseLeave, this);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    FireEvent(OnMouseWheel, this, shift, wheelDelta, mousePos, handled);
    return handled;
}

void TControl::KeyDown(std::uint16_t&, TShiftState) {}
void TControl::KeyPress(char16_t&) {}
void TControl::KeyUp(std::uint16_t&, TShiftState) {}
void TControl::DoEnter() {}
void TControl::DoExit() {}

void TControl::Resize()
{
    FireEvent(OnResize, this);
}

void TControl::EnabledChanged()
{
    Invalidate();
}

void TControl::VisibleChanged() {}

void TControl::ColorChanged()
{
    Invalidate();
}

void TControl::FontChanged()
{
    Invalidate();
}

void TControl::TextChanged()
{
    Invalidate();
}

void TControl::WindowActivated(bool) {}

void TControl::WindowCloseRequested() {}

void TControl::PublishProperties(TPropList& list) const
{
    TComponent::PublishProperties(list);
    const std::vector<std::string> booleans{"False", "True"};
    list.push_back(OrdProperty<TControl, int>("Left", TTypeKind::tkInteger, &TControl::Left, &TControl::SetLeft));
    list.push_back(OrdProperty<TControl, int>("Top", TTypeKind::tkInteger, &TControl::Top, &TControl::SetTop));
    list.push_back(OrdProperty<TControl, int>("Width", TTypeKind::tkInteger, &TControl::Width, &TControl::SetWidth));
    list.push_back(
        OrdProperty<TControl, int>("Height", TTypeKind::tkInteger, &TControl::Height, &TControl::SetHeight));
    list.push_back(OrdProperty<TControl, TAlign>(
        "Align", TTypeKind::tkEnumeration, &TControl::Align, &TControl::SetAlign,
        {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}));
    list.push_back(OrdProperty<TControl, bool>("Visible", TTypeKind::tkEnumeration, &TControl::Visible,
                                               &TControl::SetVisible, booleans));
    list.push_back(OrdProperty<TControl, bool>("Enabled", TTypeKind::tkEnumeration, &TControl::Enabled,
                                               &TControl::SetEnabled, booleans));
    list.push_back(
        OrdProperty<TControl, TColor>("Color", TTypeKind::tkInteger, &TControl::Color, &TControl::SetColor));
    list.push_back(OrdProperty<TControl, bool>("ParentColor", TTypeKind::tkEnumeration, &TControl::ParentColor,
                                               &TControl::SetParentColor, booleans));
    list.push_back(ObjectProperty<TControl, TFont>("Font", &TControl::Font));
    list.push_back(OrdProperty<TControl, bool>("ParentFont", TTypeKind::tkEnumeration, &TControl::ParentFont,
                                               &TControl::SetParentFont, booleans));
    list.push_back(StrProperty<TControl>("Hint", &TControl::Hint, &TControl::SetHint));
    list.push_back(OrdProperty<TControl, bool>("ShowHint", TTypeKind::tkEnumeration, &TControl::ShowHint,
                                               &TControl::SetShowHint, booleans));
}

// ---------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    Widget()->setFocusPolicy(Qt::ClickFocus);
}

TWinControl::~TWinControl()
{
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        controls_.pop_back();
        c->parent_ = nullptr;
        TComponent::Free(c);
    }
}

void TWinControl::InsertControl(TControl* control)
{
    controls_.push_back(control);
    control->parent_ = this;
}

void TWinControl::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    control->parent_ = nullptr;
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

void TWinControl::SetTabStop(bool value)
{
    tabStop_ = value;
    Widget()->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus()
{
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    return Widget()->hasFocus();
}

void TWinControl::SetWindowRgn(const TRegion& region, bool redraw)
{
    if (region.IsEmpty())
        Widget()->clearMask();
    else
        Widget()->setMask(region.ToQRegion());
    if (redraw) Invalidate();
}

void TWinControl::Realign()
{
    if (aligning_) return;
    aligning_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{aligning_};
    TRect r = ClientRect();
    AlignControls(r);
}

void TWinControl::AlignControls(TRect& r)
{
    auto aligned = [this](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Visible() && c->Align() == a) list.push_back(c);
        std::stable_sort(list.begin(), list.end(), [a](const TControl* x, const TControl* y) {
            switch (a) {
            case TAlign::alTop: return x->Top() < y->Top();
            case TAlign::alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
            case TAlign::alLeft: return x->Left() < y->Left();
            case TAlign::alRight: return x->Left() + x->Width() > y->Left() + y->Width();
            default: return false;
            }
        });
        return list;
    };
    for (TControl* c : aligned(TAlign::alTop)) {
        c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
        r.Top += c->Height();
    }
    for (TControl* c : aligned(TAlign::alBottom)) {
        c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
        r.Bottom -= c->Height();
    }
    for (TControl* c : aligned(TAlign::alLeft)) {
        c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
        r.Left += c->Width();
    }
    for (TControl* c : aligned(TAlign::alRight)) {
        c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
        r.Right -= c->Width();
    }
    for (TControl* c : aligned(TAlign::alClient)) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
    FireEvent(OnKeyDown, this, key, shift);
}

void TWinControl::KeyPress(char16_t& key)
{
    FireEvent(OnKeyPress, this, key);
}

void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift)
{
    FireEvent(OnKeyUp, this, key, shift);
}

void TWinControl::DoEnter()
{
    FireEvent(OnEnter, this);
}

void TWinControl::DoExit()
{
    FireEvent(OnExit, this);
}

void TWinControl::Resize()
{
    Realign();
    TControl::Resize();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children) c->ParentColorChanged();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children) c->ParentFontChanged();
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

}  // namespace vxl::ui
