// One import request: the folder checks, the version 10 tree of each
// request, the options confirmation, and the dispatch of a core-files run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/import/import_request.h"
#include "foundation/global_vars.h"
#include "foundation/root_dirs.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/installation_scope.h"
#include "tests/app/temp_folder.h"
#include "tests/platform/child_process_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxl {
namespace {

using testing::FakeImportReporter;
using testing::InstallationScope;
using testing::AsOrdinaryUser;
using testing::TempFolder;

// Fixture with a throwaway version 12 installation and, in a separate VXL tree, a version 10
// export folder. The folder strings keep the trailing delimiter MakeDir gives them, so tests
// append names to them directly and cut the last character to get the form without it.
class ImportRequest : public ::testing::Test {
protected:
    ImportRequest() {
        root = tmp.MakeDir("VXLv12");
        // CheckPaths accepts Databases with this folder beside it and refuses Other/Databases,
        // which has none.
        tmp.MakeDir("VXLv12/IniFiles");
        databases = tmp.MakeDir("VXLv12/Databases");
        v10 = tmp.MakeDir("VXL/V12Exports");
    }
    // Declared before the folders, so it is constructed before them and destroyed after they are
    // gone.
    InstallationScope scope;
    TempFolder tmp;
    std::string root, databases, v10;
};

// --- folder checks

TEST_F(ImportRequest, CheckPathsWantsAnInstallationsDatabaseFolderAndAnExistingV10Folder) {
    // This folder exists and has the right name, so its row can only be refused because no
    // installation surrounds it.
    tmp.MakeDir("Other/Databases");
    struct Case {
        const char* what;
        // Inside the struct these names hide the fixture's v10, but the initializers below still
        // read the fixture's strings.
        std::string v10, v12;
        bool ok;
    } cases[] = {
        {"installation database folder", v10, databases, true},
        {"without trailing delimiter", v10, databases.substr(0, databases.size() - 1), true},
        {"typed in another case", "  " + v10 + "  ", tmp.Path("VXLv12/DATABASES"), true},
        {"no Databases folder in the path", v10, root, false},
        {"Databases folder missing", v10, tmp.Path("Gone/Databases"), false},
        {"Databases outside an installation", v10, tmp.Path("Other/Databases"), false},
        {"blank version 12 path", v10, "   ", false},
        {"version 10 folder missing", tmp.Path("VXL/Missing"), databases, false},
        {"blank version 10 path", "", databases, false},
    };
    // The row typed in another case changes two things at once: blanks around the version 10 path
    // and DATABASES in capitals. It passes only if the path is trimmed and the folder is found
    // whatever its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckPaths(c.v10, c.v12), c.ok);
    }
    // Nothing was planted outside the installation.
    EXPECT_FALSE(tmp.Exists("Other/IniFiles"));
    // Gone/Databases was only named, so a check that creates the folders it misses would leave a
    // trace here.
    EXPECT_FALSE(tmp.Exists("Gone"));
    EXPECT_FALSE(tmp.Exists("IniFiles"));
}

// CheckPaths does more than answer yes or no: on success it points the global directories at the
// installation the path belongs to.
TEST_F(ImportRequest, CheckPathsRereadsTheDirectoriesOfThatInstallation) {
    ASSERT_TRUE(CheckPaths(v10, tmp.Path("VXLv12/databases/")));
    EXPECT_EQ(VXLRootDir, root);
    // The path was typed as databases, yet the global must hold the spelling found on disk,
    // Databases, with its trailing delimiter.
    EXPECT_EQ(VXLDatabaseDir, databases);
    // The fixture makes no Logs folder, so its presence shows that an accepted check creates it.
    EXPECT_TRUE(tmp.Exists("VXLv12/Logs"));
}

// The root keeps its trailing delimiter, so /Databases/ gives / and not an empty string. Empty is
// the answer for a path without a Databases part.
TEST(InstallationRoot, ThePartBeforeTheDatabasesFolderInAnyCase) {
    struct Case {
        const char *path, *root;
    } cases[] = {
        {"/home/u/VXLv12/Databases/", "/home/u/VXLv12/"},
        {"/home/u/VXLv12/databases", "/home/u/VXLv12/"},
        {"/Databases/", "/"},
        {"/home/u/VXLv12/", ""},
        {"", ""},
    };
    // The test creates none of these folders: the root has to come from the text of the path
    // alone.
    for (const Case& c : cases) EXPECT_EQ(InstallationRootOf(c.path), c.root) << c.path;
}

