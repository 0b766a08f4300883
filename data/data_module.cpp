#include "data/data_module.h"

#include <exception>
#include <iostream>
#include <algorithm>

#include "platform/db/sql_text.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// The part of a path after its last '/' or '\'.
std::string_view FileNamePart(std::string_view path) {
    const std::size_t p = path.find_last_of("/\\");
    return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view WithoutExtension(std::string_view name) {
    const std::size_t p = name.rfind('.');
    return p == std::string_view::npos ? name : name.substr(0, p);
}

std::string JoinLines(const std::vector<std::string>& parts, std::string_view sep) {
    std::string r;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) r += sep;
        r += parts[i];
    }
    return r;
}

}  // namespace

std::string DatabaseOnFolder(std::string_view designDatabase, std::string_view databaseDir) {
    const std::string file = rtl::Trim(FileNamePart(designDatabase));
    if (rtl::Trim(WithoutExtension(file)).empty()) return std::string();
    std::string dir(databaseDir);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + file;
}

std::string DatabaseBaseName(const db::TConnection& connection) {
    return std::string(WithoutExtension(FileNamePart(connection.Database())));
}

TVXLDataModule::TVXLDataModule(std::string databaseDir, TDataModuleMessage onMessage, int attachedLimit)
    : databaseDir_(std::move(databaseDir)), onMessage_(std::move(onMessage)), attachedLimit_(attachedLimit) {}

TVXLDataModule::~TVXLDataModule() = default;

void TVXLDataModule::DescribeConnection(db::TConnection& connection, const std::string& name,
                                        const std::string& designDatabase, int busyTimeout) {
    connection.SetConnectionName(name);
    db::TConnectionParams& p = connection.Params();
    p.Clear();
    p.Add("DriverID=SQLite");
    p.Add("DateTimeFormat=DateTime");
    p.Add("LockingMode=Normal");
    p.Add("Synchronous=Normal");
    p.Add("SharedCache=False");
    p.Add("Database=" + designDatabase);
    if (busyTimeout > 0) p.Add("BusyTimeout=" + std::to_string(busyTimeout));
    connections_.push_back(&connection);
}

void TVXLDataModule::RebaseConnections(std::vector<std::string>* baseNames) {
    for (db::TConnection* c : connections_) {
        c->Close();
        const std::string path = DatabaseOnFolder(c->Database(), databaseDir_);
        if (path.empty()) continue;  // no file: a private temporary database
        if (baseNames) baseNames->push_back(rtl::Trim(WithoutExtension(FileNamePart(path))));
        c->SetDatabase(path);
    }
}

std::string TVXLDataModule::DisplayName(const db::TConnection& connection) {
    const std::string file(FileNamePart(connection.Database()));
    return file.empty() ? "(temporary database of " + connection.ConnectionName() + ")" : file;
}

void TVXLDataModule::OpenConnections(std::vector<std::string>& failures) {
    for (db::TConnection* c : openOrder_.empty() ? connections_ : openOrder_) {
        try {
            c->Open();
        } catch (const std::exception& e) {
            failures.push_back("Could not open database \"" + DisplayName(*c) + "\"\r" + e.what());
        }
    }
}

void TVXLDataModule::OpenCloseConnections(bool DoOpen) {
    if (!DoOpen) {
        for (db::TConnection* c : openOrder_.empty() ? connections_ : openOrder_) c->Close();
        return;
    }
    openErrors_.clear();
    OpenConnections(openErrors_);
    ReportOpenErrors();
}

void TVXLDataModule::NullAfterConnect() {
    for (db::TConnection* c : connections_) c->AfterConnect = nullptr;
}

void TVXLDataModule::SetConnectionParams() {
    for (db::TConnection* c : connections_)
        if (c->Connected()) c->SetAttachedLimit(attachedLimit_);
}

void TVXLDataModule::OpenConnectionsForDBs() {
    openErrors_.clear();
    OpenCloseConnections(false);
    NullAfterConnect();
    OpenConnections(openErrors_);
    SetConnectionParams();
}

void TVXLDataModule::OpenTables(const std::vector<db::TTable*>& tables, std::vector<std::string>& failures) {
    // Tables of a database that is not open, by connection, in table order.
    std::vector<std::pair<db::TConnection*, std::vector<std::string>>> skipped;
    for (db::TTable* t : tables) {
        db::TConnection* c = t->Connection();
        if (c && !c->Connected()) {
            auto it = skipped.begin();
            while (it != skipped.end() && it->first != c) ++it;
            if (it == skipped.end()) it = skipped.insert(skipped.end(), {c, {}});
            it->second.push_back("\"" + t->TableName() + "\"");
            continue;
        }
        try {
            t->Open();
        } catch (const std::exception& e) {
            std::string what = "Could not open table \"" + t->TableName() + "\"";
            if (!t->IndexName().empty()) what += " (index \"" + t->IndexName() + "\")";
            if (c) what += " of database \"" + DisplayName(*c) + "\"";
            failures.push_back(what + "\r" + e.what());
        }
    }
    for (const auto& [c, names] : skipped)
        failures.push_back("Tables of database \"" + DisplayName(*c) + "\" not opened, the database is closed: " +
                           JoinLines(names, ", "));
}

void TVXLDataModule::OpenTablesInOrder(const std::vector<db::TTable*>& tables) {
    OpenTables(tables, openErrors_);
}

