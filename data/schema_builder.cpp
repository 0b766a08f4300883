/*
 * Builds empty databases by running SQL schema files. CreateEmptyDatabases walks the fixed list
 * from V12DatabaseFiles, lets SchemaFileOf pick the schema for each name and passes both paths to
 * CreateDatabaseFromSchema. The first failure ends the run by exception, and databases finished
 * before it stay on disk.
 */
#include "data/schema_builder.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/db/connection.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string WithDelimiter(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + '/';
}

}  // namespace

const std::vector<std::string>& V12DatabaseFiles() {
    static const std::vector<std::string> files = {
        "asteroids.sdb", "photometry.sdb", "alcdef.sdb",  "astrometry.sdb",
        "doublestars.sdb", "families.sdb", "searches.sdb", "settings.sdb",
        "aavso.sdb",     "catalogs.sdb",   "lookups.sdb", "tmpphotometry.sdb"};
    return files;
}

std::string SchemaFileOf(std::string_view dbFileName) {
    const std::string name = Lower(fs::path(std::string(dbFileName)).filename().string());
    for (const std::string& f : V12DatabaseFiles()) {
        // The work database is in the list but has no schema of its own, so it falls through to
        // the photometry one; "X/Asteroids.SDB" gives "asteroids.sql".
        if (name == f && f != "tmpphotometry.sdb") return fs::path(f).stem().string() + ".sql";
    }
    return "photometry.sql";
}

void CreateDatabaseFromSchema(const std::string& schemaFile, const std::string& dbPath) {
    std::ifstream in(schemaFile, std::ios::binary);
    if (!in) throw db::EDatabaseError("Schema file not found: " + schemaFile);
    std::ostringstream sql;
    sql << in.rdbuf();

    std::error_code ec;
    // This check must stay ahead of the try block: the handler below deletes dbPath, which may
    // only be a file made here.
    if (fs::exists(dbPath, ec)) throw db::EDatabaseError("Database already exists: " + dbPath);

    try {
        db::TConnection cnx;
        cnx.SetDatabase(dbPath);
        cnx.SetOpenMode(db::TOpenMode::omCreate);
        // A new file nobody else uses yet: no need to wait for the disk.
        cnx.Params().SetValues("Synchronous", "Off");
        cnx.Open();
        cnx.ExecBatch(sql.str());
        cnx.Close();
    } catch (const db::EDatabaseError& e) {
        // The connection is local to the try block, so it is already destroyed when the file is
        // removed.
        fs::remove(dbPath, ec);
        throw db::EDatabaseError(schemaFile + ": " + e.what(), e.ErrorCode());
    }
}

void CreateEmptyDatabases(const std::string& schemaDir, const std::string& targetDir) {
    const std::string s = WithDelimiter(schemaDir);
    const std::string t = WithDelimiter(targetDir);
    for (const std::string& f : V12DatabaseFiles()) CreateDatabaseFromSchema(s + SchemaFileOf(f), t + f);
}

}  // namespace vxl
