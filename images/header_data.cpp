/*
 * Holds the cards of a FITS header as a list of owned records and offers typed reading, editing by
 * keyword or index, sorting and output as 80-character lines. AddData and AddCards pass incoming
 * text through MakeRecord, which separates value from comment, finds a definition in the keyword
 * table and folds aliases into one name. The definition stored in a record then decides which of
 * the string, number and boolean getters accept it and how WriteHeaderLine lays it out. Data stays
 * text throughout, so getters parse it anew on each call. The date and time parsers return days
 * and fractions of a day.
 */
#include "images/header_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "foundation/number_text.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

using DT = TDataType;

TKeywordDef Def(const char* kw, DT type, bool fixed, const char* mask, std::int32_t maxLen)
{
    TKeywordDef d;
    d.Keyword = kw;
    d.DataType = type;
    d.Fixed = fixed;
    d.DataMask = mask;
    d.MaxLen = maxLen;
    return d;
}

// Row order matters: other code casts a TKeyWordType to an index into this table, so adding or
// moving a row needs the same change in that enum. The GEN rows at the end are templates that
// GetKWDefByData hands to keywords without a row of their own.
THeaderNameValues MakeDefaultDefs()
{
    const char* const xs = "XXXXXXXXXXXXXXX";
    const char* const sexa = "544 34 34.44";
    const char* const hms = "12 34 34.4444";
    const char* const wcs = "iiiii.iii";
    THeaderNameValues t = {
        Def("AIRMASS", DT::dtFloat, false, "ii.iii", 6),
        Def("APTAREA", DT::dtFloat, false, "99999.99", 8),
        Def("APTDIA", DT::dtFloat, false, "9999.99", 7),
        Def("BITPIX", DT::dtInteger, true, "iii", 3),
        Def("BSCALE", DT::dtFloat, true, "9999.9999", 9),
        Def("BZERO", DT::dtFloat, true, "99999.9999", 10),
        Def("CBLACK", DT::dtInteger, false, "iiiii", 5),
        Def("CCD-TEMP", DT::dtFloat, false, "iii.ii", 6),
        Def("CD1_1", DT::dtFloat, false, wcs, 9),
        Def("CD1_2", DT::dtFloat, false, wcs, 9),
        Def("CD2_1", DT::dtFloat, false, wcs, 9),
        Def("CD2_2", DT::dtFloat, false, wcs, 9),
        Def("CDELT1", DT::dtFloat, false, wcs, 9),
        Def("CDELT2", DT::dtFloat, false, wcs, 9),
        Def("CENTALT", DT::dtFloat, false, "544 34 34.4", 11),
        Def("CENTAZ", DT::dtFloat, false, "5634 34 34.4", 12),
        Def("COMMENT", DT::dtString, false, xs, 70),
        Def("CROTA1", DT::dtFloat, false, wcs, 9),
        Def("CROTA2", DT::dtFloat, false, wcs, 9),
        Def("CRPIX1", DT::dtFloat, false, wcs, 9),
        Def("CRPIX2", DT::dtFloat, false, wcs, 9),
        Def("CRVAL1", DT::dtFloat, false, wcs, 9),
        Def("CRVAL2", DT::dtFloat, false, wcs, 9),
        Def("CWHITE", DT::dtInteger, false, "iiiii", 5),
        Def("DATAMAX", DT::dtInteger, false, "iiiii", 5),
        Def("DATAVERSION", DT::dtString, true, xs, 5),
        Def("DATE", DT::dtDate, false, "yyyy-mm-dd", 10),
        Def("DATE-OBS", DT::dtDateTime, false, "yyyy-mm-ddT12:34:34.444", 23),
        Def("DEC", DT::dtString, false, sexa, 12),
        Def("DEC_OBJ", DT::dtString, false, sexa, 12),
        Def("EGAIN", DT::dtFloat, false, "iii.ii", 6),
        Def("EQUINOX", DT::dtFloat, false, "iiii.ii", 7),
        Def("EXPOSURE", DT::dtFloat, false, "99999.99", 8),
        Def("EXPTIME", DT::dtFloat, false, "99999.99", 8),
        Def("EXTEND", DT::dtBoolean, true, "B", 1),
        Def("FILEVERSION", DT::dtString, true, xs, 5),
        Def("FILTER", DT::dtString, false, xs, 70),
        Def("FOCALLEN", DT::dtFloat, false, "99999.999", 8),
        Def("FOCAL_LENGTH", DT::dtFloat, false, "99999.999", 8),
        Def("HEIGHT", DT::dtInteger, true, "iiiii", 5),
        Def("HISTORY", DT::dtString, false, xs, 70),
        Def("IMAGEDEC", DT::dtString, false, sexa, 12),
        Def("IMAGERA", DT::dtString, false, hms, 12),
        Def("IMAGETYP", DT::dtString, false, xs, 70),
        Def("INSTRUME", DT::dtString, false, xs, 70),
        Def("MIDJDOBS", DT::dtFloat, false, xs, 70),
        Def("MJD-OBS", DT::dtFloat, false, xs, 70),
        Def("NAXIS", DT::dtInteger, true, "iiiii", 5),
        Def("NAXIS1", DT::dtInteger, true, "iiiii", 5),
        Def("NAXIS2", DT::dtInteger, true, "iiiii", 5),
        Def("OBJCTDEC", DT::dtString, false, sexa, 12),
        Def("OBJCTRA", DT::dtString, false, hms, 12),
        Def("OBJECT", DT::dtString, false, xs, 70),
        Def("OBSERVER", DT::dtString, false, xs, 70),
        Def("ORIGIN", DT::dtString, false, xs, 70),
        Def("PEDESTAL", DT::dtInteger, false, "iiiii", 5),
        Def("RA", DT::dtString, false, hms, 12),
        Def("RA_OBJ", DT::dtString, false, hms, 12),
        Def("SBSTDVER", DT::dtString, false, xs, 70),
        Def("SET-TEMP", DT::dtFloat, false, "iii.ii", 6),
        Def("SIMPLE", DT::dtBoolean, true, "B", 1),
        Def("SITELAT", DT::dtString, false, sexa, 12),
        Def("SITELONG", DT::dtString, false, "5744 34 34.44", 13),
        Def("SNAPSHOT", DT::dtInteger, false, "iiii", 4),
        Def("SWCREATE", DT::dtString, false, xs, 70),
        Def("SWMODIFY", DT::dtString, false, xs, 70),
        Def("TELEHA", DT::dtString, false, xs, 70),
        Def("TELESCOP", DT::dtString, false, xs, 70),
        Def("TEMPERAT", DT::dtFloat, false, "iii.ii", 6),
        Def("TEMPREG", DT::dtString, false, "B", 6),
        Def("TIME", DT::dtTime, false, hms, 12),
        Def("TIME-OBS", DT::dtTime, false, hms, 12),
        Def("TR1_*", DT::dtFloat, false, wcs, 9),
        Def("TR2_*", DT::dtFloat, false, wcs, 9),
        Def("TRAKTIME", DT::dtFloat, false, "iiiii.ii", 8),
        Def("UT", DT::dtTime, false, hms, 12),
        Def("WIDTH", DT::dtInteger, true, "iiiii", 5),
        Def("XBINNING", DT::dtFloat, false, "ii", 2),
        Def("XORGSUBF", DT::dtInteger, false, "iiiii", 5),
        Def("X_PIXEL_SIZE", DT::dtFloat, true, "99.9999", 7),
        Def("XPIXSZ", DT::dtFloat, false, "99.99", 5),
        Def("XPIXSIZE", DT::dtFloat, true, "99.99", 5),
        Def("YBINNING", DT::dtFloat, false, "ii", 2),
        Def("YORGSUBF", DT::dtInteger, false, "iiiii", 5),
        Def("Y_PIXEL_SIZE", DT::dtFloat, true, "9.9999", 5),
        Def("YPIXSZ", DT::dtFloat, false, "99.99", 5),
        Def("YPIXSIZE", DT::dtFloat, true, "99.99", 5),
        Def("GENBOOL", DT::dtBoolean, false, "B", 1),
        Def("GENINT", DT::dtInteger, false, "iiiiiiiiii", 10),
        Def("GENFLOAT", DT::dtFloat, false, "##########", 10),
        Def("GENSTR", DT::dtString, false, xs, 70),
    };
    return t;
}

