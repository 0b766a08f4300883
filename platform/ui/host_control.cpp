#include "platform/ui/host_control.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWheelEvent>
#include <QWidget>

#include <string>

#include "platform/ui/application.h"

namespace vxl::ui {

namespace {

// Sets a flag for the life of a scope.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

// Watches the hosted widget and the widgets inside it and hands their input
// and focus events to the control first.
class THostControl::TEventFilter : public QObject {
public:
    explicit TEventFilter(THostControl* host) : host_(host) {}

    void Watch(QObject* object)
    {
        object->installEventFilter(this);
        for (QObject* child : object->children())
            if (child->isWidgetType()) Watch(child);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (stopped_ || resending_ || host_->IsDestroying()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A disabled widget (the control disabled, or a parent of it) takes
        // no input: Qt gives it none, but its filter still sees the events,
        // and they go on to its parents. Neither does the control take them.
        if (IsInputEvent(e->type()) && !widget->isEnabled()) return false;
        bool swallow = false;
        switch (e->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(e)->child();
            if (child->isWidgetType()) Watch(child);
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(e);
            std::u16string passOn;
            swallow = true;
            Guarded(host_, [&] {
                if (host_->ProcessKeyPress(key, passOn)) return;
                const QString text = QString::fromUtf16(passOn.data(), static_cast<qsizetype>(passOn.size()));
                if (text == key->text()) {
                    swallow = false;
                    return;
                }
                // KeyPress changed the characters: the widget gets them changed.
                QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(),
                                  static_cast<quint16>(key->count()));
                const TFlagScope resending(resending_);
                QCoreApplication::sendEvent(watched, &changed);
            });
            break;
        }
        case QEvent::KeyRelease:
            Guarded(host_, [&] { host_->ProcessKeyRelease(static_cast<QKeyEvent*>(e)); });
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            auto* focus = static_cast<QFocusEvent*>(e);
            if (focus->reason() == Qt::PopupFocusReason) break;
            // The focus moving between parts of the hosted widget stays inside
            // the control.
            const QWidget* now = QApplication::focusWidget();
            if (e->type() == QEvent::FocusOut && now && now != widget && hosted_contains(now)) break;
            const TFocusReason reason = FocusReasonOfQt(focus->reason());
            Guarded(host_, [&] {
                if (e->type() == QEvent::FocusIn)
                    host_->ProcessFocusIn(reason);
                else
                    host_->ProcessFocusOut(reason);
            });
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(e);
            const QPoint p = widget->mapTo(host_->Widget(), mouse->position().toPoint());
            Guarded(host_, [&] { host_->RouteMouseEvent(mouse, {p.x(), p.y()}); });
            break;
        }
        case QEvent::Wheel:
            Guarded(host_, [&] { swallow = host_->RouteWheelEvent(static_cast<QWheelEvent*>(e)); });
            break;
        default: break;
        }
        return swallow;
    }

private:
    static bool IsInputEvent(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: return true;
        default: return false;
        }
    }

    bool hosted_contains(const QWidget* w) const
    {
        const QWidget* hosted = host_->HostedWidgetIfAllocated();
        return hosted && (w == hosted || hosted->isAncestorOf(w));
    }

public:
    bool stopped_ = false;

private:
    THostControl* host_;
    bool resending_ = false;
};

THostControl::THostControl(TComponent* owner) : TWinControl(owner), filter_(std::make_unique<TEventFilter>(this))
{
    SetTabStop(true);
}

THostControl::~THostControl()
{
    // The widget goes before the filter and the rest of the control.
    filter_->stopped_ = true;
    delete hosted_;
    hosted_ = nullptr;
}

QWidget* THostControl::HostedWidget()
{
    HandleNeeded();
    return hosted_;
}

QWidget* THostControl::HostedWidgetIfAllocated() const
{
    return hosted_;
}

QWidget* THostControl::CreateHostedWidget()
{
    return new QWidget;
}

void THostControl::HostedWidgetCreated(QWidget*) {}

void THostControl::HostedWidgetDestroying(QWidget*) {}

TDialogCodes THostControl::DialogCodes() const
{
    return {TDialogCode::dcWantArrows, TDialogCode::dcWantChars};
}

TRect THostControl::HostedRect() const
{
    const TRect r = InflateRect(ClientRect(), -frameWidth_, -frameWidth_);
    return r.IsEmpty() ? Rect(r.Left, r.Top, std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)) : r;
}

void THostControl::SetFrameWidth(int value)
{
    value = std::max(value, 0);
    if (value == frameWidth_) return;
    frameWidth_ = value;
    PlaceHostedWidget();
    Invalidate();
}

void THostControl::CreateWnd()
{
    TWinControl::CreateWnd();
    const bool hadFocus = Widget()->hasFocus();
    hosted_ = CreateHostedWidget();
    hosted_->setParent(Widget());
    hosted_->setFocusPolicy(Qt::StrongFocus);
    PlaceHostedWidget();
    CarryProperties();
    hosted_->show();
    {
        // A control rebuilt while it has the focus keeps it: the focus only
        // moves into the new widget.
        const TFlagScope quiet(focusQuiet_);
        Widget()->setFocusProxy(hosted_);
        if (hadFocus && !hosted_->hasFocus()) hosted_->setFocus(Qt::OtherFocusReason);
    }
    filter_->Watch(hosted_);
    filter_->stopped_ = false;
    HostedWidgetCreated(hosted_);
}

void THostControl::DestroyWnd()
{
    if (hosted_) {
        HostedWidgetDestroying(hosted_);
        const bool hadFocus = hosted_->hasFocus() || hosted_->isAncestorOf(QApplication::focusWidget());
        filter_->stopped_ = true;
        QWidget* old = hosted_;
        hosted_ = nullptr;
        {
            // Its focus goes back to the control's own widget (no exit: the
            // control keeps the focus).
            const TFlagScope quiet(focusQuiet_);
            Widget()->setFocusProxy(nullptr);
            if (hadFocus) Widget()->setFocus(Qt::OtherFocusReason);
            delete old;
        }
    }
    TWinControl::DestroyWnd();
}

void THostControl::PlaceHostedWidget()
{
    if (!hosted_) return;
    const TRect r = HostedRect();
    hosted_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void THostControl::CarryProperties()
{
    if (!hosted_) return;
    hosted_->setEnabled(Enabled());
    hosted_->setFont(Font().ToQFont());
    QPalette pal = hosted_->palette();
    const QColor back = ToQColor(Color());
    const QColor text = ToQColor(Font().Color());
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Window, back);
    // The font colour is the text of an enabled control; a disabled one
    // keeps the palette's grey, as it draws on the platform.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::WindowText, text);
    }
    hosted_->setPalette(pal);
    if (Cursor() == crDefault)
        hosted_->unsetCursor();
    else
        hosted_->setCursor(Widget()->cursor());
}

void THostControl::Resize()
{
    PlaceHostedWidget();
    TWinControl::Resize();
}

void THostControl::EnabledChanged()
{
    TWinControl::EnabledChanged();
    CarryProperties();
}

void THostControl::ColorChanged()
{
    TWinControl::ColorChanged();
    CarryProperties();
}

void THostControl::FontChanged()
{
    TWinControl::FontChanged();
    CarryProperties();
}

void THostControl::CursorChanged()
{
    TWinControl::CursorChanged();
    CarryProperties();
}

}  // namespace vxl::ui
