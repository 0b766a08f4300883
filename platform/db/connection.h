#pragma once
// TConnection: one SQLite database connection configured by name=value
// parameters, as the data modules describe their connections:
//   "DriverID=SQLite"      the only driver there is
//   "Database=<path>"      the file; empty for a private temporary database
//                          that lives while the connection is open;
//                          ":memory:" for one in memory
//   "LockingMode=Normal"   Normal or Exclusive
//   "Synchronous=Normal"   Off, Normal, Full or Extra
//   "SharedCache=False"    True or False
//   "BusyTimeout=10000"    milliseconds a statement waits for another
//                          connection's lock inside a TBusyWaitScope
//   "DateTimeFormat=..."   kept for the callers; values are stored as given
// Other names are kept and ignored; a known name with a value it cannot take
// makes Open fail.
//
// Opening never creates a database unless OpenMode is omCreate: a missing
// file is an EDatabaseError ("Database file not found: <path>") and no file
// appears. A file that is not a database fails at Open, not later.
//
// Every failure raises EDatabaseError with SQLite's message (and code, so a
// locked database can be told from a missing table); LastError keeps the
// text of the last failure. Closing the connection closes its datasets.
//
// After some errors (an I/O error, a full disk, an interrupt) SQLite rolls
// the whole transaction back by itself. The connection keeps the message of
// that first error (TransactionLostError): Commit then raises with it, and
// RollbackToSavepoint does not replace it with "no such savepoint".
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/busy_wait.h"
#include "platform/db/db_error.h"
#include "platform/db/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vxl::db {

class TDBDataSet;

enum class TOpenMode : std::uint8_t {
    omReadWrite,  // an existing database, read and written (the default)
    omCreate,     // as omReadWrite, creating a missing file
    omReadOnly    // an existing database, read only
};

// name=value parameters; names match without regard to case.
class TConnectionParams {
public:
    // The value of name, "" when absent.
    std::string Values(std::string_view name) const;
    void SetValues(std::string_view name, std::string_view value);  // "" removes it
    void Add(std::string_view line);  // "Name=Value"
    void Clear() { lines_.clear(); }
    int Count() const { return int(lines_.size()); }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines joined by line feeds, and the reverse.
    std::string Text() const;
    void SetText(std::string_view text);

private:
    std::vector<std::string> lines_;
};

// A column of a table, as PRAGMA table_info gives it.
struct TColumnInfo {
    std::string name;
    std::string declaredType;
    bool notNull = false;
    std::string defaultValue;  // as SQL text, "" for none
    int primaryKey = 0;        // position in the primary key, 0 when not in it
};

// An index of a table: its name and key columns in order.
struct TIndexInfo {
    std::string name;
    bool unique = false;
    std::vector<std::string> columns;
    std::vector<bool> descending;    // per column
    std::vector<std::string> collations;  // per column ("BINARY", "NOCASE", ...)
    std::string sql;                 // the CREATE INDEX text, "" for automatic ones
};

class TConnection {
public:
    TConnection() = default;
    explicit TConnection(std::string connectionName) : connectionName_(std::move(connectionName)) {}
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    const std::string& ConnectionName() const { return connectionName_; }
    void SetConnectionName(std::string name) { connectionName_ = std::move(name); }

    TConnectionParams& Params() { return params_; }
    const TConnectionParams& Params() const { return params_; }
    // Shorthand for Params().Values("Database").
    std::string Database() const { return params_.Values("Database"); }
    void SetDatabase(std::string_view path) { params_.SetValues("Database", path); }

    TOpenMode OpenMode() const { return openMode_; }
    void SetOpenMode(TOpenMode mode) { openMode_ = mode; }

    // Runs after every successful Open; the data modules clear it.
    std::function<void(TConnection&)> AfterConnect;

    // No effect when connected. An open that fails because another
    // connection or program holds the database locked is tried again by the
    // connection's next statement (until Close), so that a database locked
    // when the program started can be used once the lock has gone; an open
    // that fails for any other cause is not tried again (the mark follows
    // the last open's outcome). EDatabaseError while the connection closes.
    void Open();
    // Closes the datasets on this connection first; a transaction still open
    // is rolled back (a unit of work commits completely or not at all).
    // Closing runs no statement that could meet another program's lock and
    // raises nothing: the handle is closed whatever happens. While the
    // datasets close, the connection counts as closed and cannot be opened,
    // so a statement one of them tried fails at once; the first such error
    // is kept in LastError.
    void Close() noexcept;
    bool Connected() const { return db_ != nullptr; }
    // A number no other open of any connection of this process had: tells a
    // connection reopened since apart from the one seen before, even when
    // SQLite's handle lies at the same address. 0 before the first open.
    std::uint64_t OpenSerial() const { return openSerial_; }
    void SetConnected(bool value) { value ? Open() : Close(); }

