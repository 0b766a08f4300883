/*
 * Keeps a dataset's rows in a vector in display order and supplies the hooks through which
 * TDataSet opens, loads, posts and deletes them. A row carries an id that serves as its bookmark,
 * so a record can be found again after a sort has moved it. SortFields turns the index field names
 * into column numbers, and both SortRows and DoPost order rows by them through RowLess.
 */
#include "platform/db/mem_table.h"

#include <algorithm>

#include "platform/db/sqlite_util.h"
#include "platform/rtl/text.h"

namespace vxl::db {

void TMemTable::AddFieldDef(std::string name, TFieldType type) {
    if (Active()) Fail("Cannot change the fields of an open dataset");
    for (const auto& d : defs_)
        if (rtl::SameText(d.name, name)) Fail("Duplicate field name '" + name + "'");
    TFieldDef d;
    d.name = std::move(name);
    d.type = type;
    defs_.push_back(std::move(d));
    // A stored row holds its values by definition position, so rows made under the old definitions
    // are dropped.
    rows_.clear();
}

void TMemTable::ClearFieldDefs() {
    if (Active()) Fail("Cannot change the fields of an open dataset");
    defs_.clear();
    rows_.clear();
}

void TMemTable::CreateDataSet() {
    Close();
    rows_.clear();
    Open();
}

void TMemTable::EmptyDataSet() {
    if (Active()) CheckBrowseMode();
    rows_.clear();
    if (Active()) ResyncAfterReload(-1);
}

std::vector<TDataSet::TFieldDef> TMemTable::DoOpen() {
    if (defs_.empty()) Fail("No field definitions");
    SortRows();
    return defs_;
}

void TMemTable::SetIndexFieldNames(std::string names) {
    if (Active()) CheckBrowseMode();
    const std::string old = indexFieldNames_;
    indexFieldNames_ = std::move(names);
    // The result of SortFields is not needed here; the call checks the names, and an unknown one
    // restores the old list before a row has moved. It runs on a closed table too, so fields must
    // be defined first.
    try {
        SortFields();
    } catch (...) {
        indexFieldNames_ = old;
        throw;
    }
    if (Active()) {
        // Sorting changes row positions but not ids, so the id leads back to the same record.
        const TBookmark keep = GetBookmark();
        SortRows();
        ResyncAfterReload(DoFindBookmark(keep));
    }
}

std::vector<int> TMemTable::SortFields() const {
    std::vector<int> keys;
    for (const std::string& name : detail::SplitFieldList(indexFieldNames_)) {
        auto it = std::find_if(defs_.begin(), defs_.end(), [&](const TFieldDef& d) { return rtl::SameText(d.name, name); });
        if (it == defs_.end()) Fail("Field '" + name + "' not found");
        keys.push_back(int(it - defs_.begin()));
    }
    return keys;
}

namespace {

// Nulls, then numbers, then texts, then blobs; as SQLite orders them.
int Compare(const TValue& a, const TValue& b) {
    auto rank = [](const TValue& v) {
        switch (v.GetKind()) {
        case TValue::Kind::Null: return 0;
        case TValue::Kind::Integer:
        case TValue::Kind::Float: return 1;
        case TValue::Kind::Text: return 2;
        case TValue::Kind::Blob: return 3;
        }
        return 0;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
    case 1:
        // Two integers are compared as integers because a double cannot tell some neighbours above
        // 2^53 apart; a mixed pair such as 2 and 2.5 goes through double.
        if (a.IfInteger() && b.IfInteger()) return *a.IfInteger() < *b.IfInteger() ? -1 : *a.IfInteger() > *b.IfInteger();
        else {
            const double x = a.AsFloat(), y = b.AsFloat();
            return x < y ? -1 : x > y;
        }
    case 2: return a.IfText()->compare(*b.IfText()) < 0 ? -1 : a.IfText()->compare(*b.IfText()) > 0;
    case 3: return *a.IfBlob() < *b.IfBlob() ? -1 : *b.IfBlob() < *a.IfBlob();
    default: return 0;
    }
}

}  // namespace

bool TMemTable::RowLess(const TRow& a, const TRow& b, const std::vector<int>& keys) const {
    for (int k : keys) {
        const int c = Compare(a.values[std::size_t(k)], b.values[std::size_t(k)]);
        if (c != 0) return c < 0;
    }
    return false;
}

void TMemTable::SortRows() {
    const std::vector<int> keys = SortFields();
    if (keys.empty()) return;
    std::stable_sort(rows_.begin(), rows_.end(), [&](const TRow& a, const TRow& b) { return RowLess(a, b, keys); });
}

void TMemTable::DoLoadRecord(int pos, std::vector<TValue>& values) const {
    const TRow& row = rows_.at(std::size_t(pos));
    for (std::size_t i = 0; i < values.size() && i < row.values.size(); ++i) values[i] = row.values[i];
}

int TMemTable::DoFindBookmark(TBookmark b) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == b) return int(i);
    return -1;
}

int TMemTable::DoPost(bool inserting, int pos, const std::vector<TValue>& values, const std::vector<bool>&) {
    TRow row;
    row.values.reserve(values.size());
    // Values are converted before rows_ is touched, so a conversion that raises cannot leave an
    // edited row erased.
    for (std::size_t i = 0; i < values.size(); ++i) row.values.push_back(values[i].ConvertedTo(defs_[i].type));
    if (inserting) {
        // Ids count up and are not reused, so the bookmark of a deleted row finds nothing.
        row.id = nextId_++;
    } else {
        row.id = rows_.at(std::size_t(pos)).id;
        rows_.erase(rows_.begin() + pos);
    }
    // An edited row has been taken out by now, so its place is worked out among the others. With
    // keys, upper_bound puts it after its equals: posting 2 into 1, 2, 2, 3 gives position 3.
    // Without keys, pos is clamped to 0 through the row count.
    const std::vector<int> keys = SortFields();
    std::size_t at;
    if (!keys.empty())
        at = std::size_t(std::upper_bound(rows_.begin(), rows_.end(), row,
                                          [&](const TRow& a, const TRow& b) { return RowLess(a, b, keys); }) -
                         rows_.begin());
    else
        at = std::min(std::size_t(std::max(pos, 0)), rows_.size());
    rows_.insert(rows_.begin() + std::ptrdiff_t(at), std::move(row));
    return int(at);
}

void TMemTable::DoDelete(int pos) { rows_.erase(rows_.begin() + pos); }

}  // namespace vxl::db
