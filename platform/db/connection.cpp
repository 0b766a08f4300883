/*
 * Opens a SQLite database from a list of name=value lines, runs SQL and transactions on it, reads
 * its schema, and tells the datasets bound to it when it closes. SQL passes through shared helpers
 * that prepare and bind it, and CheckConnected gives them the handle or raises. Errors are
 * recorded in lastError_ before they are thrown, and the one that cost a running transaction is
 * remembered until Commit can report it. Waiting for locks is decided in a busy handler installed
 * at opening, which asks a per-thread count of scopes. Statements kept for schema reading belong
 * to one handle and are finalized before it closes.
 */
#include "platform/db/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <filesystem>
#include <iterator>
#include <utility>

#include "platform/db/db_dataset.h"
#include "platform/db/sql_text.h"
#include "platform/db/sqlite_util.h"
#include "platform/rtl/text.h"

namespace vxl::db {

using detail::TStmtGuard;

// ---------------------------------------------------------------- TConnectionParams

namespace {

// Index of the line "name=..." or -1.
int FindParam(const std::vector<std::string>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line without '=' gives npos, and substr then takes the whole line as its key. The
        // first match wins.
        const std::size_t eq = lines[i].find('=');
        const std::string_view key = std::string_view(lines[i]).substr(0, eq);
        if (rtl::SameText(rtl::Trim(key), rtl::Trim(name))) return int(i);
    }
    return -1;
}

}  // namespace

// The value is returned untrimmed: "a = b" gives " b". A missing name, a line without '=' and an
// empty value all give an empty string, so callers cannot tell them apart.
std::string TConnectionParams::Values(std::string_view name) const {
    const int i = FindParam(lines_, name);
    if (i < 0) return std::string();
    const std::string& line = lines_[std::size_t(i)];
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// An empty value removes the line. Otherwise the first matching line is replaced where it stands,
// which keeps the order of the list.
void TConnectionParams::SetValues(std::string_view name, std::string_view value) {
    const int i = FindParam(lines_, name);
    if (value.empty()) {
        if (i >= 0) lines_.erase(lines_.begin() + i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        lines_[std::size_t(i)] = std::move(line);
    else
        lines_.push_back(std::move(line));
}

// No search for the name is made here: a second line of the same name is kept, but lookups go on
// finding the first.
void TConnectionParams::Add(std::string_view line) { lines_.emplace_back(line); }

std::string TConnectionParams::Text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void TConnectionParams::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        // Either character ends a line and empty pieces are dropped, so "a=1\r\nb=2" gives two
        // lines: the piece between \r and \n is empty.
        std::size_t e = text.find_first_of("\r\n", start);
        if (e == std::string_view::npos) e = text.size();
        if (e > start) lines_.emplace_back(text.substr(start, e - start));
        start = e + 1;
    }
}

// ---------------------------------------------------------------- TConnection

TConnection::~TConnection() {
    // Close comes first, while the datasets are still registered and can be told. Clearing their
    // back pointers then keeps a dataset that outlives the connection from unregistering with a
    // destroyed object.
    Close();
    for (TDBDataSet* ds : datasets_) ds->connection_ = nullptr;
}

void TConnection::Register(TDBDataSet* ds) {
    // A dataset is listed once at most, so Close tells it once.
    if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) datasets_.push_back(ds);
}

void TConnection::Unregister(TDBDataSet* ds) { std::erase(datasets_, ds); }

void TConnection::RaiseMessage(const std::string& msg) const {
    lastError_ = msg;
    throw EDatabaseError(msg);
}

void TConnection::RaiseError(int rc, std::string_view context) const {
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (!context.empty()) msg = std::string(context) + ": " + msg;
    lastError_ = msg;
    // Message and code are both taken from the handle before anything else runs on it, as a later
    // SQLite call may replace them.
    const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
    // The first error after which the transaction is gone is the cause of
    // everything that fails later in it.
    if (txnStarted_ && db_ && sqlite3_get_autocommit(db_) != 0 && lostError_.empty()) {
        // Autocommit being on again while txnStarted_ still holds means that SQLite ended the
        // transaction itself. Commit later throws this text and code instead of saying that no
        // transaction is active.
        lostError_ = msg;
        lostErrorCode_ = code;
    }
    throw EDatabaseError(msg, code);
}