void TVXLDataModule::OpenTablesOrRaise(const std::vector<db::TTable*>& tables) {
    std::vector<std::string> failures;
    OpenTables(tables, failures);
    if (!failures.empty()) throw db::EDatabaseError(JoinLines(failures, "\r\r"));
}

void TVXLDataModule::ReportOpenErrors() const {
    if (openErrors_.empty()) return;
    const std::string text = JoinLines(openErrors_, "\r\r");
    if (onMessage_)
        onMessage_(text);
    else
        std::cerr << text << '\n';
}

void TVXLDataModule::CopyTable(const std::string& AName, bool /*IncludeIndexs*/) {
    if (!genericQuery_ || !genericTable_) throw db::EDatabaseError("The module has no generic table");
    db::TTable& gen = *genericTable_;
    db::TConnection* cn = gen.Connection();
    const std::string source = gen.TableName();
    if (!cn) throw db::EDatabaseError("The generic table has no connection");
    if (rtl::Trim(source).empty()) throw db::EDatabaseError("The generic table presents no table to copy");
    if (rtl::Trim(AName).empty()) throw db::EDatabaseError("No name given for the copy of table '" + source + "'");
    // Dropping the target first would drop the template itself.
    if (rtl::SameText(rtl::Trim(source), rtl::Trim(AName)))
        throw db::EDatabaseError("Table '" + source + "' cannot be copied onto itself");

    cn->Open();
    const std::vector<db::TColumnInfo> cols = cn->GetColumns(source);
    if (cols.empty()) throw db::EDatabaseError("Table '" + source + "' not found");
    const std::vector<db::TIndexInfo> indexes = cn->GetIndexes(source);
    const std::string lower = rtl::LowerCase(AName);

    // The new table: columns, then the primary key in key order.
    std::string create = "CREATE TABLE " + db::QuotedSQLName(lower) + " (";
    std::vector<std::pair<int, std::string>> key;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const db::TColumnInfo& c = cols[i];
        if (i) create += ", ";
        create += db::QuotedSQLName(c.name);
        if (!c.declaredType.empty()) create += " " + c.declaredType;
        if (c.notNull) create += " NOT NULL";
        if (!c.defaultValue.empty()) create += " DEFAULT (" + c.defaultValue + ")";
        if (c.primaryKey > 0) key.emplace_back(c.primaryKey, c.name);
    }
    if (!key.empty()) {
        std::sort(key.begin(), key.end());
        create += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < key.size(); ++i) create += (i ? ", " : "") + db::QuotedSQLName(key[i].second);
        create += ")";
    }
    create += ")";

    // Copies of the indexes made by CREATE INDEX (the automatic ones come
    // with the primary key).
    std::vector<std::string> createIndexes;
    std::string copiedOrder;
    for (const db::TIndexInfo& ix : indexes) {
        if (ix.sql.empty()) continue;
        const std::string name = ix.name + "_" + lower;
        std::string s = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + db::QuotedSQLName(name) +
                        " ON " + db::QuotedSQLName(lower) + " (";
        for (std::size_t i = 0; i < ix.columns.size(); ++i) {
            if (ix.columns[i].empty())
                throw db::EDatabaseError("Index '" + ix.name + "' of table '" + source +
                                         "' holds an expression and cannot be copied");
            if (i) s += ", ";
            s += db::QuotedSQLName(ix.columns[i]);
            const std::string& coll = i < ix.collations.size() ? ix.collations[i] : std::string();
            if (!coll.empty() && !rtl::SameText(coll, "BINARY")) s += " COLLATE " + db::QuotedSQLName(coll);
            if (i < ix.descending.size() && ix.descending[i]) s += " DESC";
        }
        s += ")";
        createIndexes.push_back(s);
        if (rtl::SameText(ix.name, gen.IndexName())) copiedOrder = name;
    }

    db::TQuery& q = *genericQuery_;
    q.Close();
    q.SetConnection(cn);
    q.SQL().Clear();
    q.SQL().Add("DROP TABLE IF EXISTS " + db::QuotedSQLName(AName));
    const bool ownTransaction = !cn->InTransaction();
    if (ownTransaction) cn->StartTransaction();
    try {
        q.ExecSQL();
        cn->ExecSQL(create);
        for (const std::string& s : createIndexes) cn->ExecSQL(s);
        if (ownTransaction) cn->Commit();
    } catch (...) {
        if (ownTransaction) cn->Rollback();
        throw;
    }

    const std::string fieldOrder = gen.IndexFieldNames();
    const bool hadIndex = !gen.IndexName().empty();
    gen.Close();
    gen.SetTableName(AName);
    if (hadIndex)
        gen.SetIndexName(copiedOrder);  // the copy of the index it was ordered by ("" for none)
    else if (!fieldOrder.empty())
        gen.SetIndexFieldNames(fieldOrder);
    gen.Open();
}

void TVXLDataModule::BindTable(db::TTable& t, db::TConnection& c, const char* name, const char* table,
                               const char* index) {
    tables_.push_back(&t);
    t.SetName(name);
    t.SetConnection(&c);
    t.SetTableName(table);
    if (*index) t.SetIndexName(index);
}

void BindDetail(db::TTable& t, db::TDataSource& master, const char* fields) {
    t.SetMasterSource(&master);
    t.SetMasterFields(fields);
}

void BindQuery(db::TQuery& q, db::TConnection& c, const char* name) {
    q.SetName(name);
    q.SetConnection(&c);
}

void BindSource(db::TDataSource& s, const char* name, db::TDataSet* ds) {
    s.SetName(name);
    s.SetDataSet(ds);
}

}  // namespace vxl

