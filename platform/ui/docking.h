#pragma once
// Docking: a control can be docked into a dock site (a windowed control that
// takes other controls in), dragged out of it again, or undocked to float in
// a window of its own.
//
// A dock site derives from TDockSite beside its control class. Docking a
// control into it calls DockClient (whose default adds the control through
// Dock and DoAddDockClient); taking a control out calls UndockClient while
// the control still sits there and DoRemoveDockClient once it has left.
// While a control is docked, a change of its text or of its visibility
// reaches the site's DockNotification.
//
// A drag starts with BeginDockDrag on a mouse press; unless immediate it
// becomes a drag only once the pointer has moved past the threshold, and a
// release before that is no drag at all. Releasing over an accepting dock
// site docks the control there; elsewhere the control floats.
#include <cstdint>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/types.h"

namespace vxl::ui {

enum class TDockNotifyKind : std::uint8_t { dnTextChanged, dnVisibleChanged };

// Pixels the pointer moves, in either direction, before a press becomes a drag.
inline constexpr int DefaultDragThreshold = 5;

class TDockSite {
public:
    explicit TDockSite(TWinControl* site);
    virtual ~TDockSite();
    TDockSite(const TDockSite&) = delete;
    TDockSite& operator=(const TDockSite&) = delete;

    TWinControl* SiteControl() const { return site_; }
    // Only an enabled dock site takes controls in.
    bool DockSiteEnabled() const { return enabled_; }
    void SetDockSiteEnabled(bool value) { enabled_ = value; }
    const std::vector<TControl*>& DockClients() const { return clients_; }

    // Whether client may dock here.
    virtual bool CanDockClient(TControl* client) const;
    // The rectangle (screen coordinates) the client would take when dropped
    // at pos; dockRect comes in as the client's own screen rectangle.
    virtual void DockOver(TControl* client, TPoint pos, TRect& dockRect);
    // Takes client in; dockRect is in screen coordinates.
    virtual void DockClient(TControl* client, const TRect& dockRect);
    // client is about to leave the site.
    virtual void UndockClient(TControl* client);
    // client's text or visibility changed while docked here.
    virtual void DockNotification(TControl* client, TDockNotifyKind kind);

protected:
    // Adds client to the dock clients and places it (DoAddDockClient).
    void Dock(TControl* client, const TRect& dockRect);
    // Places a docking client: by default it becomes a child of the site.
    virtual void DoAddDockClient(TControl* client, const TRect& dockRect);
    // client has left the site.
    virtual void DoRemoveDockClient(TControl* client);

private:
    friend struct TDockAccess;

    TWinControl* site_;
    bool enabled_ = false;
    std::vector<TControl*> clients_;
};

// The dock site control is docked into, or nullptr.
TDockSite* HostDockSite(const TControl* control);

// Docks control into target, taking it out of its current site first; with
// no target it floats: a form becomes a window of its own again, any other
// control is put into a float window of its own. dockRect (screen
// coordinates) is the place it is given. Returns false when target refuses it.
bool ManualDock(TControl* control, TDockSite* target, const TRect& dockRect = {});

// The accepting dock site at the screen point, for client, or nullptr.
TDockSite* FindDockSite(TControl* client, TPoint pos);

// Dragging a control to dock it somewhere else. The drag takes the mouse
// capture once it starts and ends on release (DockDragEnd) or cancel.
void BeginDockDrag(TControl* control, TPoint pos, bool immediate, int threshold = DefaultDragThreshold);
// The pointer moved to pos (screen coordinates).
void DockDragMove(TPoint pos);
// The button went up at pos: drop (or, before the threshold, nothing).
void DockDragEnd(TPoint pos);
void CancelDockDrag();
// A press is pending or a drag is running.
bool DockDragPending();
// The pointer has passed the threshold.
bool DockDragging();

// Called by controls: control's text or visibility changed, or it goes.
void DockedControlChanged(TControl* control, TDockNotifyKind kind);
void ForgetDockedControl(const TControl* control);

}  // namespace vxl::ui
