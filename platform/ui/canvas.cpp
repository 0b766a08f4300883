#include "platform/ui/canvas.h"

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

namespace vxl::ui {

namespace {

QRect ToQRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

QString ToQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool FontsAvailable()
{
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

}  // namespace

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

TCanvas::TCanvas() = default;

TCanvas::~TCanvas()
{
    Detach();
}

void TCanvas::Attach(QPaintDevice* device)
{
    Detach();
    if (!device) return;
    ownPainter_ = std::make_unique<QPainter>();
    if (!ownPainter_->begin(device)) {
        ownPainter_.reset();
        return;
    }
    painter_ = ownPainter_.get();
    device_ = device;
    painter_->setRenderHint(QPainter::Antialiasing, false);
}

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
        if (ownPainter_->isActive()) ownPainter_->end();
        ownPainter_.reset();
    }
    painter_ = nullptr;
    device_ = nullptr;
}

QImage* TCanvas::image() const
{
    if (device_ && device_->devType() == QInternal::Image) return static_cast<QImage*>(device_);
    return nullptr;
}

void TCanvas::ApplyPenMode()
{
    switch (pen_.Mode) {
    case TPenMode::pmXor: painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case TPenMode::pmNot: painter_->setCompositionMode(QPainter::RasterOp_NotDestination); break;
    default: break;
    }
}

void TCanvas::RestoreMode()
{
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

namespace {

// The device's pixels in the painter's coordinates, one pixel wider on every
// side: what a line can reach of the device.
QRect reachableArea(const QPainter& p)
{
    const QPaintDevice* d = p.device();
    const QRect device(0, 0, d ? d->width() : 0, d ? d->height() : 0);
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
    const std::int64_t from = std::max<std::int64_t>(x1 < x2 ? x1 : std::int64_t(x2) + 1, area.left());
    const std::int64_t to = std::min<std::int64_t>(x1 < x2 ? x2 : std::int64_t(x1) + 1, std::int64_t(area.right()) + 1);
    if (from >= to) return;
    painter_->fillRect(QRect(int(from), y, int(to - from), 1), ToQColor(pen_.Color));
}

void TCanvas::VLine(int x, int y1, int y2)
{
    if (y1 == y2) return;
    const QRect area = reachableArea(*painter_);
    const std::int64_t from = std::max<std::int64_t>(y1 < y2 ? y1 : std::int64_t(y2) + 1, area.top());
    const std::int64_t to = std::min<std::int64_t>(y1 < y2 ? y2 : std::int64_t(y1) + 1, std::int64_t(area.bottom()) + 1);
    if (from >= to) return;
    painter_->fillRect(QRect(x, int(from), 1, int(to - from)), ToQColor(pen_.Color));
}

void TCanvas::SolidLine(TPoint a, TPoint b)
{
    if (a.Y == b.Y) return HLine(a.X, b.X, a.Y);
    if (a.X == b.X) return VLine(a.X, a.Y, b.Y);
    std::int64_t ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
    // A line longer than any device is first cut to the device (Liang-Barsky):
    // stepping it pixel by pixel would take minutes and gigabytes.
    constexpr std::int64_t kLongLine = 1 << 15;
    if (std::max(std::llabs(bx - ax), std::llabs(by - ay)) > kLongLine) {
        const QRect area = reachableArea(*painter_);
        const double dxf = double(bx - ax), dyf = double(by - ay);
        double t0 = 0, t1 = 1;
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
        const std::int64_t cx0 = std::llround(double(ax) + t0 * dxf), cy0 = std::llround(double(ay) + t0 * dyf);
        const std::int64_t cx1 = std::llround(double(ax) + t1 * dxf), cy1 = std::llround(double(ay) + t1 * dyf);
        ax = cx0, ay = cy0, bx = cx1, by = cy1;
    }
    // Bresenham, leaving out the end point.
    QPolygon pts;
    std::int64_t x = ax, y = ay;
    const std::int64_t dx = std::llabs(bx - ax), sx = ax < bx ? 1 : -1;
    const std::int64_t dy = -std::llabs(by - ay), sy = ay < by ? 1 : -1;
    std::int64_t err = dx + dy;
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
    painter_->setPen(QPen(ToQColor(pen_.Color), 0));
    painter_->drawPoints(pts);
}

void TCanvas::LineTo(int x, int y)
{
    const TPoint from = penPos_;
    penPos_ = {x, y};
    if (!painter_ || pen_.Style == TPenStyle::psClear) return;
    ApplyPenMode();
    if (pen_.Width <= 1 && pen_.Style == TPenStyle::psSolid) {
        SolidLine(from, {x, y});
    } else {
        QPen p(ToQColor(pen_.Color), std::max(pen_.Width, 1), QtPenStyle(pen_.Style));
        p.setCapStyle(Qt::FlatCap);
        painter_->setPen(p);
        painter_->drawLine(from.X, from.Y, x, y);
    }
    RestoreMode();
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.empty()) return;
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
        painter_->setPen(Qt::NoPen);
        painter_->setBrush(QBrush(ToQColor(brush_.Color), QtBrushStyle(brush_.Style)));
        painter_->drawPolygon(poly);
    }
    std::vector<TPoint> closed = points;
    closed.push_back(points.front());
    Polyline(closed);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!painter_) return;
    if (brush_.Style != TBrushStyle::bsClear) {
        painter_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1),
                           QBrush(ToQColor(brush_.Color), QtBrushStyle(brush_.Style)));
    }
    if (pen_.Style == TPenStyle::psClear || x2 <= x1 || y2 <= y1) return;
    const TPoint saved = penPos_;
    MoveTo(x1, y1);
    LineTo(x2 - 1, y1);
    LineTo(x2 - 1, y2 - 1);
    LineTo(x1, y2 - 1);
    LineTo(x1, y1);
    penPos_ = saved;
}

