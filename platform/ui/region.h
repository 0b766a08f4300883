#pragma once
// Regions: sets of pixels, for the shape of a window and for clipping.
#include <QPolygon>
#include <QRegion>

#include <vector>

#include "platform/ui/types.h"

namespace vxl::ui {

class TRegion {
public:
    TRegion() = default;
    explicit TRegion(QRegion region) : region_(std::move(region)) {}

    bool IsEmpty() const { return region_.isEmpty(); }
    bool Contains(int x, int y) const { return region_.contains(QPoint(x, y)); }
    TRect BoundingRect() const;
    const QRegion& ToQRegion() const { return region_; }

private:
    QRegion region_;
};

// The rectangle x1 .. x2-1, y1 .. y2-1.
TRegion CreateRectRgn(int x1, int y1, int x2, int y2);
// How a polygon's self-overlapping parts count: ALTERNATE keeps what an odd
// number of edges enclose, WINDING everything the outline winds around.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
// The pixels inside the polygon; like rectangles, a shape's right and
// bottom edges are left out, so the square (0,0) (10,0) (10,10) (0,10) is the
// rectangle 0,0,10,10.
TRegion CreatePolygonRgn(const std::vector<TPoint>& points, int fillMode = ALTERNATE);

// Modes of CombineRgn.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
// Kinds of the result of CombineRgn (ERROR for an unknown mode, which leaves
// the destination as it was).
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// dest := a combined with b (RGN_COPY: a). dest may be a or b.
int CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, int mode);
bool PtInRegion(const TRegion& region, int x, int y);

// The rectangle with its corners rounded by quarter ellipses of the given
// width and height (the ellipse whose quarters cut the corners).
TRegion CreateRoundRectRgn(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight);

}  // namespace vxl::ui