std::string RemoveChar(std::string_view s, char c)
{
    std::string r;
    r.reserve(s.size());
    for (char ch : s)
        if (ch != c) r.push_back(ch);
    return r;
}

// Strips whole runs of apostrophes from both ends and keeps those inside. The second loop stops at
// b, so a text made only of apostrophes gives an empty string instead of a negative length.
std::string StripApostrophes(std::string s)
{
    std::size_t b = 0;
    while (b < s.size() && s[b] == '\'') ++b;
    std::size_t e = s.size();
    while (e > b && s[e - 1] == '\'') --e;
    return s.substr(b, e - b);
}

// A whole text as a finite number, '.' as decimal point, no blanks.
bool ParseNumber(std::string_view t, double& v)
{
    if (t.empty()) return false;
    // from_chars does not accept a leading plus sign, so one is removed here; a second one makes
    // the text invalid.
    if (t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // The end pointer must reach the end of the text, so "12abc" fails instead of reading as 12.
    // from_chars also reads "inf" and "nan", which isfinite turns away.
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

// "True"/"False" in any case, the FITS letters T and F, or a number.
bool BooleanText(const std::string& t, bool& value)
{
    if (rtl::SameText(t, "True") || t == "T") {
        value = true;
        return true;
    }
    if (rtl::SameText(t, "False") || t == "F") {
        value = false;
        return true;
    }
    // Any nonzero number counts as true, so "0.0" gives false and "-1" gives true. On failure
    // value is left as it was.
    double d = 0;
    if (ParseNumber(t, d)) {
        value = d != 0;
        return true;
    }
    return false;
}

bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers check for digits first and pass at most four of them, so neither the ignored error
// result nor overflow matters here. Text that cannot be read would give 0.
int ToInt(std::string_view s)
{
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

bool IsKeywordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Printable ASCII only: FITS headers carry nothing else.
std::string FITSText(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return r;
}

// Expects capitals. FOCAL, FOCALLEN, FOCAL_LENGTH and FOCAL-LEN match, while FOCALPOS does not,
// because what follows the separators must be nothing or start with LEN.
bool IsFocalLengthKeyword(const std::string& up)
{
    if (!up.starts_with("FOCAL")) return false;
    std::string_view rest(up);
    rest.remove_prefix(5);
    while (!rest.empty() && (rest.front() == '_' || rest.front() == '-')) rest.remove_prefix(1);
    return rest.empty() || rest.starts_with("LEN");
}

// Cards of these keywords may repeat; a card of any other keyword replaces
// the earlier card of its keyword.
bool Repeats(const std::string& up) { return up == "HISTORY" || up == "COMMENT" || up == "SNAPSHOT"; }

}  // namespace

const THeaderNameValues& DefaultKeywordDefs()
{
    // Built on the first call and shared from then on. Each TImageHeaderData starts with its own
    // copy, while some lookups below read this shared table directly.
    static const THeaderNameValues defs = MakeDefaultDefs();
    return defs;
}

// ---------------------------------------------------------------------------
// Dates and times

bool ParseFITSTime(const std::string& Text, double& DayFraction)
{
    std::string t = rtl::Trim(Text);
    if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) t.pop_back();
    // hh:mm or hh:mm:ss[.fff]
    if (t.size() < 5 || t[2] != ':') return false;
    const std::string_view hh(t.data(), 2), mm(t.data() + 3, 2);
    if (!AllDigits(hh) || !AllDigits(mm)) return false;
    double sec = 0;
    if (t.size() > 5) {
        // Seconds need a colon and two digits, so a text of six or seven characters is rejected
        // before the view at offset 6 is taken.
        if (t[5] != ':' || t.size() < 8) return false;
        const std::string_view ss(t.data() + 6, 2);
        if (!AllDigits(ss)) return false;
        std::string_view frac(t.data() + 8, t.size() - 8);
        sec = ToInt(ss);
        if (!frac.empty()) {
            // A lone point after the seconds is accepted and adds nothing; otherwise only digits
            // may follow it, which keeps signs and exponents out.
            if (frac.front() != '.' || !(frac.size() == 1 || AllDigits(frac.substr(1)))) return false;
            double f = 0;
            if (frac.size() > 1) {
                const std::string num = "0" + std::string(frac);
                if (!ParseNumber(num, f)) return false;
            }
            sec += f;
        }
    }
    const int h = ToInt(hh), m = ToInt(mm);
    // The limit on seconds is checked after the fraction is added: 59.999 passes, 60 does not.
    if (h > 23 || m > 59 || sec >= 60) return false;
    DayFraction = (h * 3600.0 + m * 60.0 + sec) / 86400.0;
    return true;
}

// Value becomes the day number from TryEncodeDate plus the time as a fraction of a day; it is
// written only on success. HasTime reports that a T was found, even when the parse then fails.
bool ParseFITSDate(const std::string& Text, double& Value, bool& HasTime)
{
    std::string t = rtl::Trim(Text);
    HasTime = false;
    std::string timePart;
    const std::size_t tpos = t.find_first_of("Tt");
    if (tpos != std::string::npos) {
        timePart = t.substr(tpos + 1);
        t = rtl::Trim(t.substr(0, tpos));
        HasTime = true;
    }
    char sep = 0;
    if (t.find('-') != std::string::npos)
        sep = '-';
    else if (t.find('/') != std::string::npos)
        sep = '/';
    else
        return false;
    const std::size_t p1 = t.find(sep);
    const std::size_t p2 = t.find(sep, p1 + 1);
    // Exactly two separators of the same kind must be present, so "2021-03/04" fails: the dash is
    // chosen as separator and occurs only once.
    if (p2 == std::string::npos || t.find(sep, p2 + 1) != std::string::npos) return false;
    const std::string_view a(t.data(), p1), b(t.data() + p1 + 1, p2 - p1 - 1), c(t.data() + p2 + 1, t.size() - p2 - 1);
    if (!AllDigits(a) || !AllDigits(b) || !AllDigits(c) || b.size() > 2) return false;
    int y = 0, m = 0, d = 0;
    // The four-digit part shows where the year is: "2021-03-04" is read as year, month, day, and
    // "03/04/2021" as month, day, year, so both mean 4 March. Two-digit years match neither form
    // and are rejected.
    if (a.size() == 4 && c.size() <= 2) {
        y = ToInt(a), m = ToInt(b), d = ToInt(c);
    } else if (c.size() == 4 && a.size() <= 2) {
        m = ToInt(a), d = ToInt(b), y = ToInt(c);
    } else {
        return false;
    }
    double date = 0;
    if (!rtl::TryEncodeDate(y, m, d, date)) return false;
    double frac = 0;
    // A T with nothing after it fails, since the empty time part is not a valid time.
    if (HasTime && !ParseFITSTime(timePart, frac)) return false;
    Value = date + frac;
    return true;
}

// ---------------------------------------------------------------------------
// THeaderRecord

void THeaderRecord::Clear()
{
    Keyword.clear();
    Data.clear();
    Comment.clear();
    Used = false;
    KWDef = TKeywordDef{};
}

void THeaderRecord::Copy(const THeaderRecord& AHR)
{
    Keyword = AHR.Keyword;
    Data = AHR.Data;
    Comment = AHR.Comment;
    Used = AHR.Used;
    KWDef = AHR.KWDef;
}

// Trims twice because blanks can stand outside and inside the quotes: "' M31 '" gives "M31". A
// record of another data type returns false and leaves AValue alone.
bool THeaderRecord::GetKWValueString(std::string& AValue) const
{
    if (KWDef.DataType != DT::dtString) return false;
    AValue = rtl::Trim(StripApostrophes(rtl::Trim(Data)));
    return true;
}

// Reads the text as a floating-point number first, so "1.5D3" is accepted and gives 1500. Blank
// data counts as 0 and succeeds; unreadable or out-of-range data gives 0 and false. With a wrong
// data type AValue is not touched.
bool THeaderRecord::GetKWValueInteger(std::int32_t& AValue) const
{
    if (KWDef.DataType != DT::dtInteger) return false;
    const std::string t = rtl::Trim(RemoveChar(Data, '\''));
    if (t.empty()) {
        AValue = 0;
        return true;
    }
    double v = 0;
    std::string num = rtl::UpperCase(t);
    std::replace(num.begin(), num.end(), 'D', 'E');
    if (!ParseNumber(num, v)) {
        AValue = 0;
        return false;
    }
    // nearbyint follows the current rounding mode; in the default mode halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);
    // Must come before the cast, because converting a double outside the range of the integer type
    // is undefined.
    if (r < -2147483648.0 || r > 2147483647.0) {
        AValue = 0;
        return false;
    }
    AValue = static_cast<std::int32_t>(r);
    return true;
}

// Follows the same rules for blank data, bad data and wrong type as the integer getter, but is
// more lenient about the text around the number.
bool THeaderRecord::GetKWValueFloat(double& AValue) const
{
    if (KWDef.DataType != DT::dtFloat) return false;
    const std::string t = rtl::Trim(RemoveChar(Data, '\''));
    if (t.empty()) {
        AValue = 0;
        return true;
    }
    std::string up = rtl::UpperCase(t);
    // FITS writes double-precision exponents with D.
    std::replace(up.begin(), up.end(), 'D', 'E');
    // Drops characters that cannot belong to a number, so "12.5 mm" is read as 12.5. The exponent
    // letter D has to be turned into E before this, or it would be dropped and "1.5D3" would read
    // as 1.53.
    const std::string kept = [&] {
        std::string k;
        for (char c : up)
            if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'E' || c == '.') k.push_back(c);
        return k;
    }();
    double v = 0;
    if (!ParseNumber(kept, v)) {
        AValue = 0;
        return false;
    }
    AValue = v;
    return true;
}

