// Drawing the chart list: the background, a symbol for every object by its
// kind (stars sized by magnitude and labelled, deep-sky objects by type,
// bodies, asteroid positions and motion), the asteroid dates, the scale bar,
// and on request the CCD and guider boxes. The same routines draw for the
// screen (the builder's colours) and for printing (black on white).
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "astro/solarsystem/theory_dates.h"
#include "catalogs/chart_builder.h"
#include "foundation/chart_projections.h"
#include "foundation/st_date.h"
#include "foundation/st_date_st.h"
#include "foundation/st_strl.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/image_control.h"
#include "platform/ui/indexed_bitmap.h"
#include "platform/ui/picture_control.h"

namespace vxl {

namespace {

using ui::TBrushStyle;
using ui::TCanvas;
using ui::TColor;
using ui::TFontStyle;
using ui::TPenMode;
using ui::TPenStyle;

// These colours hold red in the lowest byte, then green, then blue, so yellow (red and green) is
// 0x00FFFF and aqua (green and blue) is 0xFFFF00.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kMaroon = 0x000080;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kAqua = 0xFFFF00;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0;

// Keeps the three colour bytes and clears the highest one, so 0xFF00FF00 becomes 0x00FF00.
TColor Colour(std::uint32_t c) { return static_cast<TColor>(c & 0xFFFFFF); }

// A pixel from a computed value, held within the projections' limit.
std::int32_t Px(double v) {
    // The clamp comes before the rounding so that the cast cannot overflow. NaN needs its own test
    // because clamp would hand it through unchanged.
    const double lim = ChartPixelLimit;
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(rtl::Round(std::clamp(v, -lim, lim)));
}

// Sets name, height and style but not the colour, which callers set on their own.
void SetFont(TCanvas& c, const char* name, int height, ui::TFontStyles style) {
    c.Font().SetName(name);
    c.Font().SetHeight(height);
    c.Font().SetStyle(style);
}

// The bitmap a chart image control shows: a picture control's drawing
// surface or an image's bitmap; none for any other control.
ui::TBitmap* ChartBitmapOf(TChartImageControl* image) {
    // A null control fails both casts and gives null as well, so callers need only test the
    // result.
    if (auto* pc = dynamic_cast<ui::TPictureControl*>(image)) return &pc->Surface();
    if (auto* im = dynamic_cast<ui::TImage*>(image)) return &im->Picture().Bitmap();
    return nullptr;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Binned star sizes by the magnitude rounded half to even.
std::int32_t BinnedStarSize(double M) {
    if (M <= 6.0) return 30;
    // Written as a negated comparison so that NaN is caught too; Round then sees only values it
    // can hold. Ties go to the even number: 9.5 becomes 10 and gets size 10, and 12.5 becomes 12
    // and stays at size 10.
    if (!(M < 1e9)) return 0;
    switch (rtl::Round(M)) {
        case 7: case 8: case 9: return 22;
        case 10: case 11: case 12: return 10;
        case 13: case 14: return 4;
        case 15: case 16: return 2;
        default: return 0;
    }
}

}  // namespace

// ------------------------------------------------------------ texts

bool BayerNameToSymbolText(std::string& Name) {
    // Turns a spelled-out Greek letter with at most one trailing digit into the character that
    // shows that letter in the Symbol font: "Alpha2" becomes "a2", "Eta" becomes "h". The match is
    // exact and case-sensitive, so "alpha" or "Alpha12" fails. Name is trimmed even when the
    // result is false, and the digit is then still in it.
    static const std::array<const char*, 24> kNames = {
        "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta",     "Theta", "Iota", "Kappa", "Lambda", "Mu",
        "Nu",    "Xi",   "Omicron", "Pi",  "Rho",     "Sigma", "Tau",   "Upsilon", "Phi", "Chi",   "Psi",    "Omega"};
    // Parallel to kNames, entry by entry; several letters are not the Latin initial, such as q for
    // Theta, c for Chi and y for Psi. A change in one table needs the same change in the other.
    static const char kLetters[] = "abgdezhqiklmnxoprstufcyw";
    Name = TrimSpaceAndControls(Name);
    std::string rest = Name;
    std::string digit;
    if (!rest.empty() && rest.back() >= '0' && rest.back() <= '9') {
        digit = rest.substr(rest.size() - 1);
        rest.pop_back();
    }
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (rest == kNames[i]) {
            Name = std::string(1, kLetters[i]) + digit;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ sizes

std::int32_t TChartBuilder::GetStarSize(double M) const {
    static const std::vector<std::int32_t> kNarrow = {50, 48, 46, 43, 38, 35, 30, 26, 24, 21, 17,
                                                      13, 11, 9,  7,  5,  4,  3,  2,  2,  1};
    static const std::vector<std::int32_t> kMiddle = {41, 36, 32, 28, 25, 20, 17, 14, 12,
                                                      10, 12, 8,  7,  5,  3,  2,  1};
    static const std::vector<std::int32_t> kWide = {34, 30, 26, 23, 19, 14, 11, 9, 7, 5, 4, 3, 2, 1};
    // The limits lie slightly above 1 and 2 degrees, so a side that comes out of a calculation as
    // 1.0001 still uses the table for one degree.
    const std::vector<std::int32_t>& sizes =
        FDegreesPerSide <= 1.01 ? kNarrow : FDegreesPerSide <= 2.01 ? kMiddle : kWide;
    // Bin 0: M <= -0.5; bin n: M < n - 0.5; the last size for all fainter.
    if (M <= -0.5) return sizes.front();
    // On a one-degree chart M 3.2 fails the tests against 0.5, 1.5 and 2.5 and passes at n = 4
    // (3.5), which gives 38. NaN fails every comparison and ends with the last, smallest size.
    for (std::size_t n = 1; n + 1 < sizes.size(); ++n)
        if (M < static_cast<double>(n) - 0.5) return sizes[n];
    return sizes.back();
}

namespace {

// The size formula of the star symbols.
std::int32_t FormulaStarSize(double M, double maxMag, double minMag, double factor) {
    // Size grows tenfold over the span from maxMag to minMag. With limits 16 and 6 and factor 5, M
    // 11 gives r = 0.5, 5 * 3.162 rounded to 16, plus 1, so 17. M 16 gives r = 0, so 5 + 1 - 3 =
    // 3. Equal limits would divide by zero and use r = 0 instead. The clamp keeps very bright
    // values within 32 bits, and the result is at least 1.
    const double span = maxMag - minMag;
    const double r = span != 0 ? (maxMag - M) / span : 0;
    double s = rtl::Round(std::clamp(factor * std::pow(10.0, r), -1e9, 1e9)) + 1.0;
    if (r <= 0.3333) s -= 3;
    return static_cast<std::int32_t>(std::max(s, 1.0));
}

}  // namespace

// ------------------------------------------------------------ the drawing

bool TChartBuilder::SizeChartImage(bool KeepOwnPicture) {
    // True means that the control still shows the picture placed here earlier, at the right size,
    // and that it was kept. An image control is merely resized and reports false, as does a
    // missing control.
    bool own = false;
    if (auto* pc = dynamic_cast<ui::TPictureControl*>(FChartImage)) {
        const ui::TIndexedBitmap& shown = pc->Picture();
        own = KeepOwnPicture && pc->HasSurface() && !shown.Empty() && shown.Image().cacheKey() == FOwnPictureKey &&
              shown.Width() == FPixelsPerSide && shown.Height() == FPixelsPerSide;
        if (!own) {
            ui::TIndexedBitmap picture;
            picture.SetSize(FPixelsPerSide, FPixelsPerSide);
            pc->SetPicture(picture);
            // The key is read back from the control because the test above compares it with the
            // picture the control holds. A picture set by anyone else has another key and is
            // replaced on the next call.
            FOwnPictureKey = pc->Picture().Image().cacheKey();
        }
        pc->Surface();
    } else if (auto* im = dynamic_cast<ui::TImage*>(FChartImage)) {
        im->Picture().Bitmap().SetSize(FPixelsPerSide, FPixelsPerSide);
    } else if (!FChartImage) {
        return false;
    }
    FChartImage->SetBounds(FChartImage->Left(), FChartImage->Top(), FPixelsPerSide, FPixelsPerSide);
    // Until DrawChart has run again on this control, DisplayCCDBoxes refuses to draw on it.
    FChartDrawn = false;
    return own;
}

void TChartBuilder::DrawChart(bool FillTemp) { DrawChart(FChartImage, FillTemp); }

void TChartBuilder::DrawChart(TChartImageControl* AImage, bool FillTemp) {
    if (FChartList.empty() || !FAllowRedraw || !AImage) return;
    ui::TBitmap* bitmap = ChartBitmapOf(AImage);
    if (!bitmap) return;
    // The guard asks for a repaint however the drawing ends, also when a status or progress
    // handler throws.
    struct Repaint {
        TChartImageControl* image;
        ~Repaint() { image->Invalidate(); }
    } repaint{AImage};
    DrawChartOn(*bitmap, FillTemp);
    // Drawing on some other control must not set this flag, because DisplayCCDBoxes works on
    // FChartImage alone.
    if (AImage == FChartImage) FChartDrawn = true;
}

void TChartBuilder::DrawChartOn(ui::TBitmap& Bitmap, bool FillTemp) {
    if (FChartList.empty() || !FAllowRedraw) return;
    TCanvas& c = Bitmap.Canvas();
    // The drawing routines below take their canvas from this member rather than as a parameter. It
    // is valid only during this call; the guard clears it on every way out, and the routines
    // return at once when they find it null.
    FTempCanvas = &c;
    struct Release {
        ui::TCanvas*& canvas;
        ~Release() { canvas = nullptr; }
    } release{FTempCanvas};

    // The whole picture (a rectangle excludes its right column and bottom
    // row, which would otherwise keep what was there).
    const ui::TRect background{0, 0, FPixelsPerSide, FPixelsPerSide};
    if (FPrintingChart) {
        c.Brush().Color = kWhite;
        c.Brush().Style = TBrushStyle::bsSolid;
        c.FillRect(background);
        c.Pen() = ui::TPen{kBlack, 1, TPenStyle::psSolid, TPenMode::pmCopy};
        c.Brush().Color = kWhite;
        c.Brush().Style = TBrushStyle::bsSolid;
    } else {
        c.Brush().Color = Colour(FSkyColor);
        if (FillTemp) {
            // Charts are built again and again on the same picture: only what
            // was drawn on it since the last chart is cleared again.
            c.Brush().Style = TBrushStyle::bsSolid;
            c.FillBackground(background);
        } else {
            c.Brush().Style = TBrushStyle::bsClear;
        }
        c.Pen() = ui::TPen{Colour(FStarColor), 1, TPenStyle::psSolid, TPenMode::pmCopy};
        c.Brush().Color = Colour(FSkyColor);
    }

    if (FOnStatus) FOnStatus(this, "Drawing Chart");
    // Indexes, not iterators: the motion drawing lets pending events run,
    // and what they do to the list is seen here.
    for (std::size_t k = 0; k < FChartList.size(); ++k) {
        // The percentage is rounded, and only multiples of ten are reported. With 1000 objects the
        // entries 96 to 104 all report 10, while a list of three gives 0, 33 and 67 and so reports
        // only the 0.
        const std::int64_t p =
            rtl::Round(static_cast<double>(k) / static_cast<double>(FChartList.size()) * 100.0);
        if (p % 10 == 0 && FOnProgress) FOnProgress(this, static_cast<std::int32_t>(p));
        // A copy, because events run during the motion drawing may change the list and free the
        // entry.
        TChartObj co = *FChartList[k];
        switch (co.Catalog) {
            case TCatalogs::tcAstMo:
                DrawAsteroidMotion(co);
                // DrawAsteroidMotion has put the current position and magnitude into the copy;
                // they go back into the list only if the index still exists after the events.
                if (k < FChartList.size()) *FChartList[k] = co;
                break;
            case TCatalogs::tcDeepSky: DrawDeepSkyObjects(co); break;
            case TCatalogs::tcAsteroid: DrawTargetMark(co.X, co.Y); break;
            default:
                // Relies on the enumeration keeping the solar system bodies together from tcSun to
                // tcPluto. Every other catalog without a case of its own is drawn as stars.
                if (Ord(co.Catalog) >= Ord(TCatalogs::tcSun) && Ord(co.Catalog) <= Ord(TCatalogs::tcPluto))
                    DrawSolarSystemBody(co);
                else
                    DrawStars(co);
        }
    }
    // Dates and scale bar come after the loop so that no object's symbol covers them.
    if (FDrawDates) DrawAsteroidDates();
    if (FScaleType != TScaleType::stNone) DrawScaleBar();
    if (FOnProgress) FOnProgress(this, 0);
}

// ------------------------------------------------------------ stars

void TChartBuilder::DrawStars(const TChartObj& CO) {
    if (!FTempCanvas) return;
    TCanvas& c = *FTempCanvas;
    c.Pen().Width = 0;
    // Catalogs without a case below keep this white on the screen. The printing branch names black
    // itself and does not use the variable.
    TColor colour = kWhite;
    if (!FPrintingChart) {
        switch (CO.Catalog) {
            case TCatalogs::tcStdLONEOS:
            case TCatalogs::tcStdUserStars: colour = kRed; break;
            case TCatalogs::tcVXLSC3: colour = Colour(FCatalogVXLSC3->DrawingColor()); break;
            case TCatalogs::tcAPASS: colour = Colour(FCatalogAPASS->DrawingColor()); break;
            case TCatalogs::tcUCAC4: colour = Colour(FCatalogUCAC4->DrawingColor()); break;
            case TCatalogs::tcATLAS2: colour = Colour(FCatalogATLAS2->DrawingColor()); break;
            case TCatalogs::tcLoneos: colour = Colour(FCatalogLONEOS->DrawingColor()); break;
            case TCatalogs::tcUserStars: colour = Colour(FCatalogUserStars->DrawingColor()); break;
            case TCatalogs::tcMag7: colour = Colour(FCatalogBrightStars->DrawingColor()); break;
            case TCatalogs::tcCMC15: colour = Colour(FCatalogCMC15->DrawingColor()); break;
            default: break;
        }
        c.Pen().Color = colour;
        c.Pen().Style = TPenStyle::psSolid;
        c.Pen().Mode = TPenMode::pmCopy;
        c.Brush().Color = colour;
    }
    const double M = CO.Mag;
    // Lets through magnitudes from -2 to 90 and stops NaN, which fails the first comparison. An
    // entry with magnitude 99, for example, gets neither symbol nor label.
    if (!(M <= 90) || M < -2) return;

    std::int32_t X = CO.X;
    std::int32_t Y = CO.Y;
    std::int32_t S = 0;
    // Moves X and Y from the star's centre to the upper left corner of its symbol: at X 100 with S
    // 10 the circle runs from 95 to 105. The moved values go on to DrawStarLabel, where X + S is
    // therefore the symbol's right edge.
    auto symbol = [&] {
        X -= S / 2;
        Y -= S / 2;
        c.Brush().Style = FFillStars ? TBrushStyle::bsSolid : TBrushStyle::bsClear;
        c.Ellipse(X, Y, X + S, Y + S);
    };
    if (FPrintingChart) {
        c.Brush().Color = kBlack;
        if (FBinMags) {
            S = BinnedStarSize(M);
        } else {
            const double f = FormulaStarSize(M, FBldChartMaxMag, FBldChartMinMag, FBldChartFactor);
            // Scales the size from screen resolution to 300 dots per inch: on a screen of 96
            // pixels per inch, 10 becomes 31.25 and is rounded to 31.
            S = static_cast<std::int32_t>(rtl::Round(f * 300.0 / ui::Screen().PixelsPerInch()));
        }
        if (S < 1)
            c.SetPixel(X, Y, kBlack);
        else
            symbol();
    } else {
        // On wide fields stars fainter than the chart's limit are left out together with their
        // labels; this applies to the screen only.
        if (FDegreesPerSide > 2.01 && M > FBldChartMaxMag) return;
        if (FBinMags) {
            S = BinnedStarSize(M);
            if (S > 0) symbol();
            c.SetPixel(X, Y, colour);
        } else {
            S = FormulaStarSize(M, FBldChartMaxMag, FBldChartMinMag, FBldChartFactor);
            // The formula gives at least 1, so this means size 1: a single pixel, and on fields
            // wider than 5.01 degrees not even that.
            if (S < 2) {
                if (FDegreesPerSide <= 5.01) c.SetPixel(X, Y, colour);
            } else {
                symbol();
            }
        }
    }
    DrawStarLabel(CO, S, X, Y);
    // The label may have left the brush clear, and the star's own colour is still in it; both are
    // put back for the next object.
    c.Brush().Style = FFillStars ? TBrushStyle::bsSolid : TBrushStyle::bsClear;
    c.Brush().Color = Colour(FSkyColor);
    if (!FPrintingChart) {
        // The star colour follows the VXLSC3 colour (the same by default).
        FStarColor = FCatalogVXLSC3->DrawingColor();
    }
}

void TChartBuilder::DrawStarLabel(const TChartObj& CO, std::int32_t S, std::int32_t X, std::int32_t Y) {
    // Used without a null test, since DrawStars has already made one.
    TCanvas& c = *FTempCanvas;
    c.Font().SetColor(FPrintingChart ? kBlack : Colour(FStarColor));
    const std::int32_t P = FPixelsPerSide;
    // Writes text at the label's place beside the symbol; extraWidth is
    // the width of what follows it on the line.
    auto place = [&](std::int32_t w, std::int32_t textHeight, std::int32_t& lx, std::int32_t& ly) {
        // The label stands 3 pixels right of the symbol or, where it would cross the right edge, 3
        // pixels left of it. With P 500, X 480, S 10 and a width of 30 the sum is 523, so it
        // starts at 447.
        lx = X + S + w + 3 > P ? X - w - 3 : X + S + 3;
        const std::int32_t half = textHeight / 2;
        // Centres on CO.Y, since Y has already been moved to the symbol's corner. Near the edges
        // the text is held inside: with P 500, height 20 and CO.Y 495 the top would be 485 and
        // becomes 475.
        ly = CO.Y - half;
        if (ly < 1) ly = 1;
        if (ly + 2 * half > P) ly = P - 2 * half - 5;
    };
    const ui::TFontStyles bold = FPrintingChart ? ui::TFontStyles{TFontStyle::fsBold} : ui::TFontStyles{};
    const ui::TFontStyles arialBold{TFontStyle::fsBold};
    std::int32_t lx = 0, ly = 0;

    // An entry with text in Con is labelled with its Name2 whatever its catalog; the catalog
    // letters further down are for entries without it.
    if (!TrimSpaceAndControls(CO.Con.str()).empty()) {
        std::string label = TrimSpaceAndControls(CO.Name2.str());
        c.Brush().Style = TBrushStyle::bsClear;
        if (BayerNameToSymbolText(label)) {
            SetFont(c, "Symbol", FPrintingChart ? 60 : 20, bold);
            const char last = label.back();
            if (label.size() > 1 && last >= '1' && last <= '9') {
                const std::string digit(1, last);
                label.pop_back();
                c.Font().SetHeight(14);
                // The digit is measured at its own smaller height before anything is written,
                // because place needs the width of letter and digit together to decide on which
                // side they fit.
                const std::int32_t digitWidth = c.TextWidth(digit);
                c.Font().SetHeight(20);
                const std::int32_t letterHeight = c.TextHeight(label);
                place(c.TextWidth(label) + digitWidth, letterHeight, lx, ly);
                c.TextOut(lx, ly, label);
                const std::int32_t dx = lx + c.TextWidth(label);
                c.Font().SetHeight(14);
                // Lowers the digit by three fifths of the letter's height, 12 pixels for a height
                // of 20, so that it reads as an index.
                c.TextOut(dx, ly + letterHeight * 3 / 5, digit);
            } else {
                place(c.TextWidth(label), c.TextHeight(label), lx, ly);
                c.TextOut(lx, ly, label);
            }
        } else {
            SetFont(c, "Times New Roman", FPrintingChart ? 50 : 20, bold);
            // These names are written only for symbols well inside the picture. X and Y are
            // already the upper left corner, so a star with X 8 and S 10 gets no name although its
            // symbol fits.
            if (X + S < P && X - S >= 0 && Y + S < P && Y - S >= 0) {
                place(c.TextWidth(label), c.TextHeight(label), lx, ly);
                c.TextOut(lx, ly, label);
            }
        }
        return;
    }
    std::string label;
    switch (CO.Catalog) {
        case TCatalogs::tcLoneos:
        case TCatalogs::tcStdLONEOS:
            if (FCatalogLONEOS->ShowLabels()) label = CO.Catalog == TCatalogs::tcStdLONEOS ? "S" : "L";
            break;
        case TCatalogs::tcUserStars:
        case TCatalogs::tcStdUserStars:
            if (FCatalogUserStars->ShowLabels())
                label = CO.Catalog == TCatalogs::tcUserStars ? "U" : CO.LandoltStd ? "SL" : "SS";
            break;
        default: return;
    }
    c.Brush().Style = TBrushStyle::bsClear;
    SetFont(c, "Arial", FPrintingChart ? 50 : 20, arialBold);
    // Empty here means that the catalog's labels are switched off.
    if (label.empty()) return;
    place(c.TextWidth(label), c.TextHeight(label), lx, ly);
    c.TextOut(lx, ly, label);
}

// ------------------------------------------------------------ deep sky

namespace {

// The outline of a galaxy: the ellipse of semi-axes a >= b written from a
// focus and shifted to its centre (cx, cy), turned by P degrees (at 0 the
// major axis is vertical).
std::vector<ui::TPoint> MakeEllipseOutline(std::int32_t cx, std::int32_t cy, double a, double b, double P) {
    std::vector<ui::TPoint> points(360);
    // The eccentricity, rounded to four decimals. With a 5 and b 3 it is 0.8, g = 4 is the
    // distance from centre to focus, and k = 6.25 - 4 = 2.25. At t = 90 degrees rho is 1.8 / 1.8 =
    // 1, and adding g gives 5, the end of the major axis.
    const double e = a > 0 ? std::trunc(std::sqrt(std::max(a * a - b * b, 0.0)) / a * 10000 + 0.5) / 10000 : 0;
    const double g = a * e;
    const double k = e != 0 ? a / e - g : 0;
    const double p = P * std::numbers::pi / 180;
    for (int i = 0; i < 360; ++i) {
        const double t = i * std::numbers::pi / 180;
        // A circle has eccentricity 0, for which k would divide by zero; its radius is simply a.
        const double rho = e != 0 ? e * k / (e * std::sin(t) + 1) : a;
        points[std::size_t(i)] = {
            cx + Px(rho * std::cos(t) * std::cos(p) - (rho * std::sin(t) + g) * std::sin(p)),
            cy - Px(rho * std::cos(t) * std::sin(p) + (rho * std::sin(t) + g) * std::cos(p))};
    }
    return points;
}

}  // namespace

void TChartBuilder::DrawDeepSkyObjects(const TChartObj& CO) {
    if (!FTempCanvas || FDegreesPerSide <= 0) return;
    TCanvas& c = *FTempCanvas;
    const double s = FPixelsPerSide / FDegreesPerSide;
    c.Pen().Color = FPrintingChart ? kBlack : Colour(FCatalogDeepSky->DrawingColor());
    c.Pen().Width = 1;
    c.Brush().Style = TBrushStyle::bsClear;
    SetFont(c, "Arial", FPrintingChart ? 40 : 20, {TFontStyle::fsBold, TFontStyle::fsItalic});
    c.Font().SetColor(FPrintingChart ? kBlack : Colour(FStarColor));

    // An outline is held to a quarter of the pixel range, far beyond any
    // chart, so that its corners stay within 32 bits wherever it stands.
    constexpr double kMaxAxis = ChartPixelLimit / 4;
    // The axes are in arcminutes, so 30 at 500 pixels per degree becomes 250 pixels.
    std::int32_t w = Px(std::min(CO.MajAxis / 60 * s, kMaxAxis));
    std::int32_t h = Px(std::min(CO.MinAxis / 60 * s, kMaxAxis));
    // From here on w is the longer axis, whichever way round the catalog gives them.
    if (w < h) std::swap(w, h);
    // Small objects are enlarged to 40 pixels with their shape kept: 20 by 10 becomes 40 by 20. An
    // axis below one pixel has no usable ratio and gives 40 by 40.
    if (w < 40) {
        const double q = w < 1 ? 1.0 : static_cast<double>(h) / w;
        w = 40;
        h = Px(40 * q);
    }
    std::string label = TrimSpaceAndControls(CO.Name2.str());
    if (label.empty()) label = TrimSpaceAndControls(CO.Name1.str());
    if (StartsWith(label, "NGC") || StartsWith(label, "UGC")) label = TrimSpaceAndControls(label.substr(3));

    const std::string dsoType = CO.DSOType.str();
    // Only the part before a slash decides the symbol; without a slash find returns npos and
    // substr takes the whole text. A type that matches no branch below draws nothing.
    const std::string type = dsoType.substr(0, dsoType.find('/'));
    const std::int32_t X = CO.X, Y = CO.Y;
    const std::int32_t L = X - w / 2, T = Y - h / 2;
    const std::string messier = CO.Messier.str();
    // A Messier text takes precedence and is written even when the object labels are switched off.
    auto labelled = [&](std::int32_t x, std::int32_t y) {
        if (!TrimSpaceAndControls(messier).empty())
            c.TextOut(x, y, messier);
        else if (FDrawDSOLabels)
            c.TextOut(x, y, label);
    };
    if (type == "G") {
        const std::vector<ui::TPoint> outline = MakeEllipseOutline(X, Y, w / 2.0, h / 2.0, CO.PosAng);
        c.Polygon(outline);
        // The first outline point within 10 rows of the centre gives the half width there, and the
        // label goes to the right side whichever side the point is on: for X 100 and a point at 80
        // it starts at 125. If no point comes that close, there is no label.
        for (const ui::TPoint& pt : outline) {
            if (std::abs(static_cast<std::int64_t>(pt.Y) - Y) <= 10) {
                if (FDrawDSOLabels || StartsWith(label, "M"))
                    c.TextOut(Px(X + std::fabs(static_cast<double>(X) - pt.X) + 5), Y, label);
                break;
            }
        }
    } else if (type == "GC") {
        c.Ellipse(L, T, L + w, T + w);
        c.MoveTo(L + w / 2, T);
        c.LineTo(L + w / 2, T + w);
        c.MoveTo(L, T + w / 2);
        c.LineTo(L + w, T + w / 2);
        labelled(Px(L + 0.9 * w), Px(Y - 0.36 * h));
    } else if (type == "OC") {
        c.Pen().Style = TPenStyle::psDot;
        c.Ellipse(L, T, L + w, T + w);
        // DrawTargetMark sets no pen style of its own, so a dotted pen left here would show in its
        // lines.
        c.Pen().Style = TPenStyle::psSolid;
        labelled(Px(L + 0.9 * w), Px(Y - 0.36 * h));
    } else if (type == "PN") {
        c.Ellipse(L, T, L + w, T + h);
        c.Ellipse(L + 8, T + 8, L + w - 8, T + h - 8);
        labelled(Px(L + 0.95 * w), Px(Y - 0.4 * h));
    } else if (type == "BN") {
        c.Rectangle(L, T, L + w, T + h);
        labelled(L + w + 3, T + 3);
    } else if (type == "CNB") {
        c.Rectangle(L, T, L + w, T + h);
        c.Ellipse(L, T, L + w, T + h);
        labelled(L + w + 3, T + 3);
    }
    c.Brush().Style = TBrushStyle::bsSolid;
    c.Pen().Color = Colour(FCatalogDeepSky->DrawingColor());
}

// ------------------------------------------------------------ bodies

void TChartBuilder::DrawSolarSystemBody(const TChartObj& CO) {
    if (!FTempCanvas) return;
    TCanvas& c = *FTempCanvas;
    const std::string name = CO.Name1.str();
    const bool disc = rtl::SameText(name, "Sun") || rtl::SameText(name, "Moon");
    // A quarter of a degree; no disc while the chart has no scale.
    const std::int32_t r = FDegreesPerPixel > 0 ? Px(0.25 / FDegreesPerPixel) : 0;
    const std::int32_t X = CO.X, Y = CO.Y;
    c.Pen().Width = 1;
    c.Pen().Style = TPenStyle::psSolid;
    if (FPrintingChart) {
        c.Pen().Color = kBlack;
        c.Brush().Style = TBrushStyle::bsDiagCross;
        c.Brush().Color = kBlack;
        // On paper the Sun and the Moon get the disc in place of the small circle; on the screen
        // they get both.
        if (disc) {
            c.Brush().Style = TBrushStyle::bsBDiagonal;
            if (r > 0) c.Ellipse(X - r, Y - r, X + r, Y + r);
        } else {
            c.Ellipse(X - 10, Y - 10, X + 10, Y + 10);
        }
    } else {
        if (disc && r > 0) {
            c.Brush().Style = TBrushStyle::bsBDiagonal;
            c.Pen().Color = rtl::SameText(name, "Sun") ? kYellow : kWhite;
            c.Brush().Color = c.Pen().Color;
            c.Ellipse(X - r, Y - r, X + r, Y + r);
        }
        // Aqua stays for every name not listed below, including the small circle of the Sun and
        // the Moon.
        TColor colour = kAqua;
        for (const char* n : {"Mercury", "Jupiter", "Saturn", "Pluto"})
            if (rtl::SameText(name, n)) colour = kYellow;
        if (rtl::SameText(name, "Venus")) colour = kWhite;
        if (rtl::SameText(name, "Mars")) colour = kRed;
        c.Pen().Color = colour;
        c.Brush().Style = TBrushStyle::bsDiagCross;
        c.Brush().Color = colour;
        c.Ellipse(X - 10, Y - 10, X + 10, Y + 10);
    }
    c.Brush().Style = FFillStars ? TBrushStyle::bsSolid : TBrushStyle::bsClear;
    c.Brush().Color = Colour(FSkyColor);
}

void TChartBuilder::DrawTargetMark(std::int32_t X, std::int32_t Y) {
    if (!FTempCanvas) return;
    TCanvas& c = *FTempCanvas;
    c.Pen().Color = FPrintingChart ? kBlack : Colour(FStarColor);
    c.Brush().Style = TBrushStyle::bsClear;
    c.Pen().Width = 2;
    // Four strokes of 20 pixels that start 15 pixels from the centre, so the object under the mark
    // stays visible.
    const std::array<std::array<std::int32_t, 4>, 4> segments{{{X, Y - 35, X, Y - 15},
                                                                {X, Y + 15, X, Y + 35},
                                                                {X - 35, Y, X - 15, Y},
                                                                {X + 15, Y, X + 35, Y}}};
    for (const auto& s : segments) {
        c.MoveTo(s[0], s[1]);
        c.LineTo(s[2], s[3]);
    }
}

void TChartBuilder::DrawAsteroidMotion(TChartObj& CO) {
    if (!FTempCanvas) return;
    // Kept in a local because a drawing started by one of the events clears FTempCanvas when it
    // ends.
    TCanvas* c = FTempCanvas;
    // Pending events may run between the steps; the canvas stays ours.
    auto pump = [] { ui::Application().ProcessMessages(); };
    const std::int32_t x0 = Px(CO.ExtMag.Mags.B), y0 = Px(CO.ExtMag.Mags.V);
    const std::int32_t x1 = Px(CO.ExtMag.Mags.R), y1 = Px(CO.ExtMag.Mags.I);
    c->Pen().Color = kGreen;
    c->Pen().Width = 1;
    c->Brush().Style = TBrushStyle::bsClear;
    c->Brush().Color = Colour(FSkyColor);
    // The offsets -5 and +6 span 11 pixels, so the point falls on the middle one.
    c->Ellipse(x0 - 5, y0 - 5, x0 + 6, y0 + 6);
    pump();
    c->Pen().Color = kMaroon;
    c->Ellipse(x1 - 5, y1 - 5, x1 + 6, y1 + 6);
    pump();
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
    pump();
    // The second point is one day after the first.
    const double f = DateTimeToAJD(rtl::Now() - FUTDays) - CO.JD;
    // In double: the two points may stand at opposite ends of the pixel range.
    CO.X = Px(x0 + (static_cast<double>(x1) - x0) * f);
    CO.Y = Px(y0 + (static_cast<double>(y1) - y0) * f);
    CO.Mag = CO.ExtMag.Mags.SG + (CO.ExtMag.Mags.SR - CO.ExtMag.Mags.SG) * f;
    c->Brush().Style = TBrushStyle::bsSolid;
    c->Brush().Color = kRed;
    c->Pen().Width = 1;
    c->Ellipse(CO.X - 2, CO.Y - 2, CO.X + 3, CO.Y + 3);
    pump();
}

// ------------------------------------------------------------ whole chart

void TChartBuilder::DrawAsteroidDates() {
    if (!FTempCanvas || FAstPositions == 0) return;
    TCanvas& c = *FTempCanvas;
    const TChartObj* first = nullptr;
    const TChartObj* last = nullptr;
    std::int32_t taken = 0;
    // Looks at no more than the first FAstPositions asteroid entries and picks the earliest and
    // the latest by JD, so the order of the list does not matter. On equal times the entry met
    // first stays.
    for (const auto& co : FChartList) {
        if (taken >= FAstPositions) break;
        if (co->Catalog != TCatalogs::tcAsteroid) continue;
        ++taken;
        if (!first || co->JD < first->JD) first = co.get();
        if (!last || co->JD > last->JD) last = co.get();
    }
    if (!first) return;
    const std::int32_t P = FPixelsPerSide;
    c.Pen().Width = 1;
    SetFont(c, "Arial", 36, {});
    c.Brush().Style = TBrushStyle::bsClear;
    c.Font().SetColor(FPrintingChart ? kBlack : Colour(FStarColor));
    auto dateText = [](double jd) {
        const std::string s = FormatDayNumber("yyyy/mm/dd", AJDToDayNumber(jd, false), false);
        // Cuts off the year and its slash and leaves month and day.
        return s.size() > 5 ? s.substr(5) : std::string();
    };
    const std::int32_t X0 = first->X, Y0 = first->Y, X1 = last->X, Y1 = last->Y;
    std::string t0 = dateText(first->JD);
    // A single position, or several at the same time, gets one upright date centred below it.
    if (first->JD == last->JD) {
        c.TextOut(X0 - c.TextWidth(t0) / 2, Y0 + 50, t0);
    } else {
        c.Font().SetStyle({TFontStyle::fsItalic});
        std::string t1 = dateText(last->JD);
        // Two positions on the same day would carry the same text, so they are numbered in order
        // of time instead.
        if (t0 == t1) {
            t0 = "1";
            t1 = "2";
        }
        const std::int32_t h = c.TextHeight(t0) / 2;
        const double dx = std::fabs(static_cast<double>(X0) - X1);
        const double dy = std::fabs(static_cast<double>(Y0) - Y1);
        // The slope of the track against the horizontal, which decides where the dates go. For dx
        // 100 and dy 50 it is 26.6 degrees. Up to 5 pixels of dx the track counts as vertical,
        // which also avoids dividing by zero.
        const double o = dx > 5 ? std::atan(dy / dx) * 180 / std::numbers::pi : 90;
        for (const auto& [text, px, py] : {std::tuple{t0, X0, Y0}, std::tuple{t1, X1, Y1}}) {
            const std::int32_t w = c.TextWidth(text);
            std::int32_t x = 0, y = 0;
            // Along a flat track the dates stand below the positions, or above where the picture
            // ends; along a steep one they stand to the right, so that they keep clear of the
            // track.
            if (o <= 30) {
                x = px - w / 2;
                if (x < 0) x = 5;
                if (x + w > P) x = P - w - 5;
                y = py + h + 50 > P ? py - h - 50 : py + 50;
            } else {
                x = px + 50;
                if (x + w > P) x = P - w - 5;
                y = py - h;
                if (y < 0) y = 5;
                if (py > P) y = P - h - 5;
                // A text pushed back from the right edge can run into the target mark, which
                // reaches 35 pixels out. With P 500, px 480 and width 80 x drops from 530 to 415,
                // so the text moves below the mark in the upper half and above it in the lower
                // half.
                if (x < px + 35) y = y < P / 2 ? py + h + 50 : py - h - 50;
            }
            c.TextOut(x, y, text);
        }
    }
    c.Brush().Style = TBrushStyle::bsSolid;
    c.Font().SetColor(Colour(FStarColor));
}

void TChartBuilder::DrawScaleBar() {
    if (!FTempCanvas || !(FDegreesPerSide > 0)) return;
    TCanvas& c = *FTempCanvas;
    const double D = FDegreesPerSide;
    const std::int32_t P = FPixelsPerSide;
    // Pixels in one degree, limited so that the bar's end points still fit in 32 bits.
    const std::int32_t full = static_cast<std::int32_t>(std::clamp(std::trunc(P / D), 0.0, 1e9));
    std::int32_t L = 0;
    std::string text;
    // Each step picks a length that stays shorter than the side. With D 0.8 and P 1000 a degree
    // would be 1250 pixels, so the bar shows half a degree in 625.
    if (D > 1) {
        L = full;
        text = "1\u00B0";
    } else if (D > 0.5) {
        L = full / 2;
        text = "1/2\u00B0";
    } else if (D > 0.25) {
        L = full / 4;
        text = "1/4\u00B0";
    } else if (D > 0.1) {
        L = full / 10;
        text = "1/10\u00B0";
    } else {
        // On the smallest fields the bar has a fixed length of half the side and the text gives
        // its value in arcminutes, D * 60 / 2. For D 0.08 that is 2.4, padded with a space to four
        // characters.
        L = P / 2;
        text = rtl::FormatFloat("0.0", D * 30);
        if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
        text += "'";
    }
    // The letters name the directions at the right and at the bottom, so they change with the
    // mirroring of the chart.
    const std::string across = FReverseEW ? "E" : "W";
    const std::string down = FReverseNS ? "N" : "S";
    const TColor savedPen = c.Pen().Color;
    if (FPrintingChart) {
        c.Font().SetColor(kBlack);
        c.Pen().Color = kBlack;
        c.Pen().Width = 5;
    } else {
        c.Font().SetColor(Colour(FStarColor));
        c.Pen().Width = 3;
    }
    c.Brush().Style = TBrushStyle::bsClear;
    SetFont(c, "Arial", 60, {TFontStyle::fsBold});
    // Any other scale type that reaches this point gets only the two direction letters, near the
    // upper right and lower left corners.
    if (FScaleType == TScaleType::stNormal) {
        c.MoveTo(35, 35);
        c.LineTo(35 + L, 35);
        c.MoveTo(35, 35);
        c.LineTo(35, 35 + L);
        c.TextOut(L + 40, 10, across);
        c.TextOut(20, 35 + L, down);
        c.TextOut(L / 2, 40, text);
    } else {
        c.TextOut(P - 60, 20, across);
        c.TextOut(20, P - 60, down);
    }
    c.Pen().Width = 1;
    c.Font().SetColor(Colour(FStarColor));
    c.Font().SetSize(10);
    c.Font().SetName("Arial");
    c.Font().SetStyle({});
    c.Brush().Style = TBrushStyle::bsSolid;
    c.Pen().Color = savedPen;
}

namespace {

// A box drawn by exclusive-or, so that a second drawing removes it.
void DrawXorBox(TCanvas& c, const ui::TRect& box, TColor colour) {
    c.Brush().Style = TBrushStyle::bsClear;
    c.Pen() = ui::TPen{colour, 1, TPenStyle::psSolid, TPenMode::pmXor};
    c.Rectangle(box);
    // Without the return to copy mode later lines would be combined with the picture instead of
    // replacing it. Erasing works only while box, colour and the pixels beneath are the same as at
    // the first drawing.
    c.Pen().Mode = TPenMode::pmCopy;
}

}  // namespace

void TChartBuilder::DrawCCDBox() {
    if (FTempCanvas) DrawXorBox(*FTempCanvas, FCCDBox, FPrintingChart ? kBlack : Colour(FCCDBoxColor));
}

void TChartBuilder::DrawGuiderBox() {
    if (!FTempCanvas) return;
    DrawXorBox(*FTempCanvas, FGuiderBox, FPrintingChart ? kBlack : Colour(FGuiderBoxColor));
    FTempCanvas->Pen().Color = Colour(FGuiderBoxColor);
}

void TChartBuilder::DisplayCCDBoxes(bool Visible, bool DrawCenter) {
    if (!FChartDrawn || !FChartImage) return;
    ui::TBitmap* bitmap = ChartBitmapOf(FChartImage);
    if (!bitmap) return;
    // This runs outside DrawChartOn, so the canvas is set here for the box routines and cleared
    // again by the guard, which also asks for the repaint.
    FTempCanvas = &bitmap->Canvas();
    struct Release {
        ui::TCanvas*& canvas;
        TChartImageControl* image;
        ~Release() {
            canvas = nullptr;
            image->Invalidate();
        }
    } release{FTempCanvas, FChartImage};
    if (Visible) {
        // The flags record whether each box is on the picture now. Since a second drawing would
        // erase it, a box is drawn only when its state really changes, and repeated calls with the
        // same Visible leave it alone.
        if (!FDisplayingCCDIBox) {
            DrawCCDBox();
            FDisplayingCCDIBox = true;
        }
        if (!FDisplayingCCDGBox) {
            DrawGuiderBox();
            FDisplayingCCDGBox = true;
        }
    } else {
        if (FDisplayingCCDIBox) {
            DrawCCDBox();
            FDisplayingCCDIBox = false;
        }
        if (FDisplayingCCDGBox) {
            DrawGuiderBox();
            FDisplayingCCDGBox = false;
        }
    }
    // The mark is drawn in copy mode, not by exclusive-or, so hiding the boxes does not remove it.
    if (DrawCenter) DrawTargetMark(FPixelsPerSide / 2, FPixelsPerSide / 2);
}

}  // namespace vxl
