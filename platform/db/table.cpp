/*
 * Shows one SQLite table as a dataset of numbered positions while holding just a row count and
 * some blocks of rowids in memory. Opening resolves the sort order, reads the master's link
 * values, counts the rows and prepares one statement that fetches a record by rowid. A position
 * becomes a rowid through the blocks, which are read on demand, and the rowid then fetches the
 * record. Count, blocks and position searches share the same filter and order, so these must not
 * change without a Reload, which drops the blocks and counts again. Writes go by rowid and end in
 * a Reload too.
 */
#include "platform/db/table.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "platform/db/sql_text.h"
#include "platform/db/sqlite_util.h"
#include "platform/rtl/text.h"

namespace vxl::db {

using detail::TStmtGuard;

namespace {

// Binds the values in order; a value SQLite refuses (too big) is an error,
// never a null written in its place.
void BindAll(const TConnection& cn, sqlite3_stmt* stmt, const std::vector<TValue>& binds) {
    // SQLite numbers its markers from 1, so binds[0] goes to marker 1.
    for (std::size_t i = 0; i < binds.size(); ++i) {
        const int rc = detail::BindValue(stmt, int(i + 1), binds[i]);
        if (rc != SQLITE_OK) cn.RaiseError(rc);
    }
}

}  // namespace

TTable::TTable() : masterLink_(*this) {}

// Closed here, while this class's overrides still exist: a virtual call made from a base
// destructor would no longer reach DoClose.
TTable::~TTable() { Close(); }

// Not forced, so a notification that leaves the link values as they were costs no reload and keeps
// the current row.
void TTable::TMasterLink::DataSetChanged() { owner_.MasterChanged(false); }

void TTable::SetTableName(std::string name) {
    if (name == tableName_) return;
    // The count, the blocks and the fetch statement belong to the old table and must go before the
    // name changes.
    Close();
    tableName_ = std::move(name);
}

void TTable::SetIndexName(std::string name) {
    indexName_ = std::move(name);
    // An index name and a field list exclude each other. ResolveOrder looks at the index name
    // first, so SetIndexFieldNames has to clear it for its own list to count.
    indexFieldNames_.clear();
    if (Active()) Reorder();
}

void TTable::SetIndexFieldNames(std::string names) {
    indexFieldNames_ = std::move(names);
    indexName_.clear();
    if (Active()) Reorder();
}

void TTable::Reorder() {
    CheckBrowseMode();
    // The bookmark is a rowid and holds in the new order as well, where the same row usually has
    // another position. It is taken before the reload drops the blocks.
    const TBookmark keep = GetBookmark();
    ResolveOrder();
    Reload();
    ResyncAfterReload(DoFindBookmark(keep));
}

std::vector<std::string> TTable::IndexFields() const { return order_.columns; }

std::vector<std::string> TTable::GetIndexNames() { return OpenConnection().GetIndexNames(tableName_); }

void TTable::SetMasterSource(TDataSource* source) {
    if (source == masterLink_.Source()) return;
    if (masterLink_.Source()) masterLink_.Source()->RemoveLink(&masterLink_);
    if (source) source->AddLink(&masterLink_);
    MasterChanged(true);
}

void TTable::SetMasterFields(std::string fields) {
    masterFields_ = std::move(fields);
    MasterChanged(true);
}

void TTable::SetDetailFields(std::string fields) {
    detailFields_ = std::move(fields);
    // Forced, because the master's values are unchanged while the columns they are compared with
    // are not; the comparison in MasterChanged would skip the reload.
    MasterChanged(true);
}

std::vector<std::string> TTable::MasterDetailFields() const {
    const std::vector<std::string> masters = detail::SplitFieldList(masterFields_);
    std::vector<std::string> details = detail::SplitFieldList(detailFields_);
    // Without detail fields the leading columns of the order stand in: master fields A;B on an
    // order X, Y, Z pair A with X and B with Y. An order of X alone gives one column for two
    // masters and fails below.
    if (details.empty())
        for (std::size_t i = 0; i < masters.size() && i < order_.columns.size(); ++i)
            details.push_back(order_.columns[i]);
    if (details.size() != masters.size())
        Fail("The detail fields do not match the master fields '" + masterFields_ + "'");
    return details;
}

bool TTable::ReadMaster(std::vector<TValue>& values) const {
    values.clear();
    TDataSource* src = masterLink_.Source();
    TDataSet* master = src ? src->DataSet() : nullptr;
    // A RecNo of 0 means that the master has no current row, except during an insert, where the
    // new record already has values to link by.
    if (!master || !master->Active() || (master->RecNo() == 0 && master->State() != TDataSetState::dsInsert))
        return false;
    for (const std::string& f : detail::SplitFieldList(masterFields_)) values.push_back(master->FieldByName(f).Value());
    return true;
}

bool TTable::HasMaster() const {
    // Tells whether a link is set up, not whether the master has a row now; masterPresent_ holds
    // the latter.
    return masterLink_.Source() != nullptr && !detail::SplitFieldList(masterFields_).empty();
}

void TTable::MasterChanged(bool force) {
    // A notification that comes in while an earlier one is being handled is dropped, so posting or
    // reloading here cannot start a second reload inside the first.
    if (!Active() || notifyingMaster_) return;
    std::vector<TValue> values;
    const bool present = HasMaster() && ReadMaster(values);
    if (!force && present == masterPresent_ && values == masterValues_) return;
    notifyingMaster_ = true;
    try {
        // A master that closed takes the detail's rows with it, and a pending
        // edit of the detail too (as closing a dataset cancels its own):
        // nothing is written or read for it. A master that moved posts it.
        const TDataSet* master = masterLink_.Source() ? masterLink_.Source()->DataSet() : nullptr;
        if (master && master->Active())
            CheckBrowseMode();
        else
            DropEdit();
        // Taken over after CheckBrowseMode, so that a pending edit is posted, and its row looked
        // up, while the filter still holds the old master's values.
        masterPresent_ = present;
        masterValues_ = std::move(values);
        Reload();
    } catch (...) {
        // Left set, the flag would make this table ignore all later changes of its master.
        notifyingMaster_ = false;
        throw;
    }
    notifyingMaster_ = false;
    // -1 means, as in PositionOf, that there is no row to return to: the detail now shows another
    // master's rows.
    ResyncAfterReload(-1);
}

void TTable::ResolveOrder() {
    TConnection& cn = OpenConnection();
    // Built aside and moved into order_ at the end, so a failure on the way leaves the previous
    // order whole. The three lists run in parallel, one entry per key column. With neither an
    // index nor field names they stay empty, and the rows sort by rowid alone.
    TOrder order;
    if (!rtl::Trim(indexName_).empty()) {
        const TIndexInfo info = cn.GetIndex(tableName_, rtl::Trim(indexName_));
        for (std::size_t i = 0; i < info.columns.size(); ++i) {
            if (info.columns[i].empty())
                Fail("Index '" + info.name + "' holds an expression; only column indexes can order a table");
            order.columns.push_back(info.columns[i]);
            const std::string& coll = info.collations[i];
            order.collations.push_back(coll.empty() || rtl::SameText(coll, "BINARY") ? std::string()
                                                                                     : " COLLATE " + QuotedSQLName(coll));
            order.descending.push_back(info.descending[i]);
        }
    } else if (!detail::SplitFieldList(indexFieldNames_).empty()) {
        const std::vector<TColumnInfo> cols = cn.GetColumns(tableName_);
        for (const std::string& name : detail::SplitFieldList(indexFieldNames_)) {
            auto it = std::find_if(cols.begin(), cols.end(),
                                   [&](const TColumnInfo& c) { return rtl::SameText(c.name, name); });
            if (it == cols.end()) Fail("Field '" + name + "' not found in table '" + tableName_ + "'");
            // Stores the table's own spelling of the column, whatever case the caller used.
            order.columns.push_back(it->name);
            order.collations.emplace_back();
            order.descending.push_back(false);
        }
    }
    order_ = std::move(order);
}

// Builds the WHERE clause for the rows shown and appends its values to binds in the order of the
// markers. Callers must therefore add their own conditions and values after it. A master value 7
// on column M with a range {10} to {20} on K gives WHERE `M` = ? AND (`K`) >= (?) AND (`K`) <= (?)
// with 7, 10, 20.
std::string TTable::Filter(std::vector<TValue>& binds) const {
    std::vector<std::string> conds;
    if (HasMaster()) {
        if (!masterPresent_) return " WHERE 0";
        const std::vector<std::string> details = MasterDetailFields();
        for (std::size_t i = 0; i < details.size(); ++i) {
            // A null master value matches no detail row, since = NULL is not true in SQL.
            conds.push_back(QuotedSQLName(details[i]) + " = ?");
            binds.push_back(masterValues_[i]);
        }
    }
    if (rangeSet_) {
        // Compares as a row value, from left to right: a low end of {5, 2} leaves out (5, 1) but
        // lets in (5, 3) and (6, 0). Fewer values than key columns bound just the leading ones,
        // and an empty list leaves that end open.
        auto bound = [&](const std::vector<TValue>& values, const char* op) {
            if (values.empty()) return;
            if (values.size() > order_.columns.size())
                Fail("The range has more values than the order has key columns");
            std::string lhs, rhs;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i) lhs += ", ", rhs += ", ";
                lhs += QuotedSQLName(order_.columns[i]) + order_.collations[i];
                rhs += "?";
                binds.push_back(values[i]);
            }
            conds.push_back("(" + lhs + ") " + op + " (" + rhs + ")");
        };
        bound(rangeLow_, ">=");
        bound(rangeHigh_, "<=");
    }
    std::string where;
    for (std::size_t i = 0; i < conds.size(); ++i) where += (i ? " AND " : " WHERE ") + conds[i];
    return where;
}

