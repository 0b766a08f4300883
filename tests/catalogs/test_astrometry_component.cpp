// The astrometry component itself: defaults, copying, links kept through
// the notifications, the chart helpers, the aperture sets and the edge
// cases of a star measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "astro/ephemeris/ephemeris.h"
#include "catalogs/astrometry/astrometry.h"
#include "foundation/global_vars.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/component.h"

namespace vxl {
namespace {

TApertureDefinition Parked(std::uint32_t color) {
    TApertureDefinition ap;
    ap.Circular = true;
    ap.Color = color;
    ap.InnerH = ap.InnerW = 13;
    ap.DeadZone = 2;
    ap.Sky = 11;
    ap.X = ap.Y = ap.CObjX = ap.CObjY = -200;
    return ap;
}

// The measured focal length is 32 bits of whole millimetres: a length past
// either end is held there instead of wrapping into another length.
TEST(AstrometryComponent, MeasuredFocalLengthIsHeldInside32Bits) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double mm;
        std::int32_t field;
    };
    const Case cases[] = {
        {612.5, 612},
        {613.5, 614},
        {2147483646.5, 2147483646},
        {2147483647.5, 2147483647},
        {3e9, 2147483647},
        {5e9, 2147483647},
        {inf, 2147483647},
        {-2147483648.5, -2147483648},
        {-3e9, -2147483648},
        {-inf, -2147483648},
    };
    for (const Case& c : cases) EXPECT_EQ(MeasuredFocalLength(c.mm), c.field) << c.mm;
    EXPECT_THROW(MeasuredFocalLength(std::nan("")), rtl::EInvalidOp);
}

TEST(AstrometryComponent, DefaultsAfterConstruction) {
    auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.25);
    EXPECT_EQ(ast->UTDays, 0.25);
    EXPECT_EQ(ast->MaxSaturation, 1932735281.0);
    EXPECT_EQ(ast->Saturation, 90.0);
    EXPECT_EQ(ast->ThresholdConst, 1.0);
    EXPECT_EQ(ast->EPerADU, 2.3);
    EXPECT_EQ(ast->MinSNR, 1.9);
    EXPECT_EQ(ast->MinCompSNR, 10);
    EXPECT_EQ(ast->MaxMIRSD, 0.05);
    EXPECT_EQ(ast->MaxScaleDifference, 3.0);
    EXPECT_EQ(ast->CleanLevel, 0.25);
    EXPECT_EQ(ast->AMTableName, "mpcorb");
    EXPECT_TRUE(ast->CircularApertures);
    EXPECT_FALSE(ast->IgnoreSaturation || ast->ZeroFlagOnly || ast->ShowingAApertures || ast->ShowingPApertures);
    EXPECT_EQ(ast->CCDImage(), nullptr);
    EXPECT_EQ(ast->Ephemeris(), nullptr);
    EXPECT_EQ(ast->Reductions().Ephemeris(), nullptr);
    // Every aperture hidden and parked, 13 px with a dead zone of 2 and a
    // sky ring of 11, red; the default target yellow.
    EXPECT_EQ(ast->DefaultAperture, Parked(255));
    EXPECT_EQ(ast->DefaultCompAperture, Parked(255));
    EXPECT_EQ(ast->DefaultTargetAperture, Parked(65535));
    EXPECT_EQ(ast->PhotometryApertures().Target, Parked(255));
    EXPECT_TRUE(ast->PhotometryApertures().Comps.empty());
    EXPECT_TRUE(ast->AstrometryApertures.empty());
}

