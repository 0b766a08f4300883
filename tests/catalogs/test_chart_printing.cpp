// Printing the chart: the page layout, the ephemeris lines, a page written
// to PDF at 600 dpi and read back as pixels through pdftoppm, and the
// bitmap file of the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogs/chart_builder.h"
#include "foundation/global_vars.h"
#include "platform/ui/printer.h"
#include "tests/app/temp_folder.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::TempFolder;

TEST(ChartPrinting, PageLayoutByResolution) {
    struct Case {
        std::int32_t dpi, bitmap;
        TChartPageLayout want;
    };
    const Case cases[] = {
        {600, 2000, {450, 150, 60, 4000, 4000}},
        {300, 2000, {225, 75, 30, 2000, 2000}},
        {1200, 1000, {900, 300, 120, 4000, 4000}},
        {720, 2000, {450, 150, 72, 4800, 4800}},  // k is a whole number
        {299, 2000, {0, 0, 29, 1993, 1993}},       // below 300 dpi: no margins
        {150, 1000, {0, 0, 15, 500, 500}},
    };
    for (const Case& c : cases) {
        const TChartPageLayout l = ChartPageLayout(c.dpi, c.bitmap, c.bitmap);
        EXPECT_EQ(l.LeftMargin, c.want.LeftMargin) << c.dpi;
        EXPECT_EQ(l.TopMargin, c.want.TopMargin) << c.dpi;
        EXPECT_EQ(l.LegendUnit, c.want.LegendUnit) << c.dpi;
        EXPECT_EQ(l.ChartWidth, c.want.ChartWidth) << c.dpi;
        EXPECT_EQ(l.ChartHeight, c.want.ChartHeight) << c.dpi;
    }
}

TPositionRec Pos(double jd, double ra, double dc, double mag) {
    TPositionRec p{};
    p.JD = jd;
    p.RA20 = ra;
    p.DC20 = dc;
    p.Mag = mag;
    return p;
}

TEST(ChartPrinting, EphemerisLines) {
    // 2024-03-20 06:00 UT
    const std::vector<TPositionRec> some = {Pos(2460389.75, 187.5, -5.5125, 14.25), Pos(1.0, 10, 10, 10),
                                            Pos(0.0, 10, 10, 10), Pos(2460390.0, 0.0, 5.0, 9.04)};
    const std::vector<std::string> lines = ChartEphemerisLines(some);
    // JD of 1 or less left out; the picture's '/' is the program's date
    // separator; the magnitude rounds half away from zero.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2024-03-20   06:00:00   12 30 00.0   -05 30 45   14.3");
    EXPECT_EQ(lines[1], "2024-03-20   12:00:00   00 00 00.0   +05 00 00    9.0");
    const std::string nine(9, ' ');
    const std::string head = "   Date" + nine + "UT" + nine + "RA" + nine + "Dec     Mag";
    EXPECT_EQ(ChartEphemerisHeading(8), head + " ");
    EXPECT_EQ(ChartEphemerisHeading(9), head + std::string(10, ' ') + head + "  ");

    std::vector<TPositionRec> many;
    for (int i = 0; i < 20; ++i) many.push_back(Pos(2460390.0 + i, 10, 10, 12));
    EXPECT_EQ(ChartEphemerisLines(many).size(), 16u);
}

// The rows of a grey picture that hold dark pixels between columns x0, x1.
std::vector<int> InkedRows(const QImage& img, int x0, int x1, int y0, int y1) {
    std::vector<int> rows;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                rows.push_back(y);
                break;
            }
    return rows;
}

