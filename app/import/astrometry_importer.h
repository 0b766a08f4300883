#pragma once
// The astrometry importer: version 10 astrometry result files ("*_AST.ini",
// INI text with the sections OBJECTINFO, ASTROMETRY and STARS) into the
// table "observations" of "astrometry.sdb", each observation filed under the
// report header (a row of "headers") the user chose in the header editor.
//
// Rules the importer keeps:
// - Each ticked file is its own unit: one observation row, searched, then
//   added or updated in one transaction. A file that cannot be read, that
//   names no asteroid (no name, designation or number) or has no date, or
//   whose number keys hold something that is not a number, is refused with
//   the line "<file>: Error reading data. Observation not added" and the
//   cause on a second line; no row of defaults is ever written for it. A
//   value quoted in a line is cut to its start when long. A file taken with
//   bytes that are not UTF-8 (read as Windows-1252) gets a CAUTION line.
//   A failure the file importer does not know ends the file loop with an
//   "Error adding: " line; the report follows.
// - A file imported again finds its observation (same header, same asteroid
//   by name or designation, the same date within 5e-8 day, the same band)
//   and updates it in place; only the columns the file carries change.
// - New observations take identifiers after the highest ObsID of the whole
//   table, one more per file.
// - Every value goes into SQL as a bound parameter.
// - A debug run reads, searches and builds everything and writes, deletes
//   and vacuums nothing.
// - The abort flag is tested between files; the failure log
//   "FailedAstrometryImport.txt" is saved and shown however the run ends.
//   The last box of a run aborted, or ended by a failure the file importer
//   does not know, says "Processing stopped: " with how many of the ticked
//   files were taken up and observations written.
// - Counts reconcile: files seen = observations added + observations
//   updated + files refused (each refused file has its line).
//
// Nothing here touches a widget. The window's file list, its header button
// and the header editor reach the importer through the seams below
// (TAstrometryFilesView in app/ui/astrometry_list.h fills them).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/import_engine.h"
#include "foundation/types_records.h"

namespace vxl {

namespace rtl {
class TCustomIniFile;
}
namespace db {
class TConnection;
}

class TdmVXLSQLite;
class TImportEngine;
class TProfileData;
class TRunBookkeeping;

// One entry of the window's list of astrometry files.
struct TAstrometryListEntry {
    std::string ListName;  // the name shown (file name without extension)
    std::string FullName;  // the file's full path
    bool Ticked = false;
};

// What the header editor is prepared with.
struct TAstHeaderEditorSetup {
    bool Debug = false;
    std::string V10Path;  // both folders end in '/'
    std::string V12Path;
    TMPCData MPCData;     // the running profile's header values
};

// Runs the header editor modally; true (with Chosen) when it closed with OK.
using TRunAstHeaderEditor = std::function<bool(const TAstHeaderEditorSetup& Setup, TMPCData& Chosen)>;

// Reads the keys of one astrometry file into Obs (cleared first; texts cut
// to their field widths, numbers rounded as they are stored); the text
// defaults of band, table and catalogs come from Profile. False, with
// Problem saying why, when the file names no asteroid, has no date, or a
// number key holds something that is not a number (or does not fit its
// field).
bool ReadAstrometryFile(rtl::TCustomIniFile& Ini, const TProfileData& Profile, TAstrometryObservation& Obs,
                        std::string& Problem);

struct TAstrometryImportCounts {
    int FilesSeen = 0;            // ticked files taken up by the loop
    int ObservationsAdded = 0;    // new rows (built only, in a debug run)
    int ObservationsUpdated = 0;  // rows found and updated
    int FilesRefused = 0;         // each with a failure line
};

// How ImportAstFile ended.
enum class TAstImportResult : std::uint8_t { Added, Updated, Refused };

class TAstrometryImporter {
public:
    // Plugs ProcessAstrometry into Engine's Astrometry routine; unplugged
    // when this object goes.
    TAstrometryImporter(TImportEngine& Engine, TdmVXLSQLite& DM, const TProfileData& Profile);
    ~TAstrometryImporter();
    TAstrometryImporter(const TAstrometryImporter&) = delete;
    TAstrometryImporter& operator=(const TAstrometryImporter&) = delete;

    // The header the run files its observations under. An empty (trimmed)
    // HeaderName means that none is chosen.
    TMPCData AstHeader;

    // --- seams the window fills
    // The list's entries when the run starts (the run works on this copy).
    std::function<std::vector<TAstrometryListEntry>()> Files;
    // The Header button: runs the header selection and shows its outcome;
    // the run calls it when no header is chosen.
    std::function<void()> ChooseHeader;
    // The header editor, run by SelectAstrometryHeader.
    TRunAstHeaderEditor RunHeaderEditor;
    // A run's file loop starts (true) or ends (false): the window enables
    // the Abort button and keeps the list as it is meanwhile.
    std::function<void(bool Running)> OnRunning;
    // Called as ImportAstFile takes up a file (its full path): a stop point
    // for a debugger, and where tests raise a failure the file importer
    // does not expect.
    std::function<void(const std::string& FileName)> BeforeFile;

    // The Import button of the astrometry box: the ticked files into
    // V12Path + "astrometry.sdb". True when the run reached its file loop
    // and report; false when it stopped before (database missing, clearing
    // refused or failed, no header, header not found).
    bool ProcessAstrometry(const std::string& V12Path);

    // One file into one observation under HeaderID. A new observation gets
    // ObsID. Refused files get their failure line.
    TAstImportResult ImportAstFile(const std::string& FileName, std::int64_t HeaderID, std::int64_t ObsID);

    // The checks before the header editor, the connections it works on, and
    // its run: V10Path must exist and V12Path hold "settings.sdb",
    // "astrometry.sdb", "catalogs.sdb" and "lookups.sdb"; the settings,
    // astrometry and generic connections are pointed at that folder (the
    // generic one at "lookups.sdb"). On OK AstHeader takes the editor's
    // header and the result is true.
    bool SelectAstrometryHeader(const std::string& V10Path, const std::string& V12Path, bool Debug);

    // The next new observation identifier: the highest ObsID of the whole
    // table plus one (1 for an empty table).
    std::int64_t NextObsID();

    const TAstrometryImportCounts& Counts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

private:
    bool EmptyTables();
    // The box that ends a run (Outcome is its first line: "Done processing",
    // or what stopped the run), then the failure log.
    void Report(const std::string& Outcome);
    // The stored observation an observation of the header replaces (see
    // kFindText), asked of the run's table of the header's observations
    // when a run keeps one, else of the database.
    std::optional<std::int64_t> findStored(db::TConnection& Conn, std::int64_t HeaderID,
                                           const TAstrometryObservation& O);

    TImportEngine& engine_;
    TRunBookkeeping& book_;
    TdmVXLSQLite& dm_;
    const TProfileData& profile_;
    TAstrometryImportCounts counts_;
    struct TRunMemory;
    std::unique_ptr<TRunMemory> run_;  // while ProcessAstrometry runs
};

}  // namespace vxl
