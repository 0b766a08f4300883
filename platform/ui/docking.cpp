/*
 * Keeps the records behind docking and carries out the moves between dock sites and floating
 * windows. Shared tables tie controls to their host site and to the float windows made for them,
 * and list the living sites. ManualDock is the central path: it asks the target, takes the control
 * out of where it sits, then docks or floats it; a drag that passed its threshold ends in the same
 * call. The tables hold bare pointers, so a site leaves them in its destructor and a control
 * through ForgetDockedControl.
 */
#include "platform/ui/docking.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "platform/ui/forms.h"
#include "platform/ui/mouse.h"

namespace vxl::ui {

struct TDockAccess {
    static void Remove(TDockSite* site, const TControl* control)
    {
        auto& clients = site->clients_;
        clients.erase(std::remove(clients.begin(), clients.end(), control), clients.end());
    }
    static void Removed(TDockSite* site, TControl* control) { site->DoRemoveDockClient(control); }
};

namespace {

std::unordered_map<const TControl*, TDockSite*>& Hosts()
{
    static std::unordered_map<const TControl*, TDockSite*> hosts;
    return hosts;
}

std::vector<TDockSite*>& Sites()
{
    static std::vector<TDockSite*> sites;
    return sites;
}

// Float windows made for controls that are not forms, by their control.
std::unordered_map<const TControl*, TForm*>& FloatForms()
{
    static std::unordered_map<const TControl*, TForm*> forms;
    return forms;
}

struct TDockDrag {
    TControl* control = nullptr;
    TPoint start{};
    int threshold = DefaultDragThreshold;
    bool dragging = false;
};

TDockDrag& Drag()
{
    static TDockDrag drag;
    return drag;
}

TRect ScreenRect(const TControl* control)
{
    const TPoint topLeft = control->Parent() || !control->Widget()
                               ? control->ClientToScreen({0, 0})
                               : TPoint{control->Left(), control->Top()};
    return Rect(topLeft.X, topLeft.Y, topLeft.X + control->Width(), topLeft.Y + control->Height());
}

void FreeFloatForm(const TControl* control)
{
    const auto it = FloatForms().find(control);
    if (it == FloatForms().end()) return;
    TForm* form = it->second;
    FloatForms().erase(it);
    TComponent::Free(form);
}

// Takes control out of its host site: the site hears of it before and after.
void Undock(TControl* control)
{
    const auto it = Hosts().find(control);
    if (it == Hosts().end()) {
        if (FloatForms().count(control)) {
            // The control is moved out before the form is freed, so the form does not go while
            // still holding it.
            control->SetParent(nullptr);
            FreeFloatForm(control);
        }
        return;
    }
    TDockSite* host = it->second;
    host->UndockClient(control);
    // Erased by key, because UndockClient is overridable and may have changed the table. With the
    // records gone before the parent changes, notifications raised by that change no longer reach
    // the old site.
    Hosts().erase(control);
    TDockAccess::Remove(host, control);
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->SetParent(nullptr);
        form->Widget()->setParent(nullptr, Qt::Window);
    } else {
        control->SetParent(nullptr);
    }
    TDockAccess::Removed(host, control);
}

void Float(TControl* control, const TRect& rect)
{
    const TRect r = rect.Width() > 0 && rect.Height() > 0 ? rect : ScreenRect(control);
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        // QWidget::setParent hides a widget, so a form that counts as visible has to be shown
        // again after Undock.
        if (form->Visible()) form->Widget()->show();
        return;
    }
    auto* host = new TForm(control->Owner());
    // Undock finds the float window through this entry and frees it when the control moves on.
    FloatForms()[control] = host;
    host->SetCaption(control->Caption());
    host->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    control->SetParent(host);
    control->SetAlign(TAlign::alClient);
    host->Show();
}

}  // namespace

TDockSite::TDockSite(TWinControl* site) : site_(site)
{
    Sites().push_back(this);
}

TDockSite::~TDockSite()
{
    Sites().erase(std::remove(Sites().begin(), Sites().end(), this), Sites().end());
    // The clients keep their parent; only the records naming this site go, so HostDockSite cannot
    // return a dead site.
    for (TControl* c : clients_) Hosts().erase(c);
}

bool TDockSite::CanDockClient(TControl* client) const
{
    return enabled_ && client != site_;
}

void TDockSite::DockOver(TControl*, TPoint, TRect&) {}

void TDockSite::DockClient(TControl* client, const TRect& dockRect)
{
    Dock(client, dockRect);
}

void TDockSite::UndockClient(TControl*) {}

void TDockSite::DockNotification(TControl*, TDockNotifyKind) {}

