// Pictures of the display: grey JPEG, PNG and 8-bit BMP, made from the
// display bitmap (the scaled levels with the current zoom and inversion).
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "images/ccd_image.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text_file.h"
#include "platform/ui/bmp_writer.h"

namespace vxl {

namespace {

// mgr must stay the first member: libjpeg hands back only a pointer to it, and JpegFail casts that
// to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's own error_exit, which ends the process. The library does not expect
// this function to return, so it jumps back into EncodeJpeg.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Grey levels of the bitmap: the luminance of each pixel's colour (the
// level itself for the grey table).
std::vector<unsigned char> GreyRows(const ui::TIndexedBitmap& bmp)
{
    std::array<unsigned char, 256> lum{};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t c = bmp.ColorTable()[i];
        // The weights add up to 1, so a grey entry keeps its value, while a pure red of 255 gives
        // 76.245 and is stored as 76.
        const double y = 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
        lum[i] = static_cast<unsigned char>(std::lround(y));
    }
    const int w = bmp.Width(), h = bmp.Height();
    std::vector<unsigned char> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Each row is fetched through ScanLine but stored without gaps, because EncodeJpeg finds
        // row n at n times the width.
        const unsigned char* src = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) out[static_cast<std::size_t>(y) * w + x] = lum[src[x]];
    }
    return out;
}

bool EncodeJpeg(const ui::TIndexedBitmap& bmp, std::string& bytes)
{
    // Made before the setjmp, so a jump back does not skip the vector's construction or
    // destruction.
    std::vector<unsigned char> grey = GreyRows(bmp);
    jpeg_compress_struct info{};
    JpegError err{};
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // an error.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(bmp.Width());
    info.image_height = static_cast<JDIMENSION>(bmp.Height());
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that must be set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = grey.data() + static_cast<std::size_t>(info.next_scanline) * info.image_width;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copied only after jpeg_finish_compress, which writes out the remaining data and sets the
    // final buffer and size. The buffer belongs to the caller and is released with free.
    bytes.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

// libpng delivers the picture in pieces; each is appended to the string given to png_set_write_fn,
// so no file is touched while encoding.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void PngFlush(png_structp) {}

bool EncodePng(const ui::TIndexedBitmap& bmp, std::string& bytes)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Errors inside libpng jump back here. bytes may then hold part of a picture, but the false
    // result keeps the caller from writing it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, PngWrite, PngFlush);
    // The bitmap rows are written unchanged in both cases: with the grey table a level is itself
    // the grey value, otherwise it is an index into the palette. A tinted display therefore keeps
    // its colour in PNG, unlike in JPEG.
    const bool grey = bmp.ColorTable() == ui::GreyColorTable();
    png_set_IHDR(png, info, static_cast<png_uint_32>(bmp.Width()), static_cast<png_uint_32>(bmp.Height()), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 256> palette{};
    if (!grey) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t c = bmp.ColorTable()[i];
            // Each cast keeps the low 8 bits: 0xFF8040 gives red 255, green 128 and blue 64.
            palette[i] = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)};
        }
        // A palette picture needs its PLTE chunk set before png_write_info writes the header
        // chunks.
        png_set_PLTE(png, info, palette.data(), 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < bmp.Height(); ++y) png_write_row(png, const_cast<png_bytep>(bmp.ScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The display bitmap of an image, or nullptr when it has none.
const ui::TIndexedBitmap* DisplayBitmap(TCCDImage* image)
{
    if (!image) return nullptr;
    // ImageBitmap draws first if a draw is due, so an image without a display control can be
    // exported too. The pointer refers to the image's own bitmap and is valid only as long as the
    // image lives.
    const ui::TIndexedBitmap& bmp = image->ImageBitmap();
    return bmp.Empty() ? nullptr : &bmp;
}

// Turns a failed write into false, so the save functions report it like a failed encoding.
bool WritePicture(const std::string& fileName, const std::string& bytes)
{
    try {
        rtl::WriteFileAtomic(fileName, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool SaveImageAsJPEG(TCCDImage* Image, const std::string& FileName)
{
    const ui::TIndexedBitmap* bmp = DisplayBitmap(Image);
    std::string bytes;
    // The picture is encoded completely in memory before the file is opened, so a missing bitmap
    // or an encoding error leaves an existing file as it was.
    return bmp && EncodeJpeg(*bmp, bytes) && WritePicture(FileName, bytes);
}

bool SaveImageAsPNG(TCCDImage* Image, const std::string& FileName)
{
    const ui::TIndexedBitmap* bmp = DisplayBitmap(Image);
    std::string bytes;
    return bmp && EncodePng(*bmp, bytes) && WritePicture(FileName, bytes);
}

bool TCCDImage::SaveBitmap(const std::string& AFileName)
{
    const ui::TIndexedBitmap* bmp = DisplayBitmap(this);
    // A path that ends in a folder has no file name and is refused before anything is written.
    if (!bmp || rtl::ExtractFileName(AFileName).empty()) return false;
    return ui::SaveBmp8(*bmp, AFileName);
}

}  // namespace vxl
