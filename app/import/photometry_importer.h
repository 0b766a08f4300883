#pragma once
// The photometry session pair importer: version 10 session files ("SESS",
// sessions with their comparison stars) and their observation files ("OBS",
// the measurements of each session) into the four photometry tables
// "phsess", "phsesscomps", "phobs" and "phobscomps".
//
// Rules the importer keeps:
// - Each session is written completely or not at all: its rows go in under
//   one savepoint, rolled back when any of them fails. The sessions of a pair
//   share one transaction, committed when the pair ends (also when an abort
//   cuts it short), so a run pays one commit per file rather than one per
//   session.
// - The session and its comparison stars are "INSERT OR REPLACE" statements
//   built as text, texts through the one escaping helper and numbers by their
//   masks after they were validated; the observations and their
//   comparison-star measurements go through prepared "INSERT OR REPLACE"
//   statements with bound values. A value holding a quote, ';', "--" or a
//   column's name is stored exactly as read and never changes a statement.
// - A debug run parses everything and builds every statement, but executes
//   nothing, deletes nothing and renames nothing.
// - A pair is marked processed (renamed with "_P") only when every session of
//   it was committed or left out for a reason written to the failure list,
//   at least one was committed, and no abort cut the file short.
// - Every session and every observation line that is not written gets a
//   failure line (its own, or its session's or file's). Every value of an
//   observation line is a number; a line holding anything else is refused.
// - A session stored before (same name, same date to the 7 decimals
//   stored, same filter and band) is replaced under its identifier with its
//   comparison stars and observations, which keep their identifiers as far
//   as they go; importing a pair again adds nothing.
// - Hostile files: a file that cannot be read (missing, a FIFO, socket or
//   device, above the size limit) is named with the cause; bytes that are
//   not UTF-8 are read as Windows-1252 with a CAUTION line; SessionCount,
//   NumObs and NumComps are checked before they size anything, sections
//   after SessionCount and lines missing below or beyond NumObs are named;
//   a session whose file ends before its NumObs keeps the pair unmarked;
//   only the files read are marked; identifiers are 64-bit.
// - File names are matched without regard to case ("*SESS*.ini", and the
//   partner whose name has "_OBS" in place of "_SESS").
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
    // Of those written, sessions found stored already (same name, date to
    // the 7 decimals stored, filter and band) and replaced under their ID.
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
// temperature or exposure does not fit its integer field.
bool SessionFromDataFields(const std::vector<std::string>& F, TSessRec& Sess, std::string& Error);

// The comparison star of a COMP line of exactly 26 fields. False, with Error
// set, when the flag field is not a whole number.
bool CompFromFields(const std::vector<std::string>& F, TCompRec& Comp, std::string& Error);

// The statements of one session, as executed; the first form writes
// Sess.ObsSession as the session's ID, the second the 64-bit SessID.
std::string PhSessStatement(const TSessRec& Sess);
std::string PhSessStatement(const TSessRec& Sess, std::int64_t SessID);
std::string PhSessCompsStatement(std::int64_t SessID, const std::vector<TCompRec>& Comps);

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
    // name. True when at least one session was committed (or, in a debug
    // run, built).
    bool ImportSessionPair(bool Main, const std::string& NameOverride, const std::string& SessFile,
                           const std::string& ObsFile);
    // After ImportSessionPair: true when the pair may be marked processed
    // (see the rules above; never in a debug run).
    bool LastPairComplete() const { return lastPairComplete_; }
    // After ImportSessionPair: what was read of the session and observation
    // files (invalid when a file was not read); only that is marked.
    const rtl::TFileIdentity& LastSessionFileRead() const { return lastSessRead_; }
    const rtl::TFileIdentity& LastObservationFileRead() const { return lastObsRead_; }

    // Totals since construction or ResetCounts.
    const TPhotometryImportCounts& Counts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

private:
    struct PairState;
    bool importPair(PairState& ps);
    void importSession(PairState& ps, int k);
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
    std::unique_ptr<db::TQuery> insObs_;       // one "phobs" row
    std::unique_ptr<db::TQuery> insObsComps_;  // one "phobscomps" row
};

}  // namespace vxl
