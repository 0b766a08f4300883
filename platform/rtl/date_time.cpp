/*
 * Converts between calendar fields, text and a date-time held as days since 1899-12-30 with the
 * time of day as the fraction. Encoding checks the fields and joins day and time in compose;
 * decoding goes through split, which rounds to the millisecond, and the two must agree on how days
 * before the zero day carry their time. Formatting decodes a value once and walks a picture
 * string, which may pull in further pictures from the settings. Parsing moves a Scanner over the
 * text and hands the numbers to the encoders. The replaceable clock also settles the century of
 * two-digit years.
 */
#include "platform/rtl/date_time.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"

namespace vxl::rtl {

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Day number of 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kUnixDayOfZero = -25569;
// Both bounds count from 1899-12-30 and match the first and last dates TryEncodeDate accepts, so a
// date that encodes also decodes.
constexpr std::int64_t kFirstDay = -693593;  // 0001-01-01
constexpr std::int64_t kLastDay = 2958465;   // 9999-12-31

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the year's end.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round toward zero; yoe then
    // lies in 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before a month: 31 for April, 61
    // for May.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
    // 1970-01-01 era is 4, yoe 369 and doy 306, so doe is 135080 and 4 * 146097 + 135080 - 719468
    // gives 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil, with z counted from 1970-01-01.
void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term serves the era's final day:
    // for doe 146096 the sum is 146096 - 100 + 4 - 1 = 145999, which is year 399, where 146000
    // would give year 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 counted from March are January and February, which get their calendar year
    // back by the added 1 below.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// A date-time split into whole days since 1899-12-30 and milliseconds of
// that day, rounded to the millisecond.
struct Split {
    // False for a value that is not finite or lies outside the years 1 to 9999; day and ms are
    // then both zero.
    bool ok = false;
    std::int64_t day = 0;
    std::int64_t ms = 0;
};

// Division truncates toward zero and the remainder is taken from the magnitude, so a negative
// value keeps a forward-running time: -1.25 becomes day -1 and 21600000 ms, which is 1899-12-29
// 06:00.
Split split(TDateTime v)
{
    Split r;
    // Converting NaN or a huge double to an integer is undefined, so such values leave before the
    // cast. The extra day on either side is only a margin; the exact bounds are tested on the
    // whole day below.
    if (!std::isfinite(v) || v < MinDateTime - 1.0 || v > MaxDateTime + 1.0) return r;
    // Rounding comes before the split into day and time, so 0.9999999999 becomes day 1 at 00:00
    // and not day 0 with a time of 24 hours.
    const auto t = static_cast<std::int64_t>(std::nearbyint(v * MSecsPerDay));
    r.day = t / kMSecsPerDay;
    r.ms = (t < 0 ? -t : t) % kMSecsPerDay;
    r.ok = r.day >= kFirstDay && r.day <= kLastDay;
    if (!r.ok) r.day = r.ms = 0;
    return r;
}

// The counterpart of split: before the zero day the time is subtracted, so day -1 at 06:00 is
// -1.25. Adding it would give -0.75, which split reads as day 0.
TDateTime compose(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range.
    if (month < 1 || month > 12) return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    // Moves the count from 1970 to 1899-12-30: 1970-01-01 itself becomes 0 + 25569.
    date = static_cast<double>(daysFromCivil(year, month, day) - kUnixDayOfZero);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d = 0;
    if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time)
{
    // Second 60 is refused, so a caller that may meet a leap second has to lower it first, as Now
    // does.
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The 1000.0 moves the sum to floating point; before it the seconds reach at most 86399, which
    // fits an int. Noon is 43200000 ms and gives 0.5.
    time = (((hour * 60 + min) * 60 + sec) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
    return t;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& value)
{
    // Both parts go into locals, so value stays as it was when either of them fails.
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t)) return false;
    value = compose(d, t);
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    return compose(d, EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const Split s = split(value);
    if (!s.ok) {
        // Year, month and day 0 occur in no date that encodes, so a caller can tell failure by
        // them.
        year = month = day = 0;
        return;
    }
    civilFromDays(s.day + kUnixDayOfZero, year, month, day);
}

// A value that does not decode gives 00:00:00.000, the same as midnight; only the date fields or
// DayOfWeek tell the two apart.
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    const Split s = split(value);
    std::int64_t ms = s.ms;
    // Peels the units off from the smallest: 45296789 leaves 789 ms, then 45296 leaves 56 s, then
    // 754 leaves 34 min and 12 h.
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    sec = static_cast<int>(ms % 60);
    ms /= 60;
    min = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec)
{
    // Both calls round the value the same way in split, so a time rounded up to midnight moves the
    // date as well.
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value)
{
    const Split s = split(value);
    if (!s.ok) return 0;
    // Day 0 was a Saturday: (0 + 6) % 7 + 1 is 7, with Sunday as 1. The added 7 lifts the negative
    // remainders of days before it: day -7 gives -1, then 6, then 7 again.
    return static_cast<int>(((s.day + 6) % 7 + 7) % 7) + 1;
}

