// Automatic astrometry end to end on synthetic skies: a field rendered from
// a generated catalog, its stars extracted by the real extractor, a chart
// built from the catalog about a slightly wrong pointing with a focal length
// that may be off, and the chart laid on the image by similar triangles. The
// solution is held against the truth projection (wcslib) and against a least
// squares fit of its own references made here; mirrored fields, fields of
// another sky and fields of too few stars are refused and leave everything
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "catalogs/chart_builder.h"
#include "foundation/message_dialogs.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/ui/image_control.h"
#include "tests/catalogs/synthetic_sky.h"
#include "tests/ephemeris/test_ephemeris_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::SkyFieldSpec;
using testing::SkySeparation;
using testing::SyntheticSky;

constexpr double kRadian = 57.29577951308232;

// The six plate constants fitted here by least squares to the references in
// use: standard coordinates about the plate centre less X / F and Y / F,
// each linear in X and Y.
std::array<double, 6> FitPlate(const TAstrometryRecord& rec) {
    const auto round7 = [](double v) { return std::nearbyint(v * 1e7) / 1e7; };
    const double a0 = round7(rec.Obs.ImageCenterRA / kRadian), d0 = round7(rec.Obs.ImageCenterDC / kRadian);
    const double f = rec.Obs.MeasuredFL * 1000.0;
    long double n[3][3] = {}, bz[3] = {}, be[3] = {};
    for (const TAstrometryStar& s : rec.Stars) {
        if (!s.Use) continue;
        const double a = s.RA / kRadian, d = s.DC / kRadian;
        const double c = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a - a0);
        const double zeta = std::cos(d) * std::sin(a - a0) / c;
        const double eta = (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(a - a0)) / c;
        const long double v[3] = {s.X, s.Y, 1};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) n[i][j] += v[i] * v[j];
            bz[i] += v[i] * (zeta - s.X / f);
            be[i] += v[i] * (eta - s.Y / f);
        }
    }
    // Cramer's rule on the normal equations.
    const auto det = [](const long double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const long double d = det(n);
    std::array<double, 6> out{};
    for (int k = 0; k < 3; ++k) {
        long double mz[3][3], me[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                mz[i][j] = j == k ? bz[i] : n[i][j];
                me[i][j] = j == k ? be[i] : n[i][j];
            }
        out[static_cast<std::size_t>(k)] = static_cast<double>(det(mz) / d);
        out[static_cast<std::size_t>(k + 3)] = static_cast<double>(det(me) / d);
    }
    return out;
}

// What a refused alignment must leave as it was.
struct Before {
    std::vector<std::tuple<std::string, double, double, std::int32_t, std::int32_t>> chart;
    double centreRA, centreDC, posRA, posDC;
    TPlateConsts chartPlate;
    std::vector<TAstrometryStar> stars;
    TPlateConsts plate;

    explicit Before(SyntheticSky& sky) {
        TChartBuilder& b = sky.Chart();
        for (const auto& co : b.ChartList()) chart.emplace_back(co->Name1.str(), double{co->RA}, double{co->DC}, std::int32_t{co->X}, std::int32_t{co->Y});
        std::sort(chart.begin(), chart.end());
        centreRA = b.ChartCenterRA();
        centreDC = b.ChartCenterDC();
        posRA = b.Positions().at(0).RA20;
        posDC = b.Positions().at(0).DC20;
        chartPlate = b.ChartPlateConstants();
        stars = sky.Ast().Reductions().AstrometryRecord().Stars;
        plate = sky.Ast().Reductions().ReductionsConsts();
    }
    void ExpectSame(SyntheticSky& sky) const {
        const Before now(sky);
        EXPECT_TRUE(now.chart == chart) << "the chart list changed";
        EXPECT_EQ(now.centreRA, centreRA);
        EXPECT_EQ(now.centreDC, centreDC);
        EXPECT_EQ(now.posRA, posRA);
        EXPECT_EQ(now.posDC, posDC);
        EXPECT_TRUE(now.chartPlate == chartPlate);
        EXPECT_EQ(now.stars.size(), stars.size());
        EXPECT_TRUE(now.plate == plate);
    }
};

