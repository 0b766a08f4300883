#include "app/import/export_groups.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <sys/stat.h>

#include "app/import/import_units.h"
#include "app/import/kind_database.h"
#include "app/import/run_bookkeeping.h"
#include "data/dm_vxl_sqlite.h"
#include "foundation/global_vars.h"
#include "platform/db/backup.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

constexpr const char* kWorkTables[] = {"phsess", "phsesscomps", "phobs", "phobscomps"};
constexpr std::string_view kWorkDatabase = "tmpphotometry.sdb";
constexpr std::string_view kMainDatabase = "photometry.sdb";

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// The counts of a stretch of a run: what the importer counted since Before.
TPhotometryImportCounts CountsSince(const TPhotometryImportCounts& Before, const TPhotometryImportCounts& Now)
{
    TPhotometryImportCounts d;
    d.SessionsSeen = Now.SessionsSeen - Before.SessionsSeen;
    d.SessionsWritten = Now.SessionsWritten - Before.SessionsWritten;
    d.SessionsSkipped = Now.SessionsSkipped - Before.SessionsSkipped;
    d.SessionsFailed = Now.SessionsFailed - Before.SessionsFailed;
    d.SessionsReplaced = Now.SessionsReplaced - Before.SessionsReplaced;
    d.ObservationsSeen = Now.ObservationsSeen - Before.ObservationsSeen;
    d.ObservationsWritten = Now.ObservationsWritten - Before.ObservationsWritten;
    d.ObservationsSkipped = Now.ObservationsSkipped - Before.ObservationsSkipped;
    d.ObservationsFailed = Now.ObservationsFailed - Before.ObservationsFailed;
    d.RowsWritten = Now.RowsWritten - Before.RowsWritten;
    return d;
}

// The partner name of a session file name ("_SESS" made "_OBS", any case).
std::string ObsNameOf(const std::string& SessName) { return rtl::StringReplace(SessName, "_SESS", "_OBS", true); }

// A regular file (links followed): never a FIFO, socket or device, which
// SQLite would wait on or fail to read.
bool IsRegularFile(const std::string& File)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(File, ec);
}

// The name a marked file had before: "X_SESS_P.ini" gives "X_SESS.ini".
std::string UnmarkedFileName(const std::string& Name) { return UnprocessedFileName(Name); }

// Why a file that does not stand as a file cannot be read, in the words of
// the reader the pair importer uses.
std::string UnreadableCause(const std::string& File)
{
    try {
        (void)ReadImportText(File);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "It was not found when the group was read";
}

// Why the group's database cannot be written under its name: a folder, or a
// symbolic link (the copy would replace the link, and writing through it
// would change another file); empty when it can.
std::string DestinationRefused(const std::string& DestFile)
{
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(DestFile, ec);
    if (ec) return {};
    if (std::filesystem::is_symlink(st)) {
        const std::string target = std::filesystem::read_symlink(DestFile, ec).string();
        return "A symbolic link (to " + target + ") stands under that name; it was left as it is";
    }
    if (std::filesystem::is_directory(st)) return "A folder stands under that name; it was left as it is";
    return {};
}

// A row of a group's database as the group's sessions are told apart: its
// object (the "Name" column: the DATA line's name, as every session of the
// group bears the group's name; null in a row stored before the object was
// kept), its date (to the 7 decimals stored), filter and band.
struct TStoredRow {
    std::int64_t ID = 0;
    double Date = 0;
    std::string Filter, Band;
    std::optional<std::string> Object;
};

// The group's rows of a database file, read as the run's statements read:
// waiting for another program's lock up to the run's time-out.
struct TGroupRows {
    bool Stands = false;  // a photometry database stands under the name and was read
    bool Failed = false;  // it could not be read (locked, an I/O error): not known, never "none"
    std::string Error;
    std::vector<TStoredRow> Rows;
    rtl::TFileIdentity Read;  // the file as it was read
};

// SQLite's answers that a file is no photometry database (its result codes).
constexpr int kSqliteError = 1;    // no such table
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADb = 26;

bool IsNoPhotometryDatabase(const db::EDatabaseError& e)
{
    const int code = e.ErrorCode() & 0xFF;
    return code == 0 || code == kSqliteError || code == kSqliteCorrupt || code == kSqliteNotADb;
}

// Nothing stands when File is no regular file (a FIFO is never opened) or
// not a photometry database.
TGroupRows ReadGroupRows(const std::string& File, const std::string& Name, int BusyTimeout)
{
    TGroupRows r;
    if (!IsRegularFile(File)) return r;
    rtl::GetFileIdentity(File, r.Read);
    try {
        db::TConnection cn;
        cn.SetOpenMode(db::TOpenMode::omReadOnly);
        cn.SetDatabase(File);
        cn.SetBusyTimeout(BusyTimeout);
        cn.Open();
        db::TQuery q(&cn);
        q.SQL().Add("SELECT ID, SessDate, Filter, MagBand, Name FROM phsess WHERE SessName = ? ORDER BY ID");
        q.Params(0).SetAsString(Name);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            r.Rows.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsFloat(), q.Fields(2).AsString(),
                              q.Fields(3).AsString(),
                              q.Fields(4).IsNull() ? std::nullopt
                                                   : std::optional<std::string>(rtl::Trim(q.Fields(4).AsString()))});
        q.Close();
        r.Stands = true;
    } catch (const db::EDatabaseError& e) {
        r.Rows.clear();
        if (!IsNoPhotometryDatabase(e)) {
            r.Failed = true;
            r.Error = e.what();
        }
    } catch (const std::exception& e) {
        r.Rows.clear();
        r.Failed = true;
        r.Error = e.what();
    }
    return r;
}

