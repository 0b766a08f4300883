/*
 * Keeps one image in memory as a block of native pixels, together with its header data,
 * calibration frames, coordinate solution, scaling data and an optional picture control. Pixel
 * access goes through GetImageBufferValue and SetImageBufferValue, which turn a row and column
 * into a byte offset using FCols and FBitsPerPixel, so these fields must describe the buffer
 * before a pixel is touched. ClearImage returns the object to an empty state, and Assign starts
 * from there to copy another image. The picture control is made on first request and draws from
 * FImageBitmap, not from the pixels themselves.
 */
#include "images/ccd_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "images/pixel_format.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"

namespace vxl {

TCCDImage::TCCDImage(ui::TComponent* AOwner, double AUTDays) : ui::TComponent(AOwner), FUTDays(AUTDays)
{
    FHeaderData = std::make_unique<TImageHeaderData>();
    // The three calibration frames exist from here on, even when empty. The merge methods,
    // ClearImage and Assign use such owned objects without a null test.
    FBiasFrame = std::make_unique<TProcessImage>();
    FDarkFrame = std::make_unique<TProcessImage>();
    FFlatFrame = std::make_unique<TProcessImage>();
    FBiasFrame->ClearData();
    FDarkFrame->ClearData();
    FFlatFrame->ClearData();
    FColorMode = TColorMode::cmWhite;
    FAstrometry = std::make_unique<TAstrometricReductions>();
    FAbsMaxPos = {-1, -1, -1};
    FImageSize = 0;
    FImageDateTime = -1;
    FBZero = 32768;
    FBScale = 1.0;
    FZoomXCent = FZoomYCent = -1;
    FZoomPC = 100;
    // A new object and a cleared one do not start alike: ClearImage sets FObjectRA and FObjectDC
    // to -1 and -99 and FBZero to 0, where the constructor uses 0, 0 and 32768.
    FImageDC = -99;
    FImageRA = -1;
    FObjectRA = FObjectDC = 0;
    FScalingData.Mode = TScalingMode::smStdDev;
    FScalingData.CalcOnLoad = true;
    FScalingData.MeanValue = -1;
    FHeaderData->CommentSlashPos = TCommentSlashPos::cspLast;
    SetDefaultScalingData();
    FWCS = std::make_unique<TWCS>();
}

TCCDImage::~TCCDImage()
{
    // The display control is one of the image's components and goes with
    // them; it must not call back into a half-destroyed image.
    if (FImageDisplay) {
        // The member is emptied before Free, so anything that looks at FImageDisplay while the
        // control is going finds null and not a dying object.
        ui::TPictureControl* display = FImageDisplay;
        FImageDisplay = nullptr;
        ui::TComponent::Free(display);
    }
}

void TCCDImage::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TComponent::Notification(AComponent, Operation);
    // The control can also be freed by other code. Without this the pointer would dangle; with it,
    // the next ImageDisplay call builds a new control.
    if (Operation == ui::TOperation::opRemove && AComponent == FImageDisplay) FImageDisplay = nullptr;
}

ui::TPictureControl* TCCDImage::ImageDisplay()
{
    // Returns the existing control if there is one. While the image is being destroyed or without
    // a GUI none is created, so the result can be null and callers must test it.
    if (FImageDisplay || IsDestroying() || !ui::TApplication::HasGui()) return FImageDisplay;
    FImageDisplay = ui::Construct<ui::TPictureControl>(this);
    FImageDisplay->SetBounds(0, 0, 0, 0);
    FImageDisplay->SetVisible(!FDisplayHidden);
    // The control's events call the image's handlers of the moment.
    FImageDisplay->OnClick = [this](ui::TComponent* s) { ui::FireEvent(OnClick, s); };
    FImageDisplay->OnDblClick = [this](ui::TComponent* s) { ui::FireEvent(OnDblClick, s); };
    FImageDisplay->OnContextPopup = [this](ui::TComponent* s, ui::TPoint p, bool& h) {
        ui::FireEvent(OnContextPopup, s, p, h);
    };
    FImageDisplay->OnMouseDown = [this](ui::TComponent* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
        ui::FireEvent(OnMouseDown, s, b, sh, x, y);
    };
    FImageDisplay->OnMouseUp = [this](ui::TComponent* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
        ui::FireEvent(OnMouseUp, s, b, sh, x, y);
    };
    FImageDisplay->OnMouseMove = [this](ui::TComponent* s, ui::TShiftState sh, int x, int y) {
        ui::FireEvent(OnMouseMove, s, sh, x, y);
    };
    // A redraw still owed is done before the bitmap is tested, so that the new control starts with
    // the current picture.
    RedrawIfDue();
    if (!FImageBitmap.Empty()) {
        FImageDisplay->SetBounds(0, 0, FImageBitmap.Width(), FImageBitmap.Height());
        FImageDisplay->SetPicture(FImageBitmap);
    }
    return FImageDisplay;
}

