// Reference stars of the astrometry component on synthetic star fields: the
// collection from a chart lying on the image, its limits, the photometric
// zero point and its scatter, the cleaning of bad astrometric references,
// and the collection after a triangle match (scale and turn).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "astro/ephemeris/ephemeris.h"
#include "catalogs/astrometry/astrometry.h"
#include "catalogs/astrometry/triangle_match.h"
#include "catalogs/chart_builder.h"
#include "foundation/message_dialogs.h"
#include "images/ccd_image.h"
#include "platform/ui/component.h"
#include "platform/ui/image_control.h"
#include "platform/ui/picture_control.h"
#include "tests/support/paint_counter.h"
#include "tests/ephemeris/test_ephemeris_support.h"
#include "tests/catalogs/synthetic_sky.h"
#include "tests/images/star_field.h"
#include "tests/platform/ui_test_support.h"
#include "tests/catalogs/astrometry_field_support.h"

namespace vxl {
namespace {

// ------------------------------------------------------------ collection

TEST_F(Linked, CollectsTheChartStarsAtTheirCentroidsAndSolvesThePlate) {
    testing::StarFieldSpec spec;
    spec.Seed = 11;
    const std::vector<testing::SkyStar> list = testing::RandomStarList(spec, 14, 2e4, 4e5, 30, 20);
    LoadedField f(spec, list);
    Link(*f.image, spec, spec.Width);
    ChartOnImage(f);
    TakeBrightest();
    const std::size_t n = f.field.Stars.size();
    ASSERT_GE(n, 10u);

    std::string msg = "unchanged";
    ASSERT_TRUE(ast->AutoAstrometry(msg));
    EXPECT_EQ(ast->MinSNR, 1.9) << "the reference SNR is put back";
    ASSERT_EQ(ast->RefStarsList().size(), n);
    ASSERT_EQ(ast->AAChartList().size(), n);
    ASSERT_EQ(ast->AstrometryApertures.size(), n);
    const TAstrometryRecord& rec = ast->Reductions().AstrometryRecord();
    ASSERT_EQ(rec.Stars.size(), n);
    EXPECT_EQ(test::V(rec.Obs.NumStars), n);
    for (std::size_t i = 0; i < n; ++i) {
        const testing::TruthStar& t = f.field.Stars[i];
        const TRefStarData& r = ast->RefStarsList()[i];
        const TAstrometryStar& s = rec.Stars[i];
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(r.Name, "S" + std::to_string(i + 1)) << "names without their blanks";
        EXPECT_EQ(r.GSC, "N2-S" + std::to_string(i + 1));
        EXPECT_NEAR(r.X, t.X, 0.1);
        EXPECT_NEAR(r.Y, t.Y, 0.1);
        EXPECT_EQ(test::V(s.X), test::V(r.X));
        EXPECT_EQ(test::V(s.Y), test::V(r.Y));
        EXPECT_EQ(s.IMag, r.InstMag);
        EXPECT_EQ(s.Name1, "  S" + std::to_string(i + 1) + " ");
        EXPECT_TRUE(s.Use && r.Use);
        EXPECT_EQ(test::V(r.MagBand), TMagBand::mbV);
        EXPECT_EQ(r.BVMag, 0.61);
        // Instrumental magnitude of the electrons a second.
        EXPECT_NEAR(r.InstMag, -2.5 * std::log10(t.Flux * ast->EPerADU / spec.Exposure), 0.05);
        const TApertureDefinition& ap = ast->AstrometryApertures[i];
        EXPECT_TRUE(ap.Visible);
        EXPECT_EQ(test::V(ap.X), std::lround(t.X));
        EXPECT_EQ(test::V(ap.CObjX), test::V(ast->AAChartList()[i].X));
        EXPECT_EQ(test::V(ap.InnerW), test::V(ast->DefaultAperture.InnerW));
    }
    // The zero point: catalog magnitudes are 25 above the flux magnitudes.
    EXPECT_NEAR(ast->RefZero, 25 + 2.5 * std::log10(ast->EPerADU / spec.Exposure), 0.05);
    EXPECT_LT(ast->RefCorr, 0.02);
    EXPECT_EQ(ast->RefSlope, 1.0);
    EXPECT_EQ(msg.rfind(" Refs: " + std::to_string(n) + "   Offset: ", 0), 0u) << msg;

    // The plate of the collected stars gives the field's sky within 0.1".
    TAstrometryRecord& plate = ast->Reductions().AstrometryRecord();
    plate.Obs.ImageCenterRA = spec.RACentre;
    plate.Obs.ImageCenterDC = spec.DecCentre;
    plate.Obs.MeasuredFL = 1238;
    plate.Obs.ObsDate = 45350.9;
    ast->Reductions().UpdateArray();
    ASSERT_TRUE(ast->Reductions().ReductionsConsts().Found);
    EXPECT_LT(std::fabs(plate.Obs.RMSRA), 0.1);
    EXPECT_LT(std::fabs(plate.Obs.RMSDC), 0.1);
    testing::FieldProjection truth(spec);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{511.0, 0.0}, std::pair{255.5, 255.5},
                               std::pair{0.0, 511.0}, std::pair{511.0, 511.0}}) {
        double ra = 0, dc = 0, tra = 0, tdc = 0;
        ASSERT_TRUE(ast->Reductions().GetRADec(x, y, plate, ra, dc));
        ASSERT_TRUE(truth.PixelToSky(x, y, tra, tdc));
        EXPECT_NEAR((ra - tra) * std::cos(tdc / 57.29577951308232) * 3600, 0, 0.1) << x << "," << y;
        EXPECT_NEAR((dc - tdc) * 3600, 0, 0.1) << x << "," << y;
    }
}

