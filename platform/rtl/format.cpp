/*
 * Expands a format string with % specifiers into text, taking values from a list of typed
 * arguments. A single cursor moves through the string: plain characters are copied, and each
 * specifier is parsed, converted and padded before the scan goes on. A second cursor, into the
 * arguments, is shared by '*' widths, '*' precisions and the values themselves, so the order in
 * which they are read decides which argument each one gets. A malformed specifier, an argument of
 * the wrong kind or a missing argument raises EConvertError, and no partial text is returned.
 */
#include "platform/rtl/format.h"

#include <optional>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_float.h"

namespace vxl::rtl {

namespace {

// Widths and precisions beyond this are taken for a broken format string.
constexpr long long kMaxWidth = 1000000;

// Holds one formatting pass. It keeps a view and references, not copies, so the format text,
// arguments and settings must outlive it; Format uses it as a temporary within one expression.
class Formatter {
public:
    Formatter(std::string_view fmt, const std::vector<TFormatArg>& args, const TFormatSettings& fs)
        : fmt_(fmt), args_(args), fs_(fs)
    {
    }

    std::string run()
    {
        std::string out;
        while (pos_ < fmt_.size()) {
            const char c = fmt_[pos_++];
            if (c != '%') {
                out += c;
                continue;
            }
            // "%%" gives one percent sign and takes no argument. A lone '%' at the end goes on to
            // specifier(), which raises.
            if (pos_ < fmt_.size() && fmt_[pos_] == '%') {
                out += '%';
                ++pos_;
                continue;
            }
            out += specifier();
        }
        return out;
    }

private:
    [[noreturn]] void invalid() const
    {
        throw EConvertError("Format '" + std::string(fmt_) + "' invalid or incompatible with argument");
    }

    // The bounds check sits here because an explicit index is stored unchecked and may point past
    // the list.
    const TFormatArg& nextArg()
    {
        if (argIndex_ >= args_.size())
            throw EConvertError("No argument for format '" + std::string(fmt_) + "'");
        return args_[argIndex_++];
    }

    bool atDigit() const { return pos_ < fmt_.size() && fmt_[pos_] >= '0' && fmt_[pos_] <= '9'; }

    // A number of the specifier, or '*' taking the next integer argument.
    // Returns false when there is neither.
    bool number(long long& n)
    {
        if (pos_ < fmt_.size() && fmt_[pos_] == '*') {
            ++pos_;
            const std::int64_t* v = nextArg().integer();
            if (!v) invalid();
            // Limiting both signs keeps the later negation of a width in range.
            if (*v > kMaxWidth || *v < -kMaxWidth) invalid();
            n = *v;
            return true;
        }
        if (!atDigit()) return false;
        n = 0;
        while (atDigit()) {
            n = n * 10 + (fmt_[pos_++] - '0');
            // Checked after each digit, so n is at most kMaxWidth before the next multiplication
            // and cannot overflow however long the digit run is.
            if (n > kMaxWidth) invalid();
        }
        return true;
    }

    // Reads index, '-', width, precision and type in that order. "%1:-8.3f" selects argument 1
    // (counted from 0), aligns left in 8 columns and passes precision 3.
    std::string specifier()
    {
        std::optional<long long> width;
        long long precision = -1;
        bool left = false;

        long long n = 0;
        // The first number is ambiguous until the next character is seen: with ':' it is an
        // argument index, otherwise it is the width.
        if (number(n)) {
            if (pos_ < fmt_.size() && fmt_[pos_] == ':') {
                ++pos_;
                if (n < 0) invalid();
                // Moves the shared cursor for good: after "%1:s" a plain "%s" takes argument 2.
                argIndex_ = static_cast<std::size_t>(n);
            } else {
                width = n;
            }
        }
        if (!width) {
            if (pos_ < fmt_.size() && fmt_[pos_] == '-') {
                left = true;
                ++pos_;
            }
            if (number(n)) width = n;
        }
        // Only '*' can give a negative width: -6 means left-aligned in 6 columns.
        if (width && *width < 0) {
            left = true;
            width = -*width;
        }
        if (pos_ < fmt_.size() && fmt_[pos_] == '.') {
            ++pos_;
            // A dot without a number means precision 0, which differs from no dot at all (-1, the
            // type's default). A negative '*' precision counts as no dot.
            if (!number(precision)) precision = 0;
            if (precision < 0) precision = -1;
        }
        if (pos_ >= fmt_.size()) invalid();
        const char type = fmt_[pos_++];

        // Must follow the width and precision, since their '*' arguments come before the value in
        // the list.
        std::string s = convert(type, precision);
        // Width is a minimum; longer text is never cut.
        if (width && *width > static_cast<long long>(s.size())) {
            const std::string pad(static_cast<std::size_t>(*width) - s.size(), ' ');
            s = left ? s + pad : pad + s;
        }
        return s;
    }

