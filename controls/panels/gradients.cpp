/*
 * Paints two-colour gradients, tiled bitmaps and parent backgrounds onto a canvas. PaintGradient
 * draws the two end directions line by line straight onto the target and sends the others to
 * DrawGradientBitmap, which works in an off-screen bitmap. There a painter lays bands over a
 * strip, a quarter or the whole area, and ReplicateBlt or MirrorBlt then spreads the strip or
 * quarter, so the painter has to run first. The band painters share one scheme: the colour moves
 * on with each step, and a band is filled once its colour has changed and its minimum width is
 * reached.
 */
#include "controls/panels/gradients.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vxl {

using ui::TBrushStyle;
using ui::TPenStyle;
using ui::TPoint;

namespace {

// The minimum band width of a smoothing factor.
int MinBandWidth(TSmoothFactor factor, bool box)
{
    // A factor of 0 or less passes through too; the painters' test passed < minBand then never
    // holds, so a band ends at the first colour change, as with 1.
    if (factor <= 8) return factor;
    // Large factors mean narrow bands: 32 gives 255 / 32 + 1 = 8, and 128 gives 2, or 3 in box
    // gradients. The + 1 keeps the result at 1 or more once the division yields 0.
    return (box ? 256 : 255) / factor + 1;
}

// One colour stepping from one RGB colour toward another in a given number
// of steps, per channel in 16.16 fixed point. A step beyond the last keeps
// each channel within a byte instead of letting it wrap.
class ColorStepper {
public:
    ColorStepper(TColor from, TColor to, int steps)
    {
        steps = std::max(steps, 1);
        const int fromChannels[3] = {ui::GetRValue(from), ui::GetGValue(from), ui::GetBValue(from)};
        const int toChannels[3] = {ui::GetRValue(to), ui::GetGValue(to), ui::GetBValue(to)};
        for (int i = 0; i < 3; ++i) {
            acc_[i] = fromChannels[i] << 16;
            // The quotient keeps the fraction of a step: a channel going from 0 to 10 in 4 steps
            // gets 163840, which is 2.5, and Channel, dropping the fraction, reads 0, 2, 5, 7 and
            // 10.
            delta_[i] = ((toChannels[i] << 16) - (fromChannels[i] << 16)) / steps;
        }
    }
    void Step()
    {
        for (int i = 0; i < 3; ++i) acc_[i] += delta_[i];
    }
    TColor Color() const { return ui::RGB(Channel(0), Channel(1), Channel(2)); }

private:
    // The painters can step further than planned: PaintBoxGradient takes up to steps + 1 steps,
    // and a diagonal sweep laid out for n steps can take n + 2.
    int Channel(int i) const { return std::clamp(acc_[i] >> 16, 0, 255); }
    int acc_[3] = {};
    int delta_[3] = {};
};

void FillSolid(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.Brush().Color = color;
    canvas.Brush().Style = TBrushStyle::bsSolid;
    canvas.FillRect(r);
}

// One pass of the edge painter: from position start down to lower (the last
// band reaches lower - 1), the colour stepping from `from` toward `to`.
void EdgePass(TCanvas& canvas, bool columns, int start, int lower, TColor from, TColor to, int minBand)
{
    // With start at or above lower the loop takes exactly this many steps, as it stops at p =
    // lower - 1: from 100 down to 1 that is 100.
    ColorStepper stepper(from, to, start - lower + 1);
    int p = start;
    int bandStart = p;
    TColor band = stepper.Color();
    int passed = 0;
    for (;;) {
        --p;
        stepper.Step();
        ++passed;
        const TColor next = stepper.Color();
        // Past lower the band is filled whatever its width, so no position stays unpainted. With
        // start 10, lower 1, a minimum of 4 and a colour that changes at each step, the fills are
        // 6..9, 2..5 and 0..1.
        if (p >= lower && (next == band || passed < minBand)) continue;
        FillSolid(canvas, columns ? ui::Rect(p, 0, bandStart, 8) : ui::Rect(0, p, 8, bandStart), band);
        if (p < lower) break;
        band = next;
        bandStart = p;
        passed = 0;
    }
}

// The smooth linear fill of the two end directions.
void SmoothFill(TCanvas& canvas, const TRect& rect, bool alongRows, TColor c1, TColor c2)
{
    if (rect.IsEmpty()) return;
    const int n = alongRows ? rect.Height() : rect.Width();
    const int from[3] = {ui::GetRValue(c1), ui::GetGValue(c1), ui::GetBValue(c1)};
    const int to[3] = {ui::GetRValue(c2), ui::GetGValue(c2), ui::GetBValue(c2)};
    for (int i = 0; i < n; ++i) {
        int c[3];
        // Dividing by n - 1 gives the first line c1 and the last line c2 exactly: 0 to 255 over 4
        // lines is 0, 85, 170, 255. A single line takes c1, which avoids dividing by zero.
        for (int k = 0; k < 3; ++k)
            c[k] = n > 1 ? from[k] + static_cast<int>(std::lround(static_cast<double>(to[k] - from[k]) * i / (n - 1)))
                         : from[k];
        const TRect line = alongRows ? ui::Rect(rect.Left, rect.Top + i, rect.Right, rect.Top + i + 1)
                                     : ui::Rect(rect.Left + i, rect.Top, rect.Left + i + 1, rect.Bottom);
        FillSolid(canvas, line, ui::RGB(c[0], c[1], c[2]));
    }
}

}  // namespace

