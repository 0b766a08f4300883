// Laying a chart on a synthetic star field: by similar triangles at an
// unknown scale and turn, by pairs of stars when the turn is small, and the
// two-star alignment under both; what an accepted alignment keeps and what a
// rejected one gives back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <tuple>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "catalogs/astrometry/chart_alignment.h"
#include "catalogs/astrometry/star_pairs.h"
#include "catalogs/astrometry/triangle_match.h"
#include "catalogs/chart_builder.h"
#include "images/extraction/image_stars.h"
#include "tests/catalogs/astrometry_field_support.h"
#include "tests/support/paint_counter.h"

namespace vxl {
namespace {

constexpr double kDeg = 57.29577951308232;

// A chart that counts its drawings.
class CountingChart : public TChartBuilder {
public:
    using TChartBuilder::TChartBuilder;
    void DrawChart(bool FillTemp) override {
        ++Drawn;
        TChartBuilder::DrawChart(FillTemp);
    }
    int Drawn = 0;
};

using vxl::testing::PaintCounter;

// What an alignment may replace, read back for comparison.
struct Observed {
    std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> chart;
    double centreRA = 0, centreDC = 0;
    TPositionRec first{};
    TPlateConsts plate{};
    double focalLength = 0;
    TAstrometryObservation obs{};
    std::vector<std::tuple<std::string, double, double, bool>> stars;
    TPlateConsts reduction{};

    static Observed Of(const TAstrometry& ast) {
        const TChartBuilder& cb = *ast.ChartBuilder();
        Observed o;
        for (const auto& co : cb.ChartList()) o.chart.emplace_back(co->Name1.str(), co->X, co->Y);
        o.centreRA = cb.ChartCenterRA();
        o.centreDC = cb.ChartCenterDC();
        if (!cb.Positions().empty()) o.first = cb.Positions()[0];
        o.plate = cb.ChartPlateConstants();
        o.focalLength = cb.ObserverFocalLength();
        const TAstrometryRecord& rec = ast.Reductions().AstrometryRecord();
        o.obs = rec.Obs;
        for (const auto& s : rec.Stars) o.stars.emplace_back(s.Name1, s.X, s.Y, s.Use);
        o.reduction = ast.Reductions().ReductionsConsts();
        return o;
    }
    void ExpectSame(const Observed& b) const {
        EXPECT_EQ(chart, b.chart) << "the chart list, in its order";
        EXPECT_EQ(centreRA, b.centreRA);
        EXPECT_EQ(centreDC, b.centreDC);
        EXPECT_EQ(first, b.first) << "the first chart position";
        EXPECT_EQ(plate, b.plate) << "the chart plate constants";
        EXPECT_EQ(focalLength, b.focalLength);
        EXPECT_EQ(obs, b.obs) << "the plate's observation record";
        EXPECT_EQ(stars, b.stars) << "the plate's reference stars";
        EXPECT_EQ(reduction, b.reduction) << "the plate constants of the reduction";
    }
};

// The chart settings every alignment puts back.
struct Settings {
    double dps, rotation, lastAngle;
    std::int32_t midX, midY, xCenter, yCenter, fovH, fovV, translateX, translateY;
    static Settings Of(const TAstrometry& ast) {
        const TChartBuilder& cb = *ast.ChartBuilder();
        return {cb.DegreesPerSide(), cb.Rotation(), cb.LastChartAngle(), cb.MidX(), cb.MidY(), cb.XCenter(),
                cb.YCenter(), ast.FieldOfViewH, ast.FieldOfViewV, cb.TranslateX(), cb.TranslateY()};
    }
    void ExpectSame(const Settings& b) const {
        EXPECT_EQ(dps, b.dps);
        EXPECT_EQ(rotation, b.rotation);
        EXPECT_EQ(lastAngle, b.lastAngle);
        EXPECT_EQ(midX, b.midX);
        EXPECT_EQ(midY, b.midY);
        EXPECT_EQ(xCenter, b.xCenter);
        EXPECT_EQ(yCenter, b.yCenter);
        EXPECT_EQ(fovH, b.fovH);
        EXPECT_EQ(fovV, b.fovV);
        EXPECT_EQ(translateX, 0);
        EXPECT_EQ(translateY, 0);
    }
};

// The component linked to a loaded field, its extracted stars (the truth
// places and magnitudes), a chart of PixelsPerSide pixels with a picture of
// that size, one chart position and a rough centre.
struct Aligning : Linked {
    ui::TOwned<TImageStars> extracted = ui::MakeOwned<TImageStars>(nullptr, 0.0);