void TDockSite::Dock(TControl* client, const TRect& dockRect)
{
    // Docking the same client twice keeps one entry. The host is recorded before placement, so an
    // override of DoAddDockClient already sees it through HostDockSite.
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
    Hosts()[client] = this;
    DoAddDockClient(client, dockRect);
}

void TDockSite::DoAddDockClient(TControl* client, const TRect& dockRect)
{
    // With the site's client origin at screen (200, 100), a dockRect starting at (250, 130) puts
    // the client at (50, 30); its size is kept.
    const TPoint origin = site_->ScreenToClient({dockRect.Left, dockRect.Top});
    client->SetParent(site_);
    client->SetBounds(origin.X, origin.Y, dockRect.Width(), dockRect.Height());
}

void TDockSite::DoRemoveDockClient(TControl*) {}

TDockSite* HostDockSite(const TControl* control)
{
    const auto it = Hosts().find(control);
    return it == Hosts().end() ? nullptr : it->second;
}

bool ManualDock(TControl* control, TDockSite* target, const TRect& dockRect)
{
    // Refusals are settled before Undock, so a false result leaves the control where it was.
    // Docking into the present host counts as refused.
    if (target && (HostDockSite(control) == target || !target->CanDockClient(control))) return false;
    Undock(control);
    if (!target) {
        Float(control, dockRect);
        return true;
    }
    TRect rect = dockRect.Width() > 0 || dockRect.Height() > 0 ? dockRect : ScreenRect(control);
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        // A form docks as a plain child window.
        form->Widget()->setParent(target->SiteControl()->Widget(), Qt::Widget);
    }
    try {
        target->DockClient(control, rect);
    } catch (...) {
        // When DockClient throws, no record of this target stays behind, and a form left without a
        // host becomes a window again.
        if (HostDockSite(control) == target) {
            Hosts().erase(control);
            TDockAccess::Remove(target, control);
        }
        if (!HostDockSite(control)) {
            if (auto* form = dynamic_cast<TCustomForm*>(control)) {
                form->SetParent(nullptr);
                form->Widget()->setParent(nullptr, Qt::Window);
            }
        }
        throw;
    }
    return true;
}

TDockSite* FindDockSite(TControl* client, TPoint pos)
{
    // Walks from the innermost control outwards, so a nested site wins over the one around it, and
    // a site that refuses the client is passed over for an outer one.
    for (TControl* c = FindDragTarget(pos, false); c; c = c->Parent()) {
        for (TDockSite* site : Sites())
            if (site->SiteControl() == c && site->CanDockClient(client)) return site;
    }
    return nullptr;
}

void BeginDockDrag(TControl* control, TPoint pos, bool immediate, int threshold)
{
    Drag() = {control, pos, threshold < 0 ? DefaultDragThreshold : threshold, false};
    if (immediate) DockDragMove(pos);
}

void DockDragMove(TPoint pos)
{
    TDockDrag& drag = Drag();
    if (!drag.control || drag.dragging) return;
    // Either axis is enough: pressed at (100, 100) with threshold 5, (104, 97) is still a press
    // and (105, 100) starts the drag, which then stays on even if the pointer returns.
    if (std::abs(pos.X - drag.start.X) >= drag.threshold || std::abs(pos.Y - drag.start.Y) >= drag.threshold ||
        drag.threshold == 0) {
        drag.dragging = true;
    }
}

void DockDragEnd(TPoint pos)
{
    TDockDrag drag = Drag();
    // Cleared before anything is docked, so code called from there sees no drag pending and may
    // begin a new one.
    Drag() = {};
    if (!drag.control || !drag.dragging) return;
    TDockSite* target = FindDockSite(drag.control, pos);
    if (target == HostDockSite(drag.control)) return;
    TRect rect = ScreenRect(drag.control);
    rect = Rect(pos.X, pos.Y, pos.X + rect.Width(), pos.Y + rect.Height());
    if (target) target->DockOver(drag.control, pos, rect);
    ManualDock(drag.control, target, rect);
}

void CancelDockDrag()
{
    Drag() = {};
}

bool DockDragPending()
{
    return Drag().control != nullptr;
}

bool DockDragging()
{
    return Drag().dragging;
}

void DockedControlChanged(TControl* control, TDockNotifyKind kind)
{
    if (Hosts().empty()) return;
    if (TDockSite* host = HostDockSite(control)) host->DockNotification(control, kind);
}

void ForgetDockedControl(const TControl* control)
{
    // Drops the bare pointers to a control that is going, without calling the site's hooks. A
    // leftover entry could later match a new control created at the same address.
    if (Drag().control == control) Drag() = {};
    const auto it = Hosts().find(control);
    if (it != Hosts().end()) {
        TDockAccess::Remove(it->second, control);
        Hosts().erase(it);
    }
    FloatForms().erase(control);
}

}  // namespace vxl::ui
