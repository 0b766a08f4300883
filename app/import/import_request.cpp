/*
 * Takes an import request from typed folder texts to a finished run. The paths are made local and
 * checked, write access is probed and the options are confirmed; only then are the engine's
 * folders filled in and the routine of the pressed button called. Running guards the engine
 * against a second run, while Book carries the options, failures and abort flag that the routines
 * share. A refusal before the run returns false with a message, or silently when the user declines
 * the options; a standard exception from a routine is reported and still counts as a handled
 * request.
 */
#include "app/import/import_request.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include <unistd.h>

#include "foundation/global_vars.h"
#include "foundation/number_text.h"
#include "foundation/root_dirs.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Plain concatenation, so root must already end in '/'. The folder is not checked for existence
// here.
std::string subFolder(const std::string& root, std::string_view sub) {
    return rtl::ResolvePathCase(root + std::string(sub));
}

// A cast would not do: TRunKind starts with None, so CoreFiles is 0 as a button but 1 as a run
// kind.
TRunKind runKindOf(TImportButton button) {
    switch (button) {
    case TImportButton::CoreFiles: return TRunKind::CoreFiles;
    case TImportButton::Exports: return TRunKind::Exports;
    case TImportButton::Astrometry: return TRunKind::Astrometry;
    case TImportButton::Profiles: return TRunKind::Profiles;
    }
    return TRunKind::CoreFiles;
}

void notAvailable(IImportReporter& reporter, std::string_view what) {
    reporter.ShowMessage("The " + std::string(what) + " import is not available in this version");
}

}  // namespace

std::string LocalFolderPath(std::string_view text) {
    const std::string t = rtl::Trim(text);
    if (t.empty()) return t;
    if (rtl::IsWindowsPath(t)) return rtl::MapWindowsPath(t);
    return rtl::ResolvePathCase(t);
}

// The search runs on an upper-cased copy, but the cut is made in the original, so the root keeps
// its case. "/home/ann/VXL/Databases/" matches at 13 and gives "/home/ann/VXL/"; a match at 0
// would leave an empty string, hence the separate "/".
std::string InstallationRootOf(std::string_view V12Path) {
    const std::string path(V12Path);
    const std::size_t pos = rtl::UpperCase(path).find("/DATABASES");
    if (pos == std::string::npos) return {};
    if (pos == 0) return "/";
    return rtl::IncludeTrailingPathDelimiter(path.substr(0, pos));
}

bool CheckPaths(const std::string& V10Path, const std::string& V12Path) {
    const std::string v12 = LocalFolderPath(V12Path);
    const std::string root = InstallationRootOf(v12);
    // Only a database folder of an installation re-reads the directories:
    // anything else would plant an installation tree wherever the text
    // happened to point, or start the search for one in mid-request.
    if (root.empty() || !rtl::DirectoryExists(v12)) return false;
    if (!rtl::DirectoryExistsAnyCase(root + "IniFiles")) return false;
    if (!LoadRootDirs(root, true)) return false;
    // Checked after the reload, so a missing version 10 folder returns false with the directory
    // globals already read again. VXLDatabaseDir has to be tested after LoadRootDirs for the same
    // reason: before it, the value could belong to another installation.
    const std::string v10 = LocalFolderPath(V10Path);
    return !v10.empty() && rtl::DirectoryExists(v10) && !VXLDatabaseDir.empty() &&
           rtl::DirectoryExists(VXLDatabaseDir);
}

bool SetV10Paths(const std::string& Root, TV10Paths& paths, IImportReporter& reporter) {
    const std::string local = LocalFolderPath(Root);
    // An empty path stays empty instead of getting a delimiter, so that it is refused below and
    // the message falls back to the text as typed.
    const std::string r = local.empty() ? std::string() : rtl::IncludeTrailingPathDelimiter(local);
    if (r.empty() || !rtl::DirectoryExists(r)) {
        reporter.ShowMessage("The directory \r" + (r.empty() ? rtl::Trim(Root) : r) + "\r" + "does not exist");
        return false;
    }
    // Filled as a local and moved out at the end, so the caller's paths change only on success.
    TV10Paths p;
    p.V10Root = r;
    p.V10AAVSO = subFolder(r, "AAVSO/");
    p.V10Additional = subFolder(r, "CorvaneExports/");
    p.V10Astrometry = subFolder(r, "Astrometry/");
    p.V10DoubleStars = subFolder(r, "DoubleStars/");
    p.V10Photometry = subFolder(r, "Photometry/");
    p.V10UData = subFolder(r, "CorvaneExports/");
    p.V10DeepSky = subFolder(r, "Catalogs/DeepSky/");
    p.V10Discover = subFolder(r, "Catalogs/Discover/");
    p.V10Equipment = subFolder(r, "Equipment/");
    p.V10GCVS = subFolder(r, "Catalogs/GCVS");
    p.V10HendenCenters = subFolder(r, "Catalogs/HendenCenters/");
    p.V10LONEOS = subFolder(r, "Catalogs/LONEOS/");
    p.V10Mag7 = subFolder(r, "Catalogs/Mag7/");
    p.V10MPCOrb = subFolder(r, "MPCORB/");
    p.V10Registry = subFolder(r, "IniFiles/");
    p.V10UserElems = subFolder(r, "Catalogs/UserElems/");
    p.V10UserStars = subFolder(r, "Catalogs/UserStars/");
    p.V10WDS = subFolder(r, "Catalogs/WDS/");
    paths = std::move(p);
    return true;
}

