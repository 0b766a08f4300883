// Laying the chart on the image by similar triangles: the triangles of the
// chart and of the extracted stars are paired on their lists, each pair is
// tried (and shown on the image), and the chart is aligned with the pair
// that brings the most chart objects onto image stars.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "catalogs/astrometry/chart_alignment.h"
#include "foundation/message_dialogs.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"

namespace vxl {

void TAstrometry::DrawTriangleTrial(const TTriMatch& M, const TTriTransform& T) {
    ClearApertures(true, false);
    FCCDImage->CopyBMPToImage();
    FCCDImage->CopyBMPToImage();
    LetInterfaceBreathe();
    static constexpr std::uint32_t kImageColours[3] = {0x00FFFF, 0x00FF00, 0xFF00FF};  // yellow, lime, fuchsia
    static constexpr std::uint32_t kChartColours[3] = {0x0000FF, 0x00D7FF, 0xC0DCC0};  // red, gold, money green
    const std::int32_t zoom = FCCDImage->ZoomPC();
    for (int v = 0; v < 3; ++v) {
        const ui::TPoint img = TrialPoint(M.AImgT.TriPoints[v], zoom);
        DrawSingleAperture(img.X, img.Y, false, TApertureMode::amTarget, kImageColours[v]);
        LetInterfaceBreathe();
        const ui::TPoint cht = TrialPoint(T.Apply(M.AIdxT.TriPoints[v]), zoom);
        DrawSingleAperture(cht.X, cht.Y, false, TApertureMode::amComp, kChartColours[v]);
        LetInterfaceBreathe();
    }
    LetInterfaceBreathe();
}

bool TAstrometry::AlignWithTrianglePair(const TBestTriMatch& Best) {
    auto scratch = ui::MakeOwned<TChartBuilder>(nullptr, UTDays);
    scratch->ClearChartList();
    scratch->Assign(FChartBuilder);
    const double origDPS = FChartBuilder->DegreesPerSide();
    std::string msg;
    bool result = false;
    {
        THourGlass busy;
        result = AutoAstrometryEx(*scratch, Best.Refs, origDPS, Best.Transform.Scale, Best.Transform.RotAng,
                                  Best.Transform.Offset, msg);
    }
    ui::Screen().SetCursor(ui::crDefault);
    return result && RecentreAlignedChart(*this, 5);
}

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// Where the image lies on the chart when the chart's middle is on the
// image's middle at the scale the profile gives (Scale image pixels to a
// chart pixel), within the chart square.
TChartArea ImageAreaOnChart(const TChartBuilder& cb, std::int32_t W, std::int32_t H, double Scale) {
    const double pps = cb.PixelsPerSide();
    const double hw = W / (2 * Scale), hh = H / (2 * Scale);
    return {std::max(0.0, cb.MidX() - hw), std::max(0.0, cb.MidY() - hh), std::min(pps, cb.MidX() + hw),
            std::min(pps, cb.MidY() + hh)};
}

// A plate solved from references is taken only when most of the references
// it was given survive the cleaning of large residuals (a plate of chance
// coincidences keeps few) and those in use spread over the image.
bool PlateReferencesHold(const TAstrometricReductions& Red, std::int32_t W, std::int32_t H) {
    const std::vector<TAstrometryStar>& stars = Red.AstrometryRecord().Stars;
    std::vector<TPointF> used;
    for (const TAstrometryStar& s : stars)
        if (s.Use) used.push_back({static_cast<float>(s.X), static_cast<float>(s.Y)});
    return 2 * used.size() >= stars.size() && SpreadOverImage(used, W, H);
}

}  // namespace

double TAstrometry::ExpectedTriangleScale() const {
    // Image pixels per chart pixel: the chart's degrees per pixel over the
    // image's at the profile's focal length and pixel size.
    const TChartBuilder& cb = *FChartBuilder;
    const double imageDeg = kDegPerRad / (cb.ObserverFocalLength() * 1000) * cb.HPixelSize();
    const double chartDeg = cb.DegreesPerSide() / cb.PixelsPerSide();
    const double e = chartDeg / imageDeg;
    return std::isfinite(e) && e > 0 ? e : 1.0;
}