// Gives the open handle or throws. After an open that failed on a lock it tries once more per
// call, so work resumes by itself when the lock is gone; if it is not, Open throws its own error.
sqlite3* TConnection::CheckConnected() const {
    // The lock that kept the last open from working may have gone.
    if (!db_ && openFailedLocked_) const_cast<TConnection*>(this)->Open();
    if (!db_) RaiseMessage("Connection" + (connectionName_.empty() ? std::string() : " " + connectionName_) +
                           " is not open");
    return db_;
}

namespace {

bool ParseBool(std::string_view v, bool& out) {
    const std::string t = rtl::Trim(v);
    // The comma expression assigns out and then returns true, meaning that the text was
    // understood. For any other text out stays as it was and the result is false.
    if (rtl::SameText(t, "True") || t == "1") return out = true, true;
    if (rtl::SameText(t, "False") || t == "0") return out = false, true;
    return false;
}

}  // namespace

// Does nothing when already open. The parameters are all checked before SQLite is called, so a
// wrong value leaves neither a handle nor a newly created file.
void TConnection::Open() {
    if (db_) return;
    // Close clears db_ before it tells the datasets, so the test above would let one of them open
    // the connection again in the middle of closing.
    if (closing_)
        RaiseMessage("Connection" + (connectionName_.empty() ? std::string() : " " + connectionName_) +
                     " is closing");
    // Only a failure on a lock marks the connection to be tried again.
    openFailedLocked_ = false;
    auto bad = [&](const std::string& name, const std::string& value) {
        RaiseMessage("Invalid value '" + value + "' for connection parameter " + name);
    };
    const std::string driver = rtl::Trim(params_.Values("DriverID"));
    if (!driver.empty() && !rtl::SameText(driver, "SQLite")) RaiseMessage("Unknown database driver: " + driver);

    int flags = openMode_ == TOpenMode::omReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (openMode_ == TOpenMode::omCreate) flags |= SQLITE_OPEN_CREATE;
    const std::string shared = params_.Values("SharedCache");
    bool sharedCache = false;
    if (!shared.empty() && !ParseBool(shared, sharedCache)) bad("SharedCache", shared);
    flags |= sharedCache ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE;
    // A connection belongs to the thread that opened it (the program's one
    // user-interface thread); SQLite need not lock it on every call.
    flags |= SQLITE_OPEN_NOMUTEX;

    std::string locking = rtl::Trim(params_.Values("LockingMode"));
    if (!locking.empty() && !rtl::SameText(locking, "Normal") && !rtl::SameText(locking, "Exclusive"))
        bad("LockingMode", locking);
    std::string sync = rtl::Trim(params_.Values("Synchronous"));
    if (!sync.empty()) {
        static const char* const kinds[] = {"Off", "Normal", "Full", "Extra"};
        if (std::none_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return rtl::SameText(sync, k); }))
            bad("Synchronous", sync);
    }
    // -1 stands for no setting and becomes 0 below. The whole text has to be a number: for "100ms"
    // parsing stops before "ms", and the value is refused.
    int busy = -1;
    const std::string busyText = rtl::Trim(params_.Values("BusyTimeout"));
    if (!busyText.empty()) {
        auto [p, ec] = std::from_chars(busyText.data(), busyText.data() + busyText.size(), busy);
        if (ec != std::errc() || p != busyText.data() + busyText.size() || busy < 0) bad("BusyTimeout", busyText);
    }

    const std::string path = Database();
    // SQLite takes the name as a C string, so a NUL inside would cut it short and another file
    // would be opened.
    if (path.find('\0') != std::string::npos) RaiseMessage("Invalid database file name");
    // Neither of these two names is a file on disk to SQLite, so the checks for a missing file or
    // a directory do not apply to them.
    const bool isFile = !path.empty() && path != ":memory:";
    if (isFile && openMode_ != TOpenMode::omCreate) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) RaiseMessage("Database file not found: " + path);
        if (std::filesystem::is_directory(path, ec)) RaiseMessage("Not a database file: " + path);
    }

    // Ends a failed open. The code is read before the handle is closed, and msg is already a copy
    // of SQLite's text. SQLite may hand out a handle even when opening fails, so it is closed here
    // too.
    auto fail = [&](sqlite3* db, int rc, const std::string& msg) {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        lastError_ = "Cannot open database " + path + ": " + msg;
        EDatabaseError e(lastError_, code);
        openFailedLocked_ = e.IsLocked();
        throw e;
    };
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // From here on SQLite's calls return extended codes, whose low byte is the primary code.
    sqlite3_extended_result_codes(db, 1);
    busyTimeout_ = std::max(busy, 0);
    // Installed before the setup statements, as reading the schema may already meet a lock. SQLite
    // keeps this pointer, so the object has to stay at its address while it is open.
    sqlite3_busy_handler(db, &TConnection::WaitForLock, this);
    std::string setup;
    if (!locking.empty()) setup += "PRAGMA locking_mode = " + rtl::UpperCase(locking) + ";";
    if (!sync.empty()) setup += "PRAGMA synchronous = " + rtl::UpperCase(sync) + ";";
    // Reading the schema makes a file that is not a database fail here.
    setup += "SELECT count(*) FROM sqlite_master;";
    char* err = nullptr;
    rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        fail(db, rc, msg);
    }
    // Set only after the setup has worked, so a failure above leaves the connection closed.
    // AfterConnect runs last and can already use it.
    db_ = db;
    openFailedLocked_ = false;
    static std::atomic<std::uint64_t> opens{0};
    // The counter is shared by all connections of the process, so no two opens get the same
    // serial, and reopening the same connection changes it.
    openSerial_ = ++opens;
    if (AfterConnect) AfterConnect(*this);
}

