#pragma once
// Window regions: the shape of a window, the part of it that shows.
#include <QRegion>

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
// The rectangle with its corners rounded by quarter ellipses of the given
// width and height (the ellipse whose quarters cut the corners).
TRegion CreateRoundRectRgn(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight);

}  // namespace vxl::ui
