#include "platform/ui/forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "platform/ui/application.h"

namespace vxl::ui {

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    BeginLoading();
    SetVisible(false);
    SetParentColor(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    ApplyWindowFlags();
    SetBounds(0, 0, 320, 240);
    Screen().AddForm(this);
}

TCustomForm::~TCustomForm()
{
    Screen().RemoveForm(this);
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

// The window frame the forms were designed with: borders and caption bar of
// each border style, so that Width and Height mean what the designs say.
TFrameExtents TCustomForm::FrameExtents() const
{
    switch (borderStyle_) {
    case TFormBorderStyle::bsNone: return {};
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsDialog: return {6, 32, 6, 6};
    case TFormBorderStyle::bsToolWindow: return {6, 28, 6, 6};
    case TFormBorderStyle::bsSizeToolWin: return {8, 27, 8, 8};
    default: return {8, 31, 8, 8};
    }
}

void TCustomForm::ApplyWindowFlags()
{
    Qt::WindowFlags f = Qt::Window;
    switch (borderStyle_) {
    case TFormBorderStyle::bsNone: f |= Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsDialog: f = Qt::Dialog; break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: f = Qt::Tool; break;
    default: break;
    }
    if (borderStyle_ != TFormBorderStyle::bsNone) {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_.contains(TBorderIcon::biSystemMenu)) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderIcons_.contains(TBorderIcon::biMinimize)) f |= Qt::WindowMinimizeButtonHint;
            if (borderIcons_.contains(TBorderIcon::biMaximize)) f |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (formStyle_ == TFormStyle::fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    const bool shown = Widget()->isVisible();
    Widget()->setWindowFlags(f);
    ApplyGeometry();
    if (shown) Widget()->show();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (value == borderStyle_) return;
    const TRect client = ClientRect();
    borderStyle_ = value;
    ApplyWindowFlags();
    // The client area keeps its size; the frame around it changes.
    SetClientWidth(client.Width());
    SetClientHeight(client.Height());
    ApplyGeometry();
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    if (value == borderIcons_) return;
    borderIcons_ = value;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle value)
{
    if (value == formStyle_) return;
    formStyle_ = value;
    ApplyWindowFlags();
}

void TCustomForm::SetConstraints(TSizeConstraints value)
{
    constraints_ = value;
    SetBounds(Left(), Top(), Width(), Height());
}

void TCustomForm::SetBounds(int left, int top, int width, int height)
{
    if (constraints_.MinWidth > 0) width = std::max(width, constraints_.MinWidth);
    if (constraints_.MaxWidth > 0) width = std::min(width, constraints_.MaxWidth);
    if (constraints_.MinHeight > 0) height = std::max(height, constraints_.MinHeight);
    if (constraints_.MaxHeight > 0) height = std::min(height, constraints_.MaxHeight);
    TWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (control == activeControl_) return;
    if (activeControl_) RemoveFreeNotification(activeControl_);
    activeControl_ = control;
    if (control) {
        FreeNotification(control);
        if (Showing() && control->CanFocus()) control->SetFocus();
    }
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == activeControl_) activeControl_ = nullptr;
}

void TCustomForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TCustomForm::UpdateShowing()
{
    // A form being built shows once it is complete (AfterConstruction).
    if (IsLoading()) return;
    if (Visible()) {
        if (!positioned_) PlaceOnFirstShow();
        DoShow();
        Widget()->show();
        if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
    } else {
        Widget()->hide();
        DoHide();
    }
}

void TCustomForm::PlaceOnFirstShow()
{
    positioned_ = true;
    auto centreOver = [this](const TControl* other) {
        if (other)
            SetBounds(other->Left() + (other->Width() - Width()) / 2, other->Top() + (other->Height() - Height()) / 2,
                      Width(), Height());
        else
            SetBounds((Screen().Width() - Width()) / 2, (Screen().Height() - Height()) / 2, Width(), Height());
    };
    TCustomForm* mainForm = Application().MainForm();
    if (mainForm == this) mainForm = nullptr;
    switch (position_) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: centreOver(nullptr); break;
    case TPosition::poMainFormCenter: centreOver(mainForm); break;
    case TPosition::poOwnerFormCenter: {
        const auto* ownerForm = dynamic_cast<const TCustomForm*>(Owner());
        centreOver(ownerForm ? ownerForm : mainForm);
        break;
    }
    default: break;
    }
    KeepOnScreen();
}

