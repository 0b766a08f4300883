/*
 * Stores 8-bit levels in an indexed QImage beside a colour table of its own. The table is kept
 * even while there is no image, so a later SetSize or Stretch can give it to the new image. Both
 * build the new image completely before it replaces the old one.
 */
#include "platform/ui/indexed_bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vxl::ui {

namespace {

QList<QRgb> ToQt(const TColorTable& table)
{
    QList<QRgb> list(256);
    // Qt reads the top byte as alpha, which the table leaves at 0, so it is set to opaque here.
    for (int i = 0; i < 256; ++i) list[i] = 0xFF000000u | table[static_cast<std::size_t>(i)];
    return list;
}

}  // namespace

TColorTable GreyColorTable()
{
    return TintColorTable(true, true, true);
}

TColorTable TintColorTable(bool red, bool green, bool blue)
{
    // With red alone, entry 128 becomes 0x00800000.
    TColorTable t{};
    for (std::uint32_t i = 0; i < 256; ++i)
        t[i] = (red ? i << 16 : 0) | (green ? i << 8 : 0) | (blue ? i : 0);
    return t;
}

TIndexedBitmap::TIndexedBitmap() : table_(GreyColorTable()) {}

void TIndexedBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(width, height, QImage::Format_Indexed8);
        if (next.isNull()) {  // more memory than can be had
            image_ = QImage();
            return;
        }
        next.setColorTable(ToQt(table_));
        next.fill(0);
        const int w = std::min(width, Width()), h = std::min(height, Height());
        // Rows are copied one at a time because the two widths can have different line lengths.
        // One pixel is one byte, so w counts both. With no old image w and h are 0 and nothing is
        // copied.
        for (int y = 0; y < h; ++y) std::memcpy(next.scanLine(y), image_.constScanLine(y), static_cast<std::size_t>(w));
    }
    image_ = std::move(next);
}

void TIndexedBitmap::SetColorTable(const TColorTable& table)
{
    table_ = table;
    if (!image_.isNull()) image_.setColorTable(ToQt(table_));
}

void TIndexedBitmap::Assign(const TIndexedBitmap& source)
{
    if (&source == this) return;
    image_ = source.image_.copy();
    table_ = source.table_;
}

void TIndexedBitmap::Stretch(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    if (image_.isNull() || width == 0 || height == 0) {
        SetSize(width, height);
        return;
    }
    QImage next(width, height, QImage::Format_Indexed8);
    if (next.isNull()) return;  // more memory than can be had: unchanged
    next.setColorTable(ToQt(table_));
    const int sw = Width(), sh = Height();
    // The source column of each target column is worked out once and reused for all rows. From 4
    // to 8 pixels wide, column 5 reads 5 * 4 / 8 = 2. The product is taken in 64 bits so that
    // large sizes do not overflow.
    std::vector<int> xs(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        xs[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<std::int64_t>(x) * sw / width);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = image_.constScanLine(static_cast<int>(static_cast<std::int64_t>(y) * sh / height));
        unsigned char* dst = next.scanLine(y);
        for (int x = 0; x < width; ++x) dst[x] = src[xs[static_cast<std::size_t>(x)]];
    }
    image_ = std::move(next);
}

std::uint32_t TIndexedBitmap::PixelColor(int x, int y) const
{
    // Outside the bitmap the result is 0, which cannot be told from a black pixel.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    return table_[image_.constScanLine(y)[x]];
}

}  // namespace vxl::ui
