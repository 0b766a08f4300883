/*
 * Draws lines, shapes, text and pictures through a QPainter by GDI's pixel rules: right and bottom
 * edges are left out and lines stop before their end point. Attach binds a painter, made here or
 * lent by the caller; without one nothing is painted, though text can still be measured. On a
 * QImage the drawing methods first report the area they touch to a tile map, so that
 * FillBackground can repaint only what was drawn on since its last fill. Picture copies meet in
 * PutPicture, which mirrors, scales and applies the raster operation.
 */
#include "platform/ui/canvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/bitmap.h"
#include "platform/ui/region.h"

namespace vxl::ui {

namespace {

// Built from width and height because QRect's right() is inclusive: Left 2 and Right 5 give width
// 3 and right() 4.
QRect ToQRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

QString ToQString(std::string_view s)
{
    // The length is passed because a string_view need not end in a zero.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool FontsAvailable()
{
    // Qt's font classes need a QGuiApplication; without one the measuring methods return zeros.
    return QGuiApplication::instance() != nullptr;
}

Qt::PenStyle QtPenStyle(TPenStyle s)
{
    switch (s) {
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s)
{
    switch (s) {
    case TBrushStyle::bsClear: return Qt::NoBrush;
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

QBrush QtBrush(const TBrush& b)
{
    // A clear style wins over a pattern, and a pattern wins over colour and style.
    if (b.Style == TBrushStyle::bsClear) return QBrush(Qt::NoBrush);
    if (b.Pattern) return QBrush(*b.Pattern);
    return QBrush(ToQColor(b.Color), QtBrushStyle(b.Style));
}

// The first pixel and the count of a run given as origin and signed extent
// (a negative extent runs back from the origin), and whether it is mirrored.
struct Run {
    // The lowest coordinate of the run, also when it is mirrored.
    int first;
    int count;
    bool mirrored;
};
// The origin pixel belongs to the run in both directions: origin 9 with extent -4 gives first 6
// and count 4, the pixels 6 to 9.
Run RunOf(int origin, int extent)
{
    if (extent >= 0) return {origin, extent, false};
    return {origin + extent + 1, -extent, true};
}

// A rectangle's side as a run: reversed sides mirror into the pixels the
// rectangle covers the right way round.
Run RunOfSide(int from, int to)
{
    // Sides are edges, not pixels: from 10 to 4 covers pixels 4 to 9, while RunOf(10, -6) would
    // cover 5 to 10.
    return from <= to ? Run{from, to - from, false} : Run{to, from - to, true};
}

QPainter::CompositionMode RasterOp(TCopyMode rop)
{
    switch (rop) {
    case cmSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case cmSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case cmSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case cmNotSrcCopy: return QPainter::RasterOp_NotSource;
    case cmSrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case cmNotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    case cmMergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    // PutPicture takes SourceOver as the sign of a plain copy, so modes without a case above are
    // copied plainly.
    default: return QPainter::CompositionMode_SourceOver;
    }
}

}  // namespace

// Turns both CR LF and a lone CR into one LF: "a\r\nb\rc" becomes "a\nb\nc".
std::string DisplayText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The bitmap in tiles of kWidth x kHeight pixels, each marked when a drawing
// call may have touched it. Wide, short tiles: a run of marked tiles along a
// row is filled in one call, and stars and labels are small.
struct TCanvas::TDrawnTiles {
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 16;
    // Columns and rows are rounded up so that a partial tile at the edge counts: a width of 100
    // gives 2 columns.
    TDrawnTiles(int w, int h)
        : width(w), height(h), columns((w + kWidth - 1) / kWidth), rows((h + kHeight - 1) / kHeight),
          tiles(std::size_t(columns) * std::size_t(rows), 0)
    {
    }
    void Mark(const QRect& device)
    {
        // Cutting to the bitmap keeps the tile indexes in range, also for shapes far outside it.
        const QRect r = device.intersected(QRect(0, 0, width, height));
        if (r.isEmpty()) return;
        for (int row = r.top() / kHeight; row <= r.bottom() / kHeight; ++row) {
            std::uint8_t* line = tiles.data() + std::size_t(row) * std::size_t(columns);
            // right() is inclusive, hence the + 1: pixels 60 to 70 mark columns 0 and 1.
            std::fill(line + r.left() / kWidth, line + r.right() / kWidth + 1, std::uint8_t(1));
        }
    }
    int width, height, columns, rows;
    // One byte for each tile, row after row; nonzero means drawn on since the last FillBackground.
    std::vector<std::uint8_t> tiles;
    // Drawn on in ways the tiles do not tell: no partial fill.
    bool everything = true;
    // The last FillBackground, when it can be repeated in part.
    bool filled = false;
    // Area and colour of that fill; a later fill must match both to be done in part.
    QRect fillRect;
    QRgb fillColour = 0;
};

TCanvas::TCanvas() = default;

TCanvas::~TCanvas()
{
    // Ends a painter begun here; a lent one stays active.
    Detach();
}

void TCanvas::Attach(QPaintDevice* device)
{
    Detach();
    if (!device) return;
    ownPainter_ = std::make_unique<QPainter>();
    // When begin fails, for instance because another painter is active on the device, the canvas
    // stays detached.
    if (!ownPainter_->begin(device)) {
        ownPainter_.reset();
        return;
    }
    painter_ = ownPainter_.get();
    device_ = device;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    // image() reads device_, so this comes after it is set. A new map has everything set, so the
    // first FillBackground fills the whole area.
    if (image()) drawn_ = std::make_unique<TDrawnTiles>(device->width(), device->height());
}

// The painter remains the caller's: Detach only forgets it. No tile map is made, so FillBackground
// fills the whole area each time.
void TCanvas::Attach(QPainter* painter)
{
    Detach();
    if (!painter || !painter->isActive()) return;
    painter_ = painter;
    device_ = painter->device();
    painter_->setRenderHint(QPainter::Antialiasing, false);
}

void TCanvas::Detach()
{
    if (ownPainter_) {
        // The painter must end while its device still exists, so detach before destroying the
        // device.
        if (ownPainter_->isActive()) ownPainter_->end();
        ownPainter_.reset();
    }
    painter_ = nullptr;
    device_ = nullptr;
    drawn_.reset();
}

QPainter* TCanvas::Painter() const
{
    // The caller may draw anything with the painter, so the tiles can no longer be relied on. Ask
    // for it again after a FillBackground instead of keeping the pointer, or later drawing goes
    // unnoticed.
    DrawnElsewhere();
    return painter_;
}

void TCanvas::DrawnElsewhere() const
{
    if (drawn_) drawn_->everything = true;
}

// To be called for every area painted, in the painter's coordinates; an area left out would keep
// old pixels after a partial fill. While everything is set there is nothing to gain, since the
// next fill is whole.
void TCanvas::Drawn(const QRect& r)
{
    if (!drawn_ || drawn_->everything || !painter_) return;
    // One pixel more on every side for what a pen or a rounding may add.
    const QRect wider = r.normalized().adjusted(-1, -1, 1, 1);
    const QTransform& toDevice = painter_->combinedTransform();
    // Tiles are device pixels. For turned drawing mapRect gives the enclosing upright rectangle,
    // which may mark too much but not too little.
    drawn_->Mark(toDevice.isIdentity() ? wider : toDevice.mapRect(wider));
}

QImage* TCanvas::image() const
{
    // Only a QImage offers its pixels for reading; for other devices this is null, and so Pixel,
    // SourcePart and the tile map do without.
    if (device_ && device_->devType() == QInternal::Image) return static_cast<QImage*>(device_);
    return nullptr;
}

// Pair it with RestoreMode, or later fills and text on the same painter would be combined with the
// pixels below them as well.
void TCanvas::ApplyPenMode()
{
    switch (pen_.Mode) {
    case TPenMode::pmXor: painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    // This operation ignores the source colour: the pixels below are inverted whatever the pen.
    case TPenMode::pmNot: painter_->setCompositionMode(QPainter::RasterOp_NotDestination); break;
    default: break;
    }
}

void TCanvas::RestoreMode()
{
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::ApplyBrush()
{
    // FillRect and others read the brush back from the painter, so this must run before them.
    painter_->setBrush(QtBrush(brush_));
    // Patterns line up with the device's origin, whatever the painter's.
    if (brush_.Pattern) painter_->setBrushOrigin(painter_->transform().inverted().map(QPointF(0, 0)));
}

namespace {

// The device's pixels in the painter's coordinates, one pixel wider on every
// side: what a line can reach of the device.
QRect reachableArea(const QPainter& p)
{
    const QPaintDevice* d = p.device();
    const QRect device(0, 0, d ? d->width() : 0, d ? d->height() : 0);
    // With the origin moved right by 10 on a device 100 wide, x runs from -10 to 89, and from -11
    // to 90 once widened.
    return p.transform().inverted().mapRect(device).adjusted(-1, -1, 1, 1);
}

}  // namespace

void TCanvas::HLine(int x1, int x2, int y)
{
    // Pixels x1 .. x2-1 (or x2+1 .. x1 going left), cut to the device: a
    // line to a far point (a projection near its edge) spans more than an
    // int and draws only what can be seen.
    if (x1 == x2) return;
    const QRect area = reachableArea(*painter_);
    // The start pixel is kept and the end pixel left out: from 5 to 2 gives from = 3 and to = 6,
    // pixels 3 to 5. The sums are 64-bit because x2 + 1 could overflow an int.
    const std::int64_t from = std::max<std::int64_t>(x1 < x2 ? x1 : std::int64_t(x2) + 1, area.left());
    const std::int64_t to = std::min<std::int64_t>(x1 < x2 ? x2 : std::int64_t(x1) + 1, std::int64_t(area.right()) + 1);
    if (from >= to) return;
    Drawn(QRect(int(from), y, int(to - from), 1));
    painter_->fillRect(QRect(int(from), y, int(to - from), 1), ToQColor(pen_.Color));
}

void TCanvas::VLine(int x, int y1, int y2)
{
    // HLine turned by a right angle: from 2 to 5 it fills pixels 2, 3 and 4.
    if (y1 == y2) return;
    const QRect area = reachableArea(*painter_);
    const std::int64_t from = std::max<std::int64_t>(y1 < y2 ? y1 : std::int64_t(y2) + 1, area.top());
    const std::int64_t to = std::min<std::int64_t>(y1 < y2 ? y2 : std::int64_t(y1) + 1, std::int64_t(area.bottom()) + 1);
    if (from >= to) return;
    Drawn(QRect(x, int(from), 1, int(to - from)));
    painter_->fillRect(QRect(x, int(from), 1, int(to - from)), ToQColor(pen_.Color));
}

// One-pixel line without its end point, so that joined lines do not draw the joint twice, which
// would undo it in XOR mode. Level and upright lines become single fills.
void TCanvas::SolidLine(TPoint a, TPoint b)
{
    if (a.Y == b.Y) return HLine(a.X, b.X, a.Y);
    if (a.X == b.X) return VLine(a.X, a.Y, b.Y);
    std::int64_t ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
    // A line longer than any device is first cut to the device (Liang-Barsky):
    // stepping it pixel by pixel would take minutes and gigabytes.
    constexpr std::int64_t kLongLine = 1 << 15;
    // Lines of up to 32768 steps are walked whole, seen or not.
    if (std::max(std::llabs(bx - ax), std::llabs(by - ay)) > kLongLine) {
        const QRect area = reachableArea(*painter_);
        const double dxf = double(bx - ax), dyf = double(by - ay);
        // The part of the line kept, as fractions of the way from a to b.
        double t0 = 0, t1 = 1;
        // Handles one edge: p is the movement towards it and q the distance left. Negative p
        // enters the area and raises t0, positive p leaves it and lowers t1. A line parallel to
        // the edge passes only when it is on the inner side. False means nothing is visible.
        auto clip = [&](double p, double q) {
            if (p == 0) return q >= 0;
            const double r = q / p;
            if (p < 0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        if (!clip(-dxf, double(ax - area.left())) || !clip(dxf, double(area.right() - ax)) ||
            !clip(-dyf, double(ay - area.top())) || !clip(dyf, double(area.bottom() - ay)))
            return;
        // Both cut ends are computed from the old ax and ay before these are replaced. On an 800 x
        // 600 device, (0,0) to (100000,50000) gets t1 = 800 / 100000 = 0.008 and ends at
        // (800,400). That omitted end point lies in the extra pixel around the device, so no
        // visible pixel is lost.
        const std::int64_t cx0 = std::llround(double(ax) + t0 * dxf), cy0 = std::llround(double(ay) + t0 * dyf);
        const std::int64_t cx1 = std::llround(double(ax) + t1 * dxf), cy1 = std::llround(double(ay) + t1 * dyf);
        ax = cx0, ay = cy0, bx = cx1, by = cy1;
    }
    // Bresenham, leaving out the end point.
    QPolygon pts;
    std::int64_t x = ax, y = ay;
    const std::int64_t dx = std::llabs(bx - ax), sx = ax < bx ? 1 : -1;
    const std::int64_t dy = -std::llabs(by - ay), sy = ay < by ? 1 : -1;
    // dy is negative, so err balances both axes. From (0,0) to (3,1) it starts at 3 - 1 = 2 and
    // the loop yields (0,0), (1,0) and (2,1).
    std::int64_t err = dx + dy;
    // Equal ends draw nothing.
    while (x != bx || y != by) {
        pts << QPoint(int(x), int(y));
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    if (!pts.isEmpty()) Drawn(pts.boundingRect());
    // A pen of width 0 stays one device pixel wide under any transform.
    painter_->setPen(QPen(ToQColor(pen_.Color), 0));
    painter_->drawPoints(pts);
}

void TCanvas::LineTo(int x, int y)
{
    const TPoint from = penPos_;
    // The position moves even when nothing is painted, so later lines start in the right place.
    penPos_ = {x, y};
    if (!painter_ || pen_.Style == TPenStyle::psClear) return;
    ApplyPenMode();
    if (pen_.Width <= 1 && pen_.Style == TPenStyle::psSolid) {
        SolidLine(from, {x, y});
    } else {
        QPen p(ToQColor(pen_.Color), std::max(pen_.Width, 1), QtPenStyle(pen_.Style));
        // Qt's default square cap would lengthen the line by half its width at both ends.
        p.setCapStyle(Qt::FlatCap);
        const int w = std::max(pen_.Width, 1);
        Drawn(QRect(QPoint(from.X, from.Y), QPoint(x, y)).normalized().adjusted(-w, -w, w, w));
        painter_->setPen(p);
        painter_->drawLine(from.X, from.Y, x, y);
    }
    RestoreMode();
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.empty()) return;
    // Drawn with LineTo, which moves the pen, so the position is put back. A single point draws
    // nothing.
    const TPoint saved = penPos_;
    MoveTo(points[0].X, points[0].Y);
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
    penPos_ = saved;
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (!painter_ || points.empty()) return;
    QPolygon poly;
    for (const auto& p : points) poly << QPoint(p.X, p.Y);
    if (brush_.Style != TBrushStyle::bsClear) {
        // Qt must not add an outline of its own; Polyline draws it below with the pen's mode,
        // width and style.
        painter_->setPen(Qt::NoPen);
        ApplyBrush();
        Drawn(poly.boundingRect());
        painter_->drawPolygon(poly);
    }
    std::vector<TPoint> closed = points;
    // Repeating the first point draws the closing side: a triangle becomes 4 points and 3 lines.
    closed.push_back(points.front());
    Polyline(closed);
}

// Covers x1 to x2 - 1 and y1 to y2 - 1, the fill first and the outline on its edge pixels.
void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!painter_) return;
    if (brush_.Style != TBrushStyle::bsClear) {
        ApplyBrush();
        Drawn(QRect(x1, y1, x2 - x1, y2 - y1));
        painter_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), painter_->brush());
    }
    if (pen_.Style == TPenStyle::psClear || x2 <= x1 || y2 <= y1) return;
    const TPoint saved = penPos_;
    MoveTo(x1, y1);
    // Each side leaves out its end, where the next begins, so corners are not doubled: a 4 x 3
    // rectangle takes 3 + 2 + 3 + 2 = 10 pixels, its whole border.
    LineTo(x2 - 1, y1);
    LineTo(x2 - 1, y2 - 1);
    LineTo(x1, y2 - 1);
    LineTo(x1, y1);
    penPos_ = saved;
}

void TCanvas::FillRect(const TRect& r)
{
    if (!painter_ || r.IsEmpty() || brush_.Style == TBrushStyle::bsClear) return;
    ApplyBrush();
    Drawn(ToQRect(r));
    // The pen plays no part here.
    painter_->fillRect(ToQRect(r), painter_->brush());
}

// Fills r with the brush and starts the tile map afresh. When the last fill had the same area and
// colour and can be repeated, only the marked tiles are painted; the others still show the
// background. In any other case the whole area is filled.
void TCanvas::FillBackground(const TRect& r)
{
    if (!painter_ || r.IsEmpty() || brush_.Style == TBrushStyle::bsClear) return;
    ApplyBrush();
    const QRect whole = ToQRect(r);
    const QBrush brush = painter_->brush();
    // Filling part again gives the pixels of a whole fill only for an opaque
    // colour put down as it is, everywhere alike.
    const bool repeatable = drawn_ && !brush_.Pattern && brush.style() == Qt::SolidPattern &&
                            brush.color().alpha() == 255 && !painter_->hasClipping() &&
                            painter_->combinedTransform().isIdentity() &&
                            painter_->compositionMode() == QPainter::CompositionMode_SourceOver;
    // Without a map there is no record of what was touched.
    if (!drawn_) {
        painter_->fillRect(whole, brush);
        return;
    }
    TDrawnTiles& d = *drawn_;
    const QRgb colour = brush.color().rgba();
    // All of these must hold: everything means unknown drawing, and another area or colour makes
    // the untouched tiles wrong too.
    if (repeatable && !d.everything && d.filled && d.fillRect == whole && d.fillColour == colour) {
        constexpr int W = TDrawnTiles::kWidth, H = TDrawnTiles::kHeight;
        for (int row = 0; row < d.rows; ++row) {
            const std::uint8_t* line = d.tiles.data() + std::size_t(row) * std::size_t(d.columns);
            for (int col = 0; col < d.columns;) {
                if (!line[col]) {
                    ++col;
                    continue;
                }
                // Neighbouring marked tiles are joined into one fill.
                const int first = col;
                while (col < d.columns && line[col]) ++col;
                // Tiles 2 to 4 of row 1 give x 128 to 319 and y 16 to 31, cut to the area asked
                // for so that nothing outside it is painted.
                const QRect run = QRect(first * W, row * H, (col - first) * W, H).intersected(whole);
                if (!run.isEmpty()) painter_->fillRect(run, brush);
            }
        }
    } else {
        painter_->fillRect(whole, brush);
    }
    // Now the area is pure background again, so marks begin from zero.
    std::fill(d.tiles.begin(), d.tiles.end(), std::uint8_t(0));
    d.everything = false;
    // False after a pattern, a clipped or a moved fill, which makes the next call fill everything.
    d.filled = repeatable;
    d.fillRect = whole;
    d.fillColour = colour;
}

void TCanvas::FrameRect(const TRect& r)
{
    if (!painter_ || r.IsEmpty()) return;
    Drawn(ToQRect(r));
    // The frame takes the brush's colour, not the pen's, and does so even when the brush style is
    // clear.
    const QColor c = ToQColor(brush_.Color);
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    // Right and Bottom are exclusive, so the last strips lie one pixel inside them: Bottom 10
    // paints row 9.
    painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    painter_->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!painter_ || x2 <= x1 || y2 <= y1) return;
    painter_->setPen(pen_.Style == TPenStyle::psClear ? QPen(Qt::NoPen)
                                                        : QPen(ToQColor(pen_.Color), 0, QtPenStyle(pen_.Style)));
    ApplyBrush();
    Drawn(QRect(x1, y1, x2 - x1, y2 - y1));
    // Qt's outline reaches one pixel past the rectangle's width and height, so both are reduced by
    // one: sides 0 and 10 pass 9 and cover pixels 0 to 9.
    painter_->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight)
{
    if (!painter_ || x2 <= x1 || y2 <= y1) return;
    painter_->setPen(pen_.Style == TPenStyle::psClear ? QPen(Qt::NoPen)
                                                        : QPen(ToQColor(pen_.Color), 0, QtPenStyle(pen_.Style)));
    ApplyBrush();
    Drawn(QRect(x1, y1, x2 - x1, y2 - y1));
    // Corners come as full width and height while Qt takes radii: 10 becomes 5.0.
    painter_->drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), cornerWidth / 2.0, cornerHeight / 2.0);
}

TColor TCanvas::Pixel(int x, int y) const
{
    const QImage* img = image();
    // The coordinates are pixels of the image itself, without the painter's transform. Outside it,
    // or on a device that is no image, the answer is clNone.
    if (!img || !img->valid(x, y)) return clNone;
    return FromQColor(QColor::fromRgb(img->pixel(x, y)));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!painter_) return;
    Drawn(QRect(x, y, 1, 1));
    // A one-pixel fill leaves the painter's pen and brush as they are.
    painter_->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

// Draws one line of text with the top left of its cell at (x, y). The caller makes sure a painter
// is attached.
void TCanvas::PaintText(int x, int y, std::string_view text)
{
    const QString s = ToQString(FontDisplayText(font_.Name(), text));
    const QFont f = font_.ToQFont();
    const QFontMetrics fm(f);
    // The text's cell, with its height to spare on every side for glyphs
    // reaching out of it; turned text lies within its length of (x, y).
    const int w = fm.horizontalAdvance(s), h = fm.height();
    // Turned text may point any way, so a square around (x, y) is marked: width 50 and height 10
    // give a square of 140 starting 70 before the point.
    if (font_.Orientation() % 3600 != 0)
        Drawn(QRect(x - w - 2 * h, y - w - 2 * h, 2 * (w + 2 * h), 2 * (w + 2 * h)));
    else
        Drawn(QRect(x - h, y - h, w + 2 * h, 3 * h));
    painter_->save();
    // Moving the origin first makes the text turn about (x, y).
    painter_->translate(x, y);
    // The orientation counts tenths of a degree anticlockwise while Qt turns clockwise, hence the
    // sign: 900 becomes -90 degrees.
    if (font_.Orientation() % 3600 != 0) painter_->rotate(-font_.Orientation() / 10.0);
    if (brush_.Style != TBrushStyle::bsClear)
        painter_->fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), ToQColor(brush_.Color));
    painter_->setFont(f);
    painter_->setPen(ToQColor(font_.Color()));
    // Qt places text by its baseline, so the ascent is added to keep y at the top of the cell.
    painter_->drawText(0, fm.ascent(), s);
    painter_->restore();
}

