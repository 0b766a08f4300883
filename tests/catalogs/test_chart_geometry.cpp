// Chart geometry and queries: moving the chart, the sort orders, the chart
// plate constants against the readers' own placement of catalog stars, and
// the lookups at a pixel or a sky position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "catalogs/chart_builder.h"
#include "foundation/astro_naming.h"
#include "platform/rtl/random.h"
#include "tests/catalogs/catalog_test_support.h"

namespace vxl {
namespace {

ui::TOwned<TChartBuilder> MakeBuilder() { return ui::MakeOwned<TChartBuilder>(nullptr, 0.0); }

TChartObj At(std::int32_t x, std::int32_t y, double mag = 10, TCatalogs cat = TCatalogs::tcVXLSC3) {
    TChartObj co;
    co.Catalog = cat;
    co.X = x;
    co.Y = y;
    co.Mag = mag;
    return co;
}

std::vector<std::pair<int, int>> Positions(const TChartBuilder& b) {
    std::vector<std::pair<int, int>> out;
    for (const auto& co : b.ChartList()) out.emplace_back(co->X, co->Y);
    return out;
}

// ---------------------------------------------------------------- moving

TEST(ChartGeometry, RotationAboutAPoint) {
    struct Case {
        int x, y, ox, oy;
        double angle;
        int ex, ey;
    } cases[] = {
        {10, 0, 0, 0, 0.0, 10, 0},
        {10, 0, 0, 0, std::numbers::pi / 2, 0, 10},
        {110, 100, 100, 100, std::numbers::pi / 2, 100, 110},
        {110, 100, 100, 100, std::numbers::pi, 90, 100},
        {-7, 3, 0, 0, 0.0, -7, 3},
    };
    for (const Case& c : cases) {
        auto b = MakeBuilder();
        TChartObj co = At(c.x, c.y, 10, TCatalogs::tcDeepSky);
        co.PosAng = 33;
        b->AppendToChartList(co);
        b->RotateChart(c.ox, c.oy, c.angle);
        const TChartObj& r = *b->ChartList()[0];
        EXPECT_EQ(+r.X, c.ex) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_EQ(+r.Y, c.ey) << c.x << "," << c.y << " by " << c.angle;
        EXPECT_EQ(+r.PosAng, 33);
    }
}

TEST(ChartGeometry, ScalingAboutTheMiddleWithProgress) {
    struct Case {
        double s, ys;
        int x, y, ex, ey;
    } cases[] = {
        {1, 1, 37, 58, 37, 58},
        {1, 2, 100, 50, 100, 100},
        {1, 2, 100, 100, 100, 200},
        {2, 1, 150, 50, 200, 0},
    };
    for (const Case& c : cases) {
        auto b = MakeBuilder();
        b->SetMidX(100);
        b->SetMidY(100);
        b->AppendToChartList(At(c.x, c.y));
        b->ScaleChart(c.s, c.ys);
        EXPECT_EQ(Positions(*b)[0], std::make_pair(c.ex, c.ey)) << c.s << " " << c.ys;
    }
    // 40 objects: 0 first and last, between them each multiple of 5 that
    // Round(k / 40 * 100) reaches.
    auto b = MakeBuilder();
    for (int i = 0; i < 40; ++i) b->AppendToChartList(At(i, i));
    std::vector<int> calls;
    b->SetOnChartProgress([&](TEventSender, std::int32_t p) { calls.push_back(p); });
    b->ScaleChart(1, 1);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), 0);
    EXPECT_EQ(calls.back(), 0);
    for (int p : calls) EXPECT_EQ(p % 5, 0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), 50), calls.end());
}

