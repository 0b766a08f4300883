/*
 * Builds each picture as a list of layers, a point test with a colour, and turns it into pixels by
 * counting how many sample points of a pixel each layer covers. Picture lists the layers back to
 * front, Render blends them in that order into one colour and opacity, and DrawHeaderEditorGlyph
 * writes the result twice, once as it is and once through Greyed. Shapes work in unit square
 * coordinates, so one description serves every cell size. The order of the layers is the only
 * depth there is: moving one changes what hides what.
 */
#include "app/ui/header_editor_glyphs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace vxl {

namespace {

// Samples along each side of a pixel, so 16 in all, and coverage moves in steps of 1/16.
constexpr int kSamples = 4;

struct Rgb {
    double r, g, b;
};

constexpr Rgb kGreen{0x1E, 0xA0, 0x32};
constexpr Rgb kDarkGreen{0x0B, 0x5E, 0x18};
constexpr Rgb kBlue{0x1C, 0x5C, 0xD0};
constexpr Rgb kDarkBlue{0x0C, 0x2C, 0x78};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kRule{0x9C, 0xA8, 0xBC};
constexpr Rgb kSteel{0x8C, 0x98, 0xAC};
constexpr Rgb kDarkSteel{0x3C, 0x46, 0x58};

// A shape: whether a point of the unit square (y downwards) lies in it.
using Shape = std::function<bool(double, double)>;
using Layers = std::vector<std::pair<Shape, Rgb>>;

struct Point {
    double x, y;
};

// Projects the point onto the line through a and b, then clamps t so that points beyond an end
// measure to that end. On the plus's bar from (0.54, 0.74) to (0.94, 0.74), the point (1.00, 0.74)
// gives t = 1.15, clamped to 1, and a distance of 0.06. The two points must differ, because the
// squared length is the divisor.
double SegmentDistance(double px, double py, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - a.x - t * dx, py - a.y - t * dy);
}

// Joins the points with segments whose ends and corners come out round, since the test is a plain
// distance of at most half the width. The closure owns its points. Fewer than two points make a
// shape that covers nothing.
Shape Stroke(std::vector<Point> points, double width)
{
    return [points = std::move(points), width](double x, double y) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            if (SegmentDistance(x, y, points[i], points[i + 1]) <= width / 2) return true;
        return false;
    };
}

Shape Box(double x1, double y1, double x2, double y2)
{
    return [=](double x, double y) { return x1 <= x && x <= x2 && y1 <= y && y <= y2; };
}

// Even-odd test: each edge crossed to the right of the point flips the answer. For the bin's outer
// body at (0.50, 0.62), the right side lies at x = 0.765 and flips it, the left side at 0.235 does
// not, so the point is inside.
Shape Polygon(std::vector<Point> points)
{
    return [points = std::move(points)](double x, double y) {
        bool hit = false;
        // j trails i and starts at the last point, which closes the outline without repeating its
        // first point.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point a = points[i], b = points[j];
            // Comparing both ends with the same strict sign counts a shared corner once and skips
            // level edges, whose height would be a zero divisor.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) hit = !hit;
        }
        return hit;
    };
}

// A stroke over its darker, slightly wider copy.
void OutlinedStroke(Layers& layers, const std::vector<Point>& points, double width, Rgb colour, Rgb dark)
{
    // The extra 0.09 leaves a dark rim of 0.045 on either side; the dark copy must go in first or
    // it would hide the coloured one.
    layers.emplace_back(Stroke(points, width + 0.09), dark);
    layers.emplace_back(Stroke(points, width), colour);
}

// A filled shape inside a frame of the dark colour.
void Framed(Layers& layers, Shape outer, Shape inner, Rgb colour, Rgb dark)
{
    layers.emplace_back(std::move(outer), dark);
    layers.emplace_back(std::move(inner), colour);
}

// Later layers lie in front. A value that matches no case gives no layers, and the strip is then
// all key colour.
Layers Picture(THeaderEditorPicture picture)
{
    Layers layers;
    switch (picture) {
    case THeaderEditorPicture::hepOK:
        OutlinedStroke(layers, {{0.14, 0.52}, {0.40, 0.78}, {0.88, 0.22}}, 0.17, kGreen, kDarkGreen);
        break;
    case THeaderEditorPicture::hepUpdate:
        // A sheet of rows with a blue title row, a plus at its lower right.
        Framed(layers, Box(0.06, 0.10, 0.80, 0.84), Box(0.11, 0.15, 0.75, 0.79), kWhite, kDarkBlue);
        layers.emplace_back(Box(0.11, 0.15, 0.75, 0.32), kBlue);
        for (double y : {0.47, 0.63}) layers.emplace_back(Box(0.11, y, 0.75, y + 0.05), kRule);
        layers.emplace_back(Box(0.36, 0.32, 0.41, 0.79), kRule);
        OutlinedStroke(layers, {{0.54, 0.74}, {0.94, 0.74}}, 0.15, kGreen, kDarkGreen);
        OutlinedStroke(layers, {{0.74, 0.54}, {0.74, 0.94}}, 0.15, kGreen, kDarkGreen);
        break;
    case THeaderEditorPicture::hepDelete:
        // A bin with its lid and handle, three ribs down its side.
        Framed(layers, Box(0.38, 0.04, 0.62, 0.17), Box(0.43, 0.08, 0.57, 0.17), kWhite, kDarkSteel);
        // Added after the handle, whose light inside runs down to its lower edge at 0.17; the lid
        // starts at 0.15 and closes it.
        Framed(layers, Box(0.14, 0.15, 0.86, 0.28), Box(0.18, 0.19, 0.82, 0.24), kSteel, kDarkSteel);
        Framed(layers, Polygon({{0.20, 0.30}, {0.80, 0.30}, {0.73, 0.94}, {0.27, 0.94}}),
               Polygon({{0.25, 0.34}, {0.75, 0.34}, {0.69, 0.90}, {0.31, 0.90}}), kSteel, kDarkSteel);
        for (double x : {0.38, 0.50, 0.62}) layers.emplace_back(Stroke({{x, 0.42}, {x, 0.82}}, 0.06), kDarkSteel);
        break;
    }
    return layers;
}

