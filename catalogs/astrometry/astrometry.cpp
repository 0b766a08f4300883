/*
 * Sets up the astrometry component, links it to the image, chart, star list and ephemeris it works
 * with, and copies its state. The linked components are not owned: each setter registers for free
 * notification, and Notification clears a link when its component goes. The ephemeris is also
 * handed to the plate reduction, so the two pointers must change together. The rest picks
 * reference stars from the chart, refreshes their positions, and computes ellipse outlines and
 * magnitudes.
 */
#include "catalogs/astrometry/astrometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "astro/ephemeris/ephemeris.h"
#include "catalogs/astrometry/image_set_centroids.h"
#include "foundation/global_vars.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

double AstrometryResultValue = 0;
double PhotoResidualsSD = 0;

std::int32_t MeasuredFocalLength(double mm) {
    // NaN has to be dealt with first, because clamp would pass it through to the cast.
    if (std::isnan(mm)) return static_cast<std::int32_t>(rtl::Round(mm));  // raises
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    // Clamping comes before the cast, since converting a double outside the 32-bit range is
    // undefined. A value of 1e12 gives 2147483647, and the infinities give the two ends.
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(mm), kLow, kHigh));
}

// Catalogs not listed here give false, so a new one has to be added before GetChartBrightest will
// pick its stars.
bool IsReferenceCatalog(TCatalogs c) {
    switch (c) {
        case TCatalogs::tcVXLSC3: case TCatalogs::tcAPASS: case TCatalogs::tcUCAC4:
        case TCatalogs::tcATLAS2: case TCatalogs::tcLoneos: case TCatalogs::tcUserStars:
        case TCatalogs::tcGaia: case TCatalogs::tcCMC15:
            return true;
        default:
            return false;
    }
}

namespace {

constexpr double kDegPerRad = 57.29577951308232;

}  // namespace

TAstrometry::TAstrometry(ui::TComponent* AOwner, double AUTDays)
    : ui::TComponent(AOwner),
      UTDays(AUTDays),
      FReductions(std::make_unique<TAstrometricReductions>()),
      FPhotometryApertures(std::make_unique<TPhotometryApertures>()) {
    FReductions->SetEphemeris(FEphemeris);
    // Saturation is a percentage of the full scale: 50 gives 1073741823.
    MaxSaturation = rtl::RoundTo(Saturation * 2147483646.0 / 100.0, 0);
    // Writes into the photometry apertures, which the initialiser list has already created.
    RestoreDefaultApertures(true);
    InstallImageSetCentroids();
}

TAstrometry::~TAstrometry() {
    // Stop the linked components from telling a freed object of their going.
    SetCCDImage(nullptr);
    SetChartBuilder(nullptr);
    SetImageStars(nullptr);
    // Also reaches into FReductions, so it has to run here, while the members still exist.
    SetEphemeris(nullptr);
}

namespace {

// Drops the notification of the old component before taking the new one, so a component no longer
// linked cannot clear the field later. Setting the same value again does nothing, and null just
// unlinks.
template <class T>
void Relink(ui::TComponent& self, T*& field, T* value) {
    if (value == field) return;
    if (field) self.RemoveFreeNotification(field);
    field = value;
    if (field) self.FreeNotification(field);
}

}  // namespace

void TAstrometry::SetCCDImage(TCCDImage* Value) { Relink(*this, FCCDImage, Value); }
void TAstrometry::SetChartBuilder(TChartBuilder* Value) { Relink(*this, FChartBuilder, Value); }
void TAstrometry::SetImageStars(TImageStars* Value) { Relink(*this, FImageStars, Value); }

void TAstrometry::SetEphemeris(TEphemeris* Value) {
    Relink(*this, FEphemeris, Value);
    FReductions->SetEphemeris(FEphemeris);
}

// A source of another type casts to null, which the overload below ignores.
void TAstrometry::Assign(const ui::TPersistent& Source) { Assign(dynamic_cast<const TAstrometry*>(&Source)); }

