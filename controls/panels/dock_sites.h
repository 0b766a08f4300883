#pragma once
// The dock manager of dock-site panels: every control docked into the panel
// gets a strip of its own, less a grabber of 14 pixels (on the left of the
// control in a panel aligned to the top or bottom, on top of it otherwise)
// that shows the control's caption and a close glyph.
#include <memory>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"

class QObject;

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

    // A control has docked into (or left) the panel: lay the clients out
    // again. The clients are the panel's dock clients that are visible.
    void InsertControl(ui::TControl* Control);
    void RemoveControl(ui::TControl* Control);

    // The rectangle of a docked control less its grabber.
    void AdjustDockRect(ui::TControl* Control, ui::TRect& ARect) const;
    // Places the docked controls in the panel's client area (Rect).
    void AdjustClients(const ui::TRect& Rect);
    // The grabber of one docked control whose whole strip is ARect.
    void PaintDockFrame(ui::TCanvas& Canvas, ui::TControl* Control, const ui::TRect& ARect);
    // Every grabber.
    void PaintSite(ui::TCanvas& Canvas);
    // The docked control whose grabber holds (X, Y) in panel coordinates, or
    // nullptr; OnClose tells whether the point is on its close glyph.
    ui::TControl* ClientAtGrabber(int X, int Y, bool& OnClose) const;

private:
    struct TStrip {
        ui::TControl* Control;
        ui::TRect Rect;
    };
    bool GrabberOnLeft() const;
    // Each visible client's whole strip of Rect: side by side across a
    // panel aligned to the top or bottom, one above the other otherwise.
    std::vector<TStrip> Strips(const ui::TRect& Rect) const;
    ui::TRect GrabberRect(const ui::TRect& Strip) const;
    ui::TRect CloseGlyphRect(const ui::TRect& Strip) const;

    TRzCustomPanel* FPanel;
    ui::TFont FFont;
    int FGrabberSize = 14;
    // Repaints the panel when a docked control is pressed or gains or loses
    // the focus, so each grabber shows whether its control is active.
    std::unique_ptr<QObject> FActivationWatch;
};

}  // namespace vxl
