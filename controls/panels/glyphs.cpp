/*
 * Draws small symbols with pen lines, builds the radio glyph from tinted masks and offers font and
 * text helpers. Sizes given at scale 1 pass through RoundScaled, and the themed and state variants
 * only pick a colour before handing over to the plain arrow or close routine. For the radio glyph,
 * DrawRadioGlyph picks the colours, TintRadioLayer scales and tints one mask for each, and the
 * results are drawn on top of each other. The masks are shared static images, loaded on first
 * need.
 */
#include "controls/panels/glyphs.h"

#include <QImage>

#include <cmath>

#include "platform/ui/resources.h"

namespace vxl {

namespace {

// Rounds to the nearest integer, halves to even.
int RoundScaled(float scale, float value)
{
    // nearbyint follows the current rounding mode, which is to nearest even by default: 1.5 x 3 =
    // 4.5 gives 4, where std::round would give 5.
    return static_cast<int>(std::nearbyint(scale * value));
}

// Callers pass an end point one pixel beyond the last one they want, because LineTo leaves its end
// point undrawn.
void Line(ui::TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// The colour of the classic symbol: black, or the dark 3D shadow on a
// background close to black.
TColor ClassicSymbolColor(ui::TCanvas& canvas)
{
    return ColorsAreSimilar(canvas.Brush().Color, ui::clBlack) ? ui::cl3DDkShadow : ui::clBlack;
}

struct RadioLayers {
    QImage background;
    QImage frame;
    QImage checkmark;
};

RadioLayers& Layers()
{
    static RadioLayers layers;
    return layers;
}

// Set only after all three masks are stored, so a load that throws midway is repeated in full on
// the next call.
bool layersLoaded = false;

// Loads the masks if needed, so callers need no order of their own. A name that is neither the
// frame nor the checkmark gives the background mask.
const QImage& LayerImage(std::string_view resource)
{
    LoadRadioGlyphImages();
    if (resource == kRadioFrameResource) return Layers().frame;
    if (resource == kRadioCheckmarkResource) return Layers().checkmark;
    return Layers().background;
}

}  // namespace

// Stacks parallel lines of 2k + 1 pixels, from the tip outwards or towards it. At scale 1, n is 3
// and o is 2: the up arrow fills rows cy - 2 to cy + 1 with widths 1, 3, 5, 7, and the down arrow
// fills rows cy - 1 to cy + 2 with widths 7, 5, 3, 1. The pen keeps the new colour afterwards,
// even for an unknown direction.
void DrawArrowGlyph(ui::TCanvas& canvas, const ui::TRect& rect, TColor color, std::uint8_t direction, bool compact,
                    float scale)
{
    const int n = RoundScaled(scale, compact ? 2.0f : 3.0f);
    const int o = RoundScaled(scale, 2.0f);
    // Compact arrows have one line fewer; e pulls the down and right tips back by one, so their
    // first line stays at cy - 1 or cx - 1 at scale 1.
    const int e = compact ? 1 : 0;
    const int cx = rect.Left + rect.Width() / 2;
    const int cy = rect.Top + rect.Height() / 2;
    canvas.Pen().Color = color;
    switch (direction) {
    case adUp:
        for (int k = 0; k <= n; ++k) Line(canvas, cx - k, cy - o + k, cx + k + 1, cy - o + k);
        break;
    case adDown:
        for (int m = n; m >= 0; --m) {
            const int y = cy + o - e - m;
            Line(canvas, cx - m, y, cx + m + 1, y);
        }
        break;
    case adLeft:
        for (int k = 0; k <= n; ++k) {
            const int x = cx - o + k;
            Line(canvas, x, cy - k, x, cy + k + 1);
        }
        break;
    case adRight:
        for (int m = n; m >= 0; --m) {
            const int x = cx + o - e - m;
            // Drawn upwards, so the excluded end is cy - m - 1 and the column still covers cy - m
            // to cy + m.
            Line(canvas, x, cy + m, x, cy - m - 1);
        }
        break;
    default:
        break;
    }
}

void DrawStateArrowGlyph(ui::TCanvas& canvas, const ui::TRect& rect, TColor color, TColor disabledColor,
                         std::uint8_t direction, bool compact, bool enabled, float scale)
{
    DrawArrowGlyph(canvas, rect, enabled ? color : disabledColor, direction, compact, scale);
}

// Being disabled outranks every look. When enabled, looks 0 to 2 and 4 take the classic colour,
// and the rest take the pen's, which must be read here because DrawArrowGlyph then overwrites it.
void DrawThemedArrowGlyph(const ui::TControl* control, ui::TCanvas& canvas, const ui::TRect& rect, std::uint8_t look,
                          std::uint8_t direction, bool compact, bool enabled, float scale)
{
    TColor color;
    if (!enabled)
        color = StyleSystemColor(control, ui::clBtnShadow);
    else if (look <= slSpin || look == slStyleText)
        color = ClassicSymbolColor(canvas);
    else
        color = canvas.Pen().Color;
    DrawArrowGlyph(canvas, rect, color, direction, compact, scale);
}

// Draws the two diagonals t times, one pixel further right each time, which thickens the strokes
// sideways only. At scale 1 in a 16 x 16 rect at the origin, c is 6 and t is 3: x starts at 5 - 1
// = 4 and y at 5, so the X covers columns 4 to 12 and rows 5 to 11. Taking off t / 2 keeps the
// thickened shape centred.
void DrawCloseGlyph(ui::TCanvas& canvas, const ui::TRect& rect, TColor color, float scale)
{
    const int c = RoundScaled(scale, 6.0f);
    const int t = RoundScaled(scale, 3.0f);
    int x = rect.Left + (rect.Width() - c) / 2 - t / 2;
    const int y = rect.Top + (rect.Height() - c) / 2;
    canvas.Pen().Color = color;
    for (int i = 0; i < t; ++i, ++x) {
        Line(canvas, x, y, x + c + 1, y + c + 1);
        Line(canvas, x + c, y, x - 1, y + c + 1);
    }
}

// The colour depends on look and enabled alone; unlike the themed arrow, neither the canvas's pen
// nor its brush is consulted.
void DrawThemedCloseGlyph(const ui::TControl*, ui::TCanvas& canvas, const ui::TRect& rect, std::uint8_t look,
                          bool enabled, float scale)
{
    const bool greyed = !enabled && (look == slClassic || look == slSpin || look == slStyleText);
    DrawCloseGlyph(canvas, rect, greyed ? ui::clBtnShadow : ui::clBlack, scale);
}

void DrawGradientFrame(ui::TCanvas& canvas, const ui::TRect& rect, TGradientDirection direction, TColor startColor,
                       TColor stopColor)
{
    if (!HiColorDisplay) return;
    canvas.SaveState();
    // With the interior cut out of the clip region, a gradient painted over the whole rect reaches
    // only the outer one-pixel ring. The saved state brings the old clipping back.
    canvas.ExcludeClipRect(ui::InflateRect(rect, -1, -1));
    PaintGradient(canvas, rect, direction, startColor, stopColor, 1);
    canvas.RestoreState();
}

void LoadRadioGlyphImages()
{
    if (layersLoaded) return;
    RadioLayers& layers = Layers();
    // TintRadioLayer reads pixels as QRgb values, so the masks are kept in a 32-bit format with a
    // separate alpha.
    layers.background = ui::LoadPngResource(kRadioBackgroundResource).convertToFormat(QImage::Format_ARGB32);
    layers.frame = ui::LoadPngResource(kRadioFrameResource).convertToFormat(QImage::Format_ARGB32);
    layers.checkmark = ui::LoadPngResource(kRadioCheckmarkResource).convertToFormat(QImage::Format_ARGB32);
    layersLoaded = true;
}

std::unique_ptr<ui::TBitmap> TintRadioLayer(std::string_view resource, TColor color, float scale)
{
    const int size = RoundScaled(scale, 13.0f);
    auto bitmap = std::make_unique<ui::TBitmap>();
    bitmap->SetPixelFormat(ui::TPixelFormat::pf32bit);
    bitmap->SetSize(size, size);
    if (size <= 0) return bitmap;
    // Smooth scaling may hand back a different pixel format, hence the second conversion before
    // the rows are read as QRgb.
    const QImage scaled = LayerImage(resource)
                              .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    const TColor rgb = ui::ColorToRGB(color);
    // Blue, green, red: the byte order of a pixel in the bitmap's rows, with alpha as the fourth
    // byte.
    const int tint[3] = {ui::GetBValue(rgb), ui::GetGValue(rgb), ui::GetRValue(rgb)};
    for (int y = 0; y < size; ++y) {
        std::uint8_t* row = bitmap->ScanLine(y);
        const auto* mask = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            const int alpha = qAlpha(mask[x]);
            // Premultiplied: each colour byte is the tint's times the alpha,
            // so the edges fade to nothing instead of into a light halo.
            for (int k = 0; k < 3; ++k) row[4 * x + k] = static_cast<std::uint8_t>((tint[k] * alpha + 127) / 255);
            // Adding 127 before the division above rounds to nearest: tint 200 at alpha 130 gives
            // 26127 / 255 = 102, where plain truncation would give 101.
            row[4 * x + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    bitmap->SetAlphaFormat(ui::TAlphaFormat::afPremultiplied);
    return bitmap;
}

// Only rect's top-left corner counts; the size comes from scale. Each layer is tinted afresh on
// every call, nothing being cached but the masks.
void DrawRadioGlyph(ui::TCanvas& canvas, const ui::TRect& rect, bool checked, TRadioGlyphState state, bool focused,
                    TRzButtonHotTrackStyle hotTrackStyle, TColor frameColor, TColor checkColor, TColor fillColor,
                    TColor focusColor, TColor disabledColor, TColor, TColor hotFrameColor, TColor, bool, TColor,
                    bool readOnly, bool readOnlyColorOnFocus, TColor readOnlyColor, float scale)
{
    LoadRadioGlyphImages();
    const TColor frame =
        state == TRadioGlyphState::rgsHot && hotTrackStyle == TRzButtonHotTrackStyle::htsFrame ? hotFrameColor
                                                                                               : frameColor;
    TColor fill;
    // Pressed and disabled outrank focus and read-only, while hot is filled like normal. A focused
    // read-only button shows the focus colour unless readOnlyColorOnFocus is set.
    switch (state) {
    case TRadioGlyphState::rgsPressed:
        fill = DarkenColor(focusColor, 20);
        break;
    case TRadioGlyphState::rgsDisabled:
        fill = disabledColor;
        break;
    default:
        if (focused)
            fill = readOnly && readOnlyColorOnFocus ? readOnlyColor : focusColor;
        else
            fill = readOnly ? readOnlyColor : fillColor;
        break;
    }
    auto draw = [&](std::string_view resource, TColor color) {
        const auto layer = TintRadioLayer(resource, color, scale);
        canvas.Draw(rect.Left, rect.Top, *layer);
    };
    // The order matters: the ring covers the disc's edge and the dot must come last to lie on top.
    draw(kRadioBackgroundResource, fill);
    draw(kRadioFrameResource, frame);
    if (checked)
        draw(kRadioCheckmarkResource, state == TRadioGlyphState::rgsDisabled ? ui::clBtnShadow : checkColor);
}

ui::TFont CreateRotatedFont(const ui::TFont& font, int angle)
{
    ui::TFont rotated;
    rotated.Assign(font);
    // Orientation is counted in tenths of a degree, so 90 degrees becomes 900.
    rotated.SetOrientation(angle * 10);
    return rotated;
}

namespace {

// Text metrics need a canvas with the font selected, so a throwaway 1 x 1 bitmap supplies one and
// no window is required.
ui::TTextMetric MetricsOf(const ui::TFont& font)
{
    ui::TBitmap probe(1, 1);
    probe.Canvas().Font().Assign(font);
    return probe.Canvas().GetTextMetrics();
}

}  // namespace

bool IsTrueTypeFont(const ui::TFont& font)
{
    return (MetricsOf(font).tmPitchAndFamily & ui::TMPF_TRUETYPE) != 0;
}

int GetFontHeight(const ui::TFont& font)
{
    return MetricsOf(font).tmHeight + 2;
}

// Copies byte by byte: "&Save && E&xit&" becomes "Save & Exit&". The end test comes first, so
// text[i + 1] is never read past the end. After "&&" the second mark is skipped, so it cannot
// start another pair: "&&&" gives "&&".
std::string StripAccelerators(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&' || i + 1 == text.size()) {
            out += c;
        } else if (text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

int CanvasDrawText(ui::TCanvas& canvas, std::string_view text, ui::TRect& rect, unsigned flags)
{
    return canvas.DrawText(text, rect, flags);
}

}  // namespace vxl