TEST(AstrometryComponent, AssignCopiesTheMeasuringStateAndLeavesTheRest) {
    // The same copy as an astrometry component and through the framework's
    // persistent copy, as generic code holding a base reference calls it.
    struct Road {
        const char* name;
        std::function<void(TAstrometry&, const TAstrometry&)> assign;
    };
    for (const Road& road :
         {Road{"typed", [](TAstrometry& d, const TAstrometry& s) { d.Assign(&s); }},
          Road{"as a persistent", [](TAstrometry& d, const TAstrometry& s) {
                   static_cast<ui::TPersistent&>(d).Assign(static_cast<const ui::TPersistent&>(s));
               }}}) {
        SCOPED_TRACE(road.name);
        auto image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
        auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        auto src = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
        auto dst = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
        src->SetCCDImage(image.get());
        src->SetEphemeris(eph.get());
        src->EPerADU = 1.7;
        src->ThresholdConst = 0.5;
        src->FieldOfViewH = 1024;
        src->ImageScaleV = 1.3;
        src->MinSNR = 7;
        src->CleanLevel = 0.9;
        src->PhotometryApertures().Comps.resize(2);
        src->PhotometryApertures().Target.X = 44;
        src->Reductions().AstrometryRecord().Stars.resize(3);
        src->AstrometryApertures.resize(4);
        src->CentroidData.XCentroid = 12.5;

        road.assign(*dst, *src);
        EXPECT_EQ(dst->CCDImage(), image.get());
        EXPECT_EQ(dst->Ephemeris(), eph.get());
        EXPECT_EQ(dst->Reductions().Ephemeris(), eph.get());
        EXPECT_EQ(dst->EPerADU, 1.7);
        EXPECT_EQ(dst->ThresholdConst, 0.5);
        EXPECT_EQ(dst->FieldOfViewH, 1024);
        EXPECT_EQ(dst->ImageScaleV, 1.3);
        EXPECT_EQ(dst->PhotometryApertures().Comps.size(), 2u);
        EXPECT_EQ(+dst->PhotometryApertures().Target.X, 44);
        EXPECT_EQ(dst->Reductions().AstrometryRecord().Stars.size(), 3u);
        EXPECT_EQ(dst->AstrometryApertures.size(), 4u);
        EXPECT_EQ(dst->CentroidData.XCentroid, 12.5);
        EXPECT_EQ(dst->BoxOffset(), 0);
        // Not copied.
        EXPECT_EQ(dst->MinSNR, 1.9);
        EXPECT_EQ(dst->CleanLevel, 0.25);
    }

    // Nothing to copy from, or another kind of object: nothing changes and
    // nothing is raised.
    auto dst = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    auto image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    dst->EPerADU = 3;
    dst->Assign(nullptr);
    EXPECT_NO_THROW(static_cast<ui::TPersistent&>(*dst).Assign(*image));
    EXPECT_EQ(dst->EPerADU, 3);
    EXPECT_EQ(dst->CCDImage(), nullptr);
}

// Components that join its owner are adopted while the link is free, never
// replaced, whether made with the owner or inserted later.
TEST(AstrometryComponent, ComponentsJoiningTheOwnerAreLinked) {
    struct Road {
        const char* name;
        bool withOwner;
    };
    for (const Road& road : {Road{"made with the owner", true}, Road{"inserted later", false}}) {
        SCOPED_TRACE(road.name);
        auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
        const auto join = [&](auto* made) {
            if (!road.withOwner) owner->InsertComponent(made);
            return made;
        };
        ui::TComponent* const maker = road.withOwner ? owner.get() : nullptr;
        auto* ast = ui::Construct<TAstrometry>(owner.get(), 0.0);
        auto* chart = join(ui::Construct<TChartBuilder>(maker, 0.0));
        auto* image = join(ui::Construct<TCCDImage>(maker, 0.0));
        auto* stars = join(ui::Construct<TImageStars>(maker, 0.0));
        join(ui::Construct<TChartBuilder>(maker, 0.0));
        join(ui::Construct<TCCDImage>(maker, 0.0));
        join(ui::Construct<TImageStars>(maker, 0.0));
        EXPECT_EQ(ast->ChartBuilder(), chart);
        EXPECT_EQ(ast->CCDImage(), image);
        EXPECT_EQ(ast->ImageStars(), stars);
    }
}

