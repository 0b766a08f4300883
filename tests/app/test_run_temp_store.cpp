// Every kind of import sets the temporary storage of the connections it
// writes to memory for its run and gives each connection its own value back
// when the run ends, however it ends: at its end, aborted, or stopped by an
// exception from the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/import/export_groups.h"
#include "app/import/import_request.h"
#include "app/import/profiles_importer.h"
#include "data/profile_data.h"
#include "tests/app/astrometry_sandbox.h"
#include "tests/app/core_import_sandbox.h"
#include "tests/app/profiles_import_sandbox.h"
#include "test_photometry_import_support.h"

namespace vxl {
namespace {

// Drives six kinds of import through three endings and checks that each run switches its
// connections' temp_store and then undoes it. The TEST pairs every kind with every TEnd. Each kind
// function builds its own sandbox and passes RunEnding the reporter, the run's bookkeeping, the
// connections to watch and a lambda that does the import. RunEnding hooks the reporter's message
// pump, so its checks and its way of stopping the run happen inside the import, and it inspects
// the connections once the lambda has returned or thrown.
enum class TEnd { Finished, Aborted, Exception };

// SQLite answers with a number: 0 is the default, 1 file and 2 memory.
std::int64_t TempStore(db::TConnection& cn) { return cn.ExecSQLScalar("PRAGMA temp_store").AsInteger(); }

// Runs run() with the window's pump ending it as end asks, and checks the
// connections' settings while the run writes and after it.
void RunEnding(TEnd end, testing::FakeImportReporter& reporter, TRunBookkeeping& book,
               const std::vector<db::TConnection*>& conns, const std::function<void()>& run)
{
    int pumps = 0;
    bool applied = false;
    std::vector<std::int64_t> inRun;
    reporter.onProcessMessages = [&] {
        ++pumps;
        // Samples once, at the first pump that finds settings applied. This comes before the early
        // return and the throw below, so even the pump that ends the run can still take the
        // sample.
        if (!applied && book.ConnectionSettings.Applied() > 0) {
            applied = true;
            for (db::TConnection* c : conns) inRun.push_back(c->Connected() ? TempStore(*c) : -1);
        }
        if (pumps < 2) return;
        if (end == TEnd::Aborted) book.Abort = true;
        // Throws at the second pump only, so a pump made while the run cleans up does not throw
        // again. Abort, by contrast, is set anew at each pump from the second on.
        if (end == TEnd::Exception && pumps == 2) throw std::runtime_error("the window went away");
    };
    try {
        run();
    } catch (const std::runtime_error&) {
        // A runtime_error that escapes a finished or aborted run is a failure too.
        EXPECT_EQ(end, TEnd::Exception);
    }
    // The reporter belongs to the caller and outlives this function, while the callback refers to
    // locals here, so it must be detached before they go.
    reporter.onProcessMessages = nullptr;

    if (end != TEnd::Finished) {
        // With fewer than two pumps neither the abort nor the throw took place, and the checks
        // below would only have covered an ordinary end.
        EXPECT_GE(pumps, 2) << "the run ended before it could be stopped";
    }
    // Returns from here on failure, because inRun is then empty and the loop below would index
    // past its end.
    ASSERT_TRUE(applied) << "the run never set its connection settings";
    for (std::size_t i = 0; i < conns.size(); ++i) EXPECT_EQ(inRun[i], RunTempStoreMemory) << "connection " << i;
    EXPECT_EQ(book.ConnectionSettings.Applied(), 0u) << "a connection was not given its own value back";
    for (db::TConnection* c : conns) {
        if (!c->Connected()) continue;
        EXPECT_FALSE(c->InTransaction());
        // 0 is the value expected back, as opposed to the memory setting sampled during the run.
        EXPECT_EQ(TempStore(*c), 0);
    }
}

void Photometry(TEnd end)
{
    phot_test::ImportSandbox sb;
    RunEnding(end, sb.reporter, *sb.book, {&sb.dm->fdcnxPhotometry},
              [&] { sb.Run(phot_test::Options(false, true, true, false)); });
}

void ExportGroups(TEnd end)
{
    phot_test::ImportSandbox sb;
    TExportSetsImporter exporter(*sb.book, *sb.importer, *sb.dm, sb.userExports);
    exporter.ExportsDir = sb.Root() + "Exports/";
    TExportGroups groups;
    for (const char* name : {"Eros", "Var"}) {
        auto g = std::make_unique<TCommonGroup>();
        g->APath = sb.PhotometryDir();
        g->AName = name;
        g->FileList = {std::string(name) == "Eros" ? "2024-03-10_Eros_SESS.ini" : "2024-03-11_Var_SESS.ini"};
        groups.Add(std::move(g));
    }
    RunEnding(end, sb.reporter, *sb.book, {&sb.dm->fdcnxPhotometry}, [&] {
        // BeginRun is called inside the lambda, so the pump hook is already in place when the run
        // starts.
        sb.book->BeginRun(phot_test::Options(false, true, true, false));
        // With Primary the groups' sessions also go to the photometry database, whose connection
        // is the one watched here.
        exporter.ProcessExportSets(sb.DatabaseDir(), groups, TExportTarget::Primary);
    });
}

void AAVSO(TEnd end)
{
    testing::CoreImportSandbox sb;
    RunEnding(end, sb.reporter, *sb.book, {&sb.dma->fdcnxAAVSO},
              [&] { sb.RunAAVSO(testing::RunOptions(false, true, true, false)); });
}

void DoubleStars(TEnd end)
{
    testing::CoreImportSandbox sb;
    RunEnding(end, sb.reporter, *sb.book, {&sb.dm->fdcnxDoubleStars},
              [&] { sb.RunDoubles(testing::RunOptions(false, true, true, false)); });
}

void Astrometry(TEnd end)
{
    testing::AstrometrySandbox s;
    s.profile->MPCData.MagBand = "R";
    s.profile->Charting.AutoMatchTbl = "mpcorb_local";
    s.AddHeader(1, "Home");
    // Names the header added just above.
    s.importer->AstHeader.HeaderName = "Home";
    const std::vector<std::string> files = {s.AstDir() + "Eros_AST.ini", s.AstDir() + "LongName_AST.ini",
                                            s.AstDir() + "Vesta_AST.ini"};
    RunEnding(end, s.reporter, s.engine->Book, {&s.dm->fdcnxAstrometry},
              [&] { s.Run(testing::AstrometrySandbox::Entries(files)); });
}

// The profiles run's connection is its own: only the bookkeeping tells
// whether it was given its value back.
void Profiles(TEnd end)
{
    testing::ImportSandbox sb("profiles_import", {"settings.sdb", "astrometry.sdb"});
    testing::ScopedInstallFolders folders{sb.Root(), sb.Root() + "NoAnalysis/"};
    testing::FakeImportReporter reporter;
    TImportEngine engine{reporter};
    testing::ScriptedDialogs script;
    for (const char* f : {"Backyard.ini", "Dome.ini", "Roof.ini", "Plain_P.ini"})
        script.Files.push_back(sb.V10Root() + "Profiles/" + f);
    script.Folder = sb.Root() + "Backups/Databases";
    // With no connections given, both loops in RunEnding do nothing. What remains is that
    // Applied() rose above 0 during the run and is 0 after it.
    RunEnding(end, reporter, engine.Book, {},
              [&] { testing::RunProfiles(engine, sb, script, testing::RunOptions(false, true, true, false)); });
}

TEST(RunTempStore, EveryKindGivesEachConnectionItsOwnValueBackHoweverItsRunEnds)
{
    const struct {
        const char* kind;
        void (*run)(TEnd);
    } kinds[] = {
        {"photometry", Photometry}, {"export groups", ExportGroups}, {"AAVSO", AAVSO},
        {"double stars", DoubleStars}, {"astrometry", Astrometry},  {"profiles", Profiles},
    };
    const struct {
        const char* name;
        TEnd end;
    } ends[] = {{"runs to its end", TEnd::Finished}, {"aborted", TEnd::Aborted}, {"stopped by an exception", TEnd::Exception}};
    for (const auto& k : kinds)
        for (const auto& e : ends) {
            // All 18 combinations share one test, so a failure needs this label, such as "AAVSO,
            // aborted", to be traced.
            SCOPED_TRACE(std::string(k.kind) + ", " + e.name);
            // A failed ASSERT leaves only RunEnding, so the remaining combinations still run.
            k.run(e.end);
        }
}

}  // namespace
}  // namespace vxl
