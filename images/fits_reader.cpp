// Reading FITS files into a TCCDImage.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "foundation/angles.h"
#include "foundation/message_dialogs.h"
#include "images/ccd_image.h"
#include "images/fits_format.h"
#include "images/pixel_format.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Turns FITS bytes into a loaded TCCDImage. SetFileName (a named file) and LoadImage (bytes in
// memory) wrap the bytes in a source for LoadFrom, which collects header blocks up to END, lets
// ReadFITSHeader turn the cards into fields and calls ConvertImageToNative twice: to check the
// geometry and size the buffer, then to decode the pixels in place. The order matters, since
// decoding depends on the rows, columns, depth, BZERO and BSCALE the header pass left in the
// fields. Failures leave their text in FLastError. GetImageDateTimeNoLoad skips all this and
// shares only HeaderDateTime with the full load.
void ShowError(const std::string& text)
{
    ShowMessageDlg(text, {ui::TMsgDlgBtn::mbOK}, ui::TMsgDlgBtn::mbOK, ui::TMsgDlgType::mtError, 0, 0, 0);
}

// The most header blocks searched for the END card: 360,000 cards, far more
// than any camera or program writes, in a header of 28.8 MB.
constexpr std::int64_t kMaxHeaderBlocks = 10000;

// Built from single bytes, so neither the alignment of p nor the byte order of the machine
// matters: the bytes 0x12 0x34 give 0x1234.
std::uint16_t Be16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t Be32(const unsigned char* p)
{
    // Each byte is widened to 32 unsigned bits before its shift; a byte of 0x80 or more shifted by
    // 24 as a plain int would run into the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint64_t Be64(const unsigned char* p) { return (std::uint64_t{Be32(p)} << 32) | Be32(p + 4); }

// A card gives a place only when it is one on the sky: a right ascension of
// at least 0 and below 360 degrees, a declination of -90 to +90. Any other
// value is no position, as a card that cannot be read.
bool IsSkyRA(double ra) { return ra >= 0 && ra < 360; }
// Both ends count here, as the poles are places, while 360 degrees is excluded above as a repeat
// of 0. A NaN fails the comparisons in both functions and so is no position.
bool IsSkyDec(double dc) { return dc >= -90 && dc <= 90; }

// The degrees of a sexagesimal right ascension ("12 30 00", "12h30m00s"), -1
// when it is no place on the sky.
double SexagesimalRA(std::string t)
{
    // Upper case first, so one test covers both letter cases: "12h30m00s" becomes "12H30M00S",
    // then "12:30:00S", and the cut at S leaves "12:30:00".
    t = rtl::UpperCase(t);
    for (char& c : t)
        if (c == ' ' || c == 'H' || c == 'M') c = ':';
    const std::size_t s = t.find('S');
    if (s != std::string::npos) t.resize(s);
    const double ra = HMSTextToDegreesSep(t, ":", false, false);
    // -1 lies outside the valid range, which lets ReadFITSHeader test for a missing right
    // ascension with FImageRA < 0.
    return IsSkyRA(ra) ? ra : -1;
}

// The degrees of a sexagesimal declination, -99 when it is no place on the
// sky.
double SexagesimalDec(std::string t)
{
    t = rtl::UpperCase(t);
    // Character 176 is the degree sign in Latin-1. "+45d30m10s" becomes "+45:30:10S" here and
    // loses its S below.
    for (char& c : t)
        if (c == ' ' || c == 'D' || c == static_cast<char>(176) || c == 'M') c = ':';
    t = rtl::StringReplace(t, "'''", "", true);
    t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
    const std::size_t s = t.find('S');
    if (s != std::string::npos) t.resize(s);
    const double dc = DMSTextToDegreesSep(t, ":", false, false);
    // -1 cannot mark a missing declination because it is a valid one, hence -99.
    return IsSkyDec(dc) ? dc : -99;
}

// The date-time the header's DATE-OBS, DATE, TIME-OBS, TIME and UT cards
// give: DATE-OBS (a date alone takes the time of TIME-OBS, TIME or UT),
// otherwise the date of DATE with the time of TIME-OBS, TIME or UT (or
// DATE's own time). -1 when no date can be read.
double HeaderDateTime(const TImageHeaderData& header)
{
    // False when none of the three cards is there or the one found does not parse; both branches
    // below then do without a separate time.
    auto timeOfDay = [&](double& t) {
        const THeaderRecord* r = header.FindByKW({"TIME-OBS", "TIME", "UT"});
        return r && r->GetKWValueDateTime(t);
    };
    if (const THeaderRecord* obs = header.GetHeaderRecordByKeyword("DATE-OBS")) {
        double v = 0;
        bool hasTime = false;
        // A DATE-OBS that cannot be read ends the search with -1; DATE is not tried in its place.
        if (!ParseFITSDate(rtl::Trim(obs->Data), v, hasTime)) return -1;
        double t = 0;
        // Date-times count days with the time as the fraction, so a plain sum joins them: day
        // 45000 and 0.5 give noon of that day. A time inside DATE-OBS wins over the time cards.
        if (!hasTime && timeOfDay(t)) v += t;
        return v;
    }
    if (const THeaderRecord* date = header.GetHeaderRecordByKeyword("DATE")) {
        double v = 0;
        bool hasTime = false;
        if (!ParseFITSDate(rtl::Trim(date->Data), v, hasTime)) return -1;
        double t = 0;
        // Here the separate card wins: the floor drops DATE's own time, so 45000.75 with a card of
        // 0.25 gives 45000.25. Without such a card v keeps its fraction.
        if (timeOfDay(t)) v = std::floor(v) + t;
        return v;
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------

void TCCDImage::SetFileName(const std::string& AName)
{
    FLastError.clear();
    // Asked before anything of the old image is touched, so that Cancel can still leave its
    // pixels, name and changed flag as they were.
    if (FChanged && FPromptSave) {
        const int answer = ShowMessageDlg("Image changed. Save Now?",
                                          {ui::TMsgDlgBtn::mbYes, ui::TMsgDlgBtn::mbNo, ui::TMsgDlgBtn::mbCancel},
                                          ui::TMsgDlgBtn::mbYes, ui::TMsgDlgType::mtError, 0, 0, 0);
        if (answer == ui::mrCancel) return;
        if (answer == ui::mrYes) {
            std::int32_t error = 0;
            SaveImage(FFileName, FFileName, TSaveFormat::sfAsFITS, error, 0);
        }
    }
    // From here the image counts as not loaded. Only the end of a successful LoadFrom sets the
    // flag again, so the early returns and failures below need not clear it.
    FImageLoaded = false;
    try {
        // Checked ahead of ClearImage: a wrong name returns before the old contents are cleared.
        if (!rtl::FileExists(AName)) {
            FLastError = rtl::DirectoryExists(AName) ? "Cannot read \"" + AName + "\": it is a folder, not an image file"
                                                     : std::string("File does not exist");
            if (FPromptOnError) ShowError(FLastError);
            return;
        }
        ClearImage();
        TFileFitsSource source(AName);
        bool ok = false;
        if (!source.IsOpen()) {
            FLastError = source.Failure();
        } else {
            ok = LoadFrom(source);
            if (ok) {
                // ReadResetData in the writer rereads the original pixels from this path and
                // compares the time to find out whether the file has changed since.
                FResetData.Path = AName;
                FResetData.ModNs = source.ModNs();
            }
        }
        // With prompts off the name is stored even after a failed load, so the caller has to look
        // at FImageLoaded or FLastError. With prompts on, a failure shows its text instead and the
        // new name is not taken.
        if (ok || !FPromptOnError) {
            FFileName = AName;
            GetMaxSaturation();
        } else {
            ShowError(FLastError);
        }
    } catch (const std::exception&) {
        // LoadFrom handles the exceptions of its own loading steps; this catches those of the
        // calls around it.
        FChanged = FImageLoaded = false;
        if (FPromptOnError) ShowError("Exception loading file");
    }
}

// Loads from the bytes placed in FFileBuffer and uses them up: a second call without new bytes
// finds an empty buffer and fails as an empty file.
bool TCCDImage::LoadImage()
{
    const std::string bytes = std::move(FFileBuffer);
    // A moved-from string is valid but its content is unspecified; clearing makes it surely empty.
    FFileBuffer.clear();
    // The source holds only a view, so bytes must outlive it and must not change while it is in
    // use.
    TMemoryFitsSource source(bytes);
    const bool ok = LoadFrom(source);
    if (ok) {
        // The data part stays in memory for a reset write.
        FResetData.Path.clear();
        // Only the part after the header is kept, which is why ReadResetData uses these bytes
        // without applying FResetData.Offset. After a successful load FHeaderSize cannot exceed
        // the size of bytes.
        FResetData.Bytes = std::make_shared<const std::string>(bytes.substr(static_cast<std::size_t>(FHeaderSize)));
    }
    return ok;
}

// The source is only borrowed for the call. On success the caller still has to record where the
// original data can be found again, as a path or as bytes.
bool TCCDImage::LoadFrom(TFitsSource& Source)
{
    FFileSize = Source.Size();
    // Tested before the display is hidden or a header field is reset. Sizes of 0 and below share
    // the first text, 1 to 2879 bytes get the second.
    if (FFileSize < kFITSBlock) {
        FLastError = FFileSize <= 0 ? std::string("The file is empty: a FITS file begins with a header block of 2880 bytes")
                                    : "The file is too short for FITS: " + std::to_string(FFileSize) +
                                          " bytes, less than the header block of 2880 bytes a FITS file begins with";
        FChanged = FImageLoaded = false;
        return false;
    }
    FLastError.clear();
    if (FImageDisplay) FImageDisplay->Hide();
    FDisplayHidden = true;
    // Put back only on success, once the calibration frames have been applied and just before the
    // test that decides on new statistics.
    const TScalingData keptScaling = FScalingData;
    FHeaderSize = 0;
    // What a header gives comes from this file alone: a card it lacks does
    // not keep the value of the image loaded before (nor the constructor's
    // BZERO of a new image), whether the file was named or handed in memory.
    FHeaderData->ClearList();
    // 0 matches no case in ConvertImageToNative, so a header without BITPIX cannot pass with the
    // depth of the former image.
    FBitsPerPixel = 0;
    // These are the FITS defaults for absent cards: 0 + 1 * raw leaves the stored value as it is.
    FBZero = 0;
    FBScale = 1.0;
    FObjectName.clear();
    // Needed for more than tidiness: ReadFITSHeader takes an RA card only while FImageRA is
    // negative and a DEC card only while FImageDC is below -90, so old values would block the new
    // ones.
    FImageRA = -1;
    FImageDC = -99;
    FWCS = std::make_unique<TWCS>();
    bool result = false;
    try {
        // Header blocks, up to the one holding the END card.
        std::string header;
        std::int64_t endAt = -1;
        while (endAt < 0) {
            // A whole block must remain before it is read. A file of 7000 bytes yields two blocks
            // (5760 bytes); a third would end at 8640, so END must have turned up by then.
            if (FHeaderSize + kFITSBlock > FFileSize || FHeaderSize >= kMaxHeaderBlocks * kFITSBlock) {
                FLastError = "The FITS header is corrupt (no END found)";
                throw std::runtime_error(FLastError);
            }
            const std::size_t start = header.size();
            header.resize(start + kFITSBlock);
            if (!Source.Read(FHeaderSize, header.data() + start, kFITSBlock)) {
                FLastError = "Cannot read the file: " + Source.ReadFailure();
                throw std::runtime_error(FLastError);
            }
            FHeaderSize += kFITSBlock;
            // Only the first block is tested, so a file of another kind is refused after 2880
            // bytes instead of being searched to the block limit.
            if (start == 0 && header.find("SIMPLE") == std::string::npos) {
                FLastError = "The first header block does not include \"SIMPLE\"\rIt is not a standard FITS file.";
                throw std::runtime_error(FLastError);
            }
            // A block holds exactly 36 cards of 80 bytes, so no card straddles two blocks, and
            // starting at start avoids scanning earlier blocks again.
            for (std::size_t c = start; c < header.size(); c += kFITSCard)
                if (IsEndCard(std::string_view(header).substr(c, kFITSCard))) {
                    endAt = static_cast<std::int64_t>(c);
                    break;
                }
        }

        // Cards.
        std::vector<std::pair<std::string, std::string>> cards;
        // endAt is the byte offset of the END card, so this is the number of cards before it: an
        // END at byte 3200 follows 40 cards.
        cards.reserve(static_cast<std::size_t>(endAt / kFITSCard));
        for (std::int64_t c = 0; c < endAt; c += kFITSCard) {
            const std::string card = header.substr(static_cast<std::size_t>(c), kFITSCard);
            const std::string kw = rtl::UpperCase(rtl::Trim(card.substr(0, 8)));
            if (kw == "COMMENT" || kw == "HISTORY") {
                // Both keywords have seven letters and no equals sign, so their text is taken from
                // index 7.
                cards.emplace_back(kw, rtl::Trim(card.substr(7)));
            } else if (card.find('=') != std::string::npos) {
                // Index 9 is just after the eight keyword columns and the equals sign. Cards
                // without an equals sign, blank ones among them, are dropped.
                cards.emplace_back(kw, rtl::Trim(card.substr(9)));
            }
        }
        FHeaderData->AddCards(cards);

        if (!ReadFITSHeader()) throw std::runtime_error(FLastError);

        // Data: straight from the source into the pixel buffer.
        FImageOffset = FHeaderSize;
        // The first of the two steps. It must come before the read below, which needs the buffer
        // at its full size.
        if (!ConvertImageToNative(FFileSize - FHeaderSize)) {
            ShowError("Error converting to Intel Endian");
            FChanged = FImageLoaded = false;
            throw std::runtime_error(FLastError);
        }
        FResetData.Offset = FHeaderSize;
        // Everything after the header counts, including the padding and whatever follows the
        // image, so this can exceed the bytes the pixels need.
        FResetData.Size = FFileSize - FHeaderSize;
        FResetData.Rows = FRows;
        FResetData.Cols = FCols;
        FResetData.Bits = FBitsPerPixel;

        // Widened before multiplying: 50000 x 50000 pixels would already overflow 32 bits.
        const std::int64_t dataBytes = static_cast<std::int64_t>(FRows) * FCols * PixelWidth(FBitsPerPixel);
        if (!Source.Read(FHeaderSize, FImageBuffer.Memory(), dataBytes)) {
            FLastError = "Cannot read the file: " + Source.ReadFailure();
            throw std::runtime_error(FLastError);
        }
        // Clears the padding after the pixels: 100 x 100 pixels of 2 bytes take 20000 bytes of a
        // 20160-byte buffer, so the last 160 become zero.
        FImageBuffer.ZeroFrom(dataBytes);
        // The second step. It may run only once per read, since another pass would swap and scale
        // pixels that are already native.
        ConvertImageToNative(-1);

        // A calibration frame takes part only when it holds data. The merges work on native
        // pixels, hence after the conversion, and go bias, dark, flat.
        if (FBiasFrame->BufSize != 0) DoMergeBias();
        if (FDarkFrame->BufSize != 0) DoMergeDark(true);
        if (FFlatFrame->BufSize != 0) DoMergeFlat(false);

        FScalingData = keptScaling;
        // A negative mean forces the computation even when CalcOnLoad is off.
        if (FScalingData.CalcOnLoad || FScalingData.MeanValue < 0) ComputeStdDevValues();
        if (FImageDateTime < 0) FImageDateTime = -1;
        FDisplayHidden = false;
        DisplayImage();
        // Set last, so an exception in any step above leaves the image marked as not loaded.
        FImageLoaded = true;
        result = true;
    } catch (const std::exception&) {
        FChanged = FImageLoaded = false;
        // Steps that knew the reason have already stored it; this general text serves the other
        // exceptions.
        if (FLastError.empty()) FLastError = "Exception loading file";
        result = false;
    }
    FDisplayHidden = false;
    if (FImageDisplay) FImageDisplay->Show();
    return result;
}

// Goes through the cards in header order and stores what it knows in fields; other keywords are
// passed over. The order shows in the positions: a declination counts only once a right ascension
// has been accepted.
bool TCCDImage::ReadFITSHeader()
{
    FLastError.clear();
    // A two-dimensional FITS image needs at least SIMPLE, BITPIX, NAXIS, NAXIS1 and NAXIS2.
    if (FHeaderData->Count() < 5) {
        FLastError = "FITS Header has less than 5 items";
        return false;
    }
    // Each start value lies outside what a card normally gives, so a missing card can be told from
    // a real value.
    FExposure = -1;
    FImageDateTime = -1;
    FImageTemp = 99;
    FObjectRA = -1;
    FObjectDC = -99;
    bool naxis1 = false, naxis2 = false;
    // The result is always false, so a caller can return it directly. An unknown format also gives
    // up the file name; a bad value in a known format keeps it.
    auto fail = [&](const char* text, bool unknownFormat) {
        if (unknownFormat) {
            FImageFormat = TImageFormat::ifUnknown;
            FFileName.clear();
        }
        FLastError = text;
        return false;
    };

    for (const auto& card : FHeaderData->HeaderList()) {
        const THeaderRecord& r = *card;
        const std::string kw = rtl::UpperCase(r.Keyword);
        std::int32_t i = 0;
        double f = 0;
        std::string s;
        if (kw == "SIMPLE") {
            if (rtl::Trim(r.Data) != "T") return fail("Unknown image format", true);
        } else if (kw == "BITPIX") {
            // The range test has to precede the cast to 16 bits below, where a larger number would
            // wrap into another depth.
            if (!r.GetKWValueInteger(i) || i < -32768 || i > 32767) return fail("Invalid Bits per Pixel", true);
            // Odd depths go up to the next storage size: 1 to 8 become 8, and 9 to 15 become 16,
            // so a BITPIX of 12 is read as 16.
            if (i > 0 && i <= 8)
                i = 8;
            else if (i >= 9 && i <= 15)
                i = 16;
            FBitsPerPixel = static_cast<std::int16_t>(i);
        } else if (kw == "NAXIS") {
            // Only a readable value other than 2 is refused; an unreadable NAXIS passes, as both
            // axis cards are required anyway.
            if (r.GetKWValueInteger(i) && i != 2) return fail("NAXIS <> 2 (2-D Data Array)", true);
        } else if (kw == "NAXIS1") {
            if (!r.GetKWValueInteger(i) || i < 1) return fail("Cannot read NAXIS1", false);
            FCols = i;
            FWCS->NXPix = FCols;
            naxis1 = true;
        } else if (kw == "NAXIS2") {
            if (!r.GetKWValueInteger(i) || i < 1) return fail("Cannot read NAXIS2", false);
            FRows = i;
            FWCS->NYPix = FRows;
            naxis2 = true;
        } else if (kw == "BZERO") {
            // Unlike most cards, an unreadable BZERO or BSCALE stops the load, because every
            // scaled pixel would depend on a guess.
            if (!r.GetKWValueFloat(f)) return fail("Cannot read BZERO", false);
            FBZero = f;
        } else if (kw == "BSCALE") {
            if (!r.GetKWValueFloat(f)) return fail("Cannot read BSCALE", false);
            FBScale = f;
        } else if (kw == "OBJECT") {
            if (!r.GetKWValueString(FObjectName)) FObjectName.clear();
        } else if (kw == "EXPOSURE") {
            FExposure = r.GetKWValueFloat(f) ? f : -1;
        } else if (kw == "EQUINOX") {
            FEquinox = r.GetKWValueFloat(f) ? f : 2000.0;
            FWCS->Equinox = FEquinox;
        } else if (kw == "CD1_1" || kw == "CD1_2" || kw == "CD2_1" || kw == "CD2_2" || kw == "CDELT1" ||
                   kw == "CDELT2" || kw == "CROTA1" || kw == "CROTA2" || kw == "CRPIX1" || kw == "CRPIX2" ||
                   kw == "CRVAL1" || kw == "CRVAL2") {
            // An unreadable value leaves what the new TWCS started with.
            if (r.GetKWValueFloat(f)) {
                TWCS& w = *FWCS;
                if (kw == "CD1_1") w.CD1_1 = f;
                else if (kw == "CD1_2") w.CD1_2 = f;
                else if (kw == "CD2_1") w.CD2_1 = f;
                else if (kw == "CD2_2") w.CD2_2 = f;
                else if (kw == "CDELT1") w.CDelt1 = f;
                else if (kw == "CDELT2") w.CDelt2 = f;
                else if (kw == "CROTA1") w.CRota1 = f;
                else if (kw == "CROTA2") w.CRota2 = f;
                // The world coordinates count pixels from 0, FITS from 1.
                else if (kw == "CRPIX1") w.CRPix1 = f - 1;
                else if (kw == "CRPIX2") w.CRPix2 = f - 1;
                else if (kw == "CRVAL1") w.CRVal1 = f;
                else w.CRVal2 = f;
            }
        } else if (kw == "CTYPE1") {
            FWCS->SetCType1(r.Data);
        } else if (kw == "CTYPE2") {
            FWCS->CType2 = r.Data;
        } else if (kw == "CUNIT1") {
            FWCS->CUnit1 = r.Data;
        } else if (kw == "CUNIT2") {
            FWCS->CUnit2 = r.Data;
        } else if (kw == "FOCALLEN") {
            if (r.GetKWValueFloat(f)) FWCS->FocalLen = f;
        } else if (kw == "EXPTIME") {
            // EXPOSURE has precedence in either order: a positive one already read blocks EXPTIME,
            // and one that comes later overwrites it. With EXPTIME 30 and EXPOSURE 60 the result
            // is 60.
            if (!(FExposure > 0) && r.GetKWValueFloat(f)) FExposure = f;
        } else if (kw == "TEMPERAT" || kw == "CCD-TEMP") {
            FImageTemp = r.GetKWValueFloat(f) ? f : 0;
        } else if (kw == "OBJCTRA" || kw == "IMAGERA" || kw == "IMAGECRA" || kw == "RA_OBJ") {
            r.GetKWValueString(s);
            // The sexagesimal cards replace a value already set, whereas the decimal RA card below
            // only fills a gap.
            FObjectRA = FImageRA = SexagesimalRA(s);
        } else if (kw == "RA") {
            if (FImageRA < 0) {
                r.GetKWValueString(s);
                // Decimal degrees only: "187.5" is taken, while "12 30 00" does not convert and
                // leaves no position.
                if (rtl::TryStrToFloat(rtl::Trim(s), f) && IsSkyRA(f)) {
                    FObjectRA = FImageRA = f;
                } else {
                    FImageRA = -1;
                }
            }
        } else if (kw == "OBJCTDEC" || kw == "IMAGEDEC" || kw == "IMAGECDC" || kw == "DEC_OBJ") {
            // A declination alone is no position, so the card is used only after a valid right
            // ascension.
            if (FImageRA >= 0) {
                r.GetKWValueString(s);
                FObjectDC = FImageDC = SexagesimalDec(s);
            }
        } else if (kw == "DEC") {
            // Below -90 means still unset; a real -90, the south pole, is not overwritten.
            if (FImageRA >= 0 && FImageDC < -90) {
                r.GetKWValueString(s);
                if (rtl::TryStrToFloat(rtl::Trim(s), f) && IsSkyDec(f)) {
                    FObjectDC = FImageDC = f;
                } else {
                    FImageDC = -99;
                }
            }
        }
    }
    // The axis cards must have been seen in this header, as FRows and FCols may still hold the
    // size of the former image.
    if (!naxis1) return fail("Cannot read NAXIS1", false);
    if (!naxis2) return fail("Cannot read NAXIS2", false);

    // Waits for the end of the loop because date and time can be on separate cards in any order.
    FImageDateTime = HeaderDateTime(*FHeaderData);
    if (FImageDateTime > 0 && FExposure > 0) {
        // Moves the time to the middle of the exposure. Half of it in days is seconds / 2 / 86400,
        // that is seconds / 172800: 60 s shift the time by 30 s.
        if (FExposureTime == TExposureTime::etStart)
            FImageDateTime += FExposure / 172800.0;
        else if (FExposureTime == TExposureTime::etEnd)
            FImageDateTime -= FExposure / 172800.0;
    }
    return true;
}

// Two steps: with DataBytes >= 0 the geometry is checked and the pixel buffer
// sized (the data part then holds DataBytes bytes); with DataBytes < 0 the
// FITS-order bytes now in the buffer are turned into native pixels in place.
bool TCCDImage::ConvertImageToNative(std::int64_t DataBytes)
{
    const int width = PixelWidth(FBitsPerPixel);
    if (DataBytes >= 0) {
        FLastError.clear();
        if (width == 0) {
            FFileName.clear();
            FLastError = "Invalid BitsPerPixel";
            return false;
        }
        const std::int64_t needed = static_cast<std::int64_t>(FRows) * FCols * width;
        FFullScale = FBitsPerPixel == 8 ? 255 : 2147483647;
        const std::string size = std::to_string(FCols) + " x " + std::to_string(FRows) + " pixels of " +
                                 std::to_string(width) + (width == 1 ? " byte" : " bytes");
        // Rounded up to whole megabytes, so one byte over 3 MB reads as 4 MB.
        const std::string tooLarge = "The image is too large for memory: " + size + " need " +
                                     std::to_string((needed + (1 << 20) - 1) >> 20) + " MB";
        if (needed > kMaxImageBytes) {
            FLastError = tooLarge + ", more than the " + std::to_string(kMaxImageBytes >> 20) + " MB an image can hold";
            return false;
        }
        // Too few bytes fail, extra ones do not: 1000 x 1000 pixels of 2 bytes need 2,000,000, and
        // block padding may follow.
        if (DataBytes - needed < 0) {
            FLastError = "The file is cut short: its image of " + size + " needs " + std::to_string(needed) +
                         " bytes of data, the file holds " + std::to_string(DataBytes) + " after its header";
            return false;
        }
        try {
            FImageBuffer.SetSize(FITSPadded(needed));
        } catch (const std::bad_alloc&) {
            FLastError = tooLarge + ", which could not be allocated";
            return false;
        }
        FImageSize = static_cast<std::uint32_t>(FITSPadded(needed));
        return true;
    }

    // Running limits of 8- and 16-bit images, brightest pixel of the
    // central window.
    double minV = 2147483647.0, maxV = 0;
    const std::int32_t rows = FRows, cols = FCols;
    std::int32_t rLo, rHi, cLo, cHi;
    if (FBitsPerPixel == 8) {
        // 8-bit images round the lower limits while the other depths cut them off: 1017 rows give
        // 102 here and 101 below.
        rLo = static_cast<std::int32_t>(std::nearbyint(0.1 * rows));
        cLo = static_cast<std::int32_t>(std::nearbyint(0.1 * cols));
    } else {
        rLo = rows / 10;
        cLo = cols / 10;
    }
    rHi = static_cast<std::int32_t>(std::nearbyint(0.9 * rows));
    cHi = static_cast<std::int32_t>(std::nearbyint(0.9 * cols));
    TAbsMaxPixel best = FAbsMaxPos;
    unsigned char* const base = FImageBuffer.Memory();
    const double bzero = FBZero, bscale = FBScale;

    // Called after a row is native, so it compares final values. Both limits are exclusive: with
    // 1000 rows, 101 to 899 are searched. The strict comparison keeps the first of equally bright
    // pixels and passes over NaN.
    auto consider = [&](std::int32_t r, const auto* rowValues) {
        if (r > rLo && r < rHi) {
            for (std::int32_t c = std::max(cLo + 1, 0); c < std::min(cHi, cols); ++c) {
                const double v = static_cast<double>(rowValues[c]);
                if (v > best.Value) best = {c, r, v};
            }
        }
    };

    switch (FBitsPerPixel) {
    // One-byte pixels stay as stored, without BZERO or BSCALE, matching the plain copy in
    // ConvertToFITSOrder; only the limits are gathered.
    case 8:
        for (std::int32_t r = 0; r < rows; ++r) {
            const unsigned char* row = base + static_cast<std::int64_t>(r) * cols;
            for (std::int32_t c = 0; c < cols; ++c) {
                const double v = row[c];
                maxV = std::max(maxV, v);
                minV = std::min(minV, v);
            }
            consider(r, row);
        }
        break;
    case 12:
    case 14:
    case 16: {
        // Signed 16-bit data when BZERO is above 0, unsigned otherwise.
        const bool isSigned = bzero > 0;
        // A scale of 1 with a whole BZERO allows exact integer arithmetic. With BZERO 32768 the
        // raw word 0x8000 is -32768 and becomes 0, and 0x7FFF becomes 65535.
        const bool plain = bscale == 1.0 && bzero == std::nearbyint(bzero) && std::fabs(bzero) < 1e9;
        const std::int64_t izero = plain ? static_cast<std::int64_t>(bzero) : 0;
        const bool useLut = !plain;
        // Otherwise each of the 65536 possible words is scaled once in a table, instead of doing
        // floating-point work for every pixel.
        std::vector<std::uint16_t> lut(useLut ? 65536 : 0);
        if (useLut) {
            for (std::uint32_t raw = 0; raw < 65536; ++raw) {
                const double n = isSigned ? static_cast<double>(static_cast<std::int16_t>(raw)) : static_cast<double>(raw);
                const double v = std::nearbyint(bzero + bscale * n);
                // Written as not above 0 so that a NaN also becomes 0; casting it to an integer
                // would be undefined.
                lut[raw] = static_cast<std::uint16_t>(!(v > 0) ? 0 : (v > 65535 ? 65535 : v));
            }
        }
        std::uint16_t lo = 65535, hi = 0;
        for (std::int32_t r = 0; r < rows; ++r) {
            unsigned char* bytes = base + static_cast<std::int64_t>(r) * cols * 2;
            std::uint16_t* row = reinterpret_cast<std::uint16_t*>(bytes);
            for (std::int32_t c = 0; c < cols; ++c) {
                // Input and output have the same width, so converting in place works: each pixel
                // is read whole before its own bytes are overwritten.
                const std::uint16_t raw = Be16(bytes + 2 * c);
                std::uint16_t out;
                if (useLut) {
                    out = lut[raw];
                } else {
                    std::int64_t v = (isSigned ? static_cast<std::int64_t>(static_cast<std::int16_t>(raw)) : raw) + izero;
                    // Clamped, not wrapped: with BZERO 40000 a raw 30000 gives 70000 and is stored
                    // as 65535.
                    out = static_cast<std::uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
                }
                std::memcpy(row + c, &out, 2);
                lo = std::min(lo, out);
                hi = std::max(hi, out);
            }
            consider(r, row);
        }
        if (rows > 0 && cols > 0) {
            minV = lo;
            maxV = hi;
        }
        break;
    }
    case 32:
        for (std::int32_t r = 0; r < rows; ++r) {
            unsigned char* bytes = base + static_cast<std::int64_t>(r) * cols * 4;
            std::int32_t* row = reinterpret_cast<std::int32_t*>(bytes);
            for (std::int32_t c = 0; c < cols; ++c) {
                const auto raw = static_cast<std::int32_t>(Be32(bytes + 4 * c));
                const double v = std::nearbyint(raw * bscale);
                std::int32_t out;
                // Sums above the 32-bit limit saturate at 2147483647 and negative ones become 0,
                // so the cast stays in range.
                if (v <= 2147483647.0 - bzero) {
                    const double w = std::nearbyint(v + bzero);
                    out = !(w > 0) ? 0 : static_cast<std::int32_t>(w);
                } else {
                    out = 2147483647;
                }
                std::memcpy(row + c, &out, 4);
            }
            consider(r, row);
        }
        break;
    case -32:
        for (std::int32_t r = 0; r < rows; ++r) {
            unsigned char* bytes = base + static_cast<std::int64_t>(r) * cols * 4;
            float* row = reinterpret_cast<float*>(bytes);
            for (std::int32_t c = 0; c < cols; ++c) {
                // The bytes are ordered as an integer first and only then taken as a float, so no
                // half-swapped pattern is ever handled as a number.
                const float raw = std::bit_cast<float>(Be32(bytes + 4 * c));
                const double v = raw * bscale + bzero;
                // A finite double beyond the largest float has no defined conversion, so it
                // becomes an infinity of the same sign.
                const float out = std::fabs(v) > 3.4028234663852886e38 ? static_cast<float>(v > 0 ? INFINITY : -INFINITY)
                                                                       : static_cast<float>(v);
                std::memcpy(row + c, &out, 4);
            }
            consider(r, row);
        }
        break;
    case -64:
        for (std::int32_t r = 0; r < rows; ++r) {
            unsigned char* bytes = base + static_cast<std::int64_t>(r) * cols * 8;
            double* row = reinterpret_cast<double*>(bytes);
            for (std::int32_t c = 0; c < cols; ++c) {
                const double out = std::bit_cast<double>(Be64(bytes + 8 * c)) * bscale + bzero;
                std::memcpy(row + c, &out, 8);
            }
            consider(r, row);
        }
        break;
    default: return false;
    }
    // Only one- and two-byte pixels gather limits above. The other depths get a minimum above the
    // maximum, a pair no real image can have.
    if (FBitsPerPixel == 8 || PixelWidth(FBitsPerPixel) == 2) {
        FMinPixVal = minV;
        FMaxPixVal = maxV;
    } else {
        FMinPixVal = 2147483647;
        FMaxPixVal = 0;
    }
    FAbsMaxPos = best;
    return true;
}

// Sizes the buffer to whole blocks and zeroes only the added part. If memory runs out, FImageSize
// keeps its old value, which is how a caller can tell.
void TCCDImage::ExpandImageBuffer(std::uint32_t NewSize)
{
    if (NewSize == FImageSize && NewSize % kFITSBlock == 0) return;
    const std::int64_t padded = FITSPadded(NewSize);
    const std::int64_t old = FImageBuffer.Size();
    try {
        FImageBuffer.SetSize(padded);
        if (padded > old) FImageBuffer.ZeroFrom(old);
        FImageSize = static_cast<std::uint32_t>(padded);
    } catch (const std::bad_alloc&) {
    }
}

// Loads the whole file into a temporary image, so this one keeps its pixels and name.
double TCCDImage::GetImageDateTime(const std::string& AFileName) const
{
    if (!rtl::FileExists(AFileName)) return -1;
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, FUTDays);
    image->SetFileName(AFileName);
    return image->ImageDateTime();
}

// Looks at no more than the first 8 blocks, 288 cards, and loads no pixels. The result lacks the
// shift to mid-exposure that ReadFITSHeader applies.
double TCCDImage::GetImageDateTimeNoLoad(const std::string& AFileName)
{
    TFileFitsSource source(AFileName);
    if (!source.IsOpen()) return -1;
    // Filled with zero bytes, so what a shorter file leaves unread matches no keyword.
    std::string text(8 * kFITSBlock, '\0');
    source.Read(0, text.data(), std::min<std::int64_t>(source.Size(), 8 * kFITSBlock));
    text = rtl::UpperCase(text);
    TImageHeaderData header;
    // Each text is the keyword padded to eight columns plus the equals sign, so "DATE    =" cannot
    // match a DATE-OBS card. The first card found for a keyword is taken.
    for (const char* start : {"DATE-OBS=", "DATE    =", "TIME-OBS=", "TIME    =", "UT      ="}) {
        for (std::size_t c = 0; c + kFITSCard <= text.size(); c += kFITSCard) {
            if (text.compare(c, 9, start) != 0) continue;
            header.AddData(rtl::Trim(std::string(start, 8)), rtl::Trim(text.substr(c + 9, 71)), true, "", true);
            break;
        }
    }
    return HeaderDateTime(header);
}

}  // namespace vxl