// A session as its pair's session file tells it: the object of its DATA
// line, its date, filter and band.
struct TSessionKey {
    std::string Object;
    double Date = 0;
    std::string Filter, Band;
};

// The sessions a pair's session file holds, read as the pair importer reads
// them (sections 1 to SessionCount; a DATA line that gives no session is
// none). False when the file cannot be read or its SessionCount gives none.
bool PairSessionKeys(const std::string& SessFile, std::vector<TSessionKey>& Keys)
{
    rtl::TFileIdentity identity;
    std::string cause;
    const auto ini = ReadImportIni(SessFile, identity, cause);
    if (!ini) return false;
    const auto sections = ini->SectionNames();
    if (sections.empty()) return false;
    const int count = ini->ReadInteger(sections[0], "SessionCount", 0);
    if (count <= 0 || std::size_t(count) >= sections.size()) return false;
    std::vector<std::string> fields;
    for (std::size_t k = 1; k <= std::size_t(count); ++k) {
        std::string_view data;
        if (!ini->ReadValue(sections[k], "DATA", data)) continue;
        TSessRec sess;
        std::string err;
        if (!SplitImportLine(rtl::TrimView(data), fields) || !SessionFromDataFields(fields, sess, err)) continue;
        Keys.push_back({rtl::Trim(sess.SessName), sess.SessDate, sess.Filter, sess.MagBand});
    }
    return true;
}

// The row a session stands as: the first row not taken yet of the same
// date (within the half unit of the 7th decimal the importer compares to),
// filter and band, of its object, else the first such row that names no
// object (stored before the object was kept), as the importer matches;
// -1 when there is none.
int RowOfSession(const TSessionKey& Key, const std::vector<TStoredRow>& Rows, std::vector<bool>& Taken)
{
    for (const bool ofObject : {true, false})
        for (std::size_t r = 0; r < Rows.size(); ++r) {
            const TStoredRow& row = Rows[r];
            if (Taken[r] || !(std::fabs(row.Date - Key.Date) < 5e-8) || row.Filter != Key.Filter ||
                row.Band != Key.Band || (ofObject ? row.Object != Key.Object : row.Object.has_value()))
                continue;
            Taken[r] = true;
            return int(r);
        }
    return -1;
}

// The file on disk a path leads to (links followed): one file however it is
// named (./, ../, a linked folder, a link).
using TFileOnDisk = std::pair<std::uint64_t, std::uint64_t>;
std::optional<TFileOnDisk> FileOnDisk(const std::string& Path)
{
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return std::nullopt;
    return TFileOnDisk{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

}  // namespace

// ---------------------------------------------------------------- groups

std::string TCommonGroup::FilePath(std::size_t Index) const
{
    const std::string& entry = FileList.at(Index);
    return IsAbsolute(entry) ? entry : rtl::IncludeTrailingPathDelimiter(APath) + entry;
}

TCommonGroup& TExportGroups::Add(std::unique_ptr<TCommonGroup> Group)
{
    items_.push_back(std::move(Group));
    return *items_.back();
}

void TExportGroups::Delete(int Index) { items_.erase(items_.begin() + Index); }

int TExportGroups::IndexOfName(std::string_view Name) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (rtl::SameText(items_[i]->AName, Name)) return int(i);
    return -1;
}

int TExportGroups::RemoveName(std::string_view Name)
{
    const std::size_t before = items_.size();
    std::erase_if(items_, [&](const std::unique_ptr<TCommonGroup>& g) { return rtl::SameText(g->AName, Name); });
    return int(before - items_.size());
}