struct AutoAstrometryE2E : ::testing::Test {
    bool app = (ui::testing::TestApp(), true);
    std::vector<std::string> shown;
    TScopedMessageDlgHandler answer{[this](const TMessageRequest& r) -> TMessageReply {
        shown.push_back(r.Msg);
        return mrOk;
    }};
};

// Each field of a table is a case of its own, so the shards of the test
// program share the fields (most of a field's time is its extraction).
struct AutoAstrometryField : AutoAstrometryE2E, ::testing::WithParamInterface<int> {};

// ------------------------------------------------------------ solutions

struct SolvedCase {
    const char* what;
    double arcsec, rotation, flFactor;
    int stars;
};
// The focal length is the profile's; the chart's scale against the
// image's (the match's Scale) is its inverse.
const SolvedCase kSolvedCases[] = {
    {"1.5\"/px upright", 1.5, 0, 1.0, 60},
    {"0.5\"/px turned 330 deg", 0.5, 330, 1.0, 120},
    {"3\"/px turned 60 deg, focal length 6 % short", 3.0, 60, 0.94, 60},
    {"scale 0.9, turned 37 deg", 1.2, 37, 1 / 0.9, 60},
    {"scale 1.1, turned 37 deg", 1.2, 37, 1 / 1.1, 60},
};

using SolvesSyntheticSkies = AutoAstrometryField;
INSTANTIATE_TEST_SUITE_P(Fields, SolvesSyntheticSkies, ::testing::Range(0, int(std::size(kSolvedCases))));

TEST_P(SolvesSyntheticSkies, WithinTheTruthAndItsOwnFit) {
    const SolvedCase& c = kSolvedCases[GetParam()];
    SCOPED_TRACE(c.what);
    SkyFieldSpec spec;
    spec.Seed = 101 + static_cast<std::uint64_t>(GetParam());
    spec.ArcsecPerPixel = c.arcsec;
    spec.RotationDeg = c.rotation;
    spec.FocalLengthFactor = c.flFactor;
    spec.FieldStars = c.stars;
    // One field goes through the star-extraction component's own run.
    spec.ExtractThroughComponent = GetParam() == 0;
    SyntheticSky sky(spec);
    ASSERT_EQ(sky.Error(), "");
    TAstrometry& ast = sky.Ast();
    TChartBuilder& chart = sky.Chart();
    const double dps = chart.DegreesPerSide(), rotation = chart.Rotation();
    const std::int32_t midX = chart.MidX(), midY = chart.MidY();

    ASSERT_TRUE(ast.MatchChartToStarsEx()) << (shown.empty() ? "" : shown[0]);
    const TAstrometryRecord& rec = ast.Reductions().AstrometryRecord();
    EXPECT_GE(ast.Reductions().NumberStars(), 6);
    EXPECT_LE(std::fabs(rec.Obs.RMSRA), 0.3);
    EXPECT_LE(std::fabs(rec.Obs.RMSDC), 0.3);

    // The plate against the truth.
    EXPECT_LE(sky.WorstPlateError(), 0.5);

    // The plate against a fit of its own references: each constant's
    // reach over the field within 0.01".
    const std::array<double, 6> fit = FitPlate(rec);
    const TPlateConsts k = ast.Reductions().ReductionsConsts();
    const double got[6] = {k.Const1, k.Const2, k.Const3, k.Const4, k.Const5, k.Const6};
    const double reach[3] = {double(spec.Width), double(spec.Height), 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i] * reach[i % 3] * kRadian * 3600, fit[static_cast<std::size_t>(i)] * reach[i % 3] * kRadian * 3600,
                    0.01)
            << "constant " << i + 1;

    // The focal length follows from one triangle's scale, whose chart
    // side is measured in whole chart pixels.
    EXPECT_NEAR(test::V(rec.Obs.MeasuredFL), sky.TrueFocalLength(), 0.003 * sky.TrueFocalLength());
    std::printf("%s: focal length off by %.3f %%\n", c.what, 100 * (rec.Obs.MeasuredFL / sky.TrueFocalLength() - 1));

    // The chart lies on the image: every reference's chart object on
    // its star (within 2 px in X and in Y, the matcher's own test), the
    // chart's centre on the image's.
    const double dx = midX - spec.Width / 2, dy = midY - spec.Height / 2;
    ASSERT_EQ(ast.AAChartList().size(), rec.Stars.size());
    double worst = 0, worstDistance = 0;
    for (std::size_t i = 0; i < rec.Stars.size(); ++i) {
        const TChartObj& co = ast.AAChartList()[i];
        const double ex = co.X - dx - rec.Stars[i].X, ey = co.Y - dy - rec.Stars[i].Y;
        worst = std::max({worst, std::fabs(ex), std::fabs(ey)});
        worstDistance = std::max(worstDistance, std::hypot(ex, ey));
    }
    EXPECT_LE(worst, 2.0);
    std::printf("%s: chart references at most %.2f px from their stars\n", c.what, worstDistance);
    ASSERT_NE(chart.ChartImage(), nullptr);
    const std::int32_t cx = chart.ChartImage()->Width() / 2, cy = chart.ChartImage()->Height() / 2;
    double tra = 0, tdc = 0;
    ASSERT_TRUE(sky.TruthSky(cx - dx, cy - dy, tra, tdc));
    const double centreOff = SkySeparation(chart.ChartCenterRA(), chart.ChartCenterDC(), tra, tdc);
    EXPECT_LE(centreOff, 1.0);
    EXPECT_LE(SkySeparation(chart.Positions().at(0).RA20, chart.Positions().at(0).DC20, tra, tdc), 1.0)
        << "the charted place follows";
    std::printf("%s: chart centre off by %.2f\"\n", c.what, centreOff);
    // The chart's own settings are back.
    EXPECT_EQ(chart.DegreesPerSide(), dps);
    EXPECT_EQ(chart.Rotation(), rotation);
    EXPECT_TRUE(shown.empty());
    shown.clear();
}

