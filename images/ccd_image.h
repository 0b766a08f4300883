#pragma once
// TCCDImage: one two-dimensional FITS image in memory: its header cards, its
// pixels in native order, the three calibration frames applied when it is
// loaded, its statistics and display scaling, a display control with an
// 8-bit bitmap, and the plate reduction and world coordinate system of the
// field.
//
// Loading reads the header blocks, then the data part straight into the
// pixel buffer, converted in place. The data part as it stood in the file
// (for a reset write) is kept as a reference to the file: path, offset,
// size and modification time; a reset write reads it back and refuses when
// the file changed since.
//
// The display control is made when it is first asked for and a widget
// application exists, so an image can be made and used headless. Without a
// display control the display bitmap is drawn when it is first asked for.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "astro/ephemeris/astrometric_reductions.h"
#include "astro/ephemeris/wcs.h"
#include "foundation/types_enums.h"
#include "foundation/types_records.h"
#include "images/header_data.h"
#include "images/pixel_buffer.h"
#include "images/process_image.h"
#include "platform/ui/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/indexed_bitmap.h"
#include "platform/ui/picture_control.h"

namespace vxl {

class TFitsSource;

// The most pixel bytes an image may hold.
inline constexpr std::int64_t kMaxImageBytes = 0x7FFFFFFFLL - 2880;

class TCCDImage : public ui::TComponent {
public:
    TCCDImage(ui::TComponent* AOwner, double AUTDays);
    ~TCCDImage() override;

    // Copies another image: its settings always, its pixels, reset data and
    // cards only when it has a file name (the copy's FileName stays empty
    // and its ColorMode unchanged). Any other source, or none, is ignored.
    void Assign(const ui::TPersistent& Source) override;
    void Assign(const TCCDImage* AImg);
    void ClearImage();
    void CloseImage() { ClearImage(); }

    // ---- pixels
    const TPixelBuffer& ImageBuffer() const { return FImageBuffer; }
    TPixelBuffer& ImageBuffer() { return FImageBuffer; }
    std::uint32_t ImageSize() const { return FImageSize; }
    std::int32_t Rows() const { return FRows; }
    std::int32_t Cols() const { return FCols; }
    std::int32_t ImageHeight() const { return FRows; }
    std::int32_t ImageWidth() const { return FCols; }
    std::int16_t BitsPerPixel() const { return FBitsPerPixel; }
    double BZero() const { return FBZero; }
    double BScale() const { return FBScale; }
    std::int32_t FullScale() const { return FFullScale; }
    std::int32_t HeaderSize() const { return FHeaderSize; }
    std::int64_t FileSize() const { return FFileSize; }
    std::int64_t ImageOffset() const { return FImageOffset; }

    double GetImageBufferValue(std::int32_t Row, std::int32_t Col) const;
    // Stores in the image's depth; positions outside the image are ignored
    // and negative values are stored as 0 in 8- and 16-bit images.
    void SetImageBufferValue(std::int32_t Row, std::int32_t Col, double Value);
    bool CopyImageBuffer(const TCCDImage* AImg);
    bool CopyImageBufferEx(const TCCDImage* AImg);

    // ---- header, file and state
    TImageHeaderData& HeaderData() { return *FHeaderData; }
    const TImageHeaderData& HeaderData() const { return *FHeaderData; }
    const std::string& FileName() const { return FFileName; }
    // Loads the file (see the FITS reader).
    void SetFileName(const std::string& AName);
    void FileNameNoLoad(const std::string& AName);
    double FileDate() const { return FFileDate; }
    const std::string& LastError() const { return FLastError; }
    void SetLastError(const std::string& Value) { FLastError = Value; }
    bool Changed() const { return FChanged; }
    void SetChanged(bool Value) { FChanged = Value; }
    bool ImageLoaded() const { return FImageLoaded; }
    void SetImageLoaded(bool Value) { FImageLoaded = Value; }
    TImageFormat ImageFormat() const { return FImageFormat; }
    TImageFormat GetImageFormat(const std::string&) const { return TImageFormat::ifFITS; }

    // ---- values from the header
    double ImageDateTime() const { return FImageDateTime; }
    void SetImageDateTime(double Value) { FImageDateTime = Value; }
    double Exposure() const { return FExposure; }
    TExposureTime ExposureTime() const { return FExposureTime; }
    void SetExposureTime(TExposureTime Value) { FExposureTime = Value; }
    double Temperature() const { return FImageTemp; }
    double Equinox() const { return FEquinox; }
    void SetEquinox(double Value) { FEquinox = Value; }
    TFITSEquinox FITSEpoch() const { return FFITSEquinox; }
    void SetFITSEpoch(TFITSEquinox Value) { FFITSEquinox = Value; }
    const std::string& ObjectName() const { return FObjectName; }
    void SetObjectName(const std::string& Value) { FObjectName = Value; }
    double ObjectRA() const { return FObjectRA; }
    void SetObjectRA(double Value) { FObjectRA = Value; }
    double ObjectDC() const { return FObjectDC; }
    void SetObjectDC(double Value) { FObjectDC = Value; }
    double ImageRA() const { return FImageRA; }
    void SetImageRA(double Value) { FImageRA = Value; }
    double ImageDC() const { return FImageDC; }
    void SetImageDC(double Value) { FImageDC = Value; }

