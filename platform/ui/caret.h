#pragma once
// A caret that a control draws itself, in place of the window system's.
//
// The caret belongs to one windowed control: a solid or gray rectangle (or
// a bitmap) at a position in the control's client area. The control calls
// Paint at the end of its own painting; the caret inverts the pixels under
// it (a gray caret every other one, a bitmap caret XORs its pixels), so it
// shows on any background.
//
// It is drawn only while it is visible and its control has the keyboard
// focus: it goes out when the focus leaves and comes back with it. While it
// shows it blinks with its own timer (ui::TTimer, so the manual clock of
// the tests drives it), on for BlinkTime milliseconds, off as long; any
// move, new shape or focus change starts it in its on phase. A blink time
// of 0 takes the desktop's cursor flash time (no blinking when the desktop
// has none). Nothing here reads or changes a setting of the desktop beyond
// that one look at the flash time.
//
// The caret also answers the input method's question where the cursor is
// (its rectangle) and in which font a composition shows (the control's),
// and commits a composition under way when its control
// loses the focus (input_method.h).
#include <memory>

#include "platform/ui/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/types.h"

class QImage;

namespace vxl::ui {

class TBitmap;
class TTimer;

class TCaret {
public:
    // A caret of 1 x 1 pixels at (0, 0), hidden, on control (which must
    // outlive it).
    explicit TCaret(TWinControl* control);
    ~TCaret();
    TCaret(const TCaret&) = delete;
    TCaret& operator=(const TCaret&) = delete;

    TWinControl* Control() const { return control_; }
    // Whether the input method may compose for the control (not when its
    // ImeMode is imDisable, input_method.h).
    bool InputMethodAllowed() const;

    // A solid (or gray) rectangle; sizes below 1 count as 1.
    void SetShape(int width, int height, bool gray = false);
    // The bitmap's picture, copied; an empty bitmap gives a 1 x 1 caret.
    void SetBitmapShape(const TBitmap& bitmap);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Gray() const { return gray_; }

    // The top-left corner in client coordinates.
    TPoint Pos() const { return pos_; }
    void SetPos(TPoint value);

    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // Milliseconds of each phase; 0 takes the desktop's.
    unsigned BlinkTime() const { return blinkTime_; }
    void SetBlinkTime(unsigned value);
    // The phase length in use (0: the caret does not blink).
    unsigned EffectiveBlinkTime() const;

    // The control has the keyboard focus.
    bool Focused() const { return focused_; }
    // The caret is drawn now: visible, focused and in its on phase.
    bool Lit() const { return visible_ && focused_ && on_; }
    // Where it is drawn, in client coordinates (empty when it lies beyond
    // the coordinate range, as a caret parked at 2147483647 does).
    TRect BoundsRect() const;

    // Draws the caret when it is lit; controls call this at the end of
    // their Paint.
    void Paint(TCanvas& canvas) const;

private:
    class TWatch;
    friend class TWatch;
    void FocusChanged(bool focused);
    // Starts the on phase and the blink timer again (or stops the timer
    // when the caret does not show).
    void Restart();
    void Blink();
    void InvalidateCaret() const;

    TWinControl* control_;
    std::unique_ptr<TWatch> watch_;
    TOwned<TTimer> timer_;
    std::unique_ptr<QImage> bitmap_;
    int width_ = 1;
    int height_ = 1;
    bool gray_ = false;
    TPoint pos_;
    bool visible_ = false;
    unsigned blinkTime_ = 0;
    bool focused_ = false;
    bool on_ = true;
};

}  // namespace vxl::ui