TSessionPair FindSessionPair(const std::string& SessFile)
{
    TSessionPair pair;
    const std::string folder = rtl::ResolvePathCase(rtl::ExtractFilePath(SessFile));
    const std::string plainSess = UnmarkedFileName(rtl::ExtractFileName(SessFile));
    const auto standing = [&](const std::string& name) {
        std::string path = rtl::ResolvePathCase(folder + name);
        return rtl::FileExists(path) ? path : std::string();
    };
    const std::string sessPlain = standing(plainSess), sessMarked = standing(ProcessedFileName(plainSess));
    pair.SessFile = sessPlain.empty() ? sessMarked : sessPlain;
    if (!sessPlain.empty()) pair.SessOtherFile = sessMarked;
    // Only the name changes: a folder holding "_SESS" is not the partner's.
    const std::string plainObs = ObsNameOf(plainSess);
    if (rtl::SameText(plainObs, plainSess)) return pair;
    std::string same = standing(plainObs), other = standing(ProcessedFileName(plainObs));
    if (!pair.SessFile.empty() && pair.SessFile == sessMarked) std::swap(same, other);
    pair.ObsFile = same.empty() ? other : same;
    if (!same.empty()) pair.ObsOtherFile = other;
    return pair;
}

std::string ExportDatabaseFileName(std::string_view Name)
{
    std::string file(Name);
    file += ".sdb";
    for (char& c : file) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
    }
    return file;
}

// ---------------------------------------------------------------- import

// A pair imported completely, to be marked once its group's copy is safe.
struct TExportSetsImporter::TPairRead {
    std::string SessFile, ObsFile;
    rtl::TFileIdentity SessRead, ObsRead;
};

// One entry of a group's file list as it stands in its folder.
struct TExportSetsImporter::TGroupFile {
    std::string SessFile;
    std::string ObsFile;       // empty: the session file has no partner
    bool SessStands = false;   // the session file stands under one of its names
    bool FoundMarked = false;  // listed unmarked, found under its processed name
};

// What a group's database holds of its marked pairs (markedPairsHeld).
struct TExportSetsImporter::TMarkedPairsHeld {
    bool Failed = false;
    std::string Error;
    bool Stands = false;                     // a photometry database was read
    rtl::TFileIdentity Read;                 // the file as it was read
    std::set<std::size_t> Lacking;           // entries with a session the database lacks
    std::vector<std::int64_t> LackingRows;   // its rows of those entries' other sessions
    std::int64_t Undeclared = 0;             // rows of the group's name no pair gives
};

TExportSetsImporter::TExportSetsImporter(TRunBookkeeping& Book, TPhotometryImporter& Photometry, TdmVXLSQLite& DM,
                                         db::TConnection& UserExports)
    : book_(Book), photometry_(Photometry), dm_(DM), userExports_(UserExports)
{
}

