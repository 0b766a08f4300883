// Printing the chart: the picture at 300 chart pixels an inch on one page
// with a title, a legend of the deep-sky symbols and on request the table of
// the charted object's positions; or the picture saved as "tempprint.bmp".
#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/solarsystem/theory_dates.h"
#include "catalogs/chart_builder.h"
#include "foundation/angles.h"
#include "foundation/global_vars.h"
#include "foundation/st_date.h"
#include "foundation/st_date_st.h"
#include "foundation/st_strl.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/printer.h"

namespace vxl {

namespace {

std::string Cut255(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

// Pads on the left: "9.5" at width 4 gets one blank, "12.3" stays as it is, so the decimal points
// stand under each other. A longer text is not cut.
std::string RightAligned(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// The picture in black and white, as a monochrome bitmap holds it.
QImage Monochrome(const QImage& image) {
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
}

}  // namespace

// Converts chart pixels, 300 to the inch, into printer dots. At 600 dpi k is 2, the margins are
// 450 and 150, the legend unit is 60 and a picture 1200 wide prints 2400 wide. k is a whole
// number, so 400 dpi keeps the margins of 300 dpi while the picture still grows by the exact
// ratio, to 1600.
TChartPageLayout ChartPageLayout(std::int32_t Dpi, std::int32_t BitmapWidth, std::int32_t BitmapHeight) {
    TChartPageLayout l;
    const std::int32_t k = Dpi / 300;
    l.LeftMargin = 225 * k;
    l.TopMargin = 75 * k;
    l.LegendUnit = Dpi / 10;
    l.ChartWidth = static_cast<std::int32_t>(std::trunc(static_cast<double>(BitmapWidth) * Dpi / 300.0));
    l.ChartHeight = static_cast<std::int32_t>(std::trunc(static_cast<double>(BitmapHeight) * Dpi / 300.0));
    return l;
}

// Makes one text line for each usable position, up to the 16 that PrintChart has room for. The
// parts are joined with fixed gaps so that the columns line up in a fixed-width font.
std::vector<std::string> ChartEphemerisLines(const std::vector<TPositionRec>& Positions) {
    std::vector<std::string> lines;
    for (const TPositionRec& p : Positions) {
        // Written as a negation so that a JD that is not a number is skipped too. Skipped entries
        // do not count towards the 16.
        if (!(p.JD > 1)) continue;
        if (lines.size() == 16) break;
        const rtl::TDateTime dt = AJDToDateTime(p.JD);
        const std::string date = FormatDayNumber("yyyy/mm/dd", DateTimeToDayNumber(dt), false);
        const std::string ut = FormatSecondsOfDay("hh:mm:ss", DateTimeToSecondsOfDay(dt), false);
        const std::string ra = DegreesToHMSText(p.RA20, " ", false, 1, false);
        const std::string dc = DegreesToDMSText(p.DC20, " ", "+00;-00", false, 0, false);
        const std::string mag = RightAligned(rtl::FormatFloat("0.0", p.Mag), 4);
        lines.push_back(Cut255(date + "   " + ut + "   " + ra + "   " + dc + "   " + mag));
    }
    return lines;
}

// From nine lines on PrintChart fills a second column, so the heading is repeated for it. The
// limit here has to match the 8 rows used there.
std::string ChartEphemerisHeading(std::size_t LineCount) {
    const std::string nine(9, ' ');
    const std::string head = "   Date" + nine + "UT" + nine + "RA" + nine + "Dec" + std::string(5, ' ') + "Mag";
    if (LineCount < 9) return head + " ";
    return head + std::string(10, ' ') + head + "  ";
}

void TChartBuilder::PrintChart(bool DoPrint) {
    // The picture, drawn into a temporary bitmap of the chart's size.
    ui::TBitmap picture(std::max(FPixelsPerSide, 1), std::max(FPixelsPerSide, 1));
    // Clears the flag on every way out, including an exception thrown while drawing or printing.
    struct EndPrinting {
        bool& printing;
        ~EndPrinting() { printing = false; }
    } endPrinting{FPrintingChart};
    ui::Application().ProcessMessages();

    if (!DoPrint) {
        // The saved picture is drawn with the flag off, the printed one below with it on.
        FPrintingChart = false;
        DrawChartOn(picture, true);
        const std::string target = VXLUDataDir + "tempprint.bmp";
        // The picture is written under a second name and renamed once complete, so an earlier
        // tempprint.bmp stays in place if the writing fails.
        const std::string temp = target + ".part";
        // The format is named because Qt could not tell it from the ".part" ending.
        if (!Monochrome(picture.Image()).save(QString::fromStdString(temp), "BMP")) {
            std::filesystem::remove(temp);
            throw rtl::EInOutError("Cannot write " + target);
        }
        std::error_code ec;
        std::filesystem::rename(temp, target, ec);
        if (ec) {
            std::filesystem::remove(temp);
            throw rtl::EInOutError("Cannot write " + target + ": " + ec.message());
        }
        ui::Application().ProcessMessages();
        return;
    }

    ui::TPrinter& printer = ui::Printer();
    if (printer.PdfFileName.empty()) printer.PdfFileName = VXLUDataDir + "ChartPrint.pdf";
    printer.SetOrientation(ui::TPrinterOrientation::poPortrait);
    printer.BeginDoc();
    // Gives up the print job when an exception leaves the method. It is declared after BeginDoc,
    // so a job that failed to start is not aborted. The destructor also runs after a normal
    // EndDoc, so Abort must leave a finished document alone.
    struct AbortUnlessEnded {
        ui::TPrinter& p;
        ~AbortUnlessEnded() { p.Abort(); }
    } abortUnlessEnded{printer};

    const std::int32_t dpi = printer.PixelsPerInchX();
    FPrintingChart = true;
    DrawChartOn(picture, true);
    FPrintingChart = false;
    const QImage mono = Monochrome(picture.Image());

    const TChartPageLayout l = ChartPageLayout(dpi, mono.width(), mono.height());
    const std::int32_t Lm = l.LeftMargin, Tm = l.TopMargin, s = l.LegendUnit;
    const std::int32_t W = l.ChartWidth, H = l.ChartHeight;
    ui::TCanvas& c = printer.Canvas();
    printer.StretchPicture(ui::TRect{Lm, Tm, Lm + W, Tm + H}, mono);

    // Title.
    c.Font().SetName("Arial");
    c.Font().SetHeight(printer.FontHeight(12));
    c.Font().SetStyle({ui::TFontStyle::fsBold});
    c.Font().SetColor(0);
    c.Brush().Style = ui::TBrushStyle::bsClear;
    // The line step is 1.2 times the font height; the absolute value is needed because a font
    // height may be negative, -50 giving a step of 60.
    std::int32_t LH = static_cast<std::int32_t>(std::abs(rtl::Round(1.2 * c.Font().Height())));
    // The picture ends at Tm + H, so the title starts half a top margin below it: 75 dots at 600
    // dpi.
    std::int32_t y = static_cast<std::int32_t>(rtl::Round(1.5 * Tm)) + H;
    c.TextOut(Lm, y, Cut255("Chart for: " + TrimSpaceAndControls(FObjectName) + "     Chart Center: " +
                            DegreesToHMSText(FChartRACenter, " ", true, 2, false) + "  " +
                            DegreesToDMSText(FChartDCCenter, " ", "+00;-00", true, 2, false)));
    y += static_cast<std::int32_t>(rtl::Round(2.0 * LH));
    c.TextOut(Lm, y, "Legend:");

    // Legend of the deep-sky symbols.
    c.Font().SetHeight(printer.FontHeight(9));
    c.Font().SetStyle({});
    c.Pen() = ui::TPen{0, 2, ui::TPenStyle::psSolid, ui::TPenMode::pmCopy};
    c.Brush().Style = ui::TBrushStyle::bsClear;
    y += (3 * LH) / 2;
    std::int32_t x = Lm;
    // The symbols are 2 * s high and start s above y, which centres them on y.
    const std::int32_t t = y - s;
    const std::int32_t d = static_cast<std::int32_t>(rtl::Round(0.25 * s));
    struct Entry {
        const char* text;
        int symbol;
    };
    const Entry entries[] = {{"Galaxy", 1},  {"Open Clust", 2}, {"Glob Clust", 3},
                             {"Plan Neb", 4}, {"Brt Neb", 5},    {"Clust + Neb", 6}};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        switch (entries[i].symbol) {
            // Half as high as it is wide, and lowered by s / 2 to stay centred among the
            // full-height symbols.
            case 1: c.Ellipse(x, t + s / 2, x + 2 * s, t + (3 * s) / 2); break;
            case 2:
                // The pen goes back to solid at once, otherwise the symbols that follow would be
                // dotted too.
                c.Pen().Style = ui::TPenStyle::psDot;
                c.Ellipse(x, t, x + 2 * s, t + 2 * s);
                c.Pen().Style = ui::TPenStyle::psSolid;
                break;
            case 3:
                c.Ellipse(x, t, x + 2 * s, t + 2 * s);
                c.MoveTo(x, t + s);
                c.LineTo(x + 2 * s, t + s);
                c.MoveTo(x + s, t);
                c.LineTo(x + s, t + 2 * s);
                break;
            case 4:
                c.Ellipse(x, t, x + 2 * s, t + 2 * s);
                c.Ellipse(x + d, t + d, x + 2 * s - d, t + 2 * s - d);
                break;
            case 5: c.Rectangle(x, t, x + 2 * s, t + 2 * s); break;
            default:
                c.Rectangle(x, t, x + 2 * s, t + 2 * s);
                c.Ellipse(x, t, x + 2 * s, t + 2 * s);
        }
        x += 2 * s + 10;
        c.TextOut(x, t + s / 2, entries[i].text);
        // Moves on by the width of the text just written plus a gap; the last entry needs no
        // further place.
        if (i + 1 < std::size(entries)) x += c.TextWidth(entries[i].text) + 3 * s;
    }
    y = t + 2 * LH;

    // The positions, at most 16 in two columns of 8.
    if (FPrintEphemeris) {
        const std::vector<std::string> lines = ChartEphemerisLines(FPositions);
        c.Font().SetName("Courier New");
        c.Font().SetHeight(printer.FontHeight(8));
        c.Font().SetStyle({ui::TFontStyle::fsUnderline});
        c.TextOut(Lm, y, ChartEphemerisHeading(lines.size()));
        // The step is worked out again because the table font is smaller than the title font that
        // the earlier value came from.
        LH = static_cast<std::int32_t>(std::abs(rtl::Round(1.25 * c.Font().Height())));
        y += LH;
        c.Font().SetStyle({});
        for (std::size_t r = 0; r < 8; ++r) {
            if (r < lines.size()) c.TextOut(Lm, y, lines[r]);
            if (lines.size() > 8 && r + 8 < lines.size())
                c.TextOut(Lm + c.TextWidth(lines[r] + "      "), y, lines[r + 8]);
            y += LH;
        }
    }

    // The frame around the picture.
    c.Pen() = ui::TPen{0, 5, ui::TPenStyle::psSolid, ui::TPenMode::pmCopy};
    // Drawn after the picture so that the lines lie on top of its edges.
    c.MoveTo(Lm, Tm);
    c.LineTo(Lm, Tm + H);
    c.LineTo(Lm + W, Tm + H);
    c.LineTo(Lm + W, Tm);
    c.MoveTo(Lm, Tm);
    c.LineTo(Lm + W, Tm);
    printer.EndDoc();
}

}  // namespace vxl
