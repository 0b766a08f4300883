#pragma once
// Synthetic star fields loaded into an image component, charts laid on them
// and the astrometry component linked to both, for the tests of reference
// collection and chart alignment.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogs/astrometry/astrometry.h"
#include "catalogs/astrometry/triangle_match.h"
#include "catalogs/chart_builder.h"
#include "foundation/message_dialogs.h"
#include "images/ccd_image.h"
#include "platform/ui/component.h"
#include "platform/ui/image_control.h"
#include "tests/images/star_field.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {

inline constexpr double kArcsecPerRadian = 206264.80624709636;

// A synthetic field written as FITS and loaded into an image component.
struct LoadedField {
    testing::StarFieldSpec spec;
    testing::StarField field;
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    std::string path;

    LoadedField(const testing::StarFieldSpec& s, const std::vector<testing::SkyStar>& stars) : spec(s) {
        static std::atomic<int> counter{0};
        path = (std::filesystem::temp_directory_path() /
                ("vxl-refs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".fits"))
                   .string();
        field = testing::MakeStarField(spec, stars);
        EXPECT_TRUE(testing::WriteStarFieldFits(field, spec, path));
        image->SetFileName(path);
        EXPECT_TRUE(image->ImageLoaded()) << image->LastError();
    }
    ~LoadedField() { std::remove(path.c_str()); }
    LoadedField(const LoadedField&) = delete;
    LoadedField& operator=(const LoadedField&) = delete;
};

// Stars at given pixels of a field (sky places through the field's
// projection).
struct PixelStar {
    double X, Y, Flux;
};
inline std::vector<testing::SkyStar> StarsAt(const testing::StarFieldSpec& spec, const std::vector<PixelStar>& at) {
    testing::FieldProjection projection(spec);
    std::vector<testing::SkyStar> out;
    for (const PixelStar& p : at) {
        testing::SkyStar s;
        EXPECT_TRUE(projection.PixelToSky(p.X, p.Y, s.RA, s.Dec));
        s.Flux = p.Flux;
        out.push_back(s);
    }
    return out;
}

// A catalog star of the chart at chart pixel (X, Y).
inline TChartObj CatalogStar(const testing::TruthStar& t, std::int32_t X, std::int32_t Y, const std::string& name,
                      std::int32_t priority = 1) {
    TChartObj co{};
    co.Catalog = TCatalogs::tcVXLSC3;
    co.Priority = priority;
    co.MagBand = TMagBand::mbV;
    co.Name1 = "  " + name + " ";
    co.Name2 = "N2-" + name;
    co.RA = t.RA;
    co.DC = t.Dec;
    co.Mag = t.Mag + 25.0;
    co.ExtMag.Mags.BV = 0.61;
    co.X = X;
    co.Y = Y;
    return co;
}

// The astrometry component linked to an image and a chart of PixelsPerSide
// chart pixels whose middle is MidX, MidY, with the settings a profile gives.
struct Linked : ::testing::Test {
    bool app = (ui::testing::TestApp(), true);
    ui::TOwned<TAstrometry> ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ui::TOwned<TChartBuilder> chart = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    ui::TImage chartImage{nullptr};
    std::vector<std::string> shown;
    TScopedMessageDlgHandler answer{[this](const TMessageRequest& r) -> TMessageReply {
        shown.push_back(r.Msg);
        return mrOk;
    }};

    void Link(TCCDImage& image, const testing::StarFieldSpec& spec, std::int32_t pixelsPerSide) {
        chart->SetAllowRedraw(false);
        chart->SetPixelsPerSide(pixelsPerSide);
        chart->SetDegreesPerSide(pixelsPerSide * spec.ArcsecPerPixel / 3600.0);
        chart->SetAllowRedraw(true);
        chart->SetMidX(pixelsPerSide / 2);
        chart->SetMidY(pixelsPerSide / 2);
        chart->SetXC(pixelsPerSide / 2);
        chart->SetYC(pixelsPerSide / 2);
        chart->SetHPixelSize(9.0);
        chart->SetVPixelSize(9.0);
        chart->SetChartImage(&chartImage);
        ast->SetCCDImage(&image);
        ast->SetChartBuilder(chart.get());
        ast->FieldOfViewH = spec.Width;
        ast->FieldOfViewV = spec.Height;
        ast->ImageScaleH = spec.ArcsecPerPixel;
        ast->ImageScaleV = spec.ArcsecPerPixel;
        // The components module's detection threshold.
        ast->ThresholdConst = 0.5;
    }
    // Puts every truth star on the chart where it lies on the image (the
    // chart's middle on the image's middle), names "S1", "S2", ...
    void ChartOnImage(const LoadedField& f) {
        const std::int32_t dx = chart->MidX() - f.spec.Width / 2, dy = chart->MidY() - f.spec.Height / 2;
        chart->ClearChartList();
        for (std::size_t i = 0; i < f.field.Stars.size(); ++i) {
            const testing::TruthStar& t = f.field.Stars[i];
            chart->AppendToChartList(CatalogStar(t, static_cast<std::int32_t>(std::lround(t.X)) + dx,
                                                 static_cast<std::int32_t>(std::lround(t.Y)) + dy,
                                                 "S" + std::to_string(i + 1)));
        }
    }
    void TakeBrightest() {
        TChartBrightestArray b;
        ast->GetChartBrightest(b);
        chart->SetChartBrightest(b);
    }
};

// A chart of a field as the triangle matcher meets it: chart pixel P lies on
// image pixel Scale * turn(RotAng) * P - Offset. Truth stars become chart
// objects "S1", "S2", ... at the chart pixels that transform puts on them.
struct MatchedChart {
    TTriTransform transform;
    std::vector<TStarData> stars;
    std::vector<TRefMatch> refs;
};

inline MatchedChart LayChart(TChartBuilder& chart, const LoadedField& f, double scale, double rotAng, TPointF offset) {
    MatchedChart m;
    m.transform = TTriTransform{scale, rotAng, offset};
    const double t = rotAng / 57.29577951308232;
    chart.ClearChartList();
    for (std::size_t i = 0; i < f.field.Stars.size(); ++i) {
        const testing::TruthStar& s = f.field.Stars[i];
        const double x = (s.X + offset.X) / scale, y = (s.Y + offset.Y) / scale;
        const auto cx = static_cast<std::int32_t>(std::lround(x * std::cos(t) + y * std::sin(t)));
        const auto cy = static_cast<std::int32_t>(std::lround(-x * std::sin(t) + y * std::cos(t)));
        chart.AppendToChartList(CatalogStar(s, cx, cy, "S" + std::to_string(i + 1)));
        m.stars.push_back(TStarData{s.X, s.Y, s.Mag, 0, 0, 0});
    }
    std::vector<TChartObj> objs;
    for (const auto& o : chart.ChartList()) objs.push_back(*o);
    MatchChartToImage(objs, m.stars, m.transform, m.refs);
    return m;
}

}  // namespace vxl
