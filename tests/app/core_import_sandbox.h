/*
 * Each CoreImportSandbox owns one temporary folder, and its path accessors all derive from that
 * root. The constructor fills the folder first, then builds the modules on it, then the run's
 * bookkeeping and the two importers that use them. RunAAVSO and RunDoubles begin a run in the
 * shared book and hand the folders to an importer; a test then reads the outcome through Count,
 * Failures and the public reporter. The free functions fill run options and take a folder's names
 * or bytes.
 */
#pragma once
// A sandbox for the AAVSO and double-star importers: a copy of the version
// 10 fixture tree, empty version 12 databases built from schema/, a Logs
// folder, the two database modules, and a fake reporter that records what
// the user would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/import/aavso_importer.h"
#include "app/import/double_star_importer.h"
#include "app/import/run_bookkeeping.h"
#include "data/dm_aavso.h"
#include "data/dm_vxl_sqlite.h"
#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/golden_tables.h"

namespace vxl::testing {

class CoreImportSandbox {
public:
    CoreImportSandbox()
    {
        namespace fs = std::filesystem;
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, and the counter keeps
        // sandboxes of one process apart: process 4711 gets vxl-core-4711-0, then vxl-core-4711-1.
        root_ = fs::temp_directory_path() / ("vxl-core-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A leftover folder of the same name would make the copy below fail, since fs::copy
        // without an overwrite option treats an existing file as an error.
        fs::remove_all(root_);
        fs::create_directories(root_ / "Databases");
        fs::create_directories(root_ / "Logs");
        fs::copy(std::string(VXL_FIXTURES_DIR) + "/v10", root_ / "V12Exports", fs::copy_options::recursive);
        CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", DatabaseDir());
        dma = std::make_unique<TdmAAVSO>(DatabaseDir(), [](const std::string&) {});
        dm = std::make_unique<TdmVXLSQLite>(DatabaseDir(), [](const std::string&) {});
        book = std::make_unique<TRunBookkeeping>(reporter);
        book->LogsDir = LogsDir();
        aavso = std::make_unique<TAAVSOImporter>(*book, *dma);
        doubles = std::make_unique<TDoubleStarImporter>(*book, *dm);
    }
    ~CoreImportSandbox()
    {
        // The importers go first because they were built on the book and the modules; the folder
        // is deleted only once the modules are gone.
        aavso.reset();
        doubles.reset();
        book.reset();
        dm.reset();
        dma.reset();
        // With an error_code a failed delete is ignored instead of thrown, which in a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    CoreImportSandbox(const CoreImportSandbox&) = delete;
    CoreImportSandbox& operator=(const CoreImportSandbox&) = delete;

    // Ends in a slash, which the folder accessors below rely on when they append names.
    std::string Root() const { return root_.string() + "/"; }
    std::string DatabaseDir() const { return Root() + "Databases/"; }
    std::string LogsDir() const { return Root() + "Logs/"; }
    std::string AAVSODir() const { return Root() + "V12Exports/AAVSO/"; }
    std::string DoublesDir() const { return Root() + "V12Exports/DoubleStars/"; }

    bool RunAAVSO(const TRunOptions& options)
    {
        // The options reach the importer only through the book, so BeginRun has to come before the
        // import call.
        book->BeginRun(options);
        return aavso->DoAAVSO(DatabaseDir(), AAVSODir());
    }
    bool RunDoubles(const TRunOptions& options)
    {
        book->BeginRun(options);
        return doubles->DoDoubleStars(DatabaseDir(), DoublesDir());
    }

    std::unique_ptr<db::TConnection> Open(const std::string& file) const
    {
        auto cn = std::make_unique<db::TConnection>();
        cn->SetDatabase(DatabaseDir() + file);
        cn->Open();
        return cn;
    }
    std::int64_t Count(const std::string& file, const std::string& sql) const
    {
        // The temporary connection lives until the end of the full expression, so the value is
        // read before it closes.
        return Open(file)->ExecSQLScalar(sql).AsInteger();
    }
    std::vector<std::string> Failures() const
    {
        return std::vector<std::string>(book->FailedSL.begin(), book->FailedSL.end());
    }

    FakeImportReporter reporter;
    std::unique_ptr<TdmAAVSO> dma;
    std::unique_ptr<TdmVXLSQLite> dm;
    std::unique_ptr<TRunBookkeeping> book;
    std::unique_ptr<TAAVSOImporter> aavso;
    std::unique_ptr<TDoubleStarImporter> doubles;

private:
    std::filesystem::path root_;
};

inline TRunOptions RunOptions(bool empty, bool skip, bool mark, bool debug)
{
    TRunOptions o;
    o.EmptyTables = empty;
    o.SkipProcessed = skip;
    o.MarkProcessed = mark;
    o.Debug = debug;
    return o;
}

inline std::vector<std::string> SortedFileNames(const std::string& dir)
{
    std::vector<std::string> names;
    // Directory iteration has no defined order, hence the sort. Subfolders are listed by name but
    // not entered.
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every file of a folder with its bytes.
inline std::map<std::string, std::string> FolderBytes(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files[e.path().filename().string()] = ReadWholeFile(e.path().string());
    return files;
}

}  // namespace vxl::testing