void TCustomForm::KeepOnScreen()
{
    const TRect wa = Screen().WorkAreaRect();
    int left = Left();
    int top = Top();
    if (left + Width() > wa.Right) left = wa.Right - Width();
    if (left < wa.Left) left = wa.Left;
    if (top + Height() > wa.Bottom) top = wa.Bottom - Height();
    if (top < wa.Top) top = wa.Top;
    SetBounds(left, top, Width(), Height());
}

TModalResult TCustomForm::ShowModal()
{
    if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    modal_ = true;
    modalResult_ = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    TCloseAction action = TCloseAction::caHide;
    struct Restore {
        TCustomForm* f;
        ~Restore()
        {
            f->Hide();
            f->Widget()->setWindowModality(Qt::NonModal);
            f->modal_ = false;
        }
    };
    {
        Restore restore{this};
        Show();
        QEventLoop loop;
        for (;;) {
            while (modalResult_ == mrNone && Visible() && !Application().Terminated())
                loop.processEvents(QEventLoop::WaitForMoreEvents);
            if (modalResult_ == mrNone) {
                modalResult_ = mrCancel;
                break;
            }
            action = TCloseAction::caHide;
            if (!CloseQuery())
                action = TCloseAction::caNone;
            else
                DoClose(action);
            if (action != TCloseAction::caNone) break;
            modalResult_ = mrNone;
        }
    }
    const TModalResult result = modalResult_;
    if (action == TCloseAction::caFree) Release();
    return result;
}

void TCustomForm::Close()
{
    if (modal_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return;
    if (Application().MainForm() == this) {
        Hide();
        Application().Terminate();
    } else if (action == TCloseAction::caHide) {
        Hide();
    } else if (action == TCloseAction::caMinimize) {
        Widget()->showMinimized();
    } else {
        Release();
    }
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    FireEvent(OnCloseQuery, this, canClose);
    return canClose;
}

void TCustomForm::Release()
{
    QPointer<QWidget> widget = Widget();
    if (!PostCall([widget] {
            if (widget) TComponent::Free(TControl::FromWidget(widget));
        }))
        TComponent::Free(this);
}

void TCustomForm::AfterConstruction()
{
    TWinControl::AfterConstruction();
    EndLoading();
    DoCreate();
    if (Visible()) UpdateShowing();
}

void TCustomForm::BeforeDestruction()
{
    DoDestroy();
    TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate()
{
    if (OnCreate) Guarded(this, [this] { FireEvent(OnCreate, this); });
}

void TCustomForm::DoDestroy()
{
    if (OnDestroy) Guarded(this, [this] { FireEvent(OnDestroy, this); });
}

void TCustomForm::DoShow()
{
    if (OnShow) Guarded(this, [this] { FireEvent(OnShow, this); });
}

void TCustomForm::DoHide()
{
    if (OnHide) Guarded(this, [this] { FireEvent(OnHide, this); });
}

void TCustomForm::DoClose(TCloseAction& action)
{
    FireEvent(OnClose, this, action);
}

void TCustomForm::Paint()
{
    FireEvent(OnPaint, this);
}

void TCustomForm::TextChanged()
{
    Widget()->setWindowTitle(QString::fromStdString(Caption()));
}

void TCustomForm::WindowActivated(bool active)
{
    if (active) FireEvent(OnActivate, this);
    if (!active) FireEvent(OnDeactivate, this);
}

void TCustomForm::WindowCloseRequested()
{
    Close();
}

}  // namespace vxl::ui
