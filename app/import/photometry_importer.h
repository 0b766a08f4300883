#pragma once
// The photometry session pair importer: version 10 session files ("SESS",
// sessions with their comparison stars) and their observation files ("OBS",
// the measurements of each session) into the four photometry tables
// "phsess", "phsesscomps", "phobs" and "phobscomps".
//
// Rules the importer keeps:
// - Each session is written completely or not at all: its rows go in under
//   one savepoint, rolled back when any of them fails. The sessions of a pair
//   go in under the pair's savepoint. A run (DoPHSessObsImport) commits the
//   pairs it wrote about once a second (CommitInterval) and at its end, also
//   when an abort cuts it short, so it pays one flush to disk for many pairs;
//   a pair imported alone (ImportSessionPair) commits at its end. A commit
//   that fails keeps none of its pairs and names each.
// - Every row goes through a prepared "INSERT OR REPLACE" statement with
//   bound values; numbers of the session and its comparison stars are
//   validated and stored as their masks write them. A value holding a
//   quote, ';', "--" or a column's name is stored exactly as read and never
//   changes a statement.
// - A debug run parses everything and builds every statement, but executes
//   nothing, deletes nothing and renames nothing.
// - A pair is marked processed (renamed with "_P") only after the commit
//   that holds it, and only when every session of it was committed or left
//   out for a reason written to the failure list, at least one was
//   committed, and no abort cut the file short.
// - Every session and every observation line that is not written gets a
//   failure line (its own, or its session's or file's). Every value of an
//   observation line is a number; a line holding anything else is refused.
// - A session stored before (the same object, same date to the 7 decimals
//   stored, same filter and band) is replaced under its identifier with its
//   comparison stars and observations, which keep their identifiers as far
//   as they go; importing a pair again adds nothing. The object is the name
//   the DATA line gives: a session stored under a name override (an export
//   group's name) keeps the DATA line's name in the "Name" column, and a
//   stored row stands for its "Name" when that is not null, else for its
//   "SessName"; of several, the one stored under the session's own name
//   first. A session written by the same run (or pair) is never the
//   one stored before, and a session without a date (empty, zero or not a
//   number) is never matched: it is stored as a new one, with a CAUTION
//   line. A run (BeginRun) reads each database's stored sessions and next
//   identifiers once and keeps them in memory, so its time grows with the
//   rows it writes, not with those stored before; a proposed match is
//   confirmed by its identifier.
// - Hostile files: a file that cannot be read (missing, a FIFO, socket or
//   device, above the size limit) is named with the cause; bytes that are
//   not UTF-8 are read as Windows-1252 with a CAUTION line; SessionCount,
//   NumObs and NumComps are checked before they size anything, sections
//   after SessionCount and lines missing below or beyond NumObs are named;
//   a session whose file ends before its NumObs keeps the pair unmarked;
//   only the files read are marked; identifiers are 64-bit.
// - File names are matched without regard to case ("*SESS*.ini", and the
//   partner whose name has "_OBS" in place of "_SESS").
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/import_engine.h"
#include "foundation/types_session.h"
#include "platform/db/value.h"
#include "platform/rtl/text_file.h"

namespace vxl {

class TEphemeris;
class TRunBookkeeping;
class TdmVXLSQLite;

namespace db {
class TConnection;
class TQuery;
}

// What a run (or one pair) handled. Sessions and observations "seen" are
// those the importer reached; each ends as written (committed, or built in
// a debug run), skipped for a reason in the failure list, or failed with a
// line (a database error rolled it back).
struct TPhotometryImportCounts {
    int Pairs = 0;                  // session files with their partner
    int PairsSkippedProcessed = 0;  // left out as already processed
    int PairsMarked = 0;            // renamed as processed
    int SessionsSeen = 0;
    int SessionsWritten = 0;
    int SessionsSkipped = 0;
    int SessionsFailed = 0;
    // Of those written, sessions found stored already (same object, date
    // to the 7 decimals stored, filter and band) and replaced under their ID.
    int SessionsReplaced = 0;
    std::int64_t ObservationsSeen = 0;  // non-blank observation lines
    std::int64_t ObservationsWritten = 0;
    std::int64_t ObservationsSkipped = 0;
    std::int64_t ObservationsFailed = 0;
    std::int64_t RowsWritten = 0;  // rows of the four tables

