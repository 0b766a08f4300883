// The image and the sky: the object and pointing of the header, the image
// centre and plate solution written back as cards, and the rewrite of the
// file that carries them.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

#include "foundation/angles.h"
#include "foundation/astro_naming.h"
#include "foundation/number_text.h"
#include "images/ccd_image.h"
#include "images/fits_format.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

const char* const kExpMask = "+0.000000E+000;-0.000000E+000;+0.000000E+000";
const char* const kExpMask9 = "+0.000000000E+000;-0.000000000E+000;+0.000000000E+000";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal value, never a sexagesimal one.
bool DecimalValue(const std::string& text, double& value)
{
    const std::string t = rtl::Trim(text);
    return !t.empty() && t.find_first_of(" :") == std::string::npos && rtl::TryStrToFloat(t, value);
}

// The value of a card as text, whatever its type.
std::string CardText(const THeaderRecord& r)
{
    std::string s;
    return r.GetKWValueString(s) ? s : r.Data;
}

// The right ascension of a card: decimal values are degrees, other texts
// sexagesimal hours. False when it does not give 0 <= RA < 360.
bool CardRA(const THeaderRecord& r, bool decimalOnly, double& ra)
{
    const std::string s = CardText(r);
    if (!DecimalValue(s, ra)) {
        if (decimalOnly) return false;
        ra = HMSTextToDegrees(rtl::Trim(s));
    }
    return std::isfinite(ra) && ra >= 0 && ra < 360;
}

bool CardDec(const THeaderRecord& r, bool decimalOnly, double& dc)
{
    const std::string s = CardText(r);
    if (!DecimalValue(s, dc)) {
        if (decimalOnly) return false;
        const std::string t = rtl::Trim(s);
        // A text that is no angle reads as -99 (beyond the range), so it
        // never counts.
        dc = DMSTextToDegrees(t);
        if (dc == kBadDegrees) return false;
    }
    return std::isfinite(dc) && std::fabs(dc) <= 90;
}

// The value of the first of the keywords, in their order, whose card
// converts; the keyword decimalOnly takes decimal values only.
bool FirstCounted(const TImageHeaderData& header, std::initializer_list<const char*> keywords,
                  const std::string& decimalOnly, bool (*convert)(const THeaderRecord&, bool, double&), double& value)
{
    for (const char* kw : keywords) {
        const THeaderRecord* card = header.GetHeaderRecordByKeyword(kw);
        double v = 0;
        if (card && convert(*card, kw == decimalOnly, v)) {
            value = v;
            return true;
        }
    }
    return false;
}

// Whole number of a text of number characters, false otherwise.
bool NumberOf(const std::string& text, int& n) { return IsNumberChars(text) && rtl::TryStrToInt(rtl::Trim(text), n); }

std::string Underscores(const std::string& s) { return rtl::Trim(rtl::StringReplace(s, "_", " ", true)); }

// The readable form of a designation after packing it; "" when it has none.
std::string RoundTrip(const std::string& t)
{
    bool numbered = false;
    return UnpackDesignation(PackDesignation(t, 0), numbered);
}

// "A" or "a" and a digit: the number after the letter.
bool OldStyleNumber(const std::string& n, int& number)
{
    std::string t = Underscores(n.substr(1));
    const std::size_t blank = t.find(' ');
    if (blank != std::string::npos) t.resize(blank);
    return NumberOf(t, number);
}

// A number followed by a name ("433 Eros"): the number when the forms agree.
bool NumberAndName(const std::string& n, const std::string& t, int& number)
{
    const std::size_t blank = t.find(' ');
    if (!NumberOf(t.substr(0, blank), number)) return false;
    // Any number that packs is a numbered asteroid; from 100000 on the packed
    // form ('C3456') differs from its readable form, so no round trip is asked.
    const std::string packed = PackDesignation(n, number);
    if (number >= 1 && !packed.empty()) return true;
    const std::string rest = rtl::Trim(t.substr(blank + 1)).substr(0, 30);
    const std::string packedName = PackDesignation(n, 0);
    return !packedName.empty() && packedName == rest;
}