bool TExportSetsImporter::ProcessExportSets(const std::string& V12Path, const TExportGroups& Groups,
                                            TExportTarget Target)
{
    IImportReporter& ui = book_.Reporter();
    book_.FailedSL.Clear();
    reports_.clear();
    totals_ = {};
    stopReason_.clear();

    if (Target == TExportTarget::None) {
        ui.ShowMessage("Select primary (PHSess/PHObs) or New Database");
        return false;
    }
    const bool primary = Target == TExportTarget::Primary;
    const bool debug = book_.Options.Debug;
    const std::string P = rtl::IncludeTrailingPathDelimiter(rtl::Trim(V12Path));
    const std::string missing = "The photometry tables were not found in " + P;
    const std::string mainFile = rtl::ResolvePathCase(P + std::string(kMainDatabase));
    const std::string workFile = rtl::ResolvePathCase(P + std::string(kWorkDatabase));
    if (!rtl::FileExists(primary ? mainFile : workFile)) {
        ui.ShowMessage(missing);
        return false;
    }

    const std::string exportsDir = rtl::IncludeTrailingPathDelimiter(ExportsDir.empty() ? VXLExportsDir : ExportsDir);
    const std::string destDir = rtl::ResolvePathCase(exportsDir + "V12DB/");

    // Each group of its own database needs a file of its own.
    if (!primary) {
        std::map<std::string, std::string> byFile;
        std::string clashes;
        for (int i = 0; i < Groups.Count(); ++i) {
            const std::string file = ExportDatabaseFileName(Groups[i].AName);
            const auto [it, added] = byFile.emplace(file, Groups[i].AName);
            if (!added)
                clashes += "\r" + it->second + " and " + Groups[i].AName + " would both be saved as " + file;
        }
        if (!clashes.empty()) {
            ui.ShowMessage("Groups need names that give different file names:" + clashes +
                           "\rRename one of each pair and import again.");
            return false;
        }
    }

    const TRunSettingsScope settings(book_);
    if (primary) {
        dm_.fdqPhotometry.Close();
        dm_.fdqPhotometry.SQL().Clear();
        dm_.NullAfterConnect();
        if (!OpenKindDatabase(book_, dm_.fdcnxPhotometry, mainFile, missing)) return false;
    }
    userExports_.Close();
    userExports_.AfterConnect = nullptr;
    userExports_.SetDatabase(workFile);
    PrepareImportConnection(userExports_, book_.BusyTimeout);
    const std::string source = primary ? mainFile : workFile;

    // The pairs of all groups are one run of the pair importer: each
    // database's next identifiers and stored sessions are read once.
    struct TPairRun {
        TPhotometryImporter& p;
        explicit TPairRun(TPhotometryImporter& i) : p(i) { p.BeginRun(); }
        ~TPairRun() { p.EndRun(); }
    } pairRun(photometry_);

    const int n = Groups.Count();
    int reached = 0, copied = 0;
    markedInRun_.clear();
    for (int i = 0; i < n && stopReason_.empty(); ++i) {
        if (book_.Abort) {
            stopReason_ = "the run was aborted";
            break;
        }
        const TCommonGroup& G = Groups[i];
        if (!primary && !debug && !emptyWorkDatabase()) break;
        reached = i + 1;
        ui.SetProgress(TImportMeter::Exports, int(std::nearbyint(double(i) / n * 100)));
        ui.ProcessMessages();

        TExportGroupReport report;
        report.Name = G.AName;
        report.DestFile = destDir + ExportDatabaseFileName(G.AName);
        ui.ShowProgressWindow();
        const TPhotometryImportCounts before = photometry_.Counts();
        const std::vector<TGroupFile> files = groupFiles(G);
        // A database of its own holds the group whole only when every pair
        // goes in: the pairs marked before the group are imported again
        // (their sessions replace themselves) when any pair of the group is
        // to be imported, when this run marked them for another group, or
        // when the group's database lacks a session of theirs. One holding
        // sessions that none of the group's pairs gives (pairs no longer in
        // the group) keeps them: the pairs it lacks are imported into a copy
        // of it. A database that cannot be read is left as it is.
        bool importMarked = false, leaveGroup = false, seeded = false;
        std::set<std::size_t> lacking;  // with seeded: the only entries imported again
        std::optional<rtl::TFileIdentity> destRead;
        if (!primary && book_.Options.SkipProcessed) {
            bool anyMarked = false, anyToImport = false;
            for (const TGroupFile& gf : files) {
                if (gf.ObsFile.empty()) continue;
                const auto onDisk = FileOnDisk(gf.SessFile);
                if (!IsProcessedFileName(gf.SessFile))
                    anyToImport = true;
                else if (onDisk && markedInRun_.count(*onDisk) > 0)
                    anyToImport = true;
                else
                    anyMarked = true;
            }
            if (anyToImport) {
                importMarked = true;
            } else if (anyMarked) {
                const TMarkedPairsHeld held = markedPairsHeld(files, G, report.DestFile);
                if (held.Failed) {
                    leaveGroup = true;
                    book_.AddFailure("Group " + G.AName + std::string(FailCaution) + report.DestFile +
                                         " could not be read: " + held.Error +
                                         "; it was left as it is and the group was not imported",
                                     "", "");
                } else if (held.Lacking.empty()) {
                    if (held.Undeclared > 0)
                        book_.AddFailure("Group " + G.AName + ": " + report.DestFile + " holds " +
                                             std::to_string(held.Undeclared) +
                                             " sessions of the group that none of its pairs gives: they are of "
                                             "pairs no longer in the group, and it is kept",
                                         "", "");
                } else {
                    importMarked = true;
                    if (held.Stands) destRead = held.Read;
                    if (held.Undeclared > 0) {
                        seeded = true;
                        lacking = held.Lacking;
                        if (!debug && !seedWorkDatabase(G, report.DestFile, workFile, held.LackingRows))
                            leaveGroup = true;
                        else
                            book_.AddFailure("Group " + G.AName + ": " + report.DestFile + " keeps the " +
                                                 std::to_string(held.Undeclared) +
                                                 " sessions of the group that none of its pairs gives (pairs no "
                                                 "longer in the group); the pairs it lacks are imported into it" +
                                                 (debug ? " (debug run)" : ""),
                                             "", "");
                    }
                }
            }
        }
        if (leaveGroup) {
            ui.CloseProgressWindow();
            reports_.push_back(std::move(report));
            continue;
        }
        std::vector<TPairRead> complete;
        int foundMarked = 0, importedAgain = 0;
        for (std::size_t f = 0; f < files.size() && !book_.Abort; ++f) {
            const std::string& S = files[f].SessFile;
            ui.SetProgressTitle(rtl::ExtractFileBaseName(S));
            if (files[f].FoundMarked) ++foundMarked;
            if (!files[f].SessStands) {
                // Named in the reader's words, as the pair importer names a
                // file it cannot read (missing, a folder, a broken link),
                // under whichever name it was listed.
                book_.AddFailure(rtl::ExtractFileName(S) + std::string(FailSkippedFile) +
                                     "The file could not be read: " + UnreadableCause(S),
                                 "", "");
                continue;
            }
            const bool takenAgain = importMarked && IsProcessedFileName(S) && (!seeded || lacking.count(f) > 0);
            if (book_.Options.SkipProcessed && IsProcessedFileName(S) && !takenAgain) {
                ++report.Counts.PairsSkippedProcessed;
                continue;
            }
            const std::string& O = files[f].ObsFile;
            if (O.empty()) {
                const std::string name = rtl::ExtractFileName(S);
                book_.AddFailure(name + std::string(FailSkippedFile) + "No observation file " + ObsNameOf(name) +
                                     " found",
                                 "", "");
                ++report.FilesWithoutPartner;
                continue;
            }
            ++report.Counts.Pairs;
            if (takenAgain) ++importedAgain;
            if (!photometry_.ImportSessionPair(primary, G.AName, S, O)) continue;
            if (photometry_.LastPairComplete())
                complete.push_back({S, O, photometry_.LastSessionFileRead(), photometry_.LastObservationFileRead()});
            else if (book_.Options.MarkProcessed && !debug)
                book_.AddFailure(NotMarkedLine(S), "", "");
        }
        if (foundMarked > 0)
            book_.AddFailure("Group " + G.AName + ": " + std::to_string(foundMarked) +
                                 " of its files found under their PROCESSED names (an earlier run marked them)",
                             "", "");
        if (importedAgain > 0)
            book_.AddFailure("Group " + G.AName + ": " + std::to_string(importedAgain) +
                                 (debug ? " pair(s) marked PROCESSED would be imported again, so that " +
                                              report.DestFile + " would hold every session of the group (debug run)"
                                        : " pair(s) marked PROCESSED imported again, so that " + report.DestFile +
                                              " holds every session of the group"),
                             "", "");
        const TPhotometryImportCounts counted = CountsSince(before, photometry_.Counts());
        const int pairs = report.Counts.Pairs, skipped = report.Counts.PairsSkippedProcessed;
        report.Counts = counted;
        report.Counts.Pairs = pairs;
        report.Counts.PairsSkippedProcessed = skipped;

        if (book_.Abort) {
            // Part of the group is in: its database would miss the rest.
            book_.AddFailure("Group " + G.AName + ": not copied to " + report.DestFile +
                                 "; the run was aborted while the group was imported",
                             "", "");
            stopReason_ = "the run was aborted while group " + G.AName + " was imported";
        } else if (debug) {
            // Nothing was written, so there is nothing to copy.
        } else if (!primary && report.Counts.SessionsWritten == 0 && IsRegularFile(report.DestFile)) {
            book_.AddFailure("Group " + G.AName + std::string(FailCaution) + "No session was imported; " +
                                 report.DestFile + " was kept as it was",
                             "", "");
        } else if (!primary && report.Counts.SessionsWritten == 0) {
            // The work database holds nothing of the group: no empty copy.
            book_.AddFailure("Group " + G.AName + std::string(FailCaution) + "No session was imported; " +
                                 report.DestFile + " was not written (it would hold no session)",
                             "", "");
        } else if (copyGroup(G, source, report, destRead ? &*destRead : nullptr)) {
            ++copied;
            markGroup(complete, report);
        } else if (!primary) {
            stopReason_ = "group " + G.AName + " could not be copied to " + report.DestFile + ".\rIts sessions are " +
                          "still in " + workFile + " and its files are not marked processed.";
        }
        ui.CloseProgressWindow();
        totals_ += report.Counts;
        reports_.push_back(std::move(report));
    }

    if (stopReason_.empty() && reached == n) ui.SetProgress(TImportMeter::Exports, 100);  // every group done

    for (int i = reached; i < n && !stopReason_.empty(); ++i)
        book_.AddFailure("Group " + Groups[i].AName + ": SKIPPED  Not imported: processing stopped", "", "");

    if (stopReason_.empty() && !primary && !debug) {
        closingCleanUp();
        ui.ShowMessage(copied > 0 ? "New database files were saved in " + destDir
                                  : "No new database file was saved: no group had a session to save");
    }
    book_.FinishKind(TImportMeter::Exports, FailedExportsLog);
    if (OnRunEnded) OnRunEnded();
    ui.ProcessMessages();
    ui.ShowMessage(stopReason_.empty() ? std::string("Processing completed")
                                       : "Processing stopped: " + stopReason_);
    return stopReason_.empty();
}