void PaintGradient(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                   TColor stopColor, TSmoothFactor factor)
{
    const TColor c1 = ui::ColorToRGB(startColor);
    const TColor c2 = ui::ColorToRGB(stopColor);
    const ui::TBrush saved = canvas.Brush();
    switch (direction) {
    case TGradientDirection::gdHorizontalEnd:
        SmoothFill(canvas, rect, true, c1, c2);
        break;
    case TGradientDirection::gdVerticalEnd:
        SmoothFill(canvas, rect, false, c1, c2);
        break;
    default:
        DrawGradientBitmap(canvas, rect, direction, startColor, stopColor, factor);
        break;
    }
    canvas.Brush() = saved;
}

void DrawGradientBitmap(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                        TColor stopColor, TSmoothFactor factor)
{
    const TColor c1 = ui::ColorToRGB(startColor);
    const TColor c2 = ui::ColorToRGB(stopColor);
    const int w = std::abs(rect.Right - rect.Left);
    const int h = std::abs(rect.Bottom - rect.Top);
    if (w == 0 || h == 0) return;

    ui::TBitmap bitmap(w, h);
    TCanvas& bc = bitmap.Canvas();
    bc.Pen().Width = 1;
    bc.Pen().Style = TPenStyle::psClear;
    bc.Pen().Mode = ui::TPenMode::pmCopy;
    bc.Brush().Style = TBrushStyle::bsSolid;
    const TRect all = ui::Rect(0, 0, w, h);

    switch (direction) {
    case TGradientDirection::gdDiagonalUp:
    case TGradientDirection::gdDiagonalDown:
        if (c1 == c2) {
            bc.Brush().Color = c1;
            bc.Rectangle(all);
        } else {
            PaintDiagonalGradient(bc, direction == TGradientDirection::gdDiagonalUp ? w : -w, h, c1, c2, factor);
        }
        break;
    case TGradientDirection::gdHorizontalEnd:
        // A ySplit of -1 asks for one run over the whole height, and an xSplit of 0 for rows. The
        // strip is 8 pixels wide, hence the 8 x h block handed to ReplicateBlt.
        PaintEdgeGradient(bc, 0, -1, h, c1, c2, factor);
        ReplicateBlt(bc, 0, 0, w, h, 8, h, ui::cmSrcCopy);
        break;
    case TGradientDirection::gdHorizontalCenter:
        PaintEdgeGradient(bc, 0, h / 2, h, c1, c2, factor);
        ReplicateBlt(bc, 0, 0, w, h, 8, h, ui::cmSrcCopy);
        break;
    case TGradientDirection::gdHorizontalBox:
        FillSolid(bc, all, c1);
        PaintBoxGradient(bc, w, h, w >> 2, 0, c1, c2, factor);
        MirrorBlt(bc, 0, 0, w, h, ui::cmSrcCopy);
        break;
    case TGradientDirection::gdVerticalEnd:
        PaintEdgeGradient(bc, -1, 0, w, c1, c2, factor);
        ReplicateBlt(bc, 0, 0, w, h, w, 8, ui::cmSrcCopy);
        break;
    case TGradientDirection::gdVerticalCenter:
        PaintEdgeGradient(bc, w / 2, 0, w, c1, c2, factor);
        ReplicateBlt(bc, 0, 0, w, h, w, 8, ui::cmSrcCopy);
        break;
    case TGradientDirection::gdVerticalBox:
        PaintBoxGradient(bc, w, h, 0, h >> 2, c1, c2, factor);
        MirrorBlt(bc, 0, 0, w, h, ui::cmSrcCopy);
        break;
    case TGradientDirection::gdSquareBox:
        FillSolid(bc, all, c1);
        PaintBoxGradient(bc, w, h, 0, 0, c1, c2, factor);
        MirrorBlt(bc, 0, 0, w, h, ui::cmSrcCopy);
        break;
    case TGradientDirection::gdBigSquareBox:
        PaintBoxGradient(bc, w, h, w >> 2, h >> 2, c1, c2, factor);
        MirrorBlt(bc, 0, 0, w, h, ui::cmSrcCopy);
        break;
    }
    canvas.Draw(rect.Left, rect.Top, bitmap);
}