// The rowid as last key makes the order total, so rows with equal keys keep fixed positions.
// Reversed, each direction flips: A ascending, B descending becomes A DESC, B, rowid DESC.
std::string TTable::OrderBy(bool reversed) const {
    std::string s = " ORDER BY ";
    for (std::size_t i = 0; i < order_.columns.size(); ++i)
        s += QuotedSQLName(order_.columns[i]) + order_.collations[i] + (order_.descending[i] != reversed ? " DESC" : "") +
             ", ";
    return s + (reversed ? "rowid DESC" : "rowid");
}

// Runs a statement and hands each result row to the callback, which must read its columns before
// it returns, as the next step invalidates them. The guard finalizes the statement also when an
// error or the callback throws.
template <class F>
void TTable::ForEachRow(const std::string& sql, const std::vector<TValue>& binds, F&& row) const {
    TConnection* cn = Connection();
    if (!cn || !cn->Handle()) Fail("The table has no open connection");
    TStmtGuard g;
    int rc = sqlite3_prepare_v2(cn->Handle(), sql.c_str(), int(sql.size()), &g.stmt, nullptr);
    if (rc != SQLITE_OK) cn->RaiseError(rc);
    BindAll(*cn, g.stmt, binds);
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) row(g.stmt);
    if (rc != SQLITE_DONE) cn->RaiseError(rc);
}

