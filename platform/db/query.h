#pragma once
// TQuery: an SQL text run on a connection, with parameters.
//
// The text is a list of lines joined by line feeds (none after the last).
// Parameters are written ":Name" (matched without regard to case) or "?"
// (by position); the text is scanned for them whenever it changes, and
// quoted texts, quoted names and comments are skipped.
//
// Open runs a text of one statement that returns rows and reads all rows
// (the result is read-only). ExecSQL runs every statement of the text in
// order, binding each one's parameters, and stops at the first failure.
// A parameter that was never given a value raises EDatabaseError.
// Statements stay prepared between runs until the text or connection changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db_dataset.h"

struct sqlite3_stmt;

namespace vxl::db {

// The lines of an SQL text.
class TSQLStrings {
public:
    int Count() const { return int(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(std::size_t(index)); }
    void Add(std::string_view line);
    void Clear();
    // The lines joined by "\n", without a line break after the last.
    std::string Text() const;
    // Replaces the lines by those of text (split at CR LF, LF or CR).
    void SetText(std::string_view text);
    std::function<void()> OnChange;  // for the owning query

private:
    std::vector<std::string> lines_;
};

class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}
    // Name without the ':' ("" for a '?' parameter).
    const std::string& Name() const { return name_; }
    bool Bound() const { return bound_; }
    const TValue& Value() const { return value_; }

    void SetValue(TValue v) { value_ = std::move(v); bound_ = true; }
    // A text replacing a text keeps its buffer: a query run row after row
    // allocates nothing for it.
    void SetAsString(std::string_view v)
    {
        if (std::string* text = value_.IfText()) {
            text->assign(v);
            bound_ = true;
        } else {
            SetValue(TValue(v));
        }
    }
    void SetAsInteger(std::int64_t v) { SetValue(TValue(v)); }
    void SetAsFloat(double v) { SetValue(TValue(v)); }
    void SetAsBoolean(bool v) { SetValue(TValue::Boolean(v)); }
    void SetAsBlob(const TBytes& v) { SetValue(TValue(v)); }
    void SetAsBlob(std::string_view bytes) { SetValue(TValue::Blob(bytes)); }
    void Clear() { SetValue(TValue()); }  // binds a null
    void Unbind() { value_ = TValue(); bound_ = false; }

    std::string AsString() const { return value_.AsString(); }
    std::int64_t AsInteger() const { return value_.AsInteger(); }
    double AsFloat() const { return value_.AsFloat(); }

private:
    std::string name_;
    TValue value_;
    bool bound_ = false;
};

class TQuery : public TDBDataSet {
public:
    TQuery();
    explicit TQuery(TConnection* connection) : TQuery() { SetConnection(connection); }
    ~TQuery() override;

    // Changing the text closes the query and makes new parameters.
    TSQLStrings& SQL() { return sql_; }
    const TSQLStrings& SQL() const { return sql_; }

    int ParamCount();
    TParam& Params(int index);
    TParam* FindParam(std::string_view name);
    TParam& ParamByName(std::string_view name);  // EDatabaseError when absent

    void ExecSQL();
    // Rows changed by the last ExecSQL (all its statements together).
    std::int64_t RowsAffected() const { return rowsAffected_; }

protected:
    std::vector<TFieldDef> DoOpen() override;
    void DoClose() override;
    int DoRecordCount() const override { return int(rows_.size()); }
    void DoLoadRecord(int pos, std::vector<TValue>& values) const override;
    TBookmark DoBookmark(int pos) const override { return pos + 1; }
    int DoFindBookmark(TBookmark b) const override;
    int DoRefresh(TBookmark keep) override;
    void ConnectionClosing() override;

private:
    void SQLChanged();
    void EnsureParams();
    void Prepare(TConnection& cn);
    void Unprepare();
    void BindParams(TConnection& cn, std::size_t stmtIndex, int& positional);
    const std::vector<int>& BindMap(std::size_t stmtIndex);
    void ReadRows(TConnection& cn);

    TSQLStrings sql_;
    std::vector<std::unique_ptr<TParam>> params_;
    std::vector<TParam*> unnamed_;  // the unnamed ones, in order
    bool paramsValid_ = false;
    std::size_t findHint_ = 0;  // where FindParam starts looking
    std::vector<sqlite3_stmt*> stmts_;
    // For each prepared statement, what each of its markers binds: an index
    // into params_, kPositional for a '?' or kNoParam; made at its first run.
    static constexpr int kPositional = -1, kNoParam = -2;
    std::vector<std::vector<int>> bindMaps_;
    TConnection* preparedOn_ = nullptr;
    std::vector<std::vector<TValue>> rows_;
    std::int64_t rowsAffected_ = 0;
};

}  // namespace vxl::db
