/*
 * Saves, re-centres, judges and rolls back a chart while it is laid on an image. An alignment
 * takes a TChartSettings and a TAlignmentSnapshot first, then works inside ReportingErrors, which
 * turns an exception into false so that the restoring code after it still runs. Settings go back
 * before the snapshot, because the snapshot's Restore ends by drawing the chart and needs the old
 * scale and turn by then. RecentreAlignedChart finishes the laying, and AlignmentAccepted tests
 * the resulting plate.
 */
#include "catalogs/astrometry/chart_alignment.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "catalogs/astrometry/astrometry.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace vxl {

TChartSettings TChartSettings::Of(const TAstrometry& Ast) {
    const TChartBuilder& cb = *Ast.ChartBuilder();
    TChartSettings s;
    s.MidX = cb.MidX();
    s.MidY = cb.MidY();
    s.FieldOfViewH = Ast.FieldOfViewH;
    s.FieldOfViewV = Ast.FieldOfViewV;
    s.XCenter = cb.XCenter();
    s.YCenter = cb.YCenter();
    s.LastChartAngle = cb.LastChartAngle();
    s.DegreesPerSide = cb.DegreesPerSide();
    s.Rotation = cb.Rotation();
    return s;
}

// Redraw is off while the values are a mix of old and new, and is left on at the end whatever it
// was before.
void TChartSettings::Restore(TAstrometry& Ast) const {
    TChartBuilder& cb = *Ast.ChartBuilder();
    cb.SetAllowRedraw(false);
    cb.SetTranslateX(0);
    cb.SetTranslateY(0);
    cb.SetMidX(MidX);
    cb.SetMidY(MidY);
    Ast.FieldOfViewH = FieldOfViewH;
    Ast.FieldOfViewV = FieldOfViewV;
    cb.SetXCenter(XCenter);
    cb.SetYCenter(YCenter);
    cb.SetLastChartAngle(LastChartAngle);
    cb.SetDegreesPerSide(DegreesPerSide);
    cb.SetRotation(Rotation);
    cb.SetAllowRedraw(true);
}

std::vector<TChartObj> ChartObjectsOf(const TChartBuilder& Chart) {
    std::vector<TChartObj> out;
    out.reserve(Chart.ChartList().size());
    for (const auto& co : Chart.ChartList()) out.push_back(*co);
    return out;
}

void ClearChartPlacement(TChartBuilder& Chart, TAstrometricReductions& Red) {
    Chart.SetScaleType(TScaleType::stNone);
    Chart.SetTranslateX(0);
    Chart.SetTranslateY(0);
    Red.ImageAngle = 0;
    Red.ImageScaleX = 0;
    Red.ImageScaleY = 0;
}

// Keeping the previous cursor lets these nest: an inner one gives back the hourglass that an outer
// one set.
THourGlass::THourGlass() : FSaved(ui::Screen().Cursor()) { ui::Screen().SetCursor(ui::crHourGlass); }
THourGlass::~THourGlass() { ui::Screen().SetCursor(FSaved); }

bool ReportingErrors(const std::function<bool()>& Body) {
    try {
        return Body();
    } catch (const std::exception& e) {
        ReportAlignmentError(e.what());
    } catch (...) {
        ReportAlignmentError("an unknown error");
    }
    return false;
}

TAlignmentSnapshot::TAlignmentSnapshot(const TAstrometry& Ast) {
    const TChartBuilder& cb = *Ast.ChartBuilder();
    FChartList = ChartObjectsOf(cb);
    FCenterRA = cb.ChartCenterRA();
    FCenterDC = cb.ChartCenterDC();
    FPositions = cb.Positions();
    FChartPlate = cb.ChartPlateConstants();
    FFocalLength = cb.ObserverFocalLength();
    FReductions.CopyData(Ast.Reductions());
}

// The list is empty and then partly filled on the way, so redraw is held off and its former state
// put back before the single drawing at the end. Without the clearing, the saved objects would be
// added to those the alignment left.
void TAlignmentSnapshot::Restore(TAstrometry& Ast) const {
    TChartBuilder& cb = *Ast.ChartBuilder();
    const bool redraw = cb.AllowRedraw();
    cb.SetAllowRedraw(false);
    cb.ClearChartList();
    for (const TChartObj& co : FChartList) cb.AppendToChartList(co);
    cb.SetChartCenterRA(FCenterRA);
    cb.SetChartCenterDC(FCenterDC);
    cb.SetPositions(FPositions);
    cb.SetChartPlateConstants(FChartPlate);
    cb.SetObserverFocalLength(FFocalLength);
    Ast.Reductions().CopyData(FReductions);
    cb.SetAllowRedraw(redraw);
    cb.DrawChart(true);
}