void SetCardInPlace(TImageHeaderData& header, const std::string& kw, const std::string& data,
                    const std::string& comment)
{
    const std::int32_t at = header.RecordIndex(kw);
    if (at < 0) {
        header.AddData(kw, data, true, comment, true);
        return;
    }
    TImageHeaderData one;
    one.AddData(kw, data, true, comment, true);
    header.SetHeaderRecordByIndex(at, *one.GetHeaderRecordByIndex(0));
}

std::string Quoted(const std::string& s) { return "'" + rtl::StringReplace(s, "'", "''", true) + "'"; }

std::string RightJustified(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// CDi_j, PCi_j (also the old PC00i00j) and the distortion polynomial cards.
bool IsMatrixOrDistortionCard(const std::string& kw)
{
    static const std::regex re(R"(^(CD\d+_\d+|PC\d+_\d+|PC\d{3}\d{3}|(A|B|AP|BP)_(ORDER|DMAX|\d+_\d+))$)");
    return std::regex_match(rtl::UpperCase(rtl::Trim(kw)), re);
}

void SetModificationNs(const std::string& path, std::int64_t modNs)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(modNs / 1000000000LL);
    times[1].tv_nsec = static_cast<long>(modNs % 1000000000LL);
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The text of one reference-star card.
std::string ReferenceStarCard(const TAstrometryStar& star)
{
    std::string s;
    if (star.Name1.find("VXL3") == std::string::npos)
        s = star.Name1 + " " + rtl::Trim(star.Name2) + " ";
    else
        s = rtl::StringReplace(star.Name1, " ", ":", true) + rtl::Trim(star.Name2) + " ";
    s += DegreesToHMSText(star.RA, ":", false, 2, false) + " ";
    s += DegreesToDMSText(star.DC, ":", "", false, 1, false) + " ";
    s += RightJustified(rtl::FormatFloat("#0.00", star.Mag), 5) + " ";
    s += RightJustified(rtl::FormatFloat("###0", star.X), 4) + " ";
    s += RightJustified(rtl::FormatFloat("###0", star.Y), 4) + " ";
    s += BoolToText(star.Use, false, false, BoolTextKind::btkYesNo);
    if (s.size() < 80) s.resize(80, ' ');
    return s;
}

}  // namespace