// ------------------------------------------------------------ refusals

struct FieldCase {
    const char* what;
    std::function<void(SkyFieldSpec&)> change;
};

const FieldCase kRefusedCases[] = {
    {"mirrored", [](SkyFieldSpec& s) { s.Mirrored = true; }},
    {"mirrored and turned", [](SkyFieldSpec& s) { s.Mirrored = true, s.RotationDeg = 140; }},
    {"another part of the sky", [](SkyFieldSpec& s) { s.OtherSkyDeg = 3; }},
    {"five stars", [](SkyFieldSpec& s) { s.FieldStars = 5, s.SpuriousFraction = 0, s.MissingFraction = 0; }},
    {"profile mirrored, image not", [](SkyFieldSpec& s) { s.ProfileReverseEW = true; }},
    // A wide image is tried against discs all over the chart.
    {"another sky, 2048 x 512 far from the hint",
     [](SkyFieldSpec& s) { s.OtherSkyDeg = 3, s.Width = 2048, s.Height = 512, s.PointingError = 0.5; }},
    // Dense small fields of another sky: a triangle pair of chance
    // coincidences and a few stars by chance near chart objects.
    {"another sky, dense 768 x 768",
     [](SkyFieldSpec& s) { s.OtherSkyDeg = 3, s.Width = s.Height = 768, s.FieldStars = 250, s.ArcsecPerPixel = 3; }},
    {"another sky, dense 768 x 768, turned",
     [](SkyFieldSpec& s) {
         s.OtherSkyDeg = 2.5, s.Width = s.Height = 768, s.FieldStars = 300, s.ArcsecPerPixel = 2.5, s.RotationDeg = 200;
     }},
};

using RefusesFieldsItCannotSolve = AutoAstrometryField;
INSTANTIATE_TEST_SUITE_P(Fields, RefusesFieldsItCannotSolve, ::testing::Range(0, int(std::size(kRefusedCases))));

TEST_P(RefusesFieldsItCannotSolve, AndKeepsTheChart) {
    const FieldCase& c = kRefusedCases[GetParam()];
    SCOPED_TRACE(c.what);
    SkyFieldSpec spec;
    spec.Seed = 202;
    spec.RotationDeg = 20;
    c.change(spec);
    SyntheticSky sky(spec);
    ASSERT_EQ(sky.Error(), "");
    const Before before(sky);
    const double dps = sky.Chart().DegreesPerSide();
    EXPECT_FALSE(sky.Ast().MatchChartToStarsEx());
    before.ExpectSame(sky);
    EXPECT_EQ(sky.Chart().DegreesPerSide(), dps);
    // Whatever plate is left, it is no solution near the truth.
    if (sky.Ast().Reductions().ReductionsConsts().Found) {
        EXPECT_GT(sky.WorstPlateError(), 1.0);
    }
    shown.clear();
}

