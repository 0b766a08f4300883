/*
 * Keeps lists of pointers to the connections and tables that a derived module describes, moves the
 * connections onto the database folder, and opens them while collecting failures as texts. A
 * module describes its connections first, then rebases them, then opens. OpenConnectionsForDBs,
 * OpenTablesInOrder and ReportOpenErrors are meant to run in that order: they share openErrors_,
 * which the connection step empties and the table step adds to. CopyTable stands apart and builds
 * its statements with CreateStatementCopy. The listed components are not owned, so they must stay
 * alive as long as the module uses them.
 */
#include "data/data_module.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>

#include "platform/db/sql_text.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// The part of a path after its last '/' or '\'.
std::string_view FileNamePart(std::string_view path) {
    const std::size_t p = path.find_last_of("/\\");
    return p == std::string_view::npos ? path : path.substr(p + 1);
}

// Cuts at the last dot: "a.b.db" gives "a.b", and ".db" gives an empty name, which
// DatabaseOnFolder takes as no file. The result is a view into name and must not outlive it.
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

// The length of the SQL name at the start of text: a name in "", [], ``
// or '' with its quotes (a doubled quote stands for one), or a bare word;
// 0 when text starts with neither.
std::size_t NameLength(std::string_view text) {
    if (text.empty()) return 0;
    const char open = text[0];
    if (open == '"' || open == '`' || open == '\'' || open == '[') {
        const char close = open == '[' ? ']' : open;
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] != close) continue;
            // A doubled quote is part of the name: for "a""b" the pair in the middle is stepped
            // over and the length is 6. Square brackets have no such doubling, so the first ] ends
            // the name.
            if (open != '[' && i + 1 < text.size() && text[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
        // The closing quote is missing, so callers see no name at all.
        return 0;
    }
    // Bytes from 0x80 up belong to the word, so a UTF-8 name is taken whole. The parameter is
    // unsigned because std::isalnum is undefined for negative values.
    auto wordChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
    std::size_t n = 0;
    while (n < text.size() && wordChar(static_cast<unsigned char>(text[n]))) ++n;
    return n;
}

}  // namespace

std::string CreateStatementCopy(std::string_view sql, std::string_view what, const std::string& name,
                                const std::string& onTable) {
    // p is the reading position and from the start of the text not yet copied to out. For "CREATE
    // INDEX ix ON t (a DESC)" the first rename copies "CREATE INDEX " and adds the new index name,
    // the second copies " ON " and adds the new table name, and the end of the function appends "
    // (a DESC)" untouched.
    std::size_t p = 0, from = 0;
    std::string out;
    auto skipBlanks = [&] {
        while (p < sql.size() && std::isspace(static_cast<unsigned char>(sql[p]))) ++p;
    };
    // Moves past the word only when it matches; otherwise at most blanks are skipped, so another
    // word can be tried at the same place.
    auto keyword = [&](std::string_view word) {
        skipBlanks();
        if (sql.size() - p < word.size() || !rtl::SameText(sql.substr(p, word.size()), word)) return false;
        if (NameLength(sql.substr(p)) != word.size()) return false;  // a longer word
        p += word.size();
        return true;
    };
    auto rename = [&](const std::string& newName) {
        skipBlanks();
        const std::size_t n = NameLength(sql.substr(p));
        if (n == 0) return false;
        out.append(sql.substr(from, p - from));
        out += db::QuotedSQLName(newName);
        p += n;
        from = p;
        return true;
    };
    bool ok = keyword("CREATE");
    if (ok && onTable.empty()) {
        ok = keyword("TABLE") && rename(name);
    } else if (ok) {
        // The answer is ignored because UNIQUE is optional. The word still reaches the copy, since
        // rename takes over all text from the last copied position.
        keyword("UNIQUE");
        ok = keyword("INDEX") && rename(name) && keyword("ON") && rename(onTable);
    }
    if (!ok)
        throw db::EDatabaseError("'" + std::string(what) + "' cannot be copied: its definition is not a plain CREATE " +
                                 (onTable.empty() ? "TABLE" : "INDEX") + " statement");
    out.append(sql.substr(from));
    return out;
}

std::string DatabaseOnFolder(std::string_view designDatabase, std::string_view databaseDir) {
    const std::string file = rtl::Trim(FileNamePart(designDatabase));
    // Tested without the extension, so a blank name or a bare ".db" counts as no file. Otherwise
    // "C:\Design\stars.db" with the folder "/srv/db" gives "/srv/db/stars.db".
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
    // The design-time path stands here only until RebaseConnections replaces its folder.
    p.Add("Database=" + designDatabase);
    if (busyTimeout > 0) p.Add("BusyTimeout=" + std::to_string(busyTimeout));
    // The order of these calls is the description order, which is also the opening order unless
    // SetOpenOrder gives another.
    connections_.push_back(&connection);
}

