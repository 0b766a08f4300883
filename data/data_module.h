#pragma once
// TVXLDataModule: what the four database modules (TdmVXLSQLite, TdmAAVSO,
// TdmCatalogs, TdmLookups) share: their connections in description order,
// the database folder they live in, opening and closing, the SQLite limit on
// attached databases, the generic table copy, and the report of what could
// not be opened.
//
// Opening goes on past a failure: a database that cannot be opened, or a
// table or index that is missing, does not keep the other databases and
// tables of the module closed. Every failure becomes one line that names the
// table and the database; the lines of one opening are kept (OpenErrors) and
// shown together through the module's message handler.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/table.h"

namespace vxl {

// Shows a message to the user (the message dialog of the program, a test's
// recorder). Lines are broken with '\r'.
using TDataModuleMessage = std::function<void(const std::string&)>;

// The file a connection described with designDatabase ("Database=" value,
// any folder, Windows or Linux delimiters) opens in databaseDir: the trimmed
// file name appended to databaseDir (given a trailing '/' when it lacks one).
// Empty when the description names no file (a private temporary database).
std::string DatabaseOnFolder(std::string_view designDatabase, std::string_view databaseDir);

// The base name (no folder, no extension) of a connection's database file,
// "" for a connection without one.
std::string DatabaseBaseName(const db::TConnection& connection);

// A table's or index's CREATE statement as SQLite keeps it (sql), named
// name instead and, for an index (onTable given), made on table onTable:
// the rest of the text, columns, constraints, sort orders and a partial
// index's WHERE included, is kept as it is. EDatabaseError naming what when
// the text is not a plain CREATE TABLE or CREATE [UNIQUE] INDEX statement
// (a virtual table's, for one).
std::string CreateStatementCopy(std::string_view sql, std::string_view what, const std::string& name,
                                const std::string& onTable);

class TVXLDataModule {
public:
    TVXLDataModule(const TVXLDataModule&) = delete;
    TVXLDataModule& operator=(const TVXLDataModule&) = delete;

    // The installation's database folder the connections were moved onto.
    const std::string& DatabaseDir() const { return databaseDir_; }
    // The connections in description order.
    const std::vector<db::TConnection*>& Connections() const { return connections_; }
    // The table datasets in description order, those the module opens and
    // those it leaves closed alike.
    const std::vector<db::TTable*>& Tables() const { return tables_; }

    // What the last OpenDBs (or OpenCloseConnections) could not open, one
    // text per failure; empty when everything opened.
    const std::vector<std::string>& OpenErrors() const { return openErrors_; }

    // Public field nothing in the program sets or reads.
    bool IsAdmin = false;

    void CloseDBs() { OpenCloseConnections(false); }
    // Opens (true) or closes (false) every connection of the module. Opening
    // goes on past a connection that fails; the failures are reported.
    void OpenCloseConnections(bool DoOpen);
    // Removes the after-connect notification of every connection.
    void NullAfterConnect();
    // SQLite's limit on attached databases for every open connection.
    void SetConnectionParams();

    // Replaces table AName by an empty copy of the table the generic table
    // presents, made from that table's own CREATE statement (every column,
    // constraint and key) and its indexes' (a partial or expression index
    // included), then presents AName in the generic table, ordered by the
    // copy of the index it was ordered by. The copy is named AName in lower
    // case; each copied index after its original with "_" and AName in lower
    // case appended; the indexes are copied whatever IncludeIndexs says.
    // Triggers are not copied. The drop and the creation are one
    // transaction. The generic table must present a table other than AName.
    void CopyTable(const std::string& AName, bool IncludeIndexs);

protected:
    TVXLDataModule(std::string databaseDir, TDataModuleMessage onMessage, int attachedLimit);
    ~TVXLDataModule();

    // Description: a connection with the parameters every module connection
    // carries, its design-time database file and its busy time-out (0: none).
    void DescribeConnection(db::TConnection& connection, const std::string& name,
                            const std::string& designDatabase, int busyTimeout);
    // The creation handler's step: every connection in description order is
    // closed and moved onto the database folder; the base names of the files
    // are appended to baseNames when it is given.
    void RebaseConnections(std::vector<std::string>* baseNames);
    // The order in which OpenCloseConnections acts (description order by default).
    void SetOpenOrder(std::vector<db::TConnection*> order) { openOrder_ = std::move(order); }
    // Description: a table on a connection with its table and index names
    // (an empty index keeps the table's own order).
    void BindTable(db::TTable& t, db::TConnection& c, const char* name, const char* table, const char* index);
    void SetGeneric(db::TQuery* query, db::TTable* table) {
        genericQuery_ = query;
        genericTable_ = table;
    }

    // OpenDBs without its table step: close all, clear notifications, open
    // all, set the limit. Failures are added to OpenErrors.
    void OpenConnectionsForDBs();
    // Opens tables in the order given; a table that fails adds its line to
    // OpenErrors and the next is opened all the same. The tables of a
    // connection that is not open are left closed and named in one line.
    void OpenTablesInOrder(const std::vector<db::TTable*>& tables);
    // Shows the lines of OpenErrors, if any, as one message.
    void ReportOpenErrors() const;
    // Opens the tables as above and raises one EDatabaseError naming every
    // one that failed (for the operations that re-point a connection).
    void OpenTablesOrRaise(const std::vector<db::TTable*>& tables);

    static std::string DisplayName(const db::TConnection& connection);

private:
    void OpenConnections(std::vector<std::string>& failures);
    void OpenTables(const std::vector<db::TTable*>& tables, std::vector<std::string>& failures);

    std::string databaseDir_;
    TDataModuleMessage onMessage_;
    int attachedLimit_;
    std::vector<db::TConnection*> connections_;
    std::vector<db::TTable*> tables_;
    std::vector<db::TConnection*> openOrder_;
    std::vector<std::string> openErrors_;
    db::TQuery* genericQuery_ = nullptr;
    db::TTable* genericTable_ = nullptr;
};

// Describing a module's components: a detail table's master and master
// fields, a query on a connection, a data source on a dataset.
void BindDetail(db::TTable& t, db::TDataSource& master, const char* fields);
void BindQuery(db::TQuery& q, db::TConnection& c, const char* name);
void BindSource(db::TDataSource& s, const char* name, db::TDataSet* ds);

}  // namespace vxl