TEST(AstrometryComponent, LinksFollowTheComponentsThatGo) {
    auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
    auto* ast = ui::Construct<TAstrometry>(owner.get(), 0.0);
    auto* chart = ui::Construct<TChartBuilder>(owner.get(), 0.0);
    auto* chart2 = ui::Construct<TChartBuilder>(owner.get(), 0.0);
    auto* image = ui::Construct<TCCDImage>(owner.get(), 0.0);
    auto* stars = ui::Construct<TImageStars>(owner.get(), 0.0);
    ASSERT_EQ(ast->ChartBuilder(), chart);
    ASSERT_EQ(ast->CCDImage(), image);
    ASSERT_EQ(ast->ImageStars(), stars);

    // Setting the ephemeris gives it to the plate reduction as well.
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    ast->SetEphemeris(eph.get());
    EXPECT_EQ(ast->Reductions().Ephemeris(), eph.get());

    ui::TComponent::Free(chart2);  // not linked: nothing changes
    EXPECT_EQ(ast->ChartBuilder(), chart);
    ui::TComponent::Free(chart);
    EXPECT_EQ(ast->ChartBuilder(), nullptr);
    EXPECT_EQ(ast->CCDImage(), image);
    ui::TComponent::Free(stars);
    EXPECT_EQ(ast->ImageStars(), nullptr);
    ui::TComponent::Free(image);
    EXPECT_EQ(ast->CCDImage(), nullptr);
    // An ephemeris that goes leaves no dangling link in the reduction.
    eph.reset();
    EXPECT_EQ(ast->Ephemeris(), nullptr);
    EXPECT_EQ(ast->Reductions().Ephemeris(), nullptr);
}

TEST(AstrometryComponent, ClearForgetsTheLastRun) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vxl_ast_clear_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string saved = VXLProgramsExtractDir;
    VXLProgramsExtractDir = dir.string() + "/";
    // The star file under the name the extractor gives it.
    std::ofstream(dir / "STAR.DAT") << "1 2 3\n";

    auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ast->RefStarsList().resize(3);
    ast->Reductions().AstrometryRecord().Stars.resize(4);
    ast->Reductions().AstrometryRecord().Obs.MagBand = "V";
    ast->Clear();
    EXPECT_FALSE(fs::exists(dir / "STAR.DAT"));
    EXPECT_TRUE(ast->RefStarsList().empty());
    EXPECT_TRUE(ast->Reductions().AstrometryRecord().Stars.empty());
    EXPECT_EQ(ast->Reductions().AstrometryRecord().Obs.MagBand.str(), "V") << "the observation stays";
    // Nothing left to delete: no error.
    ast->Clear();

    VXLProgramsExtractDir = saved;
    fs::remove_all(dir);
}

TChartObj Obj(int x, int y, TCatalogs cat = TCatalogs::tcVXLSC3, int priority = 1, const char* name = "") {
    TChartObj o{};
    o.X = x;
    o.Y = y;
    o.Catalog = cat;
    o.Priority = priority;
    o.Name1 = name;
    return o;
}

struct ChartFixture : ::testing::Test {
    ui::TOwned<TAstrometry> ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    ui::TOwned<TChartBuilder> chart = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    ChartFixture() {
        ast->SetCCDImage(image.get());
        ast->SetChartBuilder(chart.get());
        EXPECT_TRUE(image->CreateEmptyFITS(100, 200, 16));  // 200 wide, 100 high
        chart->SetXC(500);
        chart->SetYC(300);
    }
};

