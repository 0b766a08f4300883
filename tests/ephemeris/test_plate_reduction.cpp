// Plate solution, pixel-to-sky conversion, the pixel search and the star
// sort, against independent fits of synthetic plates (numpy's least squares
// and astropy's TAN fit, tests/fixtures/plate/ref_plate.txt, made by
// tools/gen_plate_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "astro/ephemeris/astrometric_reductions.h"
#include "foundation/astro_naming.h"
#include "foundation/message_dialogs.h"
#include "foundation/st_sort.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

using test::SeparationArcsec;

// One block of the fixture file. resid runs parallel to stars, consts holds two rows of three
// constants, and each grid or astropy entry is a pixel x, y followed by the RA and Dec expected
// there.
struct PlateCase {
    std::string name;
    double ra0 = 0, dec0 = 0;
    int fl = 0;
    bool noisy = false;
    std::vector<TAstrometryStar> stars;
    std::array<double, 6> consts{};
    std::vector<std::array<double, 2>> resid;
    std::vector<std::array<double, 4>> grid, astropy;
};

// Each line starts with a word that says where its numbers go, and lines with other words are
// skipped. A case is filled in c and joins the result only at its end line, so a block cut short
// is dropped. A file that cannot be opened yields an empty list, which the count check in the
// first plate test turns into a failure.
std::vector<PlateCase> ReadPlateCases()
{
    std::vector<PlateCase> cases;
    std::ifstream in(std::string(VXL_FIXTURES_DIR) + "/plate/ref_plate.txt");
    std::string line;
    PlateCase c;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string kind;
        w >> kind;
        if (kind == "case") {
            // Starting afresh keeps the stars, residuals and grids of the previous block from
            // being carried into this one, since the vectors are only appended to.
            c = PlateCase{};
            int noisy = 0;
            w >> c.name >> c.ra0 >> c.dec0 >> c.fl >> noisy;
            c.noisy = noisy != 0;
        } else if (kind == "star") {
            TAstrometryStar s;
            // The fixture has no flag for use, so every star read takes part in the fit; the
            // degrees of freedom computed from the star count depend on that.
            s.Use = true;
            w >> s.X >> s.Y >> s.RA >> s.DC;
            c.stars.push_back(s);
        } else if (kind == "consts") {
            for (double& v : c.consts) w >> v;
        } else if (kind == "resid") {
            std::array<double, 2> r{};
            w >> r[0] >> r[1];
            c.resid.push_back(r);
        } else if (kind == "grid" || kind == "astropy") {
            std::array<double, 4> g{};
            w >> g[0] >> g[1] >> g[2] >> g[3];
            (kind == "grid" ? c.grid : c.astropy).push_back(g);
        } else if (kind == "end") {
            cases.push_back(c);
        }
    }
    return cases;
}

TAstrometryObservation PlateObservation(double ra0, double dec0, int fl)
{
    TAstrometryObservation o;
    o.ImageCenterRA = ra0;
    o.ImageCenterDC = dec0;
    o.MeasuredFL = fl;
    o.ObsDate = 45000.25;  // 2023-03-15 06:00
    return o;
}

// Only puts the data in place; the constants are not solved until the caller runs
// ComputeReductionConstants. It may be called again on the same object, as the Comps test does.
void Load(TAstrometricReductions& red, const TAstrometryObservation& obs,
          const std::vector<TAstrometryStar>& stars)
{
    red.AstrometryRecord().Obs = obs;
    red.SetStars(stars);
}

// Stars of a 1000 mm plate about 10h +20 laid out by a plain linear model.
std::vector<TAstrometryStar> SimpleStars(int n, bool collinear)
{
    std::vector<TAstrometryStar> stars;
    for (int i = 0; i < n; ++i) {
        TAstrometryStar s;
        s.Use = true;
        s.X = 100.0 + 150.0 * i;
        // The collinear stars lie on Y = X / 2: X = 100, 250, 400 with Y = 50, 125, 200. Otherwise
        // (i * 7) % 5 runs 0, 2, 4, 1, 3 and gives Y = 100, 280, 460, 190, 370, which spreads the
        // stars in two dimensions as the fit needs.
        s.Y = collinear ? 50.0 + 75.0 * i : 100.0 + 90.0 * ((i * 7) % 5);
        // The scale is 0.0005 degree, or 1.8 arcseconds, per pixel, with pixel (500, 400) at 150,
        // +20. Neither the tangent projection nor the cosine of the declination is applied, so a
        // plate solution leaves real residuals on these stars.
        s.RA = 150.0 + (s.X - 500) * 0.0005;
        s.DC = 20.0 + (s.Y - 400) * 0.0005;
        s.Mag = 10 + i;
        stars.push_back(s);
    }
    return stars;
}