// Which chart objects may become references: the 5-pixel margin, the
// saturated star, the catalog magnitude, the catalog and the priority.
TEST_F(Linked, WhichChartObjectsBecomeReferences) {
    testing::StarFieldSpec spec;
    spec.Width = spec.Height = 96;
    spec.Seed = 5;
    spec.FWHM = 2.0;
    // A star 5 px inside the left and the right edge, one in the middle,
    // and a saturated one.
    LoadedField f(spec, StarsAt(spec, {{5, 30, 3e4}, {91, 60, 3e4}, {48, 48, 3e4}, {30, 75, 3e6}}));
    ASSERT_EQ(f.field.Stars.size(), 4u);
    Link(*f.image, spec, spec.Width);
    ast->SetApertureDimensions(5, 5, 1, 10, true, 0, TApertureMode::amAstrometry);
    struct Case {
        const char* what;
        int star;
        int dx;  // chart X off the star's pixel
        bool ignoreSaturation;
        double mag;
        TCatalogs catalog;
        std::int32_t priority;
        bool reference;
    };
    const Case cases[] = {
        {"4 px inside the left edge", 0, -1, false, 12, TCatalogs::tcVXLSC3, 1, false},
        {"5 px inside the left edge", 0, 0, false, 12, TCatalogs::tcVXLSC3, 1, true},
        {"4 px inside the right edge", 1, 1, false, 12, TCatalogs::tcVXLSC3, 1, false},
        {"5 px inside the right edge", 1, 0, false, 12, TCatalogs::tcVXLSC3, 1, true},
        {"saturated", 3, 0, false, 12, TCatalogs::tcVXLSC3, 1, false},
        {"saturated, saturation ignored", 3, 0, true, 12, TCatalogs::tcVXLSC3, 1, true},
        {"catalog magnitude 30", 2, 0, false, 30, TCatalogs::tcVXLSC3, 1, false},
        {"catalog magnitude 29.9", 2, 0, false, 29.9, TCatalogs::tcVXLSC3, 1, true},
        {"a catalog of reference stars", 2, 0, false, 12, TCatalogs::tcCMC15, 5, true},
        {"priority 0", 2, 0, false, 12, TCatalogs::tcVXLSC3, 0, false},
        {"priority 6", 2, 0, false, 12, TCatalogs::tcVXLSC3, 6, false},
        {"a star of the bright-star table", 2, 0, false, 12, TCatalogs::tcMag7, 1, false},
        {"a deep-sky object", 2, 0, false, 12, TCatalogs::tcDeepSky, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::TruthStar& t = f.field.Stars[static_cast<std::size_t>(c.star)];
        TChartObj co = CatalogStar(t, static_cast<std::int32_t>(std::lround(t.X)) + c.dx,
                                   static_cast<std::int32_t>(std::lround(t.Y)), "X", c.priority);
        co.Catalog = c.catalog;
        co.Mag = c.mag;
        chart->ClearChartList();
        chart->AppendToChartList(co);
        chart->SetChartBrightest({{1, 1}, {20, 20}, {40, 40}});
        ast->IgnoreSaturation = c.ignoreSaturation;
        std::string msg;
        ASSERT_TRUE(ast->AutoAstrometry(msg));
        EXPECT_EQ(ast->RefStarsList().size(), c.reference ? 1u : 0u);
        EXPECT_EQ(ast->Reductions().AstrometryRecord().Stars.size(), c.reference ? 1u : 0u);
        EXPECT_EQ(msg, "Unable to compute reference slope/intercept");
    }
}

TEST_F(Linked, CollectionLimitsAndTooFewReferences) {
    testing::StarFieldSpec spec;
    spec.Width = spec.Height = 96;
    spec.Seed = 6;
    LoadedField f(spec, StarsAt(spec, {{30, 30, 5e4}, {65, 30, 5e4}, {30, 65, 5e4}, {65, 65, 5e4}}));
    ASSERT_EQ(f.field.Stars.size(), 4u);
    Link(*f.image, spec, spec.Width);
    auto on = [&f](int i, const std::string& name, std::int32_t priority) {
        const testing::TruthStar& t = f.field.Stars[static_cast<std::size_t>(i)];
        return CatalogStar(t, static_cast<std::int32_t>(std::lround(t.X)),
                           static_cast<std::int32_t>(std::lround(t.Y)), name, priority);
    };

    // Fewer than 3 brightest chart points: nothing is collected, the last
    // collection is gone and the message stays.
    ast->RefStarsList().resize(5);
    ast->AAChartList().resize(5);
    chart->AppendToChartList(on(0, "A", 1));
    chart->SetChartBrightest({{1, 1}, {20, 20}});
    std::string msg = "before";
    EXPECT_FALSE(ast->AutoAstrometry(msg));
    EXPECT_EQ(msg, "before");
    EXPECT_TRUE(ast->RefStarsList().empty());
    EXPECT_TRUE(ast->AAChartList().empty());

    // The 75th reference ends the collection, with priorities still to come.
    chart->ClearChartList();
    chart->AppendToChartList(on(1, "LATE", 2));
    for (int i = 0; i < 80; ++i) chart->AppendToChartList(on(i % 3, "P" + std::to_string(i), 1));
    chart->SetChartBrightest({{1, 1}, {20, 20}, {40, 40}});
    ASSERT_TRUE(ast->AutoAstrometry(msg));
    ASSERT_EQ(ast->RefStarsList().size(), 75u);
    EXPECT_EQ(ast->RefStarsList().back().Name, "P74");
    EXPECT_EQ(test::V(ast->Reductions().AstrometryRecord().Obs.NumStars), 75);
    EXPECT_EQ(msg.substr(0, 9), " Refs: 75");

    // Three references: no zero point, but the three stay collected.
    chart->ClearChartList();
    for (int i = 0; i < 3; ++i) chart->AppendToChartList(on(i, "T" + std::to_string(i), 1));
    ast->RefZero = 7;
    ASSERT_TRUE(ast->AutoAstrometry(msg));
    EXPECT_EQ(msg, "Unable to compute reference slope/intercept");
    EXPECT_EQ(ast->RefStarsList().size(), 3u);
    EXPECT_EQ(ast->Reductions().AstrometryRecord().Stars.size(), 3u);
    EXPECT_EQ(ast->RefZero, 7) << "no zero point was computed";

    // Four references whose zero point is 12.3456 with a scatter of 0.0123:
    // the catalog magnitudes are set from a first measurement.
    chart->ClearChartList();
    for (int i = 0; i < 4; ++i) chart->AppendToChartList(on(i, "F" + std::to_string(i), 1));
    ASSERT_TRUE(ast->AutoAstrometry(msg));
    ASSERT_EQ(ast->RefStarsList().size(), 4u);
    const double a = 0.0123 * std::sqrt(3.0 / 4.0);
    for (int i = 0; i < 4; ++i) {
        TChartObj co = on(i, "F" + std::to_string(i), 1);
        co.Mag = ast->RefStarsList()[static_cast<std::size_t>(i)].InstMag + 12.3456 + (i % 2 ? -a : a);
        chart->EditChartObjectRecord(i, co);
    }
    ASSERT_TRUE(ast->AutoAstrometry(msg));
    EXPECT_NEAR(ast->RefZero, 12.3456, 1e-9);
    EXPECT_NEAR(ast->RefCorr, 0.0123, 1e-9);
    EXPECT_EQ(msg, " Refs:  4   Offset: 12.35   SD: 0.012");
    for (const TRefStarData& r : ast->RefStarsList()) EXPECT_NEAR(std::fabs(r.MagRes), a, 1e-9);
    EXPECT_NEAR(PhotoResidualsSD, 2 * a / std::sqrt(3.0), 1e-9);
}

// The reference numbers a collection writes on a shown chart appear: the
// chart asks for a repaint, which the next turn of the event loop delivers.
TEST_F(Linked, CollectedReferenceNumbersAskForARepaint) {
    testing::StarFieldSpec spec;
    spec.Width = spec.Height = 96;
    spec.Seed = 7;
    LoadedField f(spec, StarsAt(spec, {{30, 30, 5e4}, {65, 30, 5e4}, {30, 65, 5e4}, {65, 65, 5e4}}));
    ASSERT_EQ(f.field.Stars.size(), 4u);
    Link(*f.image, spec, spec.Width);
    ui::TPictureControl chartPicture(nullptr);
    ui::TIndexedBitmap picture;
    picture.SetSize(96, 96);
    chartPicture.SetPicture(picture);
    chartPicture.SetBounds(0, 0, 96, 96);
    chart->SetChartImage(&chartPicture);
    ChartOnImage(f);
    chart->SetChartBrightest({{1, 1}, {20, 20}, {40, 40}});
    ast->DrawBoxes = true;
    ast->DoAstrometry = true;

    auto whitePixels = [&chartPicture] {
        const QImage img = chartPicture.Surface().Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        return n;
    };
    ASSERT_EQ(whitePixels(), 0);
    QWidget* widget = chartPicture.Widget();
    widget->show();
    QCoreApplication::processEvents();
    vxl::testing::PaintCounter counter(widget);
    QCoreApplication::processEvents();
    ASSERT_EQ(counter.count, 0) << "nothing pending before the collection";
    std::string msg;
    ASSERT_TRUE(ast->AutoAstrometry(msg));
    ASSERT_EQ(ast->AstrometryApertures.size(), 4u);
    ASSERT_GT(whitePixels(), 0) << "the numbers were written";
    QCoreApplication::processEvents();
    EXPECT_GE(counter.count, 1);
}

// ------------------------------------------------------------ zero point

// References whose offsets Mag - InstMag are 12 + the given deviations.
std::vector<TRefStarData> Offsets(const std::vector<double>& dev) {
    std::vector<TRefStarData> out;
    for (double d : dev) {
        TRefStarData r;
        r.Use = true;
        r.InstMag = -8.0;
        r.Mag = 4.0 + d;
        out.push_back(r);
    }
    return out;
}

TEST(ReferenceZeroPoint, OutliersTakenOutOneAtATime) {
    struct Case {
        const char* what;
        std::vector<double> dev;
        std::int32_t count;
        std::vector<std::size_t> removed;
    };
    const std::vector<double> ten = {0.01, -0.01, 0.02, -0.02, 0.0, 0.01, -0.01, 0.02, -0.02, 0.0};
    auto with = [&ten](std::vector<double> extra) {
        std::vector<double> v = ten;
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    const Case cases[] = {
        {"two", {0.5, 0.0}, 0, {}},
        {"nine with a wide scatter: none removed", {0.5, -0.5, 0.3, -0.3, 0.1, -0.1, 0.4, -0.4, 0.0}, 9, {}},
        {"ten within the scatter allowed", ten, 10, {}},
        {"two outliers among ten", with({0.6, -0.3}), 10, {10, 11}},
        // Every residual within MaxMIRSD and yet a scatter beyond it: the
        // round that removes nothing ends the loop.
        {"scatter beyond MaxMIRSD, no residual beyond it",
         {0.049, -0.049, 0.049, -0.049, 0.049, -0.049, 0.049, -0.049, 0.049, -0.049}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
        ast->RefStarsList() = Offsets(c.dev);
        EXPECT_EQ(ast->ComputeRefValues(), c.count);
        EXPECT_EQ(ast->RefCount, c.count);
        for (std::size_t i = 0; i < c.dev.size(); ++i) {
            const bool removed = std::find(c.removed.begin(), c.removed.end(), i) != c.removed.end();
            EXPECT_EQ(ast->RefStarsList()[i].Use, !removed) << i;
        }
        if (c.count > 0) {
            EXPECT_NEAR(ast->RefZero, 12.0, 0.01);
        }
    }
}

TEST(ReferenceZeroPoint, OffsetScatterAndResidualScatter) {
    auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ast->RefStarsList() = Offsets({0.1, -0.1, 0.3});
    EXPECT_EQ(ast->ComputeOffsetAndSD(), 3);
    EXPECT_NEAR(ast->RefZero, 12.1, 1e-12);
    EXPECT_NEAR(ast->RefCorr, 0.2, 1e-12);
    EXPECT_EQ(ast->RefSlope, 1.0);
    EXPECT_NEAR(ast->ComputeObjectMag(-8.0), 4.1, 1e-12);
    // Fewer than three in use: no zero point at all.
    ast->RefStarsList()[2].Use = false;
    EXPECT_EQ(ast->ComputeOffsetAndSD(), 0);
    EXPECT_EQ(ast->RefZero, 0.0);
    EXPECT_EQ(ast->ComputeObjectMag(-8.0), 99.99);

    // The scatter of the residuals of the references in use; 0.05 with
    // fewer than two.
    struct Case {
        std::vector<double> res;
        std::vector<bool> use;
        double sd;
    };
    const Case cases[] = {
        {{0.3}, {true}, 0.05},
        {{0.3, 0.1}, {true, false}, 0.05},
        {{}, {}, 0.05},
        {{0.3, 0.1}, {true, true}, std::sqrt(0.02)},
        {{-0.1, 0.1, 0.0, 5.0}, {true, true, true, false}, 0.1},
    };
    for (const Case& c : cases) {
        ast->RefStarsList().clear();
        for (std::size_t i = 0; i < c.res.size(); ++i) {
            TRefStarData r;
            r.Use = c.use[i];
            r.MagRes = c.res[i];
            ast->RefStarsList().push_back(r);
        }
        ast->ComputePhotoResidualsSD();
        EXPECT_NEAR(PhotoResidualsSD, c.sd, 1e-12);
    }
}

// ------------------------------------------------------------ cleaning

// Twelve reference stars of an exact gnomonic plate (1.5"/px unless told
// otherwise, 9 um pixels, about RA 150, Dec 20), star k moved on the sky by
// Off[k] arc seconds in Dec.
void PlateStars(TAstrometricReductions& red, const std::vector<double>& off, double arcsecPerPixel = 1.5) {
    TAstrometryRecord& rec = red.AstrometryRecord();
    rec.Obs.ImageCenterRA = 150.0;
    rec.Obs.ImageCenterDC = 20.0;
    rec.Obs.MeasuredFL = static_cast<std::int32_t>(std::lround(9e-3 * kArcsecPerRadian / arcsecPerPixel));
    rec.Obs.ObsDate = 45350.9;
    const double A0 = 150.0 / 57.29577951308232, D0 = 20.0 / 57.29577951308232;
    const double s = arcsecPerPixel / kArcsecPerRadian;
    std::vector<TAstrometryStar> stars;
    for (int k = 0; k < 12; ++k) {
        TAstrometryStar st;
        st.Use = true;
        st.X = 40.0 + 37.0 * (k % 4) + 5.0 * k;
        st.Y = 30.0 + 90.0 * (k / 4) + 3.0 * (k % 3);
        const double xi = -(st.X - 256) * s, eta = -(st.Y - 256) * s + off[static_cast<std::size_t>(k)] / kArcsecPerRadian;
        const double q = std::cos(D0) - eta * std::sin(D0);
        st.RA = (A0 + std::atan2(xi, q)) * 57.29577951308232;
        st.DC = std::atan((std::sin(D0) + eta * std::cos(D0)) / std::hypot(xi, q)) * 57.29577951308232;
        st.Name1 = "R" + std::to_string(k);
        stars.push_back(st);
    }
    red.SetStars(stars);
    red.UpdateArray();
}

TEST(ReferenceCleaning, BadResidualsSwitchedOff) {
    struct Case {
        const char* what;
        std::vector<double> off;
        std::vector<bool> use;  // after the cleaning
    };
    std::vector<double> clean(12, 0.0);
    std::vector<double> one = clean;
    one[5] = 2.0;
    std::vector<double> two = clean;
    two[3] = 1.5;
    two[9] = -3.0;
    // The worse one first: the last star is still looked at after it.
    std::vector<double> last = clean;
    last[3] = 3.0;
    last[11] = 1.5;
    // A star 400" off keeps a residual beyond 90" and is never chosen; the
    // rule takes out the good stars its pull spoils, down to ten.
    std::vector<double> far = clean;
    far[7] = -400.0;
    std::vector<bool> all(12, true);
    auto without = [&all](std::vector<std::size_t> idx) {
        std::vector<bool> u = all;
        for (std::size_t i : idx) u[i] = false;
        return u;
    };
    const Case cases[] = {
        {"all below CleanLevel", clean, all},
        {"one bad star", one, without({5})},
        {"two bad stars", two, without({3, 9})},
        {"the last star bad after another", last, without({3, 11})},
    };
    for (const Case& c : cases) {
        for (int rule = 1; rule <= 2; ++rule) {
            SCOPED_TRACE(std::string(c.what) + ", rule " + std::to_string(rule));
            auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
            PlateStars(ast->Reductions(), c.off);
            if (rule == 1) ast->CleanBadResiduals1();
            else ast->CleanBadResiduals2();
            const TAstrometryRecord& rec = ast->Reductions().AstrometryRecord();
            for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(rec.Stars[i].Use, c.use[i]) << i;
            EXPECT_LT(std::fabs(rec.Obs.RMSDC), 0.01);
        }
    }
    for (int rule = 1; rule <= 2; ++rule) {
        SCOPED_TRACE("a star 400\" off, rule " + std::to_string(rule));
        auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
        PlateStars(ast->Reductions(), far);
        const auto clean = [&ast, rule] {
            if (rule == 1) ast->CleanBadResiduals1();
            else ast->CleanBadResiduals2();
        };
        const auto used = [&ast] {
            int n = 0;
            for (const auto& s : ast->Reductions().AstrometryRecord().Stars) n += s.Use ? 1 : 0;
            return n;
        };
        clean();
        const TAstrometryRecord& rec = ast->Reductions().AstrometryRecord();
        EXPECT_TRUE(rec.Stars[7].Use);
        EXPECT_GE(std::fabs(rec.Stars[7].DCResidual), 90.0);
        EXPECT_EQ(used(), 9);
        // Cleaned again (a plate solved again after the chart moved): the
        // count is of the references in use, so one more goes at most,
        // not as many as the record holds beyond ten.
        clean();
        EXPECT_EQ(used(), 8);
    }
    // No stars: nothing happens.
    auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ast->CleanBadResiduals1();
    ast->CleanBadResiduals2();
    EXPECT_TRUE(ast->Reductions().AstrometryRecord().Stars.empty());
}

// On coarse pixels the centroids of good stars scatter by more than
// CleanLevel (0.25"): at 4.5"/px a scatter of half an arc second is a
// tenth of a pixel. Such stars stay in the plate (switched off one after
// another they would leave nine); a star a quarter pixel and more from its
// place is still taken out, and at 1.5"/px the same scatter still counts.
TEST(ReferenceCleaning, CentroidScatterOfCoarsePixelsStays) {
    const std::vector<double> scatter = {0.5, -0.6, 0.4, -0.3, 0.6, -0.5, 0.3, -0.4, 0.55, -0.45, 0.35, -0.6};
    std::vector<double> oneOff = scatter;
    oneOff[6] = 3.0;
    std::vector<bool> all(12, true);
    std::vector<bool> but6 = all;
    but6[6] = false;
    struct Case {
        const char* what;
        double arcsecPerPixel;
        const std::vector<double>& off;
        const std::vector<bool>* use;  // after the cleaning; null: nine left
    };
    const Case cases[] = {
        {"4.5\"/px, scatter of 0.6\"", 4.5, scatter, &all},
        {"5\"/px, one star 0.6 px off", 5.0, oneOff, &but6},
        {"4\"/px, one star 0.75 px off", 4.0, oneOff, &but6},
        {"1.5\"/px, scatter of 0.6\"", 1.5, scatter, nullptr},
    };
    for (const Case& c : cases) {
        for (int rule = 1; rule <= 2; ++rule) {
            SCOPED_TRACE(std::string(c.what) + ", rule " + std::to_string(rule));
            auto ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
            PlateStars(ast->Reductions(), c.off, c.arcsecPerPixel);
            if (rule == 1) ast->CleanBadResiduals1();
            else ast->CleanBadResiduals2();
            const TAstrometryRecord& rec = ast->Reductions().AstrometryRecord();
            int used = 0;
            for (std::size_t i = 0; i < 12; ++i) {
                used += rec.Stars[i].Use ? 1 : 0;
                if (c.use) {
                    EXPECT_EQ(rec.Stars[i].Use, (*c.use)[i]) << i;
                }
            }
            if (!c.use) {
                EXPECT_EQ(used, 9);
            }
            EXPECT_TRUE(ast->Reductions().ReductionsConsts().Found);
        }
    }
}

// ------------------------------------------------------------ after a triangle match

TEST_F(Linked, TriangleMatchLaysTheChartOnTheImage) {
    testing::StarFieldSpec spec;
    spec.Seed = 21;
    const std::vector<testing::SkyStar> list = testing::RandomStarList(spec, 20, 2e4, 4e5, 25, 20);
    LoadedField f(spec, list);
    const double trueFL = 9.0 / 1000 / (spec.ArcsecPerPixel / kArcsecPerRadian);
    struct Case {
        double scale, rotAng;
        TPointF offset;
        std::int32_t pixelsPerSide;
    };
    const Case cases[] = {
        {1.0, 0.0, {-30, 20}, 512}, {0.9, 37.0, {-120, 60}, 512}, {1.1, 37.0, {40, -210}, 512},
        {0.8, 181.5, {-400, -380}, 512},
        // A chart larger than the image: its middle lies on the image's.
        {1.25, 300.0, {15, 5}, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " turn " + std::to_string(c.rotAng) + " chart " +
                     std::to_string(c.pixelsPerSide));
        Link(*f.image, spec, c.pixelsPerSide);
        // A smaller measuring circle keeps the test quick.
        ast->SetApertureDimensions(9, 9, 2, 6, true, 0, TApertureMode::amAstrometry);
        chart->SetDegreesPerSide(c.pixelsPerSide * c.scale * spec.ArcsecPerPixel / 3600.0);
        const double dps = chart->DegreesPerSide();
        const MatchedChart m = LayChart(*chart, f, c.scale, c.rotAng, c.offset);
        ASSERT_EQ(m.refs.size(), f.field.Stars.size());
        auto scratch = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        scratch->ClearChartList();
        scratch->Assign(chart.get());
        const TChartObj first = *chart->ChartList()[0], last = *chart->ChartList().back();
        std::string msg;
        ASSERT_TRUE(ast->AutoAstrometryEx(*scratch, m.refs, dps, c.scale, c.rotAng, c.offset, msg));
        EXPECT_TRUE(shown.empty());
        const std::size_t n = f.field.Stars.size();
        EXPECT_EQ(msg.rfind(" Refs: " + std::to_string(n) + "   Offset: ", 0), 0u) << msg;

        // Every chart object lies on its star: chart X = image X + MidX -
        // ImageWidth div 2.
        const std::int32_t dx = chart->MidX() - spec.Width / 2, dy = chart->MidY() - spec.Height / 2;
        ASSERT_EQ(chart->ChartList().size(), n);
        double worst = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const TChartObj& co = *chart->ChartList()[i];
            const testing::TruthStar& t = f.field.Stars[i];
            worst = std::max(worst, std::hypot(co.X - dx - t.X, co.Y - dy - t.Y));
        }
        EXPECT_LT(worst, 1.2);
        // The chart's middle went where the transform takes it.
        const TPointF mid = m.transform.Apply({static_cast<float>(chart->MidX()), static_cast<float>(chart->MidY())});
        EXPECT_NEAR(chart->XC(), mid.X + dx, 0.51);
        EXPECT_NEAR(chart->YC(), mid.Y + dy, 0.51);
        EXPECT_EQ(chart->TranslateX(), chart->XC() - chart->MidX());

        // The chart takes the image's scale; the angle is the match's.
        EXPECT_NEAR(chart->DegreesPerSide(), dps / c.scale, 1e-12);
        EXPECT_EQ(chart->LastChartAngle(), c.rotAng);
        // The chart was turned by LastChartAngle in the sense of RotateChart
        // (and of the chart's Rotation): a chart built again with it lies
        // the same way.
        {
            const double a = c.rotAng / 57.29577951308232;
            const double bx = last.X - first.X, by = last.Y - first.Y;
            const TChartObj& f1 = *chart->ChartList()[0];
            const TChartObj& l1 = *chart->ChartList().back();
            const double before = std::atan2(bx * std::sin(a) + by * std::cos(a), bx * std::cos(a) - by * std::sin(a));
            const double after = std::atan2(double(l1.Y - f1.Y), double(l1.X - f1.X));
            EXPECT_NEAR(std::remainder(after - before, 2 * 3.141592653589793), 0, 0.01);
        }
        EXPECT_EQ(ast->ImageRotationAngle, c.rotAng);
        EXPECT_EQ(ast->Reductions().ImageAngle, c.rotAng);
        if (c.pixelsPerSide == spec.Width) {
            EXPECT_NEAR(ast->Reductions().AstrometryRecord().Obs.MeasuredFL, trueFL, 0.001 * trueFL);
            EXPECT_NEAR(ast->Reductions().ImageScaleX * 3600, spec.ArcsecPerPixel, 1e-9);
            EXPECT_NEAR(ast->Reductions().ImageScaleY * 3600, spec.ArcsecPerPixel, 1e-9);
        }

        // References: the plate stars at the extracted places, the
        // photometric ones at the centroids, the apertures at the stars and
        // the kept chart objects where they lie on the chart.
        const TAstrometryRecord& rec = ast->Reductions().AstrometryRecord();
        ASSERT_EQ(rec.Stars.size(), n);
        ASSERT_EQ(ast->RefStarsList().size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const TRefMatch& r = m.refs[i];
            EXPECT_EQ(test::V(rec.Stars[i].X), test::V(r.ImgStar.X));
            EXPECT_EQ(test::V(rec.Stars[i].Y), test::V(r.ImgStar.Y));
            EXPECT_EQ(rec.Stars[i].IMag, test::V(r.ImgStar.Mag));
            EXPECT_NEAR(ast->RefStarsList()[i].X, r.ImgStar.X, 0.1);
            EXPECT_NEAR(ast->RefStarsList()[i].Y, r.ImgStar.Y, 0.1);
            EXPECT_EQ(test::V(ast->AstrometryApertures[i].X), std::lround(r.ImgStar.X));
            EXPECT_EQ(test::V(ast->AstrometryApertures[i].CObjX), test::V(ast->AAChartList()[i].X));
            EXPECT_EQ(test::V(ast->AAChartList()[i].X), test::V(chart->ChartList()[i]->X));
            EXPECT_EQ(test::V(ast->AAChartList()[i].Y), test::V(chart->ChartList()[i]->Y));
        }
        EXPECT_EQ(ast->MinSNR, 1.9);
    }
}

// The settings the alignment divides by or draws on: without them the
// collection refuses with a message naming what is missing, and nothing
// changes.
TEST_F(Linked, TriangleMatchRefusedWithoutTheSettingsItNeeds) {
    testing::StarFieldSpec spec;
    spec.Width = spec.Height = 64;
    LoadedField f(spec, StarsAt(spec, {{20, 20, 5e4}, {40, 40, 5e4}}));
    auto empty = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    struct Case {
        const char* what;
        std::function<void(Linked&)> spoil;
        const char* named;
    };
    const Case cases[] = {
        {"no field width", [](Linked& t) { t.ast->FieldOfViewH = 0; }, "field in pixels"},
        {"no field height", [](Linked& t) { t.ast->FieldOfViewV = 0; }, "field in pixels"},
        {"no horizontal image scale", [](Linked& t) { t.ast->ImageScaleH = 0; }, "image scales"},
        {"no vertical image scale", [](Linked& t) { t.ast->ImageScaleV = 0; }, "image scales"},
        {"no pixel size", [](Linked& t) { t.chart->SetHPixelSize(0); }, "pixel size"},
        {"no chart middle X", [](Linked& t) { t.chart->SetMidX(0); }, "MidX"},
        {"no chart middle Y", [](Linked& t) { t.chart->SetMidY(0); }, "MidY"},
        {"no chart picture", [](Linked& t) { t.chart->SetChartImage(nullptr); }, "picture"},
        {"no image", [](Linked& t) { t.ast->SetCCDImage(nullptr); }, "no image"},
        {"an image without pixels", [&empty](Linked& t) { t.ast->SetCCDImage(empty.get()); }, "no image"},
        {"no chart", [](Linked& t) { t.ast->SetChartBuilder(nullptr); }, "no chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link(*f.image, spec, spec.Width);
        chart->ClearChartList();
        chart->AppendToChartList(CatalogStar(f.field.Stars[0], 20, 20, "A"));
        c.spoil(*this);
        auto scratch = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        scratch->Assign(chart.get());
        ast->RefStarsList().resize(2);
        const double dps = chart->DegreesPerSide();
        shown.clear();
        std::string msg = "before";
        EXPECT_FALSE(ast->AutoAstrometryEx(*scratch, {}, dps, 1.1, 37.0, TPointF{5, 5}, msg));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.named), std::string::npos) << shown[0];
        EXPECT_EQ(msg, "before");
        EXPECT_EQ(ast->RefStarsList().size(), 2u);
        EXPECT_EQ(chart->DegreesPerSide(), dps);
        EXPECT_EQ(std::int32_t{chart->ChartList()[0]->X}, 20);
    }
    // A transform that is no transform.
    for (const double scale : {0.0, -1.0, std::nan("")}) {
        Link(*f.image, spec, spec.Width);
        auto scratch = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        scratch->Assign(chart.get());
        shown.clear();
        std::string msg;
        EXPECT_FALSE(ast->AutoAstrometryEx(*scratch, {}, 1, scale, 0.0, TPointF{}, msg));
        EXPECT_EQ(shown.size(), 1u);
    }
}



// ------------------------------------------------------------ O-C

// A minor planet whose elements the linked ephemeris holds, imaged 2" east
// and 1.5" south of its computed place: references collected from the image
// and its chart, the target measured where it lies, the plate solved with
// O-C. Then the whole automatic route: a field of catalog stars about that
// place with the target in no catalog, its stars extracted, a chart built
// from the catalog and laid on the image by triangles.
TEST_F(Linked, ObservedMinusComputedOfAMovingTarget) {
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    eph->SetPJ2000FileName(test::EphemerisFixture("ref_pj2000_2025.dat"));
    std::vector<std::string> ephMessages;
    eph->OnMessage = [&ephMessages](const std::string& text) { ephMessages.push_back(text); };
    eph->SetLatitude(32.9);
    eph->SetLongitude(-105.5);
    eph->SetElevation(2200);
    TOrbitalElements eros;
    for (const auto& row : test::ReadFixtureRows("ref_asteroids.txt"))
        if (row[0] == "elements" && row[1] == "Eros") eros = test::ElementsOfRow(row);
    ASSERT_GT(eros.SMAxis, 0);
    eros.Name = "Eros";
    eph->SetElements(eros);

    testing::StarFieldSpec spec;
    spec.Width = spec.Height = 384;
    spec.Seed = 31;
    spec.DateObs = "2025-06-20T15:50:00";
    spec.Exposure = 30;
    // Where the ephemeris puts the target at the image's time.
    {
        LoadedField dated(spec, {});
        TAstrometricReductions where;
        where.SetEphemeris(eph.get());
        TAstrometryRecord ar;
        ar.Obs.AstName = "Eros";
        ar.Obs.ObsDate = dated.image->ImageDateTime() - ast->UTDays;
        ar.Obs.ComputedRA = -1;
        where.ComputeObjPos(ar);
        ASSERT_GE(test::V(ar.Obs.ComputedRA), 0) << "no computed place";
        spec.RACentre = ar.Obs.ComputedRA;
        spec.DecCentre = ar.Obs.ComputedDC;
    }
    const double eastArcsec = 2.0, northArcsec = -1.5;
    testing::SkyStar target;
    target.RA = spec.RACentre + eastArcsec / 3600 / std::cos(spec.DecCentre / 57.29577951308232);
    target.Dec = spec.DecCentre + northArcsec / 3600;
    target.Flux = 1e5;
    std::vector<testing::SkyStar> stars;
    {
        testing::FieldProjection projection(spec);
        for (const testing::SkyStar& s : testing::RandomStarList(spec, 16, 3e4, 5e5, 30, 20)) {
            double x = 0, y = 0;
            ASSERT_TRUE(projection.SkyToPixel(s.RA, s.Dec, x, y));
            if (std::hypot(x - 191.5, y - 191.5) > 25) stars.push_back(s);
        }
    }
    const std::size_t references = stars.size();
    stars.push_back(target);
    LoadedField f(spec, stars);
    ASSERT_EQ(f.field.Stars.size(), references + 1);

    Link(*f.image, spec, spec.Width);
    ast->SetEphemeris(eph.get());
    ChartOnImage(f);
    chart->ChartList().pop_back();  // the target is no catalog star
    TakeBrightest();
    std::string msg;
    ASSERT_TRUE(ast->AutoAstrometry(msg));
    ASSERT_EQ(ast->RefStarsList().size(), references);

    // The observation as the alignment sets it up, the target measured.
    TAstrometryObservation& obs = ast->Reductions().AstrometryRecord().Obs;
    obs.AstName = "Eros";
    obs.ObsDate = f.image->ImageDateTime() - ast->UTDays;
    obs.MeasuredFL = 1238;
    obs.ImageCenterRA = spec.RACentre;
    obs.ImageCenterDC = spec.DecCentre;
    const testing::TruthStar& t = f.field.Stars.back();
    ASSERT_TRUE(ast->GetBestCentroid(static_cast<std::int32_t>(std::lround(t.X)),
                                     static_cast<std::int32_t>(std::lround(t.Y)), f.image.get(), false, 2,
                                     TApertureMode::amTarget));
    obs.XPos = ast->CentroidData.XCentroid;
    obs.YPos = ast->CentroidData.YCentroid;
    ast->Reductions().UpdateArray();
    ast->CleanBadResiduals2();
    ASSERT_TRUE(ast->Reductions().ReductionsConsts().Found);
    const auto expectOC = [&](const TAstrometryObservation& o, const std::string& route) {
        SCOPED_TRACE(route);
        EXPECT_NEAR(test::V(o.ComputedRA), spec.RACentre, 1e-7);
        EXPECT_NEAR(test::V(o.ComputedDC), spec.DecCentre, 1e-7);
        EXPECT_NEAR(test::V(o.MCRA), eastArcsec, 0.5);
        EXPECT_NEAR(test::V(o.MCDC), northArcsec, 0.5);
        RecordProperty("mcra" + route, std::to_string(o.MCRA));
        RecordProperty("mcdc" + route, std::to_string(o.MCDC));
    };
    expectOC(obs, "");

    testing::SkyFieldSpec skySpec;
    skySpec.Seed = 32;
    skySpec.RACentre = spec.RACentre;
    skySpec.DecCentre = spec.DecCentre;
    skySpec.RotationDeg = 24;
    skySpec.FocalLengthFactor = 1.05;
    skySpec.DateObs = spec.DateObs;
    skySpec.Exposure = spec.Exposure;
    skySpec.Uncatalogued = {target};
    testing::SyntheticSky sky(skySpec);
    ASSERT_EQ(sky.Error(), "");
    TAstrometry& matched = sky.Ast();
    matched.SetEphemeris(eph.get());
    matched.Reductions().AstrometryRecord().Obs.AstName = "Eros";
    ASSERT_TRUE(matched.MatchChartToStarsEx());
    TAstrometryObservation& found = matched.Reductions().AstrometryRecord().Obs;
    double tx = 0, ty = 0;
    ASSERT_TRUE(sky.TruthPixel(target.RA, target.Dec, tx, ty));
    ASSERT_TRUE(matched.GetBestCentroid(static_cast<std::int32_t>(std::lround(tx)),
                                      static_cast<std::int32_t>(std::lround(ty)), &sky.Image(), false, 2,
                                      TApertureMode::amTarget));
    found.XPos = matched.CentroidData.XCentroid;
    found.YPos = matched.CentroidData.YCentroid;
    matched.Reductions().UpdateArray();
    expectOC(found, "_matched");
    EXPECT_TRUE(ephMessages.empty());
}
}  // namespace
}  // namespace vxl
