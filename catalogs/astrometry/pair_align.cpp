// Laying the chart on the image by pairs of stars: the brightest chart and
// image stars are searched for a pair of pairs that brings the most stars
// together (star_pairs.h), and the chart is aligned on those two stars.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "catalogs/astrometry/chart_alignment.h"
#include "catalogs/astrometry/star_pairs.h"
#include "foundation/astro_naming.h"
#include "foundation/chart_projections.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"

namespace vxl {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// A chart coordinate or shift from a computed value, rounded half to even
// and held within the chart's pixel limit.
std::int32_t ChartPixel(double v) {
    // Clamping comes before rounding, so a huge value is cut to the limit before the narrowing
    // cast.
    const double lim = ChartPixelLimit;
    return static_cast<std::int32_t>(rtl::Round(std::clamp(v, -lim, lim)));
}

// Direction of (dx, dy) in degrees, counter-clockwise on the screen.
double Direction(double dx, double dy) {
    // Screen Y grows downwards, hence -dy. A nearly vertical line is decided by sign alone: (0,
    // -5) points up and gives 90, (0, 5) gives 270, and so do two coinciding points.
    if (std::fabs(dx) > 0.000001) return ArcTan2Full(-dy, dx) * kDegPerRad;
    return -dy > 0 ? 90 : 270;
}

// The chosen chart stars as a numbered chain on the chart picture.
void DrawChain(ui::TCanvas& c, const std::vector<TAstConStar>& stars) {
    static constexpr std::uint32_t kColours[10] = {0x008000, 0x800080, 0xC0C0C0, 0x0000FF, 0x00FF00,
                                                   0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    auto disc = [&c](ui::TPoint p, ui::TColor colour) {
        c.Brush().Color = colour;
        c.Brush().Style = ui::TBrushStyle::bsSolid;
        c.Ellipse(p.X - 2, p.Y - 2, p.X + 3, p.Y + 3);
    };
    // Writing the test as i + 1 < size keeps an empty list from wrapping around. Each pass draws
    // one link and numbers its starting star, so three stars carry the labels 1 and 2. The brush
    // is cleared again after each disc because disc leaves it solid, which would fill the
    // background of the text.
    for (std::size_t i = 0; i + 1 < stars.size(); ++i) {
        const ui::TPoint p{ChartPixel(stars[i].X), ChartPixel(stars[i].Y)};
        const ui::TPoint q{ChartPixel(stars[i + 1].X), ChartPixel(stars[i + 1].Y)};
        const auto colour = static_cast<ui::TColor>(kColours[i % 10]);
        c.Pen().Color = colour;
        c.Pen().Width = 1;
        disc(p, colour);
        c.Brush().Style = ui::TBrushStyle::bsClear;
        c.MoveTo(p.X, p.Y);
        c.LineTo(q.X, q.Y);
        disc(q, colour);
        c.Brush().Style = ui::TBrushStyle::bsClear;
        c.TextOut(p.X + 10, p.Y, std::to_string(i + 1));
    }
}

}  // namespace

// Searches for two chart stars and two image stars that correspond, then hands them to the
// overload below, which lays the chart. The chart settings go back on success too; what an
// accepted match keeps is the new centre, plate constants, focal length and reduction.
bool TAstrometry::MatchChartToStars() {
    if (!MatchSettingsReady()) return false;
    ui::Screen().SetCursor(ui::crHourGlass);
    if (FImageStars->Stars().size() < 6 || FChartBuilder->ChartList().size() < 8) {
        ui::Screen().SetCursor(ui::crDefault);
        return false;
    }
    TChartBuilder& cb = *FChartBuilder;
    const TChartSettings settings = TChartSettings::Of(*this);
    // Whatever ends the match without an accepted alignment gives back the
    // chart (in its order), its centre and plate, and the plate reduction.
    const TAlignmentSnapshot before(*this);
    // A search that finds no pair of pairs says nothing about the alignment
    // the chart had: only a tried and refused alignment clears it.
    bool noPairOfPairs = false;
    const bool result = ReportingErrors([&] {
        FReductions->Clear(false);
        TAstrometryObservation& obs = FReductions->AstrometryRecord().Obs;
        obs.ObsDate = FCCDImage->ImageDateTime() - UTDays;
        obs.MeasuredFL = MeasuredFocalLength(cb.ObserverFocalLength());
        obs.ImageCenterRA = cb.ChartCenterRA();
        obs.ImageCenterDC = cb.ChartCenterDC();
        {
            THourGlass busy;
            // This reorders the chart's own list, so it must come after the snapshot, which holds
            // the old order, and before the copies below, whose nodes are later looked up in the
            // list as sorted here.
            cb.Sort(TSortMethod::smPriorityBrightestFirst);
        }
        std::vector<TAstConStar> chart =
            PairSearchChartStars(ChartObjectsOf(cb), FCCDImage->Rows(), FCCDImage->Cols(), cb.MatchStars());
        FImageStars->SortStarsByMag();
        std::vector<TAstConStar> image = PairSearchImageStars(FImageStars->Stars(), cb.MatchStars(), ZeroFlagOnly);
        // Both lists are cut to the shorter one: 40 chart stars and 25 image stars leave 25 of
        // each, losing the tail of the longer list.
        const std::size_t n = std::min(chart.size(), image.size());
        chart.resize(n);
        image.resize(n);
        if (ui::TCanvas* c = ChartCanvas()) {
            DrawChain(*c, chart);
            cb.ChartImage()->Invalidate();  // shown while the search runs
        }
        LetInterfaceBreathe();

        const TStarPairMatch best =
            FindBestStarPairs(chart, image, cb.MidX(), cb.MidY(), cb.MatchAngle(), LetInterfaceBreathe);
        // A tried pair of pairs always brings its own two stars together.
        if (best.Count < 2) {
            noPairOfPairs = true;
            return false;
        }
        const TAstConStar& k = chart[static_cast<std::size_t>(best.K)];
        const TAstConStar& l = chart[static_cast<std::size_t>(best.L)];
        TChartObj cobj1{}, cobj2{};
        cb.GetChartObjectRecord(k.Node, cobj1);
        cb.GetChartObjectRecord(l.Node, cobj2);
        TStarData star1{}, star2{};
        star1.X = image[static_cast<std::size_t>(best.I)].X;
        star1.Y = image[static_cast<std::size_t>(best.I)].Y;
        star2.X = image[static_cast<std::size_t>(best.J)].X;
        star2.Y = image[static_cast<std::size_t>(best.J)].Y;
        bool aligned = false;
        {
            THourGlass busy;
            // DegreesPerSide is read here, before the overload rescales the chart, and serves as
            // the reference for its scale test.
            aligned = MatchChartToStars(true, cobj1, k.Node, cobj2, l.Node, star1, star2, cb.DegreesPerSide());
        }
        if (!aligned || !AlignmentAccepted(*FReductions)) return false;
        cb.GetChartPlateConstants(cb.ChartCenterRA(), cb.ChartCenterDC());
        return true;
    });
    // RecentreAlignedChart may already have marked the chart aligned before AlignmentAccepted
    // refused the plate, so the flag is set again from the final result. An error during the
    // search clears it as well.
    if (!noPairOfPairs) cb.SetChartAligned(result);
    settings.Restore(*this);
    if (!result) {
        cb.SetScaleType(TScaleType::stNone);
        before.Restore(*this);
        ClearApertures(false, false);
    }
    ui::Screen().SetCursor(ui::crDefault);
    return result;
}

bool TAstrometry::MatchChartToStars(bool /*Auto*/, const TChartObj& CObj1, std::int32_t CObj1Node,
                                    const TChartObj& CObj2, std::int32_t CObj2Node, const TStarData& Star1,
                                    const TStarData& Star2, double OrigDPS) {
    if (!MatchSettingsReady()) return false;
    TChartBuilder& cb = *FChartBuilder;
    const TChartSettings settings = TChartSettings::Of(*this);
    // Undoes failures inside this method. A refusal after it has returned true is for the caller
    // to undo, as the search above does with its own snapshot.
    const TAlignmentSnapshot before(*this);
    const bool result = ReportingErrors([&] {
        ClearChartPlacement(cb, *FReductions);
        FAAChartList.clear();
        AstrometryApertures.clear();

        // Stars and chart references go in with the same order, because TranslateChart takes entry
        // 0 of both as one pair and entry 1 as the other.
        FReductions->SetStars({PlateStarOf(CObj1, 0, Star1.X, Star1.Y), PlateStarOf(CObj2, 0, Star2.X, Star2.Y)});
        cb.SetChartReferences({ui::TPoint{CObj1.X, CObj1.Y}, ui::TPoint{CObj2.X, CObj2.Y}});
        cb.SetChartNode1(CObj1Node);
        cb.SetChartNode2(CObj2Node);

        double fl = rtl::RoundTo(cb.ObserverFocalLength(), 0);
        // TranslateChart does not read fl; it replaces it with the focal length measured from the
        // new scale.
        if (!TranslateChart(false, fl)) return false;
        cb.SetObserverFocalLength(rtl::RoundTo(fl, 0));
        FReductions->AstrometryRecord().Obs.MeasuredFL = MeasuredFocalLength(fl);
        std::string msg;
        if (!AutoAstrometry(msg)) return false;
        LetInterfaceBreathe();
        const double dps = cb.DegreesPerSide();
        // Larger over smaller makes the test symmetric: 2.0 against 2.5 gives 1.25 either way
        // round. The negated form also refuses a NaN ratio.
        if (!(std::max(OrigDPS, dps) / std::min(OrigDPS, dps) <= MaxScaleDifference)) return false;
        return RecentreAlignedChart(*this, 20);
    });
    if (!result) {
        settings.Restore(*this);
        before.Restore(*this);
    }
    return result;
}

// Scales the chart by the ratio of the two pair distances, turns it by the difference of their
// directions and shifts the first reference onto the first star. FocalLen is purely an output.
// False can come after the chart has been changed, so the caller must be ready to restore it.
bool TAstrometry::TranslateChart(bool Redraw, double& FocalLen) {
    if (!FChartBuilder || !FCCDImage) return false;
    TChartBuilder& cb = *FChartBuilder;
    const TAstrometryRecord& rec = FReductions->AstrometryRecord();
    if (rec.Obs.NumStars < 2 || rec.Stars.size() < 2) return false;
    // The first reference point is moved onto an object of the chart: one
    // that is not there leaves the chart alone.
    const std::int32_t node1 = cb.ChartNode1();
    if (node1 >= 0 && static_cast<std::size_t>(node1) >= cb.ChartList().size()) return false;
    try {
        const TAstrometryStar& s1 = rec.Stars[0];
        const TAstrometryStar& s2 = rec.Stars[1];
        const ui::TPoint p0 = cb.ChartReferences()[0], p1 = cb.ChartReferences()[1];
        const double dxI = (s2.X - s1.X) * ImageScaleH, dyI = (s2.Y - s1.Y) * ImageScaleV;
        const double dxC = (static_cast<double>(p1.X) - p0.X) * ImageScaleH;
        const double dyC = (static_cast<double>(p1.Y) - p0.Y) * ImageScaleH;
        const double R = ImageScaleH / ImageScaleV;
        // With both image scales 1, stars 30 by 40 pixels apart are 50 apart; references 25 apart
        // then give s = 2, and a DegreesPerSide of 10 becomes 5.
        const double s = std::hypot(dxI, dyI) / std::hypot(dxC, dyC);
        // Stars or reference points in one place, image scales or a chart
        // size not set give no scale to lay the chart with.
        if (!(s > 0 && std::isfinite(s) && R > 0 && std::isfinite(R) && cb.DegreesPerSide() > 0)) return false;

        cb.SetDegreesPerSide(cb.DegreesPerSide() / s);
        cb.ScaleChart(s, R);
        const TChartSizedAxis axis = ChartSizedAxis(*this, cb);
        // The inner term is degrees per millimetre on the sensor, so the result is in millimetres:
        // 1 degree over 1000 pixels of 9 microns is 0.111 degrees per millimetre, or about 516 mm.
        FocalLen = kDegPerRad / (cb.DegreesPerSide() / axis.Pixels / axis.PixelSize * 1000);

        const double aI = Direction(dxI, dyI), aC = Direction(dxC, dyC);
        cb.RotateChart(cb.PixelsPerSide() / 2, cb.PixelsPerSide() / 2, (aC - aI) / kDegPerRad);
        double last = aC - aI;
        // With just one axis mirrored, a positive turn is stored as its complement, 30 becoming
        // 330. The image angles below use the plain difference.
        if (cb.ReverseEW() != cb.ReverseNS() && last > 0) last = 360 - last;
        cb.SetLastChartAngle(last);
        ImageRotationAngle = aI - aC;
        FReductions->ImageAngle = aI - aC;
        // The sized side gives its degrees per pixel directly; the other follows from R, the
        // horizontal scale over the vertical one.
        if (axis.Horizontal) {
            FReductions->ImageScaleX = cb.DegreesPerSide() / axis.Pixels;
            FReductions->ImageScaleY = FReductions->ImageScaleX / R;
        } else {
            FReductions->ImageScaleY = cb.DegreesPerSide() / axis.Pixels;
            FReductions->ImageScaleX = FReductions->ImageScaleY * R;
        }

        // Offset from the first star to the image middle: a star at 300 in an image 1000 wide
        // gives 200.
        const std::int32_t ix = FCCDImage->ImageWidth() / 2 - ChartPixel(s1.X);
        const std::int32_t iy = FCCDImage->ImageHeight() / 2 - ChartPixel(s1.Y);
        const std::int32_t tx = ChartPixel((static_cast<double>(cb.MidX()) - p0.X) * s);
        const std::int32_t ty = ChartPixel((static_cast<double>(cb.MidY()) - p0.Y) * s * R);
        cb.SetTranslateX(ChartPixel(static_cast<double>(tx) - ix));
        cb.SetTranslateY(ChartPixel(static_cast<double>(ty) - iy));
        cb.TranslateChart();
        // XC and YC follow where the chart's middle has moved to; RecentreAlignedChart compares
        // them with MidX and MidY.
        cb.SetXC(ChartPixel(static_cast<double>(cb.MidX()) + cb.TranslateX()));
        cb.SetYC(ChartPixel(static_cast<double>(cb.MidY()) + cb.TranslateY()));
        if (node1 < 0) return false;

        TChartObj co{};
        cb.GetChartObjectRecord(node1, co);
        TRefPoints refs = cb.ChartReferences();
        refs[0] = ui::TPoint{co.X, co.Y};
        cb.SetChartReferences(refs);
        // The first shift was worked out from p0 as it stood before the turn; this one uses the
        // object's present position. With MidX 400, co.X 350 and ix 200 the shift is -150, which
        // puts the object 200 left of the middle, just as the star lies in the image.
        cb.SetTranslateX(ChartPixel(static_cast<double>(cb.MidX()) - co.X - ix));
        cb.SetTranslateY(ChartPixel(static_cast<double>(cb.MidY()) - co.Y - iy));
        cb.TranslateChart();
        // Adds to XC and YC instead of starting from the middle again, so that they hold the sum
        // of both shifts.
        cb.SetXC(ChartPixel(static_cast<double>(cb.XC()) + cb.TranslateX()));
        cb.SetYC(ChartPixel(static_cast<double>(cb.YC()) + cb.TranslateY()));

        // Collected after the last shift, so that the chart is in its final place by then.
        TChartBrightestArray brightest;
        GetChartBrightest(brightest);
        cb.SetChartBrightest(std::move(brightest));
        if (Redraw) cb.DrawChart(true);
        return true;
    } catch (const std::exception& e) {
        // Reported here and turned into false, so ReportingErrors in the caller does not show the
        // same error a second time.
        cb.SetChartAligned(false);
        ReportAlignmentError(e.what());
    }
    return false;
}

}  // namespace vxl
