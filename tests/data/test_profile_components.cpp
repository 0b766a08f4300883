// The observer profile configuring the analysis components: the optics in
// common units, the values each class of component receives, the chart
// geometry by builder name, and the components the push refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/almighty_vxl.h"
#include "data/dm_vxl_components.h"
#include "data/profile_data.h"
#include "foundation/global_vars.h"
#include "tests/data/db_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Points the installation globals the push reads somewhere recognisable and
// restores them afterwards.
class InstallationScope {
public:
    InstallationScope()
        : common_(VXLCommonDir), extractDir_(VXLProgramsExtractDir), extractFile_(VXLProgramsExtractFile)
    {
        // The closing slash belongs to the value: the planetary file is expected as
        // "/inst/Common/pj2000.dat" and three of the star readers are expected to hold exactly
        // "/inst/Common/", so a change here needs a change in those expectations.
        VXLCommonDir = "/inst/Common/";
        VXLProgramsExtractDir = "/inst/Programs/Extract/";
        VXLProgramsExtractFile = "/inst/Programs/Extract/sextractor";
    }
    // Runs also when an ASSERT leaves the test early or an exception unwinds it, so the next test
    // in the same process starts from the values found at construction and not from the /inst
    // paths.
    ~InstallationScope()
    {
        VXLCommonDir = common_;
        VXLProgramsExtractDir = extractDir_;
        VXLProgramsExtractFile = extractFile_;
    }

private:
    std::string common_, extractDir_, extractFile_;
};

// Builds an aperture whose sizes follow from one inner height: 9 gives height 9, width 11 and sky
// 15, 7 gives 7, 9 and 13, and 5 gives 5, 7 and 11. The target, comparison and astrometry
// apertures of FillProfile thus differ in several members as well as in colour, and one stored in
// another's place fails the comparison.
TApertureDefinition Aperture(std::int32_t inner, std::uint32_t color)
{
    TApertureDefinition a;
    a.Visible = true;
    a.Circular = false;
    a.Color = color;
    a.InnerH = inner;
    a.InnerW = inner + 2;
    a.DeadZone = 3;
    a.Sky = inner + 6;
    a.RotAngle = 15;
    return a;
}

// A profile whose every pushed value differs from the components' defaults.
void FillProfile(TProfileData& p)
{
    p.ProfName = "Dome";
    TObserverData& o = p.Observer;
    o.Longitude = -110.7325;
    o.Latitude = 32.4167;
    o.Elevation = 2510;
    o.UTOffDays = -0.25;
    // 80 inches at 25.4 mm are 2032 mm, the length that the chart builder and the measured focal
    // length are expected to hold. A push that copied the number without converting the unit would
    // show 80.
    o.FocalLen = 80;
    o.FLUnits = TFLUnits::fluInches;
    o.PixCols = 3072;
    o.PixRows = 2048;
    o.PixSizeX = 1.5;  // arc-seconds per pixel
    o.PixSizeY = 1.6;
    // False means that the two sizes above are angles. They become lengths through the focal
    // length: 1.5 / 206265 x 2032 mm is 0.0147771 mm, kept as 14.777 um, and 1.6 gives 15.762 um
    // in the same way.
    o.PixSizeMicrons = false;
    o.HeaderTime = TExposureTime::etMid;
    o.FITSEquinox = TFITSEquinox::feJNow;
    o.IgnoreOBJKW = true;
    o.IgnorePixSz = true;
    p.ObsMisc.DefImgScaling = TStdDevMode::sdmCompressed;
    p.MPCData.HeaderName = "Dome header";
    p.MPCData.MPCCode = "U82";
    // The five catalogs hold staggered values: priorities 3 to 7, magnitude limits 2 to 6 and 16
    // to 20, and a path and colour each. A setting that reached a neighbouring reader would
    // disagree with the table in EachCatalogReaderGetsItsOwnSettings.
    p.Catalogs.VXLSC = {true, 3, "/cat/vxlsc/", 2, 16, 0x112233};
    p.Catalogs.CMC15 = {true, 4, "/cat/cmc15/", 3, 17, 0x223344};
    p.Catalogs.ATLAS2 = {true, 5, "/cat/atlas2/", 4, 18, 0x334455};
    p.Catalogs.UCAC4 = {true, 6, "/cat/ucac4/", 5, 19, 0x445566};
    p.Catalogs.APASS = {true, 7, "/cat/apass/", 6, 20, 0x556677};
    TChartingData& c = p.Charting;
    c.DrawDates = c.DrawMessier = c.DrawDSO = c.DrawDSOLabel = true;
    c.BinMags = c.FillStars = c.RevEW = c.RevNS = true;
    // The LONEOS flags are true and the matching user star flags false, so values taken from the
    // wrong group are noticed. The first reader is expected to end up used, labelled and at
    // priority 1, the second unused, unlabelled and at priority 0.
    c.LONEOSPlot = true;
    c.LONEOSAstr = true;
    c.LONEOSLabels = true;
    c.LONEOSColor = 0x0000AA;
    c.UserStarsPlot = false;
    c.UserStarsAstr = false;
    c.UserStarsLabels = false;
    c.UserStarsColor = 0x00AA00;
    c.MaxScaleDif = 2.5;
    c.AutoMatchTbl = "mpcorb_dome";
    c.Rotation = 12;
    c.MatchStars = 25;
    c.MatchAngle = 17;
    TPhotometryData& ph = p.Photometry;
    ph.DefMagBand = "R";
    ph.DefCIBand = "V-R";
    ph.DefDark = "dark.fit";
    // The expectations pair this flag with the missing file names: flat and bias go from the 4
    // rows that Disturb gives them to 0, while the dark frame, which has DefDark, keeps its 4
    // rows.
    ph.ClearProcessFrame = true;  // flat and bias have no default file
    ph.EADU = 1.45;
    ph.Saturation = 58000;
    ph.IgnoreSat = true;
    ph.MaxMIRSD = 0.03;
    ph.MinCompSNR = 40;
    ph.Clipping = 0.75;
    ph.TargetAp = Aperture(9, 0x0000FF);
    ph.CompAp = Aperture(7, 0x00FFFF);
    ph.AstrometryAp = Aperture(5, 0xFF00FF);
}