// --- the version 10 tree

TEST_F(ImportRequest, SetV10PathsDerivesTheTreeAndFindsFoldersInAnyCase) {
    // Two subfolders exist in unusual case and the others not at all, so both ways of deriving a
    // path are covered: the spelling on disk where there is one, the standard name otherwise.
    tmp.MakeDir("VXL/V12Exports/PHOTOMETRY");
    tmp.MakeDir("VXL/V12Exports/aavso");
    FakeImportReporter reporter;
    TV10Paths paths;

    // The root goes in without its last delimiter and must come back with it, since the other
    // paths are built by appending to it.
    ASSERT_TRUE(SetV10Paths(v10.substr(0, v10.size() - 1), paths, reporter));

    EXPECT_EQ(paths.V10Root, v10);
    EXPECT_EQ(paths.V10Photometry, v10 + "PHOTOMETRY/");
    EXPECT_EQ(paths.V10AAVSO, v10 + "aavso/");
    // From here on the folders do not exist, so the expected values are the standard names.
    EXPECT_EQ(paths.V10DoubleStars, v10 + "DoubleStars/");
    EXPECT_EQ(paths.V10Equipment, v10 + "Equipment/");
    EXPECT_EQ(paths.V10Registry, v10 + "IniFiles/");
    EXPECT_EQ(paths.V10Additional, v10 + "CorvaneExports/");
    EXPECT_EQ(paths.V10WDS, v10 + "Catalogs/WDS/");
    // A missing subfolder is no error and is not reported; a missing root is, as the next test
    // shows.
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(ImportRequest, SetV10PathsOnAMissingFolderSaysSoAndKeepsThePaths) {
    FakeImportReporter reporter;
    TV10Paths paths;
    // A marker value: it survives only if the missing folder is noticed before the root path is
    // written.
    paths.V10Root = "kept";
    // Path gives no trailing delimiter here, and the message quotes the folder with one.
    const std::string missing = tmp.Path("Nowhere") + "/";

    EXPECT_FALSE(SetV10Paths(missing, paths, reporter));

    EXPECT_EQ(paths.V10Root, "kept");
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"The directory \r" + missing + "\rdoes not exist"});
}

// One engine serves both requests, so paths derived once and then kept would show the first folder
// twice.
TEST_F(ImportRequest, EachRequestUsesItsOwnVersion10Folder) {
    const std::string second = tmp.MakeDir("Elsewhere/V12Exports");
    FakeImportReporter reporter;
    TImportEngine engine(reporter);
    std::vector<std::string> seen;
    // The path is recorded while the routine runs, which shows the tree is already set for this
    // request when the work is dispatched.
    engine.Routines.Profiles = [&](TImportEngine& e) {
        seen.push_back(e.V10.V10Registry);
        return true;
    };
    TImportRequest request;
    request.Button = TImportButton::Profiles;
    request.V12Path = databases;

    request.V10Path = v10;
    EXPECT_TRUE(engine.HandleProcessRequest(request));
    request.V10Path = second;
    EXPECT_TRUE(engine.HandleProcessRequest(request));

    EXPECT_EQ(seen, (std::vector<std::string>{v10 + "IniFiles/", second + "IniFiles/"}));
    EXPECT_EQ(engine.V12Path, databases);
}

// --- confirmation

TEST(OptionsConfirmation, FourLinesSeparatedByEmptyOnes) {
    // Each bit drives one option, so the loop covers all 16 combinations. For example, 5 sets
    // EmptyTables and MarkProcessed and leaves SkipProcessed and Debug off.
    for (int bits = 0; bits < 16; ++bits) {
        TRunOptions o;
        o.EmptyTables = bits & 1;
        o.SkipProcessed = bits & 2;
        o.MarkProcessed = bits & 4;
        o.Debug = bits & 8;
        SCOPED_TRACE(bits);
        // Seven strings are expected: four questions with an empty one between neighbours. The
        // last is inverted, as Debug on means the data is not committed.
        EXPECT_EQ(ConfirmationLines(o),
                  (std::vector<std::string>{
                      o.EmptyTables ? "Delete all previously imported data for the selected tables?"
                                    : "Add new or overwrite existing data?",
                      "",
                      o.SkipProcessed ? "Skip processed files (end with _P.ini)?"
                                      : "Add or overwrite existing data from processed files?",
                      "",
                      o.MarkProcessed ? "Mark original files as \"processed\" (Add _P before extension)?"
                                      : "Do NOT change file names to *_P.ini",
                      "",
                      o.Debug ? "Commit data to tables: NO?" : "Commit data to tables: YES?",
                  }));
    }
}

