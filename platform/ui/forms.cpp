/*
 * Runs a top-level window over a Qt widget, from construction through showing, modal use and
 * closing to release. Its own state (border, window state, normal rectangle, limits) is the
 * reference: setters change the fields first and then push them to the widget, while
 * WindowStateChanged and WindowBoundsChanged carry changes made by the window system back. The
 * widget's size limits must be lifted before the program sets a size and put back afterwards.
 * Nothing is shown until AfterConstruction ends the loading that the constructor began. Handlers
 * and hooks may free the form or its components, so loops that call them work on copies and watch
 * whether the form is still alive.
 */
#include "platform/ui/forms.h"

#include <functional>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"

namespace vxl::ui {

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    // Matched by EndLoading in AfterConstruction. Until then UpdateShowing returns at once, so
    // visibility set during building shows no window.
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
    // Keeps the application from holding a pointer to a form that is gone.
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

// The window frame the forms were designed with: borders and caption bar of
// each border style, so that Width and Height mean what the designs say.
TFrameExtents TCustomForm::FrameExtents() const
{
    // Extents are left, top, right, bottom. A bsSizeable form of 320 by 240 has 8 + 8 across and
    // 31 + 8 down, leaving a client area of 304 by 201.
    switch (borderStyle_) {
    case TFormBorderStyle::bsNone: return {};
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsDialog: return {6, 32, 6, 6};
    case TFormBorderStyle::bsToolWindow: return {6, 28, 6, 6};
    case TFormBorderStyle::bsSizeToolWin: return {8, 27, 8, 8};
    default: return {8, 31, 8, 8};
    }
}

// Rebuilds the whole flag set from border style, icons and form style, so each of those setters
// just stores its value and calls this.
void TCustomForm::ApplyWindowFlags()
{
    Qt::WindowFlags f = Qt::Window;
    switch (borderStyle_) {
    case TFormBorderStyle::bsNone: f |= Qt::FramelessWindowHint; break;
    // Assigned, not added: Qt::Dialog and Qt::Tool are window types that already contain the
    // Qt::Window bit.
    case TFormBorderStyle::bsDialog: f = Qt::Dialog; break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: f = Qt::Tool; break;
    default: break;
    }
    if (borderStyle_ != TFormBorderStyle::bsNone) {
        // CustomizeWindowHint turns off Qt's default title bar buttons, so just the ones named
        // here appear. Minimize and maximize buttons need biSystemMenu as well.
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_.contains(TBorderIcon::biSystemMenu)) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderIcons_.contains(TBorderIcon::biMinimize)) f |= Qt::WindowMinimizeButtonHint;
            if (borderIcons_.contains(TBorderIcon::biMaximize)) f |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (formStyle_ == TFormStyle::fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a visible widget, so the visibility is read before it and restored at
    // the end.
    const bool shown = Widget()->isVisible();
    Widget()->setWindowFlags(f);
    ReleaseSizeLimits();
    ApplyGeometry();
    ApplySizeLimits();
    if (shown) Widget()->show();
}

// Without this Qt would cut a new size to the old limits, and a fixed size could not be changed at
// all.
void TCustomForm::ReleaseSizeLimits()
{
    Widget()->setMinimumSize(0, 0);
    Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TCustomForm::ApplySizeLimits()
{
    QWidget* w = Widget();
    if (borderStyle_ != TFormBorderStyle::bsSizeable && borderStyle_ != TFormBorderStyle::bsSizeToolWin) {
        // A fixed border: neither dragging nor maximising changes the size.
        const TRect client = ClientRect();
        // The widget covers the client area without the frame, so the client size is what gets
        // fixed.
        w->setFixedSize(client.Width(), client.Height());
        return;
    }
    const TFrameExtents fe = FrameExtents();
    // Constraints count the frame, widget limits do not. With bsSizeable, MinWidth 320 gives 320 -
    // 16 = 304; a limit smaller than the frame gives 0, and 0 (no limit) gives the fallback passed
    // as none.
    const auto inner = [](int outer, int frame, int none) { return outer > 0 ? std::max(outer - frame, 0) : none; };
    w->setMinimumSize(inner(constraints_.MinWidth, fe.Left + fe.Right, 0),
                      inner(constraints_.MinHeight, fe.Top + fe.Bottom, 0));
    w->setMaximumSize(inner(constraints_.MaxWidth, fe.Left + fe.Right, QWIDGETSIZE_MAX),
                      inner(constraints_.MaxHeight, fe.Top + fe.Bottom, QWIDGETSIZE_MAX));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (value == borderStyle_) return;
    // Must be read before borderStyle_ changes, as the frame extents follow the style. A client
    // area of 304 by 201 takes 320 by 240 with bsSizeable but 316 by 239 with bsDialog.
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
    // Setting the present bounds again runs them through the new limits and, in the normal state,
    // renews the widget's limits too.
    SetBounds(Left(), Top(), Width(), Height());
}

void TCustomForm::SetBounds(int left, int top, int width, int height)
{
    // The maximum is applied last, so it wins over a larger minimum: MinWidth 200 with MaxWidth
    // 100 gives 100.
    if (constraints_.MinWidth > 0) width = std::max(width, constraints_.MinWidth);
    if (constraints_.MaxWidth > 0) width = std::min(width, constraints_.MaxWidth);
    if (constraints_.MinHeight > 0) height = std::max(height, constraints_.MinHeight);
    if (constraints_.MaxHeight > 0) height = std::min(height, constraints_.MaxHeight);
    // A minimized or maximized window stays as it is; the bounds wait in normalRect_ until
    // ApplyWindowState restores the normal state.
    if (windowState_ != TWindowState::wsNormal) {
        normalRect_ = Bounds(left, top, std::max(width, 0), std::max(height, 0));
        return;
    }
    ReleaseSizeLimits();
    TWinControl::SetBounds(left, top, width, height);
    ApplySizeLimits();
    // Read back rather than copied from the arguments, so it holds the bounds the control really
    // took.
    normalRect_ = BoundsRect();
}

void TCustomForm::SetWindowState(TWindowState value)
{
    if (value == windowState_) return;
    // Remembers whether the form was maximized when it became minimized; any other change of state
    // forgets it.
    if (value == TWindowState::wsMinimized)
        restoreToMaximized_ = windowState_ == TWindowState::wsMaximized;
    else
        restoreToMaximized_ = false;
    // Stored before the widget changes, so that WindowStateChanged finds nothing new in a change
    // made here and leaves restoreToMaximized_ alone.
    windowState_ = value;
    ApplyWindowState();
}

void TCustomForm::ApplyWindowState()
{
    // Clears just the two bits handled here; other state bits of the widget, such as full screen,
    // stay.
    Qt::WindowStates st = Widget()->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (windowState_ == TWindowState::wsMinimized) {
        st |= Qt::WindowMinimized;
        // With both bits set the window is minimized but returns to maximized.
        if (restoreToMaximized_) st |= Qt::WindowMaximized;
    } else if (windowState_ == TWindowState::wsMaximized) {
        st |= Qt::WindowMaximized;
    }
    Widget()->setWindowState(st);
    if (windowState_ == TWindowState::wsNormal)
        SetBounds(normalRect_.Left, normalRect_.Top, normalRect_.Width(), normalRect_.Height());
}

// Takes over a state change made by the window system. Minimized is tested first because a window
// minimized from maximized carries both bits.
void TCustomForm::WindowStateChanged()
{
    const Qt::WindowStates st = Widget()->windowState();
    TWindowState now = TWindowState::wsNormal;
    if (st.testFlag(Qt::WindowMinimized))
        now = TWindowState::wsMinimized;
    else if (st.testFlag(Qt::WindowMaximized))
        now = TWindowState::wsMaximized;
    if (now == windowState_) return;
    restoreToMaximized_ = now == TWindowState::wsMinimized && windowState_ == TWindowState::wsMaximized;
    windowState_ = now;
}

void TCustomForm::WindowBoundsChanged()
{
    // Both the stored state and the widget's must be normal. They can differ while a change is
    // under way, and a maximized size must not replace the rectangle to return to.
    const Qt::WindowStates st = Widget()->windowState();
    if (windowState_ == TWindowState::wsNormal && !st.testFlag(Qt::WindowMinimized) &&
        !st.testFlag(Qt::WindowMaximized))
        normalRect_ = BoundsRect();
}

TRect TCustomForm::NormalRect() const
{
    return windowState_ == TWindowState::wsNormal ? BoundsRect() : normalRect_;
}

int TCustomForm::ShowCmd() const
{
    switch (windowState_) {
    case TWindowState::wsMinimized: return SW_SHOWMINIMIZED;
    case TWindowState::wsMaximized: return SW_SHOWMAXIMIZED;
    default: return SW_SHOWNORMAL;
    }
}

TWindowPlacement TCustomForm::GetWindowPlacement() const
{
    TWindowPlacement p;
    // Reported only for a minimized form, the one state in which the flag has a meaning here.
    if (windowState_ == TWindowState::wsMinimized && restoreToMaximized_) p.Flags |= WPF_RESTORETOMAXIMIZED;
    p.ShowCmd = ShowCmd();
    p.MinPosition = minPosition_;
    p.MaxPosition = maxPosition_;
    p.NormalPosition = NormalRect();
    return p;
}

void TCustomForm::SetWindowPlacement(const TWindowPlacement& placement)
{
    minPosition_ = placement.MinPosition;
    maxPosition_ = placement.MaxPosition;
    const TRect r = placement.NormalPosition;
    // Stored before ApplyWindowState, which places the form there if the new state is normal.
    // Negative sizes become 0.
    normalRect_ = Bounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    TWindowState state = TWindowState::wsNormal;
    switch (placement.ShowCmd) {
    // Hiding leaves the window state as it was, so a later show brings the form back in that
    // state.
    case SW_HIDE: state = windowState_; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: state = TWindowState::wsMinimized; break;
    case SW_SHOWMAXIMIZED: state = TWindowState::wsMaximized; break;
    default: break;
    }
    windowState_ = state;
    restoreToMaximized_ =
        state == TWindowState::wsMinimized && (placement.Flags & WPF_RESTORETOMAXIMIZED) != 0;
    ApplyWindowState();
    SetVisible(placement.ShowCmd != SW_HIDE);
}

TMonitor TCustomForm::Monitor() const
{
    // Uses the normal rectangle, so a minimized or maximized form is looked up by the place it
    // returns to.
    return Screen().MonitorFromRect(NormalRect());
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (control == activeControl_) return;
    activeControl_ = control;
    if (control) {
        // Asks to be told when the control is freed; Notification then clears activeControl_.
        FreeNotification(control);
        if (Showing() && control->CanFocus()) control->SetFocus();
    }
}

// Records the active control without focusing it, unlike SetActiveControl. The form never becomes
// its own active control.
void TCustomForm::NoteActiveControl(TWinControl* control)
{
    if (control == activeControl_ || control == this) return;
    activeControl_ = control;
    if (control) FreeNotification(control);
}

void TCustomForm::BroadcastFocusChanged(TWinControl* focused)
{
    // Collects the form and everything on it, parents before children, before any control is told.
    // The loop goes by index because push_back may move the vector's storage.
    std::vector<TControl*> all{this};
    for (std::size_t i = 0; i < all.size(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(all[i]))
            for (int k = 0; k < w->ControlCount(); ++k) all.push_back(w->Controls(k));
    const TComponentWatch self(this);
    for (TControl* c : all) {
        // A FocusChanged handler may free the form; the rest of the list is then dropped.
        if (!self.Alive()) return;
        c->FocusChanged(focused);
    }
}

TControl* TCustomForm::ActiveDefaultButton() const
{
    // A focused button wins even if it is not the default one; the search in Tab order comes
    // second.
    if (activeControl_ && dynamic_cast<IButtonControl*>(activeControl_) && activeControl_->CanFocus())
        return activeControl_;
    for (TWinControl* c : TabOrderList()) {
        const auto* b = dynamic_cast<const IButtonControl*>(c);
        if (b && b->IsDefaultButton() && c->CanFocus()) return c;
    }
    return nullptr;
}

// Returns true when the key is used up. The caller may pass no focused control; the active control
// then stands in.
bool TCustomForm::ProcessDialogKey(std::uint16_t key, TShiftState shift, TWinControl* focused)
{
    if (shift.contains(TShiftStateItem::ssAlt)) return false;
    const bool ctrl = shift.contains(TShiftStateItem::ssCtrl);
    const bool shifted = shift.contains(TShiftStateItem::ssShift);
    if (!focused) focused = activeControl_;
    switch (key) {
    case VK_TAB:
        if (ctrl) {
            // Starts at the parent, since the focused control has already had the key and not
            // claimed it.
            TWinControl* start = focused && focused != this ? focused->Parent() : this;
            for (TWinControl* a = start; a; a = a->Parent())
                if (a->DialogKey(key, shift)) return true;
            return false;
        }
        // With the form itself focused there is no control to start from, so nullptr is passed.
        // Tab counts as handled whether or not the focus moves.
        SelectNext(focused == this ? nullptr : focused, !shifted, true);
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        if (!focused || focused == this || !focused->Parent()) return false;
        focused->Parent()->SelectNext(focused, key == VK_RIGHT || key == VK_DOWN, false);
        return true;
    case VK_RETURN:
    case VK_ESCAPE: {
        std::vector<TControl*> all;
        // Index 0 stands for the form, which is not in the list itself; index i looks at all[i -
        // 1]. A form with panel P and button B, and edit E on P, gives P, B, E.
        for (std::size_t i = 0; i <= all.size(); ++i) {
            const TWinControl* w = i == 0 ? this : dynamic_cast<const TWinControl*>(all[i - 1]);
            if (w)
                for (int k = 0; k < w->ControlCount(); ++k) all.push_back(w->Controls(k));
        }
        const TComponentWatch self(this);
        for (TControl* c : all) {
            // The form was freed by a DialogKey call, so the key counts as handled and no member
            // may be touched.
            if (!self.Alive()) return true;
            if (c->Visible() && c->Enabled() && c->DialogKey(key, shift)) return true;
        }
        // Tested only now, so controls are still offered Return and Escape with Ctrl or Shift
        // held.
        if (ctrl || shifted) return false;
        TControl* button = nullptr;
        if (key == VK_RETURN) {
            button = ActiveDefaultButton();
        } else {
            for (TWinControl* c : TabOrderList()) {
                const auto* b = dynamic_cast<const IButtonControl*>(c);
                if (b && b->IsCancelButton() && c->CanFocus()) {
                    button = c;
                    break;
                }
            }
        }
        if (!button) return false;
        // The click may close and free the form, so nothing of it is used afterwards.
        dynamic_cast<IButtonControl*>(button)->PerformClick();
        return true;
    }
    default: return false;
    }
}

void TCustomForm::AddHook(THookKind kind, TComponent* component, THook hook)
{
    hook.Component = component;
    hooks_[kind].push_back(std::move(hook));
    // The form needs no notice of its own end, so its own hooks are left out.
    if (component && component != this) FreeNotification(component);
}

void TCustomForm::AddCreateHook(TComponent* component, TNotifyEvent hook)
{
    AddHook(hkCreate, component, THook{component, std::move(hook), nullptr});
}

void TCustomForm::AddCloseQueryHook(TComponent* component, TCloseQueryEvent hook)
{
    AddHook(hkCloseQuery, component, THook{component, nullptr, std::move(hook)});
}

void TCustomForm::AddDestroyHook(TComponent* component, TNotifyEvent hook)
{
    AddHook(hkDestroy, component, THook{component, std::move(hook), nullptr});
}

void TCustomForm::RemoveHooks(TComponent* component)
{
    for (auto& list : hooks_)
        std::erase_if(list, [component](const THook& h) { return h.Component == component; });
}

// canClose selects the member to call: CloseQuery when given, else Notify. Each hook has only one
// of the two filled in, so it must be non-null for hkCloseQuery and null for the other kinds.
void TCustomForm::RunHooks(THookKind kind, bool* canClose)
{
    // A copy: a hook may add hooks or free a component with hooks.
    const std::vector<THook> list = hooks_[kind];
    const TComponentWatch self(this);
    for (const THook& h : list) {
        // Skips hooks whose component has left the live list since the copy was made. If a
        // component's first hook calls RemoveHooks, its second no longer runs. Hooks added during
        // the run wait for the next one.
        const auto& current = hooks_[kind];
        if (std::none_of(current.begin(), current.end(), [&h](const THook& c) { return c.Component == h.Component; }))
            continue;
        Guarded(h.Component, [&] {
            if (canClose)
                h.CloseQuery(this, *canClose);
            else
                h.Notify(this);
        });
        // Needed before the next round reads hooks_. Destroy hooks run while the form is already
        // being destroyed, so the watch does not cut them short.
        if (kind != hkDestroy && !self.Alive()) return;
    }
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    // Together with RemoveHooks this keeps the form from calling into a freed component.
    if (component == activeControl_) activeControl_ = nullptr;
    RemoveHooks(component);
}

TCustomForm* GetParentForm(const TControl* control)
{
    if (!control) return nullptr;
    while (control->Parent()) control = control->Parent();
    // A form passed in is its own result. If the topmost parent is not a form, the cast gives
    // nullptr.
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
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
        // OnShow runs before the window appears, so its changes are in place at first sight;
        // OnHide runs after the window has gone.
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
    // Set first, so that a show triggered while placing does not place the form again.
    positioned_ = true;
    // Centres over another form, or on the screen when there is none. A 320 by 240 form on a 1920
    // by 1080 screen goes to (800, 420); over a form at (100, 100) of 800 by 600 it goes to (340,
    // 280).
    auto centreOver = [this](const TControl* other) {
        if (other)
            SetBounds(other->Left() + (other->Width() - Width()) / 2, other->Top() + (other->Height() - Height()) / 2,
                      Width(), Height());
        else
            SetBounds((Screen().Width() - Width()) / 2, (Screen().Height() - Height()) / 2, Width(), Height());
    };
    TCustomForm* mainForm = Application().MainForm();
    // The main form cannot be centred over itself; it falls back to the screen.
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
    // Applies to every Position value, including those that leave the designed place alone.
    KeepOnScreen();
}

void TCustomForm::KeepOnScreen()
{
    const TRect wa = Monitor().WorkareaRect;
    int left = Left();
    int top = Top();
    // Right and bottom are corrected first, so left and top win for a form that is too large. In a
    // work area from 0 to 1920, a form 2000 wide at 100 moves to -80 and then to 0.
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
    // A result left from an earlier run would end the loop at once.
    modalResult_ = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    TCloseAction action = TCloseAction::caHide;
    // Undoes the modal state on every way out of the block, exceptions included. Hiding comes
    // first because Qt applies a new modality only to a window that is shown again.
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
            // Sleeps until events arrive, then checks again whether a result was set, the form was
            // hidden or the application is ending.
            while (modalResult_ == mrNone && Visible() && !Application().Terminated())
                loop.processEvents(QEventLoop::WaitForMoreEvents);
            // The form was hidden or the application is ending: the result is mrCancel, and
            // neither CloseQuery nor OnClose is asked.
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
            // Closing was refused, so the result is cleared and the form goes on waiting. Any
            // action other than caNone ends the modal run.
            modalResult_ = mrNone;
        }
    }
    // Copied first, because Release may free the form at once.
    const TModalResult result = modalResult_;
    if (action == TCloseAction::caFree) Release();
    return result;
}

void TCustomForm::Close()
{
    if (modal_) {
        // Only sets the result, keeping one already chosen; the loop in ShowModal then asks
        // CloseQuery and OnClose.
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return;
    // For the main form any action but caNone, even caFree or caMinimize, hides it and ends the
    // application.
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
    // The hooks run even after OnCloseQuery has refused, and share the same flag: each sees the
    // answer so far, and the last one to write it decides.
    RunHooks(hkCloseQuery, &canClose);
    return canClose;
}

void TCustomForm::Release()
{
    // QPointer becomes null when the widget is destroyed, so a posted call that arrives after that
    // does nothing. If the call cannot be posted, the form is freed right here.
    QPointer<QWidget> widget = Widget();
    if (!PostCall([widget] {
            if (widget) TComponent::Free(TControl::FromWidget(widget));
        }))
        TComponent::Free(this);
}

void TCustomForm::AfterConstruction()
{
    TWinControl::AfterConstruction();
    const int screenPPI = Screen().PixelsPerInch();
    if (scaled_ && pixelsPerInch_ > 0) {
        // The pixels given while the form was built are meant for the
        // density it was designed for.
        std::function<void(TControl*)> designed = [&](TControl* c) {
            // Marks every control with the design density, even when no scaling follows, so this
            // must come before ChangeScale.
            c->currentPPI_ = pixelsPerInch_;
            if (auto* w = dynamic_cast<TWinControl*>(c))
                for (TControl* child : w->controls_) designed(child);
        };
        designed(this);
        if (pixelsPerInch_ != screenPPI) {
            // A form designed for 96 on a screen of 144 is scaled by 144 / 96 = 1.5.
            ChangeScale(screenPPI, pixelsPerInch_);
            pixelsPerInch_ = screenPPI;
        }
    }
    // Comes after scaling, so each Loaded sees final sizes, and before OnCreate, so handlers find
    // the components complete.
    EndLoading();
    DoCreate();
    RunHooks(hkCreate, nullptr);
    // Showing was held back while loading; a form made visible meanwhile appears now.
    if (Visible()) UpdateShowing();
}

void TCustomForm::BeforeDestruction()
{
    // The reverse of creation: hooks first, then OnDestroy, then the base class, so components act
    // while the form is still whole.
    RunHooks(hkDestroy, nullptr);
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

// The handler may change action; without one it stays as the caller set it, caHide in both Close
// and ShowModal.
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
    // The window's close button takes the same path as the program, so a modal form gets mrCancel
    // and the usual questions are asked.
    Close();
}

}  // namespace vxl::ui