bool TAstrometry::ProcessMatchTriangles(const std::vector<TTriMatch>& Matches, std::int32_t& MaxMatched) {
    return ProcessMatchTriangles(Matches, MaxMatched, true);
}

bool TAstrometry::ProcessMatchTriangles(const std::vector<TTriMatch>& Matches, std::int32_t& MaxMatched,
                                        bool DrawEveryTrial) {
    MaxMatched = 0;
    if (!FChartBuilder || !FCCDImage || !FImageStars) return false;
    const std::vector<TChartObj> chart = ChartObjectsOf(*FChartBuilder);
    const TBestTriMatch best = FindBestTriangleMatch(
        Matches, chart, FImageStars->Stars(), [this, DrawEveryTrial](const TTriMatch& M, const TTriTransform& T) {
            // Of the many pairs of windowed triplets only those tried
            // against the chart are shown.
            if (DrawEveryTrial || TriMatchPasses(M, T)) DrawTriangleTrial(M, T);
        });
    FCCDImage->CopyBMPToImage();
    if (best.Index < 0) return false;
    MaxMatched = best.MaxMatched;
    // A handful of chance coincidences, or matches crowded in one corner,
    // is no plate: the chart is not laid on the image at all.
    const std::int32_t W = FCCDImage->ImageWidth(), H = FCCDImage->ImageHeight();
    if (!PlausiblePlate(best, chart, FImageStars->Stars().size(), W, H)) return false;

    // Whatever happens, the chart's scale, turn and middle come back; a
    // rejected alignment also gives back the chart, its centre and plate,
    // and the plate reduction.
    const TChartSettings settings = TChartSettings::Of(*this);
    const TAlignmentSnapshot before(*this);
    bool accepted = false;
    try {
        accepted = AlignWithTrianglePair(best) && AlignmentAccepted(*FReductions) &&
                   PlateReferencesHold(*FReductions, W, H);
        if (accepted) FChartBuilder->GetChartPlateConstants(FChartBuilder->ChartCenterRA(), FChartBuilder->ChartCenterDC());
    } catch (...) {
        ui::Screen().SetCursor(ui::crDefault);
        FChartBuilder->SetChartAligned(false);
        settings.Restore(*this);
        before.Restore(*this);
        throw;
    }
    FChartBuilder->SetChartAligned(accepted);
    settings.Restore(*this);
    if (!accepted) before.Restore(*this);
    return accepted;
}