    std::string convert(char type, long long precision)
    {
        switch (type) {
            case 'd': case 'D': case 'u': case 'U': {
                const TFormatArg& a = nextArg();
                const std::int64_t* v = a.integer();
                if (!v) invalid();
                std::string digits;
                bool negative = false;
                if (type == 'd' || type == 'D' || *v >= 0) {
                    negative = *v < 0;
                    // Negating as unsigned also handles the lowest 64-bit value, whose magnitude
                    // does not fit in a signed one.
                    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(*v)
                                                       : static_cast<std::uint64_t>(*v);
                    digits = std::to_string(mag);
                } else {
                    // For 'u', a negative value is read as its unsigned bit pattern: -1 gives
                    // 4294967295, or 18446744073709551615 when the argument is wide.
                    digits = a.wide() ? std::to_string(static_cast<std::uint64_t>(*v))
                                      : std::to_string(static_cast<std::uint32_t>(*v));
                }
                // Zeros go in before the sign is added, so -5 with "%.3d" gives "-005".
                if (precision > static_cast<long long>(digits.size()))
                    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
                return negative ? "-" + digits : digits;
            }
            case 'x': case 'X': {
                const TFormatArg& a = nextArg();
                const std::int64_t* v = a.integer();
                if (!v) invalid();
                const int digits = precision < 0 ? 0 : static_cast<int>(precision);
                return a.wide() ? IntToHex(*v, digits) : IntToHex(static_cast<std::int32_t>(*v), digits);
            }
            case 'p': case 'P': {
                const std::int64_t* v = nextArg().integer();
                if (!v) invalid();
                return IntToHex(*v, 16);
            }
            case 'e': case 'E':
                return FloatToStrF(floatArg(), TFloatFormat::ffExponent,
                                   precision < 0 ? 15 : static_cast<int>(precision), 3, fs_);
            case 'f': case 'F':
                return FloatToStrF(floatArg(), TFloatFormat::ffFixed, 15,
                                   precision < 0 ? 2 : static_cast<int>(precision), fs_);
            case 'g': case 'G':
                return FloatToStrF(floatArg(), TFloatFormat::ffGeneral,
                                   precision < 0 ? 15 : static_cast<int>(precision), 0, fs_);
            case 'n': case 'N':
                return FloatToStrF(floatArg(), TFloatFormat::ffNumber, 15,
                                   precision < 0 ? 2 : static_cast<int>(precision), fs_);
            case 'm': case 'M':
                return FloatToStrF(floatArg(), TFloatFormat::ffCurrency, 15,
                                   precision < 0 ? fs_.CurrencyDecimals : static_cast<int>(precision),
                                   fs_);
            case 's': case 'S': {
                const std::string* t = nextArg().text();
                if (!t) invalid();
                // For text the precision is a maximum length: "%.2s" of "abc" gives "ab".
                if (precision >= 0 && precision < static_cast<long long>(t->size()))
                    return t->substr(0, static_cast<std::size_t>(precision));
                return *t;
            }
            default:
                invalid();
        }
    }

    double floatArg()
    {
        const double* v = nextArg().floating();
        if (!v) invalid();
        return *v;
    }

    std::string_view fmt_;
    const std::vector<TFormatArg>& args_;
    const TFormatSettings& fs_;
    std::size_t pos_ = 0;
    std::size_t argIndex_ = 0;
};

}  // namespace

std::string Format(std::string_view fmt, const std::vector<TFormatArg>& args,
                   const TFormatSettings& fs)
{
    return Formatter(fmt, args, fs).run();
}

// Formats with the shared FormatSettings as they stand at the call.
std::string Format(std::string_view fmt, const std::vector<TFormatArg>& args)
{
    return Format(fmt, args, FormatSettings);
}

}  // namespace vxl::rtl