TEST(ChartGeometry, TranslationAndMirroring) {
    auto b = MakeBuilder();
    b->SetMidX(100);
    b->SetMidY(50);
    TChartObj dso = At(30, 20, 9, TCatalogs::tcDeepSky);
    dso.PosAng = 40;
    TChartObj motion = At(30, 20, 12, TCatalogs::tcAstMo);
    motion.ExtMag.Mags.B = 30;
    motion.ExtMag.Mags.V = 20;
    motion.ExtMag.Mags.R = 60;
    motion.ExtMag.Mags.I = 80;

    TChartObj d = dso;
    b->ReverseObjectEW(d);
    EXPECT_EQ(+d.X, 170);
    EXPECT_EQ(+d.PosAng, 140);
    b->ReverseObjectNS(d);
    EXPECT_EQ(+d.Y, 80);
    EXPECT_EQ(+d.PosAng, 220);
    b->ReverseObjectNS(d);
    b->ReverseObjectEW(d);
    EXPECT_EQ(d, dso) << "mirroring twice restores";

    TChartObj m = motion;
    b->ReverseObjectEW(m);
    b->ReverseObjectNS(m);
    EXPECT_EQ(+m.ExtMag.Mags.B, 170);
    EXPECT_EQ(+m.ExtMag.Mags.R, 140);
    EXPECT_EQ(+m.ExtMag.Mags.V, 80);
    EXPECT_EQ(+m.ExtMag.Mags.I, 20);

    b->AppendToChartList(dso);
    b->SetTranslateX(-5);
    b->SetTranslateY(7);
    b->TranslateChart();
    EXPECT_EQ(Positions(*b)[0], std::make_pair(25, 27));
}

// ---------------------------------------------------------------- sorting

// Every sort order is a strict weak ordering over tricky keys: magnitudes
// that differ below a thousandth, ties across catalogs, a missing (NaN)
// magnitude, equal positions.
TEST(ChartSort, EveryOrderIsAStrictWeakOrdering) {
    std::vector<TChartObj> objs;
    const double mags[] = {10.0, 10.0004, 10.0006, 9.9995, 99.9, std::nan(""), -1.5};
    const TCatalogs cats[] = {TCatalogs::tcVXLSC3, TCatalogs::tcAPASS, TCatalogs::tcMag7};
    int i = 0;
    for (double m : mags)
        for (TCatalogs c : cats) {
            TChartObj co = At(i % 3, (i / 3) % 2, m, c);
            co.Priority = i % 2;
            objs.push_back(co);
            ++i;
        }
    const TSortMethod methods[] = {TSortMethod::smBrightestFirst, TSortMethod::smXY,
                                   TSortMethod::smPriorityBrightestFirst, TSortMethod::smPriorityBrightestLast};
    for (TSortMethod sm : methods) {
        auto less = [sm](const TChartObj& a, const TChartObj& b) { return ChartObjectBefore(sm, a, b); };
        auto equiv = [&](const TChartObj& a, const TChartObj& b) { return !less(a, b) && !less(b, a); };
        for (const auto& a : objs) {
            EXPECT_FALSE(less(a, a));
            for (const auto& b : objs) {
                if (less(a, b)) {
                    EXPECT_FALSE(less(b, a));
                }
                for (const auto& c : objs) {
                    if (less(a, b) && less(b, c)) {
                        EXPECT_TRUE(less(a, c));
                    }
                    if (equiv(a, b) && equiv(b, c)) {
                        EXPECT_TRUE(equiv(a, c));
                    }
                }
            }
        }
    }
}

