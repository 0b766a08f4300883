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
// placed, it is kept inside the screen's work area.
#include <cstdint>
#include <functional>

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

    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    bool Modal() const { return modal_; }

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
    void Notification(TComponent* component, TOperation operation) override;

    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);

private:
    void ApplyWindowFlags();
    void PlaceOnFirstShow();
    void KeepOnScreen();

    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TBorderIcons borderIcons_{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    TPosition position_ = TPosition::poDesigned;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TSizeConstraints constraints_;
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool positioned_ = false;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

}  // namespace vxl::ui
