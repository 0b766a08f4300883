/*
 * Inverts pixels of a control's client area to show a blinking caret, and asks for a repaint
 * whenever its look may have changed. Shape, position, visibility, blink time and focus changes
 * all end in Restart, which turns the on phase back on, decides whether the timer runs and
 * invalidates the current rectangle. Code that moves or resizes the caret must therefore
 * invalidate the old rectangle first, or its pixels stay behind. An event filter on the control's
 * widget feeds in focus changes and answers input method queries from that same rectangle.
 */
#include "platform/ui/caret.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QObject>
#include <QPainter>
#include <QStyleHints>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_method.h"
#include "platform/ui/timers.h"

namespace vxl::ui {

// Watches the control's widget for the focus and for the input method's
// questions.
class TCaret::TWatch : public QObject {
public:
    explicit TWatch(TCaret* caret) : caret_(caret) {}

    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn:
            caret_->FocusChanged(true);
            break;
        case QEvent::FocusOut:
            caret_->FocusChanged(false);
            break;
        // Consumed only when no other bit was asked: a query for ImCursorRectangle alone returns
        // true, while one that adds ImSurroundingText returns false and still reaches the widget.
        case QEvent::InputMethodQuery: {
            auto* query = static_cast<QInputMethodQueryEvent*>(e);
            if (query->queries() & Qt::ImCursorRectangle) {
                const TRect r = caret_->BoundsRect();
                query->setValue(Qt::ImCursorRectangle, QRect(r.Left, r.Top, r.Width(), r.Height()));
            }
            if (query->queries() & Qt::ImEnabled) query->setValue(Qt::ImEnabled, caret_->InputMethodAllowed());
            // A composition shows in the control's own font.
            if (query->queries() & Qt::ImFont) query->setValue(Qt::ImFont, caret_->Control()->Font().ToQFont());
            // Other questions go on to the widget.
            return (query->queries() & ~(Qt::ImCursorRectangle | Qt::ImEnabled | Qt::ImFont)) == 0;
        }
        default:
            break;
        }
        return false;
    }

private:
    TCaret* caret_;
};

TCaret::TCaret(TWinControl* control)
    : control_(control), watch_(std::make_unique<TWatch>(this)), timer_(MakeOwned<TTimer>(nullptr))
{
    timer_->SetEnabled(false);
    timer_->OnTimer = [this](TComponent*) { Blink(); };
    if (QWidget* w = control_->Widget()) {
        w->setAttribute(Qt::WA_InputMethodEnabled, InputMethodAllowed());
        w->installEventFilter(watch_.get());
    }
    // The control may already hold the focus, in which case no FocusIn would arrive to set this.
    focused_ = control_->Focused();
}

bool TCaret::InputMethodAllowed() const
{
    return WidgetImeMode(control_->Widget()) != TImeMode::imDisable;
}

TCaret::~TCaret()
{
    if (QWidget* w = control_->Widget()) w->removeEventFilter(watch_.get());
    InvalidateCaret();
}

void TCaret::SetShape(int width, int height, bool gray)
{
    InvalidateCaret();
    bitmap_.reset();
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    gray_ = gray;
    Restart();
}

void TCaret::SetBitmapShape(const TBitmap& bitmap)
{
    InvalidateCaret();
    if (bitmap.Empty()) {
        bitmap_.reset();
        width_ = height_ = 1;
    } else {
        // RGB32 carries no alpha, so the XOR in Paint works on plain colour values.
        bitmap_ = std::make_unique<QImage>(bitmap.Image().convertToFormat(QImage::Format_RGB32));
        width_ = bitmap.Width();
        height_ = bitmap.Height();
    }
    gray_ = false;
    Restart();
}

void TCaret::SetPos(TPoint value)
{
    // Setting the same position again leaves the blink phase running undisturbed.
    if (value.X == pos_.X && value.Y == pos_.Y) return;
    InvalidateCaret();
    pos_ = value;
    Restart();
    if (focused_) UpdateInputMethodCursor();
}

void TCaret::SetVisible(bool value)
{
    if (value == visible_) return;
    visible_ = value;
    Restart();
}

void TCaret::SetBlinkTime(unsigned value)
{
    if (value == blinkTime_) return;
    blinkTime_ = value;
    Restart();
}

unsigned TCaret::EffectiveBlinkTime() const
{
    if (blinkTime_ != 0) return blinkTime_;
    // The flash time spans a whole on and off cycle, so 1000 ms gives phases of 500 ms.
    const int flash = TApplication::HasGui() ? QGuiApplication::styleHints()->cursorFlashTime() : 0;
    return flash > 0 ? static_cast<unsigned>(flash / 2) : 0;
}

TRect TCaret::BoundsRect() const
{
    // Summed in 64 bits because X = 2147483647 with width 1 gives 2147483648, which would overflow
    // an int. The empty result makes Paint and InvalidateCaret skip the caret.
    const std::int64_t right = std::int64_t{pos_.X} + width_;
    const std::int64_t bottom = std::int64_t{pos_.Y} + height_;
    if (right > INT_MAX || bottom > INT_MAX) return {};
    return {pos_.X, pos_.Y, static_cast<int>(right), static_cast<int>(bottom)};
}

void TCaret::Paint(TCanvas& canvas) const
{
    QPainter* p = canvas.Painter();
    if (!p || !Lit()) return;
    const TRect r = BoundsRect();
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // Keeps the composition mode and brush origin set below from leaking into later drawing.
    p->save();
    if (bitmap_) {
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->drawImage(r.Left, r.Top, *bitmap_);
    } else if (gray_) {
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // Anchors the pattern to the origin, not the caret, so that the same pixels are hit
        // wherever the caret stands.
        p->setBrushOrigin(0, 0);
        p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QBrush(Qt::white, Qt::Dense4Pattern));
    } else {
        // This mode ignores the source, so the black passed below has no effect.
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::black);
    }
    p->restore();
}

void TCaret::FocusChanged(bool focused)
{
    if (focused == focused_) return;
    // Runs while focused_ is still true, so a SetPos made during the commit would still update the
    // input method.
    if (!focused) CommitInputMethod();
    focused_ = focused;
    Restart();
    if (focused_) UpdateInputMethodCursor();
}

void TCaret::Restart()
{
    on_ = true;
    timer_->SetEnabled(false);
    const unsigned blink = EffectiveBlinkTime();
    // With a blink time of 0 the timer stays off and on_ stays true, giving a steady caret.
    if (visible_ && focused_ && blink != 0) {
        timer_->SetInterval(blink);
        timer_->SetEnabled(true);
    }
    InvalidateCaret();
}

void TCaret::Blink()
{
    on_ = !on_;
    InvalidateCaret();
}

void TCaret::InvalidateCaret() const
{
    const TRect r = BoundsRect();
    if (r.Width() > 0 && r.Height() > 0 && control_->HandleAllocated()) InvalidateRect(control_, &r, false);
}

}  // namespace vxl::ui