TDateTime IncDay(TDateTime value, int days) { return value + days; }

namespace {
TNowSource& nowSource()
{
    // Built at the first call, so a source can be set even while other static objects are still
    // being initialized.
    static TNowSource source;
    return source;
}
}  // namespace

TNowSource SetNowSource(TNowSource Source)
{
    // The former source goes back to the caller, who can restore it with a second call. An empty
    // source brings back the system clock.
    TNowSource previous = std::move(nowSource());
    nowSource() = std::move(Source);
    return previous;
}

TDateTime Now()
{
    // A source set here also drives Date, Time and the century chosen for two-digit years.
    if (const TNowSource& source = nowSource()) return source();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    // tm counts years from 1900 and months from 0. A leap second arrives as 60 and is held at 59,
    // because EncodeTime would raise on it. Nanoseconds are cut, not rounded, to milliseconds, so
    // the result stays within 999.
    return compose(EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                   EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec,
                              static_cast<int>(ts.tv_nsec / 1000000)));
}

TDateTime Date()
{
    const TDateTime now = Now();
    // Cuts toward zero, because the fraction of a negative value points away from zero: -1.25
    // belongs to day -1, which floor would turn into -2.
    return now < 0 ? std::ceil(now) : std::floor(now);
}

TDateTime Time()
{
    int h, n, s, ms;
    // Decoding and encoding again gives a fraction that is not negative even for a clock set
    // before 1899-12-30, rounded to the millisecond.
    DecodeTime(Now(), h, n, s, ms);
    return EncodeTime(h, n, s, ms);
}

// ---- pictures --------------------------------------------------------------

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string padded(int value, int digits)
{
    std::string s = std::to_string(value);
    // Pads but does not cut: 7 in two digits is "07", while 123 stays "123".
    if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
    return s;
}

struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    int dayOfWeek = 0;  // 1 = Sunday, 0 when the value does not decode
};

template <std::size_t N>
const std::string& nameOf(const std::array<std::string, N>& names, int oneBased)
{
    // A static empty string, so a reference can be returned for index 0, which a value that does
    // not decode has as month and weekday.
    static const std::string none;
    return oneBased >= 1 && oneBased <= static_cast<int>(N) ? names[oneBased - 1] : none;
}

bool startsNoCase(std::string_view s, std::size_t pos, std::string_view word)
{
    // pos must not exceed the size of s, or the unsigned subtraction would wrap.
    return s.size() - pos >= word.size() && SameText(s.substr(pos, word.size()), word);
}

// True when the next field after position i (skipping everything that is
// not a letter or a quote) is a seconds field.
bool secondsFollow(std::string_view f, std::size_t i)
{
    // Used to read an m as minutes: after the mm of "mm:ss" the next letter is s, after that of
    // "mm/dd" it is d. A quote ends the search, as literal text separates the fields.
    for (; i < f.size(); ++i) {
        const char c = f[i];
        if (c == '\'' || c == '"') return false;
        if (isLetter(c)) return upper(c) == 'S';
    }
    return false;
}

