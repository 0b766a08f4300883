#pragma once
// One import request, from the Import button to the end of the run: the
// checks of the version 10 and version 12 folders, the version 10 export
// tree, the options confirmation, and the dispatch to the routine of the
// button pressed; for the core files, the run over the ticked kinds.
//
// The window fills a TImportRequest from its controls and hands it to
// TImportEngine::HandleProcessRequest; the importers are plugged into
// TImportEngine::Routines as they are built. Everything the user sees goes
// through the engine's IImportReporter.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/import_engine.h"
#include "app/import/run_bookkeeping.h"

namespace vxl {

// --- the version 10 export tree

// The default version 10 export root (a Windows path, mapped into the
// user's home by LocalFolderPath).
inline constexpr std::string_view DefaultV10Root = "C:\\VXL\\V12Exports\\";

// The folders of a version 10 export tree, each ending in '/' (V10GCVS
// excepted, as it always was). Sub-folders that exist in another case are
// found as they are on disk.
struct TV10Paths {
    std::string V10Root;
    std::string V10AAVSO;          // AAVSO/
    std::string V10Additional;     // CorvaneExports/
    std::string V10Astrometry;     // Astrometry/
    std::string V10DoubleStars;    // DoubleStars/
    std::string V10Photometry;     // Photometry/
    std::string V10UData;          // CorvaneExports/
    std::string V10DeepSky;        // Catalogs/DeepSky/
    std::string V10Discover;       // Catalogs/Discover/
    std::string V10Equipment;      // Equipment/
    std::string V10GCVS;           // Catalogs/GCVS
    std::string V10HendenCenters;  // Catalogs/HendenCenters/
    std::string V10LONEOS;         // Catalogs/LONEOS/
    std::string V10Mag7;           // Catalogs/Mag7/
    std::string V10MPCOrb;         // MPCORB/
    std::string V10Registry;       // IniFiles/
    std::string V10UserElems;      // Catalogs/UserElems/
    std::string V10UserStars;      // Catalogs/UserStars/
    std::string V10WDS;            // Catalogs/WDS/
};

// The local form of a folder typed into or restored to a path edit: trimmed,
// a stored Windows path mapped into this system, existing components found
// without regard to case.
std::string LocalFolderPath(std::string_view text);

// The installation root of a version 12 database folder: the part of the
// path before its "/Databases" component (matched without regard to case),
// with a trailing '/'. Empty when the path holds no such component.
std::string InstallationRootOf(std::string_view V12Path);

// True when both folders can be used: the version 10 folder exists, the
// version 12 folder exists inside an installation (its root holds
// "IniFiles/") and contains the "Databases" folder; the directory globals
// are then read again from that installation (the tree made where parts
// are missing) and its database folder must exist.
bool CheckPaths(const std::string& V10Path, const std::string& V12Path);

// Derives every folder of the version 10 tree from Root (given a trailing
// '/'). When Root is not an existing folder: "The directory \r" + Root +
// "\r" + "does not exist" is shown, paths stay unchanged, false.
bool SetV10Paths(const std::string& Root, TV10Paths& paths, IImportReporter& reporter);

// --- the options confirmation

// The seven memo lines of the options window: four option lines, each
// followed by an empty line except the last.
std::vector<std::string> ConfirmationLines(const TRunOptions& options);

// --- the request

enum class TImportButton : std::uint8_t { CoreFiles, Exports, Astrometry, Profiles };

// The run under way, by the Import button that started it.
enum class TRunKind : std::uint8_t { None, CoreFiles, Exports, Astrometry, Profiles, Cameras, Telescopes };

// The kinds of the core-files list, by item index.
enum class TCoreFileKind : std::uint8_t { PhSessObs, AAVSO, DoubleStars, UserCatalogs };
inline constexpr std::array<std::string_view, 4> CoreFileItems{" PHSESS/PHOBS", " AAVSO/AAVSO2", " DoubleStars",
                                                               " User Catalogs"};

struct TImportRequest {
    TImportButton Button = TImportButton::CoreFiles;
    std::string V10Path;               // text of the version 10 path edit
    std::string V12Path;               // text of the version 12 path edit
    TRunOptions Options;
    std::array<bool, 4> CoreFiles{};   // ticked items of the core-files list
    bool HasExportGroups = false;      // the exports list holds at least one group
};

// Why a run of Request cannot write to the version 12 databases it uses in
// DatabaseDir ("" when it can): the folder itself (SQLite keeps its journal
// there), then each of those databases that exists. A debug run writes
// nothing and is never refused.
std::string V12WriteProblem(const TImportRequest& Request, const std::string& DatabaseDir);

class TImportEngine;

// A kind of the core files: runs on the given meter; false stops the run.
using TKindRoutine = std::function<bool(TImportEngine& engine, TImportMeter meter)>;
// The routine of one of the other Import buttons.
using TRunRoutine = std::function<bool(TImportEngine& engine)>;

// The importers, plugged in as they are built; an empty one tells the user
// that this import is not available in this version.
struct TImportRoutines {
    TKindRoutine PhSessObs;
    TKindRoutine AAVSO;
    TKindRoutine DoubleStars;
    TRunRoutine ExportSets;
    TRunRoutine Astrometry;
    TRunRoutine Profiles;
};

class TImportEngine {
public:
    explicit TImportEngine(IImportReporter& reporter);
    TImportEngine(const TImportEngine&) = delete;
    TImportEngine& operator=(const TImportEngine&) = delete;

    IImportReporter& Reporter() const { return Book.Reporter(); }

    // The run's bookkeeping: options, failures, abort flag, progress, marking.
    TRunBookkeeping Book;
    // The version 10 tree of the current request.
    TV10Paths V10;
    // The version 12 database folder of the current request, ending in '/'.
    std::string V12Path;
    TImportRoutines Routines;

    // A core-files run is under way.
    bool Processing = false;
    // Any run is under way (a second request is refused meanwhile), and
    // which: RunKind is None when Running is false.
    bool Running = false;
    TRunKind RunKind = TRunKind::None;
    // Called once a run has started and again once it has ended (Running
    // and RunKind already say so): the window enables its controls by them.
    std::function<void()> OnRunChanged;

    // The Import button: checks the folders, derives the version 10 tree
    // from the request's path, asks for the options and runs the button's
    // routine. False when the request was refused or not confirmed.
    bool HandleProcessRequest(const TImportRequest& request);

    // Runs the ticked kinds in list order until one returns false or the
    // run is aborted; afterwards (also after an error) the abort flag is
    // cleared, the meter shows 0 % and the label "Waiting".
    void ProcessCoreFiles(const std::array<bool, 4>& ticked);

    // Runs Routine as a run of Kind that does not pass the request (the
    // camera and telescope lists): while another run is under way the user
    // is told so and nothing runs (false).
    bool RunAlone(TRunKind Kind, const std::function<void()>& Routine);

    // The Abort button.
    void DoAbort() { Book.DoAbort(); }

private:
    // True (with the message) when a run is under way.
    bool RefusedWhileRunning() const;
    // Runs Routine as the run of Kind: the run flags set and OnRunChanged
    // told before, cleared and told after, also when Routine raises.
    void RunAs(TRunKind Kind, const std::function<void()>& Routine);
};

}  // namespace vxl
