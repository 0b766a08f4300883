#pragma once
// TMemTable: rows held in memory, with fields defined by the caller. Values
// set into a field are converted to its type where they convert (a text
// "12" into an integer field becomes 12). IndexFieldNames ("A;B") sorts the
// rows by those fields (nulls first, numbers before texts, texts by bytes),
// stably; rows appended later are placed by the same order.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dataset.h"

namespace vxl::db {

class TMemTable : public TDataSet {
public:
    TMemTable() = default;

    // Field definitions; only while the table is closed.
    void AddFieldDef(std::string name, TFieldType type);
    void ClearFieldDefs();
    // Opens the table empty (Open keeps the rows a closed table had).
    void CreateDataSet();
    void EmptyDataSet();

    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(std::string names);

protected:
    std::vector<TFieldDef> DoOpen() override;
    void DoClose() override {}
    int DoRecordCount() const override { return int(rows_.size()); }
    void DoLoadRecord(int pos, std::vector<TValue>& values) const override;
    TBookmark DoBookmark(int pos) const override { return rows_.at(std::size_t(pos)).id; }
    int DoFindBookmark(TBookmark b) const override;
    int DoRefresh(TBookmark keep) override { return DoFindBookmark(keep); }
    bool CanModifyData() const override { return true; }
    int DoPost(bool inserting, int pos, const std::vector<TValue>& values,
               const std::vector<bool>& changed) override;
    void DoDelete(int pos) override;

private:
    struct TRow {
        TBookmark id = 0;
        std::vector<TValue> values;
    };
    std::vector<int> SortFields() const;
    bool RowLess(const TRow& a, const TRow& b, const std::vector<int>& keys) const;
    void SortRows();

    std::vector<TFieldDef> defs_;
    std::vector<TRow> rows_;
    TBookmark nextId_ = 1;
    std::string indexFieldNames_;
};

}  // namespace vxl::db