struct ChartToPrint {
    TempFolder dir;
    ui::TOwned<TChartBuilder> b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    std::string udata = VXLUDataDir;
    explicit ChartToPrint() {
        ui::testing::TestApp();
        VXLUDataDir = dir.Dir();
        b->SetPixelsPerSide(2000);
        b->SetDegreesPerSide(1);
        b->SetObjectName("1234 Test");
        b->SetFillStars(true);
        TChartObj star{};
        star.Catalog = TCatalogs::tcVXLSC3;
        star.Mag = 8;
        star.X = 1000;
        star.Y = 1000;
        b->AppendToChartList(star);
        std::vector<TPositionRec> positions;
        for (int i = 0; i < 20; ++i) {
            TPositionRec p{};
            p.JD = i == 3 ? 0.5 : 2460390.0 + i / 24.0;
            p.RA20 = 10;
            p.DC20 = 20;
            p.Mag = 14;
            positions.push_back(p);
        }
        b->SetPositions(positions);
    }
    ~ChartToPrint() { VXLUDataDir = udata; }

    // The page at dpi, through pdftoppm.
    QImage Page(int dpi) {
        ui::Printer().UseSystemPrinter = false;
        ui::Printer().PdfFileName = dir.Path("page.pdf");
        ui::Printer().PdfResolution = dpi;
        b->PrintChart(true);
        EXPECT_FALSE(b->PrintingChart());
        const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile '" + dir.Path("page.pdf") + "' '" +
                                dir.Path("page") + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return {};
        QImageReader reader(QString::fromStdString(dir.Path("page.pgm")));
        reader.setAllocationLimit(0);  // an A4 page at 600 dpi is larger than Qt's default limit
        return reader.read();
    }
};

TEST(ChartPrinting, PagesAt600And300Dpi) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    for (const auto& [dpi, ephemeris] : {std::pair{600, true}, std::pair{300, false}}) {
        SCOPED_TRACE(std::to_string(dpi) + (ephemeris ? " dpi with the ephemeris" : " dpi without"));
        ChartToPrint chart;
        chart.b->SetPrintEphemeris(ephemeris);
        const QImage page = chart.Page(dpi);
        ASSERT_FALSE(page.isNull());
        if (ephemeris)
            page.scaled(page.width() / 4, page.height() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .save(QString::fromStdString(std::string(VXL_BINARY_DIR) + "/chart_pictures/page.png"));
        // At 600 dpi the picture lies at (450, 150) and is 4000 pixels wide
        // and high; at 300 dpi at (225, 75), 2000 pixels. The frame is 5
        // device pixels wide on its edges.
        const int k = dpi / 300, Lm = 225 * k, Tm = 75 * k, W = 2000 * k;
        EXPECT_LT(qGray(page.pixel(Lm, Tm + W / 2)), 128);
        EXPECT_LT(qGray(page.pixel(Lm + W, Tm + W / 2)), 128);
        EXPECT_LT(qGray(page.pixel(Lm + W / 2, Tm)), 128);
        EXPECT_LT(qGray(page.pixel(Lm + W / 2, Tm + W)), 128);
        EXPECT_GT(qGray(page.pixel(Lm - 10, Tm + W / 2)), 128);
        EXPECT_GT(qGray(page.pixel(Lm + W + 10, Tm + W / 2)), 128);
        EXPECT_GT(qGray(page.pixel(Lm + W / 2, Tm - 10)), 128);
        // The star of the chart's pixel (1000, 1000), printed black.
        EXPECT_LT(qGray(page.pixel(Lm + W / 2, Tm + W / 2)), 128);
        EXPECT_GT(qGray(page.pixel(Lm + W / 4, Tm + W / 4)), 128);
        // Below the picture: the title at 1.5 x Tm plus the picture's
        // height, the legend two title lines later; the ephemeris table
        // only when asked for.
        const int titleTop = Tm * 3 / 2 + W;
        const std::vector<int> title = InkedRows(page, Lm, Lm + W, Tm + W + 10, titleTop + 60 * k);
        ASSERT_FALSE(title.empty());
        EXPECT_GE(title.front(), titleTop);
        const std::vector<int> legend = InkedRows(page, Lm, Lm + W, titleTop + 150 * k, titleTop + 300 * k);
        EXPECT_FALSE(legend.empty());
        const std::vector<int> below = InkedRows(page, Lm, Lm + W, titleTop + 300 * k, page.height());
        if (ephemeris) {
            ASSERT_FALSE(below.empty());
            // Two columns: ink on the right half of the page as well.
            EXPECT_FALSE(InkedRows(page, Lm + W * 11 / 20, Lm + W, below.front(), below.back() + 1).empty());
        } else {
            EXPECT_TRUE(below.empty()) << below.front();
        }
    }
}