std::vector<std::string> ConfirmationLines(const TRunOptions& options) {
    return {
        options.EmptyTables ? "Delete all previously imported data for the selected tables?"
                            : "Add new or overwrite existing data?",
        "",
        options.SkipProcessed ? "Skip processed files (end with _P.ini)?"
                              : "Add or overwrite existing data from processed files?",
        "",
        options.MarkProcessed ? "Mark original files as \"processed\" (Add _P before extension)?"
                              : "Do NOT change file names to *_P.ini",
        "",
        "Commit data to tables: " +
            rtl::UpperCase(BoolToText(!options.Debug, true, false, BoolTextKind::btkYesNo)) + "?",
    };
}

std::string V12WriteProblem(const TImportRequest& Request, const std::string& DatabaseDir) {
    if (Request.Options.Debug) return {};
    const std::string dir = rtl::IncludeTrailingPathDelimiter(DatabaseDir);
    // Gives an empty string when access is granted, otherwise the system's reason. errno is read
    // at once, before another call can overwrite it.
    const auto refused = [](const std::string& path, int mode) {
        return ::access(path.c_str(), mode) == 0 ? std::string() : std::string(std::strerror(errno));
    };
    // Creating a file in a folder takes both write and search permission, so both are asked for.
    if (const std::string why = refused(dir, W_OK | X_OK); !why.empty())
        return "The folder " + dir + " cannot be written: " + why;
    std::vector<const char*> databases;
    switch (Request.Button) {
    case TImportButton::CoreFiles: {
        const char* const kinds[] = {"photometry.sdb", "aavso.sdb", "doublestars.sdb"};
        // The bound is the three names, not the four ticks: User Catalogs, item 3, has no database
        // to probe.
        for (std::size_t i = 0; i < std::size(kinds); ++i)
            if (Request.CoreFiles[i]) databases.push_back(kinds[i]);
        break;
    }
    case TImportButton::Exports: databases = {"photometry.sdb", "tmpphotometry.sdb"}; break;
    case TImportButton::Astrometry: databases = {"astrometry.sdb"}; break;
    case TImportButton::Profiles: databases = {"settings.sdb", "astrometry.sdb"}; break;
    }
    for (const char* name : databases) {
        const std::string file = rtl::ResolvePathCase(dir + name);
        if (!rtl::FileExists(file)) continue;  // the kind itself reports a missing database
        if (const std::string why = refused(file, W_OK); !why.empty())
            return "The database " + file + " cannot be written: " + why;
    }
    return {};
}

TImportEngine::TImportEngine(IImportReporter& reporter) : Book(reporter) {}

// Needed because a run lets the message queue turn through ProcessMessages, so another request can
// arrive before the first has returned.
bool TImportEngine::RefusedWhileRunning() const {
    if (!Running) return false;
    Reporter().ShowMessage("An import is already running.\rWait for it to end, or abort it first.");
    return true;
}

// Does not look at Running itself; callers must go through RefusedWhileRunning first, or an inner
// run would clear the flags of the outer one.
void TImportEngine::RunAs(TRunKind Kind, const std::function<void()>& Routine) {
    Running = true;
    RunKind = Kind;
    // The flags are cleared before the callback, since the window reads them there to enable its
    // controls.
    const auto ended = [this] {
        Running = false;
        RunKind = TRunKind::None;
        if (OnRunChanged) OnRunChanged();
    };
    try {
        if (OnRunChanged) OnRunChanged();
        Routine();
    } catch (...) {
        ended();
        throw;
    }
    ended();
}

bool TImportEngine::RunAlone(TRunKind Kind, const std::function<void()>& Routine) {
    if (RefusedWhileRunning()) return false;
    RunAs(Kind, Routine);
    return true;
}