// Unlike the number getters it treats blank data as a failure, and it leaves AValue unchanged
// whenever it returns false.
bool THeaderRecord::GetKWValueBoolean(bool& AValue) const
{
    if (KWDef.DataType != DT::dtBoolean) return false;
    bool v = false;
    if (!BooleanText(rtl::Trim(RemoveChar(Data, '\'')), v)) return false;
    AValue = v;
    return true;
}

// Goes by the keyword, not by the data type in KWDef. Date keywords give a day number, with
// midnight when no time is present; time keywords give only the fraction of a day. AValue is -1
// after any failure.
bool THeaderRecord::GetKWValueDateTime(double& AValue) const
{
    AValue = -1;
    const std::string kw = rtl::UpperCase(Keyword);
    const std::string t = rtl::Trim(RemoveChar(Data, '\''));
    if (kw == "DATE-OBS" || kw == "DATE") {
        double v = 0;
        bool hasTime = false;
        if (!ParseFITSDate(t, v, hasTime)) return false;
        AValue = v;
        return true;
    }
    if (kw == "TIME" || kw == "UT" || kw == "TIME-OBS") {
        double f = 0;
        if (!ParseFITSTime(t, f)) return false;
        AValue = f;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// TImageHeaderData

TImageHeaderData::TImageHeaderData() : FKeywordDefs(DefaultKeywordDefs()) {}
TImageHeaderData::~TImageHeaderData() = default;

// Destroys the records, so pointers handed out earlier by the GetHeaderRecord methods are no
// longer valid.
void TImageHeaderData::ClearList() { FHeaderList.clear(); }

void TImageHeaderData::CopyData(const TImageHeaderData& Data)
{
    // Without this check, copying an object to itself would clear the list before it is read.
    if (&Data == this) return;
    ClearList();
    FKeywordDefs = Data.FKeywordDefs;
    TimeOffset = Data.TimeOffset;
    CommentSlashPos = Data.CommentSlashPos;
    FHeaderList.reserve(Data.FHeaderList.size());
    for (const auto& r : Data.FHeaderList) {
        // Each record is duplicated, so the two lists share nothing and can be changed
        // independently.
        auto c = std::make_unique<THeaderRecord>();
        c->Copy(*r);
        FHeaderList.push_back(std::move(c));
    }
}

// Splits raw card text in place: Data comes in as the whole text and leaves as the value alone.
// Comment is filled only when it came in blank; a comment supplied by the caller is kept. Quoted
// tells the caller that the value was a quoted string, which GetKWDefByData uses to keep it a
// string.
void TImageHeaderData::ParseDataComment(std::string& Data, std::string& Comment, bool* Quoted) const
{
    if (Quoted) *Quoted = false;
    const bool split = rtl::Trim(Comment).empty();
    const std::size_t start = Data.find_first_not_of(' ');
    if (start != std::string::npos && Data[start] == '\'') {
        // A quoted string: it ends at its closing quote; '' is a quote.
        std::string value;
        // Scans for the closing quote so that a slash inside the string is not taken for a
        // comment. "'O''Neil  ' / observer" gives the value O'Neil and the comment observer. If
        // the quote is never closed, the rest of the text is the value and no comment is taken.
        std::size_t i = start + 1;
        bool closed = false;
        while (i < Data.size()) {
            if (Data[i] == '\'') {
                if (i + 1 < Data.size() && Data[i + 1] == '\'') {
                    value.push_back('\'');
                    i += 2;
                    continue;
                }
                closed = true;
                break;
            }
            value.push_back(Data[i++]);
        }
        if (split) {
            Comment.clear();
            if (closed) {
                const std::size_t slash = Data.find('/', i + 1);
                if (slash != std::string::npos) Comment = rtl::Trim(Data.substr(slash + 1, 80));
            }
        }
        // Trailing blanks of a FITS string carry no meaning.
        while (!value.empty() && value.back() == ' ') value.pop_back();
        Data = value;
        if (Quoted) *Quoted = true;
        return;
    }
    if (split) {
        // Unquoted: the comment starts at the first '/' after a blank.
        std::size_t at = std::string::npos;
        // Starts at 1 because it looks at the character before. "60.0 / seconds" gives the value
        // 60.0 and the comment seconds.
        for (std::size_t i = 1; i < Data.size(); ++i)
            if (Data[i] == '/' && Data[i - 1] == ' ') {
                at = i;
                break;
            }
        // Fallback for a slash with no blank before it. Text of only digits and slashes, such as
        // "03/04/2021", is kept whole as a date; for other text CommentSlashPos decides whether
        // the first or the last slash starts the comment. With the last one, "f/5.6/lens" gives
        // the value f/5.6 and the comment lens.
        if (at == std::string::npos && Data.find('/') != std::string::npos) {
            const std::string t = rtl::Trim(Data);
            const bool legacyDate =
                std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || c == '/'; });
            if (!legacyDate) at = CommentSlashPos == TCommentSlashPos::cspFirst ? Data.find('/') : Data.rfind('/');
        }
        if (at == std::string::npos) {
            Comment.clear();
        } else {
            Comment = rtl::Trim(Data.substr(at + 1, 80));
            Data = rtl::Trim(Data.substr(0, at));
        }
    }
    Data = StripApostrophes(Data);
}