// The profile's optics: 80 in = 2032 mm, 1.5"/px = 14.777 um, 1.6"/px =
// 15.762 um; 3072 x 14.777 um is the longer side.
constexpr double kFLmm = 2032;
constexpr double kPW = 14.777;
constexpr double kPH = 15.762;
// Side length over focal length, turned into degrees without an arctangent: 3072 x 0.014777 mm =
// 45.394944 mm, divided by 2032 mm and multiplied by 180/pi. The arctangent form would give about
// 1.27994 and miss the 1e-12 tolerance.
constexpr double kDegreesPerSide = 1.27998951884488;
constexpr double kDegreesPerPixel = 0.000416663254832318;
// Equal to kDegreesPerPixel because the chart takes its scale from the columns here. Both lie
// slightly under 1.5 / 3600 = 0.000416667, the effect of rounding the pixel to 14.777 um first.
constexpr double kScaleH = 0.000416663254832318;
constexpr double kScaleV = 0.000444437045588888;

// A group of components that the tests check together. The pointers are copies of the module's own
// members and release nothing, so the module has to outlive each set made from it.
struct TSet {
    TCCDImage* img;
    TEphemeris* eph;
    TImageStars* ims;
    TChartBuilder* cht;
    TAstrometry* ast;
};

std::vector<TSet> SetsOf(const TdmVXLComponents& m)
{
    return {{m.CCDComp, m.EphComp, m.ImSComp, m.ChtComp, m.AstComp},
            {m.CCDComp2, m.EphComp2, m.ImSComp2, m.ChtComp2, m.AstComp2}};
}

std::vector<ui::TComponent*> AllOf(const TdmVXLComponents& m)
{
    return {m.CCDComp, m.EphComp, m.ImSComp, m.ChtComp, m.AstComp,
            m.CCDComp2, m.EphComp2, m.ImSComp2, m.ChtComp2, m.AstComp2};
}

// Gives a component settings the push must replace or keep, so that "kept"
// and "replaced" can be told apart.
void Disturb(const TSet& s)
{
    TScalingData sd = s.img->ScalingData();
    sd.Mode = TScalingMode::smGamma;
    s.img->SetScalingData(sd);
    // The three frames start out the same, with 4 rows and in use, so that a difference after the
    // push comes from the profile: flat and bias are expected at 0 and the dark frame still at 4.
    for (TProcessImage* f : {s.img->FlatFrame(), s.img->DarkFrame(), s.img->BiasFrame()}) {
        f->Rows = 4;
        f->Used = true;
    }
    s.eph->SetGeocentricPositions(true);
    s.cht->SetCCDBox({5, 5, 105, 55});
    s.cht->SetGuiderBox({1, 1, 11, 21});
    s.cht->SetUseGeoPos(true);
    s.cht->SetBrightestMag(-3);
    s.cht->SetFaintestMag(19);
}

// One expected property as a number. Booleans arrive as 0 or 1 and enumerations through Ord, which
// lets a single EXPECT_NEAR loop check them together; strings and apertures do not fit this form
// and are compared on their own in the test.
struct TPropertyCase {
    const char* name;
    std::function<double(const TSet&)> got;
    double want;
};