TEST_F(ChartFixture, BrightestKeepsReferenceStarsInsideTheFieldApart) {
    // Window: X 404..596 (96 either side), Y 252..348 (48 either side).
    struct Case {
        TChartObj obj;
        bool taken;
    };
    const Case cases[] = {
        {Obj(500, 300), true},
        {Obj(505, 306), false},                          // within 7 px in X and Y of the first
        {Obj(507, 306), true},                           // 7 px off in X
        {Obj(404, 252), true},                           // window corner, bounds included
        {Obj(403, 300), false},                          // outside
        {Obj(500, 349), false},                          // outside
        {Obj(550, 300, TCatalogs::tcDeepSky), false},    // not a reference catalog
        {Obj(560, 300, TCatalogs::tcCMC15), true},
        {Obj(570, 300, TCatalogs::tcVXLSC3, 0), false},  // priority 0
    };
    for (const Case& c : cases) chart->AppendToChartList(c.obj);
    TChartBrightestArray got;
    ast->GetChartBrightest(got);
    std::vector<ui::TPoint> want;
    for (const Case& c : cases)
        if (c.taken) want.push_back(ui::TPoint{c.obj.X, c.obj.Y});
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].X, want[i].X) << i;
        EXPECT_EQ(got[i].Y, want[i].Y) << i;
    }

    // A crowded chart stops at 300 points.
    chart->ClearChartList();
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 13; ++j) chart->AppendToChartList(Obj(405 + 8 * i, 253 + 7 * j));
    ast->GetChartBrightest(got);
    EXPECT_EQ(got.size(), 300u);
}

TEST_F(ChartFixture, ResetAAChartListFollowsNamesAnyCase) {
    TChartObj kept = Obj(1, 2, TCatalogs::tcVXLSC3, 1, "lost star");
    ast->AAChartList() = {Obj(10, 20, TCatalogs::tcVXLSC3, 1, "Star A"), kept};
    chart->AppendToChartList(Obj(111, 222, TCatalogs::tcVXLSC3, 1, "STAR a"));
    ast->ResetAAChartList();
    EXPECT_EQ(+ast->AAChartList()[0].X, 111);
    EXPECT_EQ(+ast->AAChartList()[0].Y, 222);
    EXPECT_EQ(ast->AAChartList()[0].Name1.str(), "Star A");
    EXPECT_EQ(ast->AAChartList()[1], kept);
}

TEST_F(ChartFixture, EllipseOutlineRadii) {
    struct Case {
        int zoom, a, b;
        double minR, maxR;  // distances of the points from the centre
    };
    // Whole-pixel points lie within 0.71 px of the true outline.
    for (const Case& c : {Case{100, 10, 10, 9.25, 10.75}, Case{50, 10, 10, 4.25, 5.75}, Case{50, 1, 1, 0.25, 1.75},
                          Case{100, 0, 0, 0.25, 1.75}, Case{200, 3, 3, 5.25, 6.75}}) {
        SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.a));
        image->SetZoomPC(c.zoom);
        const std::vector<ui::TPoint> p = ast->EllipseOutline(100, 50, c.a, c.b, 90);
        ASSERT_EQ(p.size(), 360u);
        for (const ui::TPoint& q : p) {
            const double r = std::hypot(q.X - 100, q.Y - 50);
            EXPECT_GE(r, c.minR);
            EXPECT_LE(r, c.maxR);
        }
    }
    // An ellipse 20 by 10 turned by 90: the long axis horizontal.
    image->SetZoomPC(100);
    int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
    for (const ui::TPoint& q : ast->EllipseOutline(0, 0, 10, 5, 90)) {
        minX = std::min(minX, q.X);
        maxX = std::max(maxX, q.X);
        minY = std::min(minY, q.Y);
        maxY = std::max(maxY, q.Y);
    }
    EXPECT_EQ(maxX - minX, 20);
    EXPECT_EQ(maxY - minY, 10);
}