std::vector<std::int64_t> TTable::SelectRowIds(const std::string& sql, const std::vector<TValue>& binds) const {
    std::vector<std::int64_t> ids;
    ForEachRow(sql, binds, [&](sqlite3_stmt* st) { ids.push_back(sqlite3_column_int64(st, 0)); });
    return ids;
}

void TTable::Reload() {
    if (HasMaster() && !masterPresent_) {
        // A closed or empty master shows no rows: there is nothing to count,
        // and a master closing with its connection reads nothing through
        // its details.
        blocks_.clear();
        count_ = 0;
        return;
    }
    OpenConnection();
    std::vector<TValue> binds;
    std::int64_t n = 0;
    // binds is passed by reference, so the values that Filter appends while the text is built are
    // there when the statement binds them.
    ForEachRow("SELECT count(*) FROM " + QuotedSQLName(tableName_) + Filter(binds), binds,
               [&](sqlite3_stmt* st) { n = sqlite3_column_int64(st, 0); });
    if (n > std::numeric_limits<int>::max()) Fail("The table has more rows than can be shown");
    // Dropped only after the count has succeeded: if the query fails, the old blocks and the old
    // count still belong together.
    blocks_.clear();
    count_ = int(n);
}

// Reads the current values of a row's key columns into key, and returns false when there is no
// such row. With shownOnly the row must also pass the filter.
bool TTable::ReadKey(std::int64_t rowid, bool shownOnly, std::vector<TValue>& key) const {
    std::string cols = "rowid";
    for (const std::string& c : order_.columns) cols += ", " + QuotedSQLName(c);
    std::vector<TValue> binds;
    std::string where = shownOnly ? Filter(binds) : std::string();
    where += (where.empty() ? " WHERE " : " AND ") + std::string("rowid = ?");
    binds.emplace_back(rowid);
    bool found = false;
    ForEachRow("SELECT " + cols + " FROM " + QuotedSQLName(tableName_) + where, binds, [&](sqlite3_stmt* st) {
        key.clear();
        // Result column 0 is the rowid, so the key columns start at 1.
        for (std::size_t i = 0; i < order_.columns.size(); ++i) key.push_back(detail::ColumnValue(st, int(i + 1)));
        found = true;
    });
    return found;
}