// Links go through the setters so that this object registers its own notifications; both objects
// then share the linked components. Apertures and the astrometry record are copied by content, so
// each keeps its own. UTDays, FRefStarsList and FAAChartList are not taken over.
void TAstrometry::Assign(const TAstrometry* AAst) {
    if (!AAst || AAst == this) return;
    AstrometryApertures = AAst->AstrometryApertures;
    AssumedCenterDC = AAst->AssumedCenterDC;
    AssumedCenterRA = AAst->AssumedCenterRA;
    SetCCDImage(AAst->FCCDImage);
    CentroidData = AAst->CentroidData;
    SetChartBuilder(AAst->FChartBuilder);
    CircularApertures = AAst->CircularApertures;
    DefaultAperture = AAst->DefaultAperture;
    DefaultCompAperture = AAst->DefaultCompAperture;
    DefaultTargetAperture = AAst->DefaultTargetAperture;
    DoAstrometry = AAst->DoAstrometry;
    DoPhotometry = AAst->DoPhotometry;
    DrawBoxes = AAst->DrawBoxes;
    EPerADU = AAst->EPerADU;
    SetEphemeris(AAst->FEphemeris);
    FieldOfViewH = AAst->FieldOfViewH;
    FieldOfViewV = AAst->FieldOfViewV;
    IgnoreSaturation = AAst->IgnoreSaturation;
    ImageRotationAngle = AAst->ImageRotationAngle;
    ImageScaleH = AAst->ImageScaleH;
    ImageScaleV = AAst->ImageScaleV;
    SetImageStars(AAst->FImageStars);
    MaxSaturation = AAst->MaxSaturation;
    Saturation = AAst->Saturation;
    ShowingAApertures = AAst->ShowingAApertures;
    ShowingPApertures = AAst->ShowingPApertures;
    ThresholdConst = AAst->ThresholdConst;
    TrueCenterDC = AAst->TrueCenterDC;
    TrueCenterRA = AAst->TrueCenterRA;
    FBoxOffset = 0;
    FPhotometryApertures->Comps = AAst->FPhotometryApertures->Comps;
    FPhotometryApertures->Target = AAst->FPhotometryApertures->Target;
    FReductions->SetAstrometryRecord(AAst->FReductions->AstrometryRecord());
}

void TAstrometry::Notification(ui::TComponent* AComponent, ui::TOperation Operation) {
    ui::TComponent::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove) {
        // The fields are cleared directly, since there is no point in unregistering from a
        // component that is going.
        if (AComponent == FChartBuilder) FChartBuilder = nullptr;
        else if (AComponent == FImageStars) FImageStars = nullptr;
        else if (AComponent == FCCDImage) FCCDImage = nullptr;
        else if (AComponent == FEphemeris) {
            // The plate reduction must not keep a freed ephemeris either.
            FEphemeris = nullptr;
            FReductions->SetEphemeris(nullptr);
        }
        return;
    }
    // Any other operation offers a component for linking: it is adopted when its slot is still
    // empty, so an existing link is not replaced.
    if (auto* cb = dynamic_cast<TChartBuilder*>(AComponent)) {
        if (!FChartBuilder) SetChartBuilder(cb);
    } else if (auto* st = dynamic_cast<TImageStars*>(AComponent)) {
        if (!FImageStars) SetImageStars(st);
    } else if (auto* im = dynamic_cast<TCCDImage*>(AComponent)) {
        if (!FCCDImage) SetCCDImage(im);
    }
}

void TAstrometry::Clear() {
    // With an empty directory the bare file name would refer to the current directory, so nothing
    // is deleted then.
    if (!VXLProgramsExtractDir.empty()) rtl::DeleteFile(VXLProgramsExtractDir + kStarDataFileName);
    FRefStarsList.clear();
    FReductions->Clear(false);
}