TEST(PlateSolution, MatchesIndependentLeastSquaresAndAstropyFits)
{
    const auto cases = ReadPlateCases();
    // Without this check a missing or truncated fixture would let the loop run over nothing and
    // the test pass.
    ASSERT_GE(cases.size(), 9u);
    double worstGrid = 0, worstAstropy = 0, worstResid = 0;
    for (const PlateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAstrometricReductions red;
        Load(red, PlateObservation(c.ra0, c.dec0, c.fl), c.stars);
        red.ComputeReductionConstants();
        const TPlateConsts k = red.ReductionsConsts();
        ASSERT_TRUE(k.Found);
        EXPECT_EQ(red.NumberStars(), static_cast<int>(c.stars.size()));
        const double ours[6] = {k.Const1, k.Const2, k.Const3, k.Const4, k.Const5, k.Const6};
        // The constants carry the scale of the plate; compare each relative
        // to the largest of its row.
        for (int i = 0; i < 6; ++i) {
            // Integer division finds the start of the row: i = 4 gives 4 / 3 * 3 = 3, so Const5 is
            // measured against the largest of Const4 to Const6. A constant close to zero thus gets
            // a usable tolerance.
            const int row = i / 3 * 3;
            const double scale = std::max({std::fabs(c.consts[row]), std::fabs(c.consts[row + 1]),
                                           std::fabs(c.consts[row + 2])});
            EXPECT_NEAR(ours[i], c.consts[i], 1e-9 * scale) << "Const" << i + 1;
        }

        const TAstrometryRecord& ar = red.AstrometryRecord();
        double sra = 0, sdc = 0;
        for (std::size_t i = 0; i < c.stars.size(); ++i) {
            // ComputeReductionConstants writes the residuals into the record's own stars, which
            // keep the order they were loaded in, so index i means the same star in both lists.
            const TAstrometryStar& s = ar.Stars[i];
            // The computed place is rounded to 1e-7 radian (0.0206").
            EXPECT_NEAR(s.RAResidual, c.resid[i][0], 0.021) << "star " << i;
            EXPECT_NEAR(s.DCResidual, c.resid[i][1], 0.021) << "star " << i;
            worstResid = std::max({worstResid, std::fabs(s.RAResidual - c.resid[i][0]),
                                   std::fabs(s.DCResidual - c.resid[i][1])});
            sra += s.RAResidual * s.RAResidual;
            sdc += s.DCResidual * s.DCResidual;
        }
        const double dof = static_cast<double>(c.stars.size()) - 3;
        // The RMS is rebuilt from the residuals stored in the record, not from the reference ones,
        // and rounded to four decimals like the stored value. This ties the two together more
        // tightly than the 0.021 tolerance above could.
        EXPECT_DOUBLE_EQ(ar.Obs.RMSRA, rtl::RoundTo(std::sqrt(sra / dof), -4));
        EXPECT_DOUBLE_EQ(ar.Obs.RMSDC, rtl::RoundTo(std::sqrt(sdc / dof), -4));
        if (!c.noisy) {
            // On a plate without noise the residuals come from rounding of the computed place,
            // about 0.02 arcsecond, so a larger RMS would point to a poor fit.
            EXPECT_LT(test::V(ar.Obs.RMSRA), 0.05);
            EXPECT_LT(test::V(ar.Obs.RMSDC), 0.05);
        }

        for (const auto& g : c.grid) {
            double ra = 0, dc = 0;
            ASSERT_TRUE(red.GetRADec(g[0], g[1], ar, ra, dc));
            EXPECT_GE(ra, 0.0);
            EXPECT_LT(ra, 360.0);
            // Separation on the sky is compared instead of RA and Dec one by one: an RA difference
            // would jump at 0h and grow with declination without any real error.
            const double sep = SeparationArcsec(ra, dc, g[2], g[3]);
            worstGrid = std::max(worstGrid, sep);
            EXPECT_LT(sep, 0.01) << "pixel " << g[0] << " " << g[1];
        }
        for (const auto& g : c.astropy) {
            double ra = 0, dc = 0;
            ASSERT_TRUE(red.GetRADec(g[0], g[1], ar, ra, dc));
            const double sep = SeparationArcsec(ra, dc, g[2], g[3]);
            worstAstropy = std::max(worstAstropy, sep);
            EXPECT_LT(sep, 0.01) << "pixel " << g[0] << " " << g[1];
        }
    }
    // The worst errors go into the test report, where a slow loss of accuracy can be seen while
    // the limits still hold.
    RecordProperty("worst_grid_arcsec", test::Sci(worstGrid));
    RecordProperty("worst_astropy_arcsec", test::Sci(worstAstropy));
    RecordProperty("worst_residual_arcsec", test::Sci(worstResid));
}