void TVXLDataModule::RebaseConnections(std::vector<std::string>* baseNames) {
    for (db::TConnection* c : connections_) {
        c->Close();
        // Only the file name of the present path is used, so running this twice gives the same
        // path. A connection without a file adds nothing to baseNames, whose positions can
        // therefore differ from those in connections_.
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
    // A list given to SetOpenOrder replaces the description order completely: a connection missing
    // from it is neither opened here nor closed by OpenCloseConnections.
    for (db::TConnection* c : openOrder_.empty() ? connections_ : openOrder_) {
        try {
            c->Open();
        } catch (const std::exception& e) {
            failures.push_back("Could not open database \"" + DisplayName(*c) + "\"\r" + e.what());
        }
    }
}

void TVXLDataModule::OpenCloseConnections(bool DoOpen) {
    // Closing leaves openErrors_ alone, so the report of the last opening can still be read
    // afterwards.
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
    // SQLite holds this limit per open connection, so it has to be set again after every opening;
    // closed connections are passed over.
    for (db::TConnection* c : connections_)
        if (c->Connected()) c->SetAttachedLimit(attachedLimit_);
}

void TVXLDataModule::OpenConnectionsForDBs() {
    openErrors_.clear();
    OpenCloseConnections(false);
    // Done before the opening, so that no after-connect handler runs during it. Nothing is
    // reported here: the failures wait in openErrors_ for the table step to add its own, and one
    // message can show them all.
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
            // A linear search keeps the connections in the order in which they first appear. Two
            // tables "A" and "B" of one closed database thus end up in a single line instead of
            // two failures with the same cause.
            auto it = skipped.begin();
            while (it != skipped.end() && it->first != c) ++it;
            if (it == skipped.end()) it = skipped.insert(skipped.end(), {c, {}});
            // Two table objects may present one table: it is named once.
            const std::string name = "\"" + t->TableName() + "\"";
            if (std::find(it->second.begin(), it->second.end(), name) == it->second.end())
                it->second.push_back(name);
            continue;
        }
        // A table without a connection also gets here; its failure line then names no database.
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
        failures.push_back("Tables of database \"" + DisplayName(*c) + "\" not opened, the database did not open: " +
                           JoinLines(names, ", "));
}

void TVXLDataModule::OpenTablesInOrder(const std::vector<db::TTable*>& tables) {
    OpenTables(tables, openErrors_);
}

void TVXLDataModule::OpenTablesOrRaise(const std::vector<db::TTable*>& tables) {
    std::vector<std::string> failures;
    OpenTables(tables, failures);
    // Raised only after every table has been tried, so those that could be opened are open when
    // the exception leaves. openErrors_ is not touched.
    if (!failures.empty()) throw db::EDatabaseError(JoinLines(failures, "\r\r"));
}

void TVXLDataModule::ReportOpenErrors() const {
    if (openErrors_.empty()) return;
    // The list is kept after it is shown, so a second call shows the same message again.
    const std::string text = JoinLines(openErrors_, "\r\r");
    if (onMessage_)
        onMessage_(text);
    else
        std::cerr << text << '\n';
}

void TVXLDataModule::CopyTable(const std::string& AName, bool /*IncludeIndexs*/) {
    // All checks up to the transaction leave the existing target table as it is; a failure among
    // them loses no data.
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
    // SQLite table names ignore ASCII case, but comparing the stored text does not, hence NOCASE.
    const db::TValue tableSql = cn->ExecSQLScalar(
        "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {db::TValue(source)});
    if (tableSql.IsNull()) throw db::EDatabaseError("Table '" + source + "' not found");
    const std::string lower = rtl::LowerCase(AName);

    // The table's own CREATE statements under the new names, so that every
    // column, constraint and index definition comes along; the automatic
    // indexes come with the table's constraints. Everything is prepared
    // before anything is dropped.
    const std::string create = CreateStatementCopy(tableSql.AsString(), source, lower, "");
    std::vector<std::string> createIndexes;
    std::string copiedOrder;
    for (const db::TIndexInfo& ix : cn->GetIndexes(source)) {
        if (ix.sql.empty()) continue;
        // Index names are unique within an SQLite database, so the copy cannot keep the original
        // name. Copying to "Work" turns index "ByDate" into "ByDate_work".
        const std::string name = ix.name + "_" + lower;
        createIndexes.push_back(CreateStatementCopy(ix.sql, ix.name, name, lower));
        // Remembers the new name of the index the generic table is ordered by, for use after the
        // copy.
        if (rtl::SameText(ix.name, gen.IndexName())) copiedOrder = name;
    }

    db::TQuery& q = *genericQuery_;
    q.Close();
    // The generic query loses its former statement and stays on this connection afterwards.
    q.SetConnection(cn);
    q.SQL().Clear();
    q.SQL().Add("DROP TABLE IF EXISTS " + db::QuotedSQLName(AName));
    // SQLite does not nest BEGIN transactions. Inside a caller's transaction the steps join it,
    // and commit or rollback is left to the caller.
    const bool ownTransaction = !cn->InTransaction();
    if (ownTransaction) cn->StartTransaction();
    try {
        // Dropping a table also drops its indexes, so a repeated copy to the same name finds the
        // index names free again.
        q.ExecSQL();
        cn->ExecSQL(create);
        for (const std::string& s : createIndexes) cn->ExecSQL(s);
        if (ownTransaction) cn->Commit();
    } catch (...) {
        // Brings the dropped target back. The generic table has not been re-pointed yet and still
        // presents the source.
        if (ownTransaction) cn->Rollback();
        throw;
    }

    // The ordering is read before the generic table is changed; an index name takes precedence
    // over a field list.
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
    // Also enters the table in the list that Tables() returns, so binding one object twice would
    // list it twice.
    tables_.push_back(&t);
    t.SetName(name);
    t.SetConnection(&c);
    t.SetTableName(table);
    // An empty index leaves the index name unset here; the pointer itself must not be null, since
    // its first character is read.
    if (*index) t.SetIndexName(index);
}

void BindDetail(db::TTable& t, db::TDataSource& master, const char* fields) {
    t.SetMasterSource(&master);
    t.SetMasterFields(fields);
}

// A free function with no module at hand: unlike a table given to BindTable, the query is not
// entered in any list.
void BindQuery(db::TQuery& q, db::TConnection& c, const char* name) {
    q.SetName(name);
    q.SetConnection(&c);
}

void BindSource(db::TDataSource& s, const char* name, db::TDataSet* ds) {
    s.SetName(name);
    s.SetDataSet(ds);
}

}  // namespace vxl