// The whole name must match, ignoring case. KWDef is left untouched when no row is found.
bool TImageHeaderData::GetKWDef(const std::string& KW, TKeywordDef& KWDef) const
{
    for (const auto& d : FKeywordDefs)
        if (rtl::SameText(d.Keyword, KW)) {
            KWDef = d;
            return true;
        }
    return false;
}

// Chooses a generic type for a keyword without a row, judging by its text. A quoted value stays a
// string even if it looks like a number. When the text is a number, SData is replaced by its
// cleaned form.
bool TImageHeaderData::GetKWDefByData(const std::string& KW, std::string& SData, TKeywordDef& KWDef,
                                      bool Quoted) const
{
    TKeyWordType row = TKeyWordType::kwtGENSTR;
    if (!Quoted) {
        std::string cleaned = SData;
        bool b = false;
        // Numbers are tried before booleans because BooleanText also accepts numbers and would
        // otherwise claim them. The test works on a copy, so SData keeps its text when it is not a
        // number.
        if (CleanNumberText(cleaned, true)) {
            SData = cleaned;
            row = cleaned.find('.') != std::string::npos ? TKeyWordType::kwtGENFLOAT : TKeyWordType::kwtGENINT;
        } else if (BooleanText(rtl::Trim(SData), b)) {
            row = TKeyWordType::kwtGENBOOL;
        }
    }
    KWDef = FKeywordDefs[static_cast<std::size_t>(row)];
    KWDef.Keyword = KW;
    return true;
}

