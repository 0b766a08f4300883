/*
 * Carries values between TValue and SQLite statements and takes apart the small texts the layer
 * works with. BindValue and ColumnValue are the two directions of one mapping between value kinds
 * and SQLite's storage classes. ScanParamNames walks an SQL text once from left to right and
 * decides at each step whether a quoted part, a comment or a marker starts there.
 */
#include "platform/db/sqlite_util.h"

#include "platform/db/db_error.h"
#include "platform/rtl/text.h"

namespace vxl::db::detail {

void CheckNoNul(std::string_view sql) {
    if (sql.find('\0') != std::string_view::npos)
        throw EDatabaseError("The SQL text holds a NUL character");
}

int BindValue(sqlite3_stmt* stmt, int index, const TValue& v, bool borrowed) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the bind call returns, so v may change
    // or go afterwards; SQLITE_STATIC just keeps the pointer.
    const sqlite3_destructor_type keep = borrowed ? SQLITE_STATIC : SQLITE_TRANSIENT;
    switch (v.GetKind()) {
    case TValue::Kind::Null: return sqlite3_bind_null(stmt, index);
    case TValue::Kind::Integer: return sqlite3_bind_int64(stmt, index, *v.IfInteger());
    case TValue::Kind::Float: return sqlite3_bind_double(stmt, index, *v.IfFloat());
    case TValue::Kind::Text: {
        const std::string& s = *v.IfText();
        return sqlite3_bind_text64(stmt, index, s.data(), s.size(), keep, SQLITE_UTF8);
    }
    case TValue::Kind::Blob: {
        // SQLite binds a null pointer as NULL, and data() of an empty vector may be null, hence
        // the address of a real byte with length 0.
        const TBytes& b = *v.IfBlob();
        // A zero-length blob still binds as a blob, not as a null.
        static const std::uint8_t empty = 0;
        return sqlite3_bind_blob64(stmt, index, b.empty() ? &empty : b.data(), b.size(), keep);
    }
    }
    return SQLITE_MISUSE;
}

TValue ColumnValue(sqlite3_stmt* stmt, int col) {
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return TValue(std::int64_t(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT: return TValue(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: {
        // The length is asked for after this call, which may convert the value to UTF-8 and so
        // change its byte count.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return TValue(std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt, col))));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, col));
        const int n = sqlite3_column_bytes(stmt, col);
        return TValue(p ? TBytes(p, p + n) : TBytes());
    }
    default: return TValue();
    }
}

namespace {

bool IsNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
           u >= 0x80;
}

}  // namespace

std::vector<std::string> ScanParamNames(std::string_view sql) {
    std::vector<std::string> names;
    auto addNamed = [&](std::string name) {
        for (const auto& n : names)
            if (!n.empty() && rtl::SameText(n, name)) return;
        names.push_back(std::move(name));
    };
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    // 'it''s :x' is one quoted text: the doubled quote is stepped over as a pair,
                    // and :x is not taken for a marker. Square brackets know no such doubling.
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        i += 2;  // doubled quote inside
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote; for an unclosed one i becomes n + 1, which ends the
            // outer loop as well.
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t e = sql.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
        } else if (c == '?') {
            names.emplace_back();
            ++i;
            while (i < n && sql[i] >= '0' && sql[i] <= '9') ++i;
        } else if ((c == ':' || c == '@') && i + 1 < n && IsNameChar(sql[i + 1])) {
            std::size_t e = i + 1;
            while (e < n && IsNameChar(sql[e])) ++e;
            addNamed(std::string(sql.substr(i + 1, e - i - 1)));
            i = e;
        } else {
            ++i;
        }
    }
    return names;
}

std::vector<std::string> SplitFieldList(std::string_view names) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // With <= a list that is empty or ends in ';' takes one last pass with an empty part, which is
    // dropped; start then becomes size + 1 and the loop ends.
    while (start <= names.size()) {
        std::size_t e = names.find(';', start);
        if (e == std::string_view::npos) e = names.size();
        std::string part = rtl::Trim(names.substr(start, e - start));
        if (!part.empty()) out.push_back(std::move(part));
        start = e + 1;
    }
    return out;
}

}  // namespace vxl::db::detail
