#pragma once
// The dock manager of dock-site panels: every control docked into the panel
// gets a strip of its own, less a grabber of 14 pixels (on the left of the
// control in a panel aligned to the top or bottom, on top of it otherwise)
// that shows the control's caption and a close glyph.
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"

namespace vxl {

class TRzCustomPanel;

class TRzPanelDockManager {
public:
    explicit TRzPanelDockManager(TRzCustomPanel* DockSite);
    ~TRzPanelDockManager();
    TRzPanelDockManager(const TRzPanelDockManager&) = delete;
    TRzPanelDockManager& operator=(const TRzPanelDockManager&) = delete;

    int GrabberSize() const { return FGrabberSize; }
    const ui::TFont& Font() const { return FFont; }

    // A control docks into (or leaves) the panel.
    void InsertControl(ui::TControl* Control);
    void RemoveControl(ui::TControl* Control);
    const std::vector<ui::TControl*>& DockClients() const { return FClients; }

    // The rectangle of a docked control less its grabber.
    void AdjustDockRect(ui::TControl* Control, ui::TRect& ARect) const;
    // Places the docked controls in the panel's client area (Rect).
    void AdjustClients(const ui::TRect& Rect);
    // The grabber of one docked control whose whole strip is ARect.
    void PaintDockFrame(ui::TCanvas& Canvas, ui::TControl* Control, const ui::TRect& ARect);
    // Every grabber.
    void PaintSite(ui::TCanvas& Canvas);

private:
    bool GrabberOnLeft() const;

    TRzCustomPanel* FPanel;
    ui::TFont FFont;
    int FGrabberSize = 14;
    std::vector<ui::TControl*> FClients;
    // The strip of each docked control, as last placed.
    std::vector<ui::TRect> FStrips;
};

}  // namespace vxl