void TConnection::Close() noexcept {
    openFailedLocked_ = false;
    if (!db_ || closing_) return;
    // The datasets let go of their statements while the connection already
    // counts as closed: nothing they do can read, write or open it again.
    sqlite3* const db = std::exchange(db_, nullptr);
    closing_ = true;
    std::string firstError;
    // A dataset may unregister itself or others while it closes, which would upset a loop over the
    // live list. The copy is walked instead, and the search below skips pointers no longer
    // registered, as their objects may be gone.
    const auto datasets = datasets_;
    for (TDBDataSet* ds : datasets) {
        if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) continue;
        try {
            ds->ConnectionClosing();
        } catch (const std::exception& e) {
            // Nothing may leave this noexcept method. The first message is held back and stored in
            // lastError_ at the end, and the remaining datasets are still told.
            if (firstError.empty()) firstError = e.what();
        } catch (...) {
            if (firstError.empty()) firstError = "Unknown error while closing a dataset";
        }
    }
    closing_ = false;
    // Ending a transaction of our own takes no lock of another.
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A statement left open would make sqlite3_close_v2 put off the real close and keep the file
    // in use.
    FinalizeKept();
    sqlite3_close_v2(db);
    txnStarted_ = false;
    lostError_.clear();
    lostErrorCode_ = 0;
    openFailedLocked_ = false;
    if (!firstError.empty()) lastError_ = std::move(firstError);
}

// Returns the limit now in force, which can be lower than the one asked for, since SQLite caps it
// at its built-in maximum. A negative limit changes nothing.
int TConnection::SetAttachedLimit(int limit) {
    sqlite3* db = CheckConnected();
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, limit);
    return sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1);
}

int TConnection::AttachedLimit() const { return sqlite3_limit(CheckConnected(), SQLITE_LIMIT_ATTACHED, -1); }

