/*
 * Runs SQL text through SQLite, either as a batch for its effects (ExecSQL) or as one statement
 * whose whole result is copied into rows_ (DoOpen), so moving through records needs no further
 * step of the statement. Parameters are scanned from the text on first use and can be set before
 * anything is prepared. Prepared statements outlive Close and are reused while the text and
 * connection stay the same; BindMap remembers which parameter feeds which marker. A change of text
 * drops rows, statements and parameters together.
 */
#include "platform/db/query.h"

#include <sqlite3.h>

#include "platform/db/sqlite_util.h"
#include "platform/rtl/text.h"

namespace vxl::db {

// ---------------------------------------------------------------- TSQLStrings

void TSQLStrings::Add(std::string_view line) {
    lines_.emplace_back(line);
    if (OnChange) OnChange();
}

void TSQLStrings::Clear() {
    lines_.clear();
    if (OnChange) OnChange();
}

std::string TSQLStrings::Text() const {
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.size() + 1;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void TSQLStrings::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    // A lone CR, a lone LF and a CR LF pair each end one line: in "a\r\nb" the break is found at
    // 1, the pair moves e to 2, and the next line starts at 3. A final line break adds no empty
    // line.
    while (start < text.size()) {
        std::size_t e = text.find_first_of("\r\n", start);
        if (e == std::string_view::npos) e = text.size();
        lines_.emplace_back(text.substr(start, e - start));
        if (e + 1 < text.size() && text[e] == '\r' && text[e + 1] == '\n') ++e;
        start = e + 1;
    }
    if (OnChange) OnChange();
}

// ---------------------------------------------------------------- TQuery

TQuery::TQuery() {
    sql_.OnChange = [this] { SQLChanged(); };
}

TQuery::~TQuery() {
    // Close runs here, while the overrides of TQuery still apply; in a base destructor they no
    // longer would.
    Close();
    Unprepare();
}

void TQuery::SQLChanged() {
    Close();
    Unprepare();
    params_.clear();
    unnamed_.clear();
    paramsValid_ = false;
}

// The TParam objects are held by unique_ptr, so the pointers in unnamed_ stay good until params_
// is cleared; both lists are therefore always cleared together.
void TQuery::EnsureParams() {
    if (paramsValid_) return;
    params_.clear();
    unnamed_.clear();
    for (std::string& name : detail::ScanParamNames(sql_.Text())) params_.push_back(std::make_unique<TParam>(std::move(name)));
    // Positional markers take the unnamed parameters in order.
    for (const auto& q : params_)
        if (q->Name().empty()) unnamed_.push_back(q.get());
    paramsValid_ = true;
}

int TQuery::ParamCount() {
    EnsureParams();
    return int(params_.size());
}

TParam& TQuery::Params(int index) {
    EnsureParams();
    if (index < 0 || index >= int(params_.size())) Fail("Parameter index out of range: " + std::to_string(index));
    return *params_[std::size_t(index)];
}

// Names are unique (the scan keeps one parameter per name). Callers mostly
// set the parameters in the order of the text, so the search starts after
// the one found last.
TParam* TQuery::FindParam(std::string_view name) {
    EnsureParams();
    const std::size_t n = params_.size();
    if (n == 0) return nullptr;
    // The usual case, per row of a prepared insert: the next parameter,
    // spelt as in the text.
    if (findHint_ >= n) findHint_ = 0;
    if (params_[findHint_]->Name() == name && !name.empty()) return params_[findHint_++].get();
    // Searches once round from the hint: with three parameters and a hint of 2 it visits 2, 0, 1.
    // Unnamed parameters are skipped, as they are reached only by position.
    for (std::size_t k = 0, i = findHint_; k < n; ++k, i = i + 1 == n ? 0 : i + 1) {
        const std::string& p = params_[i]->Name();
        if (!p.empty() && rtl::SameText(p, name)) {
            findHint_ = i + 1;
            return params_[i].get();
        }
    }
    return nullptr;
}

TParam& TQuery::ParamByName(std::string_view name) {
    TParam* p = FindParam(name);
    if (!p) Fail("Parameter '" + std::string(name) + "' not found");
    return *p;
}

// bindMaps_ runs parallel to stmts_, so the two are emptied together. A null preparedOn_ makes the
// next ExecSQL or DoOpen prepare anew.
void TQuery::Unprepare() {
    for (sqlite3_stmt* s : stmts_) sqlite3_finalize(s);
    stmts_.clear();
    bindMaps_.clear();
    preparedOn_ = nullptr;
}

void TQuery::ConnectionClosing() {
    // Statements belong to the connection's handle, so they are finalized while it is still open.
    Close();
    Unprepare();
}

const std::vector<int>& TQuery::BindMap(std::size_t stmtIndex) {
    if (bindMaps_.size() < stmts_.size()) bindMaps_.resize(stmts_.size());
    std::vector<int>& map = bindMaps_[stmtIndex];
    sqlite3_stmt* stmt = stmts_[stmtIndex];
    const int n = sqlite3_bind_parameter_count(stmt);
    // A map of full length has been built already; a statement without markers matches at once
    // with an empty map.
    if (int(map.size()) == n) return map;
    map.assign(std::size_t(n), kNoParam);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw) {
            map[std::size_t(i - 1)] = kPositional;
        } else if (raw[0] == ':' || raw[0] == '@') {
            // The prefix is skipped and case ignored, so :x, @x and :X, separate markers to
            // SQLite, share one parameter. Markers with another prefix, such as $x or ?1, keep
            // kNoParam, and BindParams raises for them.
            if (const TParam* p = FindParam(raw + 1))
                for (std::size_t k = 0; k < params_.size(); ++k)
                    if (params_[k].get() == p) map[std::size_t(i - 1)] = int(k);
        }
    }
    return map;
}

