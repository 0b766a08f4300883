#pragma once
// The one place where values become SQL text. The program builds many of its
// statements as text; every text value goes through QuotedSQLText or
// QuotedSQLStr, every identifier through QuotedSQLName and every number
// through SQLNumber / SQLInteger, so that no value can change a statement.
//
// Double-quoted texts ("...") are what the program writes in VALUES lists.
// SQLite reads a double-quoted word as a text only where it names no column:
// inside a WHERE clause "Name" means the column Name. Where a text is
// compared with a column, use QuotedSQLStr ('...') or a bound parameter.
#include <cstdint>
#include <string>
#include <string_view>

namespace vxl::db {

// "text" with every '"' doubled.
std::string QuotedSQLText(std::string_view text);
// 'text' with every '\'' doubled.
std::string QuotedSQLStr(std::string_view text);
// `name` with every '`' doubled.
std::string QuotedSQLName(std::string_view name);

// A finite double as an SQL number literal, in the shortest form that reads
// back as the same double; NaN and infinities raise EDatabaseError.
std::string SQLNumber(double value);
std::string SQLInteger(std::int64_t value);
// Raises EDatabaseError naming what when value is NaN or infinite; returns
// value otherwise. For callers that format numbers by their own masks.
double RequireFinite(double value, std::string_view what);

}  // namespace vxl::db