// --- the request

class Requests : public ImportRequest {
protected:
    // The base fixture is constructed first, so v10 and databases are already filled when the
    // request takes them. Tests change only the fields they are about.
    Requests() : engine(reporter) {
        request.V10Path = v10;
        request.V12Path = databases;
    }
    // Must stay above the engine: members are constructed in this order and destroyed in reverse,
    // so the reporter is there for the engine's whole life.
    FakeImportReporter reporter;
    TImportEngine engine;
    TImportRequest request;
    std::vector<std::string> ran;
};

TEST_F(Requests, RefusedRequestsRunNothing) {
    engine.Routines.ExportSets = [&](TImportEngine&) {
        ran.push_back("exports");
        return true;
    };
    // Each row spoils one condition and leaves the others good, so the refusal can be put down to
    // that condition. Declining the confirmation gives no message, since the user has just made
    // that choice.
    struct Case {
        const char* what;
        TImportButton button;
        std::string v10;
        bool groups;
        bool accept;
        std::vector<std::string> messages;
    } cases[] = {
        {"bad paths", TImportButton::Exports, tmp.Path("Missing"), true, true,
         {"The v10 and/or v12 paths are invlalid"}},
        {"no export group", TImportButton::Exports, v10, false, true,
         {"You must have at least one item in the Exports list"}},
        {"options changed", TImportButton::Exports, v10, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reporter.messages.clear();
        // Assigned afresh for each row, so an answer that one row did not use cannot be taken by
        // the next.
        reporter.confirmAnswers = {c.accept};
        request.Button = c.button;
        request.V10Path = c.v10;
        request.HasExportGroups = c.groups;
        EXPECT_FALSE(engine.HandleProcessRequest(request));
        EXPECT_EQ(reporter.messages, c.messages);
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(Requests, AcceptedOptionsReachTheRoutine) {
    request.Button = TImportButton::Astrometry;
    request.Options.Debug = true;
    request.Options.MarkProcessed = false;
    TRunOptions seen;
    engine.Routines.Astrometry = [&](TImportEngine& e) {
        // Copied during the run, because the options must have reached the bookkeeping before the
        // routine starts.
        seen = e.Book.Options;
        return true;
    };

    EXPECT_TRUE(engine.HandleProcessRequest(request));

    ASSERT_EQ(reporter.confirmations.size(), 1u);
    // The last confirmation line is the one about committing, so it tells whether the Debug option
    // was in the text shown.
    EXPECT_EQ(reporter.confirmations[0].back(), "Commit data to tables: NO?");
    EXPECT_TRUE(seen.Debug);
    EXPECT_FALSE(seen.MarkProcessed);
}

TEST_F(Requests, AnAbortLeftByOneRunNeverStopsTheNext) {
    // Starts as true so that the test also fails if the second routine is never called.
    bool abortSeen = true;
    engine.Routines.ExportSets = [&](TImportEngine& e) {
        e.Book.AddFailure("group", "fatal", "");
        e.Book.Abort = true;  // as a fatal error of the export sets does
        return false;
    };
    engine.Routines.Profiles = [&](TImportEngine& e) {
        abortSeen = e.Book.Abort;
        // The first run left a failure line as well as the abort flag; both must be gone before
        // the next routine starts.
        EXPECT_TRUE(e.Book.FailedSL.IsEmpty());
        return true;
    };
    request.Button = TImportButton::Exports;
    request.HasExportGroups = true;
    engine.HandleProcessRequest(request);
    request.Button = TImportButton::Profiles;
    engine.HandleProcessRequest(request);

    EXPECT_FALSE(abortSeen);
}

// The second request comes from inside the running routine, as an event handled during a long
// import would. Without the refusal the routine would call itself without end.
TEST_F(Requests, ASecondRequestDuringARunIsRefused) {
    engine.Routines.Profiles = [&](TImportEngine& e) {
        ran.push_back("profiles");
        TImportRequest again = request;
        again.Button = TImportButton::Profiles;
        EXPECT_FALSE(e.HandleProcessRequest(again));
        return true;
    };
    request.Button = TImportButton::Profiles;

    // The refused inner request does not spoil the outer one, which still reports that it was
    // accepted.
    EXPECT_TRUE(engine.HandleProcessRequest(request));

    EXPECT_EQ(ran, std::vector<std::string>{"profiles"});
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], "An import is already running.\rWait for it to end, or abort it first.");
    EXPECT_FALSE(engine.Running);
}

TEST_F(Requests, ARoutineNotBuiltYetIsReportedPlainly) {
    request.Button = TImportButton::Profiles;
    // The result says that the request was accepted, not that anything was imported.
    EXPECT_TRUE(engine.HandleProcessRequest(request));
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"The profiles import is not available in this version"});
}