void TCanvas::TextOut(int x, int y, std::string_view text)
{
    if (!painter_) return;
    PaintText(x, y, text);
    // The next LineTo starts where the text ended.
    penPos_ = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text)
{
    if (!painter_) return;
    Drawn(ToQRect(r));
    painter_->save();
    painter_->setClipRect(ToQRect(r), Qt::IntersectClip);
    // The whole rectangle is filled, not just the cell behind the text.
    if (brush_.Style != TBrushStyle::bsClear) painter_->fillRect(ToQRect(r), ToQColor(brush_.Color));
    const TBrushStyle style = brush_.Style;
    // PaintText would fill the cell a second time, so the style is cleared for the call and put
    // back.
    brush_.Style = TBrushStyle::bsClear;
    PaintText(x, y, text);
    brush_.Style = style;
    painter_->restore();
}

TTextMetric TCanvas::GetTextMetrics() const
{
    if (!FontsAvailable()) return {};
    const QFont f = font_.ToQFont();
    const QFontMetrics fm(f);
    const QFontInfo info(f);
    TTextMetric tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // The part of the height beyond the font's pixel size: height 16 at size 13 gives 3.
    tm.tmInternalLeading = std::max(tm.tmHeight - info.pixelSize(), 0);
    tm.tmExternalLeading = std::max(fm.leading(), 0);
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    tm.tmWeight = info.bold() ? 700 : 400;
    // As in Windows, this bit is set for fonts of variable pitch, the reverse of what its name
    // suggests.
    if (!info.fixedPitch()) tm.tmPitchAndFamily |= TMPF_FIXED_PITCH;
    if (QFontDatabase::isSmoothlyScalable(info.family(), info.styleName())) tm.tmPitchAndFamily |= TMPF_TRUETYPE;
    return tm;
}