std::string TTable::Beyond(bool after, const std::vector<TValue>& key, std::int64_t rowid,
                           std::vector<TValue>& binds) const {
    // Row r comes after the row (k, rowid) when, for some column i, r equals k
    // on the columns before i and lies beyond k[i] in that column's direction;
    // or when it equals k on all of them and has a greater rowid. NULL sorts
    // below every value, so it is first going up and last going down.
    const std::size_t first = binds.size();
    auto column = [&](std::size_t i) { return QuotedSQLName(order_.columns[i]) + order_.collations[i]; };
    auto equalUpTo = [&](std::size_t n) {
        std::string s;
        for (std::size_t j = 0; j < n; ++j) {
            // IS rather than =, so that a null key value equals a null in the row.
            s += column(j) + " IS ? AND ";
            binds.push_back(key[j]);
        }
        return s;
    };
    std::string any;
    for (std::size_t i = 0; i < order_.columns.size(); ++i) {
        // Going after a row on an ascending column, or before it on a descending one, means
        // greater values; the other two cases mean smaller ones.
        const bool up = after != order_.descending[i];
        if (key[i].IsNull() && !up) continue;  // nothing lies below NULL
        any += "(" + equalUpTo(i);
        if (key[i].IsNull()) {
            any += column(i) + " IS NOT NULL";
        } else {
            // Going down, null rows lie beyond any value and must be asked for by name, as < is
            // not true for them.
            any += up ? "(" + column(i) + " > ?)" : "(" + column(i) + " < ? OR " + column(i) + " IS NULL)";
            binds.push_back(key[i]);
        }
        any += ") OR ";
    }
    // For an ascending column A, key 5 and rowid 9, going after, the whole condition is (`A` >= ?
    // AND ((`A` > ?) OR (`A` IS ? AND rowid > ?))), apart from extra brackets, with 5, 5, 5, 9
    // bound.
    any += "(" + equalUpTo(order_.columns.size()) + (after ? "rowid > ?)" : "rowid < ?)");
    binds.emplace_back(rowid);
    // A bound on the first column alone, which lets SQLite seek in its index
    // instead of walking it from the start.
    std::string seek;
    std::vector<TValue> seekBinds;
    if (!order_.columns.empty()) {
        // Two cases get no bound: going down from a value, where <= would lose the null rows, and
        // going up from null, where no row can be ruled out.
        const bool up = after != order_.descending[0];
        if (key[0].IsNull() && !up) {
            seek = column(0) + " IS NULL AND ";
        } else if (!key[0].IsNull() && up) {
            seek = column(0) + " >= ? AND ";
            seekBinds.push_back(key[0]);
        }
    }
    binds.insert(binds.begin() + std::ptrdiff_t(first), seekBinds.begin(), seekBinds.end());
    return "(" + seek + "(" + any + "))";
}