void PaintEdgeGradient(TCanvas& canvas, int xSplit, int ySplit, int length, TColor c1, TColor c2,
                       TSmoothFactor factor)
{
    // xSplit decides the axis, and -1 counts just like a real split; callers pass 0 for the axis
    // they do not use.
    const bool columns = xSplit != 0;
    const int split = columns ? xSplit : ySplit;
    const int minBand = MinBandWidth(factor, false);
    // With a split the first pass covers 0 to split and the second split + 1 to length - 1: for
    // length 100 and split 50 they start at 51 and 100 and paint 0..50 and 51..99. The colours are
    // swapped between them because both run downwards.
    EdgePass(canvas, columns, split >= 0 ? split + 1 : length, 1, c2, c1, minBand);
    if (split > 0) EdgePass(canvas, columns, length, split + 2, c1, c2, minBand);
}

void PaintBoxGradient(TCanvas& canvas, int width, int height, int insetX, int insetY, TColor c1, TColor c2,
                      TSmoothFactor factor)
{
    if (c1 == c2 || width < 5 || height < 5) {
        FillSolid(canvas, ui::Rect(0, 0, width + 1, height + 1), c1);
        return;
    }
    const int minBand = MinBandWidth(factor, true);
    const int qw = (width - 1) / 2 + 1;
    const int qh = (height - 1) / 2 + 1;
    const int dx = std::max((width - 1) / 2 - insetX, 0);
    const int dy = std::max((height - 1) / 2 - insetY, 0);
    // Both edges share one step count, so they reach the rim together although they move at
    // different speeds. For 200 x 100 without insets dx is 99, dy 49 and steps 100, about 0.99 and
    // 0.49 pixels a step. The + 1 keeps the divisor above 0 when both distances are 0.
    const int steps = std::max(dx, dy) + 1;
    const std::int64_t stepX = (static_cast<std::int64_t>(dx) << 16) / steps;
    const std::int64_t stepY = (static_cast<std::int64_t>(dy) << 16) / steps;
    std::int64_t fx = static_cast<std::int64_t>(dx) << 16;
    std::int64_t fy = static_cast<std::int64_t>(dy) << 16;

    ColorStepper stepper(c2, c1, steps);
    TColor band = stepper.Color();
    int prevX = qw;
    int prevY = qh;
    int passed = 0;
    // Both positions are negative after steps + 1 steps at the latest (a
    // position of 0 never moves, hence the bound).
    for (int taken = 1;; ++taken) {
        fx -= stepX;
        fy -= stepY;
        stepper.Step();
        ++passed;
        const bool done = (fx < 0 && fy < 0) || taken > steps;
        const TColor next = stepper.Color();
        // The final band ignores its minimum width, so the fills reach the rim.
        if (!done && (next == band || passed < minBand)) continue;
        const int x = static_cast<int>(fx >> 16);
        const int y = static_cast<int>(fy >> 16);
        // A new band is an L around the earlier ones: a strip above them as far as the middle,
        // then one to their left below prevY. For the first band prevX and prevY are the quarter's
        // ends, so the upper strip alone fills the flat centre.
        if (y != prevY) FillSolid(canvas, ui::Rect(x, y, qw, prevY), band);
        if (x != prevX) FillSolid(canvas, ui::Rect(x, prevY, prevX, qh), band);
        if (done) break;
        prevX = x;
        prevY = y;
        band = next;
        passed = 0;
    }
}

