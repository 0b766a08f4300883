/*
 * Reads the user's regional settings into one object and builds from them the pictures for dates,
 * times and amounts. ResetInternationalInfo does the reading, with a default for each setting that
 * is absent or unusable, and rewrites the date pictures into the field letters used here. The
 * International... methods work on copies of those stored pictures or build new ones, so they can
 * be called repeatedly and follow the latest reset. Month and weekday names are not stored but
 * taken from the run-time library's format settings at each call. DefaultIntlSup holds the shared
 * instance, which the range picture hooks also use.
 */
#include "controls/entry/intl_support.h"

#include <algorithm>
#include <optional>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/library_messages.h"
#include "controls/entry/wide_strings.h"
#include "platform/os/user_locale.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_settings.h"

namespace vxl {

const TIntlData DefaultIntlData{};

namespace {

constexpr std::size_t kShortDateLimit = 29;
constexpr std::size_t kLongDateLimit = 39;
constexpr std::size_t kLiteralSlotSize = 6;
constexpr std::size_t kMaxCurrencyDigits = 247;
constexpr std::size_t kPictureLimit = 255;

// Nothing is returned only when the locale has no value; a value that is present but empty stays
// empty, so LocaleString does not replace it with its default.
std::optional<std::u16string> LocaleText(os::TLocaleItem item)
{
    const std::optional<std::string> value = os::GetUserLocaleInfo(item);
    if (!value) return std::nullopt;
    std::u16string text = ToUtf16(*value);
    return TrimSpacesPChar(text);
}

// A character setting: taken only when the locale's text is one UTF-16
// unit (so a character beyond the Basic Multilingual Plane, or one with a
// blank beside it, keeps the default).
char16_t LocaleChar(os::TLocaleItem item, char16_t def)
{
    const std::optional<std::string> value = os::GetUserLocaleInfo(item);
    if (!value) return def;
    const std::u16string text = ToUtf16(*value);
    return text.size() == 1 ? text[0] : def;
}

std::u16string LocaleString(os::TLocaleItem item, const std::u16string& def)
{
    return LocaleText(item).value_or(def);
}

// A number setting; text that is no number gives the default.
int LocaleNumber(os::TLocaleItem item, int def)
{
    const std::optional<std::u16string> text = LocaleText(item);
    return text ? rtl::StrToIntDef(ToUtf8(*text), def) : def;
}

// A number setting of 0..255; anything else keeps the default.
std::uint8_t LocaleByte(os::TLocaleItem item, std::uint8_t def)
{
    // The -1 stands for missing or unreadable text and fails the range test below, just as 300
    // would, so all of these end in def.
    const int value = LocaleNumber(item, -1);
    return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : def;
}

char16_t MessageChar(std::uint16_t number, char16_t def)
{
    const std::u16string text = ToUtf16(GetLibraryMessage(number));
    return text.size() == 1 ? text[0] : def;
}

bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }

void ReplaceAll(std::u16string& buf, char16_t from, char16_t to)
{
    std::replace(buf.begin(), buf.end(), from, to);
}

void CutTo(std::u16string& buf, std::size_t limit)
{
    if (buf.size() > limit) buf.resize(limit);
}

// Fits the first run of Ch (or, when there is none, of its upper case) to
// Len characters: a shorter run is lengthened, and in a long date picture a
// longer one is shortened. A one-letter lower-case day or month (no leading
// zero in the locale's format) turns upper case (leading blank), a
// two-letter upper-case one lower case. The buffer stays within limit.
void FitRun(std::u16string& buf, char16_t ch, std::size_t len, bool longDate, std::size_t limit)
{
    // The case changes at the end go by the length the run had before fitting. With 'd' and length
    // 2, "d/M/yyyy" grows to "dd/M/yyyy" and, as the run was one letter, ends as "DD/M/yyyy". With
    // 'm', the single 'M' then grows to "MM" and stays upper case, while an original "MM" would
    // become "mm".
    char16_t c = ch;
    std::size_t pos = buf.find(c);
    if (pos == std::u16string::npos) {
        c = UpperCaseChar(ch);
        pos = buf.find(c);
        if (pos == std::u16string::npos) return;
    }
    std::size_t run = 0;
    while (pos + run < buf.size() && buf[pos + run] == c) ++run;
    // In a short date a run longer than len is left alone, so a four-letter year stays at four
    // even when two are asked for.
    if (run < len)
        buf.insert(pos, len - run, c);
    else if (longDate && run > len)
        buf.erase(pos, run - len);
    CutTo(buf, limit);
    // The year has no blank-padded form, so its case is not touched.
    if (ch == u'y') return;
    if (run == 1 && IsLower(c))
        ReplaceAll(buf, c, UpperCaseChar(c));
    else if (run == 2 && !IsLower(c))
        ReplaceAll(buf, c, LowerCaseChar(c));
}

// The run of `from` that begins at the first occurrence of `start` becomes
// `to` characters.
void RenameRun(std::u16string& buf, std::u16string_view start, char16_t from, char16_t to)
{
    // The start text sets the shortest run that counts: with "ddd" the weekday in "dddd, MMMM dd"
    // is renamed and the two-letter day is not.
    std::size_t pos = buf.find(start);
    if (pos == std::u16string::npos) return;
    for (; pos < buf.size() && buf[pos] == from; ++pos) buf[pos] = to;
}

std::size_t LongestName(const auto& names)
{
    std::size_t longest = 0;
    // Lengths are counted in UTF-16 units, as the pictures are, not in UTF-8 bytes.
    for (const std::string& name : names) longest = std::max(longest, ToUtf16(name).size());
    return longest;
}

// "%*.*s": the first width characters of text, right-aligned in width.
std::u16string RightAligned(std::u16string_view text, std::size_t width)
{
    // Cutting first keeps the subtraction below from going under zero. "May" in width 9 gets six
    // blanks in front, and "September" in width 3 becomes "Sep".
    const std::u16string cut(text.substr(0, width));
    return std::u16string(width - cut.size(), u' ') + cut;
}

// The initialiser installs the hooks at program start, but the locale is not read there:
// DefaultIntlSup is reached only when a hook runs, and each call builds its picture from the
// settings of that moment.
const bool kRangePicturesInstalled = [] {
    RangePictures().Date = [] { return ToUtf8(DefaultIntlSup().InternationalDate(true)); };
    RangePictures().Time = [] { return ToUtf8(DefaultIntlSup().InternationalTime(false)); };
    return true;
}();

}  // namespace