    void Prepare(const LoadedField& f, std::int32_t pps = 512) {
        Link(*f.image, f.spec, pps);
        chartImage.SetBounds(0, 0, pps, pps);
        chartImage.Picture().Bitmap().SetSize(pps, pps);
        ast->SetImageStars(extracted.get());
        // A smaller measuring circle keeps the tests quick.
        ast->SetApertureDimensions(9, 9, 2, 6, true, 0, TApertureMode::amAstrometry);
        extracted->Stars().clear();
        for (const testing::TruthStar& t : f.field.Stars) extracted->Stars().push_back(TStarData{t.X, t.Y, t.Mag, 0, 0, 0});
        TPositionRec p{};
        p.RA20 = f.spec.RACentre + 15.0 / 3600;
        p.DC20 = f.spec.DecCentre - 10.0 / 3600;
        chart->SetPositions({p});
        chart->SetChartCenterRA(p.RA20);
        chart->SetChartCenterDC(p.DC20);
        chart->SetObserverFocalLength(1238);
    }

    // The chart of the field at Scale image pixels a chart pixel, turned by
    // RotAng, its middle Shift image pixels off the image's middle.
    MatchedChart ChartOf(const LoadedField& f, double scale, double rotAng, TPointF shift) {
        const std::int32_t pps = chart->PixelsPerSide();
        chart->SetDegreesPerSide(pps * scale * f.spec.ArcsecPerPixel / 3600.0);
        const TPointF m = TTriTransform{scale, rotAng, {}}.Apply({pps / 2.0f, pps / 2.0f});
        const TPointF offset{m.X - f.spec.Width / 2 + shift.X, m.Y - f.spec.Height / 2 + shift.Y};
        return LayChart(*chart, f, scale, rotAng, offset);
    }

    // A plate record of an earlier solution, which a rejected alignment
    // must leave as it is.
    void EarlierPlate() {
        std::vector<TAstrometryStar> stars(3);
        for (int i = 0; i < 3; ++i) {
            stars[static_cast<std::size_t>(i)].Name1 = "EARLIER" + std::to_string(i);
            stars[static_cast<std::size_t>(i)].X = 10.0 * i;
            stars[static_cast<std::size_t>(i)].Use = true;
        }
        ast->Reductions().SetStars(stars);
        ast->Reductions().AstrometryRecord().Obs.ImageCenterRA = 99.5;
        ast->Reductions().AstrometryRecord().Obs.RMSRA = 0.25;
        TPlateConsts c{};
        c.Const1 = 0.125;
        c.Found = true;
        ast->Reductions().SetReductionsConsts(c);
        chart->GetChartPlateConstants(chart->ChartCenterRA(), chart->ChartCenterDC());
    }

    // The ways an alignment goes wrong that both routes share.
    static void FiveReferences(Aligning& t) {
        for (std::size_t i = 5; i < t.chart->ChartList().size(); ++i) t.chart->ChartList()[i]->Catalog = TCatalogs::tcMag7;
    }
    static void RMSBeyondOneArcsec(Aligning& t) {
        t.ast->CleanLevel = 1e6;
        for (std::size_t i = 0; i < t.chart->ChartList().size(); ++i)
            t.chart->ChartList()[i]->RA += (i % 2 ? 1.6 : -1.6) / 3600 / std::cos(20.0 / kDeg);
    }

    struct Rejection {
        const char* what;
        std::function<void(Aligning&)> spoil;
        TPointF shift;          // of the chart's middle off the image's
        bool failOnFirstMessage;  // the first message box raises an error
    };
    // Match refuses each case and gives everything back; a case with an
    // error reports it.
    void ExpectRejected(const LoadedField& f, double scale, double rotAng, const Rejection& c,
                        const std::function<bool()>& match) {
        SCOPED_TRACE(c.what);
        Prepare(f);
        ChartOf(f, scale, rotAng, c.shift);
        if (c.spoil) c.spoil(*this);
        EarlierPlate();
        const Observed before = Observed::Of(*ast);
        const Settings settings = Settings::Of(*ast);
        shown.clear();
        bool failing = c.failOnFirstMessage;
        TScopedMessageDlgHandler handler{[this, &failing](const TMessageRequest& r) -> TMessageReply {
            shown.push_back(r.Msg);
            if (failing) {
                failing = false;
                throw std::runtime_error("no catalog to read");
            }
            return mrOk;
        }};
        EXPECT_FALSE(match());
        EXPECT_FALSE(chart->ChartAligned());
        Observed::Of(*ast).ExpectSame(before);
        Settings::Of(*ast).ExpectSame(settings);
        ASSERT_EQ(shown.size(), c.failOnFirstMessage ? 2u : 0u);
        if (c.failOnFirstMessage) {
            EXPECT_NE(shown.back().find("no catalog to read"), std::string::npos) << shown.back();
        }
        ast->CleanLevel = 0.25;
        ast->MaxScaleDifference = 3.0;
    }