TEST(ChartSort, OrdersAndStatusTexts) {
    struct Obj {
        int x, y;
        double mag;
        TCatalogs cat;
        int priority;
    };
    struct Case {
        TSortMethod sm;
        std::vector<Obj> in;
        std::vector<std::pair<int, int>> out;
        std::string status;
    } cases[] = {
        {TSortMethod::smXY,
         {{5, 9, 1, TCatalogs::tcVXLSC3, 0}, {5, 2, 1, TCatalogs::tcVXLSC3, 0}, {3, 7, 1, TCatalogs::tcVXLSC3, 0}},
         {{3, 7}, {5, 2}, {5, 9}},
         "Sorting by XY"},
        // 10.0004 and 10.0 tie on magnitude and go by X.
        {TSortMethod::smBrightestFirst,
         {{9, 0, 10.0004, TCatalogs::tcVXLSC3, 0}, {4, 0, 10.0, TCatalogs::tcVXLSC3, 0},
          {7, 0, 8.0, TCatalogs::tcAPASS, 0}},
         {{7, 0}, {4, 0}, {9, 0}},
         "Sorting by Brightest"},
        {TSortMethod::smPriorityBrightestFirst,
         {{1, 0, 8, TCatalogs::tcVXLSC3, 2}, {2, 0, 12, TCatalogs::tcVXLSC3, 1}, {3, 0, 9, TCatalogs::tcVXLSC3, 1}},
         {{3, 0}, {2, 0}, {1, 0}},
         "Sorting by Priority-Brightest"},
        {TSortMethod::smPriorityBrightestLast,
         {{1, 0, 8, TCatalogs::tcVXLSC3, 2}, {3, 0, 9, TCatalogs::tcVXLSC3, 1}, {2, 0, 12, TCatalogs::tcVXLSC3, 1}},
         {{2, 0}, {3, 0}, {1, 0}},
         "Sorting by Priority-Faintest"},
        {TSortMethod::smDSOType,
         {{5, 9, 1, TCatalogs::tcVXLSC3, 0}, {3, 7, 1, TCatalogs::tcVXLSC3, 0}},
         {{5, 9}, {3, 7}},
         ""},
    };
    for (const Case& c : cases) {
        auto b = MakeBuilder();
        for (const Obj& o : c.in) {
            TChartObj co = At(o.x, o.y, o.mag, o.cat);
            co.Priority = o.priority;
            b->AppendToChartList(co);
        }
        std::vector<std::string> status;
        b->SetOnChartStatus([&](TEventSender, const std::string& s) { status.push_back(s); });
        b->Sort(c.sm);
        EXPECT_EQ(Positions(*b), c.out) << c.status;
        EXPECT_EQ(status, (std::vector<std::string>{c.status, ""}));
    }
}

// Objects that tie on magnitude, X and Y but come from different catalogs
// end in one order whatever order they arrive in.
TEST(ChartSort, BrightestFirstGivesOneOrderForAnyInput) {
    std::vector<TChartObj> objs;
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i) {
        const TCatalogs cat = static_cast<TCatalogs>(i % 12);
        TChartObj co = At(int(rng() % 4), int(rng() % 3), 10 + 0.0001 * (rng() % 3), cat);
        co.Name1 = std::to_string(i);
        objs.push_back(co);
    }
    // Only one object per (catalog, X, Y): records that tie completely keep
    // their arrival order, and only those.
    std::vector<TChartObj> unique;
    for (const TChartObj& co : objs)
        if (std::none_of(unique.begin(), unique.end(), [&](const TChartObj& u) {
                return u.Catalog == co.Catalog && u.X == co.X && u.Y == co.Y;
            }))
            unique.push_back(co);
    std::vector<std::string> first;
    for (int run = 0; run < 5; ++run) {
        std::shuffle(unique.begin(), unique.end(), rng);
        auto b = MakeBuilder();
        for (const TChartObj& co : unique) b->AppendToChartList(co);
        b->Sort(TSortMethod::smBrightestFirst);
        std::vector<std::string> names;
        for (const auto& co : b->ChartList()) names.push_back(co->Name1.str());
        if (run == 0) first = names;
        else EXPECT_EQ(names, first) << "run " << run;
    }
}

// ---------------------------------------------------------------- plate

TEST(ChartPlate, DeterminantOfAKnownMatrix) {
    TDTerm d{};
    Determinant(d, {2, 0, 1, 1, 3, 2, 1, 1, 2}, 3);
    EXPECT_DOUBLE_EQ(d[2], 6.0);  // 2(6 - 2) - 0 + 1(1 - 3)
    Determinant(d, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1);
    EXPECT_DOUBLE_EQ(d[0], 0.0);
    Determinant(d, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 5);  // no such member: nothing
    EXPECT_EQ(d[3], 0.0);
}

struct Chart {
    double ra, dc, degrees;
    std::int32_t pixels;
};