namespace {

// Ends a run of a statement: it is reset, and its bindings (borrowed from
// the parameters) are cleared, so no parameter is read after the run.
void EndRun(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

}  // namespace

// The markers are matched to the parameters once per prepared statement
// (BindMap); each run only binds the values.
void TQuery::BindParams(TConnection& cn, std::size_t stmtIndex, int& positional) {
    // Every marker is bound on every run, so no old value can stay behind.
    sqlite3_stmt* stmt = stmts_[stmtIndex];
    const std::vector<int>& map = BindMap(stmtIndex);
    const std::vector<TParam*>& unnamed = unnamed_;
    for (int i = 1; i <= int(map.size()); ++i) {
        const int m = map[std::size_t(i - 1)];
        TParam* p = nullptr;
        if (m >= 0) {
            p = params_[std::size_t(m)].get();
        } else if (m == kPositional) {
            // The count is the caller's and runs on across the statements of a batch: if the first
            // has two plain ? markers, the first one in the second statement takes unnamed[2]. It
            // advances even when no parameter is left, so the message below names that marker
            // "?3".
            if (std::size_t(positional) < unnamed.size()) p = unnamed[std::size_t(positional)];
            ++positional;
        }
        if (!p || !p->Bound()) {
            // Markers before this one may already be bound to borrowed values, so they are
            // released before raising.
            sqlite3_clear_bindings(stmt);
            const char* raw = sqlite3_bind_parameter_name(stmt, i);
            const std::string label = raw ? std::string(raw) : "?" + std::to_string(positional);
            if (!p) Fail("Parameter '" + label + "' not found");
            Fail("Parameter '" + (p->Name().empty() ? label : p->Name()) + "' has no value");
        }
        // The parameters stay as they are while the statement runs, and
        // every run ends by clearing the bindings (EndRun).
        const int rc = detail::BindValue(stmt, i, p->Value(), true);
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(stmt);
            cn.RaiseError(rc);
        }
    }
}

void TQuery::ExecSQL() {
    Close();
    TConnection& cn = OpenConnection();
    EnsureParams();
    if (preparedOn_ != &cn) Unprepare();
    rowsAffected_ = 0;
    sqlite3* db = cn.Handle();
    int positional = 0;
    auto run = [&](std::size_t index) {
        sqlite3_stmt* stmt = stmts_[index];
        BindParams(cn, index, positional);
        // The difference in the running total counts only this statement's changes, those made by
        // triggers included. A statement that changes no rows adds 0, where sqlite3_changes would
        // still report an earlier one.
        const std::int64_t before = sqlite3_total_changes64(db);
        int rc;
        // Result rows are stepped over and discarded, since the statement has finished only when
        // stepping returns something other than a row.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        rowsAffected_ += sqlite3_total_changes64(db) - before;
        EndRun(stmt);  // the message stays with the connection
        if (rc != SQLITE_DONE) cn.RaiseError(rc);
    };
    if (preparedOn_) {
        for (std::size_t i = 0; i < stmts_.size(); ++i) run(i);
        return;
    }
    // First run: prepare each statement just before it runs, as a batch
    // does, so that a statement may use what an earlier one created.
    const std::string text = sql_.Text();
    detail::CheckNoNul(text);
    const char* p = text.data();
    const char* end = p + text.size();
    try {
        while (p < end) {
            sqlite3_stmt* stmt = nullptr;
            const char* tail = nullptr;
            const int rc = sqlite3_prepare_v2(db, p, int(end - p), &stmt, &tail);
            if (rc != SQLITE_OK) cn.RaiseError(rc);
            // A stretch of only blanks or comments prepares to a null statement and is passed
            // over. A real one is stored before it runs, so the catch below finalizes it if the
            // run raises.
            if (stmt) {
                stmts_.push_back(stmt);
                run(stmts_.size() - 1);
            }
            if (!tail || tail == p) break;
            p = tail;
        }
    } catch (...) {
        Unprepare();
        throw;
    }
    // Set only once the whole text has run; after a failure the next call starts again from the
    // first statement.
    preparedOn_ = &cn;
}