void PaintDiagonalGradient(TCanvas& canvas, int signedWidth, int height, TColor c1, TColor c2,
                           TSmoothFactor factor)
{
    const int w = std::abs(signedWidth);
    // The diagonal length sets the number of steps: 300 x 400 gives 501, so half is 250 and the
    // points move about 1.2 and 1.6 pixels a step.
    const int n = static_cast<int>(std::sqrt(static_cast<double>(signedWidth) * signedWidth +
                                             static_cast<double>(height) * height)) +
                  1;
    // Each moving point crosses its edge in n / 2 steps; without two steps
    // there is no diagonal to sweep (and n / 2 would divide by zero).
    if (n < 2) return;
    const int minBand = MinBandWidth(factor, false);
    const int x0 = signedWidth > 0 ? 0 : w;
    const int xf = signedWidth > 0 ? w : 0;
    const int h = height;
    const std::int64_t half = n / 2;
    const std::int64_t dx = static_cast<std::int64_t>(xf - x0) * 65536 / half;
    const std::int64_t dy = static_cast<std::int64_t>(h) * 65536 / half;

    ColorStepper stepper(signedWidth > 0 ? c1 : c2, signedWidth > 0 ? c2 : c1, n);
    const ui::TPen savedPen = canvas.Pen();
    canvas.Pen().Style = TPenStyle::psClear;
    canvas.Brush().Style = TBrushStyle::bsSolid;
    auto fill = [&canvas](std::vector<TPoint> points, TColor color) {
        canvas.Brush().Color = color;
        canvas.Polygon(points);
    };

    TColor band = stepper.Color();
    int passed = 0;
    // Each phase ends after about n / 2 steps; the bound only guards
    // against a sweep that would not reach its edge.
    const int maxSteps = n + 2;

    // Phase 1: a line from the start side's edge to the bottom edge sweeps
    // from the bottom corner of the start side to the opposite diagonal.
    std::int64_t fx = static_cast<std::int64_t>(x0) << 16;
    std::int64_t fy = static_cast<std::int64_t>(h) << 16;
    int prevX = x0;
    int prevY = h;
    for (int taken = 0; taken < maxSteps; ++taken) {
        fy -= dy;
        fx += dx;
        stepper.Step();
        ++passed;
        const TColor next = stepper.Color();
        // The point on the side edge has passed the top, so the polygon closes on the exact
        // corners; that leaves the line on the diagonal, where phase 2 starts.
        if (fy < 0) {
            fill({{x0, 0}, {x0, prevY}, {prevX, h}, {xf, h}}, band);
            band = next;
            passed = 0;
            break;
        }
        if (next == band || passed < minBand) continue;
        const int nx = static_cast<int>(fx >> 16);
        const int ny = static_cast<int>(fy >> 16);
        if (nx != prevX || ny != prevY) {
            fill({{x0, ny}, {x0, prevY}, {prevX, h}, {nx, h}}, band);
            prevX = nx;
            prevY = ny;
        }
        band = next;
        passed = 0;
    }

    // Phase 2: a line from the top edge to the far side's edge sweeps from
    // the diagonal to the far top corner.
    fx = static_cast<std::int64_t>(x0) << 16;
    fy = static_cast<std::int64_t>(h) << 16;
    prevX = x0;
    prevY = h;
    for (int taken = 0; taken < maxSteps; ++taken) {
        fy -= dy;
        fx += dx;
        stepper.Step();
        ++passed;
        const TColor next = stepper.Color();
        const int nx = static_cast<int>(fx >> 16);
        if (fy < 0) {
            fill({{nx, 0}, {prevX, 0}, {xf, prevY}, {xf, 0}}, band);
            break;
        }
        if (next == band || passed < minBand) continue;
        const int ny = static_cast<int>(fy >> 16);
        if (nx != prevX || ny != prevY) {
            fill({{nx, 0}, {prevX, 0}, {xf, prevY}, {xf, ny}}, band);
            prevX = nx;
            prevY = ny;
        }
        band = next;
        passed = 0;
    }
    canvas.Pen() = savedPen;
}