void TCCDImage::Loaded()
{
    ui::TComponent::Loaded();
    // The display control forwards to the image's events whenever they are
    // set, so nothing is handed over here.
}

// Drops the pixels, header list, bitmap and coordinate solution. The calibration frames,
// FBitsPerPixel, zoom and event handlers are not touched, so they carry over to the next image.
void TCCDImage::ClearImage()
{
    FImageBuffer.Clear();
    FResetData = TResetData{};
    FFileBuffer.clear();
    // clear() alone keeps the vector's capacity; this asks for the memory of a large file to be
    // given back.
    FFileBuffer.shrink_to_fit();
    FHeaderData->ClearList();
    FImageBitmap = ui::TIndexedBitmap();
    FBitmapDue = false;
    FAbsMaxPos = {-1, -1, -1};
    FBScale = 1.0;
    FBZero = 0;
    FChanged = false;
    FCols = FRows = 0;
    FFileSize = 0;
    FHeaderSize = 0;
    FImageSize = 0;
    FImageDateTime = -1;
    FFileDate = -1;
    FFileName.clear();
    FImageLoaded = false;
    FImageRA = -1;
    FImageDC = -99;
    FObjectRA = -1;
    FObjectDC = -99;
    FRevHorz = FRevVert = false;
    FProcessedBias = FProcessedDark = FProcessedFlat = false;
    GetMaxSaturation();
    // The control keeps its position and shrinks to nothing, so it is ready for the next picture
    // without being rebuilt.
    if (FImageDisplay) FImageDisplay->SetBounds(FImageDisplay->Left(), FImageDisplay->Top(), 0, 0);
    FWCS = std::make_unique<TWCS>();
    if (FScalingData.CalcOnLoad) RecomputeScalingData();
}

void TCCDImage::Assign(const ui::TPersistent& Source)
{
    // The cast yields null for a source of another class, and the overload below then leaves this
    // image unchanged.
    Assign(dynamic_cast<const TCCDImage*>(&Source));
}

