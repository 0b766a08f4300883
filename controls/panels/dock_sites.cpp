/*
 * Shares a dock panel's area among its visible docked controls and draws and hit-tests the grabber
 * of each. Strips cuts a rectangle into one piece per control, and placing, painting and
 * hit-testing all start from it, so nothing is cached and no layout can go stale. AdjustClients
 * takes its rectangle from the caller, while PaintSite and ClientAtGrabber ask the panel for
 * DockClientRect; the grabbers line up with the controls only while both describe the same area.
 * An application-wide event filter asks for a repaint when activity inside the panel may have
 * changed which control is active.
 */
#include "controls/panels/dock_sites.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "controls/panels/glyphs.h"
#include "controls/panels/panel.h"

namespace vxl {

namespace {

// Watches the widgets inside the panel (the docked controls and their
// children): a mouse press or a focus change there invalidates the panel.
// The panel's own presses are its MouseDown's business.
class TActivationWatch : public QObject {
public:
    // The filter sits on the application object because the docked widgets and their children come
    // and go; Qt drops it by itself when this object is destroyed.
    explicit TActivationWatch(TRzCustomPanel* Panel) : FPanel(Panel)
    {
        if (QCoreApplication* app = QApplication::instance()) app->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Events of the whole application pass through here, so the type is tested first and the
        // rest leave at once.
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return false;
        }
        // The static_cast below is valid only for widgets, and other objects receive events too.
        if (!Watched->isWidgetType()) return false;
        QWidget* site = FPanel->Widget();
        const auto* target = static_cast<QWidget*>(Watched);
        if (target != site && site->isAncestorOf(target)) FPanel->Invalidate();
        // False lets the event go on to its widget; the watch only observes.
        return false;
    }

private:
    TRzCustomPanel* FPanel;
};

}  // namespace

// The manager and its watch both keep the bare panel pointer, so the panel has to outlive them.
TRzPanelDockManager::TRzPanelDockManager(TRzCustomPanel* DockSite)
    : FPanel(DockSite), FActivationWatch(std::make_unique<TActivationWatch>(DockSite))
{
    FFont.SetName("Verdana");
    FFont.SetSize(8);
}

// Defined here because the header only forward-declares QObject, and the unique_ptr needs the
// complete type to delete the watch.
TRzPanelDockManager::~TRzPanelDockManager() = default;

bool TRzPanelDockManager::GrabberOnLeft() const
{
    return FPanel->Align() == ui::TAlign::alTop || FPanel->Align() == ui::TAlign::alBottom;
}

void TRzPanelDockManager::InsertControl(ui::TControl*)
{
    FPanel->Realign();
    FPanel->Invalidate();
}

void TRzPanelDockManager::RemoveControl(ui::TControl*)
{
    FPanel->Realign();
    FPanel->Invalidate();
}

// Moves one edge only and does not clamp: a strip 10 pixels wide comes out 4 pixels below zero,
// which AdjustClients turns into width 0.
void TRzPanelDockManager::AdjustDockRect(ui::TControl*, ui::TRect& ARect) const
{
    if (GrabberOnLeft())
        ARect.Left += FGrabberSize;
    else
        ARect.Top += FGrabberSize;
}

std::vector<TRzPanelDockManager::TStrip> TRzPanelDockManager::Strips(const ui::TRect& Rect) const
{
    std::vector<ui::TControl*> shown;
    for (ui::TControl* c : FPanel->DockClients())
        if (c->Visible()) shown.push_back(c);
    std::vector<TStrip> strips;
    const int n = static_cast<int>(shown.size());
    const bool across = GrabberOnLeft();
    const int extent = across ? Rect.Width() : Rect.Height();
    for (int i = 0; i < n; ++i) {
        // Computing both edges from the whole extent spreads the rounding and leaves no gaps: 100
        // pixels for three controls give 0-33, 33-66 and 66-100. With no visible control the loop
        // never runs, so n is never a zero divisor.
        const int from = extent * i / n;
        const int to = extent * (i + 1) / n;
        strips.push_back({shown[i], across ? ui::Rect(Rect.Left + from, Rect.Top, Rect.Left + to, Rect.Bottom)
                                           : ui::Rect(Rect.Left, Rect.Top + from, Rect.Right, Rect.Top + to)});
    }
    return strips;
}