// ------------------------------------------------------------ ordinary images

// One seeded field per condition of the benchmark's sweep of ordinary
// images (bench/auto_astrometry.cpp, BM_Conditions), each changed alone from
// an easy baseline: every one is solved within 1" of the truth, and the
// measured focal length is the true one (also for a tall image, whose chart
// is sized by its height).
const FieldCase kOrdinaryCases[] = {
    {"catalog magnitudes off by 0.3", [](SkyFieldSpec& s) { s.MagNoise = 0.3; }},
    {"colour term 1.5", [](SkyFieldSpec& s) { s.ColourTerm = 1.5; }},
    {"as many extra image stars as catalog stars", [](SkyFieldSpec& s) { s.SpuriousFraction = 1.0; }},
    {"30 % of the catalog stars missing", [](SkyFieldSpec& s) { s.MissingFraction = 0.3; }},
    {"hot pixels and cosmic rays", [](SkyFieldSpec& s) { s.HotPixels = 300, s.CosmicRays = 50; }},
    {"2048 x 512", [](SkyFieldSpec& s) { s.Width = 2048, s.Height = 512; }},
    {"512 x 2048", [](SkyFieldSpec& s) { s.Width = 512, s.Height = 2048; }},
    // Every condition at once on a wide image turned far and far from the
    // hint (a field of the benchmark's random mix): the band and the disc
    // about the chart's middle share too few stars with the image.
    {"2048 x 512, far from the hint, every condition",
     [](SkyFieldSpec& s) {
         s.Seed = 124005, s.Width = 2048, s.Height = 512, s.ArcsecPerPixel = 1.22156, s.RotationDeg = 287.431;
         s.Mirrored = s.ProfileReverseEW = true;
         s.FieldStars = 123, s.FocalLengthFactor = 0.999232, s.RACentre = 201.211, s.DecCentre = -15.2323;
         s.MagNoise = 0.180917, s.ColourTerm = 1.17273, s.MissingFraction = 0.255307, s.SpuriousFraction = 0.132901;
         s.PointingError = 0.494647;
     }},
    {"1024 x 1536", [](SkyFieldSpec& s) { s.Width = 1024, s.Height = 1536; }},
    {"dense 768 x 768", [](SkyFieldSpec& s) { s.Width = s.Height = 768, s.FieldStars = 250, s.ArcsecPerPixel = 3; }},
    {"hint off by half the field", [](SkyFieldSpec& s) { s.PointingError = 0.5; }},
    {"focal length 10 % long", [](SkyFieldSpec& s) { s.FocalLengthFactor = 1.1; }},
    {"image and profile mirrored", [](SkyFieldSpec& s) { s.Mirrored = s.ProfileReverseEW = true; }},
    {"declination -88", [](SkyFieldSpec& s) { s.DecCentre = -88; }},
    {"declination -45", [](SkyFieldSpec& s) { s.DecCentre = -45; }},
};

using OrdinaryImagesSolve = AutoAstrometryField;
INSTANTIATE_TEST_SUITE_P(Fields, OrdinaryImagesSolve, ::testing::Range(0, int(std::size(kOrdinaryCases))));