namespace {

// Prepares the single statement of sql; raises when the text holds more.
void PrepareSingle(const TConnection& cn, std::string_view sql, TStmtGuard& g) {
    detail::CheckNoNul(sql);
    sqlite3* db = cn.CheckConnected();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &g.stmt, &tail);
    if (rc != SQLITE_OK) cn.RaiseError(rc);
    const char* end = sql.data() + sql.size();
    // What follows the first statement may be blanks or comments, which prepare to no statement:
    // "SELECT 1; -- x" passes, "SELECT 1; SELECT 2" raises. A tail that does not parse raises too.
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* nextTail = nullptr;
        rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &nextTail);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) cn.RaiseMessage("The SQL text holds more than one statement");
        // Without progress the loop would never end.
        if (nextTail == tail) break;
        tail = nextTail;
    }
    if (!g.stmt) cn.RaiseMessage("The SQL text holds no statement");
}

void BindAll(const TConnection& cn, sqlite3_stmt* stmt, std::initializer_list<TValue> params) {
    // SQLite itself would take an unbound parameter as NULL without complaint, so the count is
    // compared first.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != int(params.size()))
        cn.RaiseMessage("The statement takes " + std::to_string(expected) + " parameters, " +
                        std::to_string(params.size()) + " given");
    // SQLite numbers parameters from 1.
    int i = 1;
    for (const TValue& v : params) {
        const int rc = detail::BindValue(stmt, i++, v);
        if (rc != SQLITE_OK) cn.RaiseError(rc);
    }
}

}  // namespace

// Returns the rows changed, including those changed by triggers and foreign key actions, as the
// difference of a running total. A statement that changes nothing gives 0.
std::int64_t TConnection::ExecSQL(std::string_view sql, std::initializer_list<TValue> params) {
    TStmtGuard g;
    PrepareSingle(*this, sql, g);
    BindAll(*this, g.stmt, params);
    const std::int64_t before = sqlite3_total_changes64(db_);
    int rc;
    // Rows are dropped, but the statement is stepped to its end so that it takes full effect.
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) RaiseError(rc);
    return sqlite3_total_changes64(db_) - before;
}

// Steps once: the first column of the first row is the result, and further rows are not fetched.
// No row gives a default TValue.
TValue TConnection::ExecSQLScalar(std::string_view sql, std::initializer_list<TValue> params) {
    TStmtGuard g;
    PrepareSingle(*this, sql, g);
    BindAll(*this, g.stmt, params);
    const int rc = sqlite3_step(g.stmt);
    if (rc == SQLITE_ROW) return sqlite3_column_count(g.stmt) > 0 ? detail::ColumnValue(g.stmt, 0) : TValue();
    if (rc != SQLITE_DONE) RaiseError(rc);
    return TValue();
}

// Each statement is prepared after the one before it has run, so it may use a table created just
// before. An error stops the batch; outside a transaction, what ran earlier stays in effect.
std::int64_t TConnection::ExecBatch(std::string_view sql) {
    detail::CheckNoNul(sql);
    sqlite3* db = CheckConnected();
    const std::int64_t before = sqlite3_total_changes64(db);
    const char* p = sql.data();
    const char* end = p + sql.size();
    while (p < end) {
        TStmtGuard g;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, p, int(end - p), &g.stmt, &tail);
        if (rc != SQLITE_OK) RaiseError(rc);
        // Blanks or a comment at the end of the text give no statement and are passed over.
        if (g.stmt) {
            while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) RaiseError(rc);
        }
        if (!tail || tail == p) break;
        p = tail;
    }
    return sqlite3_total_changes64(db) - before;
}

void TConnection::StartTransaction() {
    CheckConnected();
    if (InTransaction()) RaiseMessage("A transaction is already active");
    // Cleared before BEGIN, or a BEGIN that fails on a lock would look to RaiseError like a
    // transaction lost.
    txnStarted_ = false;
    lostError_.clear();
    // IMMEDIATE takes the write lock now, so a conflict with another writer shows here and not at
    // the first write halfway through the work. A read-only connection cannot take that lock.
    ExecBatch(openMode_ == TOpenMode::omReadOnly ? "BEGIN" : "BEGIN IMMEDIATE");
    txnStarted_ = true;
}

