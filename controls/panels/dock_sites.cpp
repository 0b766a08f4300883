#include "controls/panels/dock_sites.h"

#include <algorithm>

#include "controls/panels/glyphs.h"
#include "controls/panels/panel.h"

namespace vxl {

TRzPanelDockManager::TRzPanelDockManager(TRzCustomPanel* DockSite) : FPanel(DockSite)
{
    FFont.SetName("Verdana");
    FFont.SetSize(8);
}

TRzPanelDockManager::~TRzPanelDockManager() = default;

bool TRzPanelDockManager::GrabberOnLeft() const
{
    return FPanel->Align() == ui::TAlign::alTop || FPanel->Align() == ui::TAlign::alBottom;
}

void TRzPanelDockManager::InsertControl(ui::TControl* Control)
{
    if (!Control || std::find(FClients.begin(), FClients.end(), Control) != FClients.end()) return;
    FClients.push_back(Control);
    FPanel->Realign();
    FPanel->Invalidate();
}

void TRzPanelDockManager::RemoveControl(ui::TControl* Control)
{
    const auto it = std::find(FClients.begin(), FClients.end(), Control);
    if (it == FClients.end()) return;
    FClients.erase(it);
    FPanel->Realign();
    FPanel->Invalidate();
}

void TRzPanelDockManager::AdjustDockRect(ui::TControl*, ui::TRect& ARect) const
{
    if (GrabberOnLeft())
        ARect.Left += FGrabberSize;
    else
        ARect.Top += FGrabberSize;
}

void TRzPanelDockManager::AdjustClients(const ui::TRect& Rect)
{
    // Controls side by side across a panel aligned to the top or bottom,
    // one above the other otherwise; each strip an equal share.
    FStrips.clear();
    const int n = static_cast<int>(FClients.size());
    if (n == 0) return;
    const bool across = GrabberOnLeft();
    const int extent = across ? Rect.Width() : Rect.Height();
    for (int i = 0; i < n; ++i) {
        const int from = extent * i / n;
        const int to = extent * (i + 1) / n;
        ui::TRect strip = across ? ui::Rect(Rect.Left + from, Rect.Top, Rect.Left + to, Rect.Bottom)
                                 : ui::Rect(Rect.Left, Rect.Top + from, Rect.Right, Rect.Top + to);
        FStrips.push_back(strip);
        AdjustDockRect(FClients[i], strip);
        FClients[i]->SetBounds(strip.Left, strip.Top, std::max(strip.Width(), 0), std::max(strip.Height(), 0));
    }
}

void TRzPanelDockManager::PaintDockFrame(ui::TCanvas& Canvas, ui::TControl* Control, const ui::TRect& ARect)
{
    const std::string text = Control->Caption();
    Canvas.Font().Assign(FFont);
    auto* windowed = dynamic_cast<ui::TWinControl*>(Control);
    const bool active = !windowed || windowed->Focused();
    Canvas.Brush().Color = active ? ui::clActiveCaption : ui::clInactiveCaption;
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    Canvas.Font().SetColor(active ? ui::clCaptionText : ui::clInactiveCaptionText);
    ui::TRect r;
    ui::TRect glyph;
    if (GrabberOnLeft()) {
        r = ui::Rect(ARect.Left, ARect.Top, ARect.Left + FGrabberSize, ARect.Bottom);
        Canvas.FillRect(r);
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
        glyph = ui::Rect(ARect.Left + 1, ARect.Top + 1, ARect.Left + FGrabberSize - 2, ARect.Top + 12);
    } else {
        r = ui::Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + FGrabberSize);
        Canvas.FillRect(r);
        Canvas.Brush().Style = ui::TBrushStyle::bsClear;
        Canvas.TextRect(r, r.Left + 2, r.Top, text);
        glyph = ui::Rect(ARect.Right - FGrabberSize - 1, ARect.Top + 1, ARect.Right - 2, ARect.Top + 12);
    }
    // No face of the system carries the close symbol as a character: the
    // glyph is drawn.
    DrawCloseGlyph(Canvas, glyph, Canvas.Font().Color(), 1.0f);
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
}

void TRzPanelDockManager::PaintSite(ui::TCanvas& Canvas)
{
    if (!FPanel->ShowDockClientCaptions()) return;
    for (std::size_t i = 0; i < FClients.size() && i < FStrips.size(); ++i)
        if (FClients[i]->Visible()) PaintDockFrame(Canvas, FClients[i], FStrips[i]);
}

}  // namespace vxl