// What every component of a set (with an unnamed chart builder) holds after
// the push of FillProfile.
const std::vector<TPropertyCase>& SetExpectations()
{
    // Built at the first call and kept, so the returned reference stays valid. A cleared frame is
    // checked as Rows plus Used, which would be 4 + 1 = 5 if untouched. The chart is square, so
    // MidX and MidY are both 3072 / 2 = 1536 despite 2048 camera rows. DrawDates is 0 although the
    // profile asks for dates, since the builder's name does not end in 2.
    static const std::vector<TPropertyCase> cases = {
        // CCD image
        {"image IgnoreFLPixSize", [](const TSet& s) { return s.img->IgnoreFLPixSize(); }, 1},
        {"image IgnoreOBJECTKW", [](const TSet& s) { return s.img->IgnoreOBJECTKW(); }, 1},
        {"image ExposureTime", [](const TSet& s) { return Ord(s.img->ExposureTime()); }, Ord(TExposureTime::etMid)},
        {"image FITSEpoch", [](const TSet& s) { return Ord(s.img->FITSEpoch()); }, Ord(TFITSEquinox::feJNow)},
        {"image scaling Mode", [](const TSet& s) { return Ord(s.img->ScalingData().Mode); },
         Ord(TScalingMode::smStdDev)},
        {"image scaling SDMode", [](const TSet& s) { return Ord(s.img->ScalingData().SDMode); },
         Ord(TStdDevMode::sdmCompressed)},
        {"image UTDays", [](const TSet& s) { return s.img->UTDays(); }, -0.25},
        {"flat cleared", [](const TSet& s) { return s.img->FlatFrame()->Rows + s.img->FlatFrame()->Used; }, 0},
        {"bias cleared", [](const TSet& s) { return s.img->BiasFrame()->Rows + s.img->BiasFrame()->Used; }, 0},
        {"dark kept (has a default file)", [](const TSet& s) { return s.img->DarkFrame()->Rows; }, 4},
        // ephemeris
        {"ephemeris Longitude", [](const TSet& s) { return s.eph->Longitude(); }, -110.7325},
        {"ephemeris Latitude", [](const TSet& s) { return s.eph->Latitude(); }, 32.4167},
        {"ephemeris Elevation", [](const TSet& s) { return s.eph->Elevation(); }, 2510},
        {"ephemeris GeocentricPositions", [](const TSet& s) { return s.eph->GeocentricPositions(); }, 0},
        {"ephemeris UTDays", [](const TSet& s) { return s.eph->UTDays(); }, -0.25},
        // star extraction
        {"extraction UTDays", [](const TSet& s) { return s.ims->UTDays(); }, -0.25},
        // chart builder
        {"chart HPixelSize", [](const TSet& s) { return s.cht->HPixelSize(); }, kPW},
        {"chart VPixelSize", [](const TSet& s) { return s.cht->VPixelSize(); }, kPH},
        {"chart PixelsPerSide", [](const TSet& s) { return s.cht->PixelsPerSide(); }, 3072},
        {"chart DegreesPerSide", [](const TSet& s) { return s.cht->DegreesPerSide(); }, kDegreesPerSide},
        {"chart DegreesPerPixel", [](const TSet& s) { return s.cht->DegreesPerPixel(); }, kDegreesPerPixel},
        {"chart ChartScalerX2Y", [](const TSet& s) { return s.cht->ChartScalerX2Y(); }, kPW / kPH},
        {"chart CCDBox right", [](const TSet& s) { return s.cht->CCDBox().Right; }, 0},
        {"chart CCDBox bottom", [](const TSet& s) { return s.cht->CCDBox().Bottom; }, 0},
        {"chart CCDBoxColor", [](const TSet& s) { return s.cht->CCDBoxColor(); }, 0},
        {"chart GuiderBox right", [](const TSet& s) { return s.cht->GuiderBox().Right; }, 0},
        {"chart GuiderBoxColor", [](const TSet& s) { return s.cht->GuiderBoxColor(); }, 0},
        {"chart BinMags", [](const TSet& s) { return s.cht->BinMags(); }, 1},
        {"chart MidX", [](const TSet& s) { return s.cht->MidX(); }, 1536},
        {"chart MidY", [](const TSet& s) { return s.cht->MidY(); }, 1536},
        {"chart UseGeoPos", [](const TSet& s) { return s.cht->UseGeoPos(); }, 0},
        {"chart DrawAsteroid", [](const TSet& s) { return s.cht->DrawAsteroid(); }, 1},
        {"chart DrawDates (only builders named ...2)", [](const TSet& s) { return s.cht->DrawDates(); }, 0},
        {"chart DrawDSO", [](const TSet& s) { return s.cht->DrawDSO(); }, 1},
        {"chart DrawDSOLabels", [](const TSet& s) { return s.cht->DrawDSOLabels(); }, 1},
        {"chart DrawMessier", [](const TSet& s) { return s.cht->DrawMessier(); }, 1},
        {"chart FillStars", [](const TSet& s) { return s.cht->FillStars(); }, 1},
        {"chart ObserverFocalLength", [](const TSet& s) { return s.cht->ObserverFocalLength(); }, kFLmm},
        {"chart FixedFocalLength", [](const TSet& s) { return s.cht->FixedFocalLength(); }, kFLmm},
        {"chart Rotation", [](const TSet& s) { return s.cht->Rotation(); }, 12},
        {"chart StoredChartAngle", [](const TSet& s) { return s.cht->StoredChartAngle(); }, 12},
        {"chart ReverseEW", [](const TSet& s) { return s.cht->ReverseEW(); }, 1},
        {"chart ReverseNS", [](const TSet& s) { return s.cht->ReverseNS(); }, 1},
        {"chart MatchStars", [](const TSet& s) { return s.cht->MatchStars(); }, 25},
        {"chart MatchAngle", [](const TSet& s) { return s.cht->MatchAngle(); }, 17},
        {"chart UTDays", [](const TSet& s) { return s.cht->UTDays(); }, -0.25},
        {"chart DefMagBand", [](const TSet& s) { return Ord(s.cht->DefMagBand()); }, Ord(TMagBand::mbR)},
        {"chart DefCIBand", [](const TSet& s) { return Ord(s.cht->DefCIBand()); }, Ord(TCIBand::cibVR)},
        {"chart redraws again", [](const TSet& s) { return s.cht->AllowRedraw(); }, 1},
        // astrometry
        {"astrometry FieldOfViewH", [](const TSet& s) { return s.ast->FieldOfViewH; }, 3072},
        {"astrometry FieldOfViewV", [](const TSet& s) { return s.ast->FieldOfViewV; }, 2048},
        {"astrometry ImageScaleH", [](const TSet& s) { return s.ast->ImageScaleH; }, kScaleH},
        {"astrometry ImageScaleV", [](const TSet& s) { return s.ast->ImageScaleV; }, kScaleV},
        {"astrometry MaxScaleDifference", [](const TSet& s) { return s.ast->MaxScaleDifference; }, 2.5},
        {"astrometry MaxMIRSD", [](const TSet& s) { return s.ast->MaxMIRSD; }, 0.03},
        {"astrometry MinCompSNR", [](const TSet& s) { return s.ast->MinCompSNR; }, 40},
        {"astrometry EPerADU", [](const TSet& s) { return s.ast->EPerADU; }, 1.45},
        {"astrometry MeasuredFL", [](const TSet& s) { return s.ast->Reductions().AstrometryRecord().Obs.MeasuredFL; },
         2032},
        {"astrometry Saturation", [](const TSet& s) { return s.ast->Saturation; }, 58000},
        {"astrometry IgnoreSaturation", [](const TSet& s) { return s.ast->IgnoreSaturation; }, 1},
        {"astrometry ThresholdConst", [](const TSet& s) { return s.ast->ThresholdConst; }, 0.75},
        {"astrometry UTDays", [](const TSet& s) { return s.ast->UTDays; }, -0.25},
    };
    return cases;
}

