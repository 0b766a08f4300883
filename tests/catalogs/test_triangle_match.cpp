// Triangle matching on point lists: vertex order, triangle measures and
// refusals, the triangle lists of a chart and of an image, pairing, the
// transform of a pair, and the whole matcher on seeded synthetic fields
// (turned, scaled, shifted, noisy, with missing and spurious stars; mirrored
// fields and duplicated chart stars).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "catalogs/astrometry/triangle_match.h"
#include "tests/catalogs/triangle_fields.h"
#include "tests/images/star_field.h"

namespace vxl {
namespace {

using testfields::FieldError;
using testfields::MakeFieldPair;

TStarData Star(double x, double y, double mag = 10, std::int32_t flag = 0)
{
    TStarData s;
    s.X = x;
    s.Y = y;
    s.Mag = mag;
    s.Flag = flag;
    return s;
}

TChartObj Obj(std::int32_t x, std::int32_t y, std::int32_t priority = 1)
{
    TChartObj co;
    co.X = x;
    co.Y = y;
    co.Priority = priority;
    return co;
}

// A triangle with AB along the X axis (length L) and the interior angles
// alpha at A and beta at B, in degrees.
std::array<TStarData, 3> TriangleByAngles(double alpha, double beta, double L = 800)
{
    const double a = alpha * std::numbers::pi / 180, b = beta * std::numbers::pi / 180;
    const double t = L * std::sin(b) / std::sin(a + b);
    return {Star(100, 100), Star(100 + L, 100), Star(100 + t * std::cos(a), 100 + t * std::sin(a))};
}

bool AllFinite(const TTriMeasures& T)
{
    for (double v : {T.AngAB, T.AngA, T.AngB, T.AngC, T.LenAB, T.LenAC, T.LenBC, T.MaxAng, T.MaxLen, T.MinAng})
        if (!std::isfinite(v)) return false;
    return true;
}

TEST(TriangleMatch, VertexOrder)
{
    const TPointF p0{0, 0}, p10{10, 0}, p53{5, 3};
    struct Case {
        const char* what;
        TPointF a, b, c;
        TPointF ea, eb, ec;
    } cases[] = {
        {"AB longest, in order", p0, p10, p53, p0, p10, p53},
        {"AB longest, B left of A", p10, p0, p53, p0, p10, p53},
        {"AC longest", p0, p53, p10, p0, p10, p53},
        {"AC longest, C left of A", p10, p53, p0, p0, p10, p53},
        {"BC longest", p53, p0, p10, p0, p10, p53},
        {"BC longest, C left of B", p53, p10, p0, p0, p10, p53},
        // Two equal longest sides: AC comes before BC.
        {"isosceles, AC = BC longest", {0, 0}, {10, 0}, {5, 20}, {0, 0}, {5, 20}, {10, 0}},
        // Equal AB and AC longest: AB is taken, and A is the end next to
        // the shorter side BC.
        {"isosceles, AB = AC longest", {0, 0}, {10, 0}, {6, 8}, {10, 0}, {0, 0}, {6, 8}},
        // A is the end of AB next to the shorter side, whatever X says: a
        // triangle keeps its labels when the image is turned half a circle.
        {"shorter side at the left end", {0, 0}, {10, 0}, {3, 4}, {0, 0}, {10, 0}, {3, 4}},
        {"the same turned half a circle", {0, 0}, {-10, 0}, {-3, -4}, {0, 0}, {-10, 0}, {-3, -4}},
        {"the same turned a quarter", {10, 0}, {0, 0}, {3, 4}, {0, 0}, {10, 0}, {3, 4}},
        {"shorter side at the right end", {0, 0}, {10, 0}, {7, 4}, {10, 0}, {0, 0}, {7, 4}},
        // Equal X at the ends of the longest side: the earlier stays A.
        {"vertical longest side", {3, 10}, {3, 0}, {4, 5}, {3, 10}, {3, 0}, {4, 5}},
    };
    for (const Case& c : cases) {
        TPointF a = c.a, b = c.b, cc = c.c;
        OrderTriangleVertices(a, b, cc);
        EXPECT_TRUE(a == c.ea && b == c.eb && cc == c.ec) << c.what;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TPointF a{nan, 0}, b{10, 0}, c{5, 3};
    OrderTriangleVertices(a, b, c);
    EXPECT_TRUE(std::isnan(a.X) && b == (TPointF{10, 0}) && c == (TPointF{5, 3}));
}

TEST(TriangleMatch, ImageTriangleMeasuresAndRefusals)
{
    struct Case {
        double alpha, beta;
        bool accepted;
        double minAng, maxAng;
    } cases[] = {
        {8, 80, false, 0, 0},
        {10.001, 79.999, true, 10.001, 90},
        {9.999, 80, false, 0, 0},
        {40, 30, true, 30, 110},
        {50, 50, true, 50, 80},
    };
    for (const Case& c : cases) {
        TTriImg T;
        T.ImgStars = TriangleByAngles(c.alpha, c.beta);
        // Handed over in another order: the vertices are found again.
        std::swap(T.ImgStars[0], T.ImgStars[2]);
        const bool ok = MakeImageTriangle(T);
        EXPECT_EQ(ok, c.accepted) << c.alpha << "/" << c.beta;
        if (!ok) continue;
        EXPECT_NEAR(T.MinAng, c.minAng, 2e-4);
        EXPECT_NEAR(T.MaxAng, std::max(c.maxAng, 180 - c.alpha - c.beta), 2e-4);
        EXPECT_NEAR(T.AngA + T.AngB + T.AngC, 180, 1e-3);
        EXPECT_EQ(T.MaxLen, T.LenAB);
        EXPECT_NEAR(T.LenAB, 800, 1e-3);
        // A is the end of the longest side with the larger angle (the one
        // next to the shorter side); the left end when the two are equal.
        const bool leftIsA = c.alpha >= c.beta;
        EXPECT_NEAR(T.AngA, std::max(c.alpha, c.beta), 2e-4);
        EXPECT_NEAR(T.AngAB, leftIsA ? 180 : 0, 1e-4);  // from B back to A
        // The stars follow the points: the first star is vertex A.
        EXPECT_EQ(+T.ImgStars[0].X, leftIsA ? 100 : 900);
        EXPECT_EQ(+T.ImgStars[1].X, leftIsA ? 900 : 100);
        EXPECT_NEAR(T.ImgStars[2].X, T.TriPoints[2].X, 1e-3);
    }
    // A smallest angle of exactly 10 degrees, as measured, is enough: with
    // AB 900 pixels long the rounded measures come out at 10, 80 and 90.
    TTriImg T;
    T.ImgStars = TriangleByAngles(10, 80, 900);
    EXPECT_TRUE(MakeImageTriangle(T));
    EXPECT_EQ(T.MinAng, 10);
    for (const auto& [y, accepted] : {std::pair{258, false}, std::pair{259, true}}) {
        // 9.96 and 10.02 degrees at (1000, 100).
        TTriIdx K;
        K.CatStars = {TTriStar{Obj(100, 100), 1}, TTriStar{Obj(1000, 100), 2}, TTriStar{Obj(100, y), 3}};
        EXPECT_EQ(MakeChartTriangle(K), accepted) << y;
    }
}

TEST(TriangleMatch, CoincidentOrBadVerticesGiveNoTriangleAndNoNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::array<TStarData, 3> stars;
    } cases[] = {
        {"one star listed twice", {Star(100, 100), Star(100, 100), Star(300, 200)}},
        {"two stars half a pixel apart", {Star(100, 100), Star(100.5, 100), Star(300, 200)}},
        {"all three at one place", {Star(50, 50), Star(50, 50), Star(50, 50)}},
        {"a position that is not a number", {Star(nan, 100), Star(200, 100), Star(300, 250)}},
        {"an infinite position", {Star(std::numeric_limits<double>::infinity(), 1), Star(2, 3), Star(7, 9)}},
    };
    for (const Case& c : cases) {
        TTriImg T;
        T.ImgStars = c.stars;
        EXPECT_FALSE(MakeImageTriangle(T)) << c.what;
        EXPECT_FALSE(std::isnan(T.AngA) || std::isnan(T.AngB) || std::isnan(T.AngC)) << c.what;
    }
    // Chart objects on one pixel (two catalogs listing one star).
    TTriIdx K;
    K.CatStars = {TTriStar{Obj(10, 10), 1}, TTriStar{Obj(400, 30), 2}, TTriStar{Obj(10, 10), 3}};
    EXPECT_FALSE(MakeChartTriangle(K));
    EXPECT_FALSE(std::isnan(K.AngA) || std::isnan(K.AngB) || std::isnan(K.AngC));
}

TEST(TriangleMatch, ChartTriangleLeadersAndFollowers)
{
    const std::int32_t pps = 1000;
    // A leader and four followers; only the first three followers are
    // vertices. The last four objects of a list are never followers.
    auto chart = [](std::int32_t leaderX, std::int32_t leaderPriority, std::int32_t followerX) {
        return std::vector<TChartObj>{Obj(leaderX, 500, leaderPriority), Obj(followerX, 100), Obj(800, 150),
                                      Obj(400, 700), Obj(600, 600), Obj(10, 10), Obj(20, 900), Obj(900, 20),
                                      Obj(900, 900)};
    };
    struct Case {
        const char* what;
        std::vector<TChartObj> list;
        bool triangle;
    } cases[] = {
        {"leader at X = 0", chart(0, 1, 50), false},
        {"leader at X = 1", chart(1, 1, 50), true},
        {"leader at the last column", chart(pps - 1, 1, 50), true},
        {"leader at the chart's edge", chart(pps, 1, 50), false},
        {"leader of priority 0", chart(500, 0, 50), false},
        {"leader of priority 2", chart(500, 2, 50), true},
        {"follower at X = 0", chart(500, 1, 0), true},
        {"follower beyond the edge", chart(500, 1, pps + 1), false},
    };
    // The area the image covers on the chart is tested in both axes.
    {
        auto list = chart(500, 1, 50);
        EXPECT_EQ(BuildChartTriangles(list, pps).size(), 1u);
        list[1].Y = pps + 1;  // a follower below the chart square
        EXPECT_TRUE(BuildChartTriangles(list, pps).empty());
        list = chart(500, 1, 50);
        // A wide image's strip of the square: the follower at Y 100 is off it.
        EXPECT_TRUE(BuildChartTriangles(list, TChartArea{0, 120, 1000, 880}).empty());
        EXPECT_EQ(BuildChartTriangles(list, TChartArea{0, 90, 1000, 910}).size(), 1u);
    }
    for (const Case& c : cases) {
        const auto tris = BuildChartTriangles(c.list, pps);
        ASSERT_EQ(tris.size(), c.triangle ? 1u : 0u) << c.what;
        if (!c.triangle) continue;
        EXPECT_EQ(tris[0].Key, 1);
        for (const TTriStar& s : tris[0].CatStars) {
            EXPECT_NE(s.Idx, 0) << "the leader is never a vertex";
            EXPECT_NE(s.Idx, 4) << "the fourth follower is never a vertex";
            EXPECT_EQ(+c.list[s.Idx].X, +s.CO.X);
        }
    }
    // A follower of priority 2 is passed over: only three followers remain.
    auto list = chart(500, 1, 50);
    list[2].Priority = 2;
    EXPECT_TRUE(BuildChartTriangles(list, pps).empty());
}

TEST(TriangleMatch, ImageTriangleLeadersAndFlags)
{
    // A leader, four followers, and four stars that are never followers.
    const std::vector<TStarData> five{Star(500, 500, 9),  Star(50, 100, 10), Star(800, 150, 11),
                                      Star(400, 700, 12), Star(600, 600, 13), Star(10, 10, 15),
                                      Star(20, 900, 15),  Star(900, 20, 15),  Star(900, 900, 15)};
    ASSERT_EQ(BuildImageTriangles(five, false).size(), 1u);

    auto noMag = five;
    noMag[0].Mag = 99.9;
    EXPECT_TRUE(BuildImageTriangles(noMag, false).empty());
    noMag[0].Mag = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(BuildImageTriangles(noMag, false).empty());

    // A flagged star is no vertex with ZeroFlagOnly; a sixth star takes its place.
    auto flagged = five;
    flagged[2].Flag = 4;
    flagged.insert(flagged.begin() + 5, Star(200, 900, 14));
    const auto withFlag = BuildImageTriangles(flagged, false);
    const auto zeroOnly = BuildImageTriangles(flagged, true);
    ASSERT_FALSE(zeroOnly.empty());
    for (const TTriImg& T : zeroOnly)
        for (const TStarData& s : T.ImgStars) EXPECT_EQ(+s.Flag, 0);
    bool flagUsed = false;
    for (const TTriImg& T : withFlag)
        for (const TStarData& s : T.ImgStars) flagUsed = flagUsed || s.Flag != 0;
    EXPECT_TRUE(flagUsed);
}

// A chart triangle and the same triangle turned by rotDeg about A and scaled.
TTriMatch PairOf(double rotDeg, double scale, std::vector<TTriIdx>& chart, std::vector<TTriImg>& image)
{
    TTriIdx K;
    K.CatStars = {TTriStar{Obj(100, 100), 1}, TTriStar{Obj(600, 100), 2}, TTriStar{Obj(250, 300), 3}};
    EXPECT_TRUE(MakeChartTriangle(K));
    const double t = rotDeg * std::numbers::pi / 180;
    TTriImg I;
    for (int k = 0; k < 3; ++k) {
        const double dx = (K.CatStars[k].CO.X - 100) * scale, dy = (K.CatStars[k].CO.Y - 100) * scale;
        I.ImgStars[k] = Star(300 + dx * std::cos(t) - dy * std::sin(t), 300 + dx * std::sin(t) + dy * std::cos(t));
    }
    EXPECT_TRUE(MakeImageTriangle(I));
    chart = {K};
    image = {I};
    std::vector<TTriMatch> m;
    std::int32_t count = 0;
    EXPECT_TRUE(CollectTriangleMatches(chart, image, m, count));
    EXPECT_EQ(count, 1);
    return m.empty() ? TTriMatch{} : m[0];
}

TEST(TriangleMatch, PairRotationScaleAndTransform)
{
    struct Case {
        double rot, scale, expectRot;
    } cases[] = {
        {-30, 1, 330},
        {30, 1.2, 30},
        {0, 0.8, 0},
    };
    for (const Case& c : cases) {
        std::vector<TTriIdx> chart;
        std::vector<TTriImg> image;
        const TTriMatch m = PairOf(c.rot, c.scale, chart, image);
        EXPECT_NEAR(m.RotAng, c.expectRot, 1e-3) << c.rot;
        EXPECT_GE(m.RotAng, 0);
        EXPECT_LT(m.RotAng, 360);
        EXPECT_NEAR(m.Scale, c.scale, 1e-5);
        const TTriTransform t = TriMatchTransform(m);
        EXPECT_TRUE(TriMatchPasses(m, t));
        for (int k = 0; k < 3; ++k) {
            const TPointF p = t.Apply(m.AIdxT.TriPoints[k]);
            EXPECT_NEAR(p.X, m.AImgT.TriPoints[k].X, 0.01);
            EXPECT_NEAR(p.Y, m.AImgT.TriPoints[k].Y, 0.01);
        }
    }
}

TEST(TriangleMatch, PairTestOnTheThirdVertexAndMirrorImages)
{
    std::vector<TTriIdx> chart;
    std::vector<TTriImg> image;
    const TTriMatch good = PairOf(0, 1, chart, image);
    struct Case {
        const char* what;
        float dy;  // the image's C moved along Y
        bool passes;
    } cases[] = {
        {"C 1.5 px off", 1.5f, true},
        {"C 2.5 px off", 2.5f, false},
        // C reflected across AB: same shape, opposite handedness.
        {"mirror image", -400.0f, false},
    };
    for (const Case& c : cases) {
        TTriMatch m = good;
        m.AImgT.TriPoints[2].Y += c.dy;
        EXPECT_EQ(TriMatchPasses(m, TriMatchTransform(m)), c.passes) << c.what;
    }
}

// Each tolerance of the shape test on its own: the image triangle of an
// exact pair is changed in one measure (the chart's in one case), just
// within and just beyond its limit.
TEST(TriangleMatch, PairTestTolerances)
{
    std::vector<TTriIdx> chart;
    std::vector<TTriImg> image;
    PairOf(20, 1, chart, image);
    struct Case {
        const char* what;
        std::function<void(TTriIdx&, TTriImg&)> change;
        bool pairs;
    };
    // A side ratio r off the others moves the mean by r / 3, so it is 2r / 3
    // from the mean: the limit 0.01 is reached at r = 0.015.
    const auto side = [](double TTriMeasures::*len, double r) {
        return [len, r](TTriIdx&, TTriImg& I) { I.*len *= 1 + r; };
    };
    const Case cases[] = {
        {"unchanged", [](TTriIdx&, TTriImg&) {}, true},
        {"largest angle 0.099 above", [](TTriIdx&, TTriImg& I) { I.MaxAng += 0.099; }, true},
        {"largest angle 0.099 below", [](TTriIdx&, TTriImg& I) { I.MaxAng -= 0.099; }, true},
        {"largest angle 0.101 above", [](TTriIdx&, TTriImg& I) { I.MaxAng += 0.101; }, false},
        {"largest angle 0.101 below", [](TTriIdx&, TTriImg& I) { I.MaxAng -= 0.101; }, false},
        {"smallest angle 0.099 off", [](TTriIdx&, TTriImg& I) { I.MinAng -= 0.099; }, true},
        {"smallest angle 0.101 off", [](TTriIdx&, TTriImg& I) { I.MinAng -= 0.101; }, false},
        {"image angle sum 180.099", [](TTriIdx&, TTriImg& I) { I.AngA += 0.099; }, true},
        {"image angle sum 180.101", [](TTriIdx&, TTriImg& I) { I.AngA += 0.101; }, false},
        {"chart angle sum 180.099, image 180.05", [](TTriIdx& K, TTriImg& I) { I.AngA += 0.05; K.AngA += 0.099; }, true},
        {"chart angle sum 180.101, image 180.05", [](TTriIdx& K, TTriImg& I) { I.AngA += 0.05; K.AngA += 0.101; }, false},
        {"sums 0.12 apart, each within 0.1 of 180",
         [](TTriIdx& K, TTriImg& I) { I.AngB += 0.06; K.AngB -= 0.06; }, false},
        {"AB ratio 1.49% off", side(&TTriMeasures::LenAB, 0.0149), true},
        {"AB ratio 1.51% off", side(&TTriMeasures::LenAB, 0.0151), false},
        {"AC ratio 1.51% off", side(&TTriMeasures::LenAC, -0.0151), false},
        {"BC ratio 1.49% off", side(&TTriMeasures::LenBC, -0.0149), true},
        {"BC ratio 1.51% off", side(&TTriMeasures::LenBC, 0.0151), false},
    };
    for (const Case& c : cases) {
        TTriIdx K = chart[0];
        TTriImg I = image[0];
        c.change(K, I);
        std::vector<TTriMatch> m;
        std::int32_t count = 0;
        EXPECT_EQ(CollectTriangleMatches({K}, {I}, m, count), c.pairs) << c.what;
        EXPECT_EQ(count, c.pairs ? 1 : 0) << c.what;
        // The pairing of windowed triplets applies the same test.
        EXPECT_EQ(CollectWindowTriangleMatches({K}, {I}, m, TScaleRange{}), c.pairs) << c.what;
    }
}

TEST(TriangleMatch, PairingStopsAtTheLimit)
{
    std::vector<TTriIdx> chart;
    std::vector<TTriImg> image;
    PairOf(10, 1.1, chart, image);
    const std::vector<TTriIdx> manyChart(300, chart[0]);
    const std::vector<TTriImg> manyImage(300, image[0]);
    std::vector<TTriMatch> m;
    std::int32_t count = 0;
    EXPECT_TRUE(CollectTriangleMatches(manyChart, manyImage, m, count));
    EXPECT_EQ(count, kTriMaxMatches);
    EXPECT_EQ(m.size(), static_cast<std::size_t>(kTriMaxMatches));

    // Different shapes make no pair.
    TTriImg other = image[0];
    other.LenAC *= 1.05;
    EXPECT_FALSE(CollectTriangleMatches(chart, {other}, m, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(m.empty());
    // NaN measures fail every tolerance test.
    other = image[0];
    other.MaxAng = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(CollectTriangleMatches(chart, {other}, m, count));
}

TEST(TriangleMatch, PairsOfAScaleTheFocalLengthAllowsOnly)
{
    for (const double scale : {0.8, 0.9, 1.0, 1.14, 1.3}) {
        std::vector<TTriIdx> chart;
        std::vector<TTriImg> image;
        PairOf(25, scale, chart, image);
        std::vector<TTriMatch> m;
        std::int32_t count = 0;
        const bool allowed = scale >= 1 / 1.15 && scale <= 1.15;
        EXPECT_EQ(CollectTriangleMatches(chart, image, m, count, ScaleRangeAbout(1.0)), allowed) << scale;
        EXPECT_EQ(CollectWindowTriangleMatches(chart, image, m, ScaleRangeAbout(1.0)), allowed) << scale;
        // Without a range every scale pairs.
        EXPECT_TRUE(CollectTriangleMatches(chart, image, m, count)) << scale;
    }
    // No expected scale to be had: every scale.
    EXPECT_TRUE(ScaleRangeAbout(std::numeric_limits<double>::quiet_NaN()).Holds(7));
}

// Stars of one field in brightness order on both sides, but the image's
// order has neighbours swapped and extra stars between: the consecutive
// triplets pair no triangle, those of a window still do, and the pairs
// found by sorting on the largest angle are those of the plain double loop.
TEST(TriangleMatch, WindowedTripletsSurviveSwapsAndExtraStars)
{
    testing::FieldRandom random(42);
    std::vector<TChartObj> chart;
    for (int i = 0; i < 40; ++i)
        chart.push_back(Obj(static_cast<std::int32_t>(50 + 900 * random.Uniform()),
                            static_cast<std::int32_t>(50 + 900 * random.Uniform())));
    std::vector<TStarData> stars;
    for (std::size_t i = 0; i < chart.size(); ++i) {
        // Every pair of neighbours swapped, an extra star after every
        // fourth.
        const std::size_t k = i % 2 == 0 ? i + 1 : i - 1;
        stars.push_back(Star(chart[k].X + 0.3, chart[k].Y - 0.2, 10 + 0.1 * static_cast<double>(stars.size())));
        if (i % 4 == 3)
            stars.push_back(Star(30 + 950 * random.Uniform(), 30 + 950 * random.Uniform(),
                                 10 + 0.1 * static_cast<double>(stars.size())));
    }
    const TChartArea all{0, 0, 1000, 1000};

    std::vector<TTriMatch> plain;
    std::int32_t count = 0;
    CollectTriangleMatches(BuildChartTriangles(chart, all), BuildImageTriangles(stars, false), plain, count);
    EXPECT_LT(FindBestTriangleMatch(plain, chart, stars).MaxMatched, kTriMinReferences);

    const auto chartTris = BuildWindowChartTriangles(chart, all);
    const auto imageTris = BuildWindowImageTriangles(stars, false);
    EXPECT_LE(chartTris.size(), chart.size() * (kTriWindow - 1) * (kTriWindow - 2) / 2);
    for (const TTriImg& T : imageTris) EXPECT_TRUE(AllFinite(T));
    std::vector<TTriMatch> windowed;
    ASSERT_TRUE(CollectWindowTriangleMatches(chartTris, imageTris, windowed, {}));
    const TBestTriMatch best = FindBestTriangleMatch(windowed, chart, stars);
    EXPECT_EQ(best.MaxMatched, static_cast<std::int32_t>(chart.size()));
    EXPECT_NEAR(best.Transform.Scale, 1, 1e-4);
    EXPECT_TRUE(PlausiblePlate(best, chart, stars.size(), 1000, 1000));

    // The sorted pairing finds what the double loop finds.
    std::vector<TTriMatch> loop;
    CollectTriangleMatches(chartTris, imageTris, loop, count);
    if (count < kTriMaxMatches) {
        EXPECT_EQ(windowed.size(), loop.size());
    }

    // Chart objects outside the area, or of another priority, are no vertex.
    std::vector<TChartObj> some = chart;
    for (std::size_t i = 0; i < some.size(); i += 2) some[i].Priority = 2;
    for (const TTriIdx& T : BuildWindowChartTriangles(some, TChartArea{0, 0, 1000, 500}))
        for (const TTriStar& v : T.CatStars) {
            EXPECT_EQ(int(v.CO.Priority), 1);
            EXPECT_LE(double(v.CO.Y), 500);
        }
}

// The window bounds the triangles per star: 12 stars evenly on a circle
// (every triangle of them has angles of 15 degrees or more, so none is
// refused) with a window of 8 give exactly the triplets whose ranks lie less
// than 8 apart: 5 leaders with 21 each, then 15, 10, 6, 3, 1.
TEST(TriangleMatch, WindowedTripletsSpanFewerRanksThanTheWindow)
{
    std::vector<TStarData> stars;
    std::vector<TChartObj> chart;
    for (int i = 0; i < 12; ++i) {
        const double a = i * std::numbers::pi / 6;
        stars.push_back(Star(500 + 200 * std::cos(a), 500 + 200 * std::sin(a), 10 + 0.1 * i));
        chart.push_back(Obj(static_cast<std::int32_t>(std::lround(500 + 200 * std::cos(a))),
                            static_cast<std::int32_t>(std::lround(500 + 200 * std::sin(a)))));
    }
    const auto rankOf = [&](double x, double y) {
        for (std::size_t k = 0; k < stars.size(); ++k)
            if (std::fabs(stars[k].X - x) < 1 && std::fabs(stars[k].Y - y) < 1) return static_cast<int>(k);
        return -100;
    };
    const auto checkSpans = [&](const std::vector<std::array<int, 3>>& ranks) {
        std::vector<int> perLeader(12, 0);
        for (std::array<int, 3> r : ranks) {
            std::sort(r.begin(), r.end());
            EXPECT_GE(r[0], 0);
            EXPECT_LT(r[2] - r[0], kTriWindow) << r[0] << " " << r[1] << " " << r[2];
            if (r[0] >= 0) ++perLeader[static_cast<std::size_t>(r[0])];
        }
        EXPECT_EQ(perLeader, (std::vector<int>{21, 21, 21, 21, 21, 15, 10, 6, 3, 1, 0, 0}));
    };

    const std::vector<TTriImg> image = BuildWindowImageTriangles(stars, false, 8);
    EXPECT_EQ(image.size(), 140u);
    std::vector<std::array<int, 3>> ranks;
    for (const TTriImg& T : image)
        ranks.push_back({rankOf(T.ImgStars[0].X, T.ImgStars[0].Y), rankOf(T.ImgStars[1].X, T.ImgStars[1].Y),
                         rankOf(T.ImgStars[2].X, T.ImgStars[2].Y)});
    checkSpans(ranks);

    const std::vector<TTriIdx> charted = BuildWindowChartTriangles(chart, TChartArea{0, 0, 1000, 1000}, 8);
    EXPECT_EQ(charted.size(), 140u);
    ranks.clear();
    for (const TTriIdx& T : charted) ranks.push_back({T.CatStars[0].Idx, T.CatStars[1].Idx, T.CatStars[2].Idx});
    checkSpans(ranks);
}

// What a best match must show to be laid on the image: enough matched
// objects for those the plate puts on the image, spread over it.
TEST(TriangleMatch, PlausiblePlates)
{
    // 100 chart objects on a grid of a 1000 x 1000 image, stars at all.
    std::vector<TChartObj> chart;
    std::vector<TStarData> stars;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            chart.push_back(Obj(50 + 100 * i, 50 + 100 * j));
            stars.push_back(Star(50 + 100 * i, 50 + 100 * j));
        }
    const TTriTransform identity;
    auto bestOf = [&](const std::vector<std::size_t>& which) {
        TBestTriMatch b;
        b.Index = 0;
        for (std::size_t k : which) b.Refs.push_back(TRefMatch{chart[k], stars[k]});
        b.MaxMatched = static_cast<std::int32_t>(b.Refs.size());
        return b;
    };
    EXPECT_EQ(ReferencesNeeded(chart, stars.size(), identity, 1000, 1000), 25);
    // A quarter of a few: at least 6.
    EXPECT_EQ(ReferencesNeeded(chart, 8, identity, 1000, 1000), 6);
    // Objects the transform puts off the image do not count.
    TTriTransform away;
    away.Offset = {500, 0};
    EXPECT_EQ(ReferencesNeeded(chart, stars.size(), away, 1000, 1000), 13);

    std::vector<std::size_t> spread, sevenSpread;
    for (std::size_t k = 0; k < 100; k += 3) spread.push_back(k);
    for (std::size_t k : {0, 9, 90, 99, 45, 27, 63}) sevenSpread.push_back(k);
    EXPECT_TRUE(PlausiblePlate(bestOf(spread), chart, stars.size(), 1000, 1000));
    EXPECT_FALSE(PlausiblePlate(bestOf(sevenSpread), chart, stars.size(), 1000, 1000)) << "7 of 100";
    // Many matches crowded in one corner.
    TBestTriMatch corner = bestOf(spread);
    for (TRefMatch& r : corner.Refs) r.ImgStar.X = 20 + 0.1 * r.ImgStar.X, r.ImgStar.Y = 20 + 0.1 * r.ImgStar.Y;
    EXPECT_FALSE(PlausiblePlate(corner, chart, stars.size(), 1000, 1000)) << "crowded in one corner";
    TBestTriMatch none;
    EXPECT_FALSE(PlausiblePlate(none, chart, stars.size(), 1000, 1000));
    // A wide image: the spread is measured against each side.
    EXPECT_TRUE(SpreadOverImage({{100, 100}, {1900, 400}, {1000, 250}, {300, 450}}, 2000, 500));
    EXPECT_FALSE(SpreadOverImage({{100, 240}, {1900, 250}, {1000, 260}, {300, 250}}, 2000, 500));
}

TEST(TriangleMatch, ChartObjectsOnImageStars)
{
    const TTriTransform identity;
    struct Case {
        double dx, dy;
        bool matched;
    } cases[] = {{1.9, 1.9, true}, {-1.9, 1.9, true}, {2.1, 0, false}, {0, -2.1, false}, {0, 0, true}};
    for (const Case& c : cases) {
        std::vector<TRefMatch> refs;
        const std::int32_t n =
            MatchChartToImage({Obj(100, 200), Obj(700, 700)}, {Star(100 + c.dx, 200 + c.dy)}, identity, refs);
        EXPECT_EQ(n, c.matched ? 1 : 0) << c.dx << "," << c.dy;
        ASSERT_EQ(refs.size(), static_cast<std::size_t>(n));
        if (n) {
            EXPECT_EQ(+refs[0].ImgStar.X, 100 + c.dx);
        }
    }
    // Each object takes its nearest star, and one star serves one object:
    // of two objects near one star the nearer keeps it and the other finds
    // none, so chance coincidences in a crowd are not counted twice.
    std::vector<TRefMatch> refs;
    EXPECT_EQ(MatchChartToImage({Obj(10, 10), Obj(11, 11)}, {Star(10.5, 10.5, 1), Star(10.4, 10.4, 2)}, identity, refs),
              2);
    EXPECT_EQ(+refs[0].ImgStar.Mag, 2);
    EXPECT_EQ(+refs[1].ImgStar.Mag, 1);
    EXPECT_EQ(MatchChartToImage({Obj(10, 10), Obj(11, 11), Obj(12, 12)}, {Star(11.2, 11.2, 1)}, identity, refs), 1);
    EXPECT_EQ(+refs[0].ChtStar.X, 11);
    // Of two stars at one distance the first in the list.
    EXPECT_EQ(MatchChartToImage({Obj(10, 10)}, {Star(11, 10, 1), Star(9, 10, 2)}, identity, refs), 1);
    EXPECT_EQ(+refs[0].ImgStar.Mag, 1);
    // A transform that throws a point out of range matches nothing.
    TTriTransform wild;
    wild.Scale = 1e30;
    EXPECT_EQ(MatchChartToImage({Obj(10, 10)}, {Star(10, 10)}, wild, refs), 0);
}

TEST(TriangleMatch, BestPairAndTies)
{
    std::vector<TTriIdx> chartTris;
    std::vector<TTriImg> imageTris;
    const TTriMatch m = PairOf(20, 1, chartTris, imageTris);
    // The chart's objects are the triangle's vertices; the image holds them.
    std::vector<TChartObj> chart;
    for (const TTriStar& s : m.AIdxT.CatStars) chart.push_back(s.CO);
    std::vector<TStarData> stars(m.AImgT.ImgStars.begin(), m.AImgT.ImgStars.end());
    TTriMatch shifted = m;
    shifted.AImgT.TriPoints[2].X += 3;  // fails the vertex test

    const TBestTriMatch best = FindBestTriangleMatch({shifted, m, m}, chart, stars);
    EXPECT_EQ(best.Index, 1);
    EXPECT_EQ(best.MaxMatched, 3);
    EXPECT_EQ(best.Refs.size(), 3u);

    const TBestTriMatch none = FindBestTriangleMatch({shifted}, chart, stars);
    EXPECT_EQ(none.Index, -1);
    EXPECT_EQ(none.MaxMatched, 0);
}

TEST(TriangleMatch, TooFewStarsOrObjects)
{
    const auto p = MakeFieldPair(7);
    ASSERT_GE(p.Stars.size(), 20u);
    const std::vector<TStarData> fiveStars(p.Stars.begin(), p.Stars.begin() + 5);
    const std::vector<TChartObj> sevenObjects(p.Chart.begin(), p.Chart.begin() + 7);
    EXPECT_EQ(MatchListsByTriangles(p.Chart, 1024, fiveStars, false).Index, -1);
    EXPECT_EQ(MatchListsByTriangles(sevenObjects, 1024, p.Stars, false).Index, -1);
}

// The seeded sweep: turned, scaled and shifted fields with noise, missing
// and spurious stars. A match that brings enough stars together must put the
// chart on the image within the matching tolerance everywhere, and its
// references must fix the field within half a pixel; mirrored fields never
// give such a match. (The full sweep and the rates are in the benchmark.)
TEST(TriangleMatch, SyntheticFields)
{
    constexpr int kFields = 60;
    int solved = 0;
    for (int seed = 1; seed <= kFields; ++seed) {
        const auto mirrored = MakeFieldPair(seed, true);
        EXPECT_LT(MatchListsByTriangles(mirrored.Chart, 1024, mirrored.Stars, false).MaxMatched, kTriMinReferences)
            << "mirrored seed " << seed;

        const auto p = MakeFieldPair(seed);
        const TBestTriMatch best = MatchListsByTriangles(p.Chart, 1024, p.Stars, false);
        if (best.MaxMatched < kTriMinReferences) continue;
        ++solved;
        EXPECT_LE(FieldError(p, best.Transform), kTriPixelTolerance) << "seed " << seed;
        EXPECT_LE(testfields::ReferenceFitError(p, best.Refs), 0.5) << "seed " << seed;
    }
    // The matcher's share of these fields (over half when this was written,
    // a third while the ends of a triangle's longest side were told apart by
    // X): a fall below half is a regression.
    EXPECT_GE(solved, kFields / 2) << solved << " of " << kFields;
}

TEST(TriangleMatch, DuplicatedChartStars)
{
    auto p = MakeFieldPair(11);
    // A tenth of the chart listed twice, as two catalogs would.
    const std::size_t n = p.Chart.size();
    for (std::size_t i = 0; i < n; i += 10) p.Chart.insert(p.Chart.begin() + i + 1, p.Chart[i]);
    for (const TTriIdx& T : BuildChartTriangles(p.Chart, 1024)) EXPECT_TRUE(AllFinite(T));
    const TBestTriMatch best = MatchListsByTriangles(p.Chart, 1024, p.Stars, false);
    ASSERT_GE(best.MaxMatched, kTriMinReferences);
    EXPECT_LE(FieldError(p, best.Transform), kTriPixelTolerance);
    EXPECT_LE(testfields::ReferenceFitError(p, best.Refs), 0.5);
}

}  // namespace
}  // namespace vxl
