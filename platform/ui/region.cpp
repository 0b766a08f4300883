/*
 * Builds pixel sets as rectangles, polygons and rounded rectangles and combines them, leaving the
 * set arithmetic to QRegion. A shape that encloses nothing comes back as an empty region rather
 * than an error. CombineRgn alone changes a region it is given.
 */
#include "platform/ui/region.h"

#include <algorithm>
#include <cmath>

namespace vxl::ui {

TRect TRegion::BoundingRect() const
{
    // Taken over by width and height, since QRect's right() and bottom() name the last pixel
    // inside, not the edge after it.
    const QRect b = region_.boundingRect();
    return Bounds(b.x(), b.y(), b.width(), b.height());
}

TRegion CreateRectRgn(int x1, int y1, int x2, int y2)
{
    // The corners may come in any order; a negative width or height would give an empty region.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    return TRegion(QRegion(x1, y1, x2 - x1, y2 - y1));
}

TRegion CreatePolygonRgn(const std::vector<TPoint>& points, int fillMode)
{
    if (points.size() < 3) return {};
    QPolygon polygon;
    for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
    return TRegion(QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, int mode)
{
    const QRegion& ra = a.ToQRegion();
    const QRegion& rb = b.ToQRegion();
    // Computed in full before dest is assigned, because ra and rb may refer into dest.
    QRegion result;
    switch (mode) {
    case RGN_AND: result = ra.intersected(rb); break;
    case RGN_OR: result = ra.united(rb); break;
    case RGN_XOR: result = ra.xored(rb); break;
    case RGN_DIFF: result = ra.subtracted(rb); break;
    case RGN_COPY: result = ra; break;
    default: return RGN_ERROR;
    }
    dest = TRegion(result);
    if (result.isEmpty()) return NULLREGION;
    return result.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool PtInRegion(const TRegion& region, int x, int y)
{
    return region.Contains(x, y);
}

TRegion CreateRoundRectRgn(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight)
{
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const int w = x2 - x1;
    const int h = y2 - y1;
    if (w <= 0 || h <= 0) return {};
    // The sign is ignored, and a diameter is capped at the side's length so that opposite corners
    // never overlap.
    const double rx = std::min(std::abs(ellipseWidth), w) / 2.0;
    const double ry = std::min(std::abs(ellipseHeight), h) / 2.0;
    if (rx < 1 || ry < 1) return CreateRectRgn(x1, y1, x2, y2);
    // Row by row: a row of pixels is cut at both ends by the corner ellipse
    // where its middle line meets it.
    QRegion region;
    for (int row = 0; row < h; ++row) {
        // Distance from the row's middle line to the nearer of the top and bottom edges, which
        // makes both ends mirror each other. With h 10 and both radii 4, row 0 lies 0.5 inside: dy
        // is 0.875, dx about 1.94, and the inset rounds to 2; row 1 gets 1.
        const double fromEdge = std::min(row, h - 1 - row) + 0.5;
        int inset = 0;
        if (fromEdge < ry) {
            const double dy = (ry - fromEdge) / ry;
            const double dx = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
            inset = static_cast<int>(std::lround(rx - dx));
        }
        if (w - 2 * inset > 0) region += QRect(x1 + inset, y1 + row, w - 2 * inset, 1);
    }
    return TRegion(region);
}

}  // namespace vxl::ui