TEST(PlateSolution, FourStarsSolveAndFewerInUseDoNot)
{
    struct Case {
        const char* what;
        int stars;
        int unused;  // how many of them are not in use
        bool found;
    };
    // The cases separate stars loaded from stars in use: five loaded with three in use must fail
    // just as three loaded do, and six with four in use must succeed.
    const Case cases[] = {
        {"four stars", 4, 0, true},
        {"three stars", 3, 0, false},
        {"five stars, three in use", 5, 2, false},
        {"six stars, four in use", 6, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stars = SimpleStars(c.stars, false);
        // The first stars are switched off, so the used ones do not start at index 0 and a
        // solution that simply took the leading entries would be caught.
        for (int i = 0; i < c.unused; ++i) stars[static_cast<std::size_t>(i)].Use = false;
        TAstrometricReductions red;
        Load(red, PlateObservation(150.0, 20.0, 1000), stars);
        red.ComputeReductionConstants();
        const TAstrometryRecord& ar = red.AstrometryRecord();
        EXPECT_EQ(test::V(red.ReductionsConsts().Found), c.found);
        if (!c.found) {
            // A failed solution is marked by a fixed value in both RMS fields, and the residuals
            // of such a plate are not examined further.
            EXPECT_EQ(test::V(ar.Obs.RMSRA), kNoSolutionRMS);
            EXPECT_EQ(test::V(ar.Obs.RMSDC), kNoSolutionRMS);
            continue;
        }
        double sra = 0;
        for (const TAstrometryStar& s : ar.Stars) {
            if (!s.Use) {
                // Stars left out of the fit carry a marker instead of a residual. It must not
                // enter the sum of squares, or the RMS expected below would be wrong.
                EXPECT_EQ(s.RAResidual, kUnusedResidual);
                EXPECT_EQ(s.DCResidual, kUnusedResidual);
                continue;
            }
            // The bound is loose because SimpleStars leaves out the projection, so even a correct
            // fit cannot bring these residuals close to zero.
            EXPECT_LT(std::fabs(s.RAResidual), 30.0);
            sra += s.RAResidual * s.RAResidual;
        }
        // Four stars in use: three constants per axis leave one degree of
        // freedom.
        EXPECT_DOUBLE_EQ(ar.Obs.RMSRA, rtl::RoundTo(std::sqrt(sra / (red.NumberStars() - 3)), -4));
    }
}

// Comps follows the observation's star count from solution to solution: a
// smaller plate after a larger one leaves no entries of the larger.
TEST(PlateSolution, CompsHoldTheCataloguePlacesOfTheLastPlate)
{
    TAstrometricReductions red;
    // The same object is solved three times, first shrinking from 6 to 4 and then growing to 5, so
    // both leftover entries and a list that fails to grow would show.
    for (const int n : {6, 4, 5}) {
        SCOPED_TRACE(n);
        auto stars = SimpleStars(n, false);
        Load(red, PlateObservation(150.0, 20.0, 1000), stars);
        red.ComputeReductionConstants();
        ASSERT_TRUE(red.ReductionsConsts().Found);
        ASSERT_EQ(red.Comps.size(), static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < stars.size(); ++i) {
            // Comps is in radians while the stars are in degrees: an RA of 150 becomes about
            // 2.618. The index is that of the loaded star.
            EXPECT_DOUBLE_EQ(red.Comps[i].RA, stars[i].RA / 57.29577951308232);
            EXPECT_DOUBLE_EQ(red.Comps[i].DC, stars[i].DC / 57.29577951308232);
        }
    }
}

TEST(PlateSolution, DegeneratePlatesFailWithoutNaN)
{
    struct Case {
        const char* what;
        std::vector<TAstrometryStar> stars;
        int fl;
    };
    // Stars on one line make X, Y and the constant term linearly dependent, so the three constants
    // of an axis have no unique solution. A focal length of 0 leaves nothing to divide the plate
    // coordinates by.
    const Case cases[] = {
        {"collinear stars", SimpleStars(6, true), 1000},
        {"focal length 0", SimpleStars(6, false), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAstrometricReductions red;
        Load(red, PlateObservation(150.0, 20.0, c.fl), c.stars);
        red.ComputeReductionConstants();
        const TPlateConsts k = red.ReductionsConsts();
        EXPECT_FALSE(k.Found);
        EXPECT_EQ(test::V(red.AstrometryRecord().Obs.RMSRA), kNoSolutionRMS);
        EXPECT_EQ(test::V(red.AstrometryRecord().Obs.RMSDC), kNoSolutionRMS);
        // The constants must be finite even though Found is false, so a division by a vanishing
        // determinant may not leave its result in them.
        for (double v : {k.Const1, k.Const2, k.Const3, k.Const4, k.Const5, k.Const6})
            EXPECT_TRUE(std::isfinite(v));
        for (const TAstrometryStar& s : red.AstrometryRecord().Stars) {
            EXPECT_TRUE(std::isfinite(s.RAResidual));
            EXPECT_TRUE(std::isfinite(s.DCResidual));
        }
        double ra = 0, dc = 0;
        EXPECT_FALSE(red.GetRADec(500, 500, red.AstrometryRecord(), ra, dc));
        // On failure the outputs are overwritten with -1 and 99, values that no right ascension or
        // declination can have, so the zeros set above must not survive.
        EXPECT_EQ(ra, -1);
        EXPECT_EQ(dc, 99);
    }
}

TEST(PlateSolution, InvalidPhotoDateIsReportedAndTheSolutionStillMade)
{
    std::vector<std::string> shown;
    // The handler takes the place of the dialog while it is in scope, recording each message and
    // answering OK. It has to exist before the constants are computed, since the message is raised
    // during that call.
    TScopedMessageDlgHandler answer([&](const TMessageRequest& r) {
        shown.push_back(r.Msg);
        return TMessageReply(mrOk);
    });
    TAstrometricReductions red;
    TAstrometryObservation obs = PlateObservation(150.0, 20.0, 1000);
    // Dates count days from the end of 1899, so -200000 lies about 548 years earlier, near 1352.
    obs.ObsDate = -200000;  // before 1600
    Load(red, obs, SimpleStars(5, false));
    red.ComputeReductionConstants();
    EXPECT_TRUE(red.ReductionsConsts().Found);
    // An assertion rather than an expectation, because shown[0] is read next and must exist. It
    // also shows that the message comes once, not once per star.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Invalid date in Photo Date");
}

TEST(PlateSolution, GetRADecWithoutSolutionAndAtTheWrapOfRightAscension)
{
    TAstrometricReductions red;
    // Only the observation is set and no constants are solved, so the refusal comes from the
    // missing solution and not from a bad centre or focal length.
    red.AstrometryRecord().Obs = PlateObservation(0.0, 10.0, 1000);
    double ra = 0, dc = 0;
    EXPECT_FALSE(red.GetRADec(0, 0, red.AstrometryRecord(), ra, dc));
    EXPECT_EQ(ra, -1);
    EXPECT_EQ(dc, 99);

    // Zeta -1e-4 rad west of a centre at RA 0: just below 360, never
    // negative; zeta 0 gives exactly 0.
    TPlateConsts k;
    k.Found = true;
    k.Const1 = 1e-6 - 1e-6;  // the X / F term alone carries the scale
    red.SetReductionsConsts(k);
    ASSERT_TRUE(red.GetRADec(-100, 0, red.AstrometryRecord(), ra, dc));
    // 1e-4 radian is 0.00573 degree; divided by the cosine of 10 degrees it becomes 0.00582 degree
    // of RA, so the expected value is about 359.9942.
    EXPECT_GT(ra, 359.99);
    EXPECT_LT(ra, 360.0);
    ASSERT_TRUE(red.GetRADec(0, 0, red.AstrometryRecord(), ra, dc));
    EXPECT_EQ(ra, 0.0);
    // The centre is taken rounded to 1e-7 radian.
    EXPECT_NEAR(dc, 10.0, 2e-6);
}

TEST(PlateSolution, ResidualsOfAFieldAcrossZeroHoursStaySmall)
{
    const auto cases = ReadPlateCases();
    for (const PlateCase& c : cases) {
        // rfind from position 0 matches only at the start of the name, so this selects the cases
        // whose names begin with across_0h.
        if (c.name.rfind("across_0h", 0) != 0) continue;
        SCOPED_TRACE(c.name);
        TAstrometricReductions red;
        Load(red, PlateObservation(c.ra0, c.dec0, c.fl), c.stars);
        red.ComputeReductionConstants();
        bool east = false, west = false;
        for (const TAstrometryStar& s : red.AstrometryRecord().Stars) {
            (s.RA < 180 ? east : west) = true;
            // A residual formed from a plain RA difference across 0h would be off by a whole turn,
            // 1296000 arcseconds, so this small bound is enough to detect it.
            EXPECT_LT(std::fabs(s.RAResidual), 2.0);
        }
        // If the fixture's stars all lay on one side of 0h, the residual check would pass without
        // ever meeting the wrap.
        EXPECT_TRUE(east && west) << "the field should straddle 0h";
    }
}

TEST(PlateSolution, FindXYFindsTheNearestPixelOfABruteForceSearch)
{
    auto stars = SimpleStars(6, false);
    TAstrometricReductions red;
    Load(red, PlateObservation(150.0, 20.0, 1000), stars);
    red.ComputeReductionConstants();
    ASSERT_TRUE(red.ReductionsConsts().Found);
    const auto& ar = red.AstrometryRecord();

    // The coarse scans sample -Max .. Max - Max/MD and the fine search
    // reaches half a step beyond: pixels up to 56 of 64 and 42 of 48.
    const int maxX = 64, maxY = 48;
    // With MD = 4 the scan step is 16 in x and 12 in y. The last samples are 64 - 16 = 48 and 48 -
    // 12 = 36, and half a step more gives the limits 56 and 42. The pixels stay inside them, so a
    // change to the sizes or to MD needs these checked again.
    for (const auto& px : std::vector<std::array<int, 2>>{{10, 7}, {33, 40}, {55, 2}, {1, 1}}) {
        double ra = 0, dc = 0;
        ASSERT_TRUE(red.GetRADec(px[0], px[1], ar, ra, dc));
        // Brute force over the field.
        double best = 1e9;
        int bx = -1, by = -1;
        for (int x = 0; x < maxX; ++x)
            for (int y = 0; y < maxY; ++y) {
                // The sky place of every pixel in the field is computed and the closest kept. This
                // is slow but shares no search logic with FindXY, so the two can disagree only if
                // the search goes astray.
                double r2 = 0, d2 = 0;
                red.GetRADec(x, y, ar, r2, d2);
                const double d = AngularSeparation(ra, dc, r2, d2);
                if (d < best) {
                    best = d;
                    bx = x;
                    by = y;
                }
            }
        std::int32_t x = 0, y = 0;
        EXPECT_TRUE(red.FindXY(ra, dc, maxX, maxY, x, y, 0.001, 4));
        EXPECT_EQ(x, bx);
        EXPECT_EQ(y, by);
    }
    // Nothing within the tolerance: False at (0, 0); MD 0: False at (-1, -1).
    std::int32_t x = 7, y = 7;
    // The outputs start at 7 so that both refusals are seen to write them. This place is far from
    // the field centred on 150, +20, so no pixel can come within the tolerance.
    EXPECT_FALSE(red.FindXY(10.0, -40.0, maxX, maxY, x, y, 0.001, 4));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The place is the plate centre and the tolerance is generous, so MD = 0 is the reason for
    // this refusal; it gives no step to scan with. Its result of (-1, -1) lets a caller tell it
    // from a search that found nothing.
    EXPECT_FALSE(red.FindXY(150.0, 20.0, maxX, maxY, x, y, 1.0, 0));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

TEST(PlateSolution, StarsSortBrightestFirstThenByXAndY)
{
    auto star = [](double mag, double x, double y, const char* name) {
        TAstrometryStar s;
        s.Mag = mag;
        s.X = x;
        s.Y = y;
        s.Name1 = name;
        return s;
    };
    // The names give the expected places: a and b share X = 3, so Y = 2 goes before Y = 9, and c
    // follows with X = 7. An exact comparison of magnitudes would put b, at 10.00004, after c.
    std::vector<TAstrometryStar> sd = {star(12.0, 5, 5, "faint"), star(10.00004, 3, 9, "b"),
                                       star(10.0, 7, 1, "c"), star(10.0, 3, 2, "a"),
                                       star(9.5, 100, 100, "bright")};
    TAstrometricReductions red;
    red.SortStars(sd);
    std::vector<std::string> names;
    for (const auto& s : sd) names.push_back(s.Name1);
    // 10.00004 and 10.0 count as equal magnitudes: X decides, then Y.
    EXPECT_EQ(names, (std::vector<std::string>{"bright", "a", "b", "c", "faint"}));
    // An empty list must pass through the sort without an error and stay empty.
    std::vector<TAstrometryStar> none;
    red.SortStars(none);
    EXPECT_TRUE(none.empty());

    // Stars that tie come out in the support library's record sort order
    // (its quicksort moves ties), not in their order of arrival.
    std::vector<TAstrometryStar> ties;
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 20; ++i) {
        ties.push_back(star(11.0, 4, 4, std::to_string(i).c_str()));
        ids.push_back(i);
    }
    // A comparison that calls everything equal shows how the library's quicksort permutes 20 ties.
    // The moves depend on the comparison results and not on the content, so the tied stars must
    // come out in the same permutation as these numbers.
    SortRecords(ids.data(), sizeof(std::int32_t), 20, [](const void*, const void*) { return 0; });
    red.SortStars(ties);
    std::vector<std::string> expected, got;
    for (const std::int32_t i : ids) expected.push_back(std::to_string(i));
    for (const auto& s : ties) got.push_back(s.Name1);
    EXPECT_EQ(got, expected);
    std::vector<std::int32_t> arrival(20);
    for (int i = 0; i < 20; ++i) arrival[i] = i;
    // If the sort left ties where they were, a stable sort would pass the check above as well;
    // this makes sure that the two can be told apart.
    EXPECT_NE(ids, arrival);  // the quicksort did move ties
}

TEST(PlateSolution, SortKeysRoundHalvesToEven)
{
    auto star = [](double mag, double x, double y) {
        TAstrometryStar s;
        s.Mag = mag;
        s.X = x;
        s.Y = y;
        return s;
    };
    // Keys are value x 10000 rounded halves to even: 10.00005 gives 100000.5
    // and so key 100000, the key of 10.0 (rounded away from zero it would be
    // 100001, the key of 10.0001); -10.00005 gives key -100000, the key of
    // -10.0 (away from zero -100001, which sorts first).
    struct Case {
        const char* what;
        TAstrometryStar first, second;
    };
    // In each pair the first star must sort before the second. In the last one Y = 7.00005 gives
    // 70000.5 and key 70000, ahead of 70001 for 7.0001; rounding away from zero would make the
    // keys equal and leave the order undecided.
    const Case cases[] = {
        {"a half rounds down onto an equal magnitude, X decides", star(10.00005, 1, 0), star(10.0, 5, 0)},
        {"a half rounds down below the next magnitude", star(10.00005, 9, 0), star(10.0001, 1, 0)},
        {"a negative half rounds toward zero onto an equal magnitude, X decides", star(-10.0, 1, 0),
         star(-10.00005, 5, 0)},
        {"a half of X rounds down onto an equal X, Y decides", star(10.0, 5.00005, 1), star(10.0, 5.0, 7)},
        {"a half of Y rounds down below the next Y", star(10.0, 5.0, 7.00005), star(10.0, 5.0, 7.0001)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ReferenceStarBefore(c.first, c.second)) << c.what;
        // Asking in both directions shows that the order is strict: a pair that compared equal
        // would fail the first check, and one that was before in both directions would fail this
        // one.
        EXPECT_FALSE(ReferenceStarBefore(c.second, c.first)) << c.what;
        // The pair is handed over in the wrong order, so a sort that does nothing fails.
        std::vector<TAstrometryStar> sd = {c.second, c.first};
        TAstrometricReductions().SortStars(sd);
        // The stars have no names here; X and Y together identify them, since the two stars of
        // each pair differ in at least one.
        EXPECT_EQ(sd[0].X, c.first.X) << c.what;
        EXPECT_EQ(sd[0].Y, c.first.Y) << c.what;
    }
}

TEST(PlateSolution, ASortThatRaisesRestoresTheCursorAndLeavesTheStars)
{
    std::vector<TAstrometryStar> sd(3);
    sd[0].Mag = 12.0;
    // The bad star sits between two good ones whose magnitudes are out of order, so a sort that
    // moved stars before raising would leave a visible change.
    sd[1].Mag = std::nan("");  // no whole key: Round raises
    sd[2].Mag = 9.0;
    // A known cursor is set first, so that the check after the exception can tell whether the sort
    // put it back on the way out.
    ui::Screen().SetCursor(ui::crDefault);
    EXPECT_THROW(TAstrometricReductions().SortStars(sd), rtl::EInvalidOp);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    // The stars must stand as they came, 12.0, NaN, 9.0, although 9.0 would have gone first in a
    // finished sort.
    EXPECT_EQ(sd[0].Mag, 12.0);
    EXPECT_TRUE(std::isnan(sd[1].Mag));
    EXPECT_EQ(sd[2].Mag, 9.0);
}

TEST(PlateSolution, ClearAndCopyData)
{
    TAstrometricReductions red;
    Load(red, PlateObservation(150.0, 20.0, 1000), SimpleStars(5, false));
    red.ComputeReductionConstants();
    // A value other than the one Clear sets, so that both the copying and the later reset to U can
    // be seen.
    red.LastUCode = "Q";

    TAstrometricReductions copy;
    // The copy is made before the source is cleared. The last check relies on this order to show
    // that the two objects share no solution.
    copy.CopyData(red);
    EXPECT_EQ(copy.ReductionsConsts(), red.ReductionsConsts());
    EXPECT_EQ(copy.AstrometryRecord().Stars.size(), 5u);
    EXPECT_EQ(copy.LastUCode, "Q");

    // Clear(false) drops the solution and the stars but keeps the observation, hence the focal
    // length of 1000 below. Clear(true) resets the observation as well, taking the focal length to
    // 0 and the magnitude band to X.
    red.Clear(false);
    EXPECT_FALSE(red.ReductionsConsts().Found);
    EXPECT_TRUE(red.AstrometryRecord().Stars.empty());
    EXPECT_EQ(test::V(red.AstrometryRecord().Obs.MeasuredFL), 1000);
    EXPECT_EQ(red.LastUCode, "U");
    red.Clear(true);
    EXPECT_EQ(test::V(red.AstrometryRecord().Obs.MeasuredFL), 0);
    EXPECT_EQ(test::V(red.AstrometryRecord().Obs.MagBand), "X");
    // The copy keeps what it had.
    EXPECT_TRUE(copy.ReductionsConsts().Found);
}

}  // namespace
}  // namespace vxl
