/*
 * Filters single catalog objects for the chart list and holds the settings of one catalog that
 * decide what gets in. HandOn first asks ApplyChartStarLimit about an object and then lets
 * CheckData project it, test position and magnitude, and append a copy. The star limit and its
 * count are global variables, so the count runs on across catalog objects, and nothing here sets
 * it back to zero. A reader has to override GetData, since the base only raises an error.
 */
#include "catalogs/chart_catalog.h"

#include <cmath>

#include "foundation/chart_projections.h"
#include "foundation/global_vars.h"

namespace vxl {

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
}

TStarLimitVerdict ApplyChartStarLimit(const TChartObj& CO) {
    if (!ChartStarLimitOn) return TStarLimitVerdict::slPass;
    if (CO.Mag > ChartStarLimitMag) return TStarLimitVerdict::slDrop;
    ++ChartStarCount;
    // The object is counted before the test, so the maximum itself is still admitted: with
    // ChartStarLimitMax 3 the third object passes, and the fourth brings the count to 4 and ends
    // the area.
    return ChartStarCount > ChartStarLimitMax ? TStarLimitVerdict::slEndArea : TStarLimitVerdict::slPass;
}

double ColorIndexOfBand(const TCatalogMagsF& Mags, TCIBand Band) {
    switch (Band) {
        case TCIBand::cibBV: return Mags.BV;
        case TCIBand::cibVR: return Mags.VR;
        case TCIBand::cibVI: return Mags.VI;
        case TCIBand::cibSGR: return Mags.SGR;
        case TCIBand::cibSRI: return Mags.SRI;
        case TCIBand::cibSIZ: return Mags.SIZ;
        default: return 0;
    }
}

TChartCatalog::TChartCatalog() = default;

TChartCatalog::TChartCatalog(TWithoutDefaults)
    : FBrightestMag(0), FDrawingColor(0), FFaintestMag(0), FMagBand(TMagBand::mbB), FShowLabels(false),
      FUsed(false) {}

void TChartCatalog::Assign(const TChartCatalog& Source) {
    FCatalog = Source.FCatalog;
    FPriority = Source.FPriority;
    FBrightestMag = Source.FBrightestMag;
    FDefCIBand = Source.FDefCIBand;
    FDefMagBand = Source.FDefMagBand;
    FDegreesPerSide = Source.FDegreesPerSide;
    FDrawingColor = Source.FDrawingColor;
    FFaintestMag = Source.FFaintestMag;
    FLimitChart = Source.FLimitChart;
    FMagBand = Source.FDefMagBand;
    FPixelsPerSide = Source.FPixelsPerSide;
    FShowLabels = Source.FShowLabels;
    FSourceDir = Source.FSourceDir;
    FSourceDirOK = Source.FSourceDirOK;
    FUsed = Source.FUsed;
}

void TChartCatalog::AppendToChartList(TChartList& AList, const TChartObj& CO) const {
    AList.push_back(std::make_unique<TChartObj>(CO));
}

void TChartCatalog::CheckData(TChartList& AList, double RACenter, double DCCenter, double RAMin,
                              double RAMax, double /*DCMin*/, double /*DCMax*/, std::int32_t MaxVal,
                              std::int32_t XCenter, std::int32_t YCenter, double scale, double Up,
                              const TChartObj& CO) const {
    // For MaxVal 1000 the margin is 353.55 and the bounds become -353 and 1353, so objects
    // somewhat outside the picture still enter the list.
    const double margin = MaxVal * std::sqrt(2.0) / 4.0;
    const double lower = std::trunc(-margin);
    const double upper = std::trunc(MaxVal + margin);

    TChartObj obj = CO;
    std::int32_t x = 0;
    std::int32_t y = 0;
    const double absDC = std::fabs(DCCenter);
    if (absDC <= 89.9) {
        double halfWidth = Up;
        // Centred at 87 degrees with Up 5 the edge would reach 92; the half height becomes 90 - 87
        // - 0.1 = 2.9, which ends the chart at 89.9.
        if (absDC > 85.0 && absDC + Up >= 90.0) halfWidth = 90.0 - absDC - 0.1;
        ProjectConformalConic(obj.RA, obj.DC, scale * kDegreesPerRadian, halfWidth, RACenter, DCCenter,
                              RAMin, RAMax, XCenter, YCenter, x, y);
    } else {
        ProjectPolar(obj.RA, obj.DC, scale, XCenter, YCenter, x, y);
    }
    obj.X = x;
    obj.Y = y;

    const bool onChart = lower <= x && x <= upper && lower <= y && y <= upper;
    const double mag = obj.Mag;
    const bool inLimits = FBrightestMag <= mag && mag < FFaintestMag;
    if (onChart && inLimits) AppendToChartList(AList, obj);
}

bool TChartCatalog::HandOn(TChartList& AList, const TChartWindowArgs& W, const TChartObj& CO) const {
    switch (ApplyChartStarLimit(CO)) {
        case TStarLimitVerdict::slPass:
            CheckData(AList, W.RACenter, W.DCCenter, W.RAMin, W.RAMax, W.DCMin, W.DCMax, W.MaxVal, W.XCenter,
                      W.YCenter, W.Scale, W.Up, CO);
            return true;
        // A drop returns true, as does an object CheckData rejects, so the reader goes on with its
        // next object.
        case TStarLimitVerdict::slDrop: return true;
        case TStarLimitVerdict::slEndArea: return false;
    }
    return true;
}

void TChartCatalog::GetData(TChartList&, double, double, double, double, double, double, std::int32_t,
                            std::int32_t, std::int32_t, double, double) {
    throw EAbstractError("Abstract Error");
}

}  // namespace vxl