TObjInfoRec TCCDImage::GetHeaderObjInfo()
{
    TObjInfoRec r;
    r.RA = -1;
    r.DC = -99;
    r.Res = -1;
    std::erase_if(FObjectName, [](char c) { return c == '(' || c == ')'; });
    if (FHeaderData->Count() == 0) return r;

    const bool named = !FIgnoreOBJECTKW && !rtl::Trim(FObjectName).empty();
    if (named) r.Name = FObjectName;

    bool coords = false;
    try {
        if (FImageRA >= 0 && FImageRA < 360 && FImageDC >= -90 && FImageDC <= 90) {
            r.RA = FImageRA;
            r.DC = FImageDC;
            coords = true;
        } else {
            const bool haveRA = FirstCounted(*FHeaderData, {"OBJCTRA", "RA_OBJ", "RA", "CRVAL1", "IMAGECRA", "IMAGERA"},
                                             "CRVAL1", CardRA, r.RA);
            const bool haveDC = FirstCounted(*FHeaderData, {"OBJCTDEC", "DEC_OBJ", "DEC", "CRVAL2", "IMAGECDC", "IMAGEDEC"},
                                             "CRVAL2", CardDec, r.DC);
            coords = haveRA && haveDC;
            if (!coords) {
                r.RA = -1;
                r.DC = -99;
            }
        }
    } catch (const std::exception&) {
        r.RA = -1;
        r.DC = -99;
        r.Res = -2;
        return r;
    }

    if (!named) {
        r.Res = coords ? 2 : -1;
        return r;
    }
    const std::string n = r.Name;
    int number = 0;
    if (coords) {
        if (n.size() < 2) {
            r.Res = 2;
        } else if ((n[0] == 'A' || n[0] == 'a') && IsDigit(n[1])) {
            r.Res = OldStyleNumber(n, number) ? 3 : 2;
            if (r.Res == 3) r.Name = std::to_string(number);
        } else if (n[0] >= '1' && n[0] <= '9') {
            const std::string t = Underscores(rtl::Trim(n));
            if (rtl::SameText(t, RoundTrip(t))) {
                r.Name = t;
                r.Res = NumberOf(t, number) ? 3 : 4;
            } else if (t.find(' ') != std::string::npos) {
                r.Res = NumberAndName(n, t, number) ? 3 : 2;
                if (r.Res == 3) r.Name = std::to_string(number);
            } else {
                r.Res = NumberOf(t, number) ? 3 : 2;
                if (r.Res == 3) r.Name = std::to_string(number);
            }
        } else {
            r.Res = NumberOf(n, number) ? 3 : 4;
            if (r.Res == 3) r.Name = std::to_string(number);
        }
        return r;
    }
    r.Res = 0;
    if (n.size() >= 2 && (n[0] == 'A' || n[0] == 'a') && IsDigit(n[1])) {
        if (OldStyleNumber(n, number)) {
            r.Res = 1;
            r.Name = std::to_string(number);
        }
    } else if (n.size() >= 2 && n[0] >= '1' && n[0] <= '9' && IsDigit(n[1])) {
        const std::string t = Underscores(n);
        if (rtl::SameText(t, RoundTrip(t))) {
            r.Name = t;
        } else if (t.find(' ') != std::string::npos ? NumberAndName(n, t, number) : NumberOf(t, number)) {
            r.Res = 1;
            r.Name = std::to_string(number);
        }
    }
    return r;
}

bool TCCDImage::GetObjNumberNameNoLoad(const std::string& AFileName, std::string& AName)
{
    AName.clear();
    // Opened as the reader opens images: a pipe or a device named like an
    // image is refused at once.
    TFileFitsSource in(AFileName);
    if (!in.IsOpen()) return false;
    std::string text(static_cast<std::size_t>(std::min<std::int64_t>(in.Size(), 8 * kFITSBlock)), '\0');
    if (!in.Read(0, text.data(), static_cast<std::int64_t>(text.size()))) return false;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t at = text.find("OBJECT  =");
    if (at == std::string::npos) return false;
    std::string value = text.substr(at + 9, 71);
    value = rtl::Trim(value);
    std::erase(value, '\'');
    AName = rtl::Trim(value);
    return true;
}

bool TCCDImage::SetHeaderRADec(double RA, double DC)
{
    SetCardInPlace(*FHeaderData, "IMAGERA", Quoted(DegreesToHMSText(RA, ":", false, 2, false)), "RA of image center");
    SetCardInPlace(*FHeaderData, "IMAGEDEC", Quoted(DegreesToDMSText(DC, ":", "", false, 1, false)),
                   "Dec of image center");
    return true;
}

