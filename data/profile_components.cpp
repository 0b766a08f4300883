// The observer profile's values pushed into the analysis components: CCD
// images, ephemerides, star extractions, chart builders and astrometry
// components, each configured by its class.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/ephemeris/ephemeris.h"
#include "catalogs/astrometry/astrometry.h"
#include "catalogs/chart_builder.h"
#include "data/profile_data.h"
#include "foundation/astro_naming.h"
#include "foundation/global_vars.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/controls.h"

namespace vxl {

namespace {

// Every scale below is length over focal length times this factor, the small-angle form, so the
// two lengths must be in the same unit when they are divided.
constexpr double kDegreesPerRadian = 57.29577951;
// Arc-seconds per radian divided by 1000: microns of pixel per arc-second
// and millimetre of focal length.
constexpr double kArcsecPerRadianPerMm = 206.2648062;

// The profile's optics in common units.
struct TOptics {
    double FLmm = 0;  // focal length, millimetres
    double PW = 0;    // pixel width, microns
    double PH = 0;    // pixel height, microns
};

// Brings focal length to millimetres and pixel sizes to microns, so the code below needs no unit
// tests. The focal length is converted first because the arc-second branch multiplies by it. A
// focal length of 0 therefore gives a pixel size of 0 there.
TOptics opticsOf(const TObserverData& Observer)
{
    TOptics o;
    switch (Observer.FLUnits) {
    // For example, 120 inches become 3048 mm.
    case TFLUnits::fluInches: o.FLmm = Observer.FocalLen * 25.4; break;
    case TFLUnits::flumeters: o.FLmm = Observer.FocalLen * 1000; break;
    default: o.FLmm = Observer.FocalLen; break;
    }
    // Sizes given in microns pass through unrounded; the other branch derives them from the image
    // scale.
    if (Observer.PixSizeMicrons) {
        o.PW = Observer.PixSizeX;
        o.PH = Observer.PixSizeY;
    } else {
        // Stored as arc-seconds per pixel.
        o.PW = rtl::RoundTo(Observer.PixSizeX * o.FLmm / kArcsecPerRadianPerMm, -3);
        // For example, 1.62 arc-seconds per pixel at 3050 mm is 1.62 * 3050 / 206.2648 = 23.955
        // microns after rounding to three decimals.
        o.PH = rtl::RoundTo(Observer.PixSizeY * o.FLmm / kArcsecPerRadianPerMm, -3);
    }
    return o;
}

// The finite test also turns away infinity, which would pass a plain comparison with 0.
bool aboveZero(double x) { return std::isfinite(x) && x > 0; }

// Looks at the last character alone, so a name ending in "12" counts as well; an unnamed component
// belongs to the first set.
bool namedForSecondSet(const ui::TComponent& C)
{
    const std::string& name = C.Name();
    return !name.empty() && name.back() == '2';
}

// The longer side of the camera: its pixel count and size in microns.
struct TCameraSide {
    std::int32_t Pixels = 0;
    double Size = 0;
};

// Sides are compared by physical length, not by pixel count: 1000 columns of 9 microns (9000) lose
// to 800 rows of 12 microns (9600). Equal lengths give the columns.
TCameraSide longerSide(const TObserverData& Observer, const TOptics& o)
{
    if (Observer.PixCols * o.PW >= Observer.PixRows * o.PH) return {Observer.PixCols, o.PW};
    return {Observer.PixRows, o.PH};
}

std::string describe(const ui::TComponent& C)
{
    return C.Name().empty() ? C.ClassName() : C.ClassName() + " \"" + C.Name() + "\"";
}

// Ends the whole push with an exception that names the component, the profile and the remedy.
// Since it does not return, the checks after a call can rely on the tested condition.
[[noreturn]] void refuse(const ui::TComponent& C, const std::string& ProfName, const std::string& what)
{
    throw EProfileComponentsError("Cannot configure " + describe(C) + " from profile \"" + ProfName + "\": " + what);
}

// Everything the push will need, checked before any component changes.
void checkComponents(const std::vector<ui::TComponent*>& CA, const TProfileData& P, const TOptics& o)
{
    // A null entry matches neither cast and is passed over, here as in the configuring loop.
    for (ui::TComponent* c : CA) {
        if (auto* ast = dynamic_cast<TAstrometry*>(c)) {
            if (!ast->ImageStars())
                refuse(*c, P.ProfName, "it has no star extraction component; attach one before configuring it");
            if (!aboveZero(o.FLmm))
                refuse(*c, P.ProfName, "the focal length is not above 0; enter the telescope's focal length");
        } else if (auto* cht = dynamic_cast<TChartBuilder*>(c); cht && !namedForSecondSet(*cht)) {
            // The focal length is a divisor in the chart's degrees per side. Charts of the second
            // set skip these tests because their scale is fixed and is not derived from the
            // optics.
            if (!aboveZero(o.FLmm))
                refuse(*c, P.ProfName, "the focal length is not above 0; enter the telescope's focal length");
            // Both sizes matter even though one side sets the scale: the width is divided by the
            // height for the chart's X to Y scaler.
            if (!aboveZero(o.PW) || !aboveZero(o.PH))
                refuse(*c, P.ProfName, "the pixel width or height is not above 0; enter the camera's pixel size");
            // The pixel sizes are known to be above 0 here, so this fails just when neither the
            // column count nor the row count is above 0.
            if (longerSide(P.Observer, o).Pixels <= 0)
                refuse(*c, P.ProfName, "the camera has no columns or rows; enter the camera's size in pixels");
        }
    }
}

// The path is built anew on each call, so it follows the current value of VXLCommonDir.
std::string planetaryFile()
{
    return rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(VXLCommonDir) + "pj2000.dat");
}

void configureImage(TCCDImage& Img, const TProfileData& P)
{
    Img.SetIgnoreFLPixSize(P.Observer.IgnorePixSz);
    Img.SetIgnoreOBJECTKW(P.Observer.IgnoreOBJKW);
    Img.SetExposureTime(P.Observer.HeaderTime);
    Img.SetFITSEpoch(P.Observer.FITSEquinox);
    // A frame is cleared only when the profile names no default file for it; a frame with a
    // default keeps its present data.
    if (P.Photometry.ClearProcessFrame) {
        if (P.Photometry.DefFlat.empty()) Img.FlatFrame()->ClearData();
        if (P.Photometry.DefDark.empty()) Img.DarkFrame()->ClearData();
        if (P.Photometry.DefBias.empty()) Img.BiasFrame()->ClearData();
    }
    // The scaling record is fetched, changed in two fields and put back, so its other fields keep
    // the image's own values. The recomputation has to follow the store to work from the new mode.
    TScalingData sd = Img.ScalingData();
    sd.Mode = TScalingMode::smStdDev;
    sd.SDMode = P.ObsMisc.DefImgScaling;
    Img.SetScalingData(sd);
    Img.RecomputeScalingData();
    Img.SetUTDays(P.Observer.UTOffDays);
}

// The site and planetary file, as both the ephemeris of its own and the
// astrometry's ephemeris get them.
void configureSite(TEphemeris& Eph, const TProfileData& P)
{
    Eph.SetLongitude(P.Observer.Longitude);
    Eph.SetLatitude(P.Observer.Latitude);
    Eph.SetElevation(P.Observer.Elevation);
    Eph.SetPJ2000FileName(planetaryFile());
    Eph.SetGeocentricPositions(false);
}

// Adds the UT offset to the shared site settings. The astrometry's ephemeris gets the site alone,
// and its offset goes to the astrometry component itself.
void configureEphemeris(TEphemeris& Eph, const TProfileData& P)
{
    configureSite(Eph, P);
    Eph.SetUTDays(P.Observer.UTOffDays);
}

void configureImageStars(TImageStars& ImS, const TProfileData& P)
{
    ImS.SetExtractEXE(VXLProgramsExtractFile);
    ImS.SetUTDays(P.Observer.UTOffDays);
}

// Copies chart size, events, bands and magnitude limits out of the builder, so the builder must
// have its size and default bands set before this runs.
void configureReaders(TChartBuilder& Cht, const TProfileData& P)
{
    const TChartingData& ch = P.Charting;
    // Every reader configured here shares the builder's chart size, events
    // and default bands.
    auto common = [&Cht](TChartCatalog& r) {
        r.SetDegreesPerSide(Cht.DegreesPerSide());
        r.SetPixelsPerSide(Cht.PixelsPerSide());
        r.SetOnCatalogProgress(Cht.OnChartProgress());
        r.SetOnCatalogStatus(Cht.OnChartStatus());
        r.SetDefMagBand(Cht.DefMagBand());
        r.SetDefCIBand(Cht.DefCIBand());
    };
    // The three readers of the common folder take the builder's limits.
    auto commonFolder = [&](TChartCatalog& r) {
        r.SetSourceDirectory(VXLCommonDir);
        r.SetBrightestMag(Cht.BrightestMag());
        r.SetFaintestMag(Cht.FaintestMag());
        common(r);
    };

    TChartCatalog& bright = Cht.CatalogBrightStars();
    commonFolder(bright);
    bright.SetDrawingColor(0x00FF00);
    bright.SetPriority(0);

    struct TListReader {
        TChartCatalog& Reader;
        std::uint32_t Color;
        bool Plot, Astr, Labels;
    };
    // These two readers differ just in the profile's plot, colour and label settings. Use for
    // astrometry raises the priority from 0 to 1.
    for (const TListReader& l : {TListReader{Cht.CatalogLONEOS(), ch.LONEOSColor, ch.LONEOSPlot, ch.LONEOSAstr,
                                             ch.LONEOSLabels},
                                 TListReader{Cht.CatalogUserStars(), ch.UserStarsColor, ch.UserStarsPlot,
                                             ch.UserStarsAstr, ch.UserStarsLabels}}) {
        commonFolder(l.Reader);
        l.Reader.SetDrawingColor(l.Color);
        l.Reader.SetUsed(l.Plot);
        l.Reader.SetPriority(l.Astr ? 1 : 0);
        l.Reader.SetShowLabels(l.Labels);
        l.Reader.SetMagBand(Cht.DefMagBand());
    }

    struct TAreaReader {
        TChartCatalog& Reader;
        const TCatalogData& Def;
    };
    const TCatalogDefs& cats = P.Catalogs;
    // Unlike the readers of the common folder, these take their folder and magnitude limits from
    // the profile's catalog records.
    for (const TAreaReader& a :
         {TAreaReader{Cht.CatalogVXLSC3(), cats.VXLSC}, TAreaReader{Cht.CatalogCMC15(), cats.CMC15},
          TAreaReader{Cht.CatalogATLAS2(), cats.ATLAS2}, TAreaReader{Cht.CatalogUCAC4(), cats.UCAC4},
          TAreaReader{Cht.CatalogAPASS(), cats.APASS}}) {
        a.Reader.SetSourceDirectory(a.Def.Path);
        a.Reader.SetBrightestMag(a.Def.MinMag);
        a.Reader.SetFaintestMag(a.Def.MaxMag);
        a.Reader.SetDrawingColor(a.Def.Color);
        a.Reader.SetUsed(a.Def.Use);
        a.Reader.SetPriority(a.Def.Priority);
        common(a.Reader);
    }
    Cht.CatalogVXLSC3().SetMagBand(Cht.DefMagBand());
}

// Sets the builder in dependency order: pixel sizes and scale, then the centre and image size
// taken from them, then the bands, and last the readers, which copy from the builder. Redrawing is
// off in between so that no chart is drawn from half-changed settings.
void configureChartBuilder(TChartBuilder& Cht, const TProfileData& P, const TOptics& o)
{
    const TChartingData& ch = P.Charting;
    const bool second = namedForSecondSet(Cht);
    Cht.SetAllowRedraw(false);

    if (!second) {
        Cht.SetHPixelSize(o.PW);
        Cht.SetVPixelSize(o.PH);
        const TCameraSide side = longerSide(P.Observer, o);
        Cht.SetPixelsPerSide(side.Pixels);
        // The side in microns over 1000 is millimetres on the chip. With 1024 pixels of 24 microns
        // at 3050 mm: 57.2958 / 3050 * 24.576 = 0.4617 degrees, or about 1.62 arc-seconds per
        // pixel.
        Cht.SetDegreesPerSide(kDegreesPerRadian / o.FLmm * (side.Pixels * side.Size / 1000));
        Cht.SetDegreesPerPixel(Cht.DegreesPerSide() / side.Pixels);
        Cht.SetChartScalerX2Y(o.PW / o.PH);
    } else {
        Cht.SetPixelsPerSide(2000);
        Cht.SetDegreesPerSide(1);
        // The setter leaves the scale alone when the side was 1 degree
        // already, whatever the old pixel count.
        Cht.SetDegreesPerPixel(1.0 / 2000);
        Cht.SetHPixelSize(1);
        Cht.SetVPixelSize(1);
        Cht.SetChartScalerX2Y(1);
    }

    Cht.SetCCDBox(ui::TRect{0, 0, 0, 0});
    Cht.SetCCDBoxColor(0);
    Cht.SetGuiderBox(ui::TRect{0, 0, 0, 0});
    Cht.SetGuiderBoxColor(0);
    Cht.SetBinMags(ch.BinMags);
    // The centre and the control's size depend on PixelsPerSide, so these lines must stay below
    // the branch that sets it.
    Cht.SetMidX(Cht.PixelsPerSide() / 2);
    Cht.SetMidY(Cht.PixelsPerSide() / 2);
    // A builder may have no image control attached; the chart settings still apply.
    if (TChartImageControl* image = Cht.ChartImage()) {
        image->SetHeight(Cht.PixelsPerSide());
        image->SetWidth(Cht.PixelsPerSide());
    }

    Cht.SetUseGeoPos(false);
    Cht.SetDrawAsteroid(true);
    Cht.SetDrawDates(second ? ch.DrawDates : false);
    Cht.SetDrawDSO(ch.DrawDSO);
    Cht.SetDrawDSOLabels(ch.DrawDSOLabel);
    Cht.SetDrawMessier(ch.DrawMessier);
    Cht.SetFillStars(ch.FillStars);

    Cht.SetObserverFocalLength(o.FLmm);
    Cht.SetFixedFocalLength(o.FLmm);
    Cht.SetRotation(ch.Rotation);
    Cht.SetStoredChartAngle(ch.Rotation);
    Cht.SetReverseEW(ch.RevEW);
    Cht.SetReverseNS(ch.RevNS);
    Cht.SetMatchStars(ch.MatchStars);
    Cht.SetMatchAngle(ch.MatchAngle);
    Cht.SetUTDays(P.Observer.UTOffDays);

    // The profile stores band names as text; they are turned into band values here, before
    // configureReaders hands them on to the catalogs.
    Cht.SetDefMagBand(MagBandFromName(P.Photometry.DefMagBand));
    Cht.SetDefCIBand(ColorIndexFromName(P.Photometry.DefCIBand));

    configureReaders(Cht, P);
    Cht.SetAllowRedraw(true);
}

void configureAstrometry(TAstrometry& Ast, const TProfileData& P, const TOptics& o)
{
    const TPhotometryData& ph = P.Photometry;
    Ast.FieldOfViewH = P.Observer.PixCols;
    Ast.FieldOfViewV = P.Observer.PixRows;
    // The focal length is taken to microns to match the pixel size, giving degrees per pixel:
    // 57.2958 / 3050000 * 24 = 0.000451.
    Ast.ImageScaleH = kDegreesPerRadian / (o.FLmm * 1000) * o.PW;
    Ast.ImageScaleV = kDegreesPerRadian / (o.FLmm * 1000) * o.PH;
    // Dereferenced without a test because checkComponents has already refused an astrometry
    // component that has no star extraction.
    Ast.ImageStars()->SetExtractEXE(VXLProgramsExtractFile);
    Ast.MaxScaleDifference = P.Charting.MaxScaleDif;
    Ast.AMTableName = P.Charting.AutoMatchTbl;
    Ast.MaxMIRSD = ph.MaxMIRSD;
    Ast.MinCompSNR = ph.MinCompSNR;
    Ast.EPerADU = ph.EADU;

    Ast.Reductions().MPCData = P.MPCData;
    Ast.Reductions().AstrometryRecord().Obs.MeasuredFL = MeasuredFocalLength(o.FLmm);

    // The ephemeris is optional: without one the site settings are skipped and the rest is still
    // applied.
    if (TEphemeris* eph = Ast.Ephemeris()) configureSite(*eph, P);

    Ast.Saturation = ph.Saturation;
    Ast.IgnoreSaturation = ph.IgnoreSat;
    Ast.ThresholdConst = ph.Clipping;
    Ast.UTDays = P.Observer.UTOffDays;
    Ast.DefaultTargetAperture = ph.TargetAp;
    Ast.DefaultCompAperture = ph.CompAp;
    Ast.DefaultAperture = ph.AstrometryAp;
}

}  // namespace

// Works in two passes over the list. The first throws EProfileComponentsError for a missing need
// while all components are still unchanged; the second applies the values. Entries of other
// classes are ignored, and the optics are computed once for all.
void TProfileData::SetVXLComponentsFromProfileData(const std::vector<ui::TComponent*>& CA) const
{
    const TOptics o = opticsOf(Observer);
    checkComponents(CA, *this, o);
    for (ui::TComponent* c : CA) {
        if (auto* img = dynamic_cast<TCCDImage*>(c))
            configureImage(*img, *this);
        else if (auto* eph = dynamic_cast<TEphemeris*>(c))
            configureEphemeris(*eph, *this);
        else if (auto* cht = dynamic_cast<TChartBuilder*>(c))
            configureChartBuilder(*cht, *this, o);
        else if (auto* ast = dynamic_cast<TAstrometry*>(c))
            configureAstrometry(*ast, *this, o);
        else if (auto* ims = dynamic_cast<TImageStars*>(c))
            configureImageStars(*ims, *this);
    }
}

}  // namespace vxl