    // Every chart reference lies within Tol pixels of its image star (chart
    // X = image X + MidX - ImageWidth div 2), and the chart centre is the
    // sky at the image's centre pixel within 1".
    void ExpectLaidOnTheImage(const LoadedField& f, double tol = 2.0) {
        const std::int32_t dx = chart->MidX() - f.spec.Width / 2, dy = chart->MidY() - f.spec.Height / 2;
        ASSERT_GE(ast->AAChartList().size(), 6u);
        for (const TChartObj& co : ast->AAChartList()) {
            const std::string name = co.Name1.str();
            const std::size_t i = std::stoul(name.substr(name.find('S') + 1)) - 1;
            const testing::TruthStar& t = f.field.Stars[i];
            EXPECT_LE(std::hypot(co.X - dx - t.X, co.Y - dy - t.Y), tol) << name;
        }
        testing::FieldProjection truth(f.spec);
        double ra = 0, dc = 0;
        ASSERT_TRUE(truth.PixelToSky(f.spec.Width / 2, f.spec.Height / 2, ra, dc));
        EXPECT_NEAR((chart->ChartCenterRA() - ra) * std::cos(dc / kDeg) * 3600, 0, 1.0);
        EXPECT_NEAR((chart->ChartCenterDC() - dc) * 3600, 0, 1.0);
        EXPECT_NEAR(chart->Positions()[0].RA20, chart->ChartCenterRA(), 1e-6);
        EXPECT_NEAR(chart->Positions()[0].DC20, chart->ChartCenterDC(), 1e-6);
    }
};

testing::StarFieldSpec FieldSpec(std::uint64_t seed) {
    testing::StarFieldSpec spec;
    spec.Seed = seed;
    return spec;
}

// ------------------------------------------------------------ by triangles

TEST_F(Aligning, TrianglesLayTheChartOnTheImageAtAnyScaleAndTurn) {
    const testing::StarFieldSpec spec = FieldSpec(41);
    LoadedField f(spec, testing::RandomStarList(spec, 30, 2e4, 4e5, 25, 20));
    struct Case {
        double scale, rotAng;
        TPointF shift;
    };
    const Case cases[] = {{0.9, 37.0, {12, -9}}, {1.1, 37.0, {-20, 15}}, {1.0, 0.0, {0, 0}}, {1.05, 250.0, {30, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " turn " + std::to_string(c.rotAng));
        Prepare(f);
        ChartOf(f, c.scale, c.rotAng, c.shift);
        const Settings before = Settings::Of(*ast);
        shown.clear();
        ASSERT_TRUE(ast->MatchChartToStarsEx());
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(chart->ChartAligned());
        EXPECT_GE(ast->Reductions().NumberStars(), 6);
        ExpectLaidOnTheImage(f);
        // The chart's scale, turn and middle are back; its objects, centre
        // and plate are the aligned ones.
        Settings::Of(*ast).ExpectSame(before);
        EXPECT_TRUE(chart->ChartPlateConstants().Found);
    }
}

// A rejected alignment gives back the chart, its centre, its first position,
// the chart plate and the plate reduction, whatever rejected it.
TEST_F(Aligning, RejectedTriangleAlignmentGivesEverythingBack) {
    const testing::StarFieldSpec spec = FieldSpec(43);
    LoadedField f(spec, testing::RandomStarList(spec, 30, 2e4, 4e5, 25, 20));
    const Rejection cases[] = {
        {"five references", FiveReferences, {5, 5}, false},
        {"RMS in RA beyond 1\"", RMSBeyondOneArcsec, {5, 5}, false},
        {"centre not readable (no focal length)", [](Aligning& t) { t.chart->SetObserverFocalLength(0); }, {5, 5},
         false},
        // The chart's middle lands far from the image's: the chart is built
        // again, and that fails.
        {"error while building the chart again", {}, {150, -140}, true},
    };
    for (const Rejection& c : cases) ExpectRejected(f, 0.9, 37.0, c, [this] { return ast->MatchChartToStarsEx(); });
}

// The trials: a pair whose B vertices lie 2.5 px apart is never tried
// against the chart; the good pair matches every star.
TEST_F(Aligning, TrianglePairsTriedAndTheirDrawing) {
    const testing::StarFieldSpec spec = FieldSpec(47);
    LoadedField f(spec, testing::RandomStarList(spec, 20, 2e4, 4e5, 25, 20));
    Prepare(f);
    ChartOf(f, 1.1, 37.0, {4, -6});
    const std::vector<TChartObj> objs = ChartObjectsOf(*chart);
    std::vector<TTriMatch> matches;
    std::int32_t count = 0;
    ASSERT_TRUE(CollectTriangleMatches(BuildChartTriangles(objs, chart->PixelsPerSide()),
                                       BuildImageTriangles(extracted->Stars(), false), matches, count));
    const auto good = std::find_if(matches.begin(), matches.end(),
                                   [](const TTriMatch& m) { return TriMatchPasses(m, TriMatchTransform(m)); });
    ASSERT_NE(good, matches.end());
    TTriMatch apart = *good;
    apart.AImgT.TriPoints[1].X += 2.5f;

    const Observed before = Observed::Of(*ast);
    std::int32_t maxMatched = -1;
    EXPECT_FALSE(ast->ProcessMatchTriangles({apart}, maxMatched));
    EXPECT_EQ(maxMatched, 0);
    Observed::Of(*ast).ExpectSame(before);
    EXPECT_TRUE(shown.empty());

    // The trials are drawn on the image as it is shown, at twice its size.
    ASSERT_TRUE(f.image->ImageBufferToImageDisplay());
    f.image->SetZoomPC(200);
    // The observation as the matcher prepares it.
    TAstrometryObservation& obs = ast->Reductions().AstrometryRecord().Obs;
    obs.ImageCenterRA = chart->ChartCenterRA();
    obs.ImageCenterDC = chart->ChartCenterDC();
    obs.ObsDate = f.image->ImageDateTime();
    EXPECT_TRUE(ast->ProcessMatchTriangles({apart, *good}, maxMatched));
    EXPECT_EQ(static_cast<std::size_t>(maxMatched), f.field.Stars.size());
    ExpectLaidOnTheImage(f);

    // Where a trial vertex is drawn at the image's zoom.
    struct Zoom {
        TPointF p;
        std::int32_t zoom;
        ui::TPoint at;
    };
    const Zoom zooms[] = {{{10.4f, 20.6f}, 100, {10, 21}}, {{10.4f, 20.6f}, 200, {20, 42}},
                          {{10.4f, 20.6f}, 50, {5, 10}}, {{-3.6f, 7.5f}, 200, {-8, 16}}};
    for (const Zoom& z : zooms) EXPECT_EQ(TrialPoint(z.p, z.zoom), z.at) << z.zoom;
}

// ------------------------------------------------------------ by star pairs

TEST_F(Aligning, StarPairsLayAChartTurnedLessThanMatchAngle) {
    const testing::StarFieldSpec spec = FieldSpec(53);
    LoadedField f(spec, testing::RandomStarList(spec, 30, 2e4, 4e5, 25, 20));
    struct Case {
        double scale, rotAng;
        TPointF shift;
    };
    const Case cases[] = {{1.0, 12.0, {3, -4}}, {0.95, 340.0, {-6, 2}}, {1.04, 25.0, {0, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " turn " + std::to_string(c.rotAng));
        Prepare(f);
        ChartOf(f, c.scale, c.rotAng, c.shift);
        const Settings before = Settings::Of(*ast);
        shown.clear();
        ASSERT_TRUE(ast->MatchChartToStars());
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(chart->ChartAligned());
        ExpectLaidOnTheImage(f);
        Settings::Of(*ast).ExpectSame(before);
        // The focal length the new scale implies.
        EXPECT_NEAR(chart->ObserverFocalLength(), 9.0 / 1000 / (spec.ArcsecPerPixel / kArcsecPerRadian), 2.0);
    }
}

TEST_F(Aligning, NoAgreeingPairsRestoreAndRedrawTheChart) {
    const testing::StarFieldSpec spec = FieldSpec(59);
    LoadedField f(spec, testing::RandomStarList(spec, 20, 2e4, 4e5, 25, 20));
    chart = ui::MakeOwned<CountingChart>(nullptr, 0.0);
    Prepare(f);
    ChartOf(f, 1.0, 45.0, {0, 0});
    // No chart pair lies in exactly the direction of an image pair.
    chart->SetMatchAngle(0);
    EarlierPlate();
    // An alignment found before: a search without a pair of pairs leaves
    // it standing.
    chart->SetChartAligned(true);
    const Observed before = Observed::Of(*ast);
    auto& drawn = static_cast<CountingChart&>(*chart).Drawn;
    drawn = 0;
    // The numbered chain of chosen stars is shown while the search runs.
    chartImage.Widget()->show();
    QCoreApplication::processEvents();
    int chainPaints = 0;
    {
        PaintCounter paints(chartImage.Widget());
        EXPECT_FALSE(ast->MatchChartToStars());
        chainPaints = paints.count;
    }
    EXPECT_GE(chainPaints, 1) << "the chain is painted during the search";
    Observed::Of(*ast).ExpectSame(before);
    EXPECT_GE(drawn, 1) << "the chart is drawn again";
    EXPECT_TRUE(chart->ChartAligned());
    EXPECT_TRUE(shown.empty());
}

TEST_F(Aligning, RejectedPairAlignmentGivesEverythingBack) {
    const testing::StarFieldSpec spec = FieldSpec(61);
    LoadedField f(spec, testing::RandomStarList(spec, 30, 2e4, 4e5, 25, 20));
    const Rejection cases[] = {
        {"five references", FiveReferences, {2, 2}, false},
        {"RMS in RA beyond 1\"", RMSBeyondOneArcsec, {2, 2}, false},
        {"scale change beyond MaxScaleDifference", [](Aligning& t) { t.ast->MaxScaleDifference = 1.0; }, {2, 2},
         false},
        {"error while building the chart again", {}, {60, -50}, true},
    };
    for (const Rejection& c : cases) {
        // A refused alignment also clears the one the chart had.
        Rejection afterAnAlignment = c;
        afterAnAlignment.spoil = [spoil = c.spoil](Aligning& t) {
            if (spoil) spoil(t);
            t.chart->SetChartAligned(true);
        };
        ExpectRejected(f, 0.97, 10.0, afterAnAlignment, [this] { return ast->MatchChartToStars(); });
    }
}

// The two-star alignment with the chart's scale before it: half the
// degrees continues, a quarter is refused and everything comes back.
TEST_F(Aligning, TwoStarAlignmentScaleChange) {
    const testing::StarFieldSpec spec = FieldSpec(67);
    LoadedField f(spec, testing::RandomStarList(spec, 25, 2e4, 4e5, 25, 20));
    for (const double factor : {2.0, 4.0}) {
        SCOPED_TRACE(factor);
        Prepare(f);
        ChartOf(f, 1.0, 3.0, {2, 1});
        EarlierPlate();
        // Two bright stars far apart: the first and the farthest from it.
        const std::vector<testing::TruthStar>& t = f.field.Stars;
        std::size_t far = 1;
        for (std::size_t i = 1; i < t.size(); ++i)
            if (std::hypot(t[i].X - t[0].X, t[i].Y - t[0].Y) > std::hypot(t[far].X - t[0].X, t[far].Y - t[0].Y))
                far = i;
        TChartObj c1{}, c2{};
        ASSERT_TRUE(chart->GetChartObjectRecord(0, c1));
        ASSERT_TRUE(chart->GetChartObjectRecord(static_cast<std::int32_t>(far), c2));
        const TStarData s1{t[0].X, t[0].Y, 0, 0, 0, 0}, s2{t[far].X, t[far].Y, 0, 0, 0, 0};
        const Observed before = Observed::Of(*ast);
        const double dps = chart->DegreesPerSide();
        const bool aligned =
            ast->MatchChartToStars(true, c1, 0, c2, static_cast<std::int32_t>(far), s1, s2, dps * factor);
        if (factor == 2.0) {
            EXPECT_TRUE(aligned);
            EXPECT_NEAR(chart->DegreesPerSide(), dps, dps * 0.01);
            ExpectLaidOnTheImage(f);
        } else {
            EXPECT_FALSE(aligned);
            Observed::Of(*ast).ExpectSame(before);
            EXPECT_EQ(chart->DegreesPerSide(), dps);
        }
        EXPECT_TRUE(shown.empty());
    }
}

// TranslateChart: what it refuses without changing anything, and the one
// scale, turn and shift it makes without a chart node.
TEST_F(Aligning, TranslateChartRefusalsAndASingleMove) {
    testing::StarFieldSpec spec;
    spec.Seed = 71;
    LoadedField f(spec, StarsAt(spec, {{100, 100, 5e4}, {300, 100, 5e4}}));
    Prepare(f);
    chart->ClearChartList();
    for (int i = 0; i < 4; ++i) chart->AppendToChartList(CatalogStar(f.field.Stars[0], 200, 200 + 100 * (i % 2), "C"));
    chart->SetChartReferences({ui::TPoint{200, 200}, ui::TPoint{200, 300}});
    auto twoStars = [this] {
        std::vector<TAstrometryStar> s(2);
        s[0].X = 100;
        s[0].Y = 100;
        s[1].X = 300;
        s[1].Y = 100;
        ast->Reductions().SetStars(s);
    };
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case refusals[] = {
        {"one reference star",
         [this] {
             ast->Reductions().SetStars(std::vector<TAstrometryStar>(1));
             chart->SetChartNode1(0);
         }},
        {"a chart node past the chart",
         [this, &twoStars] {
             twoStars();
             chart->SetChartNode1(4);
         }},
        {"both reference points in one place",
         [this, &twoStars] {
             twoStars();
             chart->SetChartNode1(0);
             chart->SetChartReferences({ui::TPoint{200, 200}, ui::TPoint{200, 200}});
         }},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        c.set();
        const Observed before = Observed::Of(*ast);
        const Settings settings = Settings::Of(*ast);
        const std::int32_t xc = chart->XC();
        double fl = 777;
        EXPECT_FALSE(ast->TranslateChart(false, fl));
        Observed::Of(*ast).ExpectSame(before);
        Settings::Of(*ast).ExpectSame(settings);
        EXPECT_EQ(chart->XC(), xc);
        EXPECT_EQ(fl, 777);
        chart->SetChartReferences({ui::TPoint{200, 200}, ui::TPoint{200, 300}});
    }

    // The image pair is twice as long as the chart pair and turned a
    // quarter: the chart is halved in degrees, turned and shifted once.
    twoStars();
    chart->SetChartNode1(-1);
    const double dps = chart->DegreesPerSide();
    double fl = 0;
    EXPECT_FALSE(ast->TranslateChart(false, fl));
    EXPECT_DOUBLE_EQ(chart->DegreesPerSide(), dps / 2);
    EXPECT_NEAR(fl, 9.0 / 1000 / (dps / 2 / spec.Width / kDeg), 1e-6);
    EXPECT_NEAR(chart->LastChartAngle(), 270, 1e-9);
    EXPECT_NEAR(ast->ImageRotationAngle, -270, 1e-9);
    EXPECT_EQ(chart->TranslateX(), -44);
    EXPECT_EQ(chart->TranslateY(), -44);
    EXPECT_EQ(chart->XC(), 212);
    // (200, 200): scaled about (256, 256) to (144, 144), turned about it to
    // (144, 368), shifted to (100, 324).
    EXPECT_EQ(std::int32_t{chart->ChartList()[0]->X}, 100);
    EXPECT_EQ(std::int32_t{chart->ChartList()[0]->Y}, 324);

    // With a chart node the node's object lands on the first star.
    Prepare(f);
    chart->ClearChartList();
    for (int i = 0; i < 4; ++i) chart->AppendToChartList(CatalogStar(f.field.Stars[0], 200, 200 + 100 * (i % 2), "C"));
    chart->SetChartReferences({ui::TPoint{200, 200}, ui::TPoint{200, 300}});
    twoStars();
    chart->SetChartNode1(0);
    EXPECT_TRUE(ast->TranslateChart(false, fl));
    EXPECT_EQ(std::int32_t{chart->ChartList()[0]->X}, 100);
    EXPECT_EQ(std::int32_t{chart->ChartList()[0]->Y}, 100);
}

// Without the settings a match needs, nothing is tried and nothing changes.
TEST_F(Aligning, MatchersRefuseWithoutWhatTheyNeed) {
    const testing::StarFieldSpec spec = FieldSpec(73);
    LoadedField f(spec, testing::RandomStarList(spec, 20, 2e4, 4e5, 25, 20));
    struct Case {
        const char* what;
        std::function<void(Aligning&)> spoil;
        const char* named;
    };
    const Case cases[] = {
        {"no chart position", [](Aligning& t) { t.chart->SetPositions({}); }, "position"},
        {"no extracted stars", [](Aligning& t) { t.ast->SetImageStars(nullptr); }, "star list"},
        {"no field of view", [](Aligning& t) { t.ast->FieldOfViewH = 0; }, "field in pixels"},
        {"no image scale", [](Aligning& t) { t.ast->ImageScaleV = 0; }, "image scales"},
        {"no chart picture", [](Aligning& t) { t.chart->SetChartImage(nullptr); }, "picture"},
    };
    for (const Case& c : cases) {
        for (const bool pairs : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (pairs ? ", star pairs" : ", triangles"));
            Prepare(f);
            ChartOf(f, 1.0, 5.0, {0, 0});
            c.spoil(*this);
            const Observed before = Observed::Of(*ast);
            shown.clear();
            EXPECT_FALSE(pairs ? ast->MatchChartToStars() : ast->MatchChartToStarsEx());
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find(c.named), std::string::npos) << shown[0];
            Observed::Of(*ast).ExpectSame(before);
        }
    }
}

// Too few stars or chart objects end the triangle match before anything is
// written, without a message; stars that make no triangle pair nothing and
// say so. Either way the chart and the plate record stay as they were.
TEST_F(Aligning, TriangleMatchWithTooFewStarsOrNoPair) {
    const testing::StarFieldSpec spec = FieldSpec(79);
    LoadedField f(spec, testing::RandomStarList(spec, 20, 2e4, 4e5, 25, 20));
    struct Case {
        const char* what;
        std::function<void(Aligning&)> spoil;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"five image stars", [](Aligning& t) { t.extracted->Stars().resize(5); }, {}},
        {"six image stars on a line",
         [](Aligning& t) {
             t.extracted->Stars().resize(6);
             for (std::size_t i = 0; i < 6; ++i) t.extracted->Stars()[i].Y = 200 + 0.01 * static_cast<double>(i);
         },
         {"Unable to match at least 1 Idx/Img triangle pair"}},
        {"seven chart objects",
         [](Aligning& t) {
             const std::vector<TChartObj> objs = ChartObjectsOf(*t.chart);
             t.chart->ClearChartList();
             for (std::size_t i = 0; i < 7; ++i) t.chart->AppendToChartList(objs[i]);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(f);
        ChartOf(f, 1.0, 5.0, {0, 0});
        c.spoil(*this);
        EarlierPlate();
        const Observed before = Observed::Of(*ast);
        const Settings settings = Settings::Of(*ast);
        shown.clear();
        EXPECT_FALSE(ast->MatchChartToStarsEx());
        EXPECT_EQ(shown, c.messages);
        EXPECT_FALSE(chart->ChartAligned());
        Observed::Of(*ast).ExpectSame(before);
        Settings::Of(*ast).ExpectSame(settings);
    }
}

// ------------------------------------------------------------ pair search on lists

TEST(StarPairSearch, DirectionsThatMayBeLaidOnEachOther) {
    struct Case {
        double chart, image;
        bool agree;
    };
    const Case cases[] = {
        {125, 100, true},  {100, 125, true},  {260, 100, true},  {100, 260, true}, {140, 100, false},
        {230, 100, false}, {5, 340, true},    {350, 10, true},   {350, 40, false}, {0, 180, true},
        {100, 130, true},  {100, 130.5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PairDirectionsAgree(c.chart, c.image, 30), c.agree) << c.chart << " " << c.image;
}

TEST(StarPairSearch, ChosenStars) {
    // 100 x 100 image: X strictly between 5 and 95.
    std::vector<TChartObj> chart;
    auto obj = [](std::int32_t x, std::int32_t priority) {
        TChartObj co{};
        co.X = x;
        co.Y = 1000;  // never tested
        co.Priority = priority;
        return co;
    };
    chart = {obj(5, 1), obj(6, 1), obj(94, 2), obj(95, 1), obj(50, 0), obj(50, 6), obj(40, 5), obj(30, 1)};
    std::vector<TAstConStar> got = PairSearchChartStars(chart, 100, 100, 20);
    std::vector<std::int32_t> nodes;
    for (const auto& s : got) nodes.push_back(s.Node);
    EXPECT_EQ(nodes, (std::vector<std::int32_t>{1, 7, 2, 6})) << "priority 1 first, then 2 .. 5";
    EXPECT_EQ(PairSearchChartStars(chart, 100, 100, 2).size(), 2u);
    // A wide image: the middle 90 % of the shorter side about the longer's middle.
    EXPECT_EQ(PairSearchChartStars({obj(55, 1), obj(56, 1), obj(144, 1), obj(145, 1)}, 100, 200, 20).size(), 2u);

    std::vector<TStarData> stars = {{1, 1, 12, 0, 0, 0}, {2, 2, 99.9, 0, 0, 0}, {3, 3, 13, 0, 0, 4}, {4, 4, -89, 0, 0, 0}};
    auto idx = [](const std::vector<TAstConStar>& v) {
        std::vector<std::int32_t> out;
        for (const auto& s : v) out.push_back(s.Node);
        return out;
    };
    EXPECT_EQ(idx(PairSearchImageStars(stars, 20, false)), (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_EQ(idx(PairSearchImageStars(stars, 20, true)), (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(idx(PairSearchImageStars(stars, 1, false)), (std::vector<std::int32_t>{0}));
}

TEST(StarPairSearch, BestPairOfPairs) {
    // Two image stars in one place: that pair would bring two stars
    // together first, but it is never tried.
    const std::vector<TAstConStar> chart = {{100, 100, 0}, {200, 100, 1}, {300, 100, 2}};
    const std::vector<TAstConStar> image = {{100, 100, 0}, {100, 100, 1}, {200, 100, 2}};
    const TStarPairMatch best = FindBestStarPairs(chart, image, 256, 256, 30);
    EXPECT_EQ(best.I, 0);
    EXPECT_EQ(best.J, 2);
    EXPECT_EQ(best.Count, 2);

    // A field turned by 20 degrees, scaled by 1.1 and shifted: the search
    // finds a pair of pairs that lays every star; ties keep the first.
    std::vector<TAstConStar> c, i;
    const double a = 20 / kDeg;
    const double pts[][2] = {{50, 60}, {400, 80}, {220, 300}, {90, 420}, {330, 380}, {260, 150}, {150, 200}};
    for (std::size_t k = 0; k < std::size(pts); ++k) {
        c.push_back({pts[k][0], pts[k][1], static_cast<std::int32_t>(k)});
        const double dx = (pts[k][0] - 256) * 1.1, dy = (pts[k][1] - 256) * 1.1;
        i.push_back({std::cos(a) * dx + std::sin(a) * dy + 256 + 17, -std::sin(a) * dx + std::cos(a) * dy + 256 - 9,
                     static_cast<std::int32_t>(k)});
    }
    const TStarPairMatch all = FindBestStarPairs(c, i, 256, 256, 30);
    EXPECT_EQ(all.Count, 7);
    EXPECT_EQ(all.I, 0);
    EXPECT_EQ(all.J, 1);
    EXPECT_EQ(all.K, 0);
    EXPECT_EQ(all.L, 1);
    // Beyond MatchAngle the turn is not found.
    EXPECT_LT(FindBestStarPairs(c, i, 256, 256, 10).Count, 7);
    // The moved stars lie on the image stars.
    const std::vector<TAstConStar> moved = MovePairOntoPair(c, i, 0, 1, 0, 1, 256, 256);
    for (std::size_t k = 0; k < c.size(); ++k) {
        EXPECT_NEAR(moved[k].X, i[k].X, 1e-9);
        EXPECT_NEAR(moved[k].Y, i[k].Y, 1e-9);
    }
    // Each star of either list counts once.
    EXPECT_EQ(CountPairMatches({{10, 10, 0}, {10.5, 10, 1}}, {{10, 10, 0}}), 1);
    EXPECT_EQ(CountPairMatches({{10, 10, 0}}, {{11.9, 8.1, 0}}), 1);
    EXPECT_EQ(CountPairMatches({{10, 10, 0}}, {{12, 10, 0}}), 0);
}

}  // namespace
}  // namespace vxl
