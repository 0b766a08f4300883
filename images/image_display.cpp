// The display bitmap of a TCCDImage: levels through the colour table of the
// colour mode, the drawing size rounded up to 16 pixels, the zoom.
#include <cmath>
#include <cstring>
#include <vector>

#include "images/ccd_image.h"
#include "images/header_info_form.h"
#include "images/pixel_format.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard_bitmap.h"

namespace vxl {

namespace {

// For sizes of 0 and up: 96 stays 96, while 100 becomes (6 + 1) * 16 = 112.
std::int32_t RoundUp16(std::int32_t n) { return n % 16 == 0 ? n : (n / 16 + 1) * 16; }

}  // namespace

// The colour mode changes only the table, not the levels stored in the bitmap, so a new tint needs
// no rescaling of pixels. Modes other than the three single colours show grey.
ui::TColorTable TCCDImage::ImagePalette() const
{
    switch (FColorMode) {
    case TColorMode::cmRed: return ui::TintColorTable(true, false, false);
    case TColorMode::cmGreen: return ui::TintColorTable(false, true, false);
    case TColorMode::cmBlue: return ui::TintColorTable(false, false, true);
    default: return ui::GreyColorTable();
    }
}

// Levels of the image's pixels into BMP (Width x Height, level 0 outside the
// image).
bool TCCDImage::DrawLevels(ui::TIndexedBitmap& BMP, std::int32_t Width, std::int32_t Height)
{
    BMP.SetColorTable(ImagePalette());
    BMP.SetSize(Width, Height);
    if (BMP.Empty()) return false;
    const std::int32_t rows = std::min(FRows, Height), cols = std::min(FCols, Width);
    const int width = PixelWidth(FBitsPerPixel);
    // 8- and 16-bit pixels go through a table of every value's level.
    std::vector<std::uint8_t> table;
    if (width == 1 || width == 2) {
        // The index is the pixel's raw unsigned value, so ScaleData runs at most 65536 times for
        // the table however large the image is. Wider pixels are scaled one by one below.
        table.resize(width == 1 ? 256 : 65536);
        for (std::size_t v = 0; v < table.size(); ++v) table[v] = ScaleData(static_cast<double>(v));
    }
    // The smaller of the stated image size and the bytes really held, so that a short buffer is
    // not read past its end.
    const std::int64_t limit = std::min<std::int64_t>(FImageSize, FImageBuffer.Size());
    const unsigned char* base = FImageBuffer.Memory();
    for (std::int32_t r = 0; r < Height; ++r) {
        unsigned char* line = BMP.ScanLine(r);
        // Clearing the whole row first gives level 0 to the columns right of the image; rows below
        // it, and all rows of a format without a pixel width, then need no more work.
        std::memset(line, 0, static_cast<std::size_t>(Width));
        if (r >= rows || width == 0) continue;
        const std::int64_t rowStart = static_cast<std::int64_t>(r) * FCols;
        for (std::int32_t c = 0; c < cols; ++c) {
            const std::int64_t offset = (rowStart + c) * width;
            // A pixel not wholly inside the limit is drawn as value 0. That takes the level
            // ScaleData gives to 0, which need not be the level 0 of the padding. With 100 columns
            // of 2 bytes, row 1 column 5 starts at byte 210 and needs a limit of at least 212.
            if (offset + width > limit) {
                line[c] = ScaleData(0);
                continue;
            }
            const unsigned char* p = base + offset;
            if (width == 1)
                line[c] = table[*p];
            else if (width == 2) {
                std::uint16_t v;
                // Copied rather than read through a cast pointer, which would break the aliasing
                // and alignment rules of the language.
                std::memcpy(&v, p, 2);
                line[c] = table[v];
            } else {
                line[c] = ScaleData(ReadNativePixel(FBitsPerPixel, p));
            }
        }
    }
    return true;
}

void TCCDImage::DisplayImage()
{
    try {
        FTWidth = RoundUp16(FCols);
        FTHeight = RoundUp16(FRows);
        // Without a display control the bitmap is drawn when it is needed.
        FBitmapDue = true;
        if (FImageDisplay) DrawImage();
    } catch (const std::exception&) {
    }
}

void TCCDImage::RedrawIfDue()
{
    if (FBitmapDue) DrawImage();
}

// Draws at the full drawing size and then stretches to the zoom. Each redraw starts again from the
// image's pixels, so repeated zoom changes do not add up losses from stretching.
void TCCDImage::DrawImage()
{
    // Cleared before drawing, so a draw that fails is not repeated until the flag is set again.
    FBitmapDue = false;
    if (!DrawLevels(FImageBitmap, FTWidth, FTHeight)) return;
    const double factor = FZoomPC / 100.0;
    const auto h = static_cast<std::int32_t>(rtl::Round(FTHeight * factor));
    const auto w = static_cast<std::int32_t>(rtl::Round(FTWidth * factor));
    // An image 100 columns wide has a drawing width of 112, which becomes 56 at a zoom of 50.
    FImageBitmap.Stretch(w, h);
    if (FImageDisplay) {
        FImageDisplay->SetBounds(FImageDisplay->Left(), FImageDisplay->Top(), FImageBitmap.Width(), FImageBitmap.Height());
        FImageDisplay->SetPicture(FImageBitmap);
    }
}

const ui::TIndexedBitmap& TCCDImage::ImageBitmap()
{
    RedrawIfDue();
    return FImageBitmap;
}

// Draws the image at its own size and stretches it to the drawing size, so 100 x 90 pixels fill
// 112 x 96, where DrawImage would pad them with level 0. FTWidth and FTHeight must be set before
// the call, as FullScaleBMP does.
void TCCDImage::DrawImageEx(ui::TIndexedBitmap& BMP)
{
    if (!DrawLevels(BMP, FCols, FRows)) return;
    BMP.Stretch(FTWidth, FTHeight);
}

bool TCCDImage::FullScaleBMP(ui::TIndexedBitmap* BMP)
{
    if (!BMP) return false;
    try {
        // The display's drawing size, for the bitmap and the control alike,
        // as a display sets them before it zooms.
        FTWidth = RoundUp16(FCols);
        FTHeight = RoundUp16(FRows);
        FImageBitmap.SetSize(FTWidth, FTHeight);
        if (FImageDisplay) FImageDisplay->SetBounds(FImageDisplay->Left(), FImageDisplay->Top(), FTWidth, FTHeight);
        FImageBitmap.SetColorTable(ImagePalette());
        DrawImageEx(*BMP);
        return !BMP->Empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool TCCDImage::ImageBufferToImageDisplay()
{
    FLastError.clear();
    // A negative mean forces the computation even when CalcOnLoad is off. It comes before
    // DisplayImage, which may draw at once.
    if (FScalingData.CalcOnLoad || FScalingData.MeanValue < 0) ComputeStdDevValues();
    DisplayImage();
    return true;
}

// Changes the tint of the bitmap as it stands: the levels are neither scaled nor stretched again.
void TCCDImage::ResetImage()
{
    FImageBitmap.SetColorTable(ImagePalette());
    if (FImageDisplay) {
        FImageDisplay->SetPicture(FImageBitmap);
        FImageDisplay->Repaint();
    }
}

void TCCDImage::CopyBMPToImage()
{
    // ImageBitmap carries out a pending draw first, so the control does not get an outdated
    // picture.
    if (FImageDisplay) FImageDisplay->SetPicture(ImageBitmap());
}

bool TCCDImage::CopyToClipboard()
{
    const ui::TIndexedBitmap& bmp = ImageBitmap();
    if (bmp.Empty()) return false;
    QImage picture = bmp.Image().convertToFormat(QImage::Format_RGB32);
    if (FImageDisplay) {
        // What the control shows (with anything drawn over it) over the
        // image's part of the bitmap.
        const QImage shown = FImageDisplay->ShownImage().convertToFormat(QImage::Format_RGB32);
        // The copy stops at the image's own columns and rows, leaving the padding up to 16 pixels
        // as drawn, and at the smaller of the two pictures, so no row is overrun. Both are RGB32,
        // hence 4 bytes a pixel.
        const int w = std::min({FCols, shown.width(), picture.width()});
        const int h = std::min({FRows, shown.height(), picture.height()});
        for (int y = 0; y < h; ++y)
            std::memcpy(picture.scanLine(y), shown.constScanLine(y), static_cast<std::size_t>(w) * 4);
    }
    return ui::SetClipboardBitmap(picture);
}

void TCCDImage::SetZoomPC(std::int32_t Value)
{
    // An unchanged zoom costs no redraw.
    if (Value == FZoomPC) return;
    FZoomPC = Value;
    DisplayImage();
}

bool TCCDImage::GetImageBufferXY(std::int32_t X, std::int32_t Y, std::int32_t& BufX, std::int32_t& BufY) const
{
    BufX = BufY = -1;
    if (FZoomPC == 0) return false;
    // Undoes the zoom: at 50, X = 30 gives 60. In the default rounding mode halves go to the even
    // number, so at 200, X = 5 gives 2.5 and then 2. The result is not clipped to the image; a
    // caller that indexes pixels has to check the range.
    BufX = static_cast<std::int32_t>(std::nearbyint(X * 100.0 / FZoomPC));
    BufY = static_cast<std::int32_t>(std::nearbyint(Y * 100.0 / FZoomPC));
    return true;
}

bool TCCDImage::GetImageBufferXY(std::int32_t X, std::int32_t Y, std::int32_t& BufX, std::int32_t& BufY,
                                 double& BufXF, double& BufYF) const
{
    if (!GetImageBufferXY(X, Y, BufX, BufY)) return false;
    // Keeps three decimals of the position: at a zoom of 300, X = 100 gives 33.333. When the zoom
    // is 0 the two doubles are left untouched.
    BufXF = rtl::RoundTo(X * 100.0 / FZoomPC, -3);
    BufYF = rtl::RoundTo(Y * 100.0 / FZoomPC, -3);
    return true;
}

void TCCDImage::ShowImageInfo()
{
    if (!ui::TApplication::HasGui()) return;
    ui::TOwned<TfrmHeaderInfo> form = ui::MakeOwned<TfrmHeaderInfo>(this);
    form->LoadEditor(*FHeaderData);
    // Set before ShowModal, because the form derives the name and folder of a saved listing from
    // it.
    form->FileName = FFileName;
    form->ShowModal();
}

}  // namespace vxl