// True when an am/pm field follows before the next hour field.
bool twelveHourClock(std::string_view f, std::size_t i)
{
    bool quoted = false;
    for (; i < f.size(); ++i) {
        const char c = f[i];
        if (c == '\'' || c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == 'a' || c == 'A')) {
            // The first a outside quotes settles the question: "am/pm" means twelve hours, but
            // "aaa", a day name, does not, even if a mark stands further on.
            return startsNoCase(f, i, "am/pm") || startsNoCase(f, i, "a/p") || startsNoCase(f, i, "ampm");
        } else if (!quoted && (c == 'h' || c == 'H')) {
            return false;
        }
    }
    return false;
}

// Walks the picture once and appends to out. A run of the same letter is one token, and its length
// picks the form. Tokens that stand for a whole format call this function again with the picture
// from fs.
void appendPicture(std::string& out, std::string_view f, const Parts& p, const TFormatSettings& fs,
                   int level)
{
    // The short and long formats may name each other; two levels suffice.
    if (level >= 2) return;
    // Holds the last letter token; separators and quoted text leave it alone, so in "h:m" the hour
    // is still known when m arrives.
    char lastToken = ' ';
    bool use12 = false;
    std::size_t i = 0;
    while (i < f.size()) {
        const char starter = f[i++];
        char token = upper(starter);
        std::size_t count = 1;
        if (isLetter(starter)) {
            // Compares with the letter as written, so "dD" makes two tokens although both mean the
            // day.
            while (i < f.size() && f[i] == starter) {
                ++i;
                ++count;
            }
            // An m right after an hour field, or up to two before seconds, means minutes: "hh:mm",
            // "mm:ss". The token then becomes N, so a further m after the minutes is a month
            // again.
            if (token == 'M' && (lastToken == 'H' || (count <= 2 && secondsFollow(f, i)))) token = 'N';
            lastToken = token;
        }
        switch (token) {
            case 'Y':
                // One or two letters write 2024 as "24"; three or more write the year in four
                // digits.
                out += count <= 2 ? padded(p.year % 100, 2) : padded(p.year, 4);
                break;
            case 'M':
                if (count <= 2) out += padded(p.month, static_cast<int>(count));
                else if (count == 3) out += nameOf(fs.ShortMonthNames, p.month);
                else out += nameOf(fs.LongMonthNames, p.month);
                break;
            case 'D':
                if (count <= 2) out += padded(p.day, static_cast<int>(count));
                else if (count == 3) out += nameOf(fs.ShortDayNames, p.dayOfWeek);
                else if (count == 4) out += nameOf(fs.LongDayNames, p.dayOfWeek);
                else if (count == 5) appendPicture(out, fs.ShortDateFormat, p, fs, level + 1);
                else appendPicture(out, fs.LongDateFormat, p, fs, level + 1);
                break;
            case 'H': {
                // The mark may stand after the hour, so the rest of the picture is searched. Once
                // set, the twelve-hour clock stays on for later hour fields; hour 0 is then
                // written as 12 and 13 as 1.
                use12 = use12 || twelveHourClock(f, i);
                int h = p.hour;
                if (use12) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
                out += padded(h, count >= 2 ? 2 : 1);
                break;
            }
            case 'N':
                out += padded(p.min, count >= 2 ? 2 : 1);
                break;
            case 'S':
                out += padded(p.sec, count >= 2 ? 2 : 1);
                break;
            case 'Z':
                // The letter count is a minimum width, not a precision: 7 ms gives "7" for z and
                // "007" for zzz, and 123 ms gives "123" for both.
                out += padded(p.msec, count >= 3 ? 3 : static_cast<int>(count));
                break;
            case 'T':
                appendPicture(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs, level + 1);
                break;
            case 'C':
                appendPicture(out, fs.ShortDateFormat, p, fs, level + 1);
                // Midnight is left out. The test uses the decoded fields, so a time that rounds to
                // 0 ms also counts as midnight.
                if (p.hour || p.min || p.sec || p.msec) {
                    out += ' ';
                    appendPicture(out, fs.LongTimeFormat, p, fs, level + 1);
                }
                break;
            case 'A': {
                // The run was counted above; work from its first letter.
                const std::size_t at = i - count;
                const bool pm = p.hour >= 12;
                if (startsNoCase(f, at, "am/pm")) {
                    // Copied from the picture, so its case is kept: "AM/PM" writes PM and "am/pm"
                    // writes pm. The offset 3 skips "am/".
                    out += f.substr(at + (pm ? 3 : 0), 2);
                    i = at + 5;
                    use12 = true;
                } else if (startsNoCase(f, at, "a/p")) {
                    out += f.substr(at + (pm ? 2 : 0), 1);
                    i = at + 3;
                    use12 = true;
                } else if (startsNoCase(f, at, "ampm")) {
                    // Here the settings supply the text, unlike the two forms above.
                    out += pm ? fs.TimePMString : fs.TimeAMString;
                    i = at + 4;
                    use12 = true;
                } else if (startsNoCase(f, at, "aaaa")) {
                    out += nameOf(fs.LongDayNames, p.dayOfWeek);
                    i = at + 4;
                } else if (startsNoCase(f, at, "aaa")) {
                    out += nameOf(fs.ShortDayNames, p.dayOfWeek);
                    i = at + 3;
                } else {
                    out += starter;
                    // Goes back to just behind the first letter, so the rest of the run is read
                    // afresh.
                    i = at + 1;
                }
                break;
            }
            case '/':
                // A NUL separator stands for none and must not get into the text.
                if (fs.DateSeparator) out += fs.DateSeparator;
                break;
            case ':':
                if (fs.TimeSeparator) out += fs.TimeSeparator;
                break;
            case '\'':
            case '"': {
                // Only the same kind of quote closes the text, so the other kind can stand inside
                // it. Without a closing quote the rest of the picture is literal.
                const std::size_t close = f.find(starter, i);
                const std::size_t end = close == std::string_view::npos ? f.size() : close;
                out += f.substr(i, end - i);
                i = end == f.size() ? end : end + 1;
                break;
            }
            default:
                // Letters without a meaning are copied as written.
                out.append(count, starter);
                break;
        }
    }
}