TEST(ProfileComponents, EveryComponentOfBothSetsReceivesTheProfile)
{
    InstallationScope dirs;
    auto module = ui::MakeOwned<TdmVXLComponents>(nullptr);
    TProfileData p;
    FillProfile(p);
    for (const TSet& s : SetsOf(*module)) Disturb(s);

    p.SetVXLComponentsFromProfileData(AllOf(*module));

    int setNo = 0;
    for (const TSet& s : SetsOf(*module)) {
        ++setNo;
        for (const TPropertyCase& c : SetExpectations())
            EXPECT_NEAR(c.got(s), c.want, 1e-12) << "set " << setNo << ": " << c.name;
        EXPECT_EQ(s.eph->PJ2000FileName(), "/inst/Common/pj2000.dat") << setNo;
        EXPECT_EQ(s.ims->ExtractEXE(), "/inst/Programs/Extract/sextractor") << setNo;
        EXPECT_EQ(s.ast->AMTableName, "mpcorb_dome") << setNo;
        EXPECT_EQ(s.ast->Reductions().MPCData.HeaderName, "Dome header") << setNo;
        EXPECT_EQ(s.ast->Reductions().MPCData.MPCCode, "U82") << setNo;
        EXPECT_EQ(s.ast->DefaultTargetAperture, p.Photometry.TargetAp) << setNo;
        EXPECT_EQ(s.ast->DefaultCompAperture, p.Photometry.CompAp) << setNo;
        EXPECT_EQ(s.ast->DefaultAperture, p.Photometry.AstrometryAp) << setNo;
    }
}

// Goes through the container, which takes just the component list and uses the profile it holds.
// Handing over one builder and one astrometry component also shows the reach of a push: it follows
// the astrometry to its ephemeris but leaves the second set's builder alone.
TEST(ProfileComponents, TheContainerForwardsToItsProfile)
{
    InstallationScope dirs;
    testing::TempDatabases dbs;
    dbs.BuildAll();
    auto container = ui::MakeOwned<TdmAlmightyVXL>(nullptr, dbs.Dir(), [](const std::string&) {});
    const TdmVXLComponents& m = *container->dmVXL();
    FillProfile(*container->ProfileData());
    container->SetVXLComponentsFromProfileData({m.ChtComp, m.AstComp});
    EXPECT_EQ(m.ChtComp->PixelsPerSide(), 3072);
    EXPECT_EQ(m.AstComp->FieldOfViewV, 2048);
    // The astrometry's ephemeris gets the site, not the UT offset.
    EXPECT_EQ(m.EphComp->Longitude(), -110.7325);
    // In the first test the ephemeris was in the list itself and took the offset -0.25; reached
    // through the astrometry component it keeps its 0.0.
    EXPECT_EQ(m.EphComp->UTDays(), 0.0);
    EXPECT_EQ(m.ChtComp2->PixelsPerSide(), 0);
}

// A reader's settings after the push; "kept" values are the sentinels of
// SetSentinels.
struct TReaderCase {
    const char* name;
    std::function<TChartCatalog&(TChartBuilder&)> reader;
    std::string source;
    std::int32_t brightest, faintest;
    std::uint32_t color;
    bool used;
    std::int32_t priority;
    bool labels;
    TMagBand band;
    bool builders;  // chart size, events and default bands from the builder
};

