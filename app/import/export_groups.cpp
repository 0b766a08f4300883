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

// Why the group's database cannot be written under its name: a folder, a
// symbolic link (writing through it would change another file), or a file
// that is no regular file (SQLite would wait on a FIFO); empty when it can.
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
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        return "A file that is no regular file (a FIFO, a socket or a device) stands under that name; it was left "
               "as it is";
    return {};
}

// A session row of a photometry database as sessions are told apart: its
// session name, its object (the "Name" column, which the version 12 program
// reads back with "Number": the DATA line's name; none when the row has no
// such column, or it is null or blank), its date (to the 7 decimals
// stored), filter and band.
struct TStoredRow {
    std::int64_t ID = 0;
    std::string SessName;
    double Date = 0;
    std::string Filter, Band;
    std::optional<std::string> Object;
};

// The session rows of an open photometry database, of the session name
// Name or, without one, all of them. A database without a "Name" column
// (an older layout) is read, its rows naming no object.
std::vector<TStoredRow> ReadSessionRows(db::TConnection& Cn, const std::optional<std::string>& Name)
{
    bool hasObject = false;
    {
        db::TQuery columns(&Cn);
        columns.SQL().Add("SELECT count(*) FROM pragma_table_info('phsess') WHERE name = 'Name' COLLATE NOCASE");
        columns.Open();
        hasObject = columns.Fields(0).AsInteger() > 0;
    }
    db::TQuery q(&Cn);
    q.SQL().Add(std::string("SELECT ID, SessName, SessDate, Filter, MagBand, ") +
                (hasObject ? VXL_STORED_ROW_NAME : "NULL") +
                " FROM phsess" + (Name ? " WHERE SessName = ?" : "") + " ORDER BY ID");
    if (Name) q.Params(0).SetAsString(*Name);
    q.Open();
    std::vector<TStoredRow> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        TStoredRow row{q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsFloat(), q.Fields(3).AsString(),
                       q.Fields(4).AsString(), std::nullopt};
        if (!q.Fields(5).IsNull()) row.Object = q.Fields(5).AsString();
        rows.push_back(std::move(row));
    }
    return rows;
}

// What stands under a group's database name.
enum class TStanding : std::uint8_t {
    None,        // nothing, an empty file, or a database without a table
    Photometry,  // a database with the sessions table: its rows were read
    Foreign,     // a database of other tables: never written
    Unreadable,  // not read (locked past the wait, not a database, an I/O error)
};

// The group's rows of the database under its name, read as the run's
// statements read: waiting for another program's lock up to the run's
// time-out, and opened for writing (never created), so that SQLite rolls
// back what a program killed mid-write left in a hot journal. A file that
// is not a regular file is not opened (the caller refuses it).
struct TGroupRows {
    TStanding Standing = TStanding::None;
    std::string Error;
    std::vector<TStoredRow> Rows;
};