std::vector<std::int64_t> TTable::FetchBlock(int block) const {
    const int start = block * kBlockRows;
    // The last block may be shorter. If kBlockRows were 100 and count_ 250, block 2 would run from
    // 200 up to 250 and hold 50 rows.
    const int end = std::min(start + kBlockRows, count_);
    const int rows = end - start;
    if (rows <= 0) return {};
    std::vector<TValue> binds;
    std::string where = Filter(binds);
    const auto addCondition = [&](const std::string& cond) { where += (where.empty() ? " WHERE " : " AND ") + cond; };
    // On from a neighbouring block when one is held (a seek in the index),
    // otherwise from the nearer end of the order.
    std::string tail;
    bool reversed = false;
    std::vector<TValue> key;
    const auto prior = blocks_.find(block - 1);
    const auto next = blocks_.find(block + 1);
    // A rowid of 0 marks a gap and gives no key to go on from. The edge row must also still exist,
    // or ReadKey returns false and the next way is tried.
    if (prior != blocks_.end() && !prior->second.empty() && prior->second.back() != 0 &&
        ReadKey(prior->second.back(), false, key)) {
        addCondition(Beyond(true, key, prior->second.back(), binds));
        tail = OrderBy() + " LIMIT " + std::to_string(rows);
    } else if (next != blocks_.end() && !next->second.empty() && next->second.front() != 0 &&
               ReadKey(next->second.front(), false, key)) {
        addCondition(Beyond(false, key, next->second.front(), binds));
        // LIMIT must take the rows nearest to the following block, so the order runs backwards
        // from its first row; the result is turned round below.
        reversed = true;
        tail = OrderBy(true) + " LIMIT " + std::to_string(rows);
    } else if (start <= count_ - end) {
        // SQLite steps over the skipped rows one by one, so the end with the smaller offset is
        // used. For positions 200 to 249 of 250, that is the back end with offset 0 instead of
        // 200.
        tail = OrderBy() + " LIMIT " + std::to_string(rows) + " OFFSET " + std::to_string(start);
    } else {
        reversed = true;
        tail = OrderBy(true) + " LIMIT " + std::to_string(rows) + " OFFSET " + std::to_string(count_ - end);
    }
    std::vector<std::int64_t> ids = SelectRowIds("SELECT rowid FROM " + QuotedSQLName(tableName_) + where + tail, binds);
    // Rows deleted by another statement since the count leave gaps (rowid 0)
    // at the far side of the block.
    if (reversed) {
        std::reverse(ids.begin(), ids.end());
        // LIMIT keeps ids.size() at rows or below, so this difference cannot wrap around.
        ids.insert(ids.begin(), std::size_t(rows) - ids.size(), 0);
    } else {
        ids.resize(std::size_t(rows), 0);
    }
    return ids;
}

// Gives the rowid at a position, reading its block when that is not held. The result is 0 where
// the block has a gap.
std::int64_t TTable::RowIdAt(int pos) const {
    if (pos < 0 || pos >= count_) Fail("Record " + std::to_string(pos + 1) + " not found");
    const int block = pos / kBlockRows;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        // Read before old blocks are dropped: FetchBlock can still go on from a neighbour, and a
        // failed read leaves the held blocks as they were.
        std::vector<std::int64_t> ids = FetchBlock(block);
        if (blocks_.size() >= kMaxBlocks) {  // keep the current row's and the neighbours (the next is read from them)
            const int current = CurrentPos() / kBlockRows;
            std::erase_if(blocks_, [&](const auto& b) {
                return b.first != current && (b.first < block - 1 || b.first > block + 1);
            });
        }
        it = blocks_.emplace(block, std::move(ids)).first;
    }
    return it->second.at(std::size_t(pos - block * kBlockRows));
}

int TTable::PositionOf(std::int64_t rowid) const {
    // 0 fills the gaps in the blocks, so a search for it could hit a gap instead of a row.
    if (rowid == 0 || count_ == 0) return -1;
    for (const auto& [block, ids] : blocks_) {
        const auto it = std::find(ids.begin(), ids.end(), rowid);
        if (it != ids.end()) return block * kBlockRows + int(it - ids.begin());
    }
    std::vector<TValue> key;
    // A row that is gone or outside the master link or range has no position here.
    if (!ReadKey(rowid, true, key)) return -1;
    std::vector<TValue> binds;
    std::string where = Filter(binds);
    where += (where.empty() ? " WHERE " : " AND ") + Beyond(false, key, rowid, binds);
    std::int64_t before = 0;
    ForEachRow("SELECT count(*) FROM " + QuotedSQLName(tableName_) + where, binds,
               [&](sqlite3_stmt* st) { before = sqlite3_column_int64(st, 0); });
    // A number outside the count means that the table has changed since it was counted.
    return before < count_ ? int(before) : -1;
}

// Checks the computed position against the rowid held there, since the count and the blocks may be
// older than the query that found the row. On a mismatch it reloads and tries once more; -1
// remains if the row is gone or not shown.
int TTable::FoundPosition(std::int64_t rowid) {
    int p = PositionOf(rowid);
    if (p < 0 || RowIdAt(p) != rowid) {  // changed by another statement since the rows were read
        Reload();
        NewDataVersion();
        p = PositionOf(rowid);
    }
    return p;
}