    // ---- statistics and scaling
    double MinPixVal() const { return FMinPixVal; }
    void SetMinPixVal(double Value) { if (Value != FMinPixVal) FMinPixVal = Value; }
    double MaxPixVal() const { return FMaxPixVal; }
    void SetMaxPixVal(double Value) { if (Value != FMaxPixVal) FMaxPixVal = Value; }
    double MaxSaturation() const { return FMaxSaturation; }
    void SetMaxSaturation(double Value) { FMaxSaturation = Value; }
    double GetMaxSaturation();
    const TAbsMaxPixel& AbsMaxPos() const { return FAbsMaxPos; }
    void SetAbsMaxPos(const TAbsMaxPixel& Value) { FAbsMaxPos = Value; }
    TAbsMaxPixel GetQuadSpot(std::int32_t I) const;
    void SetQuadSpot(std::int32_t I, const TAbsMaxPixel& Value);
    TScalingData ScalingData() const { return FScalingData; }
    void SetScalingData(const TScalingData& Value);
    void SetDefaultScalingData();
    void ComputeStdDevValues();
    void RecomputeScalingData();
    std::uint8_t ScaleData(double Value) const;
    bool ShowingScaler() const { return FShowingScaler; }
    // The scaling window, modal: 0 after Cancel (the scaling it began with
    // restored), else 1 when the held scaling inverts and 2 when it does
    // not (images/image_scaler_form.h).
    std::int32_t ShowImageScaler();
    void SetShowingScaler(bool Value) { FShowingScaler = Value; }

    // ---- calibration
    TProcessImage* BiasFrame() const { return FBiasFrame.get(); }
    TProcessImage* DarkFrame() const { return FDarkFrame.get(); }
    TProcessImage* FlatFrame() const { return FFlatFrame.get(); }
    bool ProcessedBias() const { return FProcessedBias; }
    void SetProcessedBias(bool Value) { FProcessedBias = Value; }
    bool ProcessedDark() const { return FProcessedDark; }
    void SetProcessedDark(bool Value) { FProcessedDark = Value; }
    bool ProcessedFlat() const { return FProcessedFlat; }
    void SetProcessedFlat(bool Value) { FProcessedFlat = Value; }
    void SetBiasFrame(const std::string& AFile);
    void SetDarkFrame(const std::string& AFile);
    void SetFlatFrame(const std::string& AFile);
    bool DoMergeBias();
    bool DoMergeDark(bool IsDark);
    bool DoMergeFlat(bool Multiply);

    // ---- display
    // The display control; made on first use when a widget application
    // exists, nullptr otherwise.
    ui::TPictureControl* ImageDisplay();
    bool HasImageDisplay() const { return FImageDisplay != nullptr; }
    // The display bitmap (drawn first when a display is due).
    const ui::TIndexedBitmap& ImageBitmap();
    TColorMode ColorMode() const { return FColorMode; }
    void SetColorMode(TColorMode Value) { FColorMode = Value; }
    std::int32_t ZoomPC() const { return FZoomPC; }
    void SetZoomPC(std::int32_t Value);
    std::int32_t ZoomXCent() const { return FZoomXCent; }
    void SetZoomXCent(std::int32_t Value) { FZoomXCent = Value; }
    std::int32_t ZoomYCent() const { return FZoomYCent; }
    void SetZoomYCent(std::int32_t Value) { FZoomYCent = Value; }
    std::int32_t DrawingWidth() const { return FTWidth; }
    std::int32_t DrawingHeight() const { return FTHeight; }
    bool RevHorz() const { return FRevHorz; }
    void SetRevHorz(bool Value) { FRevHorz = Value; }
    bool RevVert() const { return FRevVert; }
    void SetRevVert(bool Value) { FRevVert = Value; }
    ui::TColorTable ImagePalette() const;