TEST(AstrometryApertures, SettersReachTheirSets) {
    auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ast->PhotometryApertures().Comps.resize(2);
    ast->AstrometryApertures.resize(2);
    ast->RestoreDefaultApertures(true);
    ast->SetApertureXY(10, 11, 1, TSetLocMode::slmComp, 0x123, true);
    ast->SetApertureXY(20, 21, 0, TSetLocMode::slmTarget, 0x456, true);
    ast->SetApertureXY(30, 31, 0, TSetLocMode::slmAstAp, 0x789, true);
    const TApertureDefinition& comp = ast->PhotometryApertures().Comps[1];
    EXPECT_EQ(+comp.X, 10);
    EXPECT_EQ(+comp.Color, 0x123u);
    EXPECT_TRUE(comp.Visible);
    EXPECT_EQ(+ast->PhotometryApertures().Target.Y, 21);
    EXPECT_EQ(+ast->AstrometryApertures[0].X, 30);

    // An index outside its set changes nothing.
    const auto comps = ast->PhotometryApertures().Comps;
    const auto astAps = ast->AstrometryApertures;
    for (int idx : {-1, 2, 1000}) {
        ast->SetApertureXY(1, 1, idx, TSetLocMode::slmComp, 1, false);
        ast->SetApertureXY(1, 1, idx, TSetLocMode::slmAstAp, 1, false);
    }
    EXPECT_EQ(ast->PhotometryApertures().Comps, comps);
    EXPECT_EQ(ast->AstrometryApertures, astAps);

    // Reshaping the comparison apertures keeps where they are.
    ast->SetApertureDimensions(20, 10, 3, 5, false, 30, TApertureMode::amComp);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].X, 10);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].Color, 0x123u);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].InnerH, 20);
    EXPECT_EQ(+ast->DefaultCompAperture.RotAngle, 30);
    // The target's shape becomes the default target's, whole.
    ast->SetApertureDimensions(9, 9, 1, 4, true, 0, TApertureMode::amTarget);
    EXPECT_EQ(ast->DefaultTargetAperture, ast->PhotometryApertures().Target);

    // Colours: the target mode also recolours the default comparison.
    ast->SetApertureColors(0xAA, 0xBB, TSetColorMode::scmTarget);
    EXPECT_EQ(+ast->DefaultCompAperture.Color, 0xAAu);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].Color, 0x123u);
    EXPECT_EQ(+ast->PhotometryApertures().Target.Color, 0xBBu);
    ast->SetApertureColors(0xCC, 0, TSetColorMode::scmAstrometry);
    EXPECT_EQ(+ast->AstrometryApertures[1].Color, 0xCCu);

    // A soft reset keeps positions and visibility; the shapes come back.
    ast->RestoreDefaultApertures(false);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].X, 10);
    EXPECT_TRUE(ast->PhotometryApertures().Comps[1].Visible);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].InnerH, 13);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].Color, 255u);

    // Hiding only keeps the place; clearing parks astrometry apertures too.
    ast->ClearApertures(true, true);
    EXPECT_FALSE(ast->PhotometryApertures().Comps[1].Visible);
    EXPECT_EQ(+ast->PhotometryApertures().Comps[1].X, 10);
    ast->ClearApertures(false, false);
    EXPECT_EQ(+ast->AstrometryApertures[0].X, -200);
    EXPECT_EQ(+ast->AstrometryApertures[0].Y, -200);
}

TEST(AstrometryApertures, CopyApertures) {
    auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ast->PhotometryApertures().Comps.resize(3);
    for (int i = 0; i < 3; ++i) ast->PhotometryApertures().Comps[i].X = i + 1;
    ast->PhotometryApertures().Target.X = 99;
    struct Case {
        std::size_t destComps;
        std::size_t astAps;
        std::vector<int> wantX;  // destination comparison X after the copy
        std::size_t wantAstr;    // length of the astrometry copy
    };
    for (const Case& c : {Case{3, 2, {1, 2, 3}, 1}, Case{5, 0, {1, 2, 3, 0, 0}, 7},
                          Case{1, 1, {1}, 1}, Case{0, 1, {}, 1}}) {
        ast->AstrometryApertures.assign(c.astAps, TApertureDefinition{});
        TPhotometryApertures dest;
        dest.Comps.resize(c.destComps);
        std::vector<TApertureDefinition> astr(7);
        ast->CopyApertures(dest, astr);
        EXPECT_EQ(+dest.Target.X, 99);
        std::vector<int> xs;
        for (const auto& ap : dest.Comps) xs.push_back(+ap.X);
        EXPECT_EQ(xs, c.wantX);
        EXPECT_EQ(astr.size(), c.wantAstr);
    }
}

