#include <sqlite3.h>

#include <algorithm>

#include "platform/db/sql_text.h"
#include "platform/db/sqlite_util.h"
#include "platform/db/table.h"

namespace vxl::db {

namespace {

// The text with the LIKE wildcards and the escape character itself escaped
// by '\', so that it matches only itself.
std::string EscapedForLike(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_') s += '\\';
        s += c;
    }
    return s;
}

}  // namespace

std::string TTable::LocateClause(const TLocateCondition& condition, std::vector<TValue>& binds) const {
    const std::string field = QuotedSQLName(FieldByName(condition.Field).FieldName());
    const bool text = condition.Value.IfText() != nullptr;
    switch (condition.Operator) {
    case TLocateOperator::loEqual:
    case TLocateOperator::loGreaterOrEqual:
        binds.push_back(condition.Value);
        return field + (condition.Operator == TLocateOperator::loEqual ? " = ?" : " >= ?") +
               (text && condition.IgnoreCase ? " COLLATE NOCASE" : "");
    case TLocateOperator::loContains:
        if (condition.IgnoreCase) {
            // LIKE compares ASCII letters without regard to case.
            binds.emplace_back("%" + EscapedForLike(condition.Value.AsString()) + "%");
            return field + " LIKE ? ESCAPE '\\'";
        }
        binds.emplace_back(condition.Value.AsString());
        return "instr(" + field + ", ?) > 0";
    }
    Fail("Unknown locate operator");
}

std::vector<std::int64_t> TTable::SelectRowIds(const std::string& sql, const std::vector<TValue>& binds) {
    TConnection& cn = OpenConnection();
    detail::TStmtGuard g;
    int rc = sqlite3_prepare_v2(cn.Handle(), sql.c_str(), int(sql.size()), &g.stmt, nullptr);
    if (rc != SQLITE_OK) cn.RaiseError(rc);
    for (std::size_t i = 0; i < binds.size(); ++i)
        if ((rc = detail::BindValue(g.stmt, int(i + 1), binds[i])) != SQLITE_OK) cn.RaiseError(rc);
    std::vector<std::int64_t> ids;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(g.stmt, 0));
    if (rc != SQLITE_DONE) cn.RaiseError(rc);
    return ids;
}

bool TTable::Locate(const TLocateCondition& condition, TLocateFrom from) {
    CheckActive();
    CheckBrowseMode();
    std::vector<TValue> binds;
    std::string where = Filter(binds);
    where += (where.empty() ? " WHERE (" : " AND (") + LocateClause(condition, binds) + ")";
    const std::string select = "SELECT rowid FROM " + QuotedSQLName(tableName_) + where;

    int found = -1;
    if (from == TLocateFrom::lfTop) {
        const std::vector<std::int64_t> first = SelectRowIds(select + OrderBy() + " LIMIT 1", binds);
        if (first.empty()) return false;
        found = DoFindBookmark(first.front());
        if (found < 0) {  // added by another statement since the rows were read
            LoadIds();
            found = DoFindBookmark(first.front());
        }
    } else {
        // The matching rows, then the first of them met walking the order
        // away from the current row.
        const std::vector<std::int64_t> hits = SelectRowIds(select + " ORDER BY rowid", binds);
        const auto hit = [&](int p) { return std::binary_search(hits.begin(), hits.end(), ids_[std::size_t(p)]); };
        const int n = int(ids_.size());
        const int here = CurrentPos();
        if (from == TLocateFrom::lfForward) {
            for (int p = here < 0 ? 0 : here + 1; p < n && found < 0; ++p)
                if (hit(p)) found = p;
        } else {
            for (int p = here - 1; p >= 0 && found < 0; --p)
                if (hit(p)) found = p;
        }
    }
    if (found < 0) return false;
    ResyncAfterReload(found);
    return true;
}

}  // namespace vxl::db
