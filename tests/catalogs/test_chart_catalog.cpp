// The catalog reader base: its settings after construction and Assign, the
// abstract GetData, and CheckData's choice of projection, chart bounds and
// magnitude limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogs/chart_catalog.h"
#include "foundation/chart_projections.h"

namespace vxl {
namespace {

// Exercises the catalog reader base without any catalog data: stars are built in memory and handed
// one at a time to CheckData, which either appends a record with its pixel position to the
// caller's list or leaves the list alone. The tests share only the star builder and this constant,
// and set up their own catalog objects, so they can run in any order. The window tests go from
// exact one-pixel steps over the bounds to a full grid compared with the projection functions
// called directly. That last comparison shows CheckData picks the right projection and arguments,
// not that the projection formulas are correct.
constexpr double kDegPerRad = 57.29577951308232;

TChartObj Star(const std::string& name, double ra, double dc, double mag) {
    TChartObj co;
    co.Name1 = name;
    co.RA = ra;
    co.DC = dc;
    co.Mag = mag;
    return co;
}

// MagBand and DefMagBand start out different (mbV and mbB). Since Assign fills MagBand from the
// source's DefMagBand, even assigning one new catalog to another is expected to change its MagBand
// to mbB.
TEST(ChartCatalog, NewCatalogHasTheReaderDefaults) {
    TChartCatalog c;
    EXPECT_EQ(c.BrightestMag(), -10);
    EXPECT_EQ(c.FaintestMag(), 100);
    EXPECT_EQ(c.MagBand(), TMagBand::mbV);
    EXPECT_EQ(c.DefMagBand(), TMagBand::mbB);
    EXPECT_EQ(c.DefCIBand(), TCIBand::cibNone);
    EXPECT_EQ(c.Catalog(), TCatalogs::tcVXLSC3);
    EXPECT_EQ(c.DrawingColor(), 0xFFFFFFu);
    EXPECT_TRUE(c.ShowLabels());
    EXPECT_TRUE(c.Used());
    EXPECT_EQ(c.Priority(), 0);
    EXPECT_FALSE(c.LimitChart());
    EXPECT_FALSE(c.SourceDirectoryOK());
    EXPECT_TRUE(c.SourceDirectory().empty());
    EXPECT_FALSE(c.OnCatalogProgress());
    EXPECT_FALSE(c.OnCatalogStatus());
}

TEST(ChartCatalog, AssignCopiesSettingsTakesMagBandFromDefMagBandAndKeepsEvents) {
    TChartCatalog src;
    src.SetCatalog(TCatalogs::tcAPASS);
    src.SetPriority(4);
    src.SetBrightestMag(2);
    src.SetFaintestMag(15);
    src.SetDefCIBand(TCIBand::cibBV);
    src.SetDefMagBand(TMagBand::mbR);
    // Differs on purpose from DefMagBand (mbR) and from the mbV a new catalog starts with, so
    // finding mbR in the target can only mean it came from DefMagBand.
    src.SetMagBand(TMagBand::mbI);
    src.SetDegreesPerSide(1.5);
    src.SetDrawingColor(0x00FF00);
    src.SetLimitChart(true);
    src.SetPixelsPerSide(800);
    src.SetShowLabels(false);
    src.SetSourceDirectory("/catalogs/apass/");
    src.SetSourceDirectoryOK(true);
    src.SetUsed(false);
    // The source carries only a status handler and the target only a progress handler. This shows
    // both halves of the rule: the source's handler is not copied over, and the target's own is
    // not cleared.
    src.SetOnCatalogStatus([](TEventSender, const std::string&) {});

    TChartCatalog dst;
    int progressCalls = 0;
    dst.SetOnCatalogProgress([&](TEventSender, std::int32_t) { ++progressCalls; });
    dst.Assign(src);

    EXPECT_EQ(dst.Catalog(), TCatalogs::tcAPASS);
    EXPECT_EQ(dst.Priority(), 4);
    EXPECT_EQ(dst.BrightestMag(), 2);
    EXPECT_EQ(dst.FaintestMag(), 15);
    EXPECT_EQ(dst.DefCIBand(), TCIBand::cibBV);
    EXPECT_EQ(dst.DefMagBand(), TMagBand::mbR);
    EXPECT_EQ(dst.MagBand(), TMagBand::mbR);  // the source's DefMagBand, not its MagBand
    EXPECT_EQ(dst.DegreesPerSide(), 1.5);
    EXPECT_EQ(dst.DrawingColor(), 0x00FF00u);
    EXPECT_TRUE(dst.LimitChart());
    EXPECT_EQ(dst.PixelsPerSide(), 800);
    EXPECT_FALSE(dst.ShowLabels());
    EXPECT_EQ(dst.SourceDirectory(), "/catalogs/apass/");
    EXPECT_TRUE(dst.SourceDirectoryOK());
    EXPECT_FALSE(dst.Used());
    EXPECT_FALSE(dst.OnCatalogStatus());
    // ASSERT rather than EXPECT, because the next line calls the handler and must not run if it is
    // empty.
    ASSERT_TRUE(dst.OnCatalogProgress());
    dst.OnCatalogProgress()(nullptr, 50);
    EXPECT_EQ(progressCalls, 1);
}

TEST(ChartCatalog, BaseGetDataIsAbstract) {
    TChartCatalog c;
    TChartList list;
    EXPECT_THROW(c.GetData(list, 0, 0, 359, 1, -1, 1, 1000, 500, 500, 500, 1), EAbstractError);
    EXPECT_TRUE(list.empty());
}

// A star at the chart centre lands on the centre pixel, so moving the centre
// pixel moves the star to exact positions around the bounds
// -Trunc(MaxVal*sqrt(2)/4) .. Trunc(MaxVal + MaxVal*sqrt(2)/4): -353 .. 1353
// for a chart of 1000 pixels.
TEST(ChartCatalog, CheckDataKeepsPixelsWithinTheMarginBoundsIncluded) {
    struct Case {
        double dcCenter;
        std::int32_t xc, yc;
        bool kept;
    };
    // The rows come in pairs one pixel apart, the last pixel kept and the first one dropped, while
    // the other axis stays at 500 so that only one bound decides.
    const Case cases[] = {
        {0, -353, 500, true},  {0, -354, 500, false}, {0, 1353, 500, true},  {0, 1354, 500, false},
        {0, 500, -353, true},  {0, 500, -354, false}, {0, 500, 1353, true},  {0, 500, 1354, false},
        {89.95, -353, 500, true}, {89.95, -354, 500, false}, {89.95, 500, 1353, true}, {89.95, 500, 1354, false},
    };
    TChartCatalog c;
    for (const Case& k : cases) {
        SCOPED_TRACE("DC " + std::to_string(k.dcCenter) + " at " + std::to_string(k.xc) + "," +
                     std::to_string(k.yc));
        // The polar projection takes no chart centre: its centre pixel is the pole itself. At
        // 89.95 the star must therefore sit at 90; left at 89.95 it would land about 0.05 * 500 =
        // 25 pixels away and the exact bounds would not hold.
        const double dc = k.dcCenter > 89.9 ? 90.0 : k.dcCenter;
        TChartList list;
        c.CheckData(list, 30, k.dcCenter, 29, 31, k.dcCenter - 1, k.dcCenter + 1, 1000, k.xc, k.yc, 500, 1,
                    Star("centre", 30, dc, 10));
        ASSERT_EQ(list.size(), k.kept ? 1u : 0u);
        if (k.kept) {
            EXPECT_EQ(list[0]->X, k.xc);
            EXPECT_EQ(list[0]->Y, k.yc);
        }
    }
}

TEST(ChartCatalog, CheckDataAppliesBrightestInclusiveAndFaintestExclusive) {
    struct Case {
        double mag;
        bool kept;
    };
    const Case cases[] = {{2.0, true}, {1.99, false}, {14.99, true}, {15.0, false}, {99.9, false}};
    TChartCatalog c;
    c.SetBrightestMag(2);
    c.SetFaintestMag(15);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mag);
        TChartList list;
        // The star is at the chart centre, pixel (500, 500), so only its magnitude can cause it to
        // be dropped.
        c.CheckData(list, 30, 10, 29, 31, 9, 11, 1000, 500, 500, 500, 1, Star("s", 30, 10, k.mag));
        EXPECT_EQ(list.size(), k.kept ? 1u : 0u);
    }
}