// A flat sky of 1000 with one bright round star at (30, 30).
struct StarImage {
    ui::TOwned<TAstrometry> ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    StarImage() {
        ast->SetCCDImage(image.get());
        ast->ThresholdConst = 0.5;
        ast->Saturation = 60000;
        EXPECT_TRUE(image->CreateEmptyFITS(60, 60, 16));
        Fill(30, 30, 20000);
    }
    void Fill(double x0, double y0, double peak, bool flat = false) {
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 60; ++c) {
                // A fixed ripple gives the sky a scatter.
                const double sky = flat ? 1000 : 1000 + ((r * 7 + c * 13) % 11) - 5;
                const double star = flat ? 0 : peak * std::exp(-((c - x0) * (c - x0) + (r - y0) * (r - y0)) / 4.5);
                image->SetImageBufferValue(r, c, std::round(sky + star));
            }
    }
};
struct StarFixture : ::testing::Test, StarImage {};

TEST_F(StarFixture, MeasurementFailures) {
    struct Case {
        const char* what;
        int x, y;
        std::function<void(StarImage&)> setup;
        bool ok;
        bool centroids;  // centroids found (not -1)
    };
    const Case cases[] = {
        {"the star", 30, 30, [](StarImage&) {}, true, true},
        {"dead zone off the left edge", 7, 30, [](StarImage&) {}, false, false},
        {"dead zone touching the bottom edge", 30, 52, [](StarImage&) {}, false, false},
        {"flat image", 30, 30, [](StarImage& f) { f.Fill(0, 0, 0, true); }, false, false},
        {"sky ring of fewer than 60 pixels", 30, 30,
         [](StarImage& f) { f.ast->SetApertureDimensions(3, 3, 0, 2, true, 0, TApertureMode::amAstrometry); },
         false, false},
        {"saturated", 30, 30, [](StarImage& f) { f.image->SetMaxSaturation(65534), f.ast->Saturation = 10; },
         false, true},
        {"saturation ignored", 30, 30,
         [](StarImage& f) {
             f.image->SetMaxSaturation(65534), f.ast->Saturation = 10;
             f.ast->IgnoreSaturation = true;
         },
         true, true},
        {"no flux counted (no electrons per count)", 30, 30, [](StarImage& f) { f.ast->EPerADU = 0; }, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StarImage f;
        c.setup(f);
        EXPECT_EQ(f.ast->GetCentroid(c.x, c.y, f.image.get(), false, TApertureMode::amAstrometry), c.ok);
        const TCentroidData& cd = f.ast->CentroidData;
        if (c.centroids) {
            EXPECT_NEAR(cd.XCentroid, 30, 0.05);
            EXPECT_NEAR(cd.YCentroid, 30, 0.05);
        } else {
            EXPECT_EQ(cd.XCentroid, -1);
            EXPECT_EQ(cd.YCentroid, -1);
        }
        if (c.ok) {
            EXPECT_TRUE(std::isfinite(cd.FWHM));
            EXPECT_NEAR(cd.FWHM, 2 * std::sqrt(2 * std::log(2.0)) * 1.5, 0.3);
            EXPECT_EQ(cd.ObjectMag, 99.9);
        }
    }
    // The saturated star is flagged either way.
    StarImage f;
    f.image->SetMaxSaturation(65534);
    f.ast->Saturation = 10;
    f.ast->GetCentroid(30, 30, f.image.get(), false, TApertureMode::amAstrometry);
    EXPECT_TRUE(f.ast->CentroidData.Saturated);
    // No flux: failed, with the magnitudes of a failed measurement.
    f.ast->Saturation = 60000;
    f.ast->EPerADU = 0;
    f.ast->GetCentroid(30, 30, f.image.get(), false, TApertureMode::amAstrometry);
    EXPECT_EQ(f.ast->CentroidData.TotalPix, 0);
    EXPECT_EQ(f.ast->CentroidData.ObjectMag, 99.9);
    EXPECT_EQ(f.ast->CentroidData.ObjectInstMag, 99.9);
}

// A square plateau that fills the 13 px measuring box: the rectangular rule
// (a non-circular aperture turned by 90) takes the box's corners, every
// other shape the inscribed circle only.
TEST_F(StarFixture, ApertureShapeRuleOnASquareStar) {
    for (int r = 24; r <= 36; ++r)
        for (int c = 24; c <= 36; ++c) image->SetImageBufferValue(r, c, image->GetImageBufferValue(r, c) + 20000);
    struct Case {
        bool circular;
        int rotAngle;
        bool rectangle;
    };
    const Case cases[] = {{true, 0, false}, {false, 0, false}, {true, 90, false}, {false, 90, true}};
    TCentroidData circle;
    ASSERT_TRUE(ast->GetCentroid(30, 30, image.get(), false, TApertureMode::amAstrometry));
    circle = ast->CentroidData;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.circular) + " " + std::to_string(c.rotAngle));
        ast->SetApertureDimensions(13, 13, 2, 11, c.circular, c.rotAngle, TApertureMode::amAstrometry);
        ASSERT_TRUE(ast->GetCentroid(30, 30, image.get(), false, TApertureMode::amAstrometry));
        const TCentroidData& cd = ast->CentroidData;
        EXPECT_EQ(ast->CircularApertures, c.circular);
        // The pixel the first pass leaves out (left edge, middle row) pulls X
        // a little to the right.
        EXPECT_NEAR(cd.XCentroid, 30, 0.05);
        EXPECT_NEAR(cd.YCentroid, 30, 0.01);
        if (c.rectangle) {
            // The whole plateau but its four corners (they fail the
            // neighbour test) and the pixel the first pass leaves out.
            EXPECT_GE(cd.DataPix, 13 * 13 - 4 - 1);
            EXPECT_GT(cd.TotalPix, circle.TotalPix * 1.15);
        } else {
            EXPECT_EQ(cd.DataPix, circle.DataPix);
            EXPECT_EQ(cd.TotalPix, circle.TotalPix);
            EXPECT_LT(cd.DataPix, 13 * 13 - 4 - 1 - 12);
        }
    }
}