// A chart of catalog stars placed by a reader's own projection (CheckData),
// centred as the builder centres charts.
void FillChart(TChartBuilder& b, const Chart& c, int stars, unsigned seed) {
    const testing::Window w = testing::ChartWindow(c.ra, c.dc, c.degrees / 2, c.pixels);
    b.ClearChartList();
    b.SetChartCenterRA(c.ra);
    b.SetChartCenterDC(c.dc);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.45, 0.45);
    const double cosd = std::cos(c.dc * std::numbers::pi / 180);
    for (int i = 0; i < stars; ++i) {
        TChartObj co;
        co.Catalog = i % 2 ? TCatalogs::tcVXLSC3 : TCatalogs::tcAPASS;
        co.DC = c.dc + u(rng) * c.degrees;
        co.RA = std::fmod(c.ra + u(rng) * c.degrees / std::max(cosd, 0.05) + 360, 360.0);
        co.Mag = 8 + i * 0.01;
        co.Name1 = std::to_string(i);
        b.CatalogVXLSC3().CheckData(b.ChartList(), w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax,
                                    w.MaxVal, w.XCenter, w.YCenter, w.Scale, w.Half, co);
    }
}

// At the pixel of each catalog star the solution gives back its catalog
// place within the rounding of the pixel (half a pixel times the scale) and
// the error of a fit to 50 such rounded pixels (a quarter pixel).
TEST(ChartPlate, CursorAtEachStarGivesItsCatalogPlace) {
    const Chart charts[] = {
        {120.0, 20.0, 1.0, 2000}, {0.2, -35.0, 1.0, 2000}, {359.9, 2.0, 0.5, 1000},
        {250.0, 84.0, 1.0, 2000}, {10.0, -60.0, 2.0, 1000},
    };
    for (const Chart& c : charts) {
        auto b = MakeBuilder();
        FillChart(*b, c, 120, 11);
        ASSERT_GT(b->ChartList().size(), 60u);
        b->Sort(TSortMethod::smBrightestFirst);
        ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
        const double tol = 0.75 * c.degrees / c.pixels;
        for (const auto& co : b->ChartList()) {
            double ra = 0, dc = 0;
            ASSERT_TRUE(b->GetChartCursorRADec(+co->X, +co->Y, ra, dc));
            EXPECT_NEAR(dc, +co->DC, tol) << c.ra << " " << c.dc;
            double dra = std::remainder(ra - co->RA, 360.0) * std::cos(co->DC * std::numbers::pi / 180);
            EXPECT_NEAR(dra, 0.0, tol) << c.ra << " " << c.dc;
            EXPECT_GE(ra, 0.0);
            EXPECT_LT(ra, 360.0);
        }
    }
}

TEST(ChartPlate, SolvesFromFourObjectsAndRepeats) {
    const Chart c{80.0, 10.0, 1.0, 2000};
    auto b = MakeBuilder();
    FillChart(*b, c, 40, 3);
    b->ChartList().resize(4);
    EXPECT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
    EXPECT_TRUE(b->ChartPlateConstants().Found);
    b->ChartList().resize(3);
    EXPECT_FALSE(b->GetChartPlateConstants(c.ra, c.dc));
    EXPECT_FALSE(b->ChartPlateConstants().Found);

    FillChart(*b, c, 200, 3);
    b->SetObserverFocalLength(0);
    EXPECT_FALSE(b->GetChartPlateConstants(c.ra, c.dc));
    b->SetObserverFocalLength(2540);

    // The same chart solves to the same constants; another seed draws other
    // objects.
    ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
    const TPlateConsts first = b->ChartPlateConstants();
    ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
    EXPECT_EQ(b->ChartPlateConstants(), first);
    const std::uint64_t seed = rtl::RandomSeed();
    rtl::SetRandomSeed(seed + 1);
    ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
    rtl::SetRandomSeed(seed);
    EXPECT_NE(b->ChartPlateConstants(), first);

    // All objects on one line: no solution.
    b->ClearChartList();
    for (int i = 0; i < 10; ++i) {
        TChartObj co = At(100 + i, 100 + i);
        co.RA = c.ra + i * 0.001;
        co.DC = c.dc + i * 0.001;
        b->AppendToChartList(co);
    }
    EXPECT_FALSE(b->GetChartPlateConstants(c.ra, c.dc));
}

