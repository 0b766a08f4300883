/*
 * Holds one calibration frame as 64-bit float pixels and fills it from a raw buffer, another frame
 * or a FITS file. Both the file and the copy route end in FillImageBuffer, which converts the
 * source depth to doubles and sets the geometry, type and exposure that the pixel accessors rely
 * on. A flat read from a file is then divided by its own median through those accessors.
 */
#include "images/process_image.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/st_stats.h"
#include "images/ccd_image.h"
#include "images/pixel_format.h"
#include "platform/rtl/paths.h"

namespace vxl {

TProcessImage::TProcessImage(double AUTDays) : UTDays(AUTDays), FDLBuffer(std::make_unique<TPixelBuffer>()) {}

void TProcessImage::ClearData()
{
    // The buffer itself goes, not just its bytes, so other methods test for null and
    // FillImageBuffer makes a new one. Exposure and UTDays keep their values.
    FDLBuffer.reset();
    BitsPerPixel = -64;
    BufSize = 0;
    Cols = 0;
    Rows = 0;
    DLType = TProcImageType::tpiDark;
    Used = false;
}

void TProcessImage::CopyData(const TProcessImage* DL)
{
    if (DL == this) return;
    if (DL && DL->FDLBuffer) {
        FillImageBuffer(DL->FDLBuffer.get(), DL->BufSize, DL->DLType, DL->Rows, DL->Cols, DL->BitsPerPixel,
                        DL->Exposure, DL->UTDays);
        // FillImageBuffer has just set Used to true, so the source's own flag must be copied after
        // it.
        Used = DL->Used;
    } else {
        ClearData();
    }
}

bool TProcessImage::FillImageBuffer(const TPixelBuffer* Buf, std::uint32_t, TProcImageType BType, std::int32_t BRows,
                                    std::int32_t BCols, std::int16_t BBits, double BExp, double)
{
    const bool own = FDLBuffer && Buf == FDLBuffer.get();
    if (own && BRows == Rows && BCols == Cols && BType == DLType && BBits == BitsPerPixel && BExp == Exposure)
        return true;
    // Filling from the frame's own stream converts from a copy of it.
    TPixelBuffer source;
    // Output pixels are 8 bytes wide, so converting in place would overwrite input not yet read:
    // with 16-bit data, writing pixel 0 covers pixels 0 to 3. Resizing may also move the block.
    if (own) source = *Buf;
    const TPixelBuffer* src = own ? &source : Buf;
    if (!FDLBuffer) FDLBuffer = std::make_unique<TPixelBuffer>();

    const std::int64_t bytes = static_cast<std::int64_t>(BRows) * BCols * 8;
    Rows = BRows;
    Cols = BCols;
    BitsPerPixel = -64;
    DLType = BType;
    Exposure = BExp;
    // The fields above are set even if the checks below fail; the caller then gets false and a
    // frame with an empty buffer.
    Used = true;
    const int width = PixelWidth(BBits);
    if (BRows < 1 || BCols < 1 || bytes > kMaxImageBytes || width == 0 || !src) {
        FDLBuffer->Clear();
        BufSize = 0;
        return false;
    }
    try {
        FDLBuffer->SetSize(bytes);
    } catch (const std::bad_alloc&) {
        FDLBuffer->Clear();
        BufSize = 0;
        return false;
    }
    BufSize = static_cast<std::uint32_t>(bytes);
    const std::int64_t count = static_cast<std::int64_t>(BRows) * BCols;
    // Whole pixels the source really holds. A 10-byte source at 16 bits gives 5, so the sixth
    // pixel of a 2 by 3 frame becomes 0.
    const std::int64_t available = src->Size() / width;
    double* out = reinterpret_cast<double*>(FDLBuffer->Memory());
    for (std::int64_t i = 0; i < count; ++i) {
        const double v = i < available ? ReadNativePixel(BBits, src->Memory() + i * width) : 0.0;
        std::memcpy(out + i, &v, 8);
    }
    return true;
}

bool TProcessImage::FillImageBufferFromFITS(const std::string& FN, TProcImageType AType)
{
    if (!rtl::FileExists(FN)) {
        ClearData();
        return false;
    }
    try {
        ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, UTDays);
        TScalingData sd = image->ScalingData();
        sd.CalcOnLoad = false;
        sd.MeanValue = 0;
        image->SetScalingData(sd);
        image->SetFileName(FN);
        if (!image->ImageLoaded() ||
            !FillImageBuffer(&image->ImageBuffer(), static_cast<std::uint32_t>(image->ImageBuffer().Size()), AType,
                             image->Rows(), image->Cols(), image->BitsPerPixel(), image->Exposure(), UTDays)) {
            ClearData();
            return false;
        }
        if (AType == TProcImageType::tpiFlat) NormalizeByMedian(this);
        return true;
    } catch (const std::exception&) {
        // A failed load leaves an empty, unused frame, never the previous pixels.
        ClearData();
        return false;
    }
}

double TProcessImage::GetBufferValue(std::int32_t Row, std::int32_t Col) const
{
    const int w = PixelWidth(BitsPerPixel);
    if (!FDLBuffer || w == 0) return 0.0;
    // Rows are stored one after another: with 100 columns of doubles, row 2, column 5 starts at
    // byte 205 * 8 = 1640.
    const std::int64_t offset = (static_cast<std::int64_t>(Row) * Cols + Col) * w;
    if (offset < 0 || offset + w > static_cast<std::int64_t>(BufSize) || offset + w > FDLBuffer->Size()) return 0.0;
    return ReadNativePixel(BitsPerPixel, FDLBuffer->Memory() + offset);
}

void TProcessImage::SetBufferValue(std::int32_t Row, std::int32_t Col, double Value)
{
    const int w = PixelWidth(BitsPerPixel);
    if (!FDLBuffer || w == 0 || Row < 0 || Row >= Rows || Col < 0 || Col >= Cols) return;
    const std::int64_t offset = (static_cast<std::int64_t>(Row) * Cols + Col) * w;
    if (offset + w > FDLBuffer->Size()) return;
    StoreNativePixel(BitsPerPixel, FDLBuffer->Memory() + offset, Value, kFrameCeilings);
}

void NormalizeByMedian(TProcessImage* Frame)
{
    if (!Frame || !Frame->DLBuffer()) return;
    const std::int64_t n = static_cast<std::int64_t>(Frame->Rows) * Frame->Cols;
    if (n <= 0 || n > 0x7FFFFFFF) return;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(n));
    for (std::int32_t c = 0; c < Frame->Cols; ++c)
        for (std::int32_t r = 0; r < Frame->Rows; ++r) values.push_back(Frame->GetBufferValue(r, c));
    const double m = MedianOf(values.data(), static_cast<std::int32_t>(n));
    // Dividing by such a median would fill the frame with infinities, NaNs or zeros, so it stays
    // as it was. Otherwise a median of 4 turns a pixel of 2 into 0.5.
    if (m == 0 || !std::isfinite(m)) return;
    for (std::int32_t c = 0; c < Frame->Cols; ++c) {
        for (std::int32_t r = 0; r < Frame->Rows; ++r) Frame->SetBufferValue(r, c, Frame->GetBufferValue(r, c) / m);
    }
}

}  // namespace vxl
