#include "platform/db/table.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/db/sql_text.h"
#include "platform/db/sqlite_util.h"
#include "platform/rtl/text.h"

namespace vxl::db {

using detail::TStmtGuard;

namespace {

// Binds the values in order; a value SQLite refuses (too big) is an error,
// never a null written in its place.
void BindAll(const TConnection& cn, sqlite3_stmt* stmt, const std::vector<TValue>& binds) {
    for (std::size_t i = 0; i < binds.size(); ++i) {
        const int rc = detail::BindValue(stmt, int(i + 1), binds[i]);
        if (rc != SQLITE_OK) cn.RaiseError(rc);
    }
}

}  // namespace

TTable::TTable() : masterLink_(*this) {}

TTable::~TTable() { Close(); }

void TTable::TMasterLink::DataSetChanged() { owner_.MasterChanged(false); }

void TTable::SetTableName(std::string name) {
    if (name == tableName_) return;
    Close();
    tableName_ = std::move(name);
}

void TTable::SetIndexName(std::string name) {
    indexName_ = std::move(name);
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
    const TBookmark keep = GetBookmark();
    ResolveOrder();
    LoadIds();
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
    MasterChanged(true);
}

std::vector<std::string> TTable::MasterDetailFields() const {
    const std::vector<std::string> masters = detail::SplitFieldList(masterFields_);
    std::vector<std::string> details = detail::SplitFieldList(detailFields_);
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
    if (!master || !master->Active() || (master->RecNo() == 0 && master->State() != TDataSetState::dsInsert))
        return false;
    for (const std::string& f : detail::SplitFieldList(masterFields_)) values.push_back(master->FieldByName(f).Value());
    return true;
}

bool TTable::HasMaster() const {
    return masterLink_.Source() != nullptr && !detail::SplitFieldList(masterFields_).empty();
}

void TTable::MasterChanged(bool force) {
    if (!Active() || notifyingMaster_) return;
    std::vector<TValue> values;
    const bool present = HasMaster() && ReadMaster(values);
    if (!force && present == masterPresent_ && values == masterValues_) return;
    notifyingMaster_ = true;
    try {
        CheckBrowseMode();
        masterPresent_ = present;
        masterValues_ = std::move(values);
        LoadIds();
    } catch (...) {
        notifyingMaster_ = false;
        throw;
    }
    notifyingMaster_ = false;
    ResyncAfterReload(-1);
}

void TTable::ResolveOrder() {
    TConnection& cn = OpenConnection();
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
            order.columns.push_back(it->name);
            order.collations.emplace_back();
            order.descending.push_back(false);
        }
    }
    order_ = std::move(order);
}

