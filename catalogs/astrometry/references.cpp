// Reference stars of TAstrometry: the chart's catalog stars that lie on
// image stars are measured, become the plate's reference stars and the
// photometric references, give the image's zero point and its scatter; and
// the two rules that switch off references with large residuals.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "catalogs/astrometry/chart_alignment.h"
#include "foundation/chart_projections.h"
#include "foundation/message_dialogs.h"
#include "images/ccd_image.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "platform/ui/canvas.h"

namespace vxl {

namespace {

constexpr double kDegPerRad = 57.29577951308232;
// A collection stops at this many references.
constexpr std::size_t kMaxReferences = 75;
// Residuals from this many arc seconds on are no measurement (a star not in
// use has 99.9); the cleaning never chooses them.
constexpr double kNoResidual = 90.0;

// A chart coordinate from a computed value, rounded half to even and held
// within the chart's pixel limit.
std::int32_t ChartPixel(double v) {
    const double lim = ChartPixelLimit;
    return static_cast<std::int32_t>(rtl::Round(std::clamp(v, -lim, lim)));
}

// MinSNR is MinCompSNR while a collection runs, and comes back however the
// collection ends.
class TReferenceSNR {
public:
    TReferenceSNR(double& MinSNR, double During) : FMinSNR(MinSNR), FSaved(MinSNR) { FMinSNR = During; }
    ~TReferenceSNR() { Restore(); }
    TReferenceSNR(const TReferenceSNR&) = delete;
    TReferenceSNR& operator=(const TReferenceSNR&) = delete;
    void Restore() { FMinSNR = FSaved; }

private:
    double& FMinSNR;
    double FSaved;
};

// The photometric reference of chart object CO measured as CD. BVMag is the
// object's B-V colour index in both collections.
TRefStarData RefStarOf(const TChartObj& CO, const TCentroidData& CD) {
    TRefStarData r;
    r.Use = true;
    r.MagBand = CO.MagBand;
    r.Name = rtl::Trim(CO.Name1.str());
    r.GSC = rtl::Trim(CO.Name2.str());
    r.RA = CO.RA;
    r.DC = CO.DC;
    r.X = CD.XCentroid;
    r.Y = CD.YCentroid;
    r.RefPix = CD.TotalPix;
    r.InstMag = CD.ObjectInstMag;
    r.Mag = CO.Mag;
    r.BVMag = CO.ExtMag.Mags.BV;
    return r;
}

// Sample standard deviation about the mean (divisor n - 1); n >= 2.
double SampleSD(const std::vector<double>& v) {
    double mean = 0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    double s = 0;
    for (double x : v) s += (x - mean) * (x - mean);
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// The residual from which a reference may be switched off: CleanLevel, but
// never less than a quarter of the plate's pixel. On coarse pixels
// (beyond 1"/px) the centroids of good stars scatter by more than
// CleanLevel; a level below that scatter would switch off good stars one
// after another until too few were left. A star a quarter pixel and more
// from where the plate puts it (a wrong star, met within the matcher's 2 px)
// is still switched off. Without a plate the level is CleanLevel.
double CleaningLevel(const TAstrometricReductions& Red, double CleanLevel) {
    const TPlateConsts k = Red.ReductionsConsts();
    const double f = Red.AstrometryRecord().Obs.MeasuredFL * 1000.0;
    if (!k.Found || !(f != 0)) return CleanLevel;
    // Standard coordinates per pixel: the plate's linear terms with X / F
    // and Y / F.
    const double a = k.Const1 + 1 / f, b = k.Const2, c = k.Const4, d = k.Const5 + 1 / f;
    const double pixel = std::sqrt(std::fabs(a * d - b * c)) * kDegPerRad * 3600;
    return std::isfinite(pixel) ? std::max(CleanLevel, pixel / 4) : CleanLevel;
}

// The references of the record in use.
std::int32_t ReferencesInUse(const TAstrometryRecord& Rec) {
    const std::size_t n = std::min<std::size_t>(Rec.Obs.NumStars, Rec.Stars.size());
    return static_cast<std::int32_t>(
        std::count_if(Rec.Stars.begin(), Rec.Stars.begin() + static_cast<std::ptrdiff_t>(n),
                      [](const TAstrometryStar& s) { return s.Use; }));
}

// The star the cleaning rules switch off next among the first N stars: both
// residuals below 90, one of them at least Level, the largest sum of both;
// -1 when there is none.
std::int32_t WorstResidual(const std::vector<TAstrometryStar>& Stars, std::size_t N, double Level) {
    std::int32_t worst = -1;
    double largest = 0;
    for (std::size_t i = 0; i < std::min(N, Stars.size()); ++i) {
        const TAstrometryStar& s = Stars[i];
        if (!(s.RAResidual < kNoResidual && s.DCResidual < kNoResidual)) continue;
        if (!(std::fabs(s.RAResidual) >= Level || std::fabs(s.DCResidual) >= Level)) continue;
        const double sum = std::fabs(s.RAResidual) + std::fabs(s.DCResidual);
        if (worst < 0 || sum > largest) {
            worst = static_cast<std::int32_t>(i);
            largest = sum;
        }
    }
    return worst;
}

}  // namespace

// ------------------------------------------------------------ collecting

TAstrometryStar PlateStarOf(const TChartObj& CO, double IMag, double X, double Y) {
    TAstrometryStar s;
    s.Use = true;
    s.Name1 = CO.Name1.str();
    s.Name2 = CO.Name2.str();
    s.RA = CO.RA;
    s.DC = CO.DC;
    s.Mag = CO.Mag;
    s.IMag = IMag;
    s.X = X;
    s.Y = Y;
    return s;
}

bool TAstrometry::AcceptableReference(const TChartObj& CO) const {
    return (!CentroidData.Saturated || IgnoreSaturation) && CentroidData.SNR >= MinSNR && CO.Mag < 30;
}

void TAstrometry::AddReference(const TChartObj& CO, const TAstrometryStar& Star, const TRefStarData& Ref,
                               std::int32_t ApX, std::int32_t ApY, std::vector<TAstrometryStar>& Stars) {
    Stars.push_back(Star);
    FRefStarsList.push_back(Ref);
    TApertureDefinition ap = DefaultAperture;
    ap.Visible = true;
    ap.X = ApX;
    ap.Y = ApY;
    ap.CObjX = CO.X;
    ap.CObjY = CO.Y;
    AstrometryApertures.push_back(ap);
    FAAChartList.push_back(CO);
}

void TAstrometry::FinishCollection(const std::vector<TAstrometryStar>& Stars, std::string& MsgStr) {
    FReductions->SetStars(Stars);
    if (DrawBoxes) {
        DrawAstrometryApertures(true);
        std::size_t labels = 0;
        if (DoAstrometry) labels = FReductions->AstrometryRecord().Obs.NumStars;
        else if (DoPhotometry) labels = FRefStarsList.size();
        labels = std::min(labels, AstrometryApertures.size());
        if (ui::TCanvas* c = ChartLabelCanvas()) {
            for (std::size_t m = 0; m < labels; ++m) {
                const TApertureDefinition& ap = AstrometryApertures[m];
                c->TextOut(ap.CObjX + 10, ap.CObjY - 10, std::to_string(m + 1).substr(0, 2));
            }
            // The numbers show at the chart's next paint.
            FChartBuilder->ChartImage()->Invalidate();
        }
    }
    if (FRefStarsList.size() <= 3) {
        MsgStr = "Unable to compute reference slope/intercept";
        return;
    }
    ComputeRefValues();
    std::string count = std::to_string(FRefStarsList.size());
    if (count.size() < 2) count.insert(0, 2 - count.size(), ' ');
    MsgStr = " Refs: " + count + "   Offset: " + rtl::FormatFloat("#0.00", RefZero) +
             "   SD: " + rtl::FormatFloat("#0.000", RefCorr);
    for (TRefStarData& r : FRefStarsList) r.MagRes = r.Mag - ComputeObjectMag(r.InstMag);
    ComputePhotoResidualsSD();
}

bool TAstrometry::AutoAstrometry(std::string& MsgStr) {
    FRefStarsList.clear();
    FAAChartList.clear();
    AstrometryApertures.clear();
    if (!FChartBuilder || !FCCDImage || FChartBuilder->ChartBrightest().size() < 3) return false;
    TReferenceSNR snr(MinSNR, MinCompSNR);

    // The chart's middle lies on the image's.
    const std::int64_t w = FCCDImage->ImageWidth(), h = FCCDImage->ImageHeight();
    const std::int64_t dx = w / 2 - FChartBuilder->MidX(), dy = h / 2 - FChartBuilder->MidY();
    std::vector<TAstrometryStar> stars;
    for (std::int32_t k = 1; k <= 5 && FAAChartList.size() < kMaxReferences; ++k) {
        for (const auto& obj : FChartBuilder->ChartList()) {
            const TChartObj& co = *obj;
            if (co.Priority != k || !IsReferenceCatalog(co.Catalog)) continue;
            const std::int64_t x = co.X + dx, y = co.Y + dy;
            if (x < 5 || x > w - 5 || y < 5 || y > h - 5) continue;
            const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y);
            if (!GetBestCentroid(ix, iy, FCCDImage, false, 2, TApertureMode::amAstrometry)) continue;
            if (!AcceptableReference(co)) continue;
            const TCentroidData& cd = CentroidData;
            AddReference(co, PlateStarOf(co, cd.ObjectInstMag, cd.XCentroid, cd.YCentroid), RefStarOf(co, cd), ix,
                         iy, stars);
            if (FAAChartList.size() >= kMaxReferences) break;
        }
    }
    snr.Restore();
    FinishCollection(stars, MsgStr);
    return true;
}

bool TAstrometry::CheckAlignmentSettings(std::string& Missing) const {
    std::vector<std::string> lines;
    if (!FCCDImage || FCCDImage->ImageWidth() <= 0 || FCCDImage->ImageHeight() <= 0)
        lines.push_back("no image is loaded");
    if (!FChartBuilder) {
        lines.push_back("no chart is linked");
    } else {
        if (!FChartBuilder->ChartImage()) lines.push_back("the chart has no picture to be drawn on");
        if (!(FChartBuilder->DegreesPerSide() > 0)) lines.push_back("the chart has no size in degrees");
        if (!(FChartBuilder->HPixelSize() > 0)) lines.push_back("the camera's pixel size is not set");
        if (FChartBuilder->MidX() <= 0 || FChartBuilder->MidY() <= 0)
            lines.push_back("the chart's middle (MidX, MidY) is not set");
    }
    if (FieldOfViewH <= 0 || FieldOfViewV <= 0) lines.push_back("the camera's field in pixels is not set");
    if (!(ImageScaleH > 0) || !(ImageScaleV > 0) || !std::isfinite(ImageScaleH / ImageScaleV))
        lines.push_back("the camera's image scales are not set");
    Missing.clear();
    for (const std::string& l : lines) Missing += (Missing.empty() ? "" : "\r") + l;
    return lines.empty();
}

void TAstrometry::ReportMissingSettings(const std::string& Missing) {
    ShowMessageDlg("The chart cannot be laid on the image:\r" + Missing +
                       "\rCheck the camera and charting settings of the observer profile.",
                   {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, 0, 0);
}

bool TAstrometry::MatchSettingsReady() const {
    std::string missing;
    CheckAlignmentSettings(missing);
    auto add = [&missing](const char* line) { missing += (missing.empty() ? "" : "\r") + std::string(line); };
    if (!FImageStars) add("no star list is linked");
    if (FChartBuilder && FChartBuilder->Positions().empty()) add("the chart has no position to centre on");
    if (missing.empty()) return true;
    ReportMissingSettings(missing);
    return false;
}

bool TAstrometry::AutoAstrometryEx(TChartBuilder& TmpCB, const std::vector<TRefMatch>& RefsList,
                                   double /*OrigDPS*/, double Scale, double RotAng, TPointF OffP,
                                   std::string& MsgStr) {
    std::string missing;
    if (!CheckAlignmentSettings(missing)) {
        ReportMissingSettings(missing);
        return false;
    }
    if (!(Scale > 0) || !std::isfinite(Scale) || !std::isfinite(RotAng) || !std::isfinite(OffP.X) ||
        !std::isfinite(OffP.Y)) {
        ShowMessageDlg("The chart cannot be laid on the image: the matched stars give no usable scale or turn.",
                       {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, 0, 0);
        return false;
    }

    ClearChartPlacement(TmpCB, *FReductions);
    FRefStarsList.clear();
    FAAChartList.clear();
    AstrometryApertures.clear();
    TReferenceSNR snr(MinSNR, MinCompSNR);

    // The matched transform takes Scale image pixels to a chart pixel: the
    // chart takes the image's pixel, so each pixel covers 1 / Scale of the
    // degrees it did.
    FChartBuilder->SetAllowRedraw(false);
    TmpCB.SetAllowRedraw(false);
    FChartBuilder->SetDegreesPerSide(FChartBuilder->DegreesPerSide() / Scale);
    TmpCB.SetDegreesPerSide(TmpCB.DegreesPerSide() / Scale);
    FChartBuilder->SetAllowRedraw(true);
    TmpCB.SetAllowRedraw(true);

    // Every object goes where the matched transform puts it on the image,
    // and the chart's middle onto the image's middle: object X on the chart
    // is image X + MidX - ImageWidth div 2, as the other collection reads it.
    const TTriTransform transform{Scale, RotAng, OffP};
    const std::int32_t w = FCCDImage->ImageWidth(), h = FCCDImage->ImageHeight();
    const std::int32_t dx = TmpCB.MidX() - w / 2, dy = TmpCB.MidY() - h / 2;
    const auto place = [&transform, dx, dy](double X, double Y, std::int32_t& PX, std::int32_t& PY) {
        const TPointF p = transform.Apply({static_cast<float>(X), static_cast<float>(Y)});
        PX = ChartPixel(static_cast<double>(ChartPixel(p.X)) + dx);
        PY = ChartPixel(static_cast<double>(ChartPixel(p.Y)) + dy);
    };
    for (const auto& obj : TmpCB.ChartList()) {
        std::int32_t x = 0, y = 0;
        place(obj->X, obj->Y, x, y);
        obj->X = x;
        obj->Y = y;
    }

    // The scratch chart is the caller's copy: a focal length it cannot give
    // is left at 0 rather than made of a division by zero.
    const TChartSizedAxis axis = ChartSizedAxis(*this, TmpCB);
    const double fl = kDegPerRad / (TmpCB.DegreesPerSide() / axis.Pixels / axis.PixelSize * 1000);
    FReductions->AstrometryRecord().Obs.MeasuredFL =
        std::isfinite(fl) && std::fabs(fl) < 2e9 ? static_cast<std::int32_t>(rtl::Round(fl)) : 0;

    double lastAngle = RotAng;
    if (TmpCB.ReverseEW() != TmpCB.ReverseNS() && lastAngle > 0) lastAngle = 360 - lastAngle;
    TmpCB.SetLastChartAngle(lastAngle);

    ImageRotationAngle = RotAng;
    FReductions->ImageAngle = RotAng;
    // The scale along the side the chart was sized by, the other through the
    // pixels' aspect.
    if (axis.Horizontal) {
        FReductions->ImageScaleX = TmpCB.DegreesPerSide() / axis.Pixels;
        FReductions->ImageScaleY = FReductions->ImageScaleX / (ImageScaleH / ImageScaleV);
    } else {
        FReductions->ImageScaleY = TmpCB.DegreesPerSide() / axis.Pixels;
        FReductions->ImageScaleX = FReductions->ImageScaleY * (ImageScaleH / ImageScaleV);
    }

    // Where the chart's middle went.
    std::int32_t xc = 0, yc = 0;
    place(TmpCB.MidX(), TmpCB.MidY(), xc, yc);
    TmpCB.SetTranslateX(xc - TmpCB.MidX());
    TmpCB.SetTranslateY(yc - TmpCB.MidY());
    TmpCB.SetXC(xc);
    TmpCB.SetYC(yc);

    FChartBuilder->ClearChartList();
    FChartBuilder->Assign(&TmpCB);

    std::vector<TAstrometryStar> stars;
    for (std::int32_t k = 1; k <= 5 && FAAChartList.size() < kMaxReferences; ++k) {
        for (const TRefMatch& m : RefsList) {
            if (m.ChtStar.Priority != k || !IsReferenceCatalog(m.ChtStar.Catalog)) continue;
            const auto x = static_cast<std::int32_t>(rtl::Round(m.ImgStar.X));
            const auto y = static_cast<std::int32_t>(rtl::Round(m.ImgStar.Y));
            if (!FindMeanCentroid(x, y, FCCDImage, false, 2, TApertureMode::amAstrometry)) continue;
            if (!AcceptableReference(m.ChtStar)) continue;
            // The object as it now lies on the chart.
            TChartObj co = m.ChtStar;
            co.X = ChartPixel(static_cast<double>(co.X) + dx);
            co.Y = ChartPixel(static_cast<double>(co.Y) + dy);
            AddReference(co, PlateStarOf(co, m.ImgStar.Mag, m.ImgStar.X, m.ImgStar.Y), RefStarOf(co, CentroidData),
                         x, y, stars);
            if (FAAChartList.size() >= kMaxReferences) break;
        }
    }
    snr.Restore();
    FinishCollection(stars, MsgStr);
    return true;
}

// ------------------------------------------------------------ zero point

std::int32_t TAstrometry::ComputeOffsetAndSD() {
    RefSlope = 0;
    RefZero = 0;
    RefCorr = 0;
    RefCount = 0;
    if (FRefStarsList.size() < 3) return 0;
    std::vector<double> v;
    for (const TRefStarData& r : FRefStarsList)
        if (r.Use) v.push_back(r.Mag - r.InstMag);
    if (v.size() < 3) return 0;
    double sum = 0;
    for (double x : v) sum += x;
    RefSlope = 1;
    RefZero = sum / static_cast<double>(v.size());
    RefCorr = SampleSD(v);
    RefCount = static_cast<std::int32_t>(v.size());
    return RefCount;
}

std::int32_t TAstrometry::ComputeRefValues() {
    // Clears the four values first, and leaves them cleared for fewer than
    // three references.
    RefCount = ComputeOffsetAndSD();
    if (FRefStarsList.size() < 3) return 0;
    // Each round takes out the worst reference while the scatter is too
    // large; a round that finds none beyond MaxMIRSD ends it, as does one
    // that takes out none (the count then stays).
    while (true) {
        for (TRefStarData& r : FRefStarsList)
            if (r.Use) r.MagRes = std::fabs(ComputeObjectMag(r.InstMag) - r.Mag);
        RefCount = ComputeOffsetAndSD();
        if (RefCount < 10 || !(RefCorr > MaxMIRSD)) break;
        TRefStarData* worst = nullptr;
        for (TRefStarData& r : FRefStarsList)
            if (r.Use && (!worst || r.MagRes > worst->MagRes)) worst = &r;
        if (!worst || !(worst->MagRes > MaxMIRSD)) break;
        worst->Use = false;
    }
    return RefCount;
}

void TAstrometry::ComputePhotoResidualsSD() {
    PhotoResidualsSD = 0;
    std::vector<double> v;
    for (const TRefStarData& r : FRefStarsList)
        if (r.Use) v.push_back(r.MagRes);
    PhotoResidualsSD = v.size() < 2 ? 0.05 : SampleSD(v);
}

// ------------------------------------------------------------ cleaning

// Both rules count the references in use, not the stars of the record: a
// plate cleaned before (a re-solve after the chart was moved) keeps what it
// has rather than losing as many stars again as it was given.
void TAstrometry::CleanBadResiduals1() {
    TAstrometryRecord& rec = FReductions->AstrometryRecord();
    if (rec.Stars.empty()) return;
    std::int32_t n = ReferencesInUse(rec);
    const double level = CleaningLevel(*FReductions, CleanLevel);
    do {
        const std::int32_t i = WorstResidual(rec.Stars, rec.Obs.NumStars, level);
        if (i < 0) break;
        rec.Stars[static_cast<std::size_t>(i)].Use = false;
        FReductions->UpdateArray();
        --n;
    } while (n >= 10);
}

void TAstrometry::CleanBadResiduals2() {
    TAstrometryRecord& rec = FReductions->AstrometryRecord();
    if (rec.Obs.NumStars == 0) return;
    FReductions->ComputeReductionConstants();
    std::int32_t n = ReferencesInUse(rec);
    const double level = CleaningLevel(*FReductions, CleanLevel);
    // Every star of the record is looked at in every round, however many
    // were switched off: the last references are the faintest, the likeliest
    // to be a wrong star, and one left out of the look would stay in the plate.
    do {
        const std::int32_t i = WorstResidual(rec.Stars, rec.Stars.size(), level);
        if (i < 0) {
            FReductions->UpdateArray();
            break;
        }
        rec.Stars[static_cast<std::size_t>(i)].Use = false;
        FReductions->UpdateArray();
        --n;
    } while (n >= 10);
}

}  // namespace vxl