    void DisplayImage();
    void DrawImage();
    void DrawImageEx(ui::TIndexedBitmap& BMP);
    bool FullScaleBMP(ui::TIndexedBitmap* BMP);
    bool ImageBufferToImageDisplay();
    void ResetImage();
    void CopyBMPToImage();
    bool CopyToClipboard();
    bool GetImageBufferXY(std::int32_t X, std::int32_t Y, std::int32_t& BufX, std::int32_t& BufY) const;
    bool GetImageBufferXY(std::int32_t X, std::int32_t Y, std::int32_t& BufX, std::int32_t& BufY, double& BufXF,
                          double& BufYF) const;
    void ShowImageInfo();
    bool DoZoom(std::int32_t) { return false; }

    // ---- switches
    bool BatchMode() const { return FBatchMode; }
    void SetBatchMode(bool Value) { FBatchMode = Value; }
    bool PromptOnError() const { return FPromptOnError; }
    void SetPromptOnError(bool Value) { FPromptOnError = Value; }
    bool PromptSave() const { return FPromptSave; }
    void SetPromptSave(bool Value) { FPromptSave = Value; }
    bool IgnoreOBJECTKW() const { return FIgnoreOBJECTKW; }
    void SetIgnoreOBJECTKW(bool Value) { FIgnoreOBJECTKW = Value; }
    bool IgnoreFLPixSize() const { return FIgnoreFLPixSize; }
    void SetIgnoreFLPixSize(bool Value) { FIgnoreFLPixSize = Value; }
    double UTDays() const { return FUTDays; }
    void SetUTDays(double Value) { FUTDays = Value; }

    // ---- geometry and pixel search (pixels counted from 0; X column, Y row)
    // Cuts the image to the rectangle; CRPIXn and the world coordinates
    // follow the first row and column.
    bool CropImage(std::int32_t StartRow, std::int32_t StartCol, std::int32_t NumRows, std::int32_t NumCols);
    bool GetImageMaxXY(TAbsMaxPixel& HMax);
    void PosMaxPixel(TAbsMaxPixel& MaxPix);
    void PosMaxPixelGuiding(TAbsMaxPixel& MaxPix);
    void PosMaxPixelGuiding(TAbsMaxPixel& MaxPix, std::int32_t Offset);
    void ImageQuadSpots(std::int32_t ApSize);

    // ---- object and sky
    // The object and the pointing the header gives (Res as documented with
    // TObjInfoRec); removes '(' and ')' from ObjectName.
    TObjInfoRec GetHeaderObjInfo();
    // The OBJECT value of a FITS file, in capitals, without loading it.
    static bool GetObjNumberNameNoLoad(const std::string& AFileName, std::string& AName);
    // IMAGERA and IMAGEDEC cards of the image centre (the file is not written).
    bool SetHeaderRADec(double RA, double DC);
    // Writes a TAN plate solution and its reference stars into the cards and
    // the world coordinates, then rewrites FileName (through a temporary
    // file, modification time kept). The reference pixel is the 0-based
    // pixel (ImageWidth / 2 - 1, ImageHeight / 2 - 1), FITS CRPIXn one more.
    // CDi_j, PCi_j and distortion cards are removed. False with LastError
    // when the file cannot be built; file-system failures raise EInOutError
    // and leave the file as it was.
    bool SetAstrometryData(double RACenter, double DCCenter, double XScale, double YScale, double RotAngle,
                           const TAstrometryRecord& AstrometryRecord);
    void InitializeWCS();

    // ---- astrometry
    TAstrometricReductions& Astrometry() { return *FAstrometry; }
    TWCS& WCS() { return *FWCS; }
    const TWCS& WCS() const { return *FWCS; }

    // ---- FITS reading
    // Builds the image from the bytes of FileBuffer (a whole FITS file).
    bool LoadImage();
    std::string& FileBuffer() { return FFileBuffer; }
    bool ReadFITSHeader();
    void ExpandImageBuffer(std::uint32_t NewSize);
    double GetImageDateTime(const std::string& AFileName) const;
    static double GetImageDateTimeNoLoad(const std::string& AFileName);

    // ---- FITS writing
    bool CreateEmptyFITS(std::int32_t ARows, std::int32_t ACols, std::int32_t BitsPerPix = 16);
    // Writes header and data to out; with Reset the data part of the loaded
    // file is written instead of the pixels. False, nothing written, when
    // the pixels cannot be put in FITS order or the reset data cannot be
    // read back (LastError says why).
    bool WriteHeaderAndImage(std::string& out, bool Reset);
    bool SaveImage(const std::string& OriginalName, const std::string& NewFileName, TSaveFormat Index,
                   std::int32_t& Error, double Age);
    bool SaveBitmap(const std::string& AFileName);

