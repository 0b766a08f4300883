#pragma once
// A sandbox for the astrometry importer and the header editor: empty
// version 12 databases built from schema/, a Logs folder, a copy of the
// version 10 astrometry fixtures, the SQLite module, an import engine with
// a fake reporter, an empty observer profile and the importer plugged in.
// The installation's database folder (VXLDatabaseDir) points at the
// sandbox while it lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/import/astrometry_importer.h"
#include "app/import/import_request.h"
#include "data/dm_vxl_sqlite.h"
#include "data/profile_data.h"
#include "data/schema_builder.h"
#include "foundation/global_vars.h"
#include "platform/db/connection.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/golden_tables.h"
#include "tests/app/temp_folder.h"

namespace vxl::testing {

class AstrometrySandbox {
public:
    AstrometrySandbox() : savedDatabaseDir_(VXLDatabaseDir)
    {
        tmp.MakeDir("Databases");
        tmp.MakeDir("Logs");
        std::filesystem::copy(std::string(VXL_FIXTURES_DIR) + "/v10/Astrometry", tmp.MakeDir("V12Exports/Astrometry"),
                              std::filesystem::copy_options::recursive);
        CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", DatabaseDir());
        VXLDatabaseDir = DatabaseDir();
        dm = std::make_unique<TdmVXLSQLite>(DatabaseDir(), [](const std::string&) {});
        engine = std::make_unique<TImportEngine>(reporter);
        engine->Book.LogsDir = LogsDir();
        engine->Book.BusyTimeout = 200;
        profile = std::make_unique<TProfileData>();
        importer = std::make_unique<TAstrometryImporter>(*engine, *dm, *profile);
        db = Open("astrometry.sdb");
    }
    ~AstrometrySandbox()
    {
        db.reset();
        importer.reset();
        profile.reset();
        engine.reset();
        dm.reset();
        VXLDatabaseDir = savedDatabaseDir_;
    }
    AstrometrySandbox(const AstrometrySandbox&) = delete;
    AstrometrySandbox& operator=(const AstrometrySandbox&) = delete;

    std::string Root() const { return tmp.Dir(); }
    std::string DatabaseDir() const { return tmp.Dir() + "Databases/"; }
    std::string LogsDir() const { return tmp.Dir() + "Logs/"; }
    std::string V10Dir() const { return tmp.Dir() + "V12Exports/"; }
    std::string AstDir() const { return tmp.Dir() + "V12Exports/Astrometry/"; }
    std::string LogFile() const { return LogsDir() + "FailedAstrometryImport.txt"; }

    std::unique_ptr<db::TConnection> Open(const std::string& file) const
    {
        auto cn = std::make_unique<db::TConnection>();
        cn->SetDatabase(DatabaseDir() + file);
        cn->Open();
        return cn;
    }
    std::int64_t Count(const std::string& sql) const { return db->ExecSQLScalar(sql).AsInteger(); }
    void AddHeader(std::int64_t id, const std::string& name) const
    {
        db->ExecSQL("INSERT INTO headers (HeaderID, Name) VALUES (?, ?)", {id, name});
    }

    // Entries of the window's list: the files, each ticked unless named in
    // unticked.
    static std::vector<TAstrometryListEntry> Entries(const std::vector<std::string>& paths,
                                                     const std::vector<std::string>& unticked = {})
    {
        std::vector<TAstrometryListEntry> entries;
        for (const std::string& p : paths) {
            const bool off = std::find(unticked.begin(), unticked.end(), p) != unticked.end();
            entries.push_back({std::filesystem::path(p).stem().string(), p, !off});
        }
        return entries;
    }
    // One run over entries with the options, as the Import button starts it.
    bool Run(const std::vector<TAstrometryListEntry>& entries, const TRunOptions& options = {})
    {
        importer->Files = [entries] { return entries; };
        engine->Book.BeginRun(options);
        return importer->ProcessAstrometry(DatabaseDir());
    }
    std::vector<std::string> Failures() const
    {
        return std::vector<std::string>(engine->Book.FailedSL.begin(), engine->Book.FailedSL.end());
    }

    TempFolder tmp;
    FakeImportReporter reporter;
    std::unique_ptr<TdmVXLSQLite> dm;
    std::unique_ptr<TImportEngine> engine;
    std::unique_ptr<TProfileData> profile;
    std::unique_ptr<TAstrometryImporter> importer;
    std::unique_ptr<db::TConnection> db;

private:
    std::string savedDatabaseDir_;
};

inline TRunOptions AstOptions(bool empty, bool debug)
{
    TRunOptions o;
    o.EmptyTables = empty;
    o.Debug = debug;
    return o;
}

}  // namespace vxl::testing
