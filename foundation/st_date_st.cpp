/*
 * Converts day numbers and seconds of the day to and from text by lining a picture up with the
 * text, position by position. All of it works on code points, so one index means the same
 * character in picture, text and output buffer. Reading finds a run of a letter in the picture,
 * collects the text under it and leaves range checks to the calendar routines. Writing starts from
 * a copy of the picture, overwrites the runs in place and changes the length only at the end, in
 * Pack. Separators, marks, defaults and literals come from one process-wide settings object, names
 * from rtl::FormatSettings at each call.
 */
#include "foundation/st_date_st.h"

#include "foundation/code_points.h"
#include "foundation/st_date.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

using Chars = std::u32string;

// Case folding covers ASCII letters only, so an accented letter in a month name or mark has to
// match exactly.
char32_t Upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }
char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }
bool IsLower(char32_t c) { return c >= U'a' && c <= U'z'; }

Chars UpperChars(Chars s) {
    for (auto& c : s) c = Upper(c);
    return s;
}

// The limit counts code points, not bytes, so a character is kept or dropped whole.
Chars Cut(std::string_view s, std::size_t n) {
    Chars c = ToCodePoints(s);
    if (c.size() > n) c.resize(n);
    return c;
}

// Literals stay empty here, and until they are set a run of f, g or h comes out as blanks.
TDatePictureSettings MakeSettings() {
    const rtl::TFormatSettings culture;  // the program culture
    TDatePictureSettings s;
    int d = 0;
    rtl::DecodeDate(rtl::Date(), s.DefaultYear, s.DefaultMonth, d);
    s.DateSeparator = std::string(1, culture.DateSeparator);
    s.TimeSeparator = std::string(1, culture.TimeSeparator);
    // A culture without marks falls back to AM and PM, because the 12-hour clock is used only when
    // both marks are non-empty.
    s.AMText = FromCodePoints(Cut(culture.TimeAMString.empty() ? "AM" : culture.TimeAMString, 7));
    s.PMText = FromCodePoints(Cut(culture.TimePMString.empty() ? "PM" : culture.TimePMString, 7));
    return s;
}

// Separators are single characters; a longer setting uses its first one.
char32_t FirstChar(std::string_view s, char32_t fallback) {
    const Chars c = ToCodePoints(s);
    return c.empty() ? fallback : c[0];
}

// First position of letter in either case, or npos.
std::size_t FindEitherCase(const Chars& pic, char32_t letter) {
    const char32_t u = Upper(letter);
    for (std::size_t i = 0; i < pic.size(); ++i)
        if (Upper(pic[i]) == u) return i;
    return Chars::npos;
}

// Length of the run of letter (either case) starting at pos.
std::size_t RunLength(const Chars& pic, std::size_t pos, char32_t letter) {
    const char32_t u = Upper(letter);
    std::size_t n = 0;
    while (pos + n < pic.size() && Upper(pic[pos + n]) == u) ++n;
    return n;
}

// A decimal integer of at most nine digits with an optional sign, else -1.
int DecimalValue(const Chars& s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) negative = s[i++] == U'-';
    // A lone sign or an empty text ends here. Nine digits reach at most 999999999, so the sum
    // below cannot overflow a 32-bit int.
    if (i == s.size() || s.size() - i > 9) return -1;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < U'0' || s[i] > U'9') return -1;
        v = v * 10 + static_cast<int>(s[i] - U'0');
    }
    return negative ? -v : v;
}

int MonthFromName(const Chars& name) {
    // The whole long name must match; a name cut short by a narrow field does not.
    const Chars upper = UpperChars(name);
    for (int m = 0; m < 12; ++m)
        if (UpperChars(ToCodePoints(rtl::FormatSettings.LongMonthNames[m])) == upper) return m + 1;
    return -1;
}

// The value of the field of letter read from text (same length as pic):
// def when the picture has no such field, error when the field is blank or
// not a number (a month name for n).
int ExtractPictureField(const Chars& pic, const Chars& text, char32_t letter, int error, int def) {
    const std::size_t pos = FindEitherCase(pic, letter);
    // Equal lengths make each index of the picture's run valid in text.
    if (pos == Chars::npos || text.size() != pic.size()) return def;
    Chars collected;
    // Only the first run of the letter is read; a later run of the same letter is ignored.
    const std::size_t n = RunLength(pic, pos, letter);
    // Blanks are skipped wherever they stand in the field, so " 7" reads as 7 and "1 2" as 12.
    for (std::size_t i = pos; i < pos + n; ++i)
        if (text[i] != U' ') collected.push_back(text[i]);
    if (collected.empty()) return error;
    if (Lower(letter) == U'n') return MonthFromName(collected);
    return DecimalValue(collected);
}