void TCCDImage::Assign(const TCCDImage* AImg)
{
    // Self-assignment has to stop here, because ClearImage would wipe the source before it is
    // copied.
    if (!AImg || AImg == this) return;
    ClearImage();
    bool copied = false;
    // Pixels and header are copied only from a source with a non-blank file name; the fields
    // further down are copied in either case. FFileName itself is not copied, so the target stays
    // unnamed until FileNameNoLoad or a load names it.
    if (!rtl::Trim(AImg->FFileName).empty()) {
        try {
            // Taking the smaller of the recorded size and the real buffer size keeps the copy from
            // reading past the end of the source.
            FImageBuffer.Assign(AImg->FImageBuffer.Memory(), std::min<std::int64_t>(AImg->FImageSize, AImg->FImageBuffer.Size()));
            FResetData = AImg->FResetData;
            FHeaderData->CopyData(*AImg->FHeaderData);
            FBiasFrame->CopyData(AImg->FBiasFrame.get());
            FBiasFrame->DLType = TProcImageType::tpiBias;
            FDarkFrame->CopyData(AImg->FDarkFrame.get());
            FDarkFrame->DLType = TProcImageType::tpiDark;
            FFlatFrame->CopyData(AImg->FFlatFrame.get());
            FFlatFrame->DLType = TProcImageType::tpiFlat;
            copied = true;
        } catch (const std::exception&) {
            copied = false;
        }
        // FImageSize is taken from the bytes that arrived, not from the source's field, so it
        // agrees with the buffer.
        if (copied)
            FImageSize = static_cast<std::uint32_t>(FImageBuffer.Size());
        else
            ClearImage();
    }
    FAbsMaxPos = AImg->FAbsMaxPos;
    FBatchMode = AImg->FBatchMode;
    FBitsPerPixel = AImg->FBitsPerPixel;
    FBScale = AImg->FBScale;
    FBZero = AImg->FBZero;
    FChanged = AImg->FChanged;
    FCols = AImg->FCols;
    FEquinox = AImg->FEquinox;
    FExposure = AImg->FExposure;
    FExposureTime = AImg->FExposureTime;
    FFileDate = AImg->FFileDate;
    FFileSize = AImg->FFileSize;
    FFullScale = AImg->FFullScale;
    FHeaderSize = AImg->FHeaderSize;
    FIgnoreFLPixSize = AImg->FIgnoreFLPixSize;
    FIgnoreOBJECTKW = AImg->FIgnoreOBJECTKW;
    FImageDateTime = AImg->FImageDateTime;
    FImageFormat = AImg->FImageFormat;
    FImageDC = AImg->FImageDC;
    FImageLoaded = AImg->FImageLoaded;
    FImageOffset = AImg->FImageOffset;
    FImageRA = AImg->FImageRA;
    FImageTemp = AImg->FImageTemp;
    FLastError = AImg->FLastError;
    FMaxPixVal = AImg->FMaxPixVal;
    FMinPixVal = AImg->FMinPixVal;
    FObjectDC = AImg->FObjectDC;
    FObjectName = AImg->FObjectName;
    FObjectRA = AImg->FObjectRA;
    FProcessedBias = AImg->FProcessedBias;
    FProcessedDark = AImg->FProcessedDark;
    FProcessedFlat = AImg->FProcessedFlat;
    FPromptOnError = AImg->FPromptOnError;
    FPromptSave = AImg->FPromptSave;
    FQuadSpots = AImg->FQuadSpots;
    FRevHorz = AImg->FRevHorz;
    FRevVert = AImg->FRevVert;
    FRows = AImg->FRows;
    FScalingData = AImg->FScalingData;
    FShowingScaler = AImg->FShowingScaler;
    FTWidth = AImg->FTWidth;
    FTHeight = AImg->FTHeight;
    FZoomPC = AImg->FZoomPC;
    FZoomXCent = AImg->FZoomXCent;
    FZoomYCent = AImg->FZoomYCent;
    OnClick = AImg->OnClick;
    OnDblClick = AImg->OnDblClick;
    OnContextPopup = AImg->OnContextPopup;
    OnMouseDown = AImg->OnMouseDown;
    OnMouseUp = AImg->OnMouseUp;
    OnMouseMove = AImg->OnMouseMove;
    FFITSEquinox = AImg->FFITSEquinox;

    const TWCS& s = *AImg->FWCS;
    TWCS& w = *FWCS;
    w.CD1_1 = s.CD1_1, w.CD1_2 = s.CD1_2, w.CD2_1 = s.CD2_1, w.CD2_2 = s.CD2_2;
    w.CDelt1 = s.CDelt1, w.CDelt2 = s.CDelt2;
    w.CRPix1 = s.CRPix1, w.CRPix2 = s.CRPix2;
    w.CRVal1 = s.CRVal1, w.CRVal2 = s.CRVal2;
    w.CRota1 = s.CRota1, w.CRota2 = s.CRota2;
    w.SetCType1(s.CType1());
    w.CType2 = s.CType2, w.CUnit1 = s.CUnit1, w.CUnit2 = s.CUnit2;
    w.Equinox = s.Equinox, w.FocalLen = s.FocalLen;
    w.NXPix = s.NXPix, w.NYPix = s.NYPix;
    w.WCSProj = s.WCSProj;
    w.XP = s.XP, w.YP = s.YP;
    // These two calls come last because they take no value from the source; the fields copied
    // above have to be in place first.
    w.SetHasMatrix();
    w.SetIsValid();

    // ImageBitmap() is called on a non-const reference before FImageBitmap is read, so do not
    // count on the source staying untouched although it is passed as const.
    auto& src = const_cast<TCCDImage&>(*AImg);
    if (!src.ImageBitmap().Empty()) FImageBitmap.Assign(src.FImageBitmap);
    if (FImageDisplay && AImg->FImageDisplay && AImg->FImageDisplay->HasPicture())
        FImageDisplay->SetPicture(AImg->FImageDisplay->Picture());

    FAstrometry->CopyData(*AImg->FAstrometry);
    // This copy also serves a source with a blank file name, for which the block above was
    // skipped.
    FBiasFrame->CopyData(AImg->FBiasFrame.get());
    FDarkFrame->CopyData(AImg->FDarkFrame.get());
    FFlatFrame->CopyData(AImg->FFlatFrame.get());
}

