/*
 * Keeps equal-sized ARGB cells cut from wider pictures and tells watchers when the set changes.
 * Add and AddMasked first turn unwanted pixels transparent, then AddPictures does the cutting for
 * both. Edits end in Change, which fires the list's own event and then the registered links. List
 * and link point at each other without owning, so whichever is destroyed first clears the other's
 * pointer.
 */
#include "platform/ui/image_list.h"

#include <QPainter>

#include <algorithm>

namespace vxl::ui {

namespace {

// The disabled look: grey of the same lightness, half as opaque.
QImage Faded(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int g = qGray(row[x]);
            // Halving is integer division, so an opaque pixel's alpha of 255 becomes 127.
            row[x] = qRgba(g, g, g, qAlpha(row[x]) / 2);
        }
    }
    return out;
}

}  // namespace

TChangeLink::~TChangeLink()
{
    if (sender_) sender_->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList()
{
    // Without this a link that outlives the list would call UnRegisterChanges on a destroyed
    // object.
    for (TChangeLink* link : links_) link->sender_ = nullptr;
}

void TCustomImageList::SetSize(int width, int height)
{
    if (width < 1 || height < 1 || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    images_.clear();
    Change();
}

int TCustomImageList::AddPictures(const QImage& picture)
{
    // Division drops a partial cell at the right: 40 pixels at width 16 give two pictures, and the
    // last 8 columns are ignored.
    const int count = picture.width() / width_;
    if (count == 0) return -1;
    const int first = Count();
    for (int i = 0; i < count; ++i) {
        QImage cell(width_, height_, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        // Source mode copies colour and alpha as they are instead of blending them over the cell.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), picture, QRect(i * width_, 0, width_, std::min(height_, picture.height())));
        p.end();
        images_.push_back(std::move(cell));
    }
    Change();
    return first;
}

int TCustomImageList::Add(const TBitmap& image, const TBitmap* mask)
{
    if (image.Empty()) return -1;
    QImage picture = image.DrawingImage().convertToFormat(QImage::Format_ARGB32);
    if (mask && !mask->Empty()) {
        const QImage m = OpaqueImage(mask->Image());
        // Pixels beyond a smaller mask stay as they are; the white test ignores the mask's alpha
        // byte.
        for (int y = 0; y < std::min(picture.height(), m.height()); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            const auto* mrow = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            for (int x = 0; x < std::min(picture.width(), m.width()); ++x)
                if ((mrow[x] & 0xFFFFFFu) == 0xFFFFFFu) row[x] = 0;
        }
    }
    return AddPictures(picture);
}

int TCustomImageList::AddMasked(const TBitmap& image, TColor maskColor)
{
    if (image.Empty()) return -1;
    return AddPictures(KeyedImage(image.DrawingImage(), maskColor));
}

void TCustomImageList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    images_.erase(images_.begin() + index);
    Change();
}

void TCustomImageList::Clear()
{
    if (images_.empty()) return;
    images_.clear();
    Change();
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const
{
    if (index < 0 || index >= Count()) return;
    TBitmap picture;
    picture.LoadFromImage(enabled ? images_[static_cast<std::size_t>(index)]
                                  : Faded(images_[static_cast<std::size_t>(index)]));
    // The caller's copy mode is set aside for a plain copy and put back afterwards.
    const TCopyMode mode = canvas.CopyMode();
    canvas.SetCopyMode(cmSrcCopy);
    canvas.Draw(x, y, picture);
    canvas.SetCopyMode(mode);
}

void TCustomImageList::GetBitmap(int index, TBitmap& bitmap) const
{
    if (index < 0 || index >= Count()) {
        bitmap.LoadFromImage(QImage());
        return;
    }
    bitmap.LoadFromImage(images_[static_cast<std::size_t>(index)]);
}

void TCustomImageList::RegisterChanges(TChangeLink* link)
{
    if (!link || link->sender_ == this) return;
    // A link watches one list at a time, so it leaves its former list first.
    if (link->sender_) link->sender_->UnRegisterChanges(link);
    link->sender_ = this;
    links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link)
{
    if (!link || link->sender_ != this) return;
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    link->sender_ = nullptr;
}

void TCustomImageList::Change()
{
    FireEvent(OnChange, this);
    // A handler may unregister links (its own or others) while this runs.
    const std::vector<TChangeLink*> links = links_;
    // The copy keeps the loop valid when links_ changes, and the lookup skips a link that an
    // earlier handler removed or destroyed, before its pointer is used.
    for (TChangeLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) FireEvent(link->OnChange, this);
}

}  // namespace vxl::ui