TEST_F(Requests, AnErrorOfARoutineIsReportedWithTheFailuresSoFar) {
    request.Button = TImportButton::Profiles;
    // The return type is written out because the body only throws: it would otherwise be deduced
    // as void, which does not fit a routine that returns bool.
    engine.Routines.Profiles = [&](TImportEngine& e) -> bool {
        e.Book.AddFailure("one.ini", "could not be read", "");
        throw std::runtime_error("disk full");
    };

    EXPECT_TRUE(engine.HandleProcessRequest(request));

    ASSERT_EQ(reporter.logsShown.size(), 1u);
    // Two blanks follow the name and two follow the text; the third part is empty, so the line
    // ends in blanks.
    EXPECT_EQ(reporter.logsShown[0], std::vector<std::string>{"one.ini  could not be read  "});
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"The import stopped on an error:\rdisk full"});
    EXPECT_FALSE(engine.Running);
}

// --- the core-files run

class CoreFiles : public Requests {
protected:
    CoreFiles() {
        auto kind = [this](const char* name, bool result) {
            return [this, name, result](TImportEngine& e, TImportMeter meter) {
                EXPECT_EQ(meter, TImportMeter::CoreFiles);
                EXPECT_TRUE(e.Processing);
                EXPECT_TRUE(e.Book.FailedSL.IsEmpty()) << "each kind starts with an empty list";
                e.Book.AddFailure(name, "", "");
                ran.push_back(name);
                // The abort flag is set while the result stays true, so the flag alone has to stop
                // the run; stopIn tests the other way, a false result without the flag.
                if (abortIn == name) e.Book.Abort = true;
                return result && stopIn != name;
            };
        };
        engine.Routines.PhSessObs = kind("photometry", true);
        engine.Routines.AAVSO = kind("aavso", true);
        engine.Routines.DoubleStars = kind("doubles", true);
    }
    // Left empty, these match no kind's name, so each kind runs through.
    std::string stopIn, abortIn;
};

TEST_F(CoreFiles, TickedKindsRunInListOrderUntilOneStops) {
    const std::string notImplemented = "This import is not implemented as this time";
    struct Case {
        const char* what;
        // In list order: photometry, AAVSO, double stars, user catalogs. The fourth has no routine
        // here and only gives the not implemented message, so that message shows whether the run
        // got to the end of the list.
        std::array<bool, 4> ticked;
        std::string stopIn, abortIn;
        std::vector<std::string> ran;
        std::vector<std::string> messages;
    } cases[] = {
        {"all", {true, true, true, true}, "", "", {"photometry", "aavso", "doubles"}, {notImplemented}},
        {"nothing ticked", {false, false, false, false}, "", "", {}, {}},
        {"user catalogs first", {false, false, true, true}, "", "", {"doubles"}, {notImplemented}},
        {"a kind returns false", {true, true, true, true}, "aavso", "", {"photometry", "aavso"}, {}},
        {"a kind is aborted", {true, true, true, false}, "", "photometry", {"photometry"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        reporter.messages.clear();
        // Cleared so that the first call checked below belongs to this row's run.
        reporter.calls.clear();
        stopIn = c.stopIn;
        abortIn = c.abortIn;

        engine.ProcessCoreFiles(c.ticked);

        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(reporter.messages, c.messages);
        // Also holds for the aborted row: the run takes the flag back when it ends.
        EXPECT_FALSE(engine.Book.Abort);
        EXPECT_FALSE(engine.Processing);
        EXPECT_EQ(reporter.calls.front(), "processing on");
        // The same four closing calls are expected however the run ended, also when nothing was
        // ticked.
        const std::vector<std::string> tail(reporter.calls.end() - 4, reporter.calls.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"progress core 0", "status core Waiting", "processing off", "pump"}));
    }
}