// The words on the page, read back from the PDF with pdftotext: the title,
// the legend, the ephemeris heading and at most 16 positions in two columns
// of 8 (the ninth beside the first).
TEST(ChartPrinting, PageTexts) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    ChartToPrint chart;
    chart.b->SetPrintEphemeris(true);
    ui::Printer().UseSystemPrinter = false;
    ui::Printer().PdfFileName = chart.dir.Path("page.pdf");
    ui::Printer().PdfResolution = 600;
    chart.b->PrintChart(true);
    const std::string cmd =
        "pdftotext -layout '" + chart.dir.Path("page.pdf") + "' '" + chart.dir.Path("page.txt") + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(chart.dir.Path("page.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Blanks as the layout happens to place them: one between words.
        std::string words;
        std::istringstream split(line);
        for (std::string w; split >> w;) words += (words.empty() ? "" : " ") + w;
        if (!words.empty()) lines.push_back(words);
    }
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    SCOPED_TRACE(all);
    auto lineWith = [&lines](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    EXPECT_GE(lineWith("Chart for: 1234 Test Chart Center: 00 00.00 +00 00.00"), 0);
    EXPECT_GE(lineWith("Legend:"), 0);
    EXPECT_GE(lineWith("Galaxy Open Clust Glob Clust Plan Neb Brt Neb Clust + Neb"), 0);
    EXPECT_GE(lineWith("Date UT RA Dec Mag Date UT RA Dec Mag"), 0);
    // 2024-03-20 12:00 UT on, an hour apart; the fourth has no date.
    const int first = lineWith("12:00:00");
    ASSERT_GE(first, 0);
    EXPECT_EQ(lineWith("21:00:00"), first) << "the ninth line beside the first";
    EXPECT_EQ(lineWith("04:00:00"), first + 7) << "the sixteenth line beside the eighth";
    for (const char* left : {"05:00:00", "06:00:00", "07:00:00", "15:00:00"}) EXPECT_EQ(lineWith(left), -1) << left;
    EXPECT_GE(lineWith("2024-03-20 12:00:00 00 40 00.0 +20 00 00 14.0"), 0);
}

TEST(ChartPrinting, BitmapFileWithTheScreenColours) {
    ChartToPrint chart;
    std::ofstream(chart.dir.Path("tempprint.bmp")) << "an earlier one";
    chart.b->PrintChart(false);
    EXPECT_FALSE(chart.b->PrintingChart());
    const QImage bmp(QString::fromStdString(chart.dir.Path("tempprint.bmp")), "BMP");
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.width(), 2000);
    EXPECT_EQ(bmp.depth(), 1);
    // A black sky, the star white.
    EXPECT_EQ(qGray(bmp.pixel(10, 10)), 0);
    EXPECT_EQ(qGray(bmp.pixel(1000, 1000)), 255);
    EXPECT_EQ(qGray(bmp.pixel(1000 - 20, 1000)), 0);
    EXPECT_FALSE(std::filesystem::exists(chart.dir.Path("tempprint.bmp.part")));
}

TEST(ChartPrinting, NoPrinterAndNoFileFails) {
    ChartToPrint chart;
    ui::Printer().UseSystemPrinter = false;
    ui::Printer().PdfFileName = chart.dir.Path("missing/folder/page.pdf");
    EXPECT_THROW(chart.b->PrintChart(true), ui::EPrinter);
    EXPECT_FALSE(chart.b->PrintingChart());
    EXPECT_FALSE(ui::Printer().Printing());
}

}  // namespace
}  // namespace vxl