TOvcIntlSup::TOvcIntlSup()
    : FCurrencyLtStr(DefaultIntlData.CurrencyLtStr),
      FCurrencyRtStr(DefaultIntlData.CurrencyRtStr),
      FDecimalChar(DefaultIntlData.DecimalChar),
      FCommaChar(DefaultIntlData.CommaChar),
      FCurrencyDigits(DefaultIntlData.CurrDigits),
      FSlashChar(DefaultIntlData.SlashChar),
      FTrueChar(DefaultIntlData.TrueChar),
      FFalseChar(DefaultIntlData.FalseChar),
      FYesChar(DefaultIntlData.YesChar),
      FNoChar(DefaultIntlData.NoChar)
{
    (void)kRangePicturesInstalled;
    ResetInternationalInfo();
}

void TOvcIntlSup::ResetInternationalInfo()
{
    using os::TLocaleItem;
    FDecimalChar = LocaleChar(TLocaleItem::SDecimal, u'.');
    FCommaChar = LocaleChar(TLocaleItem::SThousand, u',');
    FCurrencyDigits = LocaleByte(TLocaleItem::ICurrDigits, 2);
    // Equal separators would make a number ambiguous, so both go back to the defaults and not just
    // one of them.
    if (FDecimalChar == FCommaChar) {
        FDecimalChar = u'.';
        FCommaChar = u',';
    }

    wNegCurrencyForm = LocaleByte(TLocaleItem::INegCurr, 0);
    FListChar = LocaleChar(TLocaleItem::SList, u',');
    wCountry = LocaleString(TLocaleItem::SCountry, u"");

    FCurrencyLtStr = LocaleString(TLocaleItem::SCurrency, u"$");
    // Both sides start from the same symbol. Form 2 puts a blank after the left one and form 3 a
    // blank before the right one, so the length of each string already includes its gap.
    FCurrencyRtStr = FCurrencyLtStr;
    wCurrencyForm = LocaleByte(TLocaleItem::ICurrency, 0);
    if (wCurrencyForm == 2) FCurrencyLtStr += u' ';
    if (wCurrencyForm == 3) FCurrencyRtStr.insert(FCurrencyRtStr.begin(), u' ');

    // Any number but 0 means a leading zero; no number keeps the default.
    wTLZero = LocaleNumber(TLocaleItem::ITLZero, 0) != 0;
    const std::string& longTime = rtl::FormatSettings.LongTimeFormat;
    // Only the last character is looked at, so a format ending in "AMPM" means a 12-hour clock.
    w12Hour = !longTime.empty() && longTime.back() == 'M';

    wColonChar = LocaleChar(TLocaleItem::STime, u':');
    FSlashChar = LocaleChar(TLocaleItem::SDate, u'/');
    w1159 = LocaleString(TLocaleItem::S1159, u"AM");
    w2359 = LocaleString(TLocaleItem::S2359, u"PM");

    wShortDate = LocaleString(TLocaleItem::SShortDate, u"MM/dd/yy");
    CutTo(wShortDate, kShortDateLimit);
    // The stored picture uses '/' whatever the locale's separator is, so "dd.MM.yyyy" with '.' as
    // separator is kept as "dd/MM/yyyy". FSlashChar must have been read before this.
    ReplaceAll(wShortDate, FSlashChar, u'/');

    wLongDate = LocaleString(TLocaleItem::SLongDate, u"dddd, MMMM dd, yyyy");
    CutTo(wLongDate, kLongDateLimit);

    // The first three quoted literals of the long date go to the slots of
    // f, g and h; their places in the picture show the marker.
    const char16_t markers[3] = {u'f', u'g', u'h'};
    // Literals are taken out before the runs are renamed, since their letters would otherwise pass
    // for fields. "d 'de' MMMM 'de' yyyy" becomes "d ff MMMM gg yyyy" with "de" in the first two
    // slots.
    for (int k = 0; k < 3; ++k) {
        // Cleared in every round, so a reset leaves no literal from the former locale behind.
        wldSub[k].clear();
        const std::size_t open = wLongDate.find(u'\'');
        if (open == std::u16string::npos) continue;
        wLongDate.erase(open, 1);
        const std::size_t close = wLongDate.find(u'\'', open);
        // With no closing quote the opening one is already gone, the text stays in the picture and
        // the slot stays empty.
        if (close == std::u16string::npos) continue;
        const std::size_t kept = std::min(close - open, kLiteralSlotSize);
        wldSub[k] = wLongDate.substr(open, kept);
        std::fill_n(wLongDate.begin() + static_cast<std::ptrdiff_t>(open), kept, markers[k]);
        // Removes the closing quote together with whatever part of the literal went beyond the six
        // characters of a slot.
        wLongDate.erase(open + kept, close - open - kept + 1);
    }

    RenameRun(wLongDate, u"ddd", u'd', u'w');
    // A month given by name leaves no 'M' run for the numeric month, so "dd-MMM-yy" turns into
    // "dd-nnn-yy" and the later fitting of 'm' finds nothing.
    RenameRun(wShortDate, u"MMM", u'M', u'n');
    RenameRun(wLongDate, u"MMM", u'M', u'n');

    // Puts a blank after each comma or point that lacks one, also at the very end: "d.nnnn"
    // becomes "d. nnnn". The size is read anew in each round because the text grows, and the cut
    // below brings it back within the limit.
    for (std::size_t i = 0; i < wLongDate.size(); ++i) {
        const char16_t c = wLongDate[i];
        if ((c == u',' || c == u'.') && (i + 1 >= wLongDate.size() || wLongDate[i + 1] != u' '))
            wLongDate.insert(i + 1, 1, u' ');
    }
    CutTo(wLongDate, kLongDateLimit);

    // A message that is not exactly one UTF-16 unit long leaves the built-in letter in place.
    FYesChar = MessageChar(30368, DefaultIntlData.YesChar);
    FNoChar = MessageChar(30369, DefaultIntlData.NoChar);
    FTrueChar = MessageChar(30370, DefaultIntlData.TrueChar);
    FFalseChar = MessageChar(30371, DefaultIntlData.FalseChar);
}