void TConnection::Commit() {
    CheckConnected();
    if (!InTransaction()) {
        txnStarted_ = false;
        // The transaction did begin but SQLite rolled it back. The error that caused it is thrown
        // with its own code, so the caller does not take the work as saved.
        if (!lostError_.empty()) {
            lastError_ = "The transaction was rolled back after an error: " + lostError_;
            throw EDatabaseError(lastError_, lostErrorCode_);
        }
        RaiseMessage("No transaction is active");
    }
    // If this fails, for instance on a lock, the exception passes before txnStarted_ is cleared,
    // and a transaction still active can be committed again or rolled back.
    ExecBatch("COMMIT");
    txnStarted_ = false;
}

void TConnection::Rollback() {
    // With no transaction active this is no error, so it can be called in error handling after
    // SQLite has already rolled back.
    if (InTransaction()) ExecBatch("ROLLBACK");
    txnStarted_ = false;
}

namespace {

// A savepoint name stands in the SQL text, where no parameter can be bound, so just ASCII letters,
// digits and underscores pass. An empty name or "a b" raises.
void CheckSavepointName(const TConnection& cn, std::string_view name) {
    const bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!ok) cn.RaiseMessage("Invalid savepoint name '" + std::string(name) + "'");
}

}  // namespace

void TConnection::Savepoint(std::string_view name) {
    CheckSavepointName(*this, name);
    // Outside a transaction SQLite opens one here, and releasing that outermost savepoint commits
    // it.
    ExecSQL("SAVEPOINT " + std::string(name));
}

void TConnection::ReleaseSavepoint(std::string_view name) {
    CheckSavepointName(*this, name);
    ExecSQL("RELEASE " + std::string(name));
}

bool TConnection::RollbackToSavepoint(std::string_view name) {
    CheckSavepointName(*this, name);
    if (!InTransaction()) return false;  // SQLite already undid everything
    ExecSQL("ROLLBACK TO " + std::string(name));
    // ROLLBACK TO undoes the changes but leaves the savepoint itself in place; RELEASE takes it
    // away.
    ExecSQL("RELEASE " + std::string(name));
    return true;
}

void TConnection::SetBusyTimeout(int milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    // Stored twice: the parameter serves the next Open, which resets the field from it, while the
    // field is read at each lock and so works at once on an open connection.
    params_.SetValues("BusyTimeout", std::to_string(milliseconds));
    busyTimeout_ = milliseconds;
}

// ---------------------------------------------------------------- waiting for a lock

namespace {

// Scopes of the thread that wait (TBusyWaitScope), 0 in a turn of work that
// is not theirs (TNoBusyWaitTurn). Connections belong to the thread that
// opened them.
thread_local int waitScopes = 0;
// Counted over all threads, unlike waitScopes, hence atomic.
std::atomic<std::uint64_t> busySleeps{0};

}  // namespace

TBusyWaitScope::TBusyWaitScope() { ++waitScopes; }
TBusyWaitScope::~TBusyWaitScope() { --waitScopes; }
// Saves the count and sets it to 0; the destructor puts it back. Scopes opened during the turn
// count up from 0 and wait again, and have to end before the turn does.
TNoBusyWaitTurn::TNoBusyWaitTurn() noexcept : saved_(std::exchange(waitScopes, 0)) {}
TNoBusyWaitTurn::~TNoBusyWaitTurn() { waitScopes = saved_; }

bool BusyWaitApplies() noexcept { return waitScopes > 0; }

std::uint64_t BusyWaits() noexcept { return busySleeps.load(); }

// SQLite calls this when a statement meets another connection's lock, count
// being the calls made before for the same lock; 0 gives up (BUSY), 1 tries
// again. Short sleeps first, so a lock that goes at once costs little, then
// 100 ms ones, until the connection's time-out is spent.
int TConnection::WaitForLock(void* connection, int count) noexcept {
    // Without a scope on this thread the statement fails with BUSY at once, whatever the time-out.
    if (!BusyWaitApplies()) return 0;
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int steps = int(std::size(delays));
    int slept = 0;
    // The time already slept is worked out from count, so no state is kept between calls: count 3
    // gives 1 + 2 + 5 = 8 ms, and the next sleep is 10 ms.
    for (int i = 0; i < std::min(count, steps); ++i) slept += delays[i];
    if (count > steps) slept += (count - steps) * delays[steps - 1];
    const int timeout = static_cast<const TConnection*>(connection)->busyTimeout_;
    // The last sleep is cut to what is left. With a time-out of 20 ms the sleeps are 1, 2, 5, 10
    // and 2; at the next call slept is 33, the delay is negative and the wait ends.
    const int delay = std::min(delays[std::min(count, steps - 1)], timeout - slept);
    if (delay <= 0) return 0;
    ++busySleeps;
    sqlite3_sleep(delay);
    return 1;
}