TEST_P(OrdinaryImagesSolve, WithinAnArcsecond) {
    const FieldCase& c = kOrdinaryCases[GetParam()];
    SCOPED_TRACE(c.what);
    SkyFieldSpec spec;
    spec.Seed = 3100 + static_cast<std::uint64_t>(GetParam());
    spec.RotationDeg = 3;
    spec.FieldStars = 80;
    spec.MissingFraction = 0;
    spec.SpuriousFraction = 0;
    c.change(spec);
    SyntheticSky sky(spec);
    ASSERT_EQ(sky.Error(), "");
    // The extractor keeps the stars and leaves out all but a few of the
    // hot pixels and cosmic rays (one in twenty at most).
    const std::size_t drawn = sky.Field().Stars.size(), extracted = sky.Stars().Stars().size();
    EXPECT_GE(extracted + drawn / 50, drawn) << spec.Describe();
    EXPECT_LE(extracted, drawn + static_cast<std::size_t>((spec.HotPixels + spec.CosmicRays) / 20)) << spec.Describe();
    EXPECT_TRUE(sky.Ast().MatchChartToStarsEx()) << spec.Describe();
    EXPECT_LE(sky.WorstPlateError(), 1.0) << spec.Describe();
    const TAstrometryRecord& rec = sky.Ast().Reductions().AstrometryRecord();
    EXPECT_NEAR(test::V(rec.Obs.MeasuredFL), sky.TrueFocalLength(), 0.01 * sky.TrueFocalLength());
    // The wide field far from the hint is solved by the last pass alone
    // (the image's central disc against discs all over the chart); every
    // pass before it finds no plate.
    if (std::string(c.what).find("far from the hint") != std::string::npos)
        EXPECT_EQ(sky.Ast().LastTrianglePass(), TTrianglePass::ChartDiscs) << spec.Describe();
    else
        EXPECT_NE(sky.Ast().LastTrianglePass(), TTrianglePass::None) << spec.Describe();
    shown.clear();
}

// ------------------------------------------------------------ wrong stars among the references

// 768 x 512 fields at 0.75"/px with a hundred cosmic rays, a catalog that
// reaches deeper than the image, and too few stars to crowd them out: a
// faint chart object may meet a cosmic ray or another star within the
// matcher's 2 px. Such a reference must not stay in the plate (it lies at
// the end of the references, the faintest) and the plate must rest on the
// stars that fit it, as good as they allow.
struct DeepCatalogCase {
    std::uint64_t seed;
    int fieldStars, faintStars;
    double rotation, flFactor;
};
const DeepCatalogCase kDeepCatalogCases[] = {
    {7204, 45, 120, 200, 1.05},
    {7216, 45, 120, 200, 1.05},
    {7406, 40, 150, 60, 0.95},
};

using DeepCatalogsAndCosmicRays = AutoAstrometryField;
INSTANTIATE_TEST_SUITE_P(Fields, DeepCatalogsAndCosmicRays, ::testing::Range(0, int(std::size(kDeepCatalogCases))));

TEST_P(DeepCatalogsAndCosmicRays, NoWrongStarInThePlate) {
    const DeepCatalogCase& c = kDeepCatalogCases[GetParam()];
    SkyFieldSpec spec;
    spec.Seed = c.seed;
    spec.Width = 768, spec.Height = 512, spec.ArcsecPerPixel = 0.75;
    spec.CosmicRays = 100;
    spec.FieldStars = c.fieldStars, spec.FaintCatalogStars = c.faintStars;
    spec.RotationDeg = c.rotation, spec.FocalLengthFactor = c.flFactor;
    SCOPED_TRACE(spec.Describe());
    SyntheticSky sky(spec);
    ASSERT_EQ(sky.Error(), "");
    ASSERT_TRUE(sky.Ast().MatchChartToStarsEx());
    const TAstrometryRecord& rec = sky.Ast().Reductions().AstrometryRecord();
    int onTheirStars = 0, used = 0;
    for (const TAstrometryStar& st : rec.Stars) {
        double tx = 0, ty = 0;
        ASSERT_TRUE(sky.TruthPixel(st.RA, st.DC, tx, ty));
        const double off = std::hypot(st.X - tx, st.Y - ty);
        if (off <= 0.3) ++onTheirStars;
        if (!st.Use) continue;
        ++used;
        EXPECT_LE(off, 0.5) << st.Name1 << " is in the plate " << off << " px from its catalog star";
    }
    // Nearly every reference on its own star carries the plate.
    EXPECT_GE(used, onTheirStars - 2);
    EXPECT_LE(sky.WorstPlateError(), 0.05);
    shown.clear();
}

// ------------------------------------------------------------ coarse pixels

// 1024 x 1024 fields at 4 and 5"/px of about 150 catalog stars, the image
// half a magnitude deeper than the catalog, 5 % of the stars missing and 5 %
// extra, star images of 1.2 px: the centroids of good stars scatter by a
// quarter of an arc second and more. The plate keeps them (most of the
// references stay in use) and no reference in use lies a quarter pixel or
// more from its catalog star.
struct CoarseCase {
    std::uint64_t seed;
    double arcsec, rotation, flFactor;
    int stars;
};
const CoarseCase kCoarseCases[] = {
    {5101, 4.0, 356, 1.01, 155},
    {5102, 4.0, 140, 0.95, 150},
    {5103, 5.0, 2, 0.99, 145},
    {5104, 5.0, 250, 1.05, 160},
};