std::vector<TDataSet::TFieldDef> TQuery::DoOpen() {
    TConnection& cn = OpenConnection();
    EnsureParams();
    // Reopening with new parameter values reuses the statement. One left by ExecSQL serves as
    // well, if it was the only one in the text.
    if (preparedOn_ != &cn || stmts_.size() != 1) {
        Unprepare();
        const std::string text = sql_.Text();
        detail::CheckNoNul(text);
        sqlite3* db = cn.Handle();
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, text.data(), int(text.size()), &stmt, &tail);
        if (rc != SQLITE_OK) cn.RaiseError(rc);
        if (!stmt) Fail("The SQL text holds no statement");
        stmts_.push_back(stmt);
        preparedOn_ = &cn;
        const char* end = text.data() + text.size();
        // Whatever follows the first statement is compiled but never run. Blanks, comments and
        // stray semicolons give a null statement and pass; a second statement or a syntax error is
        // refused.
        while (tail && tail < end) {
            sqlite3_stmt* next = nullptr;
            const char* nextTail = nullptr;
            rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &nextTail);
            sqlite3_finalize(next);
            if (rc != SQLITE_OK || next) {
                Unprepare();
                Fail("Open takes a text of one statement; use ExecSQL for several");
            }
            if (nextTail == tail) break;
            tail = nextTail;
        }
    }
    sqlite3_stmt* stmt = stmts_.front();
    const int cols = sqlite3_column_count(stmt);
    // Refused before the first step, so an INSERT or UPDATE without RETURNING given to Open
    // changes nothing.
    if (cols == 0) Fail("The statement returns no rows; use ExecSQL");
    std::vector<TFieldDef> defs;
    for (int c = 0; c < cols; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        // SQLite gives a declared type only for a result column taken straight from a table
        // column; for an expression it is null, and the type is then derived from "".
        const char* decl = sqlite3_column_decltype(stmt, c);
        TFieldDef d;
        d.name = name ? name : "";
        d.declaredType = decl ? decl : "";
        d.type = FieldTypeOfDeclaredType(d.declaredType);
        defs.push_back(std::move(d));
    }
    ReadRows(cn);
    return defs;
}

void TQuery::ReadRows(TConnection& cn) {
    sqlite3_stmt* stmt = stmts_.front();
    const int cols = sqlite3_column_count(stmt);
    int positional = 0;
    BindParams(cn, 0, positional);
    // Rows gather in a local list and replace rows_ only after a complete read, so a failed
    // refresh leaves the previous rows in place.
    std::vector<std::vector<TValue>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<TValue> row;
        row.reserve(std::size_t(cols));
        for (int c = 0; c < cols; ++c) row.push_back(detail::ColumnValue(stmt, c));
        rows.push_back(std::move(row));
    }
    EndRun(stmt);  // ends the read
    if (rc != SQLITE_DONE) cn.RaiseError(rc);
    rows_ = std::move(rows);
}

void TQuery::DoClose() { rows_.clear(); }

void TQuery::DoLoadRecord(int pos, std::vector<TValue>& values) const {
    const auto& row = rows_.at(std::size_t(pos));
    for (std::size_t i = 0; i < values.size() && i < row.size(); ++i) values[i] = row[i];
}

// A bookmark here is the row number counted from 1: with three rows, 3 gives position 2, while 0
// and 4 give -1.
int TQuery::DoFindBookmark(TBookmark b) const { return b >= 1 && b <= TBookmark(rows_.size()) ? int(b - 1) : -1; }

// Runs the prepared statement again with the parameters' present values. The fields were built
// from that statement, so if it is gone the query has to be opened anew.
int TQuery::DoRefresh(TBookmark keep) {
    TConnection& cn = OpenConnection();
    if (preparedOn_ != &cn || stmts_.size() != 1) Fail("The query must be reopened");
    ReadRows(cn);
    return DoFindBookmark(keep);
}

}  // namespace vxl::db