bool TCCDImage::SetAstrometryData(double RACenter, double DCCenter, double XScale, double YScale, double RotAngle,
                                  const TAstrometryRecord& AstrometryRecord)
{
    TImageHeaderData& h = *FHeaderData;
    TWCS& w = *FWCS;
    // The reference pixel, 0-based; FITS counts from 1.
    const double refX = FCols / 2.0 - 1, refY = FRows / 2.0 - 1;
    auto exp6 = [](double v) { return rtl::FormatFloat(kExpMask, v); };
    auto exp9 = [](double v) { return rtl::FormatFloat(kExpMask9, v); };

    SetCardInPlace(h, "EQUINOX", rtl::FormatFloat("###0.0", 2000), "");
    w.Equinox = 2000;
    SetCardInPlace(h, "CTYPE1", Quoted("RA---TAN"), "Coordinate Type");
    w.SetCType1("RA---TAN");
    SetCardInPlace(h, "CRPIX1", exp6(refX + 1), "Pixel coordinate of x-reference");
    w.CRPix1 = refX;
    SetCardInPlace(h, "CRVAL1", exp9(RACenter), "Coordinate at x-referene");
    w.CRVal1 = RACenter;
    SetCardInPlace(h, "CDELT1", exp6(XScale), "Image scale on x-axis, deg per pixel");
    w.CDelt1 = XScale;
    SetCardInPlace(h, "CTYPE2", Quoted("DEC--TAN"), "Coordinate Type");
    w.CType2 = "DEC--TAN";
    SetCardInPlace(h, "CRPIX2", exp6(refY + 1), "Pixel coordinate of y-reference");
    w.CRPix2 = refY;
    SetCardInPlace(h, "CRVAL2", exp9(DCCenter), "Coordinate of y-reference");
    w.CRVal2 = DCCenter;
    SetCardInPlace(h, "CDELT2", exp6(YScale), "Image scale on y-axis, deg per pixel");
    w.CDelt2 = YScale;
    SetCardInPlace(h, "CROTA1", exp6(RotAngle), "Rotation of XY coordinate system");
    SetCardInPlace(h, "CROTA2", exp6(RotAngle), "Rotation of XY coordinate system");
    w.CRota1 = w.CRota2 = RotAngle;
    SetCardInPlace(h, "FOCALLEN", rtl::FormatFloat("#####0", AstrometryRecord.Obs.MeasuredFL),
                   "Measured Focal Length (mm)");
    w.FocalLen = AstrometryRecord.Obs.MeasuredFL;

    // A matrix or distortion left behind would override the new solution
    // for every reader of the file.
    for (std::int32_t i = h.Count() - 1; i >= 0; --i)
        if (IsMatrixOrDistortionCard(h.GetHeaderRecordByIndex(i)->Keyword)) h.DeleteData(i);
    w.CD1_1 = w.CD1_2 = w.CD2_1 = w.CD2_2 = 0;
    w.SetHasMatrix();
    w.SetIsValid();

    for (std::size_t i = 0; i < AstrometryRecord.Stars.size(); ++i) {
        std::string kw = std::to_string(i + 1);
        kw = "STAR" + std::string(kw.size() < 3 ? 3 - kw.size() : 0, '0') + kw;
        h.AddData(kw, Quoted(ReferenceStarCard(AstrometryRecord.Stars[i])), true, "", true);
    }

    if (rtl::Trim(FFileName).empty()) {
        FLastError = "The image has no file to write the astrometry to";
        return false;
    }
    std::int64_t oldSize = 0, modNs = 0;
    const bool stamped = FileStamp(FFileName, oldSize, modNs);
    std::string bytes;
    if (!WriteHeaderAndImage(bytes, true)) return false;
    rtl::WriteFileAtomic(FFileName, bytes);
    std::int64_t newSize = 0, newModNs = 0;
    if (stamped) SetModificationNs(FFileName, modNs);
    FileStamp(FFileName, newSize, newModNs);

    // The rewritten file now holds the data part a later reset write reads.
    std::string header;
    BuildFITSHeader(header);
    FHeaderSize = static_cast<std::int32_t>(header.size());
    FImageOffset = FHeaderSize;
    FFileSize = newSize;
    FResetData = TResetData{};
    FResetData.Path = FFileName;
    FResetData.Offset = FHeaderSize;
    FResetData.Size = newSize - FHeaderSize;
    FResetData.ModNs = newModNs;
    FResetData.Rows = FRows;
    FResetData.Cols = FCols;
    FResetData.Bits = FBitsPerPixel;
    return true;
}

void TCCDImage::InitializeWCS()
{
    FWCS->SetHasMatrix();
    FWCS->SetIsValid();
    if (FWCS->IsValid() && FImageRA < 0 && FWCS->ToRADec(FCols / 2 - 1, FRows / 2 - 1)) {
        FImageRA = FWCS->RA();
        FImageDC = FWCS->DC();
    }
}

}  // namespace vxl