bool TImageHeaderData::IsStandardKeyWord(const std::string& S)
{
    for (const auto& d : DefaultKeywordDefs())
        if (rtl::SameText(d.Keyword, S)) return true;
    // The rows "TR1_*" and "TR2_*" are compared literally above, so the two keyword families need
    // this prefix test.
    const std::string up = rtl::UpperCase(S);
    return up.starts_with("TR1_") || up.starts_with("TR2_");
}

bool TImageHeaderData::IsValidFITSKeyword(const std::string& S)
{
    // Lower-case letters pass. Names longer than eight characters, such as DATAVERSION, can be
    // held in the list, but WriteHeaderLine gives no line for them.
    return !S.empty() && S.size() <= 8 && std::all_of(S.begin(), S.end(), IsKeywordChar);
}

// Builds a finished record without touching the list. It returns null only when the keyword has no
// definition and UseGeneric is false, so callers passing true need not check.
std::unique_ptr<THeaderRecord> TImageHeaderData::MakeRecord(const std::string& KW, const std::string& Data,
                                                            const std::string& Comment, bool UseGeneric) const
{
    std::string data = Data, comment = Comment;
    bool quoted = false;
    const std::string up = rtl::UpperCase(KW);
    // COMMENT and HISTORY cards are free text: a '/' in them is text.
    if (up != "COMMENT" && up != "HISTORY") ParseDataComment(data, comment, &quoted);

    TKeywordDef def;
    if (!GetKWDef(KW, def)) {
        if (!UseGeneric) return nullptr;
        GetKWDefByData(KW, data, def, quoted);
    }
    // Folds aliases into one name: EXPTIME is stored as EXPOSURE, and X_PIXEL_SIZE as XPIXSIZE.
    // Only the name changes; data type, mask and length stay those of the row found for KW.
    // Keywords like CRPIX1 are unaffected, as they start with neither X nor Y.
    if (up.starts_with('X') && up.find("PIX") != std::string::npos)
        def.Keyword = "XPIXSIZE";
    else if (up.starts_with('Y') && up.find("PIX") != std::string::npos)
        def.Keyword = "YPIXSIZE";
    else if (up == "OBJCTDEC" || up == "DEC_OBJ")
        def.Keyword = "OBJCTDEC";
    else if (up == "OBJCTRA" || up == "RA_OBJ")
        def.Keyword = "OBJCTRA";
    else if (up == "EXPOSURE" || up == "EXPTIME")
        def.Keyword = "EXPOSURE";
    else if (IsFocalLengthKeyword(up))
        def.Keyword = "FOCALLEN";
    else if (up == "CCD-TEMP" || up == "TEMPERAT")
        def.Keyword = "CCD-TEMP";
    else if (up == "SET-TEMP" || up == "TEMPREG")
        def.Keyword = "SET-TEMP";

    auto card = std::make_unique<THeaderRecord>();
    card->Keyword = rtl::UpperCase(def.Keyword);
    card->Used = true;
    card->KWDef = def;
    card->Data = data;
    card->Comment = comment;
    return card;
}

