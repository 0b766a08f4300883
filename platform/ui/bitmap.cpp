#include "platform/ui/bitmap.h"

#include <QPainter>

#include <algorithm>

namespace vxl::ui {

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height)
{
    SetSize(width, height);
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    canvas_.Detach();
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(width, height, QImage::Format_RGB32);
        next.fill(ToQColor(canvas_.Brush().Color));
        if (!image_.isNull()) {
            QPainter p(&next);
            p.drawImage(QPoint(0, 0), image_);
        }
    }
    image_ = std::move(next);
    Reattach();
}

void TBitmap::Reattach()
{
    if (!image_.isNull()) canvas_.Attach(&image_);
}

TCanvas& TBitmap::Canvas()
{
    if (!canvas_.Active()) Reattach();
    return canvas_;
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this) return;
    canvas_.Detach();
    image_ = source.image_.copy();
    Reattach();
}

}  // namespace vxl::ui
