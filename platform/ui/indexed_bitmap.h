#pragma once
// An 8-bit bitmap whose pixels are indexes into a 256-entry colour table:
// the form in which images show their grey (or tinted) display levels. Rows
// run top-down and each row takes a whole number of 4-byte units. Works
// without the user interface (no widget application is needed).
#include <array>
#include <cstdint>

#include <QImage>

#include "platform/ui/types.h"

namespace vxl::ui {

// Entry i of a colour table, as 0x00RRGGBB.
using TColorTable = std::array<std::uint32_t, 256>;

// The grey table: entry i is (i, i, i).
TColorTable GreyColorTable();
// Entry i has i in each of the chosen channels and 0 in the others.
TColorTable TintColorTable(bool red, bool green, bool blue);

class TIndexedBitmap {
public:
    TIndexedBitmap();

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    // Resizes; the part both sizes share keeps its levels, new pixels are 0.
    void SetSize(int width, int height);
    int BytesPerLine() const { return static_cast<int>(image_.bytesPerLine()); }
    unsigned char* ScanLine(int row) { return image_.scanLine(row); }
    const unsigned char* ScanLine(int row) const { return image_.constScanLine(row); }

    const TColorTable& ColorTable() const { return table_; }
    void SetColorTable(const TColorTable& table);

    void Assign(const TIndexedBitmap& source);
    // Stretches the whole bitmap onto width x height (nearest pixel).
    void Stretch(int width, int height);

    // The levels with the colour table (Format_Indexed8).
    const QImage& Image() const { return image_; }
    // Colour of pixel (x, y) through the table, 0x00RRGGBB.
    std::uint32_t PixelColor(int x, int y) const;

private:
    QImage image_;
    TColorTable table_;
};

}  // namespace vxl::ui