TEST_F(StarFixture, GettingMagHandsOverTheFlux) {
    AstrometryResultValue = 0;
    ASSERT_TRUE(ast->GetCentroid(30, 30, image.get(), true, TApertureMode::amAstrometry));
    EXPECT_GT(ast->CentroidData.TotalPix, 0);
    EXPECT_EQ(AstrometryResultValue, ast->CentroidData.TotalPix);
    EXPECT_EQ(ast->CentroidData.ObjectMag, 0);
    EXPECT_EQ(ast->ObjectSNR(), ast->CentroidData.SNR);
}

TEST_F(StarFixture, SearchesAroundAPosition) {
    // Two pixels off: the square of half-size 2 still finds the star.
    ASSERT_TRUE(ast->GetBestCentroid(32, 28, nullptr, false, 2, TApertureMode::amAstrometry));
    EXPECT_NEAR(ast->CentroidData.XCentroid, 30, 0.05);
    EXPECT_NEAR(ast->CentroidData.YCentroid, 30, 0.05);
    // Too near the edge for the square: nothing measured.
    ast->CentroidData.XCentroid = 123;
    EXPECT_FALSE(ast->GetBestCentroid(1, 30, nullptr, false, 2, TApertureMode::amAstrometry));
    EXPECT_EQ(ast->CentroidData.XCentroid, 123);
    // Without an image: nothing to search.
    ast->SetCCDImage(nullptr);
    EXPECT_FALSE(ast->GetBestCentroid(30, 30, nullptr, false, 2, TApertureMode::amAstrometry));

    // The mean of 25 measurements; without an exposure the magnitudes stay
    // those of a failed magnitude.
    ASSERT_TRUE(ast->FindMeanCentroid(30, 30, image.get(), false, 2, TApertureMode::amAstrometry));
    EXPECT_NEAR(ast->CentroidData.XCentroid, 30, 0.05);
    EXPECT_NEAR(ast->CentroidData.YCentroid, 30, 0.05);
    EXPECT_EQ(ast->CentroidData.ObjectMag, 99.9);
    // Magnitudes below 90 (the flux handed over instead) are averaged.
    ASSERT_TRUE(ast->FindMeanCentroid(30, 30, image.get(), true, 2, TApertureMode::amAstrometry));
    EXPECT_EQ(ast->CentroidData.ObjectMag, 0);
    // Nothing to measure.
    EXPECT_FALSE(ast->FindMeanCentroid(3, 3, image.get(), false, 2, TApertureMode::amAstrometry));
    EXPECT_FALSE(ast->FindMeanCentroid(30, 30, nullptr, false, 2, TApertureMode::amAstrometry));
}