// Fills the first run of letter (lower case first, else upper case) in buf.
// Numbers are right-aligned, digits beyond the run lost on the left; blanks
// become '0' under a lower-case letter. Names are left-aligned, cut or
// padded, in capitals under an upper-case letter.
void MergePictureField(Chars& buf, char32_t letter, int value, const Chars* name) {
    std::size_t pos = buf.find(Lower(letter));
    if (pos == Chars::npos) pos = buf.find(Upper(letter));
    if (pos == Chars::npos) return;
    const std::size_t n = RunLength(buf, pos, letter);
    Chars field;
    if (name) {
        // An empty name, passed for an invalid month or week day, gives a field of blanks.
        field = name->substr(0, n);
        field.resize(n, U' ');
    } else {
        const Chars digits = ToCodePoints(std::to_string(value));
        // In a run of two, 2024 leaves "24" and 7 becomes " 7", which the loop below turns into
        // "07" under lower-case letters.
        field = digits.size() >= n ? digits.substr(digits.size() - n) : Chars(n - digits.size(), U' ') + digits;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The case is taken from each position before it is overwritten, since one run may mix
        // both cases.
        const bool lower = IsLower(buf[pos + i]);
        char32_t c = field[i];
        if (name) {
            if (!lower) c = Upper(c);
        } else if (c == U' ' && lower) {
            c = U'0';
        }
        buf[pos + i] = c;
    }
}

void ReplaceChar(Chars& buf, char32_t from, char32_t to) {
    for (auto& c : buf)
        if (c == from) c = to;
}

// The given letters must be lower case, because only the buffer's characters are folded. Unlike a
// merge, this reaches every run of a letter.
void BlankLettersAnyCase(Chars& buf, std::u32string_view letters) {
    for (auto& c : buf)
        if (letters.find(Lower(c)) != std::u32string_view::npos) c = U' ';
}

// The run of marker in the picture as passed in receives the literal text,
// blanks beyond its end.
void SubstLiteral(const Chars& pic, Chars& buf, char32_t marker, const std::string& literal) {
    // The marker is looked up in the untouched picture because buf may already hold names, and
    // "Thursday" contains an h.
    const std::size_t pos = pic.find(marker);
    if (pos == Chars::npos) return;
    const Chars text = ToCodePoints(literal);
    for (std::size_t i = 0; pos + i < pic.size() && pic[pos + i] == marker; ++i)
        buf[pos + i] = i < text.size() ? text[i] : U' ';
}

void FillLiterals(const Chars& pic, Chars& buf) {
    const auto& lit = DatePictureSettings().Literals;
    SubstLiteral(pic, buf, U'f', lit[0]);
    SubstLiteral(pic, buf, U'g', lit[1]);
    SubstLiteral(pic, buf, U'h', lit[2]);
}

// Drops the blanks standing under name fields, marks and upper-case fields.
std::string Pack(const Chars& pic, const Chars& buf) {
    // With picture "MM/dd", 4 July is built as " 7/04" and packed to "7/04". Blanks under Y stay,
    // as Y is not in the set.
    static constexpr std::u32string_view kPacked = U"ntwDHMNSW";
    Chars out;
    for (std::size_t i = 0; i < buf.size(); ++i)
        if (!(buf[i] == U' ' && kPacked.find(pic[i]) != std::u32string_view::npos)) out.push_back(buf[i]);
    return FromCodePoints(out);
}

}  // namespace

TDatePictureSettings& DatePictureSettings() {
    // Built once, on the first call. A change made through the returned reference affects all
    // later conversions, while a later change of culture does not reach it.
    static TDatePictureSettings settings = MakeSettings();
    return settings;
}

