#pragma once
// TDataSet: the navigation, field access and editing that tables, queries and
// in-memory tables share; TField: one column of the current record;
// TDataSource: what grids and detail tables attach to.
//
// Navigation follows the data-access layer's conventions: RecNo counts from
// 1 (0 when there is no record); First sets Bof, Last sets Eof; Next on the
// last record sets Eof and stays there, Prior on the first sets Bof; an empty
// dataset is Bof and Eof at once. Moving, finding and refreshing first post a
// pending edit (CheckBrowseMode); Close cancels it.
//
// Editing: Edit, Append or Insert, then SetAs... on the fields, then Post (or
// Cancel, which writes nothing). Setting a field outside those states raises
// EDatabaseError. Fields are found by name without regard to case.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/value.h"

namespace vxl::db {

class TDataSet;
class TDataSource;

enum class TDataSetState : std::uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

class TField {
public:
    TField(TDataSet& owner, int index, std::string name, TFieldType type, std::string declaredType);

    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    // The column's declared type as the database gives it ("" when none).
    const std::string& DeclaredType() const { return declaredType_; }
    int Index() const { return index_; }
    TDataSet& DataSet() const { return owner_; }

    // Reading the current record (the edit buffer while editing).
    const TValue& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    std::string AsString() const { return Value().AsString(); }
    std::int64_t AsInteger() const { return Value().AsInteger(); }
    double AsFloat() const { return Value().AsFloat(); }
    bool AsBoolean() const { return Value().AsBoolean(); }
    TBytes AsBlob() const { return Value().AsBlob(); }

    // Writing: the dataset must be in dsEdit or dsInsert.
    void SetValue(TValue v);
    void SetAsString(std::string_view v) { SetValue(TValue(v)); }
    void SetAsInteger(std::int64_t v) { SetValue(TValue(v)); }
    void SetAsFloat(double v) { SetValue(TValue(v)); }
    void SetAsBoolean(bool v) { SetValue(TValue::Boolean(v)); }
    void SetAsBlob(const TBytes& v) { SetValue(TValue(v)); }
    void SetAsBlob(std::string_view bytes) { SetValue(TValue::Blob(bytes)); }
    void Clear() { SetValue(TValue()); }

private:
    TDataSet& owner_;
    int index_;
    std::string name_;
    TFieldType type_;
    std::string declaredType_;
};

// A position in a dataset that survives reordering and refreshing (a row
// identity, not a row number); 0 is never a valid bookmark.
using TBookmark = std::int64_t;

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Component name (for messages and lookups by the owner).
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // --- opening
    void Open();   // no effect when already open
    void Close();  // cancels a pending edit
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    // Re-reads the data, staying on the current record when it still exists.
    void Refresh();

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by distance records (stopping at either end); returns the distance moved.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const;  // 1-based; 0 with no current record
    void SetRecNo(int recNo);

    // The values of row recNo (1-based, as RecNo), one per field, read
    // without moving the current record (grids draw their rows with it);
    // EDatabaseError when no such row exists.
    std::vector<TValue> RecordAt(int recNo) const;
    // Changes whenever the rows may have changed (opened, closed, read
    // again, edited, inserted into, deleted from), never when only the
    // current record moves; no two datasets share a value.
    std::uint64_t DataVersion() const { return dataVersion_; }

    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    void GotoBookmark(TBookmark bookmark);  // EDatabaseError when the record is gone

    // --- fields (valid while open)
    int FieldCount() const { return int(fields_.size()); }
    TField& Fields(int index) const;
    TField* FindField(std::string_view name) const;
    TField& FieldByName(std::string_view name) const;  // EDatabaseError "Field 'X' not found"
    std::vector<std::string> FieldNames() const;

    // --- editing
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit; does nothing in browse state.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }
    bool CanModify() const { return CanModifyData(); }

protected:
    // What a concrete dataset supplies. Row positions are 0-based.
    struct TFieldDef {
        std::string name;
        TFieldType type = TFieldType::ftUnknown;
        std::string declaredType;
    };
    // Opens the data and returns the field definitions.
    virtual std::vector<TFieldDef> DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual int DoRecordCount() const = 0;
    // Values of row pos, one per field.
    virtual void DoLoadRecord(int pos, std::vector<TValue>& values) const = 0;
    virtual TBookmark DoBookmark(int pos) const = 0;
    virtual int DoFindBookmark(TBookmark bookmark) const = 0;  // -1 when absent
    // Re-reads the data; returns the position of bookmark afterwards (-1 when gone).
    virtual int DoRefresh(TBookmark keep) = 0;
    virtual bool CanModifyData() const { return false; }
    // Stores the edit buffer (insert: a new row at or before pos) and
    // returns the position of the stored row afterwards (-1 when it is not
    // among the rows shown).
    virtual int DoPost(bool inserting, int pos, const std::vector<TValue>& values,
                       const std::vector<bool>& changed);
    virtual void DoDelete(int pos);
    // Fills a new record's buffer before the caller sets fields.
    virtual void DoInitRecord(std::vector<TValue>& values);

    // For concrete datasets whose rows were re-read (new order, range or
    // master): makes row pos current (the first row when pos < 0), loads it
    // and tells the data sources.
    void ResyncAfterReload(int pos);
    // For a move that read nothing again (a find landing on a row): makes
    // row pos current (the first row when pos < 0), loads it and tells the
    // data sources.
    void MoveToRow(int pos);
    // For rows read again without ResyncAfterReload: DataVersion changes.
    void NewDataVersion();
    // Leaves a pending edit or insert unstored and goes back to browsing
    // without reading the current record again (the caller reads the rows
    // anew and resyncs); nothing when browsing.
    void DropEdit();
    // Tells attached data sources that data or position changed.
    void NotifyDataChanged();
    // Raises EDatabaseError with the dataset's name in front of msg.
    [[noreturn]] void Fail(const std::string& msg) const;
    void CheckActive() const;
    int CurrentPos() const { return pos_; }

private:
    friend class TField;
    friend class TDataSource;
    void LoadCurrent();
    void SetFieldValue(int index, TValue v);
    void AddSource(TDataSource* s);
    void RemoveSource(TDataSource* s);

    std::string name_;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TValue> current_;  // current record, or the edit buffer while editing
    std::vector<bool> changed_;    // fields set since Edit/Append/Insert
    bool modified_ = false;
    int pos_ = -1;                 // current row, -1 when none
    int editPos_ = -1;             // row being edited / insert position
    bool bof_ = true;
    bool eof_ = true;
    std::vector<TDataSource*> sources_;
    bool notifying_ = false;
    std::uint64_t dataVersion_ = 0;
};

// Something that follows a data source: a detail table, later a grid.
class TDataLink {
public:
    virtual ~TDataLink();
    // The data source's dataset opened, closed, moved or changed its data.
    virtual void DataSetChanged() = 0;
    TDataSource* Source() const { return source_; }

private:
    friend class TDataSource;
    TDataSource* source_ = nullptr;
};

// A data source presents one dataset to grids and detail tables. Either may
// be destroyed first; links and datasets are detached, never left dangling.
class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);

    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

private:
    friend class TDataSet;
    void Notify();
    std::string name_;
    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
};

}  // namespace vxl::db