namespace {

// The sky at the chart picture's centre pixel.
bool ReadChartCentre(const TChartBuilder& cb, double& RA, double& DC) {
    const ui::TControl* pic = cb.ChartImage();
    if (!pic) return false;
    // The halves are whole pixels: a picture 801 wide is read at column 400.
    return cb.GetChartCursorRADec(pic->Width() / 2, pic->Height() / 2, RA, DC) && std::isfinite(RA) &&
           std::isfinite(DC);
}

void SolvePlate(TAstrometry& Ast) {
    Ast.Reductions().UpdateArray();
    Ast.CleanBadResiduals2();
    LetInterfaceBreathe();
}

}  // namespace

// Works in passes: the first solution gives a provisional centre, the chart is rebuilt there if it
// had moved far, and the chart plate solved for that centre gives the final one.
bool RecentreAlignedChart(TAstrometry& Ast, std::int32_t ShiftDivisor) {
    TChartBuilder& cb = *Ast.ChartBuilder();
    if (cb.Positions().empty() || !cb.ChartImage()) return false;
    cb.SetRotation(cb.Rotation() + cb.LastChartAngle());
    SolvePlate(Ast);
    cb.GetChartPlateConstants(cb.ChartCenterRA(), cb.ChartCenterDC());
    LetInterfaceBreathe();
    double ra = 0, dc = 0;
    if (!ReadChartCentre(cb, ra, dc)) return false;
    LetInterfaceBreathe();
    cb.SetChartCenterRA(ra);
    cb.SetChartCenterDC(dc);
    cb.GetChartPlateConstants(ra, dc);
    LetInterfaceBreathe();
    std::vector<TPositionRec> positions = cb.Positions();
    positions[0].RA20 = ra;
    positions[0].DC20 = dc;
    cb.SetPositions(std::move(positions));

    const ui::TControl& pic = *cb.ChartImage();
    // With ShiftDivisor 20, a picture of 800 by 600 tolerates a shift of up to 40 pixels across
    // and 30 down. ShiftDivisor must not be 0. Subtracting in 64 bits keeps distant pixel values
    // from overflowing.
    const bool small = std::abs(std::int64_t{cb.MidX()} - cb.XC()) <= pic.Width() / ShiftDivisor &&
                       std::abs(std::int64_t{cb.MidY()} - cb.YC()) <= pic.Height() / ShiftDivisor;
    if (small) {
        Ast.ResetAAChartList();
        LetInterfaceBreathe();
    } else {
        cb.BuildChart(true, true);
        Ast.ResetAAChartList();
        LetInterfaceBreathe();
        SolvePlate(Ast);
    }
    cb.GetChartPlateConstants(cb.ChartCenterRA(), cb.ChartCenterDC());
    if (!ReadChartCentre(cb, ra, dc)) return false;
    cb.SetChartCenterRA(ra);
    cb.SetChartCenterDC(dc);
    cb.SetChartAligned(true);
    return true;
}

bool AlignmentAccepted(const TAstrometricReductions& Red) {
    const TAstrometryObservation& obs = Red.AstrometryRecord().Obs;
    return Red.NumberStars() >= 6 && std::fabs(obs.RMSRA) <= 1 && std::fabs(obs.RMSDC) <= 1;
}

// Compares physical lengths, not pixel counts: 3000 pixels of 5 microns (15000) lose to 2000 of 9
// microns (18000), so the vertical side is returned. Equal sides count as horizontal.
TChartSizedAxis ChartSizedAxis(const TAstrometry& Ast, const TChartBuilder& Chart) {
    if (static_cast<double>(Ast.FieldOfViewH) * Chart.HPixelSize() >=
        static_cast<double>(Ast.FieldOfViewV) * Chart.VPixelSize())
        return {static_cast<double>(Ast.FieldOfViewH), Chart.HPixelSize(), true};
    return {static_cast<double>(Ast.FieldOfViewV), Chart.VPixelSize(), false};
}

// The second rounding starts from the whole pixel: 10.4 at 250 % becomes 10 and then 25, not 26.
ui::TPoint TrialPoint(TPointF P, std::int32_t ZoomPC) {
    auto pixel = [](double v) { return static_cast<std::int32_t>(rtl::Round(v)); };
    ui::TPoint p{pixel(P.X), pixel(P.Y)};
    if (ZoomPC != 100) p = {pixel(p.X * ZoomPC / 100.0), pixel(p.Y * ZoomPC / 100.0)};
    return p;
}

// Handlers of waiting events run inside this call, so a caller should not assume that nothing else
// ran in between.
void LetInterfaceBreathe() { ui::Application().ProcessMessages(); }

void ReportAlignmentError(const std::string& What) {
    ShowMessageDlg("The chart could not be laid on the image: " + What, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                   TMsgDlgType::mtError, 0, 0, 0);
}

}  // namespace vxl