std::u16string TOvcIntlSup::LongDateLiteral(int Slot) const
{
    return Slot >= 1 && Slot <= 3 ? wldSub[Slot - 1] : std::u16string();
}

std::u16string TOvcIntlSup::InternationalDate(bool ForceCentury) const
{
    // Fits a copy, so the stored picture keeps the run lengths that decide between zero and blank
    // padding.
    std::u16string buf = wShortDate;
    FitRun(buf, u'd', 2, false, kShortDateLimit);
    FitRun(buf, u'm', 2, false, kShortDateLimit);
    FitRun(buf, u'y', ForceCentury ? 4 : 2, false, kShortDateLimit);
    return buf;
}

std::u16string TOvcIntlSup::InternationalLongDate(bool ShortNames, bool ExcludeDOW) const
{
    std::u16string buf = wLongDate;
    auto runLength = [&buf](char16_t c) {
        const std::size_t pos = buf.find(c);
        std::size_t run = 0;
        if (pos != std::u16string::npos)
            while (pos + run < buf.size() && buf[pos + run] == c) ++run;
        return run;
    };
    // Without the weekday, "wwww, nnnn dd, yyyy" starts at the month. The separators and literal
    // markers up to the next day, month or year field go with it, while text in front of the
    // weekday stays.
    const std::size_t weekday = buf.find(u'w');
    if (ExcludeDOW && weekday != std::u16string::npos) {
        std::size_t end = weekday;
        while (end < buf.size() && buf[end] == u'w') ++end;
        while (end < buf.size() && std::u16string_view(u"dmny").find(LowerCaseChar(buf[end])) == std::u16string_view::npos) ++end;
        buf.erase(weekday, end - weekday);
    } else if (ShortNames) {
        FitRun(buf, u'w', 3, true, kLongDateLimit);
    } else if (runLength(u'w') == 4) {
        FitRun(buf, u'w', LongestName(rtl::FormatSettings.LongDayNames), true, kLongDateLimit);
    }
    // A four-letter run means the full name and is widened to the longest one, nine letters for
    // English months; a three-letter run keeps its length.
    if (ShortNames)
        FitRun(buf, u'n', 3, true, kLongDateLimit);
    else if (runLength(u'n') == 4)
        FitRun(buf, u'n', LongestName(rtl::FormatSettings.LongMonthNames), true, kLongDateLimit);
    FitRun(buf, u'd', 2, true, kLongDateLimit);
    FitRun(buf, u'm', 2, true, kLongDateLimit);
    FitRun(buf, u'y', 4, true, kLongDateLimit);
    return buf;
}