    TPhotometryImportCounts& operator+=(const TPhotometryImportCounts& o);
};

// One session file with its observation file (full paths).
struct TSessionFilePair {
    std::string SessFile;
    std::string ObsFile;
};

// The session files of Dir matching "*SESS*.ini" (any case), in name order,
// each with its partner: the same name with every "_SESS" (any case)
// replaced by "_OBS", looked up without regard to case. Session files
// without a partner go to Orphans (full paths) when it is given.
std::vector<TSessionFilePair> FindSessionPairs(const std::string& Dir, std::vector<std::string>* Orphans = nullptr);

// Splits a DATA, COMP or OBS line: the delimiter is ';' when the line holds
// one, else '|' when it holds one; false when it holds neither. A delimiter
// between double quotes does not split; empty fields are kept; every double
// quote is removed from the fields afterwards; fields are not trimmed.
bool SplitImportLine(std::string_view Line, std::vector<std::string>& Fields);

// The session record of a DATA line of exactly 28 fields (texts as read,
// numbers converted and rounded per field). False, with Error set, when the
// temperature or exposure does not fit its integer field. The texts are
// moved out of F (a name may be as long as its file).
bool SessionFromDataFields(std::vector<std::string>& F, TSessRec& Sess, std::string& Error);

// The comparison star of a COMP line of exactly 26 fields. False, with Error
// set, when the flag field is not a whole number.
bool CompFromFields(const std::vector<std::string>& F, TCompRec& Comp, std::string& Error);

// The rows of one session as they are bound to PhSessInsert and
// PhSessCompsInsert: the session under SessID, and its comparison star
// Index (from 0). Texts go as read; numbers are stored as their masks write
// them ("######0.0000000" for the date, ...), so the value kept is the one
// the mask's text reads as. A number that is not finite raises
// EDatabaseError. ObjectName, given when a name override replaced the
// session's name, is the DATA line's name, stored in "Name" (null
// otherwise).
inline constexpr std::string_view PhSessInsert =
    "INSERT OR REPLACE into phsess (`ID`,`SessName`,`SessDate`,`SessDateStr`,`Catalog`,`Filter`,"
    "`MagBand`,`CIBand`,`ObjCI`,`DeltaComp`,`EstMag`,`DeltaMagMinus`,`DeltaMagPlus`,`G`,`G1`,`G2`,"
    "`Phase`,`PABL`,`PABB`,`EarthDist`,`SunDist`,`RA`,`DC`,`Telescope`,`FocalLen`,`Camera`,`Temp`,"
    "`Exposure`,`MPCProfile`,`Notes`,`Name`) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
inline constexpr std::string_view PhSessCompsInsert =
    "INSERT OR REPLACE into phsesscomps (`ID`,`Number`,`Use`,`Name`,`RA`,`DC`,`Mag`,`CI`,`Show`,`IsSolar`,"
    "`IsComp1`,`BMag`,`VMag`,`RMag`,`IMag`,`SGMag`,`SRMag`,`SIMag`,`SZMag`,`BVMag`,`VRMag`,`VIMag`,"
    "`SGRMag`,`SRIMag`,`SIZMag`,`Flag`,`Image1X`,`Image1Y`) VALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
std::vector<db::TValue> PhSessValues(const TSessRec& Sess, std::int64_t SessID,
                                     const std::string* ObjectName = nullptr);
std::vector<db::TValue> PhSessCompValues(std::int64_t SessID, std::size_t Index, const TCompRec& Comp);

// The object a stored "phsess" row names, as SQL over the row: its "Name"
// (the DATA line's name of a session stored under a group's name) when that
// is neither null nor blank (another program may write '' there), else
// NULL: the row then stands for its "SessName". Both the importer's match
// and the export groups' reading of a group's rows use it.
#define VXL_STORED_ROW_NAME "nullif(trim(Name), '')"

// The value a number's text has as an SQL literal: an integer when it has
// neither point nor exponent and fits 64 bits, else a double; a null when
// the text is not a number.
db::TValue SQLNumberValue(std::string_view Text);

// The value stored for one OBS field: the number its trimmed text reads as
// when that is a decimal number (an integer when it has neither point nor
// exponent and fits), otherwise a null: the line is refused.
db::TValue ObsFieldValue(std::string_view Field);

class TPhotometryImporter {
public:
    // DM: the SQLite module (its photometry connection and query, and the
    // asteroid query fdqAsteroids); EphComp: the ephemeris component for the
    // sessions' values; UserExports: the work database connection used when
    // a pair is imported with Main false (export sets).
    TPhotometryImporter(TRunBookkeeping& Book, TdmVXLSQLite& DM, TEphemeris& EphComp,
                        db::TConnection& UserExports);
    ~TPhotometryImporter();
    TPhotometryImporter(const TPhotometryImporter&) = delete;
    TPhotometryImporter& operator=(const TPhotometryImporter&) = delete;

    // The default catalog written into every session (the window's default
    // catalog list).
    std::string DefaultCatalog;