bool DateStringToDMY(std::string_view picture, std::string_view text, int epoch, int& day,
                     int& month, int& year) {
    const Chars pic = ToCodePoints(picture), txt = ToCodePoints(text);
    const auto& st = DatePictureSettings();
    if (pic.size() != txt.size()) {
        day = month = year = -1;
        return false;
    }
    // The default 0 means that there is no n field, since a month name gives 1 to 12 or -1. An
    // unknown or blank name therefore stays invalid and does not fall back to the m field.
    month = ExtractPictureField(pic, txt, U'n', -1, 0);
    if (month == 0) month = ExtractPictureField(pic, txt, U'm', -1, st.DefaultMonth);
    day = ExtractPictureField(pic, txt, U'd', -1, 1);
    year = ExtractPictureField(pic, txt, U'y', -1, st.DefaultYear);
    // ValidDate widens the year itself, so the year is widened for the caller only afterwards.
    // With epoch 1950, 24 becomes 2024 and 75 becomes 1975. On failure the outputs keep what was
    // read.
    const bool ok = ValidDate(day, month, year, epoch);
    year = ResolveEpoch(year, epoch);
    return ok;
}

std::int32_t ParseDateString(std::string_view picture, std::string_view text, int epoch) {
    int d = 0, m = 0, y = 0;
    if (!DateStringToDMY(picture, text, epoch, d, m, y)) return kBadDayNumber;
    return DMYToDayNumber(d, m, y, 0);
}

std::string DMYToDateString(std::string_view picture, int day, int month, int year, int epoch,
                            bool pack) {
    const Chars pic = ToCodePoints(picture);
    const auto& st = DatePictureSettings();
    const auto& fs = rtl::FormatSettings;
    Chars buf = pic;
    year = ResolveEpoch(year, epoch);
    // An invalid date gives week day 7, which the range test below turns into an empty name; the
    // numbers are still written as passed.
    const int weekDay = static_cast<int>(WeekDayOfDate(day, month, year, 0));

    // Numbers go in before names, because a name such as "May" contains a y that a later merge
    // could take for a field. The week day follows the month because "Sunday" contains an n.
    MergePictureField(buf, U'm', month, nullptr);
    MergePictureField(buf, U'd', day, nullptr);
    MergePictureField(buf, U'y', year, nullptr);
    const Chars monthName = month >= 1 && month <= 12 ? ToCodePoints(fs.LongMonthNames[month - 1]) : Chars();
    MergePictureField(buf, U'n', month, &monthName);
    const Chars dayName = weekDay >= 0 && weekDay <= 6 ? ToCodePoints(fs.LongDayNames[weekDay]) : Chars();
    MergePictureField(buf, U'w', weekDay, &dayName);

    ReplaceChar(buf, U'/', FirstChar(st.DateSeparator, U'/'));
    FillLiterals(pic, buf);
    return pack ? Pack(pic, buf) : FromCodePoints(buf);
}

std::string FormatDayNumber(std::string_view picture, std::int32_t dayNumber, bool pack) {
    if (dayNumber < kMinDayNumber || dayNumber > kMaxDayNumber) {
        const Chars pic = ToCodePoints(picture);
        Chars buf = pic;
        // Blanking comes before the literals, or it would wipe the letters m, n, d, y and w out of
        // them. pack is not applied here, so the result keeps the picture's width.
        BlankLettersAnyCase(buf, U"mndyw");
        FillLiterals(pic, buf);
        ReplaceChar(buf, U'/', FirstChar(DatePictureSettings().DateSeparator, U'/'));
        return FromCodePoints(buf);
    }
    int d = 0, m = 0, y = 0;
    DayNumberToDMY(dayNumber, d, m, y);
    return DMYToDateString(picture, d, m, y, 0, pack);
}