TGroupRows ReadGroupRows(const std::string& File, const std::optional<std::string>& Name, int BusyTimeout)
{
    TGroupRows r;
    std::error_code ec;
    if (!IsRegularFile(File) || std::filesystem::file_size(File, ec) == 0) return r;
    try {
        db::TConnection cn;
        cn.SetDatabase(File);
        cn.SetBusyTimeout(BusyTimeout);
        cn.Open();
        const bool photometry = cn.ExecSQLScalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                                 "name = 'phsess' COLLATE NOCASE")
                                    .AsInteger() > 0;
        if (photometry) {
            r.Rows = ReadSessionRows(cn, Name);
            r.Standing = TStanding::Photometry;
        } else if (cn.ExecSQLScalar("SELECT count(*) FROM sqlite_master").AsInteger() > 0) {
            r.Standing = TStanding::Foreign;
        }
    } catch (const std::exception& e) {
        r.Rows.clear();
        r.Standing = TStanding::Unreadable;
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

// A refusal that leaves the group's database as it is, said by the caller.
struct TLeftAsItIs {};

// A session row as one database's copy of another tells it: session name,
// object, date, filter and band.
std::string IdentityOf(const TStoredRow& Row)
{
    const std::string date = std::isfinite(Row.Date) ? std::to_string(std::llround(Row.Date * 1e7)) : "-";
    return Row.SessName + '\x1f' + (Row.Object ? "+" + *Row.Object : "-") + '\x1f' + date + '\x1f' + Row.Filter +
           '\x1f' + Row.Band;
}

// The sessions the database open in Dest holds that the photometry database
// Source does not, row for row, counted by session name. A database of
// other tables is refused (EDatabaseError); one without tables holds none.
std::map<std::string, int> SessionsOnlyIn(db::TConnection& Dest, const std::string& Source, int BusyTimeout)
{
    std::map<std::string, int> only;
    if (Dest.ExecSQLScalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'phsess' COLLATE "
                           "NOCASE")
            .AsInteger() == 0) {
        if (Dest.ExecSQLScalar("SELECT count(*) FROM sqlite_master").AsInteger() > 0)
            throw db::EDatabaseError("It is no photometry database (it has no phsess table); it was left as it is");
        return only;
    }
    db::TConnection source;
    source.SetDatabase(Source);
    source.SetOpenMode(db::TOpenMode::omReadOnly);
    source.SetBusyTimeout(BusyTimeout);
    source.Open();
    std::multiset<std::string> there;
    for (const TStoredRow& row : ReadSessionRows(source, std::nullopt)) there.insert(IdentityOf(row));
    for (const TStoredRow& row : ReadSessionRows(Dest, std::nullopt)) {
        if (const auto it = there.find(IdentityOf(row)); it != there.end())
            there.erase(it);
        else
            ++only[row.SessName];
    }
    return only;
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
    } catch (const std::exception& e) {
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
    if (!primary && !groupFileNamesDiffer(Groups)) return false;

    const TRunSettingsScope settings(book_);
    if (primary) {
        dm_.fdqPhotometry.Close();
        dm_.fdqPhotometry.SQL().Clear();
        dm_.NullAfterConnect();
        if (!OpenKindDatabase(book_, dm_.fdcnxPhotometry, mainFile, missing)) return false;
    }
    userExports_.Close();
    userExports_.AfterConnect = nullptr;
    PrepareImportConnection(userExports_, book_.BusyTimeout);
    useWorkDatabase(workFile);

    // The pairs of all groups are one run of the pair importer: each
    // database's next identifiers and stored sessions are read once.
    struct TPairRun {
        TPhotometryImporter& p;
        explicit TPairRun(TPhotometryImporter& i) : p(i) { p.BeginRun(); }
        ~TPairRun() { p.EndRun(); }
    } pairRun(photometry_);

    const int n = Groups.Count();
    int reached = 0, written = 0;
    for (int i = 0; i < n && stopReason_.empty(); ++i) {
        if (book_.Abort) {
            stopReason_ = "the run was aborted";
            break;
        }
        const TCommonGroup& G = Groups[i];
        if (!primary) useWorkDatabase(workFile);
        if (!primary && !debug && !emptyWorkDatabase()) break;
        reached = i + 1;
        ui.SetProgress(TImportMeter::Exports, int(std::nearbyint(double(i) / n * 100)));
        ui.ProcessMessages();

        TExportGroupReport report;
        report.Name = G.AName;
        report.DestFile = destDir + ExportDatabaseFileName(G.AName);
        ui.ShowProgressWindow();
        const std::vector<TGroupFile> files = groupFiles(G);
        std::set<std::size_t> again;  // marked pairs the group's database lacks
        bool created = false;
        if (primary || openGroupDatabase(G, files, workFile, report, again, created)) {
            const std::vector<TPairRead> complete = importPairs(G, files, primary, again, report);
            if (book_.Abort) {
                stopReason_ = "the run was aborted while group " + G.AName + " was imported";
                book_.AddFailure("Group " + G.AName + ": the run was aborted while the group was imported; " +
                                     (primary ? "it was not copied to " + report.DestFile
                                              : report.DestFile + " holds the pairs imported before"),
                                 "", "");
            } else if (debug) {
                // Nothing was written: nothing to copy or mark.
            } else if (primary ? copyGroup(G, mainFile, report) : keepGroupDatabase(G, created, report)) {
                markGroup(complete, report);
            }
            if (report.Copied) ++written;
        }
        ui.CloseProgressWindow();
        totals_ += report.Counts;
        reports_.push_back(std::move(report));
    }
    if (!primary) useWorkDatabase(workFile);

    if (stopReason_.empty() && reached == n) ui.SetProgress(TImportMeter::Exports, 100);  // every group done
    for (int i = reached; i < n && !stopReason_.empty(); ++i)
        book_.AddFailure("Group " + Groups[i].AName + ": SKIPPED  Not imported: processing stopped", "", "");

    if (stopReason_.empty() && !primary && !debug) {
        closingCleanUp();
        ui.ShowMessage(written > 0 ? "New database files were saved in " + destDir
                                   : "No new database file was saved: no group had a session to save");
    }
    book_.FinishKind(TImportMeter::Exports, FailedExportsLog);
    if (OnRunEnded) OnRunEnded();
    ui.ProcessMessages();
    ui.ShowMessage(stopReason_.empty() ? std::string("Processing completed")
                                       : "Processing stopped: " + stopReason_);
    return stopReason_.empty();
}

