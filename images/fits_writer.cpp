// Writing a TCCDImage as FITS, new empty images, and the save dispatcher.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "images/ccd_image.h"
#include "images/fits_format.h"
#include "images/pixel_format.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

// Turns the image in memory into FITS bytes: cards from BuildFITSHeader, then pixels from
// ConvertToFITSOrder, each part padded to whole blocks. SaveImage picks the format, and its FITS
// branch runs through SaveImageAsFITS to WriteFITSFile, which streams the data in chunks.
// WriteHeaderAndImage builds the same layout in a string and can put back the data as first
// loaded. Both call CanConvertToFITSOrder before converting, since the conversion itself checks
// neither the scale nor the buffer length. Pixels are converted into separate memory, so a failed
// conversion leaves the image unchanged.
void PutBe16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
void PutBe32(unsigned char* p, std::uint32_t v)
{
    // The casts keep the low eight bits of each shifted value, so 0x12345678 is stored as 12 34 56
    // 78 on any machine.
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
void PutBe64(unsigned char* p, std::uint64_t v)
{
    PutBe32(p, static_cast<std::uint32_t>(v >> 32));
    PutBe32(p + 4, static_cast<std::uint32_t>(v));
}

// The depth a FITS file states: the camera depths 12 and 14 are 16-bit data.
int FileBitpix(int bits) { return bits == 12 || bits == 14 ? 16 : bits; }

// The integer a stored value becomes, or false when it has none.
bool IntegerOf(double x, std::int64_t& out)
{
    // The limit lies just below 2^63, about 9.22e18, so the cast cannot overflow; NaN and the
    // infinities have no integer.
    if (!std::isfinite(x) || std::fabs(x) > 9.0e18) return false;
    out = static_cast<std::int64_t>(std::nearbyint(x));
    return true;
}

// The text of a conversion that failed in the given row (counted from 0).
std::string FillErrorText(std::int64_t Row) { return "Error filling image buffer: Row: " + std::to_string(Row); }

}  // namespace