// A fit reports a solution only when there is one: damaged places are left
// out, and a centre that is not on the sky, places that are all damaged or
// objects on one line (whose determinant rounding leaves a little off 0)
// solve nothing, and the cursor then reads nothing either.
TEST(ChartPlate, NeverSolvesOnNothing) {
    const Chart c{80.0, 10.0, 1.0, 2000};
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    auto damage = [](TChartBuilder& b, std::size_t every, double ra, double dc) {
        for (std::size_t i = 0; i < b.ChartList().size(); i += every) {
            b.ChartList()[i]->RA = ra;
            b.ChartList()[i]->DC = dc;
        }
    };
    // 50 objects on the line y = 3x + 11 with uneven steps of 70 to 700
    // pixels, their places along a line on the sky.
    auto collinear = [&](TChartBuilder& b) {
        b.ClearChartList();
        std::int32_t x = 100;
        for (int k = 0; k < 50; ++k) {
            x += 70 + (k * 263) % 631;
            TChartObj co = At(x, 3 * x + 11);
            co.RA = c.ra + x * 1e-5;
            co.DC = c.dc + (3 * x + 11) * 1e-5;
            b.AppendToChartList(co);
        }
    };
    struct Case {
        const char* what;
        std::function<void(TChartBuilder&)> change;
        double rac, dcc;
        bool solved;
    };
    const Case cases[] = {
        {"one damaged place left out", [&](TChartBuilder& b) { damage(b, 37, nan, c.dc); }, c.ra, c.dc, true},
        {"damaged places of every kind left out",
         [&](TChartBuilder& b) {
             damage(b, 5, c.ra, inf);
             b.ChartList()[1]->RA = 4000;
             b.ChartList()[2]->DC = nan;
         },
         c.ra, c.dc, true},
        {"every place damaged", [&](TChartBuilder& b) { damage(b, 1, nan, nan); }, c.ra, c.dc, false},
        {"centre RA not a number", [](TChartBuilder&) {}, nan, c.dc, false},
        {"centre Dec infinite", [](TChartBuilder&) {}, c.ra, -inf, false},
        {"centre Dec beyond the pole", [](TChartBuilder&) {}, c.ra, 91, false},
        {"objects on one line", collinear, c.ra, c.dc, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto b = MakeBuilder();
        FillChart(*b, c, 40, 3);
        ASSERT_GT(b->ChartList().size(), 30u);
        ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc)) << "solved before the change";
        k.change(*b);
        EXPECT_EQ(b->GetChartPlateConstants(k.rac, k.dcc), k.solved);
        const TPlateConsts p = b->ChartPlateConstants();
        EXPECT_EQ(p.Found, k.solved);
        for (double v : {+p.Const1, +p.Const2, +p.Const3, +p.Const4, +p.Const5, +p.Const6})
            EXPECT_TRUE(std::isfinite(v));
        double ra = -1, dc = -99;
        EXPECT_EQ(b->GetChartCursorRADec(1000, 1000, ra, dc), k.solved);
        if (k.solved) {
            EXPECT_NEAR(ra, c.ra, 0.01);
            EXPECT_NEAR(dc, c.dc, 0.01);
        } else {
            EXPECT_EQ(ra, -1);
            EXPECT_EQ(dc, -99);
        }
    }
}

// The cursor reads one place for a chart centre RA given whole turns away,
// within 0 to 360, and nothing for a centre that is not a number.
TEST(ChartPlate, CursorRAIsOneTurnWhateverTheCentre) {
    const Chart c{355.0, -20.0, 1.0, 2000};
    auto b = MakeBuilder();
    FillChart(*b, c, 60, 8);
    ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
    double ra0 = 0, dc0 = 0;
    ASSERT_TRUE(b->GetChartCursorRADec(1700, 300, ra0, dc0));
    for (double centre : {355.0 - 720, 355.0 - 360 * 1e6, 355.0 + 1080}) {
        b->SetChartCenterRA(centre);
        double ra = -1, dc = -1;
        ASSERT_TRUE(b->GetChartCursorRADec(1700, 300, ra, dc)) << centre;
        EXPECT_GE(ra, 0.0) << centre;
        EXPECT_LT(ra, 360.0) << centre;
        EXPECT_NEAR(std::remainder(ra - ra0, 360.0), 0.0, 1e-6) << centre;
        EXPECT_DOUBLE_EQ(dc, dc0) << centre;
    }
    b->SetChartCenterRA(std::nan(""));
    double ra = -1, dc = -1;
    EXPECT_FALSE(b->GetChartCursorRADec(1700, 300, ra, dc));
    EXPECT_EQ(ra, -1);
}