std::string TTable::Filter(std::vector<TValue>& binds) const {
    std::vector<std::string> conds;
    if (HasMaster()) {
        if (!masterPresent_) return " WHERE 0";
        const std::vector<std::string> details = MasterDetailFields();
        for (std::size_t i = 0; i < details.size(); ++i) {
            conds.push_back(QuotedSQLName(details[i]) + " = ?");
            binds.push_back(masterValues_[i]);
        }
    }
    if (rangeSet_) {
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

std::string TTable::OrderBy() const {
    std::string s = " ORDER BY ";
    for (std::size_t i = 0; i < order_.columns.size(); ++i)
        s += QuotedSQLName(order_.columns[i]) + order_.collations[i] + (order_.descending[i] ? " DESC" : "") + ", ";
    return s + "rowid";
}

void TTable::LoadIds() {
    TConnection& cn = OpenConnection();
    std::vector<TValue> binds;
    const std::string sql = "SELECT rowid FROM " + QuotedSQLName(tableName_) + Filter(binds) + OrderBy();
    TStmtGuard g;
    int rc = sqlite3_prepare_v2(cn.Handle(), sql.c_str(), int(sql.size()), &g.stmt, nullptr);
    if (rc != SQLITE_OK) cn.RaiseError(rc);
    BindAll(cn, g.stmt, binds);
    std::vector<std::int64_t> ids;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(g.stmt, 0));
    if (rc != SQLITE_DONE) cn.RaiseError(rc);
    ids_ = std::move(ids);
}

std::vector<TDataSet::TFieldDef> TTable::DoOpen() {
    if (rtl::Trim(tableName_).empty()) Fail("No table name");
    TConnection& cn = OpenConnection();
    ResolveOrder();
    masterPresent_ = HasMaster() && ReadMaster(masterValues_);
    LoadIds();
    const std::string sql = "SELECT * FROM " + QuotedSQLName(tableName_) + " WHERE rowid = ?";
    int rc = sqlite3_prepare_v2(cn.Handle(), sql.c_str(), int(sql.size()), &fetch_, nullptr);
    if (rc != SQLITE_OK) {
        FinalizeStatements();
        cn.RaiseError(rc);
    }
    std::vector<TFieldDef> defs;
    for (int c = 0; c < sqlite3_column_count(fetch_); ++c) {
        const char* name = sqlite3_column_name(fetch_, c);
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
    sqlite3_finalize(fetch_);
    fetch_ = nullptr;
}

void TTable::DoClose() {
    FinalizeStatements();
    ids_.clear();
    masterValues_.clear();
    masterPresent_ = false;
}

void TTable::ConnectionClosing() { Close(); }

void TTable::DoLoadRecord(int pos, std::vector<TValue>& values) const {
    sqlite3_reset(fetch_);
    sqlite3_bind_int64(fetch_, 1, ids_.at(std::size_t(pos)));
    const int rc = sqlite3_step(fetch_);
    if (rc == SQLITE_ROW) {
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

int TTable::DoFindBookmark(TBookmark b) const {
    const auto it = std::find(ids_.begin(), ids_.end(), b);
    return it == ids_.end() ? -1 : int(it - ids_.begin());
}

int TTable::DoRefresh(TBookmark keep) {
    LoadIds();
    return DoFindBookmark(keep);
}

void TTable::DoInitRecord(std::vector<TValue>& values) {
    if (!HasMaster() || !masterPresent_) return;
    const std::vector<std::string> details = MasterDetailFields();
    for (std::size_t i = 0; i < details.size(); ++i)
        if (TField* f = FindField(details[i])) values[std::size_t(f->Index())] = masterValues_[i];
}

int TTable::DoPost(bool inserting, int pos, const std::vector<TValue>& values, const std::vector<bool>& changed) {
    TConnection& cn = OpenConnection();
    std::vector<TValue> binds;
    std::string sql;
    if (inserting) {
        std::string cols, marks;
        for (int i = 0; i < FieldCount(); ++i) {
            if (!changed[std::size_t(i)]) continue;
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
        sql = "UPDATE " + QuotedSQLName(tableName_) + " SET " + sets + " WHERE rowid = ? RETURNING rowid";
        binds.emplace_back(ids_.at(std::size_t(pos)));
    }
    TStmtGuard g;
    int rc = sqlite3_prepare_v2(cn.Handle(), sql.c_str(), int(sql.size()), &g.stmt, nullptr);
    if (rc != SQLITE_OK) cn.RaiseError(rc);
    BindAll(cn, g.stmt, binds);
    std::int64_t rowid = 0;
    bool gotRow = false;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
        rowid = sqlite3_column_int64(g.stmt, 0);
        gotRow = true;
    }
    if (rc != SQLITE_DONE) cn.RaiseError(rc);
    if (!gotRow) Fail("The record to update no longer exists");
    LoadIds();
    return DoFindBookmark(rowid);
}

void TTable::DoDelete(int pos) {
    TConnection& cn = OpenConnection();
    cn.ExecSQL("DELETE FROM " + QuotedSQLName(tableName_) + " WHERE rowid = ?", {TValue(ids_.at(std::size_t(pos)))});
    ids_.erase(ids_.begin() + pos);
}

bool TTable::FindKey(const std::vector<TValue>& values) {
    CheckActive();
    CheckBrowseMode();
    if (order_.columns.empty()) Fail("FindKey needs an index");
    if (values.empty() || values.size() > order_.columns.size())
        Fail("FindKey takes 1 to " + std::to_string(order_.columns.size()) + " key values");
    TConnection& cn = OpenConnection();
    std::vector<TValue> binds;
    std::string where = Filter(binds);
    for (std::size_t i = 0; i < values.size(); ++i) {
        where += (where.empty() ? " WHERE " : " AND ") + QuotedSQLName(order_.columns[i]) + order_.collations[i] + " = ?";
        binds.push_back(values[i]);
    }
    const std::string sql = "SELECT rowid FROM " + QuotedSQLName(tableName_) + where + OrderBy() + " LIMIT 1";
    TStmtGuard g;
    int rc = sqlite3_prepare_v2(cn.Handle(), sql.c_str(), int(sql.size()), &g.stmt, nullptr);
    if (rc != SQLITE_OK) cn.RaiseError(rc);
    BindAll(cn, g.stmt, binds);
    rc = sqlite3_step(g.stmt);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) cn.RaiseError(rc);
    const std::int64_t rowid = sqlite3_column_int64(g.stmt, 0);
    int p = DoFindBookmark(rowid);
    if (p < 0) {  // added by another statement since the rows were read
        LoadIds();
        p = DoFindBookmark(rowid);
        if (p < 0) return false;
    }
    ResyncAfterReload(p);
    return true;
}

void TTable::SetRange(const std::vector<TValue>& low, const std::vector<TValue>& high) {
    if (Active()) CheckBrowseMode();
    if (order_.columns.empty() && Active()) Fail("SetRange needs an index");
    if (Active() && (low.size() > order_.columns.size() || high.size() > order_.columns.size()))
        Fail("SetRange takes at most " + std::to_string(order_.columns.size()) + " key values");
    rangeSet_ = true;
    rangeLow_ = low;
    rangeHigh_ = high;
    if (Active()) {
        LoadIds();
        ResyncAfterReload(-1);
    }
}

void TTable::CancelRange() {
    if (!rangeSet_) return;
    if (Active()) CheckBrowseMode();
    rangeSet_ = false;
    rangeLow_.clear();
    rangeHigh_.clear();
    if (Active()) {
        const TBookmark keep = GetBookmark();
        LoadIds();
        ResyncAfterReload(DoFindBookmark(keep));
    }
}

}  // namespace vxl::db
