#pragma once
// Export groups: version 10 session files gathered under a name, and their
// import into the photometry database or into a database of their own.
//
// A group (TCommonGroup) names session files ("SESS", each with its "OBS"
// partner) of one object or one night. The main window keeps the groups in
// a TExportGroups list; TExportSetsImporter imports them, group by group,
// through the photometry pair importer with the group's name as every
// session's name:
// - Primary: into "photometry.sdb"; the group's database is then a copy of
//   the whole photometry database as it stands after the group, written
//   into it by SQLite's online backup (its journal or WAL and its locks).
// - NewDatabase: into the group's own database, made from the emptied work
//   database "tmpphotometry.sdb" when none stands, through the pair
//   importer's connection to it (a stored session replaced only by the
//   session's identity), as Primary writes photometry.sdb.
// A group's database is ExportsDir + "V12DB/" + the group's name
// (characters a file name cannot hold made '_') + ".sdb".
//
// Rules the import keeps:
// - No row of a group's database is dropped that a session this run stored
//   does not replace: rows of pairs no longer listed, of pairs whose import
//   failed, of other names, another program's. Where the Primary copy would
//   drop a session the database holds (compared row by row on session name,
//   object, date, filter and band), the database is left as it is with a
//   line naming what it holds, and the group's files stay unmarked.
// - A group's files are marked processed only after its database received
//   them; a database that cannot be written (a folder, a link, no regular
//   file, another database, a folder that cannot be written) is said with
//   "Error copying to:" or a line, left as it is, and the run goes on.
// - The lines gathered before a group's database changes are on disk first.
// - A debug run builds every statement and executes none: it empties,
//   vacuums, makes, copies and renames nothing.
// - A file beside the destination (an older "<group>.db") is left alone.
// - A run stopped while it marked a group's files (a kill, a power cut) is
//   resumed whole by the next run of the same groups: a listed file found
//   under its processed name counts as the group's, a pair left half marked
//   is completed. Each is a line.
// - A pair is one pair of its group however often, under whichever of its
//   names and through whichever path to the same file on disk, the group
//   lists it.
// - With "Skip" in NewDatabase mode, the marked pairs whose sessions the
//   group's database lacks (judged on the sessions, not on a count) are
//   imported again, with a line.
// - A group's database is read waiting for another program's lock, as the
//   run's statements wait; one that cannot be read is left as it is, with a
//   line. A NewDatabase group without a session writes no database.
// - Two groups whose names give the same file name are refused before
//   anything is done in NewDatabase mode.
// - The run ends with "Processing completed" only when it went through every
//   group; otherwise it says that processing stopped, and why.
// - Sessions seen = written + skipped + failed, for each group and in total.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/photometry_importer.h"

namespace vxl {

class TRunBookkeeping;
class TdmVXLSQLite;

namespace db {
class TConnection;
}

// One export group: its folder, its name and its session files.
class TCommonGroup {
public:
    // The folder of the group's files, with a trailing '/'.
    std::string APath;
    // The group's name: every imported session's name, and the base of its
    // database's file name. Groups are the same group when their names are
    // equal without regard to letter case.
    std::string AName;
    // The session ("SESS") files in the order chosen: names without folder,
    // or full paths for files that joined the group from another folder.
    std::vector<std::string> FileList;

    // The full path of entry Index of FileList.
    std::string FilePath(std::size_t Index) const;
};

// The groups, owned: removing a group frees it.
class TExportGroups {
public:
    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    TCommonGroup& operator[](int Index) { return *items_.at(std::size_t(Index)); }
    const TCommonGroup& operator[](int Index) const { return *items_.at(std::size_t(Index)); }