// Bodies, asteroid positions and motion objects are placed by other rules
// (or moved to another time): none of them may enter the fit.
TEST(ChartPlate, BodiesAndAsteroidObjectsNeverEnterTheFit) {
    const Chart c{200.0, -15.0, 1.0, 2000};
    auto b = MakeBuilder();
    FillChart(*b, c, 3, 5);
    ASSERT_EQ(b->ChartList().size(), 3u);
    const TCatalogs others[] = {TCatalogs::tcSun, TCatalogs::tcMoon, TCatalogs::tcMars, TCatalogs::tcPluto,
                                TCatalogs::tcAsteroid, TCatalogs::tcAstMo, TCatalogs::tcPosition};
    for (TCatalogs cat : others) {
        // Wrong places on purpose: a fit that took them would be far off.
        TChartObj co = At(1000 + 40 * int(Ord(cat)), 300, 0, cat);
        co.RA = c.ra + 3;
        co.DC = c.dc - 3;
        b->AppendToChartList(co);
    }
    EXPECT_FALSE(b->GetChartPlateConstants(c.ra, c.dc)) << "three stars only";

    FillChart(*b, c, 80, 5);
    for (TCatalogs cat : others)
        for (int k = 0; k < 10; ++k) {
            TChartObj co = At(900 + 10 * k, 200 + 30 * int(Ord(cat)), -1, cat);
            co.RA = c.ra + 3;
            co.DC = c.dc - 3;
            b->AppendToChartList(co);
        }
    b->Sort(TSortMethod::smBrightestFirst);
    ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
    const double tol = 0.75 * c.degrees / c.pixels;
    for (const auto& co : b->ChartList()) {
        if (!FitsChartPlate(*co)) continue;
        double ra = 0, dc = 0;
        ASSERT_TRUE(b->GetChartCursorRADec(+co->X, +co->Y, ra, dc));
        EXPECT_NEAR(dc, +co->DC, tol);
    }
}

// ---------------------------------------------------------------- queries

