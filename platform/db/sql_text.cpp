/*
 * Turns texts, names and numbers into pieces of SQL: the three quoting functions share one helper
 * and differ just in the quote character, and a double is checked for being finite before it is
 * formatted.
 */
#include "platform/db/sql_text.h"

#include <charconv>
#include <cmath>

#include "platform/db/db_error.h"

namespace vxl::db {

namespace {

std::string Quoted(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char c : text) {
        out += c;
        // A doubled quote reads back as one character of the text: it's becomes 'it''s'.
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

}  // namespace

std::string QuotedSQLText(std::string_view text) { return Quoted(text, '"'); }
std::string QuotedSQLStr(std::string_view text) { return Quoted(text, '\''); }
std::string QuotedSQLName(std::string_view name) { return Quoted(name, '`'); }

double RequireFinite(double value, std::string_view what) {
    if (!std::isfinite(value))
        throw EDatabaseError("Invalid number for " + std::string(what) + ": not a finite value");
    return value;
}

std::string SQLNumber(double value) {
    RequireFinite(value, "an SQL statement");
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    // 3.0 comes out of to_chars as 3 and leaves as 3.0.
    std::string s(buf, p);
    // A text without '.', 'e' or "inf" reads back as an integer; keep it a real.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string SQLInteger(std::int64_t value) { return std::to_string(value); }

}  // namespace vxl::db