void TAstrometry::GetChartBrightest(TChartBrightestArray& TmpBright) const {
    TmpBright.clear();
    if (!FCCDImage || !FChartBuilder) return;
    const std::int64_t w = FCCDImage->ImageWidth(), h = FCCDImage->ImageHeight();
    const std::int64_t xc = FChartBuilder->XC(), yc = FChartBuilder->YC();
    // Reaches 48 percent of the image size to either side of the chart centre, 480 pixels for a
    // width of 1000, which leaves out a thin border.
    const std::int64_t dx = rtl::Round(w * 0.48), dy = rtl::Round(h * 0.48);
    for (const auto& obj : FChartBuilder->ChartList()) {
        if (obj->X >= xc - dx && obj->X <= xc + dx && obj->Y >= yc - dy && obj->Y <= yc + dy &&
            obj->Priority > 0 && IsReferenceCatalog(obj->Catalog)) {
            bool crowded = false;
            for (const ui::TPoint& p : TmpBright) {
                // A star is dropped when it is less than 7 pixels from a chosen one on both axes.
                // After (100, 100), a star at (106, 106) is dropped and one at (107, 100) is kept.
                // Magnitudes are not compared, so the earlier star in the chart list wins.
                if (std::abs(p.X - obj->X) < 7 && std::abs(p.Y - obj->Y) < 7) {
                    crowded = true;
                    break;
                }
            }
            if (!crowded) TmpBright.push_back(ui::TPoint{obj->X, obj->Y});
        }
        if (TmpBright.size() >= 300) break;
    }
}

// Finds each entry again by both names, ignoring case, and takes the position of the first match.
// An entry no longer on the chart keeps its old X and Y.
void TAstrometry::ResetAAChartList() {
    if (!FChartBuilder) return;
    for (TChartObj& entry : FAAChartList) {
        const std::string n1 = entry.Name1.str(), n2 = entry.Name2.str();
        for (const auto& obj : FChartBuilder->ChartList()) {
            if (rtl::SameText(obj->Name1.str(), n1) && rtl::SameText(obj->Name2.str(), n2)) {
                entry.X = obj->X;
                entry.Y = obj->Y;
                break;
            }
        }
    }
}

// Uses the polar equation of an ellipse about a focus, one point per degree, with A as the longer
// half-axis. For A 10, B 8 and zoom 100, e is 0.6 and e * p is 6.4. The radius is 4 at 90 degrees
// and 16 at 270, and adding A * e = 6 to yy puts the ends at 10 and -10.
std::vector<ui::TPoint> TAstrometry::EllipseOutline(std::int32_t X, std::int32_t Y, std::int32_t A,
                                                    std::int32_t B, std::int32_t Angle) const {
    std::vector<ui::TPoint> P(360, ui::TPoint{0, 0});
    const double rot = Angle / kDegPerRad;
    // A point-sized aperture (A = 0) has no eccentricity: a circle.
    const double a2b2 = static_cast<double>(A) * A - static_cast<double>(B) * B;
    // When B is not smaller than A, e is 0 and the outline is a circle of radius A.
    const double e = (A > 0 && a2b2 > 0) ? rtl::RoundTo(std::sqrt(a2b2) / A, -4) : 0.0;
    const double p = e != 0 ? A / e - A * e : 0.0;
    const double zoom = FCCDImage ? FCCDImage->ZoomPC() : 100;
    for (int i = 0; i < 360; ++i) {
        const double t = i / kDegPerRad;
        double r = e != 0 ? e * p / (e * std::sin(t) + 1) : A;
        // A radius of at least one pixel keeps a tiny aperture from collapsing into a point.
        r = std::max(1.0, r * zoom / 100);
        const double xx = r * std::cos(t);
        const double yy = r * std::sin(t) + A * e;
        P[i].X = X + static_cast<int>(rtl::Round(xx * std::cos(rot) - yy * std::sin(rot)));
        // Subtracted because screen Y grows downwards, so positive angles turn counterclockwise.
        P[i].Y = Y - static_cast<int>(rtl::Round(xx * std::sin(rot) + yy * std::cos(rot)));
    }
    return P;
}

double TAstrometry::ComputeObjectMag(double IMag) const {
    // A zero point of 0 counts as not determined and gives 99.99. Otherwise it is added: -10 with
    // a zero point of 25 gives 15.
    if (RefZero == 0) return 99.99;
    return IMag + RefZero;
}

}  // namespace vxl