TEST(ChartQueries, ObjectsAtAPixelAndAtASkyPosition) {
    auto b = MakeBuilder();
    b->AppendToChartList(At(100, 100));
    b->AppendToChartList(At(103, 96));
    b->AppendToChartList(At(200, 200));

    TChartObj co = At(-1, -1);
    EXPECT_EQ(b->GetNodeAtXY(97, 100, co), 0);
    EXPECT_EQ(+co.X, 100);
    EXPECT_EQ(b->GetNodeAtXY(107, 96, co), -1) << "4 pixels away";
    EXPECT_EQ(+co.X, 100) << "unchanged";
    EXPECT_EQ(b->GetNodeAtXY(106, 94, co), 1);

    // Unsolved: the nearby objects and no cursor record.
    auto near = b->GetChartObjectsAtXY(101, 98, 5);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(+near[1].X, 103);
    // Y is corrected about MidY by ChartScalerX2Y first: 150 reads as 200.
    b->SetMidY(100);
    b->SetChartScalerX2Y(0.5);
    EXPECT_EQ(b->GetChartObjectsAtXY(200, 150, 2).size(), 1u);
    b->SetChartScalerX2Y(0);
    EXPECT_EQ(b->GetChartObjectsAtXY(200, 200, 2).size(), 1u) << "a zero scaler leaves Y";
    b->SetChartScalerX2Y(1);

    // Solved: a cursor record after the objects, and sky lookups.
    const Chart c{45.0, 30.0, 1.0, 2000};
    FillChart(*b, c, 100, 9);
    ASSERT_TRUE(b->GetChartPlateConstants(c.ra, c.dc));
    const TChartObj star = *b->ChartList()[10];
    auto at = b->GetChartObjectsAtXY(star.X, star.Y, 0);
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(at.front().Name1, star.Name1);
    const TChartObj& cursor = at.back();
    EXPECT_EQ(cursor.Catalog, TCatalogs::tcPosition);
    EXPECT_EQ(cursor.Name1, "Cursor");
    EXPECT_EQ(cursor.Name2, "Position");
    EXPECT_NEAR(+cursor.DC, +star.DC, 0.001);

    auto sky = b->GetObjectsAtRADec(star.RA, star.DC, {}, 3);
    ASSERT_FALSE(sky.empty());
    EXPECT_TRUE(std::any_of(sky.begin(), sky.end(), [&](const TChartObj& o) { return o.X == +star.X && o.Y == +star.Y; }));
    for (const TChartObj& o : sky) {
        double ra = 0, dc = 0;
        ASSERT_TRUE(b->GetChartCursorRADec(o.X, o.Y, ra, dc));
        EXPECT_LE(AngularSeparation(ra, dc, +star.RA, +star.DC) * 3600, 3.0);
    }
    // An object whose own RA and Dec say elsewhere (a body at another time,
    // say) is found where its pixel lies on the sky, never at its own place.
    TChartObj moved = star;
    moved.Name1 = "moved";
    moved.RA = star.RA + 0.3;
    moved.DC = star.DC - 0.3;
    b->AppendToChartList(moved);
    auto named = [](const std::vector<TChartObj>& v, const char* name) {
        return std::any_of(v.begin(), v.end(), [&](const TChartObj& o) { return o.Name1 == name; });
    };
    EXPECT_TRUE(named(b->GetObjectsAtRADec(+star.RA, +star.DC, {}, 3), "moved"));
    EXPECT_FALSE(named(b->GetObjectsAtRADec(+moved.RA, +moved.DC, {}, 3), "moved"));

    b->ClearChartList();
    EXPECT_TRUE(b->GetObjectsAtRADec(+star.RA, +star.DC, {}, 3600).empty());
    EXPECT_TRUE(b->GetChartObjectsAtXY(+star.X, +star.Y, 5).empty());
}

// ---------------------------------------------------------------- window

TEST(ChartWindow, WindowsAcrossZeroHoursAndNearThePoles) {
    struct Case {
        double ra, dc, h, raMin, raMax, dcMin, dcMax;
    } cases[] = {
        {10, -30, 0.5, 10 - 0.5 / std::cos(30.5 * std::numbers::pi / 180), 10 + 0.5 / std::cos(30.5 * std::numbers::pi / 180), -30.5, -29.5},
        {359, 0, 2, 356.998781, 1.001219, -2, 2},
        {45, 89.5, 1, 0, 359.99999999, 89, 90},
        {200, -89.2, 1, 0, 359.99999999, -90, -89},
        // Widened past half a circle: the whole circle, with the centre in it.
        {100, 87, 2.5, 0, 359.99999999, 84.5, 89.5},
        {0.5, 10, 1, 360 + 0.5 - 1 / std::cos(11 * std::numbers::pi / 180), 0.5 + 1 / std::cos(11 * std::numbers::pi / 180), 9, 11},
    };
    for (const Case& c : cases) {
        double raMin = -1, raMax = -1, dcMin = -1, dcMax = -1;
        GetChartWindow(c.ra, c.dc, c.h, raMin, raMax, dcMin, dcMax);
        EXPECT_NEAR(raMin, c.raMin, 1e-6) << c.ra << " " << c.dc;
        EXPECT_NEAR(raMax, c.raMax, 1e-6) << c.ra << " " << c.dc;
        EXPECT_NEAR(dcMin, c.dcMin, 1e-9) << c.ra << " " << c.dc;
        EXPECT_NEAR(dcMax, c.dcMax, 1e-9) << c.ra << " " << c.dc;
        const bool inRA = raMin <= raMax ? (raMin <= c.ra && c.ra <= raMax) : (c.ra >= raMin || c.ra <= raMax);
        EXPECT_TRUE(inRA && dcMin <= c.dc && c.dc <= dcMax) << "the window holds its centre " << c.ra << " " << c.dc;
    }
}