void TImageHeaderData::AddData(const std::string& KW, const std::string& Data, bool Used, const std::string& Comment,
                               bool UseGeneric)
{
    (void)Used;  // every card added here is in use
    // The new record is made before the old one is removed, so a keyword that is refused leaves
    // the list as it was.
    std::unique_ptr<THeaderRecord> card = MakeRecord(KW, Data, Comment, UseGeneric);
    if (!card) return;
    if (!Repeats(rtl::UpperCase(KW))) {
        // Only the first card stored under KW is removed, and the new one goes to the end, so
        // replacing a card moves it and shifts the indexes after its old place.
        const std::int32_t i = RecordIndex(KW);
        if (i >= 0) FHeaderList.erase(FHeaderList.begin() + i);
    }
    FHeaderList.push_back(std::move(card));
}

// Gives the list that calling AddData for each pair with generic definitions allowed would give,
// but finds the card to replace through a map instead of searching the list each time.
void TImageHeaderData::AddCards(const std::vector<std::pair<std::string, std::string>>& Cards)
{
    // AddData's search finds the first card whose keyword is the new card's
    // (ignoring case; keywords are held in capitals); here every keyword
    // keeps the places of its cards, oldest first, and replaced cards are
    // dropped at the end.
    std::vector<std::unique_ptr<THeaderRecord>> all;
    all.reserve(FHeaderList.size() + Cards.size());
    std::unordered_map<std::string, std::deque<std::size_t>> places;
    for (auto& r : FHeaderList) {
        places[rtl::UpperCase(r->Keyword)].push_back(all.size());
        all.push_back(std::move(r));
    }
    // The records have been moved out, leaving null pointers behind, so the list is emptied before
    // it is refilled.
    FHeaderList.clear();
    for (const auto& [kw, data] : Cards) {
        std::unique_ptr<THeaderRecord> card = MakeRecord(kw, data, "", true);
        const std::string up = rtl::UpperCase(kw);
        if (!Repeats(up)) {
            const auto found = places.find(up);
            if (found != places.end() && !found->second.empty()) {
                // The slot is emptied rather than erased, because erasing would shift the places
                // stored in the map. With OBJECT at place 0 and one new OBJECT card, slot 0
                // becomes null and place 1 is recorded.
                all[found->second.front()].reset();
                found->second.pop_front();
            }
        }
        // Has to run before the push, while the size of the vector still equals the index the new
        // card will get. It is filed under the stored keyword, which can differ from kw for an
        // alias.
        places[card->Keyword].push_back(all.size());
        all.push_back(std::move(card));
    }
    for (auto& r : all)
        if (r) FHeaderList.push_back(std::move(r));
}