// Each group of its own database needs a file of its own: groups whose
// names give one file name are refused before anything is done.
bool TExportSetsImporter::groupFileNamesDiffer(const TExportGroups& Groups)
{
    std::map<std::string, std::string> byFile;
    std::string clashes;
    for (int i = 0; i < Groups.Count(); ++i) {
        const std::string file = ExportDatabaseFileName(Groups[i].AName);
        const auto [it, added] = byFile.emplace(file, Groups[i].AName);
        if (!added) clashes += "\r" + it->second + " and " + Groups[i].AName + " would both be saved as " + file;
    }
    if (clashes.empty()) return true;
    book_.Reporter().ShowMessage("Groups need names that give different file names:" + clashes +
                                 "\rRename one of each pair and import again.");
    return false;
}

// Points the pair importer's "New DB" connection at File, forgetting what
// the run kept of the database it led to.
void TExportSetsImporter::useWorkDatabase(const std::string& File)
{
    userExports_.Close();
    photometry_.ForgetRunMemory(userExports_);
    userExports_.SetDatabase(File);
}

// Why the group's database cannot be written under its name (its folder
// cannot be made or written, a folder, a link or no regular file stands
// there); empty when it can. Copies a killed run left beside it are removed
// first, each with a line.
std::string TExportSetsImporter::destinationCause(const TCommonGroup& Group, const std::string& DestFile)
{
    const std::string folder = rtl::ExtractFilePath(DestFile);
    if (!rtl::ForceDirectories(folder)) return "The folder " + folder + " could not be made";
    // Said as it is, rather than SQLite's "unable to open database file".
    if (std::string denied = FolderNotWritable(folder); !denied.empty()) return denied;
    if (std::string refused = DestinationRefused(DestFile); !refused.empty()) return refused;
    for (const std::string& stale : RemoveStaleTemporaries(DestFile))
        book_.AddFailure("Group " + Group.AName + ": removed the unfinished copy " + stale,
                         "left by a run that was stopped", "");
    return {};
}

// The box and the line of a group's database that cannot be written.
void TExportSetsImporter::copyFailed(const TCommonGroup& Group, const std::string& DestFile, const std::string& Cause)
{
    book_.Reporter().ShowMessage("Error copying to: " + rtl::ExtractFileName(DestFile));
    book_.AddFailure("Group " + Group.AName + ": Error copying to: " + DestFile, Cause,
                     "The group's files were not marked PROCESSED");
}