struct Pixel {
    Rgb colour;
    double alpha;
};

// Straight-alpha "over" of every layer in turn, each by the share of the
// pixel's samples it covers.
Pixel Render(const Layers& layers, int x, int y, int size)
{
    Rgb c{0, 0, 0};
    double a = 0;
    for (const auto& [inside, colour] : layers) {
        int hits = 0;
        // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 of the
        // pixel, and are divided by size to reach the unit square.
        for (int sy = 0; sy < kSamples; ++sy)
            for (int sx = 0; sx < kSamples; ++sx)
                hits += inside((x + (sx + 0.5) / kSamples) / size, (y + (sy + 0.5) / kSamples) / size);
        const double cover = static_cast<double>(hits) / (kSamples * kSamples);
        // Also keeps na above zero: with nothing drawn yet and no cover, the divisions below would
        // be 0 / 0.
        if (cover == 0) continue;
        const double na = cover + a * (1 - cover);
        // Dividing by na keeps the colour free of its opacity. A first layer covering a quarter
        // keeps its full colour with alpha 0.25; a layer covering half of an opaque pixel gives
        // the even mix of both.
        c.r = (colour.r * cover + c.r * a * (1 - cover)) / na;
        c.g = (colour.g * cover + c.g * a * (1 - cover)) / na;
        c.b = (colour.b * cover + c.b * a * (1 - cover)) / na;
        a = na;
    }
    return {c, a};
}

// The greyed look of a disabled button: the picture's lightness in a
// middle grey, a little washed into the face.
Pixel Greyed(Pixel p)
{
    // Weighted by how bright each channel looks. Black ends at grey 96 and white at 210.75, so the
    // greyed copy never reaches either extreme.
    const double lightness = 0.299 * p.colour.r + 0.587 * p.colour.g + 0.114 * p.colour.b;
    const double grey = 96 + lightness * 0.45;
    return {{grey, grey, grey}, p.alpha * 0.8};
}

}  // namespace

void DrawHeaderEditorGlyph(THeaderEditorPicture Which, int CellSize, ui::TColor Face, ui::TBitmap& Strip)
{
    // A zero or negative cell size still gives a strip of two one-pixel cells.
    const int size = std::max(CellSize, 1);
    const Layers layers = Picture(Which);
    const ui::TColor face = ui::ColorToRGB(Face);
    const Rgb faceRgb{static_cast<double>(ui::GetRValue(face)), static_cast<double>(ui::GetGValue(face)),
                      static_cast<double>(ui::GetBValue(face))};
    const ui::TColor key = ui::ColorToRGB(kHeaderGlyphKey);
    Strip.SetPixelFormat(ui::TPixelFormat::pf24bit);
    Strip.SetSize(0, 0);
    Strip.SetSize(2 * size, size);
    for (int y = 0; y < size; ++y) {
        std::uint8_t* row = Strip.ScanLine(y);
        for (int x = 0; x < size; ++x) {
            const Pixel normal = Render(layers, x, y, size);
            for (int cell = 0; cell < 2; ++cell) {
                std::uint8_t* px = row + 4 * (cell * size + x);
                px[3] = 0xFF;
                // Alpha is exactly zero only when no sample hit a layer, so the comparison needs
                // no tolerance. Both cells take the key at the same places and share one outline.
                if (normal.alpha == 0) {
                    px[0] = static_cast<std::uint8_t>(ui::GetBValue(key));
                    px[1] = static_cast<std::uint8_t>(ui::GetGValue(key));
                    px[2] = static_cast<std::uint8_t>(ui::GetRValue(key));
                    continue;
                }
                const Pixel p = cell == 0 ? normal : Greyed(normal);
                const auto on = [&](double v, double under) {
                    // Mixes the colour with the face by opacity, then clamps before rounding to a
                    // byte. A solid white pixel greyed over a face value of 240 gives 210.75 * 0.8
                    // + 240 * 0.2 = 216.6, stored as 217.
                    return static_cast<std::uint8_t>(std::lround(std::clamp(v * p.alpha + under * (1 - p.alpha), 0.0, 255.0)));
                };
                px[0] = on(p.colour.b, faceRgb.b);
                px[1] = on(p.colour.g, faceRgb.g);
                px[2] = on(p.colour.r, faceRgb.r);
            }
        }
    }
    // The key is the strip's own, whatever a copy's corner pixel holds.
    Strip.SetTransparentColor(kHeaderGlyphKey);
}

}  // namespace vxl