// The group's files as they stand now, each entry the pair it names under
// any of its names (a file listed under the name it had before an earlier
// run marked it is found under its processed name). The group's pairs that
// a stopped run left half marked are mended first, with a line, as the core
// files run mends its folder; a file standing under both its names is a
// line naming both.
std::vector<TExportSetsImporter::TGroupFile> TExportSetsImporter::groupFiles(const TCommonGroup& Group)
{
    std::vector<std::string> listed;
    std::map<std::string, std::vector<std::string>> byFolder;
    for (std::size_t f = 0; f < Group.FileList.size(); ++f) {
        listed.push_back(rtl::ResolvePathCase(Group.FilePath(f)));
        const TSessionPair pair = FindSessionPair(listed.back());
        // One folder however its path is written (./, ../, a linked folder).
        std::error_code ec;
        for (const std::string* s : {&pair.SessFile, &pair.SessOtherFile}) {
            if (s->empty()) continue;
            std::string folder = std::filesystem::weakly_canonical(rtl::ExtractFilePath(*s), ec).string();
            if (ec) folder = rtl::ExtractFilePath(*s);
            byFolder[rtl::IncludeTrailingPathDelimiter(folder)].push_back(rtl::ExtractFileName(*s));
        }
    }
    for (auto& [folder, names] : byFolder) {
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        book_.RepairHalfMarkedPairs(FailedExportsLog, folder, names, ObsNameOf);
    }

    // A pair listed again (the same name twice, its other name, or through
    // another path to the same file: ./, ../, a linked folder, a link) is
    // the entry of its first listing: every name of a pair finds the same
    // session file, one file on disk.
    std::vector<TGroupFile> files;
    std::map<std::string, std::size_t> entryOf;
    std::set<std::string> bothNamesSaid;
    for (const std::string& path : listed) {
        const TSessionPair pair = FindSessionPair(path);
        const bool foundMarked = !pair.SessFile.empty() && !IsProcessedFileName(path) &&
                                 IsProcessedFileName(pair.SessFile);
        std::string key = "path:" + (pair.SessFile.empty() ? path : pair.SessFile);
        if (const auto onDisk = pair.SessFile.empty() ? std::nullopt : FileOnDisk(pair.SessFile))
            key = "file:" + std::to_string(onDisk->first) + ":" + std::to_string(onDisk->second);
        const auto [at, first] = entryOf.emplace(key, files.size());
        if (!first) {
            files[at->second].FoundMarked = files[at->second].FoundMarked || foundMarked;
            continue;
        }
        TGroupFile gf;
        gf.SessStands = !pair.SessFile.empty();
        gf.SessFile = gf.SessStands ? pair.SessFile : path;
        gf.ObsFile = gf.SessStands ? pair.ObsFile : std::string();
        gf.FoundMarked = foundMarked;
        const std::pair<const std::string*, const std::string*> both[] = {{&pair.SessFile, &pair.SessOtherFile},
                                                                          {&pair.ObsFile, &pair.ObsOtherFile}};
        for (const auto& [read, other] : both) {
            if (other->empty() || !bothNamesSaid.insert(rtl::UpperCase(*read)).second) continue;
            book_.AddFailure("Group " + Group.AName + std::string(FailCaution) + "both " + *read + " and " +
                                 rtl::ExtractFileName(*other) + " stand; " + rtl::ExtractFileName(*read) +
                                 " is read, and it cannot be marked PROCESSED while the other stands",
                             "", "");
        }
        files.push_back(std::move(gf));
    }
    return files;
}