// Asks SQLite and not txnStarted_, so it also sees a transaction begun by SQL text or a savepoint,
// and one that SQLite has rolled back.
bool TConnection::InTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

std::vector<std::string> TConnection::GetTableNames() const {
    TStmtGuard g;
    // In LIKE a bare underscore matches any character; escaped, it leaves out just the names that
    // begin with "sqlite_", which SQLite reserves for itself.
    PrepareSingle(*this,
                  "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", g);
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) names.push_back(detail::ColumnValue(g.stmt, 0).AsString());
    if (rc != SQLITE_DONE) RaiseError(rc);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = rtl::CompareText(a, b);
        // Names that CompareText finds equal are ordered by plain comparison, which keeps the
        // result the same from call to call.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool TConnection::TableExists(std::string_view table) const {
    TStmtGuard g;
    // NOCASE ignores the case of ASCII letters, as SQLite does for table names. Views are not
    // found.
    PrepareSingle(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", g);
    BindAll(*this, g.stmt, {TValue(table)});
    const int rc = sqlite3_step(g.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) RaiseError(rc);
    return rc == SQLITE_ROW;
}

std::vector<TColumnInfo> TConnection::GetColumns(std::string_view table) const {
    TStmtGuard g;
    PrepareSingle(*this, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", g);
    BindAll(*this, g.stmt, {TValue(table)});
    std::vector<TColumnInfo> cols;
    int rc;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
        TColumnInfo c;
        c.name = detail::ColumnValue(g.stmt, 0).AsString();
        c.declaredType = detail::ColumnValue(g.stmt, 1).AsString();
        c.notNull = detail::ColumnValue(g.stmt, 2).AsInteger() != 0;
        c.defaultValue = detail::ColumnValue(g.stmt, 3).AsString();
        // The position within the primary key, counted from 1, and 0 for other columns: PRIMARY
        // KEY (a, b) gives a 1 and b 2.
        c.primaryKey = int(detail::ColumnValue(g.stmt, 4).AsInteger());
        cols.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE) RaiseError(rc);
    return cols;
}

// Emptied slots make Kept prepare its statements again on the next handle; a statement cannot be
// used on another one.
void TConnection::FinalizeKept() {
    for (sqlite3_stmt** slot : {&indexListStmt_, &indexColumnsStmt_}) {
        sqlite3_finalize(*slot);
        *slot = nullptr;
    }
}

sqlite3_stmt* TConnection::Kept(sqlite3_stmt*& slot, std::string_view sql) const {
    if (!slot) {
        sqlite3* db = CheckConnected();
        // The persistent flag tells SQLite that the statement will be held for long and used
        // often.
        const int rc = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(slot);
            slot = nullptr;
            RaiseError(rc);
        }
    }
    return slot;
}