std::u16string TOvcIntlSup::InternationalTime(bool ShowSeconds) const
{
    std::u16string buf = ShowSeconds ? u"hh:mm:ss" : u"hh:mm";
    // Only the first letter changes, giving "Hh:mm"; the 'H' marks the hour as blank-padded.
    if (!wTLZero) buf[0] = u'H';
    // The longer designator sets the width, so the text keeps one length in the morning and the
    // afternoon; with "AM" and "PM" this adds " tt".
    const std::size_t designator = std::max(w1159.size(), w2359.size());
    if (w12Hour && designator > 0) buf += u' ' + std::u16string(designator, u't');
    return buf;
}

std::u16string TOvcIntlSup::InternationalCurrency(char16_t FormChar, std::uint8_t MaxDigits, bool Float,
                                                  bool AddCommas, bool IsNumeric) const
{
    if (MaxDigits == 0) return {};
    std::size_t count = MaxDigits;
    // Six digits need one separator, (6 - 1) / 3, which makes seven characters and the picture
    // "999,999" when FormChar is '9'.
    if (AddCommas) count += (MaxDigits - 1) / 3;
    count = std::min(count, kMaxCurrencyDigits);
    std::u16string buf(count, FormChar);
    // Counting from the right puts a comma at every fourth place. At the cap of 247 the leftmost
    // place is still a digit, as 247 is no multiple of four.
    if (AddCommas)
        for (std::size_t fromRight = 4; fromRight <= count; fromRight += 4) buf[count - fromRight] = u',';
    if (FCurrencyDigits > 0) buf += u'.' + std::u16string(FCurrencyDigits, FormChar);
    // This marker is added before the currency symbol, so with a symbol on the right it stands
    // between the digits and the symbol.
    if (wNegCurrencyForm == 6) buf += u'g';
    // The odd forms, 1 and 3, place the symbol after the amount, and Float then has no effect.
    const bool symbolAfter = wCurrencyForm % 2 == 1;
    // The marker is repeated once for each character of the symbol text, blank included, so "$ "
    // takes two places. With "$" in form 0, negative form 0, two currency digits, Float and
    // IsNumeric, six digits with commas give "$999,999.99p".
    if (Float && !symbolAfter)
        buf.insert(0, FCurrencyLtStr.size(), u'$');
    else if (symbolAfter)
        buf.append(FCurrencyRtStr.size(), u'C');
    else
        buf.insert(0, FCurrencyLtStr.size(), u'c');
    if (IsNumeric) {
        if (wNegCurrencyForm == 0 || wNegCurrencyForm == 4)
            buf += u'p';
        else if ((wNegCurrencyForm == 3 || wNegCurrencyForm == 7 || wNegCurrencyForm == 10) && symbolAfter)
            buf += u'g';
    }
    CutTo(buf, kPictureLimit);
    return buf;
}