// What a group's database holds of its marked pairs, judged on the
// sessions themselves: each session of a pair (its date, filter and band, as
// its session file gives them) stands as a row of the group's name of its
// own; rows that no session of the group's pairs stands as are sessions no
// pair gives. Read waiting for another program's lock as the run does; a
// read that fails is said, never taken for "holds nothing".

TExportSetsImporter::TMarkedPairsHeld TExportSetsImporter::markedPairsHeld(const std::vector<TGroupFile>& Files,
                                                                           const TCommonGroup& Group,
                                                                           const std::string& DestFile)
{
    TMarkedPairsHeld held;
    const TGroupRows rows = ReadGroupRows(DestFile, Group.AName, book_.BusyTimeout);
    held.Failed = rows.Failed;
    held.Error = rows.Error;
    held.Stands = rows.Stands;
    held.Read = rows.Read;
    if (rows.Failed) return held;
    std::vector<bool> taken(rows.Rows.size(), false);
    for (std::size_t f = 0; f < Files.size(); ++f) {
        if (Files[f].ObsFile.empty()) continue;
        std::vector<TSessionKey> keys;
        bool lacks = !PairSessionKeys(Files[f].SessFile, keys);
        std::vector<std::int64_t> found;
        for (const TSessionKey& key : keys) {
            const int r = RowOfSession(key, rows.Rows, taken);
            if (r < 0)
                lacks = true;
            else
                found.push_back(rows.Rows[std::size_t(r)].ID);
        }
        if (!lacks) continue;
        held.Lacking.insert(f);
        held.LackingRows.insert(held.LackingRows.end(), found.begin(), found.end());
    }
    held.Undeclared = std::int64_t(std::count(taken.begin(), taken.end(), false));
    return held;
}