Parts partsOf(TDateTime value)
{
    Parts p;
    DecodeDateTime(value, p.year, p.month, p.day, p.hour, p.min, p.sec, p.msec);
    p.dayOfWeek = DayOfWeek(value);
    return p;
}

}  // namespace

std::string FormatDateTime(std::string_view picture, TDateTime value, const TFormatSettings& fs)
{
    std::string out;
    // A value that does not decode is written with zero fields and empty names; no error is
    // raised.
    appendPicture(out, picture.empty() ? std::string_view("c") : picture, partsOf(value), fs, 0);
    return out;
}

std::string FormatDateTime(std::string_view picture, TDateTime value)
{
    return FormatDateTime(picture, value, FormatSettings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("c", value, fs); }
std::string DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings); }
// Five d's stand for the short date format, as "tt" below stands for the long time format.
std::string DateToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("ddddd", value, fs); }
std::string DateToStr(TDateTime value) { return DateToStr(value, FormatSettings); }
std::string TimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime("tt", value, fs); }
std::string TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings); }

// ---- parsing ---------------------------------------------------------------

namespace {

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A cursor over the text, which together with the settings must outlive it. A failed number, date
// or time may leave the position advanced, so after one the caller gives up or starts again with a
// new Scanner.
class Scanner {
public:
    Scanner(std::string_view s, const TFormatSettings& fs) : s_(s), fs_(fs) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    std::size_t pos() const { return pos_; }
    void reset(std::size_t pos) { pos_ = pos; }

    // Skips blanks; tells whether there were any.
    bool blanks()
    {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
        return pos_ > start;
    }