// Returns 0 for a position outside the image, an unknown pixel width or a buffer that is too
// short. A black pixel also reads as 0, so the result does not tell a caller that the read failed.
double TCCDImage::GetImageBufferValue(std::int32_t Row, std::int32_t Col) const
{
    if (Row < 0 || Row >= FRows || Col < 0 || Col >= FCols) return 0;
    const int w = PixelWidth(FBitsPerPixel);
    if (w == 0) return 0;
    // Rows lie one after another. With 100 columns and two-byte pixels, row 2, column 3 starts at
    // (2 * 100 + 3) * 2 = 406. The cast makes the product 64 bits wide, so large images do not
    // overflow.
    const std::int64_t offset = (static_cast<std::int64_t>(Row) * FCols + Col) * w;
    if (offset + w > static_cast<std::int64_t>(FImageSize) || offset + w > FImageBuffer.Size()) return 0;
    return ReadNativePixel(FBitsPerPixel, FImageBuffer.Memory() + offset);
}

// Writes outside the image or the buffer are dropped without notice. Neither FChanged nor
// FBitmapDue is set here, so code that edits pixels has to see to saving and redrawing itself.
void TCCDImage::SetImageBufferValue(std::int32_t Row, std::int32_t Col, double Value)
{
    if (Row < 0 || Row >= FRows || Col < 0 || Col >= FCols) return;
    const int w = PixelWidth(FBitsPerPixel);
    if (w == 0) return;
    const std::int64_t offset = (static_cast<std::int64_t>(Row) * FCols + Col) * w;
    if (offset + w > FImageBuffer.Size()) return;
    StoreNativePixel(FBitsPerPixel, FImageBuffer.Memory() + offset, Value, kImageCeilings);
}

// Copies raw bytes only. Rows, columns, bit depth and FImageSize keep their values, so both images
// must already share the same layout.
bool TCCDImage::CopyImageBuffer(const TCCDImage* AImg)
{
    if (!AImg) return false;
    try {
        FImageBuffer.Assign(AImg->FImageBuffer.Memory(), std::min<std::int64_t>(AImg->FImageSize, AImg->FImageBuffer.Size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Goes through the pixel values, so the two images may differ in bit depth, but not in rows or
// columns. A mismatch returns false before anything is written.
bool TCCDImage::CopyImageBufferEx(const TCCDImage* AImg)
{
    if (!AImg || AImg->FRows != FRows || AImg->FCols != FCols) return false;
    for (std::int32_t c = 0; c < FCols; ++c)
        for (std::int32_t r = 0; r < FRows; ++r) SetImageBufferValue(r, c, AImg->GetImageBufferValue(r, c));
    return true;
}

// Names an image whose pixels are already in memory and marks it as loaded; with an empty buffer
// nothing changes.
void TCCDImage::FileNameNoLoad(const std::string& AName)
{
    if (FImageBuffer.Size() == 0) return;
    FFileName = AName;
    FImageLoaded = true;
}

// Works the limit out from FBitsPerPixel and stores it, so it has to be called again after the
// depth changes. Integer depths up to 32 stop one below the top value, such as 254 for 8 bits.
// Depths of 9 to 16, zero and unlisted negative values take 65534.
double TCCDImage::GetMaxSaturation()
{
    const int b = FBitsPerPixel;
    if (b >= 1 && b <= 8)
        FMaxSaturation = 254;
    else if (b >= 17 && b <= 32)
        FMaxSaturation = 2147483646;
    else if (b > 32)
        FMaxSaturation = 9223372036854775808.0;
    else if (b == -32)
        FMaxSaturation = 1.7e308;
    else if (b == -64)
        FMaxSaturation = std::numeric_limits<double>::infinity();
    else
        FMaxSaturation = 65534;
    return FMaxSaturation;
}

// Spots are numbered from 1 to 4, so spot 1 is array element 0. Any other number gives an empty
// record here and is ignored by SetQuadSpot.
TAbsMaxPixel TCCDImage::GetQuadSpot(std::int32_t I) const
{
    if (I < 1 || I > 4) return TAbsMaxPixel{};
    return FQuadSpots[static_cast<std::size_t>(I - 1)];
}

void TCCDImage::SetQuadSpot(std::int32_t I, const TAbsMaxPixel& Value)
{
    if (I >= 1 && I <= 4) FQuadSpots[static_cast<std::size_t>(I - 1)] = Value;
}

}  // namespace vxl