// Makes the work database a copy of the group's database without the rows
// of the pairs about to be imported again; on failure a line, and the group
// is left.
bool TExportSetsImporter::seedWorkDatabase(const TCommonGroup& Group, const std::string& DestFile,
                                           const std::string& WorkFile, const std::vector<std::int64_t>& DropRows)
{
    try {
        userExports_.Close();
        db::TDatabaseBackup backup;
        backup.SetSourceFile(DestFile);
        backup.SetDestFile(WorkFile);
        backup.SetBusyTimeout(book_.BusyTimeout);
        backup.Backup();
        photometry_.ForgetRunMemory(userExports_);
        userExports_.Open();
        userExports_.StartTransaction();
        for (const std::int64_t id : DropRows)
            for (const char* t : kWorkTables)
                userExports_.ExecSQL("DELETE from " + std::string(t) + " WHERE ID = ?", {db::TValue(id)});
        userExports_.Commit();
        userExports_.Close();
        photometry_.ForgetRunMemory(userExports_);
        return true;
    } catch (const std::exception& e) {
        if (userExports_.InTransaction()) userExports_.Rollback();
        userExports_.Close();
        photometry_.ForgetRunMemory(userExports_);
        book_.AddFailure("Group " + Group.AName + std::string(FailCaution) + DestFile +
                             " could not be read into the work database: " + e.what() +
                             "; it was left as it is and the group was not imported",
                         "", "");
        return false;
    }
}

// Empties the work database before a group (its rows gone in one
// transaction, then the file vacuumed); on failure the run stops.
bool TExportSetsImporter::emptyWorkDatabase()
{
    IImportReporter& ui = book_.Reporter();
    const char* table = kWorkTables[0];
    try {
        userExports_.Open();
        userExports_.StartTransaction();
        for (const char* t : kWorkTables) {
            table = t;
            userExports_.ExecSQL("DELETE from " + std::string(t));
        }
        userExports_.Commit();
        photometry_.ForgetRunMemory(userExports_);
    } catch (const std::exception& e) {
        photometry_.ForgetRunMemory(userExports_);
        userExports_.Rollback();
        userExports_.Close();
        ui.ShowMessage("Error clearing " + std::string(table) + "\r" + "Processing will stop" + "\r" + e.what());
        book_.Abort = true;
        stopReason_ = "the work database could not be emptied (" + std::string(table) + ")";
        return false;
    }
    try {
        userExports_.ExecSQL("vacuum");
    } catch (const std::exception& e) {
        userExports_.Close();
        ui.ShowMessage(std::string("Error vacuuming the tmpphotometry.sdb file\rProcessing will stop\r") + e.what());
        book_.Abort = true;
        stopReason_ = "the work database could not be vacuumed";
        return false;
    }
    userExports_.Close();
    return true;
}

// After the last group of a NewDatabase run: the work database is left
// empty and vacuumed; failures here lose nothing and are only reported.
void TExportSetsImporter::closingCleanUp()
{
    try {
        userExports_.Open();
    } catch (const std::exception& e) {
        book_.AddFailure("Error doing closing clean-up " + std::string(kWorkDatabase),
                         "This is not a fatal error at this point", e.what());
        return;
    }
    for (const char* t : kWorkTables) {
        try {
            userExports_.ExecSQL("DELETE from " + std::string(t));
        } catch (const std::exception& e) {
            book_.AddFailure("Error doing closing clean-up " + std::string(t),
                             "This is not a fatal error at this point", e.what());
        }
    }
    try {
        userExports_.ExecSQL("vacuum");
    } catch (const std::exception&) {
        book_.AddFailure("Error vacuuming tmphotometry.sdb\rThis is not a fatal error at this point", "", "");
    }
    userExports_.Close();
}