// The star of StarImage as a FITS file with an exposure of 60 s, loaded
// into `im` (its exposure time comes from the header).
void LoadWithExposure(TCCDImage& im, const TCCDImage& pixels) {
    std::string fits;
    auto card = [&fits](std::string text) {
        text.resize(80, ' ');
        fits += text;
    };
    card("SIMPLE  =                    T");
    card("BITPIX  =                  -64");
    card("NAXIS   =                    2");
    card("NAXIS1  =                   60");
    card("NAXIS2  =                   60");
    card("BZERO   =                  0.0");
    card("EXPTIME =                 60.0");
    card("END");
    fits.resize(2880, ' ');
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c) {
            const double v = pixels.GetImageBufferValue(r, c);
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            for (int b = 7; b >= 0; --b) fits.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
        }
    fits.resize((fits.size() + 2879) / 2880 * 2880, '\0');
    im.FileBuffer() = fits;
    ASSERT_TRUE(im.LoadImage()) << im.LastError();
    ASSERT_EQ(im.Exposure(), 60.0);
    ASSERT_EQ(im.GetImageBufferValue(30, 30), pixels.GetImageBufferValue(30, 30));
}

TEST_F(StarFixture, MagnitudesWithAnExposure) {
    auto exposed = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    LoadWithExposure(*exposed, *image);
    ast->SetCCDImage(exposed.get());
    ASSERT_TRUE(ast->GetCentroid(30, 30, exposed.get(), false, TApertureMode::amAstrometry));
    const TCentroidData& cd = ast->CentroidData;
    EXPECT_NEAR(cd.ObjectInstMag, -2.5 * std::log10(cd.TotalPix / 60.0), 1e-12);
    EXPECT_EQ(cd.ObjectMag, 99.99) << "no zero point yet";
    // Shot noise of the star and of the sky under the 13 px circle.
    const double sky = 1000 * ast->EPerADU * M_PI * 6.5 * 6.5;
    EXPECT_NEAR(cd.SNR, cd.TotalPix / std::sqrt(cd.TotalPix + sky), 0.02 * cd.SNR);
    EXPECT_EQ(cd.SNR, std::round(cd.SNR));

    ast->RefZero = 21.5;
    ASSERT_TRUE(ast->GetCentroid(30, 30, exposed.get(), false, TApertureMode::amAstrometry));
    EXPECT_DOUBLE_EQ(cd.ObjectMag, cd.ObjectInstMag + 21.5);

    // No flux: no logarithm of 0, the measurement fails.
    ast->EPerADU = 0;
    EXPECT_FALSE(ast->GetCentroid(30, 30, exposed.get(), false, TApertureMode::amAstrometry));
    EXPECT_EQ(cd.ObjectMag, 99.9);
    EXPECT_EQ(cd.ObjectInstMag, 99.9);
}

}  // namespace
}  // namespace vxl