    // The "PHSESS/PHOBS" kind: every pair of V10Photometry into
    // V12Path + "photometry.sdb". True when the kind ran to its end (also
    // with failures); false when the database or any pair is missing, the
    // tables could not be emptied, or the run was aborted.
    bool DoPHSessObsImport(const std::string& V12Path, const std::string& V10Photometry,
                           TImportMeter Meter = TImportMeter::CoreFiles);

    // One pair, into the photometry database (Main) or the work database
    // (UserExports). NameOverride, when not blank, replaces every session's
    // name. Called alone it commits at its end; inside DoPHSessObsImport its
    // rows wait for the run's next commit, which marks it. True when at
    // least one session was written (or, in a debug run, built).
    bool ImportSessionPair(bool Main, const std::string& NameOverride, const std::string& SessFile,
                           const std::string& ObsFile);
    // After ImportSessionPair: true when the pair may be marked processed
    // (see the rules above; never in a debug run).
    bool LastPairComplete() const { return lastPairComplete_; }
    // After ImportSessionPair: what was read of the session and observation
    // files (invalid when a file was not read); only that is marked.
    const rtl::TFileIdentity& LastSessionFileRead() const { return lastSessRead_; }
    const rtl::TFileIdentity& LastObservationFileRead() const { return lastObsRead_; }

    // How long the pairs a run wrote wait for their commit (and marking):
    // the run commits about this often and at its end; 0 commits each pair
    // on its own.
    std::chrono::milliseconds CommitInterval{1000};

    // A run of pairs (DoPHSessObsImport does this itself; the export groups
    // around their pairs): while it lasts, each database's next identifiers
    // are read once and then kept in memory, and the sessions it stores are
    // looked up in a table read once from it. Nothing else may write the
    // databases during the run. ForgetRunMemory drops what is kept of
    // Connection's database (after it was emptied, or when another program
    // may have written it).
    void BeginRun();
    void EndRun();
    void ForgetRunMemory(const db::TConnection& Connection);

    // Totals since construction or ResetCounts.
    const TPhotometryImportCounts& Counts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

private:
    struct PairState;
    struct TStatements;
    struct TPendingPair;
    bool importPair(PairState& ps);
    void commitPending();
    void failPending(const std::string& cause);
    void redoPairs(std::vector<TPendingPair> pairs, const std::string& cause);
    struct TRunMemory;
    struct TSessionWork;
    bool findStoredSession(PairState& ps, std::string_view object, const TSessRec& sess, std::int64_t& ID,
                           std::vector<std::int64_t>& ObsIDs);
    bool findStoredSessionID(PairState& ps, std::string_view object, const TSessRec& sess, std::int64_t& ID);
    TRunMemory* runMemory(const db::TConnection& conn);
    bool writtenHere(PairState& ps, std::int64_t ID);
    void markWritten(PairState& ps, std::int64_t ID);
    void forgetWritten(const db::TConnection& conn, const std::vector<std::int64_t>& IDs);
    void importSession(PairState& ps, int k);
    bool readSessionData(PairState& ps, const std::string& S, TSessionWork& w);
    void applyEphemeris(PairState& ps, TSessionWork& w);
    bool readComps(PairState& ps, const std::string& S, TSessionWork& w);
    bool checkObservationLines(PairState& ps, const std::string& S, TSessionWork& w);
    bool readObservations(PairState& ps, const std::string& S, TSessionWork& w);
    void writeSession(PairState& ps, TSessionWork& w);
    void skipSession(PairState& ps, const std::string& section);
    std::int64_t countObservations(PairState& ps, const std::string& section);
    void finishPair(PairState& ps, bool Commit);

    TRunBookkeeping& book_;
    TdmVXLSQLite& dm_;
    TEphemeris& eph_;
    db::TConnection& userExports_;
    bool lastPairComplete_ = false;
    rtl::TFileIdentity lastSessRead_, lastObsRead_;
    TPhotometryImportCounts counts_;
    std::unique_ptr<TStatements> st_;
    // Inside DoPHSessObsImport: the pairs written since the last commit, to
    // be marked once it holds them.
    bool grouping_ = false;
    std::chrono::steady_clock::time_point groupStarted_;
    std::vector<TPendingPair> pending_;
    // Pairs of a group the database lost to a write error while a pair was
    // written: imported again one at a time once that pair is done.
    std::vector<TPendingPair> redo_;
    std::string lastLostCause_;  // why they were lost
    bool redoing_ = false;
    // Inside a run (BeginRun): what is kept of each database written.
    bool inRun_ = false;
    std::vector<std::unique_ptr<TRunMemory>> runMemory_;
};

}  // namespace vxl
