#pragma once
// Forms: top-level windows, modeless or modal.
//
// A form is built in its constructor (its components are created there,
// and count as loading until construction is complete) and made with
// Construct (component.h): AfterConstruction then ends the loading (each
// component's Loaded runs, in creation order), runs OnCreate and shows the
// form when it is Visible. Free runs OnDestroy while the form is whole.
//
// Position is applied the first time the form shows; wherever a form is
// placed, it is kept inside the work area of its monitor.
//
// Components take part in the form's life through hooks (AddCreateHook,
// AddCloseQueryHook, AddDestroyHook): each kind runs in the order the
// components added them; the creation and close-query hooks run after the
// form's own OnCreate and OnCloseQuery handlers, the destroy hooks before
// OnDestroy, while the form and its components are still whole. A
// component's hooks are removed when it is freed (or by RemoveHooks).
//
// Keys (controls.h): the form takes the dialog keys its focused control did
// not claim. Tab and Shift+Tab move the focus in Tab sequence, the arrows to
// the next or previous control of the focused control's parent, Ctrl+Tab is
// offered to the ancestors of the focused control (nearest first, the form
// last) through DialogKey; Return and Escape are first offered to every
// control's DialogKey, then, with no Shift, Ctrl or Alt held, Return clicks
// the active default button (the focused button, else the first default
// button that can take the focus) and Escape the first cancel button that
// can. Keys typed with Alt held are left alone.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace vxl::ui {

enum class TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TPosition : std::uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
    poOwnerFormCenter
};
enum class TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
enum class TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
// Where a form without a position of its own first appears.
enum class TDefaultMonitor : std::uint8_t { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

// Show commands of a window placement.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
// Placement flags.
inline constexpr unsigned WPF_SETMINPOSITION = 1;
inline constexpr unsigned WPF_RESTORETOMAXIMIZED = 2;

// A window's placement, as the Windows placement record holds it: the show
// command, the normal (restored) rectangle in desktop coordinates (window
// frame included), and the minimized and maximized positions.
struct TWindowPlacement {
    unsigned Flags = 0;
    int ShowCmd = SW_SHOWNORMAL;
    TPoint MinPosition{-1, -1};
    TPoint MaxPosition{-1, -1};
    TRect NormalPosition;
};

using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

// Limits of a window's size (0: no limit).
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
};

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition value) { position_ = value; }
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle value);
    TSizeConstraints Constraints() const { return constraints_; }
    void SetConstraints(TSizeConstraints value);

    // The control that has (or, while the form is not active, will get)
    // the focus. It follows the focus; setting it focuses the control when
    // the form is showing.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // The button Return clicks now (see above), or nullptr.
    TControl* ActiveDefaultButton() const;

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    bool Modal() const { return modal_; }

    // Normal, minimized or maximized. Set on a hidden form, it applies when
    // the form shows.
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState value);
    // The rectangle the form has, or returns to, in the normal state
    // (desktop coordinates, window frame included). Bounds set while the form
    // is minimized or maximized change only this rectangle.
    TRect NormalRect() const;
    // The show command of the placement: SW_SHOWNORMAL, SW_SHOWMINIMIZED or
    // SW_SHOWMAXIMIZED after the window state.
    int ShowCmd() const;
    TWindowPlacement GetWindowPlacement() const;
    // Applies a placement: the normal rectangle, the restore-to-maximized
    // flag, and the show command (SW_HIDE hides the form; SW_SHOWMINIMIZED,
    // SW_MINIMIZE, SW_SHOWMINNOACTIVE minimize; SW_SHOWMAXIMIZED maximizes;
    // the others show it in the normal state). The positions are kept only.
    void SetWindowPlacement(const TWindowPlacement& placement);

    // The pixel density the form was designed for (96 unless set). A Scaled
    // form (the default) whose density differs from the screen's is scaled
    // to the screen's when its building ends (ChangeScale of the form and
    // every control on it, before their Loaded), and takes the screen's.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }
    bool Scaled() const { return scaled_; }
    void SetScaled(bool value) { scaled_ = value; }
    TDefaultMonitor DefaultMonitor() const { return defaultMonitor_; }
    void SetDefaultMonitor(TDefaultMonitor value) { defaultMonitor_ = value; }
    // The monitor that holds the largest part of the form.
    TMonitor Monitor() const;

    // Hooks of components (see above). Adding a hook a second time adds it
    // again.
    void AddCreateHook(TComponent* component, TNotifyEvent hook);
    void AddCloseQueryHook(TComponent* component, TCloseQueryEvent hook);
    void AddDestroyHook(TComponent* component, TNotifyEvent hook);
    // Removes every hook of component.
    void RemoveHooks(TComponent* component);

    void SetBounds(int left, int top, int width, int height) override;

    // Shows the form and brings it to the front.
    void Show();
    // Shows the form modally and runs the event loop until ModalResult is
    // set (or the window is closed, giving mrCancel); returns ModalResult.
    TModalResult ShowModal();
    // The user's or the program's request to close: modal forms get
    // mrCancel; others ask CloseQuery, then OnClose, then hide or free
    // themselves. Closing the main form terminates the application.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the events now waiting have been handled (safe
    // inside the form's own handlers).
    void Release();

    void AfterConstruction() override;
    void BeforeDestruction() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    TFrameExtents FrameExtents() const override;
    bool IsTopLevel() const override { return true; }
    void UpdateShowing() override;
    void Paint() override;
    void TextChanged() override;
    void WindowActivated(bool active) override;
    void WindowCloseRequested() override;
    void WindowStateChanged() override;
    void WindowBoundsChanged() override;
    void Notification(TComponent* component, TOperation operation) override;
    bool ProcessDialogKey(std::uint16_t key, TShiftState shift, TWinControl* focused) override;

    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);

private:
    friend class TWinControl;
    struct THook {
        TComponent* Component;
        TNotifyEvent Notify;
        TCloseQueryEvent CloseQuery;
    };
    enum THookKind { hkCreate, hkCloseQuery, hkDestroy, hkCount };

    void AddHook(THookKind kind, TComponent* component, THook hook);
    void RunHooks(THookKind kind, bool* canClose);
    void ApplyWindowFlags();
    // The sizes the window system may give the window: only its own for a
    // border that cannot be dragged (bsNone, bsSingle, bsDialog,
    // bsToolWindow), else those of Constraints. ReleaseSizeLimits lifts
    // them while the program itself places the window.
    void ApplySizeLimits();
    void ReleaseSizeLimits();
    void PlaceOnFirstShow();
    void KeepOnScreen();
    void ApplyWindowState();
    void NoteActiveControl(TWinControl* control);
    void BroadcastFocusChanged(TWinControl* focused);

    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TBorderIcons borderIcons_{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    TPosition position_ = TPosition::poDesigned;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TSizeConstraints constraints_;
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool positioned_ = false;
    TWindowState windowState_ = TWindowState::wsNormal;
    TRect normalRect_;
    bool restoreToMaximized_ = false;
    TPoint minPosition_{-1, -1};
    TPoint maxPosition_{-1, -1};
    int pixelsPerInch_ = 96;
    bool scaled_ = true;
    TDefaultMonitor defaultMonitor_ = TDefaultMonitor::dmActiveForm;
    std::vector<THook> hooks_[hkCount];
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// The form a control sits on (the top of its parent chain when that is a
// form), or nullptr.
TCustomForm* GetParentForm(const TControl* control);

}  // namespace vxl::ui