    bool character(char c)
    {
        // A NUL separator in the settings means there is none, so it matches nothing, not even a
        // NUL in the text.
        if (c == '\0' || pos_ >= s_.size() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // Up to nine decimal digits; at least one.
    bool number(int& value, int& length)
    {
        value = 0;
        length = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            // Nine digits fit an int; a tenth refuses the number instead of letting it overflow.
            if (length == 9) return false;
            value = value * 10 + (s_[pos_++] - '0');
            ++length;
        }
        return length > 0;
    }

    bool word(std::string_view w)
    {
        // An empty mark in the settings would otherwise match everywhere and turn each time into a
        // morning one.
        if (w.empty() || !startsNoCase(s_, pos_, w)) return false;
        pos_ += w.size();
        return true;
    }

    // A morning or afternoon mark: 0 for morning, 12 for afternoon, -1 none.
    int mark()
    {
        if (word(fs_.TimeAMString) || word("AM")) return 0;
        if (word(fs_.TimePMString) || word("PM")) return 12;
        return -1;
    }

    bool date(TDateTime& value)
    {
        enum { MDY, DMY, YMD } order = MDY;
        // The first y, m or d in the short date format decides the order of the numbers:
        // "dd.mm.yyyy" reads day, month, year. Without such a letter it stays month, day, year.
        for (char c : fs_.ShortDateFormat) {
            const char u = upper(c);
            if (u == 'Y') { order = YMD; break; }
            if (u == 'M') { order = MDY; break; }
            if (u == 'D') { order = DMY; break; }
        }
        int n1, n2, n3, l1, l2, l3;
        if (!number(n1, l1) || !character(fs_.DateSeparator) || !number(n2, l2) ||
            !character(fs_.DateSeparator) || !number(n3, l3))
            return false;
        int y, m, d, yearLength;
        switch (order) {
            case YMD: y = n1; yearLength = l1; m = n2; d = n3; break;
            case DMY: d = n1; m = n2; y = n3; yearLength = l3; break;
            default: m = n1; d = n2; y = n3; yearLength = l3; break;
        }
        // The digits typed decide, not the value, so "0024" stays the year 24. In 2024 with a
        // window of 50 the base is 1974: 74 becomes 1974, while 73 becomes 1973, lies before the
        // base and moves to 2073. With a window of 0 the current century is taken.
        if (yearLength <= 2) {
            int currentYear, cm, cd;
            DecodeDate(Now(), currentYear, cm, cd);
            const int base = currentYear - fs_.TwoDigitYearCenturyWindow;
            y += base / 100 * 100;
            if (fs_.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
        }
        return TryEncodeDate(y, m, d, value);
    }

    bool time(TDateTime& value)
    {
        int base = mark();
        if (base >= 0) blanks();
        int hour, min = 0, sec = 0, msec = 0, len;
        if (!number(hour, len)) return false;
        // Minutes and seconds are optional, so "9" reads as 09:00 and "9 PM" as 21:00.
        if (character(fs_.TimeSeparator)) {
            if (!number(min, len)) return false;
            if (character(fs_.TimeSeparator)) {
                if (!number(sec, len)) return false;
                if (character(fs_.DecimalSeparator)) {
                    // The fraction of a second, to the millisecond.
                    const std::size_t start = pos_;
                    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
                    const std::string_view digits = s_.substr(start, pos_ - start);
                    if (digits.empty()) return false;
                    // Takes three digits, filling with zeros and ignoring the rest: "5" is 500 ms
                    // and "1239" is 123 ms.
                    for (std::size_t k = 0; k < 3; ++k)
                        msec = msec * 10 + (k < digits.size() ? digits[k] - '0' : 0);
                }
            }
        }
        if (base < 0) {
            // A mark may also follow the time, with or without blanks. When none does, the blanks
            // are given back, so the position ends at the time itself.
            const std::size_t before = pos_;
            blanks();
            base = mark();
            if (base < 0) reset(before);
        }
        if (base >= 0) {
            // With a mark the hour must be 1 to 12. Twelve counts as 0 before the base is added,
            // so 12 AM is hour 0 and 12 PM is hour 12.
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            hour += base;
        }
        return TryEncodeTime(hour, min, sec, msec, value);
    }

private:
    std::string_view s_;
    const TFormatSettings& fs_;
    std::size_t pos_ = 0;
};

bool parseDate(std::string_view s, TDateTime& value, const TFormatSettings& fs)
{
    Scanner sc(s, fs);
    sc.blanks();
    TDateTime d = 0;
    if (!sc.date(d)) return false;
    sc.blanks();
    // Text left over refuses the whole, and value is still untouched at this point.
    if (!sc.atEnd()) return false;
    value = d;
    return true;
}

bool parseTime(std::string_view s, TDateTime& value, const TFormatSettings& fs)
{
    Scanner sc(s, fs);
    sc.blanks();
    TDateTime t = 0;
    if (!sc.time(t)) return false;
    sc.blanks();
    if (!sc.atEnd()) return false;
    value = t;
    return true;
}

bool parseDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs)
{
    Scanner sc(s, fs);
    sc.blanks();
    TDateTime d = 0;
    if (sc.date(d)) {
        // A time must be set off from the date by a blank; trailing blanks without a time leave a
        // plain date.
        const bool separated = sc.blanks();
        if (sc.atEnd()) {
            value = d;
            return true;
        }
        TDateTime t = 0;
        if (!separated || !sc.time(t)) return false;
        sc.blanks();
        if (!sc.atEnd()) return false;
        value = compose(d, t);
        return true;
    }
    // No date at the start: the text is read again from its beginning as a time, since the failed
    // attempt may have moved the scanner. The result is then the fraction alone, on day 0.
    return parseTime(s, value, fs);
}

[[noreturn]] void invalid(std::string_view s, const char* what)
{
    // Quotes the text as the caller gave it, blanks included.
    throw EConvertError("'" + std::string(s) + "' is not a valid " + what);
}

}  // namespace

bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs) { return parseDate(s, value, fs); }
bool TryStrToDate(std::string_view s, TDateTime& value) { return parseDate(s, value, FormatSettings); }