TEST(ChartCatalog, CheckDataWritesPixelsIntoItsOwnCopy) {
    TChartCatalog c;
    TChartList list;
    TChartObj co = Star("copy", 30.1, 10.1, 9);
    // Marker values the projection cannot produce here: 0.1 degree at 500 pixels per degree puts
    // the star roughly 50 pixels from (500, 500) on each axis.
    co.X = -7;
    co.Y = -8;
    c.CheckData(list, 30, 10, 29, 31, 9, 11, 1000, 500, 500, 500, 1, co);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(co.X, -7);  // the caller's record is not changed
    EXPECT_EQ(co.Y, -8);
    EXPECT_NE(list[0]->X, -7);
    co.Name1 = "changed";
    EXPECT_EQ(list[0]->Name1, "copy");
}

// For charts at the equator, near the pole and at the pole, a grid of stars
// reaching well past the chart: CheckData must keep exactly the stars whose
// projected pixel (conic with the stated half width, or polar) lies within
// the bounds, in the order given, with those pixels.
TEST(ChartCatalog, CheckDataKeepsExactlyTheStarsProjectedIntoTheWindow) {
    struct Case {
        const char* what;
        double dcCenter;
        double up;
        double halfWidthUsed;  // conic half width CheckData must use; < 0: polar
        double scale;          // pixels per degree
    };
    // In the second row 86 + 5 passes the pole, so the half width drops to 3.9, which ends the
    // field at 89.9. In the third row 85 + 5 is exactly 90 and must stay unreduced, which pins the
    // edge of that rule.
    const Case cases[] = {
        {"equator", 0.0, 1.0, 1.0, 500.0},
        {"86 degrees, field reaching the pole", 86.0, 5.0, 3.9, 100.0},
        {"85 degrees, half width unchanged", 85.0, 5.0, 5.0, 100.0},
        {"89.95 degrees, polar", 89.95, 1.0, -1.0, 500.0},
    };
    const std::int32_t maxVal = 1000, xc = 500, yc = 500;
    // Truncation goes toward zero, so -353.55 becomes -353; rounding down would give -354 and let
    // in one more pixel column and row.
    const double lo = std::trunc(-maxVal * std::sqrt(2.0) / 4), hi = std::trunc(maxVal + maxVal * std::sqrt(2.0) / 4);

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const double raCenter = 120.0;
        const double raSpan = k.dcCenter > 80 ? 180.0 : 3.0;  // near the pole RA spreads widely
        const double raMin = raCenter - raSpan, raMax = raCenter + raSpan;
        // Three half widths come to 1500 pixels from the centre in every row, well past the 853 at
        // which the window ends.
        const double dcSpan = 3.0 * k.up;

        TChartCatalog c;
        TChartList got;
        std::vector<std::string> expectedNames;
        std::vector<std::pair<std::int32_t, std::int32_t>> expectedPixels;
        int differsWithUnreducedUp = 0;
        int n = 0;
        for (int i = -12; i <= 12; ++i) {
            for (int j = -12; j <= 12; ++j) {
                const double ra = raCenter + raSpan * i / 12.0;
                double dc = k.dcCenter + dcSpan * j / 12.0;
                // Folds declinations beyond the pole back into range, for example 86 + 15 = 101
                // becomes 79. The right ascension is left as it is, which does no harm because
                // CheckData and the reference projection get the same position.
                if (dc > 90.0) dc = 180.0 - dc;
                const std::string name = "s" + std::to_string(n++);
                const TChartObj co = Star(name, ra, dc, 10);
                c.CheckData(got, raCenter, k.dcCenter, raMin, raMax, k.dcCenter - dcSpan, k.dcCenter + dcSpan,
                            maxVal, xc, yc, k.scale, k.up, co);

                std::int32_t x = 0, y = 0;
                if (k.halfWidthUsed < 0) {
                    ProjectPolar(ra, dc, k.scale, xc, yc, x, y);
                } else {
                    // The conic projection takes its scale in pixels per radian, hence the factor,
                    // while the polar one above takes pixels per degree.
                    ProjectConformalConic(ra, dc, k.scale * kDegPerRad, k.halfWidthUsed, raCenter, k.dcCenter,
                                          raMin, raMax, xc, yc, x, y);
                    std::int32_t x5 = 0, y5 = 0;
                    // Projects again with the full half width, to count the stars whose pixel
                    // depends on the reduction.
                    ProjectConformalConic(ra, dc, k.scale * kDegPerRad, k.up, raCenter, k.dcCenter, raMin, raMax,
                                          xc, yc, x5, y5);
                    if (x5 != x || y5 != y) ++differsWithUnreducedUp;
                }
                if (lo <= x && x <= hi && lo <= y && y <= hi) {
                    expectedNames.push_back(name);
                    expectedPixels.emplace_back(x, y);
                }
            }
        }
        // Without at least one such star, the 86-degree row would pass even if CheckData never
        // reduced the half width.
        if (k.halfWidthUsed >= 0 && k.halfWidthUsed != k.up) {
            EXPECT_GT(differsWithUnreducedUp, 0);
        }
        // Guards against an empty comparison: of the 25 * 25 = 625 grid stars some must be kept
        // and some dropped. The size check that follows must also stop the test on failure, since
        // the loop indexes both lists together.
        ASSERT_GT(expectedNames.size(), 10u);
        ASSERT_LT(expectedNames.size(), 625u);  // some fall off the chart
        ASSERT_EQ(got.size(), expectedNames.size());
        for (std::size_t m = 0; m < got.size(); ++m) {
            EXPECT_EQ(got[m]->Name1, expectedNames[m]);
            EXPECT_EQ(got[m]->X, expectedPixels[m].first);
            EXPECT_EQ(got[m]->Y, expectedPixels[m].second);
        }
    }
}

}  // namespace
}  // namespace vxl