// A centre any number of turns round the circle gives the window of its
// place on the circle; one that is not finite gives no window (and returns).
TEST(ChartWindow, CentresFarRoundTheCircleOrNotFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    // same: the centre on the circle; infinite where the centre is too far
    // out for a place on it to mean anything (only the bounds' range is
    // checked); not a number for no window.
    struct Case {
        double ra, dc, h;
        double same;
    } cases[] = {
        {-1e20, 0, 1, inf},
        {1e20, 10, 1, inf},
        {-719.5, 30, 1, 0.5},
        {1085, -40, 2, 5},
        {-inf, 0, 1, std::nan("")},
        {inf, 20, 1, std::nan("")},
        {std::nan(""), 20, 1, std::nan("")},
        {100, std::nan(""), 1, std::nan("")},
        {100, -inf, 1, std::nan("")},
        {100, 20, std::nan(""), std::nan("")},
    };
    for (const Case& c : cases) {
        double raMin = -1, raMax = -1, dcMin = -1, dcMax = -1;
        GetChartWindow(c.ra, c.dc, c.h, raMin, raMax, dcMin, dcMax);
        if (std::isnan(c.same)) {
            EXPECT_TRUE(std::isnan(raMin) && std::isnan(raMax) && std::isnan(dcMin) && std::isnan(dcMax))
                << c.ra << " " << c.dc << " " << c.h;
            continue;
        }
        for (double v : {raMin, raMax}) {
            EXPECT_GE(v, 0.0) << c.ra;
            EXPECT_LT(v, 360.0) << c.ra;
        }
        EXPECT_EQ(dcMin, c.dc - c.h);
        if (std::isinf(c.same)) continue;
        double eMin = -1, eMax = -1, eDcMin = -1, eDcMax = -1;
        GetChartWindow(c.same, c.dc, c.h, eMin, eMax, eDcMin, eDcMax);
        EXPECT_NEAR(std::remainder(raMin - eMin, 360.0), 0.0, 1e-3) << c.ra;
        EXPECT_NEAR(std::remainder(raMax - eMax, 360.0), 0.0, 1e-3) << c.ra;
        EXPECT_EQ(dcMin, eDcMin);
        EXPECT_EQ(dcMax, eDcMax);
    }
}

TEST(ChartWindow, CentreOfThePositions) {
    auto pos = [](std::vector<std::pair<double, double>> v) {
        std::vector<TPositionRec> out;
        for (auto [ra, dc] : v) {
            TPositionRec p{};
            p.RA20 = ra;
            p.DC20 = dc;
            out.push_back(p);
        }
        return out;
    };
    struct Case {
        std::vector<std::pair<double, double>> in;
        double ra, dc;
    } cases[] = {
        {{{10, 1}, {20, 2}, {30, 3}}, 20, 2},
        {{{10, 1}, {20, 3}}, 15, 2},
        {{{359.5, 5}, {0.5, 7}}, 0, 6},
        {{{1, 0}, {358, 0}}, 359.5, 0},
        {{{5, 0}, {359, 1}, {2, 2}, {7, 3}}, 0.5, 1.5},
        // Places given whole turns away centre the chart on the circle.
        {{{-800, 0}, {-799, 2}}, 280.5, 1},
        {{{-36000 + 1, 0}, {-36000 + 3, 0}}, 2, 0},
        {{{10, 0}, {730, 4}, {20, 0}}, 10, 4},
    };
    for (const Case& c : cases) {
        double ra = -1, dc = -1;
        GetChartCentre(pos(c.in), ra, dc);
        EXPECT_NEAR(ra, c.ra, 1e-9);
        EXPECT_NEAR(dc, c.dc, 1e-9);
    }
    double ra = -1, dc = -1;
    GetChartCentre({}, ra, dc);
    EXPECT_EQ(ra, -1);
}

}  // namespace
}  // namespace vxl