bool TCCDImage::CreateEmptyFITS(std::int32_t ARows, std::int32_t ACols, std::int32_t BitsPerPix)
{
    try {
        // Two bytes serve the 12-, 14- and 16-bit depths, and any depth not named below.
        int width = 2;
        if (BitsPerPix == 8)
            width = 1;
        else if (BitsPerPix == 32 || BitsPerPix == -32)
            width = 4;
        else if (BitsPerPix == -64)
            width = 8;
        // With 32768 the pixels 0 to 65535 fit signed 16-bit storage as -32768 to 32767.
        const double bzero = (BitsPerPix == 8 || BitsPerPix == 32 || BitsPerPix == -32 || BitsPerPix == -64) ? 0 : 32768;
        ClearImage();
        // Negative sizes count as 0, and the product is formed in 64 bits. ClearImage has already
        // run, so a refused size does not bring the former image back.
        const std::int64_t bytes = static_cast<std::int64_t>(std::max(ARows, 0)) * std::max(ACols, 0) * width;
        if (bytes > kMaxImageBytes) {
            FLastError = "Could not allocate memory for FPixBuf";
            return false;
        }
        FImageBuffer.SetSize(FITSPadded(bytes));
        // Clears the whole buffer, padding included, so the new image starts with every pixel at
        // 0.
        FImageBuffer.ZeroFrom(0);
        FImageSize = static_cast<std::uint32_t>(FImageBuffer.Size());

        FHeaderData->ClearList();
        FHeaderData->AddData("SIMPLE", "T", true, "Created by VXL Software", true);
        // The card states 16 for the depths 12 and 14, while FBitsPerPixel below keeps the
        // camera's own depth.
        FHeaderData->AddData("BITPIX", std::to_string(FileBitpix(BitsPerPix)), true, "", true);
        FHeaderData->AddData("NAXIS", "2", true, "", true);
        FHeaderData->AddData("NAXIS1", std::to_string(ACols), true, "", true);
        FHeaderData->AddData("NAXIS2", std::to_string(ARows), true, "", true);
        FHeaderData->AddData("BZERO", bzero == 0 ? "0" : "32768", true, "", true);
        FHeaderData->AddData("BSCALE", "1.0", true, "", true);
        // One reading of the clock gives date and time.
        int y, mo, d, h, mi, s, ms;
        rtl::DecodeDateTime(rtl::Now(), y, mo, d, h, mi, s, ms);
        char stamp[32];
        // Fixed-width fields filled with zeros give the FITS date form with a T between date and
        // time, 19 characters for a four-digit year.
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
        FHeaderData->AddData("DATE-OBS", stamp, true, "", true);
        FHeaderData->AddData("OBJECT", "", true, "", true);

        SetDefaultScalingData();
        FImageFormat = TImageFormat::ifFITS;
        FExposureTime = TExposureTime::etStart;
        FRows = ARows;
        FCols = ACols;
        FBitsPerPixel = static_cast<std::int16_t>(BitsPerPix);
        FImageBitmap.SetSize(ACols, ARows);
        // FBZero and FBScale must agree with the cards added above: the pixels are converted with
        // the fields, while BuildFITSHeader copies the cards.
        FBZero = bzero;
        FBScale = 1.0;
        FFullScale = BitsPerPix == 8 ? 255 : 2147483647;
        FRevHorz = FRevVert = false;
        FProcessedBias = FProcessedDark = FProcessedFlat = false;
        // A brightest value of -1 lets any pixel of 0 or more replace it.
        FAbsMaxPos = {-1, -1, -1};
        FImageDC = -99;
        FImageRA = -1;
        FObjectName.clear();
        FObjectDC = -99;
        FObjectRA = -1;
        FWCS = std::make_unique<TWCS>();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The inverse of the second step of ConvertImageToNative: stored = (pixel - BZERO) / BSCALE. Count
// is in pixels and Out needs Count times the pixel width. Failed is counted from the start of
// Native, so a caller working in chunks adds its own offset. After a failure Out may be partly
// filled.
bool TCCDImage::ConvertToFITSOrder(const unsigned char* Native, unsigned char* Out, std::int64_t Count,
                                   std::int64_t& Failed) const
{
    Failed = 0;
    const double bzero = FBZero, bscale = FBScale;
    switch (FBitsPerPixel) {
    case 8: std::memcpy(Out, Native, static_cast<std::size_t>(Count)); return true;
    case 12:
    case 14:
    case 16: {
        // The stored value must read back: the reader takes 16-bit data as
        // signed when BZERO is above 0 and as unsigned otherwise. A pixel
        // that does not fit fails the conversion instead of wrapping round.
        const std::int64_t lo = bzero > 0 ? -32768 : 0, hi = bzero > 0 ? 32767 : 65535;
        if (bscale == 1.0 && bzero == std::nearbyint(bzero) && std::fabs(bzero) < 1e9) {
            const auto izero = static_cast<std::int64_t>(bzero);
            for (std::int64_t i = 0; i < Count; ++i) {
                std::uint16_t v;
                // Copied out byte by byte, as the buffer is plain bytes and a cast pointer would
                // assume a type and alignment.
                std::memcpy(&v, Native + 2 * i, 2);
                // With BZERO 32768 pixel 65535 is stored as 32767 and fits; with BZERO 40000 pixel
                // 0 would be -40000, below the signed range, and fails.
                const std::int64_t n = static_cast<std::int64_t>(v) - izero;
                if (n < lo || n > hi) {
                    Failed = i;
                    return false;
                }
                // The cast keeps the two's complement pattern, so -1 is written as FF FF and the
                // reader's signed cast restores it.
                PutBe16(Out + 2 * i, static_cast<std::uint16_t>(n));
            }
            return true;
        }
        for (std::int64_t i = 0; i < Count; ++i) {
            std::uint16_t v;
            std::memcpy(&v, Native + 2 * i, 2);
            std::int64_t n;
            // The order of the tests matters: n has a value only when IntegerOf succeeded.
            if (!IntegerOf((v - bzero) / bscale, n) || n < lo || n > hi) {
                Failed = i;
                return false;
            }
            PutBe16(Out + 2 * i, static_cast<std::uint16_t>(n));
        }
        return true;
    }
    case 32:
        for (std::int64_t i = 0; i < Count; ++i) {
            std::int32_t v;
            std::memcpy(&v, Native + 4 * i, 4);
            std::int64_t n;
            // A scale below 1 enlarges the stored value: with BSCALE 0.5 and BZERO 0, pixel
            // 2,000,000,000 would need 4,000,000,000 and fails.
            if (!IntegerOf((v - bzero) / bscale, n) || n < INT32_MIN || n > INT32_MAX) {
                Failed = i;
                return false;
            }
            PutBe32(Out + 4 * i, static_cast<std::uint32_t>(n));
        }
        return true;
    case -32:
        for (std::int64_t i = 0; i < Count; ++i) {
            float v;
            std::memcpy(&v, Native + 4 * i, 4);
            const double x = (v - bzero) / bscale;
            // Only finite values beyond the float range are replaced; NaN and infinities go
            // through the plain cast, which keeps them.
            const float f = std::fabs(x) > 3.4028234663852886e38 && std::isfinite(x)
                                ? static_cast<float>(x > 0 ? INFINITY : -INFINITY)
                                : static_cast<float>(x);
            PutBe32(Out + 4 * i, std::bit_cast<std::uint32_t>(f));
        }
        return true;
    case -64:
        for (std::int64_t i = 0; i < Count; ++i) {
            double v;
            std::memcpy(&v, Native + 8 * i, 8);
            double x = (v - bzero) / bscale;
            // The quotient can miss by the last bit; then the stored value
            // is the neighbour that reads back as the pixel.
            if (std::isfinite(x) && x * bscale + bzero != v) {
                const double up = std::nextafter(x, INFINITY), down = std::nextafter(x, -INFINITY);
                if (up * bscale + bzero == v)
                    x = up;
                else if (down * bscale + bzero == v)
                    x = down;
            }
            PutBe64(Out + 8 * i, std::bit_cast<std::uint64_t>(x));
        }
        return true;
    default: return false;
    }
}

bool TCCDImage::CanConvertToFITSOrder()
{
    const int width = PixelWidth(FBitsPerPixel);
    if (width == 0) {
        if (!FBatchMode) FLastError = "Invalid BitsPerPixel Value";
        return false;
    }
    // A scale that cannot be inverted fails at the first pixel; a buffer
    // shorter than the image fails at the first row it does not hold.
    if (width > 1 && !(FBScale != 0 && std::isfinite(FBScale))) {
        FLastError = FillErrorText(0);
        return false;
    }
    const std::int64_t rowBytes = static_cast<std::int64_t>(std::max<std::int32_t>(FCols, 0)) * width;
    if (static_cast<std::int64_t>(FRows) * rowBytes > FImageBuffer.Size()) {
        // Names the first row that is not fully there: a 20160-byte buffer with rows of 200 bytes
        // holds rows 0 to 99, so row 100 is reported.
        FLastError = FillErrorText(rowBytes > 0 ? FImageBuffer.Size() / rowBytes : 0);
        return false;
    }
    return true;
}

// The original data can stand in for the pixels only with the same rows, columns and depth and
// enough bytes. More is fine, as the stored size also covers padding.
bool TCCDImage::ResetDataDescribesImage() const
{
    return (FResetData.Bytes || !FResetData.Path.empty()) && FResetData.Rows == FRows && FResetData.Cols == FCols &&
           FResetData.Bits == FBitsPerPixel &&
           FResetData.Size >= static_cast<std::int64_t>(FRows) * FCols * PixelWidth(FBitsPerPixel);
}

bool TCCDImage::ReadResetData(std::string& Out)
{
    // The copy in memory is already just the data part and cannot go stale, so it needs neither
    // the offset nor the file check below.
    if (FResetData.Bytes) {
        Out = *FResetData.Bytes;
        return true;
    }
    std::int64_t size = 0, modNs = 0;
    // Both size and modification time must match those of the load; otherwise the stored offset
    // and size might point into different contents.
    if (FResetData.Path.empty() || !FileStamp(FResetData.Path, size, modNs) || size != FFileSize ||
        modNs != FResetData.ModNs) {
        FLastError = "The original data cannot be written: the file " + FResetData.Path + " changed since it was loaded";
        return false;
    }
    TFileFitsSource source(FResetData.Path);
    Out.resize(static_cast<std::size_t>(FResetData.Size));
    if (!source.Read(FResetData.Offset, Out.data(), FResetData.Size)) {
        FLastError = "The original data cannot be written: the file " + FResetData.Path + " cannot be read";
        return false;
    }
    return true;
}

// Fills out with a complete FITS file, padding included. With Reset the original data bytes are
// used instead of converted pixels, and the image itself returns to them at the end.
bool TCCDImage::WriteHeaderAndImage(std::string& out, bool Reset)
{
    FLastError.clear();
    const int width = PixelWidth(FBitsPerPixel);
    if (width == 0) {
        if (!FBatchMode) FLastError = "Invalid BitsPerPixel Value";
        return false;
    }
    const std::int64_t count = static_cast<std::int64_t>(FRows) * FCols;
    const std::int64_t dataBytes = count * width;
    // Data that no longer describe the image (after a crop or for a new
    // image) are not written: the current pixels are.
    if (Reset && !ResetDataDescribesImage()) Reset = false;
    // A reset copies stored bytes and inverts no scale, so only the other path needs this check.
    if (!Reset && !CanConvertToFITSOrder()) return false;
    std::string reset;
    // Read before the header is built, so that a failure here leaves out as the caller passed it.
    if (Reset && !ReadResetData(reset)) return false;
    BuildFITSHeader(out);
    const std::size_t dataStart = out.size();
    if (Reset) {
        out += reset;
    } else {
        try {
            out.resize(dataStart + static_cast<std::size_t>(dataBytes));
        } catch (const std::bad_alloc&) {
            out.clear();
            FLastError = "Could not set size of image buffer";
            return false;
        }
        std::int64_t failed = 0;
        if (!ConvertToFITSOrder(FImageBuffer.Memory(), reinterpret_cast<unsigned char*>(out.data() + dataStart), count,
                                failed)) {
            // Nothing is written and the pixels stay as they are.
            out.clear();
            // The failed pixel becomes a row by division: pixel 2500 of an image 1000 wide lies in
            // row 2. The maximum avoids a division by zero.
            FLastError = FillErrorText(failed / std::max<std::int32_t>(FCols, 1));
            return false;
        }
    }
    // FITS pads data with zero bytes, unlike the header, which is padded with blanks.
    out.resize(static_cast<std::size_t>(FITSPadded(static_cast<std::int64_t>(out.size()))), '\0');

    if (Reset) {
        // The image holds the pixels of the file as first read again.
        const std::int64_t have = std::min<std::int64_t>(std::min<std::int64_t>(dataBytes, FImageBuffer.Size()),
                                                         static_cast<std::int64_t>(reset.size()));
        std::memcpy(FImageBuffer.Memory(), reset.data(), static_cast<std::size_t>(have));
        // The buffer now holds bytes in FITS order, so the decoding step of a load applies again.
        ConvertImageToNative(-1);
        // The corrections went with the old pixels, so they no longer count as done.
        FProcessedBias = FProcessedDark = FProcessedFlat = false;
    }
    return true;
}

void TCCDImage::BuildFITSHeader(std::string& out) const
{
    // The structural cards first, from the image itself, then the other
    // cards in list order.
    using DT = TDataType;
    out.clear();
    auto card = [&](const std::string& line) {
        // Lines are joined without a length check, so each must be exactly 80 characters for the
        // cards to stay aligned; blank ones are left out.
        if (!rtl::Trim(line).empty()) out += line;
    };
    auto structural = [&](const char* kw, const std::string& value, DT type) {
        // A list of one card lets the value of the image be written by the same formatter as the
        // other cards, while the comment of the existing card is kept.
        TImageHeaderData one;
        one.AddData(kw, value, true, "", true);
        if (const THeaderRecord* r = FHeaderData->GetHeaderRecordByKeyword(kw))
            one.GetHeaderRecordByIndex(0)->Comment = r->Comment;
        one.GetHeaderRecordByIndex(0)->KWDef.DataType = type;
        card(one.WriteHeaderLine(0));
    };
    structural("SIMPLE", "T", DT::dtBoolean);
    structural("BITPIX", std::to_string(FileBitpix(FBitsPerPixel)), DT::dtInteger);
    structural("NAXIS", "2", DT::dtInteger);
    structural("NAXIS1", std::to_string(FCols), DT::dtInteger);
    structural("NAXIS2", std::to_string(FRows), DT::dtInteger);
    for (std::int32_t i = 0; i < FHeaderData->Count(); ++i) {
        const std::string kw = rtl::UpperCase(FHeaderData->GetHeaderRecordByIndex(i)->Keyword);
        // The five structural cards are already written, and an END in the list would close the
        // header too early.
        if (kw == "SIMPLE" || kw == "BITPIX" || kw == "NAXIS" || kw == "NAXIS1" || kw == "NAXIS2" || kw == "END")
            continue;
        card(FHeaderData->WriteHeaderLine(i));
    }
    std::string end = "END";
    end.resize(kFITSCard, ' ');
    out += end;
    // 40 cards and END make 3280 bytes, which grow to 5760, so the data begin on a block boundary.
    out.resize(static_cast<std::size_t>(FITSPadded(static_cast<std::int64_t>(out.size()))), ' ');
}

// A pixel that cannot be stored gives false and a text in FLastError; file system errors come as
// exceptions, which SaveImageAsFITS turns into the same form.
bool TCCDImage::WriteFITSFile(const std::string& FileName)
{
    FLastError.clear();
    if (!CanConvertToFITSOrder()) return false;
    const int width = PixelWidth(FBitsPerPixel);
    const std::int64_t count = static_cast<std::int64_t>(FRows) * FCols;
    std::string header;
    BuildFITSHeader(header);
    // The data go through one modest buffer, block by block, into a
    // temporary file that replaces the target only when complete.
    const std::int64_t chunk = 65536;
    // The chunk counts pixels, so the buffer takes 64 KB for 8-bit images and 512 KB for 64-bit
    // ones.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(chunk * width));
    bool converted = true;
    std::int64_t failedPixel = 0;
    WriteFileAtomicStreamed(FileName, [&](const TByteWriter& write) {
        write(header.data(), header.size());
        for (std::int64_t at = 0; at < count && converted; at += chunk) {
            // The last chunk is shorter: 100000 pixels go out as 65536 and 34464.
            const std::int64_t n = std::min(chunk, count - at);
            std::int64_t failed = 0;
            if (!ConvertToFITSOrder(FImageBuffer.Memory() + at * width, buffer.data(), n, failed)) {
                converted = false;
                // The index counts from the start of the chunk, so the offset is added to get the
                // pixel of the image. Returning false then keeps the target file as it was.
                failedPixel = at + failed;
                return false;
            }
            write(buffer.data(), static_cast<std::size_t>(n * width));
        }
        // Always less than one block, so it fits the buffer: 2,000,000 data bytes are filled up to
        // 2,001,600 with 1600 zeros.
        const std::size_t pad = static_cast<std::size_t>(FITSPadded(count * width) - count * width);
        if (pad) {
            std::fill(buffer.begin(), buffer.end(), 0);
            write(buffer.data(), pad);
        }
        return true;
    });
    if (!converted) FLastError = FillErrorText(failedPixel / std::max<std::int32_t>(FCols, 1));
    return converted;
}

bool SaveImageAsFITS(TCCDImage* Image, const std::string&, const std::string& NewFileName, std::int32_t&, double Age)
{
    if (!Image || Image->ImageSize() == 0) return false;
    try {
        if (!Image->WriteFITSFile(NewFileName)) return false;
        // The changed flag and the name follow only a completed write, so after a failure the
        // image still counts as unsaved under its old name.
        Image->SetChanged(false);
        Image->FileNameNoLoad(NewFileName);
        // An Age of 0 or less leaves the date the write gave the file.
        if (Age > 0) rtl::FileSetDate(NewFileName, Age);
        return true;
    } catch (const std::exception& e) {
        Image->SetLastError(e.what());
        return false;
    }
}

// Error tells only of an unknown format, as -1. A save that fails in a known format shows in the
// return value, so callers have to test that.
bool TCCDImage::SaveImage(const std::string& OriginalName, const std::string& NewFileName, TSaveFormat Index,
                          std::int32_t& Error, double Age)
{
    Error = 0;
    bool result = false;
    switch (Index) {
    case TSaveFormat::sfAsFITS: result = SaveImageAsFITS(this, OriginalName, NewFileName, Error, Age); break;
    case TSaveFormat::sfAsBMP: result = SaveBitmap(NewFileName); break;
    case TSaveFormat::sfAsJPEG: result = SaveImageAsJPEG(this, NewFileName); break;
    case TSaveFormat::sfAsPNG: result = SaveImageAsPNG(this, NewFileName); break;
    default:
        Error = -1;
        result = false;
        break;
    }
    double age = 0;
    // Read after the save because a FITS save may have changed FFileName. If the file's age cannot
    // be had, FFileDate keeps its value.
    if (!FFileName.empty() && rtl::FileAge(FFileName, age)) FFileDate = age;
    return result;
}

}  // namespace vxl