// Plants values that neither the profile nor the builder supplies, such as 99 for both chart
// measures, priority 9 and the folder "/kept/". A reader that still shows one of them after the
// push was not given that setting. The band sentinels avoid mbR and cibVR, which the profile's "R"
// and "V-R" turn into.
void SetSentinels(TChartCatalog& r)
{
    r.SetSourceDirectory("/kept/");
    r.SetBrightestMag(-7);
    r.SetFaintestMag(77);
    r.SetDrawingColor(0xABCDEF);
    r.SetUsed(false);
    r.SetPriority(9);
    r.SetShowLabels(false);
    r.SetMagBand(TMagBand::mbSZ);
    r.SetDefMagBand(TMagBand::mbPW);
    r.SetDefCIBand(TCIBand::cibSIZ);
    r.SetDegreesPerSide(99);
    r.SetPixelsPerSide(99);
}

TEST(ProfileComponents, EachCatalogReaderGetsItsOwnSettings)
{
    InstallationScope dirs;
    auto cht = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    TProfileData p;
    FillProfile(p);
    std::vector<std::int32_t> progress;
    std::vector<std::string> status;
    // The handlers collect what the builder passes on. Calling a reader's own event later must
    // land in these lists, which shows that the reader's events lead back to the builder.
    cht->SetOnChartProgress([&](TEventSender, std::int32_t pc) { progress.push_back(pc); });
    cht->SetOnChartStatus([&](TEventSender, const std::string& t) { status.push_back(t); });
    // The builder's own magnitude limits. Bright stars, LONEOS and user stars get no limits from
    // FillProfile and are expected to take -3 and 19, while the five catalogs take theirs from
    // their profile entries.
    cht->SetBrightestMag(-3);
    cht->SetFaintestMag(19);

    using B = TChartBuilder;
    // The profile's default band "R" is expected as the MagBand of LONEOS, user stars and VXLSC3.
    // The other readers keep the sentinel band there, although those served by the builder still
    // receive R as their DefMagBand.
    const TMagBand R = TMagBand::mbR, kept = TMagBand::mbSZ;
    const std::vector<TReaderCase> cases = {
        {"bright stars", [](B& b) -> TChartCatalog& { return b.CatalogBrightStars(); }, "/inst/Common/", -3, 19,
         0x00FF00, false, 0, false, kept, true},
        {"LONEOS", [](B& b) -> TChartCatalog& { return b.CatalogLONEOS(); }, "/inst/Common/", -3, 19, 0x0000AA, true,
         1, true, R, true},
        {"user stars", [](B& b) -> TChartCatalog& { return b.CatalogUserStars(); }, "/inst/Common/", -3, 19,
         0x00AA00, false, 0, false, R, true},
        {"VXLSC3", [](B& b) -> TChartCatalog& { return b.CatalogVXLSC3(); }, "/cat/vxlsc/", 2, 16, 0x112233, true, 3,
         false, R, true},
        {"CMC15", [](B& b) -> TChartCatalog& { return b.CatalogCMC15(); }, "/cat/cmc15/", 3, 17, 0x223344, true, 4,
         false, kept, true},
        {"ATLAS2", [](B& b) -> TChartCatalog& { return b.CatalogATLAS2(); }, "/cat/atlas2/", 4, 18, 0x334455, true, 5,
         false, kept, true},
        {"UCAC4", [](B& b) -> TChartCatalog& { return b.CatalogUCAC4(); }, "/cat/ucac4/", 5, 19, 0x445566, true, 6,
         false, kept, true},
        {"APASS", [](B& b) -> TChartCatalog& { return b.CatalogAPASS(); }, "/cat/apass/", 6, 20, 0x556677, true, 7,
         false, kept, true},
        {"deep sky (untouched)", [](B& b) -> TChartCatalog& { return b.CatalogDeepSky(); }, "/kept/", -7, 77,
         0xABCDEF, false, 9, false, kept, false},
    };
    for (const TReaderCase& c : cases) SetSentinels(c.reader(*cht));

    p.SetVXLComponentsFromProfileData({cht.get()});

    for (const TReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChartCatalog& r = c.reader(*cht);
        EXPECT_EQ(r.SourceDirectory(), c.source);
        EXPECT_EQ(r.BrightestMag(), c.brightest);
        EXPECT_EQ(r.FaintestMag(), c.faintest);
        EXPECT_EQ(r.DrawingColor(), c.color);
        EXPECT_EQ(r.Used(), c.used);
        EXPECT_EQ(r.Priority(), c.priority);
        EXPECT_EQ(r.ShowLabels(), c.labels);
        EXPECT_EQ(r.MagBand(), c.band);
        EXPECT_NEAR(r.DegreesPerSide(), c.builders ? kDegreesPerSide : 99.0, 1e-12);
        EXPECT_EQ(r.PixelsPerSide(), c.builders ? 3072 : 99);
        EXPECT_EQ(r.DefMagBand(), c.builders ? TMagBand::mbR : TMagBand::mbPW);
        EXPECT_EQ(r.DefCIBand(), c.builders ? TCIBand::cibVR : TCIBand::cibSIZ);
        // The builder's own handlers report for the reader.
        progress.clear();
        status.clear();
        ASSERT_EQ(static_cast<bool>(r.OnCatalogProgress()), c.builders);
        ASSERT_EQ(static_cast<bool>(r.OnCatalogStatus()), c.builders);
        if (c.builders) {
            r.OnCatalogProgress()(&r, 42);
            r.OnCatalogStatus()(&r, "reading");
            // Braces give a list with the single element 42; parentheses would make 42 zeros. The
            // lists were cleared for this reader, so an exact match also rules out a report
            // delivered twice.
            EXPECT_EQ(progress, std::vector<std::int32_t>{42});
            EXPECT_EQ(status, std::vector<std::string>{"reading"});
        }
    }
}

