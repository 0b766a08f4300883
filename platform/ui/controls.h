#pragma once
// Controls: components with a place on the screen.
//
// Every control has a Qt widget of its own, created with it and destroyed
// with it. The visual parent (Parent) is separate from the owner: the owner
// frees the control, the parent shows it; a windowed parent that is freed
// frees its child controls as well. Qt events of the widget arrive at the
// protected virtual handlers below (paint, key, mouse, focus, enable, size),
// each inside the exception boundary (application.h).
//
// Positions are in pixels relative to the parent's client area; Width and
// Height include a form's window frame, ClientWidth and ClientHeight do not.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/component.h"
#include "platform/ui/graphics.h"
#include "platform/ui/region.h"
#include "platform/ui/types.h"

class QWidget;
class QEvent;

namespace vxl::ui {

class TWinControl;
class TControlWidget;

// Misuse of a control (for example making a control its own parent).
class EInvalidOperation : public rtl::Exception {
public:
    using Exception::Exception;
};

enum class TControlStyleItem : std::uint8_t {
    csAcceptsControls, csCaptureMouse, csClickEvents, csFramed, csSetCaption, csOpaque, csDoubleClicks,
    csFixedWidth, csFixedHeight, csNoStdEvents, csParentBackground
};
using TControlStyle = TSet<TControlStyleItem>;

using TMouseEvent =
    std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TComponent* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TComponent* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char16_t& Key)>;

// Non-client thickness of a window frame on each side.
struct TFrameExtents {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    QWidget* Widget() const;
    // The control whose widget this is, or nullptr.
    static TControl* FromWidget(const QWidget* widget);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }

    // The client area in the control's own coordinates.
    TRect ClientRect() const { return GetClientRect(); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and on a visible window.
    bool Showing() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    std::string Caption() const { return text_; }
    void SetCaption(const std::string& value) { SetText(value); }
    std::string Text() const { return text_; }
    void SetText(const std::string& value);

    std::string Hint() const { return hint_; }
    void SetHint(const std::string& value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);

    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle value) { controlStyle_ = value; }

    // Marks the control for painting when the event loop next runs.
    void Invalidate();
    // Paints the control now (when it is showing).
    void Repaint();
    void Refresh() { Repaint(); }
    void Update();
    void BringToFront();
    void SendToBack();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;

protected:
    friend class TControlWidget;
    friend class TWinControl;

    virtual TRect GetClientRect() const;
    // The window frame around the client area (forms only).
    virtual TFrameExtents FrameExtents() const { return {}; }

    // Paint handlers: EraseBackground fills the background (windowed controls
    // that are not opaque), then Paint draws on Canvas.
    virtual void EraseBackground(TCanvas& canvas);
    virtual void Paint();
    TCanvas& PaintCanvas() { return canvas_; }

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // True when the wheel turn was used.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual void KeyDown(std::uint16_t& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual void KeyUp(std::uint16_t& key, TShiftState shift);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void Resize();
    virtual void EnabledChanged();
    virtual void VisibleChanged();
    virtual void ColorChanged();
    virtual void FontChanged();
    virtual void TextChanged();
    // The window of a top-level control became active or inactive, or the
    // user asked to close it.
    virtual void WindowActivated(bool active);
    virtual void WindowCloseRequested();
    // Shows or hides the widget for the Visible property.
    virtual void UpdateShowing();
    // A top-level control's widget has no parent widget.
    virtual bool IsTopLevel() const { return false; }

    void ParentColorChanged();
    void ParentFontChanged();
    void ApplyGeometry();
    void PublishProperties(TPropList& list) const override;

private:
    void HandlePaint();

    std::unique_ptr<TControlWidget> widget_;
    TCanvas canvas_;
    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TFont font_;
    bool parentFont_ = true;
    bool assigningFont_ = false;
    std::string text_;
    std::string hint_;
    bool showHint_ = false;
    TAlign align_ = TAlign::alNone;
    TCursor cursor_ = crDefault;
    TControlStyle controlStyle_;
    bool clicked_ = false;

    friend bool PaintControlBackground(TControl* control, TCanvas& canvas);
};

// A control drawn on its parent's surface: it takes no focus and paints no
// background of its own, so what lies under it shows through.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    // Valid for drawing inside Paint.
    TCanvas& Canvas() { return PaintCanvas(); }

protected:
    void EraseBackground(TCanvas&) override {}
};

// A control that can hold other controls and take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
    bool ContainsControl(const TControl* control) const;

    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    bool CanFocus() const;
    void SetFocus();
    bool Focused() const;

    // Places the aligned child controls in the client area.
    void Realign();
    // Windows' window region: only the part of the window inside it shows.
    // An empty region removes the shaping.
    void SetWindowRgn(const TRegion& region, bool redraw);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    friend class TControl;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void KeyUp(std::uint16_t& key, TShiftState shift) override;
    void DoEnter() override;
    void DoExit() override;
    void Resize() override;
    void ColorChanged() override;
    void FontChanged() override;
    virtual void AlignControls(TRect& rect);

private:
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
    bool tabStop_ = false;
    bool aligning_ = false;
};

// A windowed control that paints itself on Canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    TCanvas& Canvas() { return PaintCanvas(); }
};

// Key code of a Qt key (0 when it has none).
std::uint16_t VirtualKeyOf(int qtKey);

// --- Painting a control's surroundings -------------------------------------

// Paints what the control's parent paints itself (its background and its
// Paint, not its other child controls) onto canvas, in the control's
// coordinates and cut to the parent's client area, so that the control can
// look transparent. Returns false, painting nothing, without a parent or
// while the parent is painting already: during its own paint, or further up
// a chain of such requests (a parent asking for its own parent's background
// is fine; a request that would come back to a control being painted is not).
bool PaintControlBackground(TControl* control, TCanvas& canvas);

// Marks the rectangle of the control (all of it for nullptr) for painting
// when the event loop next runs. The control repaints its background there
// in any case, so erase only keeps the Windows signature.
void InvalidateRect(TControl* control, const TRect* rect, bool erase);

}  // namespace vxl::ui