std::vector<TReplicateCopy> ReplicateCopies(int x, int y, int width, int height, int filledWidth,
                                            int filledHeight)
{
    std::vector<TReplicateCopy> copies;
    // A block without pixels cannot grow.
    if (filledWidth <= 0 || filledHeight <= 0) return copies;
    int w0 = filledWidth;
    int h0 = filledHeight;
    bool down = h0 < height;
    // While the loop runs, down never points at a finished side, so no empty copy arises. Growing
    // 8 x 8 to 20 x 20 goes 8 x 16, 16 x 16, 16 x 20, 20 x 20; an 8-wide strip of full height
    // reaches 100 columns in four copies.
    while (h0 < height || w0 < width) {
        if (down) {
            copies.push_back({x, y + h0, w0, std::min(h0, height - h0)});
            h0 = std::min(2 * h0, height);
            down = w0 >= width;
        } else {
            copies.push_back({x + w0, y, std::min(w0, width - w0), h0});
            w0 = std::min(2 * w0, width);
            down = h0 < height;
        }
    }
    return copies;
}

void ReplicateBlt(TCanvas& canvas, int x, int y, int width, int height, int filledWidth, int filledHeight,
                  ui::TCopyMode rop)
{
    // The copies have to run in this order, as each reads what the earlier ones painted. Source
    // and target do not overlap: a copy starts where the block ends.
    for (const TReplicateCopy& c : ReplicateCopies(x, y, width, height, filledWidth, filledHeight))
        canvas.BitBlt(c.X, c.Y, c.Width, c.Height, canvas, x, y, rop);
}

void MirrorBlt(TCanvas& canvas, int x, int y, int width, int height, ui::TCopyMode rop)
{
    const int half = width / 2;
    const int odd = half % 2 != 0 ? 1 : 0;
    // Negative extents flip the copy, drawn back from the last row or column. The upper quarter
    // goes down first because the second copy takes the left half over its full height.
    canvas.StretchBlt(x, y + height - 1, half + 1, -(height / 2), canvas, x, y, half, height / 2, rop);
    canvas.StretchBlt(x + width - 1, y, -half - odd, height, canvas, x, y, half - odd, height, rop);
}

void TileBitmap(TCanvas& canvas, ui::TBitmap& bitmap, const TRect& rect)
{
    const int bw = bitmap.Width();
    const int bh = bitmap.Height();
    // An empty bitmap would leave a loop step at 0 and the loop would never end.
    if (bw <= 0 || bh <= 0) return;
    TCanvas& source = bitmap.Canvas();
    for (int y = rect.Top; y < rect.Bottom; y += bh) {
        for (int x = rect.Left; x < rect.Right; x += bw) {
            const int tw = std::min(bw, rect.Right - x);
            const int th = std::min(bh, rect.Bottom - y);
            canvas.CopyRect(ui::Rect(x, y, x + tw, y + th), source, ui::Rect(0, 0, tw, th));
        }
    }
}

void StretchTransparentDraw(TCanvas& canvas, ui::TBitmap& bitmap, const TRect& dest, const TRect& source,
                            TColor transparentColor)
{
    canvas.TransparentBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), bitmap.Canvas(), source.Left, source.Top,
                          source.Width(), source.Height(), ui::ColorToRGB(transparentColor));
}

void PaintParentBackground(ui::TControl* control, TCanvas& canvas, bool)
{
    if (control) ui::PaintControlBackground(control, canvas);
}

}  // namespace vxl
