#pragma once
// Empty version 12 databases made from the SQL files of schema/ (one file
// per database layout). Tests and the demo installation build their
// databases with these; tools/make-empty-dbs does the same from the shell.
#include <string>
#include <string_view>
#include <vector>

namespace vxl {

// The database files of an installation's database folder, in the order
// the data modules name them, with the work database "tmpphotometry.sdb".
const std::vector<std::string>& V12DatabaseFiles();

// The schema file (name only, e.g. "photometry.sql") that creates the
// database file dbFileName ("photometry.sdb", "tmpphotometry.sdb", ...;
// folder and letter case do not matter). A per-group database has the
// photometry layout, so any name not listed by V12DatabaseFiles gives
// "photometry.sql".
std::string SchemaFileOf(std::string_view dbFileName);

// Creates the database dbPath and runs every statement of schemaFile in it.
// An existing dbPath is never touched: it raises db::EDatabaseError. When a
// statement fails the half-made file is removed and the error (naming the
// schema file) is raised.
void CreateDatabaseFromSchema(const std::string& schemaFile, const std::string& dbPath);

// Creates every file of V12DatabaseFiles in targetDir (which must exist)
// from the schema files in schemaDir. Existing files raise, as above.
void CreateEmptyDatabases(const std::string& schemaDir, const std::string& targetDir);

}  // namespace vxl