TDateTime StrToDate(std::string_view s, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!parseDate(s, v, fs)) invalid(s, "date");
    return v;
}
TDateTime StrToDate(std::string_view s) { return StrToDate(s, FormatSettings); }

TDateTime StrToDateDef(std::string_view s, TDateTime def, const TFormatSettings& fs)
{
    TDateTime v = def;
    return parseDate(s, v, fs) ? v : def;
}
TDateTime StrToDateDef(std::string_view s, TDateTime def) { return StrToDateDef(s, def, FormatSettings); }

bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs) { return parseTime(s, value, fs); }
bool TryStrToTime(std::string_view s, TDateTime& value) { return parseTime(s, value, FormatSettings); }

TDateTime StrToTime(std::string_view s, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!parseTime(s, v, fs)) invalid(s, "time");
    return v;
}
TDateTime StrToTime(std::string_view s) { return StrToTime(s, FormatSettings); }

TDateTime StrToTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs)
{
    TDateTime v = def;
    return parseTime(s, v, fs) ? v : def;
}
TDateTime StrToTimeDef(std::string_view s, TDateTime def) { return StrToTimeDef(s, def, FormatSettings); }

bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs)
{
    return parseDateTime(s, value, fs);
}
bool TryStrToDateTime(std::string_view s, TDateTime& value) { return parseDateTime(s, value, FormatSettings); }

TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs)
{
    TDateTime v = 0;
    if (!parseDateTime(s, v, fs)) invalid(s, "date and time");
    return v;
}
TDateTime StrToDateTime(std::string_view s) { return StrToDateTime(s, FormatSettings); }

TDateTime StrToDateTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs)
{
    // parseDateTime assigns v after the whole text has been read, so a valid date followed by a
    // bad time still gives def.
    TDateTime v = def;
    return parseDateTime(s, v, fs) ? v : def;
}
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def)
{
    return StrToDateTimeDef(s, def, FormatSettings);
}

}  // namespace vxl::rtl
