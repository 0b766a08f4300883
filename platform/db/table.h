#pragma once
// TTable: the rows of one database table, in the order of an index.
//
// IndexName names an index of the table (PRAGMA index_xinfo gives its key
// columns, their direction and collation); IndexFieldNames ("A;B") orders by
// columns instead; with neither, rows come in rowid order. The key columns
// of the order are the key of FindKey and SetRange.
//
// Master-detail: with MasterSource and MasterFields ("ID;ObsID") set, the
// table shows only the rows whose detail fields equal the master's current
// values of the master fields; the detail fields are DetailFields when set,
// otherwise the first key columns of the order. The rows follow the master
// as it moves; a closed or empty master leaves the detail empty without a
// statement (nothing is read through the details while a master closes),
// and a master that closes or goes drops a pending edit of the detail
// unwritten (a master that moves posts it). A row appended to a detail
// starts with the master's values in its detail fields.
//
// Open counts the rows shown; their rowids are read in blocks as positions
// are reached (from the nearer end of the order, or on from a neighbouring
// block), and the current record when the table moves to it, so a large
// table opens and goes to its last row without reading every row. Post
// writes through at once with bound parameters (INSERT of the fields set, or
// UPDATE of the fields changed, by rowid); after a post or a delete the rows
// are counted again and the blocks read anew. Changes made by other
// statements show after Refresh (FindKey and Locate re-read when they find a
// row the blocks do not hold where it belongs). Tables without a rowid are
// not supported.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/db/db_dataset.h"
#include "platform/db/locate.h"

struct sqlite3_stmt;

namespace vxl::db {

class TTable : public TDBDataSet {
public:
    TTable();
    explicit TTable(TConnection* connection) : TTable() { SetConnection(connection); }
    ~TTable() override;

    // Changing the table name closes the table.
    const std::string& TableName() const { return tableName_; }
    void SetTableName(std::string name);

    // Changing the order of an open table re-reads it and keeps the current record.
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(std::string name);  // clears IndexFieldNames
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(std::string names);  // ';'-separated; clears IndexName
    // Key columns of the current order (empty in rowid order).
    std::vector<std::string> IndexFields() const;
    // The table's index names (automatic indexes included), in name order.
    std::vector<std::string> GetIndexNames();

    TDataSource* MasterSource() const { return masterLink_.Source(); }
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const { return masterFields_; }
    void SetMasterFields(std::string fields);
    const std::string& DetailFields() const { return detailFields_; }
    void SetDetailFields(std::string fields);

    // Goes to the first row (in order, within range and master) whose first
    // key columns equal values; false (not moving) when there is none.
    bool FindKey(const std::vector<TValue>& values);
    // Shows only rows whose leading key columns lie between low and high
    // (inclusive; each may give fewer values than there are key columns).
    void SetRange(const std::vector<TValue>& low, const std::vector<TValue>& high);
    void CancelRange();

protected:
    std::vector<TFieldDef> DoOpen() override;
    void DoClose() override;
    int DoRecordCount() const override { return count_; }
    void DoLoadRecord(int pos, std::vector<TValue>& values) const override;
    TBookmark DoBookmark(int pos) const override { return RowIdAt(pos); }
    int DoFindBookmark(TBookmark b) const override;
    int DoRefresh(TBookmark keep) override;
    bool CanModifyData() const override { return true; }
    int DoPost(bool inserting, int pos, const std::vector<TValue>& values,
               const std::vector<bool>& changed) override;
    void DoDelete(int pos) override;
    void DoInitRecord(std::vector<TValue>& values) override;
    void ConnectionClosing() override;

private:
    class TMasterLink : public TDataLink {
    public:
        explicit TMasterLink(TTable& owner) : owner_(owner) {}
        void DataSetChanged() override;

    private:
        TTable& owner_;
    };
    struct TOrder {
        std::vector<std::string> columns;
        std::vector<std::string> collations;  // " COLLATE `X`" or ""
        std::vector<bool> descending;
    };

    void ResolveOrder();
    void Reorder();
    // The WHERE clause (with leading " WHERE ") for master and range, and its values.
    std::string Filter(std::vector<TValue>& binds) const;
    // " ORDER BY" the order's columns and rowid; reversed: the other way round.
    std::string OrderBy(bool reversed = false) const;
    bool HasMaster() const;
    bool ReadMaster(std::vector<TValue>& values) const;
    std::vector<std::string> MasterDetailFields() const;
    // Counts the rows shown again and forgets the rowids read.
    void Reload();
    // The rowid at position pos; 0 when the table lost that row since it was
    // counted (another statement deleted it).
    std::int64_t RowIdAt(int pos) const;
    std::vector<std::int64_t> FetchBlock(int block) const;
    // The values of the order's columns in row rowid; false when there is no
    // such row (or, with shownOnly, when it is not among the rows shown).
    bool ReadKey(std::int64_t rowid, bool shownOnly, std::vector<TValue>& key) const;
    // The condition "the row comes after (or before) the row of rowid with
    // key in the table's order", appending its values to binds.
    std::string Beyond(bool after, const std::vector<TValue>& key, std::int64_t rowid,
                       std::vector<TValue>& binds) const;
    // Where the row of rowid stands among the rows shown (-1: not among them).
    int PositionOf(std::int64_t rowid) const;
    // PositionOf for a row just found by a statement: when the rowids read
    // before do not hold it there, the table is read again first.
    int FoundPosition(std::int64_t rowid);
    // Runs sql with binds and calls row for every row it gives.
    template <class F>
    void ForEachRow(const std::string& sql, const std::vector<TValue>& binds, F&& row) const;
    // Rowids of the rows of the statement text sql with binds.
    std::vector<std::int64_t> SelectRowIds(const std::string& sql, const std::vector<TValue>& binds) const;
    void MasterChanged(bool force);
    void FinalizeStatements();

    std::string tableName_;
    std::string indexName_;
    std::string indexFieldNames_;
    std::string masterFields_;
    std::string detailFields_;
    TMasterLink masterLink_;

    TOrder order_;
    bool rangeSet_ = false;
    std::vector<TValue> rangeLow_, rangeHigh_;
    std::vector<TValue> masterValues_;  // values the rows were read for
    bool masterPresent_ = false;        // false: master closed or without rows
    bool notifyingMaster_ = false;
    static constexpr int kBlockRows = 1024;
    static constexpr std::size_t kMaxBlocks = 256;  // kept in memory at once
    int count_ = 0;                                   // rows shown
    mutable std::unordered_map<int, std::vector<std::int64_t>> blocks_;  // rowids by block number
    sqlite3_stmt* fetch_ = nullptr;     // SELECT * ... WHERE rowid = ?

    // --- locating by a condition (table_locate.cpp)
public:
    // Goes to the first row, in the table's order and within its range and
    // master, that meets condition, searching from where `from` says; the
    // current row itself is not tried by lfForward and lfBackward. False
    // (not moving) when no row meets it. A pending edit is posted first.
    bool Locate(const TLocateCondition& condition, TLocateFrom from);

private:
    // The condition as SQL with one '?' for its value, which it appends to binds.
    std::string LocateClause(const TLocateCondition& condition, std::vector<TValue>& binds) const;
};

}  // namespace vxl::db
