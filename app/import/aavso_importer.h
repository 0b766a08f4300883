#pragma once
// The AAVSO file-set importer: the photometry reports version 10 exported as
// sets of four INI files into the four report tables of "aavso.sdb".
//
// A set is a header file H (its name holds "_HEADER" and not "_COMPS"), its
// header comparison-star file (H with "_HEADER_COMPS" in place of
// "_HEADER"), its observation file O (H with "_OBS") and O's comparison-star
// file (O with "_OBS_COMPS" in place of "_OBS"); only the file name changes,
// and partners are found without regard to case.
//
// Rules the importer keeps:
// - The four files are read whole before anything is written. A key that is
//   missing or blank takes its default; a value that is present but is not a
//   number where a number belongs, or an integer that does not fit its field
//   (Exposure, the SNRs, Number, Flag, NumObs: 16 bits; the identifiers: 32
//   bits without sign), refuses the set with a line naming file, section,
//   key and value. Nothing is stored wrapped or replaced by a default.
// - Each set is written whole or not at all: the header (replacing a header
//   of the same ID), its comparison stars, observations and their comparison
//   stars go in under one savepoint, rolled back alone when any row fails, so
//   a retry replaces rows instead of adding them. The kind commits the sets
//   it wrote about once a second (one disk flush for many sets rather than
//   one each) and at its end, also after an abort; a commit that fails keeps
//   none of its sets and names each.
// - Every value is bound to a prepared statement; a text holding a quote, a
//   ';', "--" or a column's name is stored exactly as read.
// - A debug run reads and checks everything and writes, deletes and renames
//   nothing.
// - A set is marked processed (its four files renamed with "_P") only after
//   it committed, and as a whole: when one rename fails the others are
//   undone. A file changed or replaced since it was read is not marked. When
//   SQLite rolls the transaction back on its own (a full disk), every set of
//   the commit group is named and none is marked. A set an earlier run left
//   half marked is completed (or undone) at the start of the next run.
// - Two rows of a set with the same key (two observations with one ObsID)
//   refuse the set with a line naming them; OBSERVATION sections beyond
//   NumObs are named. A FIFO or device named like a file of a set is refused
//   at once with a line.
// - Every set not written, and every observation of it, is named by a
//   failure line; sets seen = written + skipped + failed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/import/import_engine.h"

namespace vxl {

class TRunBookkeeping;
class TdmAAVSO;
class TCommitGroup;

// The files of one set (full paths).
struct TAAVSOFileSet {
    std::string Header;
    std::string HeaderComps;
    std::string Obs;
    std::string ObsComps;
};

// The partners of a header file (full path): the names with "_HEADER"
// replaced as the set's naming rule says, looked up without regard to case.
// A partner that does not exist keeps its derived path.
TAAVSOFileSet AAVSOPartnersOf(const std::string& HeaderFile);

// The header files of Dir: "*_HEADER*.ini" (any case) whose names do not
// hold "_COMPS", in name order, as full paths.
std::vector<std::string> FindAAVSOHeaderFiles(const std::string& Dir);

// The name the progress shows for a header file: its base name without the
// 20 characters from the last "_HEADER" on ("X_HEADER_A.ini" gives "X").
std::string AAVSOSetLabel(const std::string& HeaderFile);

// What a run handled. Sets "seen" are those not left out as processed;
// each ends written, skipped (missing partner, refused content: a line
// each) or failed (the database refused it: a line). Observations count the
// NumObs of the observation files of the sets seen, where readable.
struct TAAVSOImportCounts {
    int SetsFound = 0;
    int SetsSkippedProcessed = 0;
    int SetsSeen = 0;
    int SetsWritten = 0;
    int SetsSkipped = 0;
    int SetsFailed = 0;
    int SetsMarked = 0;
    std::int64_t ObservationsSeen = 0;
    std::int64_t ObservationsWritten = 0;
    std::int64_t ObservationsSkipped = 0;
    std::int64_t ObservationsFailed = 0;
    std::int64_t RowsWritten = 0;  // rows of the four tables
};

class TAAVSOImporter {
public:
    TAAVSOImporter(TRunBookkeeping& Book, TdmAAVSO& DM);
    ~TAAVSOImporter();
    TAAVSOImporter(const TAAVSOImporter&) = delete;
    TAAVSOImporter& operator=(const TAAVSOImporter&) = delete;

    // The "AAVSO/AAVSO2" kind: every set of V10AAVSO into V12Path +
    // "aavso.sdb". True when every set was visited (also with failures);
    // false when the database or the folder's header files are missing, the
    // tables could not be emptied, or the run was aborted. The failure log
    // "FailedAAVSOImport.txt" is saved and shown however the kind ends.
    bool DoAAVSO(const std::string& V12Path, const std::string& V10AAVSO,
                 TImportMeter Meter = TImportMeter::CoreFiles);

    // One set: read whole, then written in one transaction (built only, in a
    // debug run). True when it was written; otherwise its failure lines were
    // added.
    bool AddAAVSOData(const TAAVSOFileSet& Set);

    // How long the sets of a run gather before they commit together.
    std::chrono::milliseconds CommitInterval{1000};

    const TAAVSOImportCounts& Counts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

private:
    struct TSetData;
    struct TStatements;
    bool writeSet(TSetData& data, std::string& error);
    void commitPending();
    std::int64_t declaredObservations(const std::string& ObsFile);

    TRunBookkeeping& book_;
    TdmAAVSO& dm_;
    TAAVSOImportCounts counts_;
    std::unique_ptr<TStatements> stmts_;
    std::unique_ptr<TSetData> setData_;  // the set being read
    // Inside DoAAVSO: sets written since the last commit, to be marked once
    // they are committed (or named when the commit group is lost).
    bool batching_ = false;
    std::unique_ptr<TCommitGroup> group_;
};

}  // namespace vxl