bool TimeStringToHMS(std::string_view picture, std::string_view text, int& hours, int& minutes,
                     int& seconds) {
    const Chars pic = ToCodePoints(picture), txt = ToCodePoints(text);
    const auto& st = DatePictureSettings();
    // Set before the length test, so that a text of the wrong length leaves all three at -1.
    hours = minutes = seconds = -1;
    if (pic.size() != txt.size()) return false;
    hours = ExtractPictureField(pic, txt, U'h', -1, 0);
    minutes = ExtractPictureField(pic, txt, U'm', -1, 0);
    seconds = ExtractPictureField(pic, txt, U's', -1, 0);
    if (hours == -1 || minutes == -1 || seconds == -1) return false;

    const std::size_t tPos = pic.find(U't');
    // Without a t run or without both marks, the hour is read on the 24-hour clock.
    if (tPos != Chars::npos && !st.AMText.empty() && !st.PMText.empty()) {
        Chars mark;
        for (std::size_t i = tPos; i < pic.size() && pic[i] == U't'; ++i) mark.push_back(txt[i]);
        while (!mark.empty() && mark.back() == U' ') mark.pop_back();
        mark = UpperChars(mark);
        // The whole mark must match, so the run of t has to be at least as long as the mark.
        // "01:30 PM" gives hour 13 and "12:30 PM" stays at 12.
        if (!mark.empty() && mark == UpperChars(ToCodePoints(st.PMText))) {
            // Only 0..11 move to the afternoon; a negative hour stays invalid.
            if (hours >= 0 && hours < 12)
                hours += 12;
            else if (hours > 12)
                hours = -1;
        } else if (!mark.empty() && mark == UpperChars(ToCodePoints(st.AMText))) {
            // On the 12-hour clock midnight is written 12, so "12:30 AM" gives hour 0, while 0 and
            // 13 are refused.
            if (hours == 12)
                hours = 0;
            else if (hours == 0 || hours > 12)
                hours = -1;
        } else {
            // A blank or unknown mark makes the time invalid, as ValidTime refuses the hour -1.
            hours = -1;
        }
    }
    return ValidTime(hours, minutes, seconds);
}

std::int32_t ParseTimeString(std::string_view picture, std::string_view text) {
    int h = 0, m = 0, s = 0;
    if (!TimeStringToHMS(picture, text, h, m, s)) return kBadSecondsOfDay;
    return HMSToSeconds(h, m, s);
}

std::string FormatTimeWithMarks(std::string_view picture, std::int32_t seconds, bool pack,
                                std::string_view morningMark, std::string_view afternoonMark) {
    const Chars pic = ToCodePoints(picture);
    const bool valid = seconds >= 0 && seconds <= 86399;
    int h = 0, m = 0, s = 0;
    if (valid) SecondsToHMS(seconds, h, m, s);

    const std::size_t tPos = pic.find(U't');
    const bool bothMarks = !morningMark.empty() && !afternoonMark.empty();
    Chars mark;
    if (tPos != Chars::npos) {
        // The mark is chosen from the 24-hour value before h is reduced: 47100 seconds are 13:05,
        // shown as "01:05 PM" by "hh:mm tt", and 0 is shown as "12:00 AM".
        mark = ToCodePoints(h < 12 ? morningMark : afternoonMark);
        if (bothMarks) {
            if (h == 0)
                h = 12;
            else if (h > 12)
                h -= 12;
        }
    }

    Chars buf = pic;
    if (!valid) {
        BlankLettersAnyCase(buf, U"hms");
    } else {
        // These merges run before the mark is written, because the M of "PM" could otherwise be
        // taken for a minute field.
        MergePictureField(buf, U'h', h, nullptr);
        MergePictureField(buf, U'm', m, nullptr);
        MergePictureField(buf, U's', s, nullptr);
    }
    ReplaceChar(buf, U':', FirstChar(DatePictureSettings().TimeSeparator, U':'));

    if (tPos != Chars::npos) {
        // The mark fills the run of t; what it leaves of the run is blank.
        const bool blank = (morningMark.empty() && afternoonMark.empty()) || (!valid && morningMark.empty());
        // An invalid time shows the morning mark beside its blanked numbers.
        if (!valid) mark = ToCodePoints(morningMark);
        for (std::size_t i = 0; tPos + i < pic.size() && pic[tPos + i] == U't'; ++i)
            buf[tPos + i] = !blank && i < mark.size() ? mark[i] : U' ';
    }
    // An invalid time is not packed, so its blanked fields keep their width.
    return pack && valid ? Pack(pic, buf) : FromCodePoints(buf);
}

std::string FormatSecondsOfDay(std::string_view picture, std::int32_t seconds, bool pack) {
    const auto& st = DatePictureSettings();
    return FormatTimeWithMarks(picture, seconds, pack, st.AMText, st.PMText);
}

int MonthNameToNumber(std::string_view text) {
    // Trimming is needed because MonthFromName compares the text as a whole.
    const int m = MonthFromName(ToCodePoints(rtl::Trim(text)));
    return m < 0 ? 0 : m;
}

}  // namespace vxl
