/*
 * Builds a complete bitmap file in memory, then hands it to an atomic file write. The header sizes
 * are worked out before a byte is appended, so each field must be put in file order and the
 * palette and rows must fill exactly the bytes announced.
 */
#include "platform/ui/bmp_writer.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/text_file.h"

namespace vxl::ui {

namespace {

// Appends the low 16 bits, low byte first whatever the machine's byte order; higher bits are
// dropped.
void Put16(std::string& s, std::uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

}  // namespace

std::string EncodeBmp8(const TIndexedBitmap& bitmap)
{
    const std::uint32_t w = static_cast<std::uint32_t>(bitmap.Width());
    const std::uint32_t h = static_cast<std::uint32_t>(bitmap.Height());
    // Rows are rounded up to 4 bytes: a width of 5 gives a stride of 8, so 3 zero bytes follow
    // each row.
    const std::uint32_t stride = (w + 3) / 4 * 4;
    // The pixels start at 14 + 40 + 1024 = 1078, which holds only if ColorTable yields 256
    // entries.
    const std::uint32_t offBits = 14 + 40 + 256 * 4;
    const std::uint32_t imageBytes = stride * h;
    std::string s;
    s.reserve(offBits + imageBytes);
    s += "BM";
    Put32(s, offBits + imageBytes);
    Put32(s, 0);
    Put32(s, offBits);
    Put32(s, 40);
    Put32(s, w);
    Put32(s, h);  // positive: bottom-up rows
    Put16(s, 1);
    Put16(s, 8);
    Put32(s, 0);  // BI_RGB
    Put32(s, imageBytes);
    Put32(s, 3780);  // 96 pixels per inch
    Put32(s, 3780);
    Put32(s, 256);
    Put32(s, 256);
    for (std::uint32_t c : bitmap.ColorTable()) {
        s.push_back(static_cast<char>(c & 0xFF));
        s.push_back(static_cast<char>((c >> 8) & 0xFF));
        s.push_back(static_cast<char>((c >> 16) & 0xFF));
        s.push_back('\0');
    }
    // Testing before the decrement lets the unsigned y reach row 0 and stop.
    for (std::uint32_t y = h; y-- > 0;) {
        const unsigned char* row = bitmap.ScanLine(static_cast<int>(y));
        s.append(reinterpret_cast<const char*>(row), w);
        s.append(stride - w, '\0');
    }
    return s;
}

bool SaveBmp8(const TIndexedBitmap& bitmap, const std::string& fileName)
{
    if (bitmap.Empty()) return false;
    // Any std::exception from encoding or writing becomes false.
    try {
        rtl::WriteFileAtomic(fileName, EncodeBmp8(bitmap));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vxl::ui
