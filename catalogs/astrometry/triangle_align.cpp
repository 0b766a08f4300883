// Laying the chart on the image by similar triangles: the triangles of the
// chart and of the extracted stars are paired on their lists, each pair is
// tried (and shown on the image), and the chart is aligned with the pair
// that brings the most chart objects onto image stars.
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

bool TAstrometry::ProcessMatchTriangles(const std::vector<TTriMatch>& Matches, std::int32_t& MaxMatched) {
    MaxMatched = 0;
    if (!FChartBuilder || !FCCDImage || !FImageStars) return false;
    const TBestTriMatch best =
        FindBestTriangleMatch(Matches, ChartObjectsOf(*FChartBuilder), FImageStars->Stars(),
                              [this](const TTriMatch& M, const TTriTransform& T) { DrawTriangleTrial(M, T); });
    FCCDImage->CopyBMPToImage();
    if (best.Index < 0) return false;
    MaxMatched = best.MaxMatched;

    // Whatever happens, the chart's scale, turn and middle come back; a
    // rejected alignment also gives back the chart, its centre and plate,
    // and the plate reduction.
    const TChartSettings settings = TChartSettings::Of(*this);
    const TAlignmentSnapshot before(*this);
    bool accepted = false;
    try {
        accepted = AlignWithTrianglePair(best) && AlignmentAccepted(*FReductions);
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
    if (!MatchSettingsReady()) return false;
    if (FImageStars->Stars().size() < static_cast<std::size_t>(kTriMinImageStars) ||
        FChartBuilder->ChartList().size() < static_cast<std::size_t>(kTriMinChartObjects))
        return false;
    // A failed match leaves the chart (in its order) and the plate as they were.
    const TAlignmentSnapshot before(*this);
    const bool aligned = ReportingErrors([this] {
        TAstrometryObservation& obs = FReductions->AstrometryRecord().Obs;
        obs.ObsDate = FCCDImage->ImageDateTime() - UTDays;
        obs.MeasuredFL = static_cast<std::int32_t>(rtl::Round(FChartBuilder->ObserverFocalLength()));
        obs.ImageCenterRA = FChartBuilder->ChartCenterRA();
        obs.ImageCenterDC = FChartBuilder->ChartCenterDC();
        {
            THourGlass busy;
            FChartBuilder->Sort(TSortMethod::smPriorityBrightestFirst);
        }
        FImageStars->SortStarsByMag();
        std::vector<TTriMatch> matches;
        std::int32_t count = 0;
        if (!CollectTriangleMatches(BuildChartTriangles(ChartObjectsOf(*FChartBuilder), FChartBuilder->PixelsPerSide()),
                                    BuildImageTriangles(FImageStars->Stars(), ZeroFlagOnly), matches, count)) {
            ShowMessageDlg("Unable to match at least 1 Idx/Img triangle pair", {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                           TMsgDlgType::mtError, 0, 0, 0);
            return false;
        }
        std::int32_t maxMatched = 0;
        return ProcessMatchTriangles(matches, maxMatched);
    });
    if (!aligned) before.Restore(*this);
    return aligned;
}

}  // namespace vxl