std::u16string TOvcIntlSup::MonthToString(int Month) const
{
    if (Month < 1 || Month > 12) return {};
    return ToUtf16(rtl::FormatSettings.LongMonthNames[static_cast<std::size_t>(Month - 1)]);
}

std::u16string TOvcIntlSup::DayOfWeekToString(TStDayType WeekDay) const
{
    // In the unsigned type a negative value becomes a huge one, so the single test below covers
    // both ends.
    const auto day = static_cast<std::size_t>(WeekDay);
    if (day > 6) return {};
    return ToUtf16(rtl::FormatSettings.LongDayNames[day]);
}

std::uint8_t TOvcIntlSup::MonthStringToMonth(std::u16string_view S, std::uint8_t Width) const
{
    // The text and each name are brought to the same width before they are compared, so "may" in
    // width 9 matches "May" through equal leading blanks. With a narrow width several months can
    // match and the latest wins: with English names "J" in width 1 gives 7.
    const std::u16string wanted = RightAligned(S, Width);
    for (int month = 12; month >= 1; --month) {
        const auto index = static_cast<std::size_t>(month - 1);
        for (const std::string& name :
             {rtl::FormatSettings.LongMonthNames[index], rtl::FormatSettings.ShortMonthNames[index]})
            if (SameTextIgnoringCase(RightAligned(ToUtf16(name), Width), wanted))
                return static_cast<std::uint8_t>(month);
    }
    return 0;
}

bool TOvcIntlSup::SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // Case is folded unit by unit, so only texts of equal length can match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
    return true;
}

TOvcIntlSup& DefaultIntlSup()
{
    // A function-local static is built on the first call, which is when the locale is first read
    // for it. Whatever a setter changes on it is seen by every later caller.
    static TOvcIntlSup intlSup;
    return intlSup;
}

}  // namespace vxl