    // ---- events
    ui::TNotifyEvent OnClick;
    ui::TNotifyEvent OnDblClick;
    ui::TContextPopupEvent OnContextPopup;
    ui::TMouseEvent OnMouseDown;
    ui::TMouseEvent OnMouseUp;
    ui::TMouseMoveEvent OnMouseMove;

protected:
    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;

private:
    friend bool SaveImageAsFITS(TCCDImage* Image, const std::string& OriginalName, const std::string& NewFileName,
                                std::int32_t& Error, double Age);
    struct TResetData {
        std::string Path;      // file of the data part; empty: Bytes hold it
        std::int64_t Offset = 0;
        std::int64_t Size = 0;
        std::int64_t ModNs = 0;  // modification time of the file, nanoseconds
        std::shared_ptr<const std::string> Bytes;
        // The geometry the data part describes.
        std::int32_t Rows = 0, Cols = 0;
        std::int16_t Bits = 0;
    };
    // The data part of the file still describes the image (same geometry,
    // not cropped, not made empty).
    bool ResetDataDescribesImage() const;
    bool LoadFrom(TFitsSource& Source);
    bool ConvertImageToNative(std::int64_t DataBytes);
    // Converts Count native pixels; on failure Failed is the index of the
    // pixel that could not be stored.
    bool ConvertToFITSOrder(const unsigned char* Native, unsigned char* Out, std::int64_t Count,
                            std::int64_t& Failed) const;
    // Whether the pixels can go into FITS order at all (depth, scale, buffer
    // size); sets LastError when not.
    bool CanConvertToFITSOrder();
    bool ReadResetData(std::string& Out);
    void SearchMaxPixel(TAbsMaxPixel& MaxPix, std::int32_t Row0, std::int32_t Row1, std::int32_t Col0,
                        std::int32_t Col1) const;
    void BuildFITSHeader(std::string& out) const;
    // Writes the image as a FITS file, replacing FileName atomically.
    bool WriteFITSFile(const std::string& FileName);
    void ApplyHeaderDateTime();
    bool DrawLevels(ui::TIndexedBitmap& BMP, std::int32_t Width, std::int32_t Height);
    void RedrawIfDue();

    // pixels
    TPixelBuffer FImageBuffer;
    TResetData FResetData;
    std::string FFileBuffer;
    std::uint32_t FImageSize = 0;
    std::int32_t FRows = 0, FCols = 0;
    std::int16_t FBitsPerPixel = 0;
    double FBZero = 32768, FBScale = 1.0;
    std::int32_t FFullScale = 0;
    std::int32_t FHeaderSize = 0;
    std::int64_t FImageOffset = 0, FFileSize = 0;

    // header, file, state
    std::unique_ptr<TImageHeaderData> FHeaderData;
    std::string FFileName;
    double FFileDate = -1;
    std::string FLastError;
    bool FChanged = false, FImageLoaded = false;
    TImageFormat FImageFormat = TImageFormat::ifFITS;

    double FImageDateTime = -1, FExposure = -1;
    TExposureTime FExposureTime = TExposureTime::etStart;
    double FImageTemp = 99, FEquinox = 0;
    TFITSEquinox FFITSEquinox = TFITSEquinox::fe2000;
    std::string FObjectName;
    double FObjectRA = 0, FObjectDC = 0, FImageRA = -1, FImageDC = -99;

    double FMinPixVal = 0, FMaxPixVal = 0, FMaxSaturation = 0;
    TAbsMaxPixel FAbsMaxPos{-1, -1, -1};
    TQuadSpots FQuadSpots{};
    TScalingData FScalingData{};
    bool RecomputingScalingData = false;

    std::unique_ptr<TProcessImage> FBiasFrame, FDarkFrame, FFlatFrame;
    bool FProcessedBias = false, FProcessedDark = false, FProcessedFlat = false;

    ui::TPictureControl* FImageDisplay = nullptr;  // owned through the component list
    bool FDisplayHidden = false;
    ui::TIndexedBitmap FImageBitmap;
    bool FBitmapDue = false;
    TColorMode FColorMode = TColorMode::cmWhite;
    std::int32_t FZoomPC = 100, FZoomXCent = -1, FZoomYCent = -1;
    std::int32_t FTWidth = 0, FTHeight = 0;
    bool FRevHorz = false, FRevVert = false, FShowingScaler = false;

    bool FBatchMode = false, FPromptOnError = false, FPromptSave = false;
    bool FIgnoreOBJECTKW = false, FIgnoreFLPixSize = false;
    double FUTDays = 0;

    std::unique_ptr<TAstrometricReductions> FAstrometry;
    std::unique_ptr<TWCS> FWCS;
};

// The writers of the save dispatcher.
bool SaveImageAsFITS(TCCDImage* Image, const std::string& OriginalName, const std::string& NewFileName,
                     std::int32_t& Error, double Age);
bool SaveImageAsJPEG(TCCDImage* Image, const std::string& FileName);
bool SaveImageAsPNG(TCCDImage* Image, const std::string& FileName);

}  // namespace vxl