    // SQLite's per-connection limit on attached databases; SQLite lowers a
    // value above its compiled maximum to that maximum. Returns the limit now
    // in force. Needs an open connection; lasts while it stays open.
    int SetAttachedLimit(int limit);
    int AttachedLimit() const;

    // One statement (text after it other than blanks, comments and ';' is an
    // error), with positional parameters; returns the rows it changed.
    std::int64_t ExecSQL(std::string_view sql, std::initializer_list<TValue> params = {});
    // The first column of the first row of a query (a null without rows).
    TValue ExecSQLScalar(std::string_view sql, std::initializer_list<TValue> params = {});
    // Statements separated by ';', run in order; the first failure stops the
    // batch (statements before it stay done) and raises. Returns the rows
    // changed by all of them.
    std::int64_t ExecBatch(std::string_view sql);

    void StartTransaction();  // EDatabaseError when one is active
    // EDatabaseError when none is active; when SQLite rolled the transaction
    // back after an error, the message names that first error.
    void Commit();
    void Rollback();          // no effect when none is active
    bool InTransaction() const;
    // Savepoints inside a transaction (name: letters, digits and '_').
    void Savepoint(std::string_view name);
    void ReleaseSavepoint(std::string_view name);
    // Undoes the work since the savepoint and releases it. False when there
    // was nothing left to undo because SQLite had rolled the whole
    // transaction back (TransactionLostError says why).
    bool RollbackToSavepoint(std::string_view name);
    // The first error after which SQLite rolled back the transaction
    // started last; "" when that did not happen.
    const std::string& TransactionLostError() const { return lostError_; }
    // SQLite's extended result code of that error; 0 when there was none.
    int TransactionLostErrorCode() const { return lostErrorCode_; }

    // Milliseconds a statement waits for another connection's lock before it
    // fails as locked, while a TBusyWaitScope lives (outside one no
    // statement waits); applies at once when open, and to later opens.
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const { return busyTimeout_; }

    // Names of the tables of the main database (not views, not SQLite's own),
    // sorted without regard to case.
    std::vector<std::string> GetTableNames() const;
    bool TableExists(std::string_view table) const;
    std::vector<TColumnInfo> GetColumns(std::string_view table) const;
    // Indexes of a table, automatic ones included, in name order.
    std::vector<TIndexInfo> GetIndexes(std::string_view table) const;
    std::vector<std::string> GetIndexNames(std::string_view table) const;
    // EDatabaseError when the table has no such index.
    TIndexInfo GetIndex(std::string_view table, std::string_view index) const;

    std::int64_t Changes() const;  // rows changed by the last statement
    std::int64_t LastInsertRowId() const;
    const std::string& LastError() const { return lastError_; }
    // The file actually opened ("" for a temporary database).
    std::string DatabaseFile() const;

    // The SQLite handle for the layer's own classes (nullptr when closed).
    sqlite3* Handle() const { return db_; }
    // Raises EDatabaseError with SQLite's current message (and records it).
    [[noreturn]] void RaiseError(int rc, std::string_view context = {}) const;
    [[noreturn]] void RaiseMessage(const std::string& msg) const;
    sqlite3* CheckConnected() const;

private:
    friend class TDBDataSet;
    void Register(TDBDataSet* ds);
    void Unregister(TDBDataSet* ds);
    // The indexes of a table; only the one named so (without regard to case)
    // when only is given.
    std::vector<TIndexInfo> ReadIndexes(std::string_view table, const std::string_view* only) const;
    // The statement of sql kept in slot, prepared on first use; finalized by
    // Close.
    sqlite3_stmt* Kept(sqlite3_stmt*& slot, std::string_view sql) const;
    void FinalizeKept();
    // SQLite's busy handler of every open handle (see TBusyWaitScope).
    static int WaitForLock(void* connection, int count) noexcept;

    std::string connectionName_;
    TConnectionParams params_;
    TOpenMode openMode_ = TOpenMode::omReadWrite;
    sqlite3* db_ = nullptr;
    mutable std::string lastError_;
    bool txnStarted_ = false;           // by StartTransaction, until Commit / Rollback
    mutable std::string lostError_;     // see TransactionLostError
    mutable int lostErrorCode_ = 0;
    std::uint64_t openSerial_ = 0;
    int busyTimeout_ = 0;               // milliseconds, see SetBusyTimeout
    // The last Open failed on another connection's lock; the next statement
    // tries again (see Open).
    bool openFailedLocked_ = false;
    // Close is closing the datasets: Open refuses.
    bool closing_ = false;
    std::vector<TDBDataSet*> datasets_;
    // The two statements that read a table's indexes, prepared once per open
    // connection: every table opened in the order of an index reads them.
    mutable sqlite3_stmt* indexListStmt_ = nullptr;
    mutable sqlite3_stmt* indexColumnsStmt_ = nullptr;
};

}  // namespace vxl::db