// Copies the database that received the group to the group's database.
bool TExportSetsImporter::copyGroup(const TCommonGroup& Group, const std::string& Source,
                                    TExportGroupReport& Report, const rtl::TFileIdentity* DestRead)
{
    IImportReporter& ui = book_.Reporter();
    ui.SetProgressTitle("Copying from temp DB to final DB");
    std::string cause;
    const std::string folder = rtl::ExtractFilePath(Report.DestFile);
    if (!rtl::ForceDirectories(folder)) {
        cause = "The folder " + folder + " could not be made";
    } else if (std::string denied = FolderNotWritable(folder); !denied.empty()) {
        // Said as it is, rather than SQLite's "unable to open database file".
        cause = denied;
    } else if (std::string refused = DestinationRefused(Report.DestFile); !refused.empty()) {
        cause = refused;
    } else {
        // What a killed run left while copying to the same database.
        for (const std::string& stale : RemoveStaleTemporaries(Report.DestFile))
            book_.AddFailure("Group " + Group.AName + ": removed the unfinished copy " + stale,
                             "left by a run that was stopped", "");
        // What the group's database held before, read under its lock (held
        // through the replacement: no other program writes it meanwhile): a
        // copy holding fewer of the group's sessions is said so. A database
        // the run read for the group and that changed since is left.
        std::int64_t held = -1;
        try {
            db::TDatabaseBackup backup;
            backup.SetSourceFile(Source);
            backup.SetDestFile(Report.DestFile);
            backup.SetBusyTimeout(book_.BusyTimeout);
            backup.OnDestinationLocked = [&](db::TConnection& dest) {
                rtl::TFileIdentity now;
                if (DestRead && DestRead->Valid() &&
                    !(rtl::GetFileIdentity(Report.DestFile, now) && now.SameExceptChangeTime(*DestRead)))
                    throw db::EDatabaseError("It was changed by another program after the run read it; it was "
                                             "left as it is");
                try {
                    held = dest.ExecSQLScalar("SELECT count(*) FROM phsess WHERE SessName = ?", {Group.AName})
                               .AsInteger();
                } catch (const db::EDatabaseError& e) {
                    if (!IsNoPhotometryDatabase(e)) throw;
                }
            };
            backup.Backup();
            Report.Copied = true;
            const TGroupRows now = ReadGroupRows(Report.DestFile, Group.AName, book_.BusyTimeout);
            if (now.Stands && std::int64_t(now.Rows.size()) < held)
                book_.AddFailure("Group " + Group.AName + std::string(FailCaution) + Report.DestFile + " held " +
                                     std::to_string(held) + " sessions of the group; the new copy holds " +
                                     std::to_string(now.Rows.size()),
                                 "", "");
            return true;
        } catch (const std::exception& e) {
            cause = e.what();
        }
    }
    ui.ShowMessage("Error copying to: " + rtl::ExtractFileName(Report.DestFile));
    book_.AddFailure("Group " + Group.AName + ": Error copying to: " + Report.DestFile, cause,
                     "The group's files were not marked PROCESSED");
    return false;
}

// Marks the group's complete pairs processed.
void TExportSetsImporter::markGroup(const std::vector<TPairRead>& Pairs, TExportGroupReport& Report)
{
    if (!book_.Options.MarkProcessed || book_.Options.Debug) return;
    book_.UseFailureLog(FailedExportsLog);
    for (const TPairRead& p : Pairs) {
        // A file whose processed name stands already (both names of one
        // file) cannot take it: said so rather than tried.
        std::string failText;
        for (const std::string& file : {p.SessFile, p.ObsFile}) {
            const std::string processed = rtl::ResolvePathCase(ProcessedFileName(file));
            if (failText.empty() && !rtl::SameText(processed, file) && rtl::FileExists(processed))
                failText = file + std::string(FailRenameFailed) + "  its PROCESSED name " +
                           rtl::ExtractFileName(processed) + " stands already (both names of one file)";
        }
        if (failText.empty() && book_.MarkFileProcessed(p.SessFile, p.ObsFile, failText, &p.SessRead, &p.ObsRead)) {
            ++Report.Counts.PairsMarked;
            markedInRun_.insert({p.SessRead.Device, p.SessRead.Inode});
        } else {
            book_.AddFailure(failText, "", "");
        }
    }
}

}  // namespace vxl