void TRzPanelDockManager::AdjustClients(const ui::TRect& Rect)
{
    for (TStrip& s : Strips(Rect)) {
        AdjustDockRect(s.Control, s.Rect);
        s.Control->SetBounds(s.Rect.Left, s.Rect.Top, std::max(s.Rect.Width(), 0), std::max(s.Rect.Height(), 0));
    }
}

ui::TRect TRzPanelDockManager::GrabberRect(const ui::TRect& Strip) const
{
    return GrabberOnLeft() ? ui::Rect(Strip.Left, Strip.Top, Strip.Left + FGrabberSize, Strip.Bottom)
                           : ui::Rect(Strip.Left, Strip.Top, Strip.Right, Strip.Top + FGrabberSize);
}

ui::TRect TRzPanelDockManager::CloseGlyphRect(const ui::TRect& Strip) const
{
    // With a grabber of 14, a strip starting at (0, 0) has its left-hand glyph from 1 to 12 both
    // ways; a strip ending at x = 100 has its top glyph from 85 to 98.
    return GrabberOnLeft() ? ui::Rect(Strip.Left + 1, Strip.Top + 1, Strip.Left + FGrabberSize - 2, Strip.Top + 12)
                           : ui::Rect(Strip.Right - FGrabberSize - 1, Strip.Top + 1, Strip.Right - 2, Strip.Top + 12);
}

ui::TControl* TRzPanelDockManager::ClientAtGrabber(int X, int Y, bool& OnClose) const
{
    // Cleared first so that a miss, which returns nullptr, also reports false.
    OnClose = false;
    const ui::TPoint p{X, Y};
    for (const TStrip& s : Strips(FPanel->DockClientRect())) {
        if (!GrabberRect(s.Rect).Contains(p)) continue;
        OnClose = CloseGlyphRect(s.Rect).Contains(p);
        return s.Control;
    }
    return nullptr;
}

void TRzPanelDockManager::PaintDockFrame(ui::TCanvas& Canvas, ui::TControl* Control, const ui::TRect& ARect)
{
    const std::string text = Control->Caption();
    Canvas.Font().Assign(FFont);
    auto* windowed = dynamic_cast<ui::TWinControl*>(Control);
    // A control without a window of its own cannot be asked for the focus and is shown as active.
    const bool active = !windowed || windowed->Focused();
    Canvas.Brush().Color = active ? ui::clActiveCaption : ui::clInactiveCaption;
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    Canvas.Font().SetColor(active ? ui::clCaptionText : ui::clInactiveCaptionText);
    ui::TRect r;
    if (GrabberOnLeft()) {
        r = GrabberRect(ARect);
        Canvas.FillRect(r);
        // The rotated font replaces the canvas font for the caption only. The copy is put back
        // afterwards because the close glyph below takes its colour from the canvas font.
        ui::TFont saved;
        saved.Assign(Canvas.Font());
        Canvas.Font().Assign(CreateRotatedFont(FFont, 90));
        Canvas.Font().SetColor(ui::clCaptionText);
        // The caption's baseline runs up the grabber, 2 pixels inside its
        // right edge, from 3 pixels above its bottom.
        const int ascent = Canvas.GetTextMetrics().tmAscent;
        Canvas.Brush().Style = ui::TBrushStyle::bsClear;
        Canvas.TextRect(r, r.Right - 2 - ascent, r.Bottom - 3, text);
        Canvas.Font().Assign(saved);
    } else {
        r = GrabberRect(ARect);
        Canvas.FillRect(r);
        Canvas.Brush().Style = ui::TBrushStyle::bsClear;
        Canvas.TextRect(r, r.Left + 2, r.Top, text);
    }
    // No face of the system carries the close symbol as a character: the
    // glyph is drawn.
    DrawCloseGlyph(Canvas, CloseGlyphRect(ARect), Canvas.Font().Color(), 1.0f);
    // Both caption branches leave the brush clear, so it is made solid again for whatever is
    // painted next.
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
}

void TRzPanelDockManager::PaintSite(ui::TCanvas& Canvas)
{
    if (!FPanel->ShowDockClientCaptions()) return;
    for (const TStrip& s : Strips(FPanel->DockClientRect())) PaintDockFrame(Canvas, s.Control, s.Rect);
}

}  // namespace vxl