namespace {

// Leaves a kept statement reset and unbound however its use ends, so that it
// holds no read transaction and no value between uses.
struct TKeptUse {
    sqlite3_stmt* stmt;
    ~TKeptUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

// The indexes of a table, with their key columns. The two statements are
// kept for the connection's life: parsing them again for every table cost
// more than reading the answers.
std::vector<TIndexInfo> TConnection::ReadIndexes(std::string_view table, const std::string_view* only) const {
    std::vector<TIndexInfo> out;
    {
        // The block ends this use, and with it the reading of the list, before the columns are
        // read. The LEFT JOIN keeps an index without a row in sqlite_master; one made by a UNIQUE
        // or PRIMARY KEY constraint has no SQL text there.
        const TKeptUse use{Kept(indexListStmt_,
                                "SELECT l.name, l.\"unique\", m.sql FROM pragma_index_list(?) AS l "
                                "LEFT JOIN sqlite_master AS m ON m.type = 'index' AND m.name = l.name ORDER BY l.name")};
        BindAll(*this, use.stmt, {TValue(table)});
        int rc;
        while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW) {
            TIndexInfo info;
            info.name = detail::ColumnValue(use.stmt, 0).AsString();
            // Skipped here, an index costs no column query in the loop below.
            if (only && !rtl::SameText(info.name, *only)) continue;
            info.unique = detail::ColumnValue(use.stmt, 1).AsInteger() != 0;
            info.sql = detail::ColumnValue(use.stmt, 2).AsString();
            out.push_back(std::move(info));
        }
        if (rc != SQLITE_DONE) RaiseError(rc);
    }
    for (TIndexInfo& info : out) {
        // Made anew for each index, since SQLite refuses to bind to a statement that has not been
        // reset. The condition key = 1 leaves out the extra columns, such as the rowid, that an
        // index also stores.
        const TKeptUse use{
            Kept(indexColumnsStmt_,
                 "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno")};
        BindAll(*this, use.stmt, {TValue(info.name)});
        int rc;
        while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW) {
            info.columns.push_back(detail::ColumnValue(use.stmt, 0).AsString());  // "" for an expression
            // The three lists run in step, one entry per key column: an index on (a, b DESC) gives
            // false, true here.
            info.descending.push_back(detail::ColumnValue(use.stmt, 1).AsInteger() != 0);
            info.collations.push_back(detail::ColumnValue(use.stmt, 2).AsString());
        }
        if (rc != SQLITE_DONE) RaiseError(rc);
    }
    return out;
}

std::vector<TIndexInfo> TConnection::GetIndexes(std::string_view table) const { return ReadIndexes(table, nullptr); }

std::vector<std::string> TConnection::GetIndexNames(std::string_view table) const {
    std::vector<std::string> names;
    for (const TIndexInfo& i : GetIndexes(table)) names.push_back(i.name);
    return names;
}

// Only the named index is read: a table opened in the order of one index
// need not read the columns of all the others.
TIndexInfo TConnection::GetIndex(std::string_view table, std::string_view index) const {
    // The comparison is repeated on what was read, and no match ends in the exception below, so no
    // empty TIndexInfo is returned.
    for (TIndexInfo& i : ReadIndexes(table, &index))
        if (rtl::SameText(i.name, index)) return std::move(i);
    RaiseMessage("Index '" + std::string(index) + "' not found for table '" + std::string(table) + "'");
}

// Counts just the latest INSERT, UPDATE or DELETE and not its triggers, unlike the result of
// ExecSQL.
std::int64_t TConnection::Changes() const { return sqlite3_changes64(CheckConnected()); }

std::int64_t TConnection::LastInsertRowId() const { return sqlite3_last_insert_rowid(CheckConnected()); }

// Does not go through CheckConnected, so asking a closed connection neither raises nor opens it. A
// database without a file gives an empty name.
std::string TConnection::DatabaseFile() const {
    if (!db_) return std::string();
    const char* f = sqlite3_db_filename(db_, "main");
    return f ? f : "";
}

// ---------------------------------------------------------------- TDBDataSet

TDBDataSet::~TDBDataSet() {
    if (connection_) connection_->Unregister(this);
}

void TDBDataSet::SetConnection(TConnection* connection) {
    if (connection == connection_) return;
    // The dataset closes while it is still bound to the old connection. Setting the same
    // connection again returns above and leaves the dataset as it is.
    ConnectionClosing();
    if (connection_) connection_->Unregister(this);
    connection_ = connection;
    if (connection_) connection_->Register(this);
}

TConnection& TDBDataSet::OpenConnection() {
    if (!connection_) Fail("No connection");
    connection_->Open();
    return *connection_;
}

// Reached from SetConnection and from TConnection::Close; in the latter case the connection
// already counts as closed.
void TDBDataSet::ConnectionClosing() { Close(); }

}  // namespace vxl::db
