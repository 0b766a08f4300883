#pragma once
// Tables compared value by value with golden rows: one file per table in
// tests/fixtures/golden/<kind>/<table>.tsv, the column names, then one line
// per row with each value as SQLite's quote() gives it, tab-separated and
// escaped. Run a test with VXL_WRITE_GOLDEN=1 to rewrite the files after an
// intended change (and read the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"

namespace vxl::testing {

// The rows of a query on cn, each value as a text (a null as "NULL").
inline std::vector<std::vector<std::string>> RowTexts(db::TConnection& cn, const std::string& sql)
{
    db::TQuery q(&cn);
    q.SQL().Add(sql);
    q.Open();
    std::vector<std::vector<std::string>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row.push_back(q.Fields(i).IsNull() ? "NULL" : q.Fields(i).AsString());
        rows.push_back(std::move(row));
    }
    q.Close();
    return rows;
}

// Every row of a table, each value as SQLite's quote() gives it, ordered
// by the key columns.
inline std::vector<std::vector<std::string>> QuotedRows(db::TConnection& cn, const std::string& table,
                                                        const std::string& orderBy)
{
    std::vector<std::string> cols;
    for (const auto& c : cn.GetColumns(table)) cols.push_back(c.name);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < cols.size(); ++i) sql += (i ? ", quote(\"" : "quote(\"") + cols[i] + "\")";
    sql += " FROM \"" + table + "\" ORDER BY " + orderBy;
    return RowTexts(cn, sql);
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Escape(const std::string& v)
{
    std::string out;
    for (char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

inline std::string GoldenPath(const std::string& kind, const std::string& table)
{
    return std::string(VXL_FIXTURES_DIR) + "/golden/" + kind + "/" + table + ".tsv";
}

// One table as golden text: the column names, then one line per row with
// each value as SQLite's quote() gives it, tab-separated and escaped.
inline std::vector<std::string> TableAsGolden(db::TConnection& cn, const std::string& table, const std::string& order)
{
    std::vector<std::string> lines;
    std::string head;
    for (const auto& c : cn.GetColumns(table)) head += (head.empty() ? "" : "\t") + c.name;
    lines.push_back(head);
    for (const auto& row : QuotedRows(cn, table, order)) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "\t" : "") + Escape(row[i]);
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find('\t', start);
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

inline void ExpectTableMatchesGolden(db::TConnection& cn, const std::string& kind, const std::string& table,
                                     const std::string& order)
{
    const std::vector<std::string> actual = TableAsGolden(cn, table, order);
    if (std::getenv("VXL_WRITE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(GoldenPath(kind, table)).parent_path());
        std::ofstream out(GoldenPath(kind, table), std::ios::binary);
        for (const auto& l : actual) out << l << '\n';
        return;
    }
    const std::vector<std::string> golden = SplitLines(ReadWholeFile(GoldenPath(kind, table)));
    ASSERT_FALSE(golden.empty()) << GoldenPath(kind, table);
    ASSERT_EQ(actual.size(), golden.size()) << table << ": row count";
    const std::vector<std::string> cols = SplitTabs(golden[0]);
    EXPECT_EQ(actual[0], golden[0]) << table << ": columns";
    for (std::size_t r = 1; r < golden.size(); ++r) {
        const std::vector<std::string> want = SplitTabs(golden[r]);
        const std::vector<std::string> got = SplitTabs(actual[r]);
        ASSERT_EQ(got.size(), want.size()) << table << " row " << r;
        for (std::size_t c = 0; c < want.size(); ++c)
            EXPECT_EQ(got[c], want[c]) << table << " row " << r << " column " << cols[c];
    }
}

}  // namespace vxl::testing