    TCommonGroup& Add(std::unique_ptr<TCommonGroup> Group);
    void Delete(int Index);
    void Clear() { items_.clear(); }
    // The first group whose name equals Name without regard to case; -1.
    int IndexOfName(std::string_view Name) const;
    // Removes every group of that name (any case); returns how many went.
    int RemoveName(std::string_view Name);

private:
    std::vector<std::unique_ptr<TCommonGroup>> items_;
};

// A pair of a group as it stands in its folder, whatever processed marks its
// two files bear: a session file named under either of its names
// ("X_SESS.ini" or "X_SESS_P.ini") gives the pair of X_SESS / X_SESS_P with
// X_OBS / X_OBS_P ("_SESS" made "_OBS", any case), each name looked up in
// the same folder without regard to case, as version 10 trees come from a
// case-insensitive file system. Where both names of a file stand, the
// unmarked one is the pair's (a pair exported again), and the partner is
// the name bearing the session file's mark when it stands, else the other.
struct TSessionPair {
    std::string SessFile;       // full path; empty when neither name stands
    std::string ObsFile;        // full path; empty when neither name stands
    std::string SessOtherFile;  // the session file's other name, when both stand
    std::string ObsOtherFile;   // the partner's other name, when both stand
};
TSessionPair FindSessionPair(const std::string& SessFile);

// The file name of a group's database: Name + ".sdb", with the control
// characters and " * / : < > ? \ | made '_'.
std::string ExportDatabaseFileName(std::string_view Name);

// Where the groups go: the main window's "Primary" and "New DB" choices.
enum class TExportTarget : std::uint8_t { None, Primary, NewDatabase };

// What one group of a run did.
struct TExportGroupReport {
    std::string Name;
    std::string DestFile;             // the group's database
    int FilesWithoutPartner = 0;      // session files left out: no OBS file
    bool Copied = false;              // the database was written
    TPhotometryImportCounts Counts;   // pairs and sessions of the group
};

class TExportSetsImporter {
public:
    // Photometry: the pair importer (its SQLite module and work database
    // connection are DM and UserExports).
    TExportSetsImporter(TRunBookkeeping& Book, TPhotometryImporter& Photometry, TdmVXLSQLite& DM,
                        db::TConnection& UserExports);
    TExportSetsImporter(const TExportSetsImporter&) = delete;
    TExportSetsImporter& operator=(const TExportSetsImporter&) = delete;

    // The exports folder whose "V12DB/" receives the groups' databases;
    // empty means VXLExportsDir at the time of the run.
    std::string ExportsDir;

    // Called when a run that started ends, before its last message: the
    // window unchecks "Primary" and "New DB", so the next run needs a new
    // choice.
    std::function<void()> OnRunEnded;

    // Imports Groups from the database folder V12Path (the window's version
    // 12 path). True when the run went through every group; false when no
    // target was chosen, the database is missing, or the run stopped (abort,
    // a work database that cannot be emptied).
    bool ProcessExportSets(const std::string& V12Path, const TExportGroups& Groups, TExportTarget Target);

    // After a run: one report per group the run reached, the totals, and why
    // the run stopped (empty when it went through every group).
    const std::vector<TExportGroupReport>& Reports() const { return reports_; }
    const TPhotometryImportCounts& Totals() const { return totals_; }
    const std::string& StopReason() const { return stopReason_; }

private:
    struct TPairRead;
    struct TGroupFile;
    bool groupFileNamesDiffer(const TExportGroups& Groups);
    void useWorkDatabase(const std::string& File);
    std::vector<TGroupFile> groupFiles(const TCommonGroup& Group);
    bool emptyWorkDatabase();
    void closingCleanUp();
    std::string destinationCause(const TCommonGroup& Group, const std::string& DestFile);
    void copyFailed(const TCommonGroup& Group, const std::string& DestFile, const std::string& Cause);
    bool openGroupDatabase(const TCommonGroup& Group, const std::vector<TGroupFile>& Files,
                           const std::string& WorkFile, TExportGroupReport& Report, std::set<std::size_t>& Again,
                           bool& Created);
    std::vector<TPairRead> importPairs(const TCommonGroup& Group, const std::vector<TGroupFile>& Files, bool Primary,
                                       const std::set<std::size_t>& Again, TExportGroupReport& Report);
    bool keepGroupDatabase(const TCommonGroup& Group, bool Created, TExportGroupReport& Report);
    bool copyGroup(const TCommonGroup& Group, const std::string& Source, TExportGroupReport& Report);
    void markGroup(const std::vector<TPairRead>& Pairs, TExportGroupReport& Report);

    TRunBookkeeping& book_;
    TPhotometryImporter& photometry_;
    TdmVXLSQLite& dm_;
    db::TConnection& userExports_;
    std::vector<TExportGroupReport> reports_;
    TPhotometryImportCounts totals_;
    std::string stopReason_;
};

}  // namespace vxl