using CoarsePixelsSolve = AutoAstrometryField;
INSTANTIATE_TEST_SUITE_P(Fields, CoarsePixelsSolve, ::testing::Range(0, int(std::size(kCoarseCases))));

TEST_P(CoarsePixelsSolve, KeepingTheirGoodStars) {
    const CoarseCase& c = kCoarseCases[GetParam()];
    SkyFieldSpec spec;
    spec.Seed = c.seed;
    spec.ArcsecPerPixel = c.arcsec, spec.RotationDeg = c.rotation, spec.FocalLengthFactor = c.flFactor;
    spec.FieldStars = c.stars, spec.ImageDeeperMag = 0.5;
    spec.MissingFraction = 0.05, spec.SpuriousFraction = 0.05;
    spec.FWHM = 1.2;
    SCOPED_TRACE(spec.Describe());
    SyntheticSky sky(spec);
    ASSERT_EQ(sky.Error(), "");
    ASSERT_TRUE(sky.Ast().MatchChartToStarsEx()) << (shown.empty() ? "" : shown[0]);
    EXPECT_LE(sky.WorstPlateError(), 1.0);
    const TAstrometryRecord& rec = sky.Ast().Reductions().AstrometryRecord();
    int used = 0;
    for (const TAstrometryStar& st : rec.Stars) {
        if (!st.Use) continue;
        ++used;
        double tx = 0, ty = 0;
        ASSERT_TRUE(sky.TruthPixel(st.RA, st.DC, tx, ty));
        EXPECT_LT(std::hypot(st.X - tx, st.Y - ty), 0.25) << st.Name1 << " is in the plate off its catalog star";
    }
    EXPECT_GE(4 * used, 3 * static_cast<int>(rec.Stars.size())) << used << " of " << rec.Stars.size() << " in use";
    shown.clear();
}

// ------------------------------------------------------------ seeded fields

// Twenty fields of the sweep's kind (bench/auto_astrometry.cpp): turned by
// any angle, 60 to 200 catalog stars, focal length off by up to 10 %, 10 %
// missing and spurious, 0.5 to 3"/px. Every one is solved within 1" of the
// truth. The matcher solves about nine fields in ten of this kind (the
// benchmark's sweep gives the share and the fields it misses); these twenty
// are a draw it solves whole, so a field lost here is a regression.
SkyFieldSpec SeededField(int n) {
    testing::FieldRandom random(20261215);
    SkyFieldSpec spec;
    for (int i = 0; i <= n; ++i) {
        spec = SkyFieldSpec{};
        spec.Seed = 1000 + static_cast<std::uint64_t>(i);
        spec.RotationDeg = 360 * random.Uniform();
        spec.ArcsecPerPixel = 0.5 + 2.5 * random.Uniform();
        spec.FocalLengthFactor = 0.9 + 0.2 * random.Uniform();
        spec.FieldStars = 60 + static_cast<int>(140 * random.Uniform());
        spec.RACentre = 360 * random.Uniform();
        spec.DecCentre = -60 + 120 * random.Uniform();
    }
    return spec;
}

using SeededFieldsAllSolve = AutoAstrometryField;
INSTANTIATE_TEST_SUITE_P(Fields, SeededFieldsAllSolve, ::testing::Range(0, 20));

TEST_P(SeededFieldsAllSolve, WithinAnArcsecond) {
    const SkyFieldSpec spec = SeededField(GetParam());
    SCOPED_TRACE(spec.Describe());
    const auto t0 = std::chrono::steady_clock::now();
    SyntheticSky sky(spec);
    ASSERT_EQ(sky.Error(), "");
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_TRUE(sky.Ast().MatchChartToStarsEx());
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_LE(sky.WorstPlateError(), 1.0);
    std::printf("%s: field %.0f ms, solution %.0f ms, worst %.3f\"\n", spec.Describe().c_str(),
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count(), sky.WorstPlateError());
    shown.clear();
}

}  // namespace
}  // namespace vxl
