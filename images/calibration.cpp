// Calibration of a TCCDImage with its bias, dark and flat frames.
#include "foundation/message_dialogs.h"
#include "images/ccd_image.h"
#include "platform/rtl/paths.h"

namespace vxl {

namespace {

// A null pointer and a frame with a BufSize of 0 both count as no data, so callers need one test
// before they read pixels.
bool FrameHasData(const TProcessImage* frame) { return frame && frame->BufSize != 0; }

void ShowError(const std::string& text)
{
    ShowMessageDlg(text, {ui::TMsgDlgBtn::mbOK}, ui::TMsgDlgBtn::mbOK, ui::TMsgDlgType::mtError, 0, 0, 0);
}

// Empties a frame that holds pixels; otherwise replaces it by a frame filled
// from the file, when the file exists.
void SetFrame(std::unique_ptr<TProcessImage>& frame, const std::string& file, TProcImageType type)
{
    if (FrameHasData(frame.get())) {
        frame->ClearData();
        return;
    }
    frame = std::make_unique<TProcessImage>();
    frame->ClearData();
    if (rtl::FileExists(file)) frame->FillImageBufferFromFITS(file, type);
}

}  // namespace

void TCCDImage::SetBiasFrame(const std::string& AFile) { SetFrame(FBiasFrame, AFile, TProcImageType::tpiBias); }
void TCCDImage::SetDarkFrame(const std::string& AFile) { SetFrame(FDarkFrame, AFile, TProcImageType::tpiDark); }
void TCCDImage::SetFlatFrame(const std::string& AFile) { SetFrame(FFlatFrame, AFile, TProcImageType::tpiFlat); }

// Runs the bias through DoMergeDark(false), which subtracts it without scaling. FProcessedBias is
// set only after that succeeds, so a second call returns at once and cannot subtract the bias
// twice.
bool TCCDImage::DoMergeBias()
{
    if (FProcessedBias) return true;
    if (!FrameHasData(FBiasFrame.get())) return false;
    const bool keptDark = FProcessedDark;
    // DoMergeDark returns true at once while FProcessedDark is set, which would leave the bias
    // unsubtracted. The flag is therefore lowered for the call and put back whether or not it
    // succeeds.
    FProcessedDark = false;
    const bool ok = DoMergeDark(false);
    FProcessedDark = keptDark;
    if (!ok) return false;
    FProcessedBias = true;
    return true;
}

bool TCCDImage::DoMergeDark(bool IsDark)
{
    const TProcessImage* frame = IsDark ? FDarkFrame.get() : FBiasFrame.get();
    if (FProcessedDark) return true;
    // A frame that is not marked Used is no error: the pixels stay as they are and the caller gets
    // true.
    if (!frame->Used) return true;
    const bool tell = !FBatchMode && !FPromptOnError;
    if (!FrameHasData(frame)) {
        if (tell) {
            FLastError = IsDark ? "Dark not loaded\rImage will be loaded without Dark subtraction"
                                : "Bias not loaded\rImage will be loaded without Bias subtraction";
            ShowError(FLastError);
        }
        return false;
    }
    // The loop below reads both buffers with the same row and column, so the sizes must match
    // exactly. The result is false even when no message is shown.
    if (frame->Rows != FRows || frame->Cols != FCols) {
        if (tell) {
            FLastError = IsDark ? "Dark has different size\rImage will be loaded without Dark subtraction"
                                : "Bias has different size\rImage will be loaded without Bias subtraction";
            ShowError(FLastError);
        }
        return false;
    }
    // The dark is scaled by the ratio of exposures; a bias is never scaled.
    double k = 1;
    // With an image exposure of 60 and a dark exposure of 30, k is 2, and a pixel of 1000 over a
    // dark value of 150 becomes 1000 - 300 + 100 = 800. If either exposure is zero or negative, k
    // stays 1.
    if (IsDark && FExposure > 0 && frame->Exposure > 0) k = FExposure / frame->Exposure;
    for (std::int32_t r = 0; r < FRows; ++r)
        for (std::int32_t c = 0; c < FCols; ++c)
            SetImageBufferValue(r, c, GetImageBufferValue(r, c) - frame->GetBufferValue(r, c) * k + 100);
    return true;
}

bool TCCDImage::DoMergeFlat(bool Multiply)
{
    const TProcessImage* flat = FFlatFrame.get();
    if (FProcessedFlat || !flat->Used) return true;
    if (!FrameHasData(flat)) {
        if (!FBatchMode) {
            FLastError = "Flat Frame not found\rImage will be loaded without Flat processing";
            ShowError(FLastError);
        }
        return false;
    }
    if (flat->Rows != FRows || flat->Cols != FCols) {
        if (!FBatchMode && !FPromptOnError) {
            FLastError = "Flat has different size\rImage will be loaded without Flat processing";
            ShowError(FLastError);
        }
        return false;
    }
    // The top value follows the pixel format; 16 bits and every depth not listed keep 65535.
    double ceiling = 65535;
    switch (FBitsPerPixel) {
    case 8: ceiling = 255; break;
    case 32: ceiling = 2147483647; break;
    case -32: ceiling = 3.4e38; break;
    case -64: ceiling = 1.7e308; break;
    default: break;
    }
    for (std::int32_t r = 0; r < FRows; ++r)
        for (std::int32_t c = 0; c < FCols; ++c) {
            const double f = flat->GetBufferValue(r, c);
            const double p = GetImageBufferValue(r, c);
            // A flat value of 0 gives the ceiling instead of a division by zero.
            double v = Multiply ? p * f : (f == 0 ? ceiling : p / f);
            // The negated test also catches NaN, which fails every comparison, and turns it into
            // 0. In an 8-bit image, 200 * 3 = 600 is cut to 255.
            if (!(v >= 0))
                v = 0;
            else if (v >= ceiling)
                v = ceiling;
            SetImageBufferValue(r, c, v);
        }
    return true;
}

}  // namespace vxl