TSize TCanvas::TextExtent(std::string_view text) const
{
    if (!FontsAvailable()) return {};
    const QFontMetrics fm(font_.ToQFont());
    // The text goes through the same FontDisplayText as in PaintText, so the measured width is
    // that of what is drawn.
    return {fm.horizontalAdvance(ToQString(FontDisplayText(font_.Name(), text))), fm.height()};
}

int TCanvas::TextWidth(std::string_view text) const
{
    return TextExtent(text).cx;
}

// The height of a line does not depend on its characters: the text is not
// laid out (that costs a shaping pass per call, and group boxes and labels
// ask for it while a window is built).
int TCanvas::TextHeight(std::string_view) const
{
    if (!FontsAvailable()) return 0;
    return QFontMetrics(font_.ToQFont()).height();
}

// Translates the DT_ flags to Qt's, measures, then draws. Returns the text's height, also without
// a painter. r changes only with DT_CALCRECT.
int TCanvas::DrawText(std::string_view text, TRect& r, unsigned format)
{
    if (!FontsAvailable()) return 0;
    // Left and right are the window's sides whatever the reading order.
    int flags = Qt::AlignAbsolute;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        // Vertical placement counts for a single line only, as in Windows; several lines start at
        // the top.
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    // With DT_NOPREFIX an '&' is an ordinary character. Otherwise it is removed, and the next
    // letter is underlined unless DT_HIDEPREFIX is given.
    if (!(format & DT_NOPREFIX)) flags |= (format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;

    QString s = QString::fromStdString(DisplayText(text));
    const QFont f = font_.ToQFont();
    const QFontMetrics fm(f);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
        s = fm.elidedText(s, Qt::ElideRight, std::max(r.Width(), 0));
    // Measured after the ellipsis is put in, so the bounds are those of the shortened text.
    const QRect bounds = fm.boundingRect(ToQRect(r), flags, s);
    if (format & DT_CALCRECT) {
        // Left and Top stay and only the size is taken, so centred text does not move the
        // rectangle.
        r.Right = r.Left + bounds.width();
        r.Bottom = r.Top + bounds.height();
        return bounds.height();
    }
    if (!painter_) return bounds.height();
    if (format & DT_NOCLIP)
        Drawn(bounds.united(ToQRect(r)).adjusted(-fm.height(), -fm.height(), fm.height(), fm.height()));
    else
        Drawn(ToQRect(r));
    painter_->save();
    if (!(format & DT_NOCLIP)) painter_->setClipRect(ToQRect(r), Qt::IntersectClip);
    // Only the area behind the text is filled, not all of r.
    if (brush_.Style != TBrushStyle::bsClear) painter_->fillRect(bounds, ToQColor(brush_.Color));
    painter_->setFont(f);
    painter_->setPen(ToQColor(font_.Color()));
    painter_->setLayoutDirection((format & DT_RTLREADING) ? Qt::RightToLeft : Qt::LeftToRight);
    painter_->drawText(ToQRect(r), flags, s);
    painter_->restore();
    return bounds.height();
}

// Puts a picture into the target given by origin and signed extents, where negative ones mirror
// it. With blend a plain copy honours the picture's alpha; without it the alpha is copied or
// dropped, depending on the destination.
void TCanvas::PutPicture(QImage picture, int x, int y, int w, int h, TCopyMode rop, bool blend)
{
    const Run rx = RunOf(x, w), ry = RunOf(y, h);
    if (!painter_ || rx.count == 0 || ry.count == 0) return;
    const QRect target(rx.first, ry.first, rx.count, ry.count);
    Drawn(target);
    painter_->save();
    // Gives the painter its state back on each of the returns below.
    struct Restore {
        QPainter* p;
        ~Restore() { p->restore(); }
    } restore{painter_};
    // These modes use no source, so they come before the test for a null picture.
    switch (rop) {
    case cmBlackness: painter_->fillRect(target, Qt::black); return;
    case cmWhiteness: painter_->fillRect(target, Qt::white); return;
    case cmDstInvert:
        painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_->fillRect(target, Qt::white);
        return;
    default: break;
    }
    if (picture.isNull()) return;
    // The picture is turned here, since target itself has positive sides.
    if (rx.mirrored || ry.mirrored) picture = picture.mirrored(rx.mirrored, ry.mirrored);
    // Nearest pixels, as the Windows stretch mode of these copies takes them.
    if (picture.width() != rx.count || picture.height() != ry.count)
        picture = picture.scaled(rx.count, ry.count, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QPainter::CompositionMode mode = RasterOp(rop);
    if (mode != QPainter::CompositionMode_SourceOver) {
        // Raster operations work on colours only.
        picture = OpaqueImage(picture);
        painter_->setCompositionMode(mode);
    } else if (!blend) {
        // A plain copy: onto a 32-bit bitmap the alpha bytes go along.
        const QImage* dest = image();
        if (dest && dest->format() == QImage::Format_ARGB32)
            painter_->setCompositionMode(QPainter::CompositionMode_Source);
        else
            picture = OpaqueImage(picture);
    }
    painter_->drawImage(target.topLeft(), picture);
}

QImage TCanvas::SourcePart(const TCanvas& source, int sx, int sy, int sw, int sh) const
{
    // A source that is no image gives a null picture, for which PutPicture paints nothing. Parts
    // beyond the source's edge come out as zero pixels.
    const QImage* src = source.image();
    if (!src) return {};
    const Run rx = RunOf(sx, sw), ry = RunOf(sy, sh);
    // A copy, also when the source is this canvas's own bitmap.
    QImage part = src->copy(rx.first, ry.first, rx.count, ry.count);
    if (rx.mirrored || ry.mirrored) part = part.mirrored(rx.mirrored, ry.mirrored);
    return part;
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    if (!painter_ || bitmap.Empty()) return;
    PutPicture(bitmap.DrawingImage(), x, y, bitmap.Width(), bitmap.Height(), copyMode_, true);
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    if (!painter_ || bitmap.Empty()) return;
    const Run rx = RunOfSide(r.Left, r.Right), ry = RunOfSide(r.Top, r.Bottom);
    // Turns the run back into the origin and signed extent PutPicture expects: sides 10 to 4 give
    // first 4 and count 6, passed as origin 9 and extent -6, which RunOf reads as pixels 4 to 9.
    PutPicture(bitmap.DrawingImage(), rx.mirrored ? rx.first + rx.count - 1 : rx.first,
               ry.mirrored ? ry.first + ry.count - 1 : ry.first, rx.mirrored ? -rx.count : rx.count,
               ry.mirrored ? -ry.count : ry.count, copyMode_, true);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect)
{
    const Run dx = RunOfSide(dest.Left, dest.Right), dy = RunOfSide(dest.Top, dest.Bottom);
    const Run sx = RunOfSide(sourceRect.Left, sourceRect.Right), sy = RunOfSide(sourceRect.Top, sourceRect.Bottom);
    if (!painter_ || sx.count == 0 || sy.count == 0) return;
    QImage part = SourcePart(source, sx.first, sy.first, sx.count, sy.count);
    // The part was taken with positive extents, so it is mirrored here. Reversed sides in both
    // rectangles cancel out.
    if (sx.mirrored || sy.mirrored) part = part.mirrored(sx.mirrored, sy.mirrored);
    PutPicture(std::move(part), dx.mirrored ? dx.first + dx.count - 1 : dx.first,
               dy.mirrored ? dy.first + dy.count - 1 : dy.first, dx.mirrored ? -dx.count : dx.count,
               dy.mirrored ? -dy.count : dy.count, copyMode_, false);
}

void TCanvas::StretchBlt(int x, int y, int w, int h, const TCanvas& source, int sx, int sy, int sw, int sh,
                         TCopyMode rop)
{
    if (!painter_) return;
    // Fills and inversion ignore the source, so they work even with empty source extents.
    const bool needsSource = rop != cmBlackness && rop != cmWhiteness && rop != cmDstInvert;
    if (needsSource && (sw == 0 || sh == 0)) return;
    PutPicture(needsSource ? SourcePart(source, sx, sy, sw, sh) : QImage(), x, y, w, h, rop, false);
}

void TCanvas::TransparentBlt(int x, int y, int w, int h, const TCanvas& source, int sx, int sy, int sw, int sh,
                             TColor transparent)
{
    if (!painter_ || sw == 0 || sh == 0) return;
    QImage part = SourcePart(source, sx, sy, sw, sh);
    // blend is true so that the alpha of the keyed picture counts.
    PutPicture(KeyedImage(OpaqueImage(part), transparent), x, y, w, h, cmSrcCopy, true);
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& source, TColor color)
{
    if (!painter_ || bitmap.Empty() || dest.IsEmpty() || source.IsEmpty()) return;
    ApplyBrush();
    Drawn(ToQRect(dest));
    // The brush goes down first and shows wherever the keyed picture is transparent.
    painter_->fillRect(ToQRect(dest), painter_->brush());
    const QImage part = OpaqueImage(bitmap.Image()).copy(ToQRect(source));
    PutPicture(KeyedImage(part, color), dest.Left, dest.Top, dest.Width(), dest.Height(), cmSrcCopy, true);
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    if (!painter_ || r.IsEmpty()) return;
    // Every second border pixel is inverted, so drawing the same rectangle again removes it. From
    // 0 to 5 on both sides this gives x 0, 2 and 4 in rows 0 and 4, and y 2 in columns 0 and 4.
    QPolygon pts;
    for (int x = r.Left; x < r.Right; x += 2) {
        pts << QPoint(x, r.Top);
        // In a rectangle one pixel high both rows are the same, and a point drawn twice would
        // cancel itself.
        if (r.Bottom - 1 != r.Top) pts << QPoint(x, r.Bottom - 1);
    }
    // The top and bottom rows are done already, so the sides leave them out.
    for (int y = r.Top + 2; y < r.Bottom - 1; y += 2) {
        pts << QPoint(r.Left, y);
        if (r.Right - 1 != r.Left) pts << QPoint(r.Right - 1, y);
    }
    Drawn(ToQRect(r));
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->setPen(QPen(QColor(255, 255, 255), 0));
    painter_->drawPoints(pts);
    painter_->restore();
}

TRect TCanvas::ClipRect() const
{
    if (!painter_) return {};
    // Fractions are rounded outwards so that no pixel of the clip is lost.
    QRect b = painter_->hasClipping() ? painter_->clipBoundingRect().toAlignedRect()
                                      : QRect(0, 0, device_->width(), device_->height());
    // Left plus width, since QRect's right() is one less than the exclusive Right used here.
    return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

void TCanvas::IntersectClipRect(const TRect& r)
{
    if (!painter_) return;
    // With no clip active there is nothing to intersect, so r becomes the clip.
    painter_->setClipRect(ToQRect(r), painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TCanvas::ExcludeClipRect(const TRect& r)
{
    if (!painter_ || r.IsEmpty()) return;
    // Without a clip there is no region to cut from, so the visible area stands in for it.
    const QRegion current = painter_->hasClipping() ? painter_->clipRegion()
                                                    : QRegion(reachableArea(*painter_));
    painter_->setClipRegion(current.subtracted(QRegion(ToQRect(r))));
}

void TCanvas::SelectClipRgn(const TRegion* region)
{
    if (!painter_) return;
    if (region)
        painter_->setClipRegion(region->ToQRegion());
    else
        painter_->setClipping(false);
}

void TCanvas::OffsetViewportOrg(int dx, int dy)
{
    // Repeated calls add up. While the origin is moved, FillBackground fills the whole area.
    if (!painter_) return;
    // Applied on the device side of what the painter does already.
    painter_->setTransform(painter_->transform() * QTransform::fromTranslate(dx, dy));
}

void TCanvas::SaveState()
{
    // Keeps the painter's state such as clip and transform, but not the canvas's own pen, brush,
    // font or pen position. Each call needs its RestoreState.
    if (painter_) painter_->save();
}

void TCanvas::RestoreState()
{
    if (painter_) painter_->restore();
}

}  // namespace vxl::ui