// The optics in millimetres and microns, seen through a chart builder and
// an astrometry component.
struct TOpticsCase {
    const char* name;
    double focal;
    TFLUnits units;
    double sizeX, sizeY;
    bool microns;
    double flmm, pw, ph;
    std::int32_t measuredFL;
};

TEST(ProfileComponents, FocalLengthAndPixelSizeInCommonUnits)
{
    InstallationScope dirs;
    // Worked row: 2.0 arcsec at 500 mm is 2.0 / 206265 x 500 mm = 0.0048481 mm, kept as 4.848 um,
    // and 2.5 arcsec gives 6.060 um. Sizes already in microns pass through as they are, so 6.8
    // stays 6.8 in the second row.
    const std::vector<TOpticsCase> cases = {
        {"80 in, 1.5 arcsec pixels", 80, TFLUnits::fluInches, 1.5, 1.5, false, 2032, 14.777, 14.777, 2032},
        {"millimetres, microns as stored", 2032, TFLUnits::flumm, 9, 6.8, true, 2032, 9, 6.8, 2032},
        {"metres", 2.032, TFLUnits::flumeters, 7.4, 7.4, true, 2032, 7.4, 7.4, 2032},
        {"arcsec rounded to 3 decimals", 500, TFLUnits::flumm, 2.0, 2.5, false, 500, 4.848, 6.06, 500},
        // Half a millimetre rounds to the even whole number.
        {"measured focal length rounded", 612.5, TFLUnits::flumm, 9, 9, true, 612.5, 9, 9, 612},
        // The measured focal length is a 32-bit field: a half that rounds
        // past its end, and a length far past it, are held at the end.
        {"rounds past the 32-bit end", 2147483647.5, TFLUnits::flumm, 9, 9, true, 2147483647.5, 9, 9,
         2147483647},
        {"past the 32-bit end", 3e9, TFLUnits::flumm, 9, 9, true, 3e9, 9, 9, 2147483647},
    };
    for (const TOpticsCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
        auto* cht = ui::Construct<TChartBuilder>(owner.get(), 0.0);
        auto* ims = ui::Construct<TImageStars>(owner.get(), 0.0);
        auto* ast = ui::Construct<TAstrometry>(owner.get(), 0.0);
        // An astrometry component without star extraction is refused, so this link has to be in
        // place before the push although nothing here checks it.
        ast->SetImageStars(ims);
        TProfileData p;
        p.Observer.FocalLen = c.focal;
        p.Observer.FLUnits = c.units;
        p.Observer.PixSizeX = c.sizeX;
        p.Observer.PixSizeY = c.sizeY;
        p.Observer.PixSizeMicrons = c.microns;
        // A chart builder is refused when the camera has no columns or rows; the count itself does
        // not enter the values compared here.
        p.Observer.PixCols = p.Observer.PixRows = 1000;
        p.SetVXLComponentsFromProfileData({cht, ast});
        // At the two very large lengths neighbouring doubles are more than 1e-7 apart, so there
        // the tolerance amounts to exact equality: the chart keeps 2147483647.5 and 3e9 as they
        // are, unlike the measured length.
        EXPECT_NEAR(cht->ObserverFocalLength(), c.flmm, 1e-9);
        EXPECT_NEAR(cht->FixedFocalLength(), c.flmm, 1e-9);
        EXPECT_EQ(std::int32_t{ast->Reductions().AstrometryRecord().Obs.MeasuredFL}, c.measuredFL);
        EXPECT_NEAR(cht->HPixelSize(), c.pw, 1e-12);
        EXPECT_NEAR(cht->VPixelSize(), c.ph, 1e-12);
    }
}

// The chart's size by the builder's name and the camera's longer side.
struct TGeometryCase {
    // The chart covers the camera's longer side measured in length, not in pixels: pixels and
    // degrees are what that side gives, scaler is pw / ph, and hsize is pw. Builders with a name
    // ending in 2 are expected at fixed values in place of these.
    const char* builderName;
    std::int32_t cols, rows;
    double pw, ph;
    std::int32_t pixels;
    double degrees, scaler, hsize;
    // The builder's chart before the push (none when 0).
    std::int32_t presetPixels = 0;
    double presetDegrees = 0;
};

