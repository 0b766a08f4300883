// Dates and times written into and read from picture-shaped texts: the
// second half of TOvcIntlSup.
#include <algorithm>
#include <optional>

#include "controls/entry/day_numbers.h"
#include "controls/entry/intl_support.h"
#include "controls/entry/wide_strings.h"
#include "platform/rtl/format_settings.h"

namespace vxl {

namespace {

// Pictures and texts are cut to this same length before use, so positions in one keep matching the
// other.
constexpr std::size_t kTextLimit = 255;
constexpr std::size_t kFieldLimit = 20;
constexpr std::size_t kPackedLimit = 80;

std::u16string Cut(std::u16string_view text) { return std::u16string(text.substr(0, kTextLimit)); }

bool Contains(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

// The first c that does not follow Escape (0: none) or another c.
std::size_t FindField(std::u16string_view buf, char16_t c, char16_t escape)
{
    // With c 'm' and escape '/', "dd/mm hh:mm" gives 9: the m at 3 follows the slash and the one
    // at 4 follows another m, so the month is passed over and the minutes are found.
    for (std::size_t i = 0; i < buf.size(); ++i)
        if (buf[i] == c && (i == 0 || ((escape == 0 || buf[i - 1] != escape) && buf[i - 1] != c))) return i;
    return std::u16string_view::npos;
}

// The length of the run from pos of characters whose upper case is upper.
std::size_t RunLength(std::u16string_view buf, std::size_t pos, char16_t upper)
{
    std::size_t n = 0;
    while (pos + n < buf.size() && UpperCaseChar(buf[pos + n]) == upper) ++n;
    return n;
}

// The name of a W or N field: the short name when it fits the run, else
// the long one; "" for a value without a name.
std::u16string NameText(char16_t upper, int value, std::size_t width)
{
    const rtl::TFormatSettings& fs = rtl::FormatSettings;
    const std::string* shortName = nullptr;
    const std::string* longName = nullptr;
    if (upper == u'W' && value >= 0 && value <= 6) {
        shortName = &fs.ShortDayNames[static_cast<std::size_t>(value)];
        longName = &fs.LongDayNames[static_cast<std::size_t>(value)];
    } else if (upper == u'N' && value >= 1 && value <= 12) {
        shortName = &fs.ShortMonthNames[static_cast<std::size_t>(value - 1)];
        longName = &fs.LongMonthNames[static_cast<std::size_t>(value - 1)];
    }
    if (!shortName) return {};
    const std::u16string s = ToUtf16(*shortName);
    // With the short name "Sep", a run of 3 takes it, while a run of 5 takes "September", which
    // MergeField then cuts to "Septe".
    return width <= s.size() ? s : ToUtf16(*longName);
}

// Fills the first run of ch (or of its upper case) with value: a name for
// n and w, a number right-aligned in the run otherwise (its last digits
// when it is too long). Lower-case number fields show leading zeros, upper
// case N and W capitals.
void MergeField(std::u16string& buf, char16_t ch, int value, char16_t escape = 0)
{
    const char16_t upper = UpperCaseChar(ch);
    std::size_t pos = FindField(buf, ch, escape);
    if (pos == std::u16string::npos) pos = FindField(buf, upper, escape);
    if (pos == std::u16string::npos) return;
    // A run may mix the cases ("Hh", the hour without a leading zero): it
    // is filled from its first letter.
    while (pos > 0 && UpperCaseChar(buf[pos - 1]) == upper) --pos;
    const std::size_t n = RunLength(buf, pos, upper);

    std::u16string text;
    if (upper == u'W' || upper == u'N') {
        text = NameText(upper, value, n);
    } else {
        text = ToUtf16(std::to_string(value));
        // Year 2024 in "yy" becomes 24. Day 5 in "dd" becomes a blank and a 5, and the blank turns
        // into 0 only in the last branch below.
        if (text.size() > n) text.erase(0, text.size() - n);
        text.insert(0, n - text.size(), u' ');
    }
    text.resize(n, u' ');

    for (std::size_t k = 0; k < n; ++k) {
        // out still holds the picture letter, so each position goes by its own case: hour 9 in
        // "Hh" gives " 9" and hour 10 gives "10".
        char16_t& out = buf[pos + k];
        const char16_t c = text[k];
        if (out == u'N' || out == u'W')
            out = UpperCaseChar(c);
        else if (out == u'n' || out == u'w' || out < u'a')
            out = c;
        else
            out = c == u' ' ? u'0' : c;
    }
}

// Every character whose upper case is one of uppers becomes a blank.
void BlankFields(std::u16string& buf, std::u16string_view uppers)
{
    for (char16_t& c : buf)
        if (Contains(uppers, UpperCaseChar(c))) c = u' ';
}

// The text with the blanks of blank-padded fields dropped; an empty
// designator takes the blank in front of it along.
std::u16string PackPicture(std::u16string_view picture, std::u16string_view dest)
{
    std::u16string packed;
    for (std::size_t i = 0; i < dest.size(); ++i) {
        // picture has to be the text before filling, matching dest position for position. Past its
        // end the NUL matches no field letter, so the character is kept.
        const char16_t p = i < picture.size() ? picture[i] : u'\0';
        const char16_t c = dest[i];
        if (Contains(u"DHMNSWnw", p)) {
            if (c != u' ') packed += c;
        } else if (p == u't' && c == u' ') {
            // For "hh:mm tt" without a designator, the first t removes the blank before it and the
            // second finds a t in front, so "09:05" is left.
            if (i > 0 && picture[i - 1] == u' ' && !packed.empty()) packed.pop_back();
        } else {
            packed += c;
        }
    }
    if (packed.size() > kPackedLimit) packed.resize(kPackedLimit);
    return packed;
}

std::optional<int> ParseInteger(std::u16string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        // Checked after each digit, so value stays far below the limit of long long; -2147483648
        // is refused as well.
        if (value > 2147483647LL) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

void TOvcIntlSup::SubstLiterals(std::u16string_view Picture, std::u16string& Dest) const
{
    const char16_t markers[3] = {u'f', u'g', u'h'};
    for (int k = 0; k < 3; ++k) {
        // Only the first run of each marker is filled; a short substitute is padded with blanks
        // and a long one cut to the run. The letters are looked up in Picture because Dest may
        // already hold names such as "March" that contain them, so the two must still line up.
        std::size_t pos = Picture.find(markers[k]);
        for (std::size_t used = 0; pos < Picture.size() && pos < Dest.size() && Picture[pos] == markers[k];
             ++pos, ++used)
            Dest[pos] = used < wldSub[k].size() ? wldSub[k][used] : u' ';
    }
}

std::u16string TOvcIntlSup::DMYtoDateString(std::u16string_view Picture, int Day, int Month, int Year, bool Pack,
                                            int Epoch) const
{
    const std::u16string picture = Cut(Picture);
    std::u16string dest = picture;
    Year = OvcResolveTwoDigitYear(Year, Epoch);
    // Numbers go in before names, and the month name before the weekday: each call searches the
    // partly filled text, where the d, y or n of "Monday" would otherwise pass for a field letter.
    MergeField(dest, u'm', Month);
    MergeField(dest, u'd', Day);
    MergeField(dest, u'y', Year);
    MergeField(dest, u'n', Month);
    MergeField(dest, u'w', static_cast<int>(OvcDayOfWeekDMY(Day, Month, Year, Epoch)));
    std::replace(dest.begin(), dest.end(), u'/', FSlashChar);
    SubstLiterals(picture, dest);
    return Pack ? PackPicture(picture, dest) : dest;
}

std::u16string TOvcIntlSup::DateToDateText(std::u16string Dest, std::int32_t Julian, bool Pack) const
{
    // -1 means no date: the fields become blanks and Pack is ignored, so the text keeps the
    // picture's length.
    if (Julian != -1) {
        int day = 0;
        int month = 0;
        int year = 0;
        OvcDayNumberToDMY(Julian, day, month, year);
        return DMYtoDateString(Dest, day, month, year, Pack, 0);
    }
    const std::u16string picture = Dest;
    BlankFields(Dest, u"MNDYW");
    SubstLiterals(picture, Dest);
    std::replace(Dest.begin(), Dest.end(), u'/', FSlashChar);
    return Dest;
}

std::u16string TOvcIntlSup::DateToDateString(std::u16string_view Picture, std::int32_t Julian, bool Pack) const
{
    return DateToDateText(Cut(Picture), Julian, Pack);
}

std::u16string TOvcIntlSup::CurrentDateString(std::u16string_view Picture, bool Pack) const
{
    return DateToDateString(Picture, OvcCurrentDate(), Pack);
}

std::u16string TOvcIntlSup::FormatTimeText(std::u16string_view Picture, std::int32_t T, bool Pack,
                                           const std::u16string& AmText, const std::u16string& PmText) const
{
    const std::u16string picture = Cut(Picture);
    std::u16string dest = picture;
    int h = 0;
    int m = 0;
    int s = 0;
    OvcSecondsToHMS(T, h, m, s);

    // Taken before anything is filled in; the position stays good because the steps below replace
    // characters without changing the length.
    const std::size_t designatorAt = dest.find(u't');
    const bool hasDesignator = designatorAt != std::u16string::npos;
    std::u16string designator;
    if (hasDesignator) {
        // Chosen before h is changed: 13 must select PmText first and then become 1. Hour 0 shows
        // as 12 and 12 stays; unless both texts are there, the 24-hour value is kept.
        designator = h < 12 ? AmText : PmText;
        if (!AmText.empty() && !PmText.empty()) {
            if (h == 0)
                h = 12;
            else if (h >= 13 && h <= 23)
                h -= 12;
        }
    }

    if (T == -1) {
        BlankFields(dest, u"HMS");
    } else {
        MergeField(dest, u'h', h);
        // The slash escape passes over a month written as "/mm" in a combined picture, so the
        // minutes land in their own run.
        MergeField(dest, u'm', m, u'/');
        MergeField(dest, u's', s);
    }
    std::replace(dest.begin(), dest.end(), u':', wColonChar);

    if (hasDesignator) {
        if ((AmText.empty() && PmText.empty()) || (T == -1 && AmText.empty())) {
            std::replace(dest.begin() + static_cast<std::ptrdiff_t>(designatorAt), dest.end(), u't', u' ');
        } else {
            // The designator over the run; what it leaves of a longer run
            // is blank, so that the text reads back.
            for (std::size_t k = 0; designatorAt + k < dest.size() && dest[designatorAt + k] == u't'; ++k)
                dest[designatorAt + k] = k < designator.size() ? designator[k] : u' ';
        }
    }
    // A blank time is not packed, which keeps its length equal to the picture's, as
    // TimeStringToHMS requires.
    return Pack && T != -1 ? PackPicture(picture, dest) : dest;
}

std::u16string TOvcIntlSup::TimeToTimeString(std::u16string_view Picture, std::int32_t T, bool Pack) const
{
    return FormatTimeText(Picture, T, Pack, w1159, w2359);
}

std::u16string TOvcIntlSup::TimeToAmPmString(std::u16string_view Picture, std::int32_t T, bool Pack) const
{
    std::u16string picture = Cut(Picture);
    // The single added t has room for one letter: 47100 seconds in "hh:mm" give "01:05P" when the
    // separator is a colon.
    if (!Contains(picture, u't')) picture += u't';
    return FormatTimeText(picture, T, Pack, u"AM", u"PM");
}

std::u16string TOvcIntlSup::CurrentTimeString(std::u16string_view Picture, bool Pack) const
{
    return TimeToTimeString(Picture, OvcCurrentTime(), Pack);
}

std::u16string TOvcIntlSup::DateTimeToDate(std::u16string_view Picture, TDateTime DT, bool Pack) const
{
    // The time goes first and unpacked, because the date step could take the minutes' m for its
    // month and would take the hour's h for a SubstLiterals marker. In "dd/mm/yyyy hh:mm" the time
    // fills the last two runs and the date the rest. A month run ahead of the minutes has to
    // follow a slash, or the minutes are written into it.
    const std::u16string timeFilled = FormatTimeText(Picture, OvcDateTimeToSecondsOfDay(DT), false, w1159, w2359);
    return DateToDateText(timeFilled, OvcDateTimeToDayNumber(DT), Pack);
}

// Besides a value there are three outcomes: Default when the picture lacks the field or the
// lengths differ, Blank when its place holds only blanks, and -1 when the contents cannot be read.
// Callers choose Blank and Default to keep these cases apart.
int TOvcIntlSup::ExtractField(std::u16string_view Picture, std::u16string_view S, char16_t Ch, int Blank,
                              int Default, char16_t Escape) const
{
    const char16_t upper = UpperCaseChar(Ch);
    // npos is the largest size_t, so min yields the earlier match of the two cases, or npos when
    // both are missing.
    const std::size_t pos = std::min(FindField(Picture, Ch, Escape), FindField(Picture, upper, Escape));
    if (pos == std::u16string_view::npos || S.size() != Picture.size()) return Default;
    const std::size_t width = RunLength(Picture, pos, upper);
    if (width > kFieldLimit) return -1;
    std::u16string text;
    for (std::size_t k = 0; k < width; ++k)
        if (S[pos + k] != u' ') text += S[pos + k];
    if (text.empty()) return Blank;
    if (upper == u'N') {
        const std::uint8_t month = MonthStringToMonth(text, static_cast<std::uint8_t>(width));
        return month != 0 ? month : -1;
    }
    return ParseInteger(text).value_or(-1);
}

bool TOvcIntlSup::DateStringToDMY(std::u16string_view Picture, std::u16string_view S, int& Day, int& Month,
                                  int& Year, int Epoch) const
{
    const std::u16string picture = Cut(Picture);
    const std::u16string text = Cut(S);
    if (picture.size() != text.size()) return false;
    // 0 means that the picture has no n field, since a blank or unknown name gives -1; just then
    // the number field is asked. A picture without a day gives 1, so "03/2024" under "mm/yyyy" is
    // the first of March.
    Month = ExtractField(picture, text, u'n', -1, 0);
    if (Month == 0) Month = ExtractField(picture, text, u'm', -1, DefaultMonth());
    Day = ExtractField(picture, text, u'd', -1, 1);
    Year = ExtractField(picture, text, u'y', -1, DefaultYear());
    return OvcValidDate(Day, Month, Year, Epoch);
}

std::int32_t TOvcIntlSup::DateStringToDate(std::u16string_view Picture, std::u16string_view S, int Epoch) const
{
    int day = 0;
    int month = 0;
    int year = 0;
    if (!DateStringToDMY(Picture, S, day, month, year, Epoch)) return -1;
    return OvcDMYToDayNumber(day, month, year, Epoch);
}

bool TOvcIntlSup::DateStringIsBlank(std::u16string_view Picture, std::u16string_view S) const
{
    const std::u16string picture = Cut(Picture);
    const std::u16string text = Cut(S);
    // -2 marks a field that is missing or blank and keeps it apart from -1 for unreadable
    // contents, so text that is merely wrong does not count as blank. A length mismatch also
    // yields -2 throughout, and thus true.
    int month = ExtractField(picture, text, u'n', -2, 0);
    if (month == 0) month = ExtractField(picture, text, u'm', -2, -2);
    const int day = ExtractField(picture, text, u'd', -2, -2);
    const int year = ExtractField(picture, text, u'y', -2, -2);
    return month == -2 && day == -2 && year == -2;
}

bool TOvcIntlSup::TimeStringToHMS(std::u16string_view Picture, std::u16string_view S, int& Hour, int& Minute,
                                  int& Second) const
{
    const std::u16string picture = Cut(Picture);
    const std::u16string text = Cut(S);
    if (picture.size() != text.size()) return false;
    // A field left blank gives -1 and fails, while one the picture lacks counts as 0, so "hh:mm"
    // needs no seconds.
    Hour = ExtractField(picture, text, u'h', -1, 0);
    Minute = ExtractField(picture, text, u'm', -1, 0, u'/');
    Second = ExtractField(picture, text, u's', -1, 0);
    if (Hour == -1 || Minute == -1 || Second == -1) return false;

    const std::size_t at = picture.find(u't');
    if (at != std::u16string::npos && !w1159.empty() && !w2359.empty()) {
        std::size_t run = 0;
        while (at + run < picture.size() && picture[at + run] == u't') ++run;
        if (run > kFieldLimit) return false;
        std::u16string designator = text.substr(at, run);
        // Drops the blanks FormatTimeText leaves in a long run. The run must still hold the whole
        // designator: "AM" is matched in "tt" but not in a single t.
        TrimRightPChar(designator);
        // Designators are compared on their first 20 characters.
        auto is = [&designator](std::u16string_view d) {
            return !designator.empty() &&
                   SameTextIgnoringCase(std::u16string_view(designator).substr(0, kFieldLimit), d.substr(0, kFieldLimit));
        };
        if (is(w2359)) {
            // PM turns 1 to 11 into 13 to 23, leaves 12 alone and also turns 0 into 12.
            if (Hour >= 0 && Hour < 12)
                Hour += 12;
            else if (Hour != 12)
                return false;
        } else if (is(w1159)) {
            // 12 AM becomes 0, while 0 AM and 13 AM are refused, as is a text with neither
            // designator.
            if (Hour == 12)
                Hour = 0;
            else if (Hour < 1 || Hour > 11)
                return false;
        } else {
            return false;
        }
    }
    return OvcValidTime(Hour, Minute, Second);
}

std::int32_t TOvcIntlSup::TimeStringToTime(std::u16string_view Picture, std::u16string_view S) const
{
    int h = 0;
    int m = 0;
    int s = 0;
    // -1 is the same value that FormatTimeText shows as a blank time.
    if (!TimeStringToHMS(Picture, S, h, m, s)) return -1;
    return OvcHMSToSeconds(h, m, s);
}

}  // namespace vxl
