/*
 * Builds a throwaway folder tree for a test of the photometry import, with the objects that work
 * on it, and removes the tree when the sandbox is destroyed. A test starts a run through Run with
 * the flags Options packs, then judges it by the failure lines, the file names left in the folder
 * and connections of its own. The run options travel through the bookkeeping object that the
 * importer shares, so they must be set there before the import starts. The constants hold the
 * failure lines and file names to expect from the fixture tree.
 */
#pragma once
// A sandbox for the photometry importer: a copy of the version 10 fixture
// tree, empty version 12 databases built from schema/ with a few "mpcorb"
// rows, a Logs folder, the SQLite module, an ephemeris component on the
// small planetary file of the fixtures, and a fake reporter that records
// what the user would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/import/import_engine.h"
#include "app/import/photometry_importer.h"
#include "app/import/run_bookkeeping.h"
#include "astro/ephemeris/ephemeris.h"
#include "data/dm_vxl_sqlite.h"
#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/component.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/golden_tables.h"

namespace vxl::phot_test {

namespace fs = std::filesystem;

inline std::string FixturePath(const std::string& rel) { return std::string(VXL_FIXTURES_DIR) + "/" + rel; }

// A few asteroids: Eros (elements osculating on the planetary file's
// dates), and two rows that both answer the name "2004 AB".
inline void InsertMPCOrbRows(db::TConnection& asteroids)
{
    const char* sql =
        "INSERT INTO mpcorb (Number, Name, Desig, H, G, MeanAnom, ArgPer, AscNode, OrbInc, OrbEc, SMAxis, "
        "OscDate, PerTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
    asteroids.ExecSQL(sql, {433, "Eros", "1898 DQ", 10.38, 0.46, 100.0, 178.93, 304.28, 10.828, 0.2228, 1.458,
                            2460380.5, 2460201.87912517});
    // Number 2004 joined to the name "AB" reads "2004 AB", which is also the designation of the
    // row inserted next. The H values 12.1 and 18.0 tell a test which of the two a lookup took.
    asteroids.ExecSQL(sql, {2004, "AB", "1935 AB", 12.1, 0.15, 10.0, 20.0, 30.0, 5.0, 0.1, 2.5, 2460380.5,
                            2460300.5});
    asteroids.ExecSQL(sql, {db::TValue(), "", "2004 AB", 18.0, 0.15, 50.0, 60.0, 70.0, 3.0, 0.2, 2.2, 2460380.5,
                            2460200.5});
}

// Every row of a table, each value as SQLite's quote() gives it, ordered
// by the key columns.
inline std::vector<std::vector<std::string>> TableRows(db::TConnection& cn, const std::string& table,
                                                       const std::string& orderBy)
{
    return testing::QuotedRows(cn, table, orderBy);
}

// The query has to yield a single integer, such as a count(*); other columns or rows are not
// looked at.
inline std::int64_t CountRows(db::TConnection& cn, const std::string& sql)
{
    return cn.ExecSQLScalar(sql).AsInteger();
}

inline std::vector<std::string> FileNames(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The directory iterator promises no order, so the names are sorted by byte value: digits,
    // then capitals, then small letters. Lists compared with this result must be written in that
    // order.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string, so the result does not tell a missing file from an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The failure lines of a run over the fixture tree (folder-free: every
// line names the file without its folder).
inline const std::vector<std::string> kFixtureFailures = {
    "Orphan_SESS.ini SKIPPED  No observation file Orphan_OBS.ini found    ",
    "2024-03-10_Eros_SESS.ini Session 2024 XQ: CAUTION  No orbital elements found for 2024 XQ; the values of the "
    "file were kept    ",
    "2024-03-10_Eros_SESS.ini Session O'Brien's rock: CAUTION  No orbital elements found for O'Brien's rock; the "
    "values of the file were kept    ",
    "2024-03-10_Eros_SESS.ini Session O'Brien's rock: OBS-1 ObjMag \"ID\" is not a number    ",
    "2024-03-10_Eros_SESS.ini Session O'Brien's rock: OBS-2 ObjSNR \"'); DELETE FROM phobs; --\" is not a number    ",
    "P/2010 A2  : NON-FATAL ERROR:  May be a variable star, comet, etc.  ",
    "2024-03-11_Var_SESS.ini Session (433) Eros: CAUTION  Only ONE valid comp star found    ",
    "Bad_SESS.ini Session B1 no data: No data    ",
    "Bad_SESS.ini Session B2 27 fields: Number of values <> 28    ",
    "Bad_SESS.ini Session B3 no delimiter:  Semi-colon or pipe not used as delimiter    ",
    "Bad_SESS.ini Session B4 mixed: COMP1Number of data fields <> 26    ",
    "Bad_SESS.ini Session B4 mixed: COMP2 Flag 2.5 is not a whole number    ",
    "Bad_SESS.ini Session B4 mixed:  Semi-colon or pipe not used as delimiter    ",
    "Bad_SESS.ini Session 433 Eros: OBS-2 Number of values < 21    ",
    "Bad_SESS.ini Session 433 Eros: OBS-3 Number of values < 21    ",
    "Bad_SESS.ini Session 433 Eros: OBS-4 Semi-colon or pipe not used as delimiter    ",
    "Bad_SESS.ini Session (433) Eros: SKIPPED  No valid comp star data lines    ",
    "Bad_SESS.ini: B6 no obs section: SKIPPED  No observations in the section    ",
    "Bad_SESS.ini Session Eros !! seven: OBS-1 Number of values < 16    ",
    "Bad_SESS.ini Session Eros !! seven: OBS-2 Number of values < 16    ",
    "Bad_SESS.ini Session Eros !! seven: SKIPPED: No observations    ",
    "Bad_SESS.ini Session B8 exposure: SKIPPED  The exposure 70000 is out of range    ",
    "NoCount_SESS.ini SKIPPED  The SessionCount line is missing or equal 0    ",
    "Short_SESS.ini SKIPPED  The SessionCount line is 3 but the file holds 2 session sections    ",
};

// In the order FileNames returns, which puts "lower_sess_P.INI" last. The mark goes before the
// extension and leaves its case alone. Bad_SESS.ini is marked although many of its sessions fail,
// while the files skipped as a whole (Orphan, NoCount, Short) keep their names.
inline const std::vector<std::string> kFixtureNamesAfterMarking = {
    "2024-03-10_Eros_OBS_P.ini", "2024-03-10_Eros_SESS_P.ini", "2024-03-11_Var_OBS_P.ini",
    "2024-03-11_Var_SESS_P.ini", "Bad_OBS_P.ini",    "Bad_SESS_P.ini",
    "LOWER_obs_P.ini",           "NoCount_OBS.ini",  "NoCount_SESS.ini",
    "Old_OBS_P.ini",             "Old_SESS_P.ini",   "Orphan_SESS.ini",
    "Readme.txt",                "Short_OBS.ini",    "Short_SESS.ini",
    "lower_sess_P.INI",
};

class ImportSandbox {
public:
    ImportSandbox()
    {
        // The process id separates test programs running at once, and the counter separates
        // sandboxes within one process, as in "vxl-phot-1234-0" and "vxl-phot-1234-1".
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("vxl-phot-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids come round again, so a folder left by a killed run could bear this name; its
        // files would spoil the comparisons.
        fs::remove_all(root_);
        fs::create_directories(root_ / "Databases");
        fs::create_directories(root_ / "Logs");
        // Runs rename files in this folder, so they work on a copy. The target does not exist yet,
        // so the contents of v10 land directly in V12Exports.
        fs::copy(FixturePath("v10"), root_ / "V12Exports", fs::copy_options::recursive);
        CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", DatabaseDir());
        {
            // The block ends this connection's life before the module below is given the same
            // folder.
            db::TConnection ast;
            ast.SetDatabase(DatabaseDir() + "asteroids.sdb");
            ast.Open();
            InsertMPCOrbRows(ast);
        }
        // The callback holds this object's address, as does the one for the ephemeris messages
        // below.
        dm = std::make_unique<TdmVXLSQLite>(DatabaseDir(), [this](const std::string& m) { dmMessages.push_back(m); });
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        eph->SetPJ2000FileName(FixturePath("import/PJ2000.DAT"));
        eph->OnMessage = [this](const std::string& m) { ephMessages.push_back(m); };
        // Only the path is set here; the constructor does not open this connection.
        userExports.SetDatabase(DatabaseDir() + "tmpphotometry.sdb");
        book = std::make_unique<TRunBookkeeping>(reporter);
        // Set before a run can start, so that the logs land in the sandbox.
        book->LogsDir = LogsDir();
        importer = std::make_unique<TPhotometryImporter>(*book, *dm, *eph, userExports);
        importer->DefaultCatalog = "ATLAS2";
    }
    ~ImportSandbox()
    {
        // The importer goes first because it was built on the four objects released after it.
        // Doing this in the body also matters for the message lists: they are declared after dm
        // and eph, so by default they would be destroyed while the callbacks could still write to
        // them.
        importer.reset();
        book.reset();
        userExports.Close();
        eph.reset();
        dm.reset();
        // With an error code the removal reports failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A copy would share root_, and the first of the two destroyed would delete the other's
    // folder.
    ImportSandbox(const ImportSandbox&) = delete;
    ImportSandbox& operator=(const ImportSandbox&) = delete;

    // The folder getters end in a slash, so a file name can be appended directly.
    std::string Root() const { return root_.string() + "/"; }
    std::string DatabaseDir() const { return Root() + "Databases/"; }
    std::string LogsDir() const { return Root() + "Logs/"; }
    std::string PhotometryDir() const { return Root() + "V12Exports/Photometry/"; }
    std::string LogPath() const { return LogsDir() + "FailedPhotometryImport.txt"; }

    // The photometry kind with these options.
    bool Run(const TRunOptions& options)
    {
        // The importer is handed no options of its own, so this call has to come first.
        book->BeginRun(options);
        return importer->DoPHSessObsImport(DatabaseDir(), PhotometryDir());
    }

    // A connection of the test's own on a database of the sandbox.
    std::unique_ptr<db::TConnection> Open(const std::string& file) const { return OpenFile(DatabaseDir() + file); }
    // A connection of the test's own to the database at path.
    static std::unique_ptr<db::TConnection> OpenFile(const std::string& path)
    {
        auto cn = std::make_unique<db::TConnection>();
        cn->SetDatabase(path);
        cn->Open();
        return cn;
    }

    // The run's failure lines.
    std::vector<std::string> Failures() const
    {
        std::vector<std::string> lines;
        for (const auto& l : book->FailedSL) lines.push_back(l);
        return lines;
    }

    // Declared ahead of book, which is built on it, so it is destroyed later.
    vxl::testing::FakeImportReporter reporter;
    std::unique_ptr<TdmVXLSQLite> dm;
    ui::TOwned<TEphemeris> eph;
    db::TConnection userExports;
    std::unique_ptr<TRunBookkeeping> book;
    std::unique_ptr<TPhotometryImporter> importer;
    std::vector<std::string> dmMessages;
    std::vector<std::string> ephMessages;

private:
    fs::path root_;
};

// The flags are positional: Options(false, true, true, false) keeps the tables' rows, skips
// processed files, marks what was read and is no debug run.
inline TRunOptions Options(bool empty, bool skip, bool mark, bool debug)
{
    TRunOptions o;
    o.EmptyTables = empty;
    o.SkipProcessed = skip;
    o.MarkProcessed = mark;
    o.Debug = debug;
    return o;
}

}  // namespace vxl::phot_test