TEST_F(CoreFiles, AKindNotBuiltYetIsReportedAndTheNextRuns) {
    // An empty routine differs from one that returns false: it is reported and the run goes on to
    // the next kind.
    engine.Routines.AAVSO = nullptr;
    engine.ProcessCoreFiles({true, true, true, false});
    EXPECT_EQ(ran, (std::vector<std::string>{"photometry", "doubles"}));
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"The AAVSO/AAVSO2 import is not available in this version"});
}

TEST_F(CoreFiles, TheRunStateIsResetWhenAKindRaises) {
    engine.Routines.AAVSO = [](TImportEngine&, TImportMeter) -> bool { throw std::runtime_error("broken"); };
    request.Button = TImportButton::CoreFiles;
    request.CoreFiles = {true, true, true, false};

    // The run goes through the request, which catches the exception and turns it into a message;
    // the run state must be reset on the way out.
    EXPECT_TRUE(engine.HandleProcessRequest(request));

    EXPECT_EQ(ran, std::vector<std::string>{"photometry"});
    EXPECT_FALSE(engine.Processing);
    EXPECT_EQ(reporter.status, "Waiting");
    EXPECT_EQ(reporter.messages.back(), "The import stopped on an error:\rbroken");
}

// --- a version 12 folder that cannot be written

TEST_F(Requests, AFolderOrDatabaseThatCannotBeWrittenIsRefusedOnceWithItsCause) {
    // Opening each stream is enough to create an empty database file. Only the mode of
    // photometry.sdb is changed later.
    for (const char* name : {"photometry.sdb", "astrometry.sdb", "settings.sdb"}) std::ofstream(databases + name) << "";
    const std::string photometry = databases + "photometry.sdb";
    request.Button = TImportButton::CoreFiles;
    request.CoreFiles = {true, false, false, false};
    const std::string refusal = "Nothing was imported: the version 12 databases cannot be written.\r";
    const std::string advice = "\r\rMake the folder and its databases writable, or tick Debug to only check the files.";
    struct Case {
        const char* what;
        mode_t folderMode, fileMode;
        bool debug;
        std::string said;  // the one message; empty: the run goes on
    } cases[] = {
        {"everything writable", 0755, 0644, false, ""},
        {"a read-only folder", 0555, 0644, false,
         refusal + "The folder " + databases + " cannot be written: Permission denied" + advice},
        {"a read-only database", 0755, 0444, false,
         refusal + "The database " + photometry + " cannot be written: Permission denied" + advice},
        {"a debug run writes nothing and goes on", 0555, 0444, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Permission bits do not stop root, so the request is made as an ordinary user. The
        // outcome comes back as text and is compared outside.
        const std::string result = AsOrdinaryUser(tmp.Dir(), [&] {
            reporter.messages.clear();
            ::chmod(photometry.c_str(), c.fileMode);
            ::chmod(databases.c_str(), c.folderMode);
            request.Options.Debug = c.debug;
            int runs = 0;
            engine.Routines.PhSessObs = [&](TImportEngine&, TImportMeter) {
                ++runs;
                return true;
            };
            const bool accepted = engine.HandleProcessRequest(request);
            ::chmod(databases.c_str(), 0755);
            ::chmod(photometry.c_str(), 0644);
            // The text is accepted, number of runs, then each message closed by a bar. An accepted
            // run without messages gives 11|, a refusal 00| and its message.
            std::string text = std::to_string(accepted) + std::to_string(runs) + "|";
            for (const std::string& m : reporter.messages) text += m + "|";
            return text;
        });
        // Comparing the whole text also proves that the refusal is said once and that the routine
        // did not run.
        EXPECT_EQ(result, c.said.empty() ? std::string("11|") : "00|" + c.said + "|");
    }
}

}  // namespace
}  // namespace vxl