bool TImportEngine::HandleProcessRequest(const TImportRequest& request) {
    IImportReporter& reporter = Reporter();
    if (RefusedWhileRunning()) return false;
    if (!CheckPaths(request.V10Path, request.V12Path)) {
        reporter.ShowMessage("The v10 and/or v12 paths are invlalid");
        return false;
    }
    if (request.Button == TImportButton::Exports && !request.HasExportGroups) {
        reporter.ShowMessage("You must have at least one item in the Exports list");
        return false;
    }
    // A folder that cannot be written is refused here, once, rather than by
    // every session of the run.
    if (const std::string why = V12WriteProblem(request, LocalFolderPath(request.V12Path)); !why.empty()) {
        reporter.ShowMessage("Nothing was imported: the version 12 databases cannot be written.\r" + why +
                             "\r\rMake the folder and its databases writable, or tick Debug to only check the files.");
        return false;
    }
    if (!reporter.ConfirmOptions(ConfirmationLines(request.Options))) return false;

    // The folders of this request, whatever was picked or restored before.
    if (!SetV10Paths(request.V10Path, V10, reporter)) return false;
    V12Path = rtl::IncludeTrailingPathDelimiter(LocalFolderPath(request.V12Path));

    // The routine runs synchronously, so capturing the request by reference is enough. Its bool
    // result is not used here: true from this method means that the run took place, not that it
    // succeeded.
    RunAs(runKindOf(request.Button), [&] {
        Book.BeginRun(request.Options);
        try {
            switch (request.Button) {
            case TImportButton::CoreFiles:
                ProcessCoreFiles(request.CoreFiles);
                break;
            case TImportButton::Exports:
                if (Routines.ExportSets) Routines.ExportSets(*this);
                else notAvailable(reporter, "export sets");
                break;
            case TImportButton::Astrometry:
                if (Routines.Astrometry) Routines.Astrometry(*this);
                else notAvailable(reporter, "astrometry");
                break;
            case TImportButton::Profiles:
                if (Routines.Profiles) Routines.Profiles(*this);
                else notAvailable(reporter, "profiles");
                break;
            }
        } catch (const std::exception& e) {
            // What was collected before the error is still shown.
            if (!Book.FailedSL.IsEmpty()) {
                std::vector<std::string> lines(Book.FailedSL.begin(), Book.FailedSL.end());
                reporter.ShowFailureLog(lines);
            }
            reporter.ShowMessage(std::string("The import stopped on an error:\r") + e.what());
        }
    });
    return true;
}

void TImportEngine::ProcessCoreFiles(const std::array<bool, 4>& ticked) {
    IImportReporter& reporter = Reporter();
    Book.FailedSL.Clear();
    Book.Abort = false;
    Processing = true;
    reporter.SetProcessing(true);

    // A destructor does the reset so that it happens on a normal end, a break and an exception
    // alike. ProcessMessages comes last to let the window paint the idle state.
    struct TReset {
        TImportEngine& engine;
        ~TReset() {
            IImportReporter& r = engine.Reporter();
            engine.Book.Abort = false;
            engine.Processing = false;
            r.SetProgress(TImportMeter::CoreFiles, 0);
            r.SetStatus(TImportMeter::CoreFiles, std::string(IdleStatus));
            r.SetProcessing(false);
            r.ProcessMessages();
        }
    } reset{*this};

    const std::array<const TKindRoutine*, 3> kinds{&Routines.PhSessObs, &Routines.AAVSO, &Routines.DoubleStars};
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        if (Book.Abort) break;
        if (!ticked[i]) continue;
        // Must come before kinds[i] is read: kinds has three entries, and this item's index, 3,
        // would be past its end.
        if (i == static_cast<std::size_t>(TCoreFileKind::UserCatalogs)) {
            reporter.ShowMessage("This import is not implemented as this time");
            continue;
        }
        // Cleared for each kind, so a log shown after an error holds the entries of the kind that
        // failed, not those of earlier ones.
        Book.FailedSL.Clear();
        const TKindRoutine& routine = *kinds[i];
        if (!routine) {
            notAvailable(reporter, rtl::Trim(CoreFileItems[i]));
            continue;
        }
        // A false result ends the whole run, whereas a kind without a routine is reported and
        // passed over. With items 0, 2 and 3 ticked, PhSessObs runs, then DoubleStars, then the
        // User Catalogs message appears; false from PhSessObs would prevent both.
        if (!routine(*this, TImportMeter::CoreFiles)) break;
    }
}

}  // namespace vxl