// "New DB": readies the group's own database, into which its pairs are
// imported: made from the emptied work database (the layout every group's
// database has) when none stands, else read to judge which marked pairs it
// lacks (Again). False, with a line, leaves the group: a database that
// cannot be read or is not a photometry database, or a name that cannot
// take one. A debug run makes nothing.
bool TExportSetsImporter::openGroupDatabase(const TCommonGroup& Group, const std::vector<TGroupFile>& Files,
                                            const std::string& WorkFile, TExportGroupReport& Report,
                                            std::set<std::size_t>& Again, bool& Created)
{
    const bool debug = book_.Options.Debug;
    const std::string& dest = Report.DestFile;
    if (std::string cause = debug ? DestinationRefused(dest) : destinationCause(Group, dest); !cause.empty()) {
        copyFailed(Group, dest, cause);
        return false;
    }
    const TGroupRows held = ReadGroupRows(dest, Group.AName, book_.BusyTimeout);
    if (held.Standing == TStanding::Unreadable || held.Standing == TStanding::Foreign) {
        book_.AddFailure("Group " + Group.AName + std::string(FailCaution) + dest +
                             (held.Standing == TStanding::Foreign
                                  ? std::string(" is no photometry database (it has no phsess table)")
                                  : " could not be read: " + held.Error) +
                             "; it was left as it is and the group was not imported",
                         "", "");
        return false;
    }
    // With "Skip", the marked pairs the database lacks go in again: each
    // session a pair's session file gives (its object, date, filter and
    // band) must stand as a row of the group's name of its own, of the
    // session's object, else one naming no object, as the importer matches.
    // A pair whose session file cannot be read, or gives none, is lacking;
    // one without its partner is then said to be so. The pairs going in
    // again take their rows first, in their order, as the importer will
    // replace them; a pair left without a row by them goes in again too, so
    // that no session counted as held is replaced by another pair's.
    std::map<std::size_t, std::vector<TSessionKey>> marked;
    for (std::size_t f = 0; f < Files.size() && book_.Options.SkipProcessed; ++f) {
        if (!Files[f].SessStands || !IsProcessedFileName(Files[f].SessFile)) continue;
        if (!PairSessionKeys(Files[f].SessFile, marked[f])) Again.insert(f);
    }
    for (std::size_t again = std::size_t(-1); again != Again.size();) {
        again = Again.size();
        std::vector<bool> taken(held.Rows.size(), false);
        for (const std::size_t f : Again)
            for (const TSessionKey& key : marked[f]) RowOfSession(key, held.Rows, taken);
        std::set<std::size_t> lacking;
        for (const auto& [f, keys] : marked)
            if (Again.count(f) == 0)
                for (const TSessionKey& key : keys)
                    if (RowOfSession(key, held.Rows, taken) < 0) lacking.insert(f);
        Again.insert(lacking.begin(), lacking.end());
    }
    if (held.Standing == TStanding::None && !debug) {
        try {
            db::TDatabaseBackup layout;
            layout.SetSourceFile(WorkFile);
            layout.SetDestFile(dest);
            layout.SetBusyTimeout(book_.BusyTimeout);
            layout.Backup();
            Created = true;
        } catch (const std::exception& e) {
            copyFailed(Group, dest, e.what());
            return false;
        }
    }
    useWorkDatabase(held.Standing == TStanding::None && debug ? WorkFile : dest);
    return true;
}

// Imports the group's pairs (with "Skip", of its marked pairs only those in
// Again) and returns those imported completely, to be marked once the
// group's database is safe. The lines gathered before are put on disk
// first: the group's database changes from here on. The marked pairs
// imported again are counted by a line.
std::vector<TExportSetsImporter::TPairRead> TExportSetsImporter::importPairs(const TCommonGroup& Group,
                                                                             const std::vector<TGroupFile>& Files,
                                                                             bool Primary,
                                                                             const std::set<std::size_t>& Again,
                                                                             TExportGroupReport& Report)
{
    IImportReporter& ui = book_.Reporter();
    const bool debug = book_.Options.Debug;
    const TPhotometryImportCounts before = photometry_.Counts();
    int foundMarked = 0;
    for (const TGroupFile& gf : Files)
        if (gf.FoundMarked) ++foundMarked;
    if (foundMarked > 0)
        book_.AddFailure("Group " + Group.AName + ": " + std::to_string(foundMarked) +
                             " of its files found under their PROCESSED names (an earlier run marked them)",
                         "", "");
    if (!Primary) book_.MakeLinesDurable();

    std::vector<TPairRead> complete;
    int importedAgain = 0;
    for (std::size_t f = 0; f < Files.size() && !book_.Abort; ++f) {
        const std::string& S = Files[f].SessFile;
        ui.SetProgressTitle(rtl::ExtractFileBaseName(S));
        if (!Files[f].SessStands) {
            // Named in the reader's words, as the pair importer names a file
            // it cannot read (missing, a folder, a broken link), under
            // whichever name it was listed.
            book_.AddFailure(rtl::ExtractFileName(S) + std::string(FailSkippedFile) +
                                 "The file could not be read: " + UnreadableCause(S),
                             "", "");
            continue;
        }
        if (book_.Options.SkipProcessed && IsProcessedFileName(S) && Again.count(f) == 0) {
            ++Report.Counts.PairsSkippedProcessed;
            continue;
        }
        const std::string& O = Files[f].ObsFile;
        if (O.empty()) {
            const std::string name = rtl::ExtractFileName(S);
            book_.AddFailure(name + std::string(FailSkippedFile) + "No observation file " + ObsNameOf(name) + " found",
                             "", "");
            ++Report.FilesWithoutPartner;
            continue;
        }
        ++Report.Counts.Pairs;
        if (!photometry_.ImportSessionPair(Primary, Group.AName, S, O)) continue;
        if (Again.count(f) > 0) ++importedAgain;
        if (photometry_.LastPairComplete())
            complete.push_back({S, O, photometry_.LastSessionFileRead(), photometry_.LastObservationFileRead()});
        else if (book_.Options.MarkProcessed && !debug)
            book_.AddFailure(NotMarkedLine(S), "", "");
    }
    if (importedAgain > 0)
        book_.AddFailure("Group " + Group.AName + ": " + std::to_string(importedAgain) +
                             (debug ? " pair(s) marked PROCESSED would be imported again: " + Report.DestFile +
                                          " lacks sessions of theirs (debug run)"
                                    : " pair(s) marked PROCESSED imported again: " + Report.DestFile +
                                          " lacked sessions of theirs"),
                         "", "");
    const int pairs = Report.Counts.Pairs, skipped = Report.Counts.PairsSkippedProcessed;
    Report.Counts = CountsSince(before, photometry_.Counts());
    Report.Counts.Pairs = pairs;
    Report.Counts.PairsSkippedProcessed = skipped;
    return complete;
}