void TCanvas::FillRect(const TRect& r)
{
    if (!painter_ || r.IsEmpty() || brush_.Style == TBrushStyle::bsClear) return;
    painter_->fillRect(ToQRect(r), QBrush(ToQColor(brush_.Color), QtBrushStyle(brush_.Style)));
}

void TCanvas::FrameRect(const TRect& r)
{
    if (!painter_ || r.IsEmpty()) return;
    const QColor c = ToQColor(brush_.Color);
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    painter_->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!painter_ || x2 <= x1 || y2 <= y1) return;
    painter_->setPen(pen_.Style == TPenStyle::psClear ? QPen(Qt::NoPen)
                                                        : QPen(ToQColor(pen_.Color), 0, QtPenStyle(pen_.Style)));
    painter_->setBrush(brush_.Style == TBrushStyle::bsClear
                           ? QBrush(Qt::NoBrush)
                           : QBrush(ToQColor(brush_.Color), QtBrushStyle(brush_.Style)));
    painter_->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight)
{
    if (!painter_ || x2 <= x1 || y2 <= y1) return;
    painter_->setPen(pen_.Style == TPenStyle::psClear ? QPen(Qt::NoPen)
                                                        : QPen(ToQColor(pen_.Color), 0, QtPenStyle(pen_.Style)));
    painter_->setBrush(brush_.Style == TBrushStyle::bsClear
                           ? QBrush(Qt::NoBrush)
                           : QBrush(ToQColor(brush_.Color), QtBrushStyle(brush_.Style)));
    painter_->drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), cornerWidth / 2.0, cornerHeight / 2.0);
}

