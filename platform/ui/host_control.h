#pragma once
// A windowed control that holds one Qt widget (a line edit, a list, a date
// editor, ...) in its client area, so that controls can be built on Qt's
// own editors.
//
// The hosted widget is made by CreateHostedWidget when the control gets its
// window (CreateWnd: first shown, or HostedWidget asked for), and made again
// on RecreateWnd. It is the control's focus proxy. Its key, mouse, wheel and
// focus events reach the control's handlers first (controls.h: the dialog
// step, KeyDown, KeyPress, the accelerator step, MouseDown ..., DoEnter and
// DoExit), and only what those leave reaches the widget: a key KeyDown took
// or a character KeyPress removed never arrives, a character KeyPress
// changed arrives changed. A disabled widget (the control disabled, or one
// of its parents) passes no key, mouse or wheel event to the control, as Qt
// gives it none. Enabled, Font, Color (the widget's base and
// window colours; the font colour as its text colour) and Cursor are carried
// over to the widget; the hint shows over it. A band of FrameWidth pixels
// around the widget is the control's own to paint (Paint), in place of a
// window frame.
//
// By default the control claims the arrow keys and the characters
// (DialogCodes); Tab, Return and Escape go to the form.
//
// RecreateWnd destroys the widget at once: do not call it from inside the
// widget's own event handlers (post it with PostCall).
#include <memory>

#include "platform/ui/controls.h"

namespace vxl::ui {

class THostControl : public TWinControl {
public:
    explicit THostControl(TComponent* owner);
    ~THostControl() override;

    // The hosted widget, made when needed.
    QWidget* HostedWidget();
    // Without making it: nullptr while the control has no window.
    QWidget* HostedWidgetIfAllocated() const;

    int FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int value);

protected:
    // Makes the widget to host; the control takes it over. The default is a
    // plain widget.
    virtual QWidget* CreateHostedWidget();
    // The widget was made (give it the control's content) or is about to
    // be destroyed (take the content back).
    virtual void HostedWidgetCreated(QWidget* widget);
    virtual void HostedWidgetDestroying(QWidget* widget);
    // The part of the client area the widget takes.
    TRect HostedRect() const;

    TDialogCodes DialogCodes() const override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Resize() override;
    void EnabledChanged() override;
    void ColorChanged() override;
    void FontChanged() override;
    void CursorChanged() override;

private:
    class TEventFilter;
    void PlaceHostedWidget();
    void CarryProperties();

    std::unique_ptr<TEventFilter> filter_;
    QWidget* hosted_ = nullptr;
    int frameWidth_ = 0;
};

}  // namespace vxl::ui