bool TAstrometry::MatchChartToStarsEx() {
    FLastTrianglePass = TTrianglePass::None;
    if (!MatchSettingsReady()) return false;
    if (FImageStars->Stars().size() < static_cast<std::size_t>(kTriMinImageStars) ||
        FChartBuilder->ChartList().size() < static_cast<std::size_t>(kTriMinChartObjects))
        return false;
    // A failed match leaves the chart (in its order) and the plate as they were.
    const TAlignmentSnapshot before(*this);
    const bool aligned = ReportingErrors([this] {
        TAstrometryObservation& obs = FReductions->AstrometryRecord().Obs;
        obs.ObsDate = FCCDImage->ImageDateTime() - UTDays;
        obs.MeasuredFL = MeasuredFocalLength(FChartBuilder->ObserverFocalLength());
        obs.ImageCenterRA = FChartBuilder->ChartCenterRA();
        obs.ImageCenterDC = FChartBuilder->ChartCenterDC();
        {
            THourGlass busy;
            FChartBuilder->Sort(TSortMethod::smPriorityBrightestFirst);
        }
        FImageStars->SortStarsByMag();
        const std::vector<TChartObj> chart = ChartObjectsOf(*FChartBuilder);
        const std::vector<TStarData>& stars = FImageStars->Stars();
        const std::int32_t W = FCCDImage->ImageWidth(), H = FCCDImage->ImageHeight();
        const double scale = ExpectedTriangleScale();
        // Only pairs whose scale the profile's focal length allows can give
        // a plate to accept.
        const TScaleRange scales = ScaleRangeAbout(scale);
        const TChartArea area = ImageAreaOnChart(*FChartBuilder, W, H, scale);
        bool anyPair = false;
        std::int32_t maxMatched = 0;

        // Triplets of stars next to each other in brightness order first.
        std::vector<TTriMatch> matches;
        std::int32_t count = 0;
        if (CollectTriangleMatches(BuildChartTriangles(chart, area), BuildImageTriangles(stars, ZeroFlagOnly), matches,
                                   count, scales)) {
            anyPair = true;
            if (ProcessMatchTriangles(matches, maxMatched, true)) {
                FLastTrianglePass = TTrianglePass::Neighbours;
                return true;
            }
        }
        // Then triplets within a window of neighbours, which survive stars
        // swapped in brightness and stars of one list missing from the
        // other; last the same within the disc about the middle that lies
        // on the image whatever its turn (a non-square image turned against
        // the chart covers another part of the chart square).
        const double r = std::min(W, H) / 2.0;
        const double rc = r / scale;
        std::vector<TChartObj> chartDisc;
        for (const TChartObj& co : chart)
            if (std::hypot(co.X - FChartBuilder->MidX(), co.Y - FChartBuilder->MidY()) <= rc) chartDisc.push_back(co);
        std::vector<TStarData> starDisc;
        for (const TStarData& st : stars)
            if (std::hypot(st.X - (W - 1) / 2.0, st.Y - (H - 1) / 2.0) <= r) starDisc.push_back(st);
        const struct {
            const std::vector<TChartObj>& Chart;
            const std::vector<TStarData>& Stars;
        } sets[] = {{chart, stars}, {chartDisc, starDisc}};
        for (const auto& set : sets) {
            if (&set.Chart == &chartDisc && W == H) break;
            if (CollectWindowTriangleMatches(BuildWindowChartTriangles(set.Chart, area),
                                             BuildWindowImageTriangles(set.Stars, ZeroFlagOnly), matches, scales)) {
                anyPair = true;
                if (ProcessMatchTriangles(matches, maxMatched, false)) {
                    FLastTrianglePass = &set.Chart == &chartDisc ? TTrianglePass::CentralDisc : TTrianglePass::Window;
                    return true;
                }
            }
        }
        // A non-square image turned against the chart and far from the
        // hint (by up to half its long side, twice its short side) may
        // share no star with the band and the disc about the chart's
        // middle: last, discs of the same radius about points of a grid
        // over the chart square, the nearest to the middle first, each
        // against the image's central disc.
        if (W != H && rc >= 1) {
            const double pps = FChartBuilder->PixelsPerSide(), mx = FChartBuilder->MidX(), my = FChartBuilder->MidY();
            const auto steps = static_cast<std::int32_t>(std::ceil(std::max(mx, pps - mx) / rc));
            std::vector<std::pair<double, double>> centres;
            for (std::int32_t i = -steps; i <= steps; ++i)
                for (std::int32_t j = -steps; j <= steps; ++j) {
                    const double cx = mx + i * rc, cy = my + j * rc;
                    if ((i != 0 || j != 0) && cx >= 0 && cy >= 0 && cx <= pps && cy <= pps) centres.emplace_back(cx, cy);
                }
            std::stable_sort(centres.begin(), centres.end(), [mx, my](const auto& a, const auto& b) {
                return std::hypot(a.first - mx, a.second - my) < std::hypot(b.first - mx, b.second - my);
            });
            const std::vector<TTriImg> imageDisc = BuildWindowImageTriangles(starDisc, ZeroFlagOnly);
            const TChartArea square{0, 0, pps, pps};
            for (const auto& [cx, cy] : centres) {
                std::vector<TChartObj> disc;
                for (const TChartObj& co : chart)
                    if (std::hypot(co.X - cx, co.Y - cy) <= rc) disc.push_back(co);
                if (CollectWindowTriangleMatches(BuildWindowChartTriangles(disc, square), imageDisc, matches, scales)) {
                    anyPair = true;
                    if (ProcessMatchTriangles(matches, maxMatched, false)) {
                        FLastTrianglePass = TTrianglePass::ChartDiscs;
                        return true;
                    }
                }
            }
        }
        if (!anyPair)
            ShowMessageDlg("Unable to match at least 1 Idx/Img triangle pair", {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                           TMsgDlgType::mtError, 0, 0, 0);
        return false;
    });
    if (!aligned) {
        FLastTrianglePass = TTrianglePass::None;
        before.Restore(*this);
    }
    return aligned;
}

}  // namespace vxl