std::vector<TDataSet::TFieldDef> TTable::DoOpen() {
    if (rtl::Trim(tableName_).empty()) Fail("No table name");
    TConnection& cn = OpenConnection();
    // Comes first because the filter used by Reload may take the detail columns and the range
    // columns from the order. The master's values must be read before Reload for the same reason.
    ResolveOrder();
    masterPresent_ = HasMaster() && ReadMaster(masterValues_);
    Reload();
    const std::string sql = "SELECT * FROM " + QuotedSQLName(tableName_) + " WHERE rowid = ?";
    int rc = sqlite3_prepare_v2(cn.Handle(), sql.c_str(), int(sql.size()), &fetch_, nullptr);
    if (rc != SQLITE_OK) {
        FinalizeStatements();
        cn.RaiseError(rc);
    }
    std::vector<TFieldDef> defs;
    for (int c = 0; c < sqlite3_column_count(fetch_); ++c) {
        const char* name = sqlite3_column_name(fetch_, c);
        // A column declared without a type gives a null pointer here, kept as an empty text.
        const char* decl = sqlite3_column_decltype(fetch_, c);
        TFieldDef d;
        d.name = name ? name : "";
        d.declaredType = decl ? decl : "";
        d.type = FieldTypeOfDeclaredType(d.declaredType);
        defs.push_back(std::move(d));
    }
    return defs;
}

void TTable::FinalizeStatements() {
    // Finalizing a null statement does nothing, so this may run before fetch_ is prepared and more
    // than once.
    sqlite3_finalize(fetch_);
    fetch_ = nullptr;
}

void TTable::DoClose() {
    FinalizeStatements();
    // The range is left set and applies again at the next open.
    blocks_.clear();
    count_ = 0;
    masterValues_.clear();
    masterPresent_ = false;
}

// The fetch statement belongs to the connection and has to be finalized before that closes.
void TTable::ConnectionClosing() { Close(); }

void TTable::DoLoadRecord(int pos, std::vector<TValue>& values) const {
    const std::int64_t rowid = RowIdAt(pos);
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(fetch_);
    sqlite3_bind_int64(fetch_, 1, rowid);
    const int rc = sqlite3_step(fetch_);
    if (rc == SQLITE_ROW) {
        // The smaller of the two counts keeps the copy within both the record buffer and the
        // result row.
        const int n = std::min(int(values.size()), sqlite3_column_count(fetch_));
        for (int c = 0; c < n; ++c) values[std::size_t(c)] = detail::ColumnValue(fetch_, c);
    }
    // A row deleted by another statement reads as nulls until the next
    // refresh; a row that could not be read (locked, I/O error) is an error.
    sqlite3_reset(fetch_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        if (TConnection* cn = Connection()) cn->RaiseError(rc);
        Fail("Cannot read the record");
    }
}

// A bookmark is a rowid, which still names its row after a reload has moved the positions.
int TTable::DoFindBookmark(TBookmark b) const { return PositionOf(b); }

int TTable::DoRefresh(TBookmark keep) {
    Reload();
    return DoFindBookmark(keep);
}

void TTable::DoInitRecord(std::vector<TValue>& values) {
    // A new detail record starts with the master's link values, so that once posted it passes the
    // filter and shows under that master.
    if (!HasMaster() || !masterPresent_) return;
    const std::vector<std::string> details = MasterDetailFields();
    for (std::size_t i = 0; i < details.size(); ++i)
        if (TField* f = FindField(details[i])) values[std::size_t(f->Index())] = masterValues_[i];
}

