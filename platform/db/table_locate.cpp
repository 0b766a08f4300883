/*
 * Finds a row by letting SQLite search. Locate joins Filter, LocateClause and, when it starts from
 * the current row, Beyond into one SELECT of a single rowid, which FoundPosition turns into a
 * position. The '?' marks take their values in the order of binds, so each piece of SQL must be
 * appended in the same order as its values.
 */
#include "platform/db/sql_text.h"
#include "platform/db/table.h"

namespace vxl::db {

namespace {

// The text with the LIKE wildcards and the escape character itself escaped
// by '\', so that it matches only itself.
std::string EscapedForLike(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    for (char c : text) {
        // The text 50%_a becomes 50\%\_a.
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
        // instr takes the text literally and minds case, so nothing is escaped here.
        binds.emplace_back(condition.Value.AsString());
        return "instr(" + field + ", ?) > 0";
    }
    Fail("Unknown locate operator");
}

bool TTable::Locate(const TLocateCondition& condition, TLocateFrom from) {
    CheckActive();
    // A post counts the rows again, so it has to come before the position is taken.
    CheckBrowseMode();
    std::vector<TValue> binds;
    std::string where = Filter(binds);
    where += (where.empty() ? " WHERE (" : " AND (") + LocateClause(condition, binds) + ")";
    const int here = CurrentPos();
    bool reversed = false;
    // Without a current row nothing lies before it; a forward search goes on and starts from the
    // top.
    if (from == TLocateFrom::lfBackward && here < 0) return false;
    if (from != TLocateFrom::lfTop && here >= 0) {
        // Only the rows beyond the current one, the nearest first.
        const std::int64_t rowid = RowIdAt(here);
        std::vector<TValue> key;
        if (!ReadKey(rowid, false, key))  // gone meanwhile: its values as read
            for (const std::string& c : order_.columns) key.push_back(FieldByName(c).Value());
        // Going backward the order is turned round, so LIMIT 1 gives the nearest earlier row and
        // not the first of the table.
        reversed = from == TLocateFrom::lfBackward;
        where += " AND " + Beyond(!reversed, key, rowid, binds);
    }
    const std::vector<std::int64_t> hit =
        SelectRowIds("SELECT rowid FROM " + QuotedSQLName(tableName_) + where + OrderBy(reversed) + " LIMIT 1", binds);
    const int found = hit.empty() ? -1 : FoundPosition(hit.front());
    if (found < 0) return false;
    MoveToRow(found);
    return true;
}

}  // namespace vxl::db