// Gives the first match, ignoring case, or -1. GetHeaderRecordByIndex accepts -1 and returns null,
// so callers can chain the two without a check.
std::int32_t TImageHeaderData::RecordIndex(const std::string& KW) const
{
    for (std::size_t i = 0; i < FHeaderList.size(); ++i)
        if (rtl::SameText(FHeaderList[i]->Keyword, KW)) return static_cast<std::int32_t>(i);
    return -1;
}

// Matches by prefix: "CRPIX" finds the first keyword starting with it, such as CRPIX1. An empty KW
// matches the first record.
std::int32_t TImageHeaderData::RecordIndexEx(const std::string& KW) const
{
    const std::string up = rtl::UpperCase(KW);
    for (std::size_t i = 0; i < FHeaderList.size(); ++i)
        if (rtl::UpperCase(FHeaderList[i]->Keyword).starts_with(up)) return static_cast<std::int32_t>(i);
    return -1;
}

// The list keeps ownership. The pointer survives additions and sorting, since records live on the
// heap, but not the removal or replacement of its card.
THeaderRecord* TImageHeaderData::GetHeaderRecordByIndex(std::int32_t Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return FHeaderList[static_cast<std::size_t>(Index)].get();
}

THeaderRecord* TImageHeaderData::GetHeaderRecordByKeyword(const std::string& KW) const
{
    return GetHeaderRecordByIndex(RecordIndex(KW));
}

THeaderRecord* TImageHeaderData::GetHeaderRecordByKeywordType(TKeyWordType KWT) const
{
    return GetHeaderRecordByKeyword(FKeywordDefs[static_cast<std::size_t>(KWT)].Keyword);
}

// The order of the keywords in ASet sets the priority, not the order of the cards in the list.
THeaderRecord* TImageHeaderData::FindByKW(const TKWSet& ASet) const
{
    for (const auto& kw : ASet)
        if (THeaderRecord* r = GetHeaderRecordByKeyword(kw)) return r;
    return nullptr;
}

// Overwrites the whole record, keyword and definition included, so it may afterwards be found
// under another name. An index out of range does nothing.
void TImageHeaderData::SetHeaderRecordByIndex(std::int32_t Index, const THeaderRecord& HR)
{
    if (THeaderRecord* r = GetHeaderRecordByIndex(Index)) {
        if (r != &HR) r->Copy(HR);
    }
}

void TImageHeaderData::SetHeaderRecordByKeyword(const std::string& KW, const THeaderRecord& HR)
{
    SetHeaderRecordByIndex(RecordIndex(KW), HR);
}

void TImageHeaderData::SetHeaderRecordByKeyWordType(TKeyWordType KWT, const THeaderRecord& HR)
{
    SetHeaderRecordByKeyword(DefaultKeywordDefs()[static_cast<std::size_t>(KWT)].Keyword, HR);
}

// True means an existing card was changed. False covers both a card newly added and a keyword
// without a definition, so it does not mean that nothing was stored. Data is taken as it is,
// without splitting off a comment.
bool TImageHeaderData::SetKeywordDataKW(const std::string& KW, const std::string& Data)
{
    if (THeaderRecord* r = GetHeaderRecordByKeyword(KW)) {
        r->Data = Data;
        return true;
    }
    TKeywordDef def;
    if (GetKWDef(KW, def)) {
        auto card = std::make_unique<THeaderRecord>();
        card->Keyword = KW;
        card->Data = Data;
        card->KWDef = def;
        FHeaderList.push_back(std::move(card));
    }
    return false;
}

// Also returns false when the card had to be added. That path goes through AddData, which parses
// Data and may store an alias under its common name, while an update stores the text unchanged.
bool TImageHeaderData::SetKeywordDataKWT(TKeyWordType KWT, const std::string& Data)
{
    if (THeaderRecord* r = GetHeaderRecordByKeyword(DefaultKeywordDefs()[static_cast<std::size_t>(KWT)].Keyword)) {
        r->Data = Data;
        return true;
    }
    AddData(FKeywordDefs[static_cast<std::size_t>(KWT)].Keyword, Data, true, "", true);
    return false;
}