// Writes the changed fields alone and returns the row's new position, or -1 when the written row
// no longer passes the filter. On an insert, the columns left out get the table's own defaults.
int TTable::DoPost(bool inserting, int pos, const std::vector<TValue>& values, const std::vector<bool>& changed) {
    TConnection& cn = OpenConnection();
    std::vector<TValue> binds;
    std::string sql;
    if (inserting) {
        std::string cols, marks;
        for (int i = 0; i < FieldCount(); ++i) {
            if (!changed[std::size_t(i)]) continue;
            // binds, not i, tells whether a column came before, as unchanged fields are skipped.
            if (!binds.empty()) cols += ", ", marks += ", ";
            cols += QuotedSQLName(Fields(i).FieldName());
            marks += "?";
            binds.push_back(values[std::size_t(i)]);
        }
        sql = "INSERT INTO " + QuotedSQLName(tableName_) +
              (binds.empty() ? std::string(" DEFAULT VALUES") : " (" + cols + ") VALUES (" + marks + ")") +
              " RETURNING rowid";
    } else {
        std::string sets;
        for (int i = 0; i < FieldCount(); ++i) {
            if (!changed[std::size_t(i)]) continue;
            if (!binds.empty()) sets += ", ";
            sets += QuotedSQLName(Fields(i).FieldName()) + " = ?";
            binds.push_back(values[std::size_t(i)]);
        }
        if (binds.empty()) return pos;  // nothing changed
        // RETURNING shows whether a row was hit, and gives the new rowid when the update changed
        // an integer primary key, which is the rowid itself.
        sql = "UPDATE " + QuotedSQLName(tableName_) + " SET " + sets + " WHERE rowid = ? RETURNING rowid";
        binds.emplace_back(RowIdAt(pos));
    }
    TStmtGuard g;
    int rc = sqlite3_prepare_v2(cn.Handle(), sql.c_str(), int(sql.size()), &g.stmt, nullptr);
    if (rc != SQLITE_OK) cn.RaiseError(rc);
    BindAll(cn, g.stmt, binds);
    std::int64_t rowid = 0;
    bool gotRow = false;
    // Stepped to its end, because outside a transaction SQLite commits the write when the
    // statement finishes.
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
        rowid = sqlite3_column_int64(g.stmt, 0);
        gotRow = true;
    }
    if (rc != SQLITE_DONE) cn.RaiseError(rc);
    if (!gotRow) Fail("The record to update no longer exists");
    Reload();
    return PositionOf(rowid);
}

void TTable::DoDelete(int pos) {
    TConnection& cn = OpenConnection();
    // A row that is already gone matches nothing, which SQLite does not treat as an error; the
    // reload then brings the count up to date.
    cn.ExecSQL("DELETE FROM " + QuotedSQLName(tableName_) + " WHERE rowid = ?", {TValue(RowIdAt(pos))});
    Reload();
}

bool TTable::FindKey(const std::vector<TValue>& values) {
    CheckActive();
    CheckBrowseMode();
    if (order_.columns.empty()) Fail("FindKey needs an index");
    if (values.empty() || values.size() > order_.columns.size())
        Fail("FindKey takes 1 to " + std::to_string(order_.columns.size()) + " key values");
    std::vector<TValue> binds;
    std::string where = Filter(binds);
    // Fewer values than key columns search by the leading ones: {5} on an order A, B finds the
    // first row with A equal to 5. The filter applies too, so a row outside the range is not
    // found.
    for (std::size_t i = 0; i < values.size(); ++i) {
        where += (where.empty() ? " WHERE " : " AND ") + QuotedSQLName(order_.columns[i]) + order_.collations[i] + " = ?";
        binds.push_back(values[i]);
    }
    const std::vector<std::int64_t> first =
        SelectRowIds("SELECT rowid FROM " + QuotedSQLName(tableName_) + where + OrderBy() + " LIMIT 1", binds);
    const int p = first.empty() ? -1 : FoundPosition(first.front());
    if (p < 0) return false;
    MoveToRow(p);
    return true;
}

void TTable::SetRange(const std::vector<TValue>& low, const std::vector<TValue>& high) {
    if (Active()) CheckBrowseMode();
    if (order_.columns.empty() && Active()) Fail("SetRange needs an index");
    // Checked before anything is stored, so a refused call leaves the old range in force. On a
    // closed table the values are stored as given, and Filter checks their number at the next
    // open.
    if (Active() && (low.size() > order_.columns.size() || high.size() > order_.columns.size()))
        Fail("SetRange takes at most " + std::to_string(order_.columns.size()) + " key values");
    rangeSet_ = true;
    rangeLow_ = low;
    rangeHigh_ = high;
    if (Active()) {
        Reload();
        ResyncAfterReload(-1);
    }
}

void TTable::CancelRange() {
    if (!rangeSet_) return;
    if (Active()) CheckBrowseMode();
    // Taken while the range still holds. The rows of the range are part of the wider selection, so
    // the current row can be found again after the reload.
    const TBookmark keep = GetBookmark();
    rangeSet_ = false;
    rangeLow_.clear();
    rangeHigh_.clear();
    if (Active()) {
        Reload();
        ResyncAfterReload(DoFindBookmark(keep));
    }
}

}  // namespace vxl::db
