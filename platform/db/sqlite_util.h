#pragma once
// Helpers of the database layer's own sources; not for callers of the layer.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/value.h"

namespace vxl::db::detail {

// Raises EDatabaseError when an SQL text holds a NUL character (SQLite would
// silently stop reading the text there).
void CheckNoNul(std::string_view sql);
// Binds v to the statement's marker. Borrowed, a text or blob is not copied:
// v must then stay as it is until the statement has run and its bindings
// are cleared (a long text is then copied once, into the row, not twice).
int BindValue(sqlite3_stmt* stmt, int index, const TValue& v, bool borrowed = false);
TValue ColumnValue(sqlite3_stmt* stmt, int col);
// Parameter names of an SQL text in order of first appearance, without the
// ':' or '@'; "" for each '?'. Quoted texts, quoted names and comments are skipped.
std::vector<std::string> ScanParamNames(std::string_view sql);
// "A; B;;C" -> {"A", "B", "C"}
std::vector<std::string> SplitFieldList(std::string_view names);

// Finalizes a statement when it goes out of scope.
struct TStmtGuard {
    sqlite3_stmt* stmt = nullptr;
    TStmtGuard() = default;
    TStmtGuard(const TStmtGuard&) = delete;
    TStmtGuard& operator=(const TStmtGuard&) = delete;
    ~TStmtGuard() { sqlite3_finalize(stmt); }
};

}  // namespace vxl::db::detail