// "New DB", after the group's pairs went into its database: a database this
// run made and that received no session is removed again; the line says
// what the database holds. True when the group's files may be marked.
bool TExportSetsImporter::keepGroupDatabase(const TCommonGroup& Group, bool Created, TExportGroupReport& Report)
{
    userExports_.Close();
    Report.Copied = Report.Counts.SessionsWritten > 0;
    if (Report.Copied) return true;
    std::string kept = " was kept as it was";
    std::error_code ec;
    if (Created) {
        const TGroupRows now = ReadGroupRows(Report.DestFile, std::nullopt, book_.BusyTimeout);
        if (now.Standing == TStanding::Photometry && now.Rows.empty() && std::filesystem::remove(Report.DestFile, ec))
            kept = " was not written (it would hold no session)";
    }
    book_.AddFailure("Group " + Group.AName + std::string(FailCaution) + "No session was imported; " +
                         Report.DestFile + kept,
                     "", "");
    return true;
}

// "Primary": the group's database becomes a copy of the whole photometry
// database, written into it by SQLite's online backup. Under the lock the
// copy holds, the rows the database holds are compared with the photometry
// database's (session name, object, date, filter and band, row for row):
// one holding a session the photometry database does not is left as it is,
// with a line naming what it holds.
bool TExportSetsImporter::copyGroup(const TCommonGroup& Group, const std::string& Source, TExportGroupReport& Report)
{
    IImportReporter& ui = book_.Reporter();
    ui.SetProgressTitle("Copying from temp DB to final DB");
    if (std::string cause = destinationCause(Group, Report.DestFile); !cause.empty()) {
        copyFailed(Group, Report.DestFile, cause);
        return false;
    }
    std::map<std::string, int> onlyThere;  // session name -> rows the source lacks
    try {
        db::TDatabaseBackup backup;
        backup.SetSourceFile(Source);
        backup.SetDestFile(Report.DestFile);
        backup.SetBusyTimeout(book_.BusyTimeout);
        backup.OnDestinationLocked = [&](db::TConnection& dest) {
            onlyThere = SessionsOnlyIn(dest, Source, book_.BusyTimeout);
            if (!onlyThere.empty()) throw TLeftAsItIs();
        };
        book_.MakeLinesDurable();
        backup.Backup();
        Report.Copied = true;
        return true;
    } catch (const TLeftAsItIs&) {
        int rows = 0;
        std::string names;
        for (const auto& [name, count] : onlyThere) {
            rows += count;
            names += (names.empty() ? "" : ", ") + name + " " + std::to_string(count);
        }
        book_.AddFailure("Group " + Group.AName + std::string(FailCaution) + Report.DestFile + " holds " +
                             std::to_string(rows) + " session(s) that " + std::string(kMainDatabase) +
                             " does not (" + names +
                             "); it was left as it is and the group's files were not marked PROCESSED",
                         "", "");
    } catch (const std::exception& e) {
        copyFailed(Group, Report.DestFile, e.what());
    }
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
        } else {
            book_.AddFailure(failText, "", "");
        }
    }
}

}  // namespace vxl