TColor TCanvas::Pixel(int x, int y) const
{
    const QImage* img = image();
    if (!img || !img->valid(x, y)) return clNone;
    return FromQColor(QColor::fromRgb(img->pixel(x, y)));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!painter_) return;
    painter_->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void TCanvas::TextOut(int x, int y, std::string_view text)
{
    if (!painter_) return;
    const QString s = ToQString(text);
    const QFont f = font_.ToQFont();
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(s);
    if (brush_.Style != TBrushStyle::bsClear)
        painter_->fillRect(QRect(x, y, w, fm.height()), ToQColor(brush_.Color));
    painter_->setFont(f);
    painter_->setPen(ToQColor(font_.Color()));
    painter_->drawText(x, y + fm.ascent(), s);
    penPos_ = {x + w, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text)
{
    if (!painter_) return;
    painter_->save();
    painter_->setClipRect(ToQRect(r), Qt::IntersectClip);
    if (brush_.Style != TBrushStyle::bsClear) painter_->fillRect(ToQRect(r), ToQColor(brush_.Color));
    const QFont f = font_.ToQFont();
    const QFontMetrics fm(f);
    painter_->setFont(f);
    painter_->setPen(ToQColor(font_.Color()));
    painter_->drawText(x, y + fm.ascent(), ToQString(text));
    painter_->restore();
}

TSize TCanvas::TextExtent(std::string_view text) const
{
    if (!FontsAvailable()) return {};
    const QFontMetrics fm(font_.ToQFont());
    return {fm.horizontalAdvance(ToQString(text)), fm.height()};
}

int TCanvas::TextWidth(std::string_view text) const
{
    return TextExtent(text).cx;
}

int TCanvas::TextHeight(std::string_view text) const
{
    return TextExtent(text).cy;
}

int TCanvas::DrawText(std::string_view text, TRect& r, unsigned format)
{
    if (!FontsAvailable()) return 0;
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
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
    if (!(format & DT_NOPREFIX)) flags |= (format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;

    QString s = QString::fromStdString(DisplayText(text));
    const QFont f = font_.ToQFont();
    const QFontMetrics fm(f);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
        s = fm.elidedText(s, Qt::ElideRight, std::max(r.Width(), 0));
    const QRect bounds = fm.boundingRect(ToQRect(r), flags, s);
    if (format & DT_CALCRECT) {
        r.Right = r.Left + bounds.width();
        r.Bottom = r.Top + bounds.height();
        return bounds.height();
    }
    if (!painter_) return bounds.height();
    painter_->save();
    if (!(format & DT_NOCLIP)) painter_->setClipRect(ToQRect(r), Qt::IntersectClip);
    if (brush_.Style != TBrushStyle::bsClear) painter_->fillRect(bounds, ToQColor(brush_.Color));
    painter_->setFont(f);
    painter_->setPen(ToQColor(font_.Color()));
    painter_->drawText(ToQRect(r), flags, s);
    painter_->restore();
    return bounds.height();
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    if (!painter_ || bitmap.Empty()) return;
    painter_->drawImage(QPoint(x, y), bitmap.Image());
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    if (!painter_ || bitmap.Empty() || r.IsEmpty()) return;
    painter_->drawImage(ToQRect(r), bitmap.Image());
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect)
{
    const QImage* src = source.image();
    if (!painter_ || !src || dest.IsEmpty() || sourceRect.IsEmpty()) return;
    painter_->drawImage(ToQRect(dest), *src, ToQRect(sourceRect));
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    if (!painter_ || r.IsEmpty()) return;
    QPolygon pts;
    for (int x = r.Left; x < r.Right; x += 2) {
        pts << QPoint(x, r.Top);
        if (r.Bottom - 1 != r.Top) pts << QPoint(x, r.Bottom - 1);
    }
    for (int y = r.Top + 2; y < r.Bottom - 1; y += 2) {
        pts << QPoint(r.Left, y);
        if (r.Right - 1 != r.Left) pts << QPoint(r.Right - 1, y);
    }
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->setPen(QPen(QColor(255, 255, 255), 0));
    painter_->drawPoints(pts);
    painter_->restore();
}

TRect TCanvas::ClipRect() const
{
    if (!painter_) return {};
    QRect b = painter_->hasClipping() ? painter_->clipBoundingRect().toAlignedRect()
                                      : QRect(0, 0, device_->width(), device_->height());
    return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

void TCanvas::IntersectClipRect(const TRect& r)
{
    if (!painter_) return;
    painter_->setClipRect(ToQRect(r), painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TCanvas::SaveState()
{
    if (painter_) painter_->save();
}

void TCanvas::RestoreState()
{
    if (painter_) painter_->restore();
}

}  // namespace vxl::ui
