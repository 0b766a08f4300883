#pragma once
// TProcessImage: one calibration frame (bias, dark or flat) of a CCD image.
// A filled frame holds its pixels as doubles, row by row; a flat loaded from
// a FITS file is divided by its median, so its pixels are ratios around 1.
//
// The frame lives beside the image that owns three of them and that it
// creates to read a FITS file.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/types_enums.h"
#include "images/pixel_buffer.h"

namespace vxl {

class TProcessImage {
public:
    TProcessImage() = default;
    // The constructor with a UT offset makes an empty pixel stream at once.
    explicit TProcessImage(double AUTDays);

    std::int16_t BitsPerPixel = 0;
    std::uint32_t BufSize = 0;
    std::int32_t Cols = 0;
    TProcImageType DLType = TProcImageType::tpiDark;
    double Exposure = 0;
    std::int32_t Rows = 0;
    bool Used = false;
    double UTDays = 0;

    // The pixel stream; nullptr while there is none.
    const TPixelBuffer* DLBuffer() const { return FDLBuffer.get(); }

    void ClearData();
    void CopyData(const TProcessImage* DL);
    // Converts BRows x BCols pixels of depth BBits (native order) into this
    // frame's doubles. Pixels beyond the end of Buf read as 0. False (stream
    // emptied) for a geometry without pixels or one too large.
    bool FillImageBuffer(const TPixelBuffer* Buf, std::uint32_t BSize, TProcImageType BType, std::int32_t BRows,
                         std::int32_t BCols, std::int16_t BBits, double BExp, double AUTDays);
    // Loads the frame from a FITS file; a flat is normalised by its median.
    // A missing file, a file that does not load or a failed fill clears the
    // frame and gives False.
    bool FillImageBufferFromFITS(const std::string& FN, TProcImageType AType);

    double GetBufferValue(std::int32_t Row, std::int32_t Col) const;
    // Stores in the frame's depth; positions outside the frame are ignored,
    // and negative values are stored as 0 at the unsigned depths.
    void SetBufferValue(std::int32_t Row, std::int32_t Col, double Value);

private:
    std::unique_ptr<TPixelBuffer> FDLBuffer;
};

// Divides every pixel of the frame by the median of all its pixels (nothing
// when the median is 0 or the frame has no pixels).
void NormalizeByMedian(TProcessImage* Frame);

}  // namespace vxl