TEST(ProfileComponents, ChartGeometryByBuilderNameAndLongerSide)
{
    InstallationScope dirs;
    // Worked rows: 1500 rows x 9 um = 13.5 mm, over 2032 mm, is 0.380656 degrees. With 20 x 10 um
    // pixels, 1000 columns make 20 mm against 15 mm for 1500 rows, so the chart is 1000 pixels
    // wide with scaler 20 / 10 = 2. "Chart2x" contains a 2 but does not end in one and follows the
    // camera.
    const std::vector<TGeometryCase> cases = {
        // 3072 x 14.777 um against 2048 x 14.777 um at 2032 mm.
        {"", 3072, 2048, 14.777, 14.777, 3072, 1.27998951884488, 1, 14.777},
        {"ChtComp", 3072, 2048, 14.777, 14.777, 3072, 1.27998951884488, 1, 14.777},
        {"Chart2x", 3072, 2048, 14.777, 14.777, 3072, 1.27998951884488, 1, 14.777},
        // Rows are the longer side.
        {"", 1000, 1500, 9, 9, 1500, 0.380656015445374, 1, 9},
        // Fewer columns, but wider pixels: the columns span more.
        {"", 1000, 1500, 20, 10, 1000, 0.56393483769685, 2, 20},
        // A builder named "...2" gets a fixed 2000-pixel, 1-degree chart.
        {"ChtComp2", 3072, 2048, 14.777, 14.777, 2000, 1, 1, 1},
        {"X2", 1000, 1500, 20, 10, 2000, 1, 1, 1},
        // A 1-degree chart of another size before: the scale follows the
        // new size.
        {"ChtComp2", 3072, 2048, 14.777, 14.777, 2000, 1, 1, 1, 1000, 1},
        {"", 3072, 2048, 14.777, 14.777, 3072, 1.27998951884488, 1, 14.777, 1000, 1.27998951884488},
    };
    for (const TGeometryCase& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.builderName + "\", " + std::to_string(c.cols) + " x " +
                     std::to_string(c.rows));
        auto cht = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        cht->SetName(c.builderName);
        // In the preset rows the degrees are already those expected afterwards and the pixel count
        // alone changes, from 1000 to 2000 or 3072. A scale kept from before the push would be
        // stale: 1 / 1000 degree per pixel instead of 1 / 2000.
        if (c.presetPixels > 0) {
            cht->SetPixelsPerSide(c.presetPixels);
            cht->SetDegreesPerSide(c.presetDegrees);
        }
        TProfileData p;
        p.Observer.FocalLen = 2032;
        p.Observer.FLUnits = TFLUnits::flumm;
        p.Observer.PixSizeMicrons = true;
        p.Observer.PixCols = c.cols;
        p.Observer.PixRows = c.rows;
        p.Observer.PixSizeX = c.pw;
        p.Observer.PixSizeY = c.ph;
        p.Charting.DrawDates = true;
        p.SetVXLComponentsFromProfileData({cht.get()});
        EXPECT_EQ(cht->PixelsPerSide(), c.pixels);
        EXPECT_NEAR(cht->DegreesPerSide(), c.degrees, 1e-12);
        EXPECT_NEAR(cht->DegreesPerPixel(), c.degrees / c.pixels, 1e-15);
        EXPECT_NEAR(cht->ChartScalerX2Y(), c.scaler, 1e-12);
        EXPECT_NEAR(cht->HPixelSize(), c.hsize, 1e-12);
        EXPECT_EQ(cht->MidX(), c.pixels / 2);
        EXPECT_EQ(cht->MidY(), c.pixels / 2);
        EXPECT_EQ(cht->CatalogVXLSC3().PixelsPerSide(), c.pixels);
        // Dates are drawn only on the builders named "...2".
        EXPECT_EQ(cht->DrawDates(), c.pixels == 2000);
    }
}

TEST(ProfileComponents, AChartImageTakesTheChartSizeAndABuilderWithoutOneIsConfigured)
{
    // Has to come before the module is made: the chart images depend on the widget application,
    // and without one the assertion on ChartImage below would stop the test.
    ui::testing::TestApp();
    InstallationScope dirs;
    TProfileData p;
    FillProfile(p);

    // With a widget application the module's builders draw on their
    // images' displays.
    auto module = ui::MakeOwned<TdmVXLComponents>(nullptr);
    module->ChtComp2->SetName("ChtComp2");
    ASSERT_NE(module->ChtComp->ChartImage(), nullptr);
    p.SetVXLComponentsFromProfileData(AllOf(*module));
    // The image is square and follows the chart's longer side, so its height is 3072 although the
    // camera has 2048 rows; the image of the builder named with a 2 is expected at 2000 both ways.
    EXPECT_EQ(module->ChtComp->ChartImage()->Width(), 3072);
    EXPECT_EQ(module->ChtComp->ChartImage()->Height(), 3072);
    EXPECT_EQ(module->ChtComp2->ChartImage()->Width(), 2000);
    EXPECT_EQ(module->ChtComp2->ChartImage()->Height(), 2000);

    // A builder made alone has no image, so the push must not count on one; size, focal length and
    // the redraw switch still have to be set.
    auto bare = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    ASSERT_EQ(bare->ChartImage(), nullptr);
    p.SetVXLComponentsFromProfileData({bare.get()});
    EXPECT_EQ(bare->PixelsPerSide(), 3072);
    EXPECT_EQ(bare->ObserverFocalLength(), kFLmm);
    EXPECT_TRUE(bare->AllowRedraw());
}

