// What the two ways of laying a chart on an image share: the chart settings
// an alignment changes while it works and always puts back, the snapshot
// that a rejected alignment is undone with, the re-centring of an aligned
// chart on the image's middle and the test that accepts an alignment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "astro/ephemeris/astrometric_reductions.h"
#include "catalogs/astrometry/triangle_match.h"
#include "catalogs/chart_builder.h"
#include "foundation/types_records.h"
#include "platform/ui/types.h"

namespace vxl {

class TAstrometry;

// The chart's scale, turn, middle and centre pixel and the component's field
// of view as they were before an alignment. Restore puts them back (the
// chart's translation to 0, DegreesPerSide through its setter) without
// redrawing; the chart list is not touched.
struct TChartSettings {
    std::int32_t MidX = 0;
    std::int32_t MidY = 0;
    std::int32_t FieldOfViewH = 0;
    std::int32_t FieldOfViewV = 0;
    std::int32_t XCenter = 0;
    std::int32_t YCenter = 0;
    double LastChartAngle = 0;
    double DegreesPerSide = 0;
    double Rotation = 0;

    static TChartSettings Of(const TAstrometry& Ast);
    void Restore(TAstrometry& Ast) const;
};

// What an alignment replaces and a rejected one must give back: the chart
// list (in its order), the chart centre, the chart positions, the chart
// plate constants, the observer focal length and the whole plate reduction
// (its record, reference stars and constants).
class TAlignmentSnapshot {
public:
    explicit TAlignmentSnapshot(const TAstrometry& Ast);
    // Puts everything back and redraws the chart.
    void Restore(TAstrometry& Ast) const;

private:
    std::vector<TChartObj> FChartList;
    double FCenterRA = 0;
    double FCenterDC = 0;
    std::vector<TPositionRec> FPositions;
    TPlateConsts FChartPlate{};
    double FFocalLength = 0;
    TAstrometricReductions FReductions;
};

// After the chart was laid on the image and its references collected: turns
// the chart's Rotation by LastChartAngle, solves the plate, solves the chart
// plate and reads the sky at the chart picture's centre pixel into the chart
// centre and the first chart position; the chart is built again for that
// centre when its middle moved more than the picture's size divided by
// ShiftDivisor, and the plate solved again. False, with the chart left as it
// then is, when the chart has no position or the centre cannot be read.
bool RecentreAlignedChart(TAstrometry& Ast, std::int32_t ShiftDivisor);

// An alignment is kept when the plate has at least 6 reference stars in use
// and both RMS residuals lie within 1 arc second (a NaN fails).
bool AlignmentAccepted(const TAstrometricReductions& Red);

// The camera side the chart is sized by (the longer one, pixels times pixel
// size, as the profile sizes it): its pixel count, pixel size in microns and
// whether it is the horizontal one. Measured focal lengths and image scales
// come from the chart's degrees along that side.
struct TChartSizedAxis {
    double Pixels = 0;
    double PixelSize = 0;
    bool Horizontal = true;
};
TChartSizedAxis ChartSizedAxis(const TAstrometry& Ast, const TChartBuilder& Chart);

// Where a trial vertex is drawn on the displayed image: rounded to a pixel
// and, at a zoom other than 100 %, scaled by it and rounded again.
ui::TPoint TrialPoint(TPointF P, std::int32_t ZoomPC);

// A plate reference star of chart object CO measured at (X, Y) with
// instrumental magnitude IMag, in use.
TAstrometryStar PlateStarOf(const TChartObj& CO, double IMag, double X, double Y);

// Copies of the chart's objects, in list order.
std::vector<TChartObj> ChartObjectsOf(const TChartBuilder& Chart);

// Before the chart is laid anew: no scale bar, no translation, and the
// reduction's image angle and scales cleared.
void ClearChartPlacement(TChartBuilder& Chart, TAstrometricReductions& Red);

// The hourglass cursor while it lives, the cursor before after.
class THourGlass {
public:
    THourGlass();
    ~THourGlass();
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    ui::TCursor FSaved;
};

// Runs Body; an error it raises is reported (ReportAlignmentError) and
// gives False.
bool ReportingErrors(const std::function<bool()>& Body);

// Lets the interface process its messages.
void LetInterfaceBreathe();

// Reports an alignment that failed on an error, with the error's text.
void ReportAlignmentError(const std::string& What);

}  // namespace vxl
