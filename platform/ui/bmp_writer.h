#pragma once
// Windows bitmap files of 8 bits per pixel with their 256-entry palette.
#include <string>

#include "platform/ui/indexed_bitmap.h"

namespace vxl::ui {

// The file's bytes: BITMAPFILEHEADER, BITMAPINFOHEADER (40 bytes, bottom-up
// rows, no compression, 256 colours used and important), the palette as
// blue, green, red, 0, then the rows padded to 4 bytes.
std::string EncodeBmp8(const TIndexedBitmap& bitmap);
// Writes EncodeBmp8 to fileName atomically; false when it cannot be written
// or the bitmap is empty.
bool SaveBmp8(const TIndexedBitmap& bitmap, const std::string& fileName);

}  // namespace vxl::ui