TEST(ProfileComponents, AnAstrometryComponentWithoutEphemerisOrWithOneOfItsOwn)
{
    InstallationScope dirs;
    TProfileData p;
    FillProfile(p);
    auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
    auto* ims = ui::Construct<TImageStars>(owner.get(), 0.0);
    // A recognisable old value: the extractor path must replace it even though the star extraction
    // component is not in the pushed list.
    ims->SetExtractEXE("old");

    // No ephemeris: everything else is set.
    auto* alone = ui::Construct<TAstrometry>(owner.get(), 0.0);
    alone->SetImageStars(ims);
    p.SetVXLComponentsFromProfileData({alone});
    EXPECT_EQ(alone->Ephemeris(), nullptr);
    EXPECT_EQ(alone->FieldOfViewH, 3072);
    EXPECT_EQ(alone->DefaultAperture, p.Photometry.AstrometryAp);
    // Its star extraction, though not handed over, gets the extractor.
    EXPECT_EQ(ims->ExtractEXE(), "/inst/Programs/Extract/sextractor");
    EXPECT_EQ(ims->UTDays(), 0.0);

    // Its ephemeris gets the site and the planetary file, not the UT offset.
    auto* eph = ui::Construct<TEphemeris>(owner.get(), 0.5);
    eph->SetGeocentricPositions(true);
    alone->SetEphemeris(eph);
    p.SetVXLComponentsFromProfileData({alone});
    EXPECT_EQ(eph->Longitude(), -110.7325);
    EXPECT_EQ(eph->Latitude(), 32.4167);
    EXPECT_EQ(eph->Elevation(), 2510);
    EXPECT_EQ(eph->PJ2000FileName(), "/inst/Common/pj2000.dat");
    EXPECT_FALSE(eph->GeocentricPositions());
    EXPECT_EQ(eph->UTDays(), 0.5);
}

// What the push refuses, before it changes anything.
struct TRefusalCase {
    const char* name;
    std::function<void(TProfileData&)> profile;
    // The first two decide whether the component is put in the pushed list, not whether it exists:
    // both are constructed in each case, which lets the checks after a refusal read them.
    bool withAstrometry, withChart, extractionAttached;
    const char* message;  // empty: accepted
};

TEST(ProfileComponents, RefusesWhatItCannotConfigureBeforeChangingAnything)
{
    InstallationScope dirs;
    auto noFocalLength = [](TProfileData& p) { p.Observer.FocalLen = 0; };
    auto noPixelSize = [](TProfileData& p) { p.Observer.PixSizeY = 0; };
    auto noPixels = [](TProfileData& p) { p.Observer.PixCols = p.Observer.PixRows = 0; };
    auto asIs = [](TProfileData&) {};
    const std::vector<TRefusalCase> cases = {
        {"astrometry without star extraction", asIs, true, false, false,
         "Cannot configure TAstrometry \"Ast\" from profile \"Dome\": it has no star extraction component"},
        {"astrometry without focal length", noFocalLength, true, false, true, "the focal length is not above 0"},
        {"chart without focal length", noFocalLength, false, true, true,
         "Cannot configure TChartBuilder \"Cht\" from profile \"Dome\": the focal length is not above 0"},
        {"chart without pixel height", noPixelSize, false, true, true, "the pixel width or height is not above 0"},
        {"chart without camera size", noPixels, false, true, true, "the camera has no columns or rows"},
        // The astrometry needs only the focal length; the rest needs nothing.
        {"astrometry without pixel size", noPixelSize, true, false, true, ""},
        {"astrometry without camera size", noPixels, true, false, true, ""},
        {"no focal length, neither chart nor astrometry", noFocalLength, false, false, true, ""},
    };
    for (const TRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
        auto* img = ui::Construct<TCCDImage>(owner.get(), 0.0);
        auto* ims = ui::Construct<TImageStars>(owner.get(), 0.0);
        auto* cht = ui::Construct<TChartBuilder>(owner.get(), 0.0);
        auto* ast = ui::Construct<TAstrometry>(owner.get(), 0.0);
        cht->SetName("Cht");
        ast->SetName("Ast");
        if (c.extractionAttached) ast->SetImageStars(ims);
        TProfileData p;
        FillProfile(p);
        c.profile(p);
        // A "...2" builder needs no optics.
        auto* cht2 = ui::Construct<TChartBuilder>(owner.get(), 0.0);
        cht2->SetName("Cht2");
        // A null pointer and a plain TComponent are in the list in the accepted rows too, so both
        // have to be passed over. The component that may be refused is appended last, behind the
        // image and the "Cht2" builder, so a push that checked and configured one component at a
        // time would already have changed those two.
        std::vector<ui::TComponent*> ca = {img, cht2, nullptr, owner.get()};
        if (c.withChart) ca.push_back(cht);
        if (c.withAstrometry) ca.push_back(ast);

        if (*c.message == '\0') {
            EXPECT_NO_THROW(p.SetVXLComponentsFromProfileData(ca));
            EXPECT_EQ(img->UTDays(), -0.25);
            continue;
        }
        try {
            p.SetVXLComponentsFromProfileData(ca);
            // Reached when nothing was thrown; an exception of another type is not caught here and
            // fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const EProfileComponentsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Nothing was configured, the components before the refused one
        // included.
        EXPECT_EQ(img->UTDays(), 0.0);
        EXPECT_EQ(cht2->PixelsPerSide(), 0);
        // These are construction values: after an accepted push the chart builder would have 2032
        // mm and the astrometry component a saturation of 58000.
        EXPECT_EQ(cht->ObserverFocalLength(), 2540.0);
        EXPECT_EQ(ast->Saturation, 90.0);
    }
}

}  // namespace
}  // namespace vxl