// Removes one card per call: with several HISTORY cards, only the first goes.
void TImageHeaderData::DeleteData(const std::string& KW)
{
    const std::int32_t i = RecordIndex(KW);
    if (i >= 0) FHeaderList.erase(FHeaderList.begin() + i);
}

void TImageHeaderData::DeleteData(std::int32_t I)
{
    if (I > 0 && I < Count()) FHeaderList.erase(FHeaderList.begin() + I);
}

// Puts ordinary cards first, then the coordinate keywords, the STAR cards, COMMENT and finally
// HISTORY. The sort is stable, so cards keep their order within a group, which matters for
// multi-line comments and history. Indexes obtained earlier may no longer fit.
void TImageHeaderData::SortList()
{
    static const std::string wcsText = "CTYPE1~CRPIX1~CRVAL1~CDELT1~CTYPE2~CRPIX2~CRVAL2~CDELT2~CROTA1~CROTA2";
    auto group = [](const THeaderRecord& r) {
        const std::string kw = rtl::UpperCase(rtl::Trim(r.Keyword));
        // The empty keyword is excluded first because find would report it at position 0. The
        // tilde between names stops a keyword from matching across two of them.
        if (!kw.empty() && wcsText.find(kw) != std::string::npos) return 1;
        if (kw.starts_with("STAR")) {
            // Looks at no more than three characters after STAR and drops leading zeros: STAR007
            // becomes 7 and joins the group, while STAR76 is above the limit and STAR000 leaves no
            // digits, so both stay ordinary cards.
            std::string digits = rtl::Trim(kw.substr(4, std::min<std::size_t>(3, kw.size() - 4)));
            const std::size_t nz = digits.find_first_not_of('0');
            digits = nz == std::string::npos ? std::string() : digits.substr(nz);
            if (AllDigits(digits) && digits.size() <= 2) {
                const int n = ToInt(digits);
                if (n >= 1 && n <= 75) return 2;
            }
        }
        if (kw == "COMMENT") return 3;
        if (kw == "HISTORY") return 4;
        return 0;
    };
    std::stable_sort(FHeaderList.begin(), FHeaderList.end(),
                     [&](const auto& a, const auto& b) { return group(*a) < group(*b); });
}

// Returns an empty string for a bad index, blank data or a keyword that FITS does not allow; any
// other result is exactly 80 characters long.
std::string TImageHeaderData::WriteHeaderLine(std::int32_t Idx) const
{
    const THeaderRecord* r = GetHeaderRecordByIndex(Idx);
    if (!r) return {};
    const std::string data = rtl::Trim(r->Data);
    if (data.empty()) return {};
    const std::string kw = rtl::UpperCase(rtl::Trim(r->Keyword));
    auto pad80 = [](std::string s) {
        if (s.size() > 80) s.resize(80);
        s.resize(80, ' ');
        return s;
    };
    // Uses the untrimmed data so that indentation in free text survives. Text beyond column 80 is
    // cut off, not continued on another card.
    if (kw == "HISTORY" || kw == "COMMENT") return pad80(kw + " " + FITSText(r->Data));
    if (!IsValidFITSKeyword(kw)) return {};

    std::string line = kw;
    line.resize(8, ' ');
    // Keyword and "= " fill ten columns, which the widths below rely on.
    line += "= ";
    const std::string comment = FITSText(rtl::Trim(r->Comment));
    const DT type = r->KWDef.DataType;
    if (type == DT::dtInteger || type == DT::dtFloat || type == DT::dtBoolean) {
        std::string v = FITSText(data);
        if (type == DT::dtBoolean) {
            bool b = false;
            if (BooleanText(rtl::Trim(RemoveChar(v, '\'')), b)) v = b ? "T" : "F";
        }
        // Right-aligns the value so that it ends in column 30: for BITPIX, 16 gets 18 blanks in
        // front. Longer values are written in full and push the comment to the right.
        if (v.size() < 20) v.insert(0, 20 - v.size(), ' ');
        line += v;
    } else {
        // Quotes doubled; a string that does not fit is shortened inside
        // its quotes, never in the middle of a doubled quote.
        const std::string raw = FITSText(StripApostrophes(data));
        std::string esc;
        for (char c : raw) {
            const std::size_t need = c == '\'' ? 2 : 1;
            // The limit follows from the card width: 10 columns before the value, 2 for the outer
            // quotes and 68 for the text make 80. A doubled quote needs two places, so at 67
            // characters it is left out whole.
            if (esc.size() + need > 68) break;
            esc.push_back(c);
            if (c == '\'') esc.push_back('\'');
        }
        line += "'" + esc + "'";
    }
    // Adds a comment only if at least one character of it fits after " / ". Short values are
    // padded to 30 columns so that the slash lands in column 32, and pad80 cuts off what is too
    // long.
    if (!comment.empty() && line.size() + 3 < 80) {
        if (line.size() < 30) line.resize(30, ' ');
        line += " / " + comment;
    }
    return pad80(line);
}

}  // namespace vxl
