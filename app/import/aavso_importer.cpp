#include "app/import/aavso_importer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <unordered_set>

#include "app/import/import_units.h"
#include "app/import/import_values.h"
#include "app/import/kind_database.h"
#include "app/import/run_bookkeeping.h"
#include "data/dm_aavso.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

using import_values::TKey;
using import_values::TKeyKind;

// The keys of each file in the order they are read, with their defaults,
// rounding or width, and the column that receives them.
const TKey kHeaderKeys[] = {
    {"HeaderID", TKeyKind::Id, 0, 0, "", "ID"},
    {"ObsCode", TKeyKind::Text, 0, 0, "XXX", "ObsCode"},
    {"FirstObsDate", TKeyKind::Number, 0, 7, "", "FirstObsDate"},
    {"FirstObsDateStr", TKeyKind::Text, 0, 0, "0", "FirstObsDateStr"},
    {"Filter", TKeyKind::Text, 0, 0, "CV", "Filter"},
    {"MagBand", TKeyKind::Text, 0, 0, "V", "MagBand"},
    {"CIBand", TKeyKind::Text, 0, 0, "VR", "CIBand"},
    {"Catalog", TKeyKind::Text, 0, 0, "APASS", "Catalog"},
    {"DeltaComp", TKeyKind::Number, 0, 3, "", "DeltaComp"},
    {"Group", TKeyKind::Int32, -1, 0, "", "Group"},
    {"Chart", TKeyKind::Text, 0, 0, "", "Chart"},
    {"Transformed", TKeyKind::Bool, 0, 0, "", "Transformed"},
    {"Telescope", TKeyKind::Text, 0, 30, "0.35-m SCT", "Telescope"},
    {"FocalLen", TKeyKind::Number, 129, 3, "", "FocalLen"},
    {"Camera", TKeyKind::Text, 0, 30, "ML-1001E", "Camera"},
    {"Temp", TKeyKind::Int32, -20, 0, "", "Temp"},
    {"Exposure", TKeyKind::Word, 240, 0, "", "Exposure"},
    {"TargetName", TKeyKind::Text, 0, 40, "", "VarStarName"},
    {"TargetRA", TKeyKind::Number, -1, 7, "", "VarStarRA"},
    {"TargetRAStr", TKeyKind::Text, 0, 0, "-1", "VarStarRAStr"},
    {"TargetDC", TKeyKind::Number, 99.9, 7, "", "VarStarDC"},
    {"TargetDCStr", TKeyKind::Text, 0, 0, "99.9", "VarStarDCStr"},
    {"TargetCIMag", TKeyKind::Number, 99.9, 3, "", "VarStarCIMag"},
    {"CName", TKeyKind::Text, 0, 0, "ENSEMBLE", "CName"},
    {"CMag", TKeyKind::Text, 0, 0, "na", "CMag"},
    {"CheckName", TKeyKind::Text, 0, 40, "", "CheckName"},
    {"CheckRA", TKeyKind::Number, -1, 7, "", "CheckRA"},
    {"CheckRAStr", TKeyKind::Text, 0, 0, "-1", "CheckRAStr"},
    {"CheckDC", TKeyKind::Number, 99.9, 7, "", "CheckDC"},
    {"CheckDCStr", TKeyKind::Text, 0, 0, "99.9", "CheckDCStr"},
    {"CheckBMag", TKeyKind::Number, 99.9, 3, "", "CheckBMag"},
    {"CheckVMag", TKeyKind::Number, 99.9, 3, "", "CheckVMag"},
    {"CheckRMag", TKeyKind::Number, 99.9, 3, "", "CheckRMag"},
    {"CheckIMag", TKeyKind::Number, 99.9, 3, "", "CheckIMag"},
    {"CheckSGMag", TKeyKind::Number, 99.9, 3, "", "CheckSGMag"},
    {"CheckSRMag", TKeyKind::Number, 99.9, 3, "", "CheckSRMag"},
    {"CheckSIMag", TKeyKind::Number, 99.9, 3, "", "CheckSIMag"},
    {"CheckSZMag", TKeyKind::Number, 99.9, 3, "", "CheckSZMag"},
    {"CheckCIMag", TKeyKind::Number, 99.9, 3, "", "CheckCIMag"},
    {"MPCProfile", TKeyKind::Text, 0, 25, "Default", "MPCProfile"},
    {"Note", TKeyKind::Text, 0, 100, "", "Notes"},
};

// "Number" defaults to the section's position from 1, "Name" to "COMP" and
// that position (TKeyKind::Position, TKeyKind::PositionName).
const TKey kHeaderCompKeys[] = {
    {"HeaderID", TKeyKind::Id, 0, 0, "", "ID"},
    {"Use", TKeyKind::Bool, 1, 0, "", "Use"},
    {"Number", TKeyKind::Position, 0, 0, "", "Number"},
    {"Name", TKeyKind::PositionName, 0, 40, "COMP", "Name"},
    {"RA", TKeyKind::Number, -1, 7, "", "RA"},
    {"DC", TKeyKind::Number, 99.9, 7, "", "DC"},
    {"Mag", TKeyKind::Number, 99.9, 3, "", "Mag"},
    {"CI", TKeyKind::Number, 99.9, 3, "", "CI"},
    {"Show", TKeyKind::Bool, 1, 0, "", "Show"},
    {"IsSolar", TKeyKind::Bool, 0, 0, "", "IsSolar"},
    {"IsComp1", TKeyKind::Bool, 1, 0, "", "IsComp1"},
    {"BMag", TKeyKind::Number, 99.9, 3, "", "BMag"},
    {"VMag", TKeyKind::Number, 99.9, 3, "", "VMag"},
    {"RMag", TKeyKind::Number, 99.9, 3, "", "RMag"},
    {"IMag", TKeyKind::Number, 99.9, 3, "", "IMag"},
    {"SGMag", TKeyKind::Number, 99.9, 3, "", "SGMag"},
    {"SRMag", TKeyKind::Number, 99.9, 3, "", "SRMag"},
    {"SIMag", TKeyKind::Number, 99.9, 3, "", "SIMag"},
    {"SZMag", TKeyKind::Number, 99.9, 3, "", "SZMag"},
    {"BVMag", TKeyKind::Number, 99.9, 3, "", "BVMag"},
    {"VRMag", TKeyKind::Number, 99.9, 3, "", "VRMag"},
    {"VIMag", TKeyKind::Number, 99.9, 3, "", "VIMag"},
    {"SGRMag", TKeyKind::Number, 99.9, 3, "", "SGRMag"},
    {"SRIMag", TKeyKind::Number, 99.9, 3, "", "SRIMag"},
    {"SIZMag", TKeyKind::Number, 99.9, 3, "", "SIZMag"},
    {"Flag", TKeyKind::Word, 0, 0, "", "Flag"},
    {"Image1X", TKeyKind::Number, -1, 3, "", "Image1X"},
    {"Image1Y", TKeyKind::Number, -1, 3, "", "Image1Y"},
};

// HeaderID, ObsID and ObsDate must not be 0; UseObs is always true.
const TKey kObsKeys[] = {
    {"HeaderID", TKeyKind::Id, 0, 0, "", "ID"},
    {"ObsID", TKeyKind::Id, 0, 0, "", "ObsID"},
    {"", TKeyKind::True, 0, 0, "", "UseObs"},
    {"ObsDate", TKeyKind::Number, 0, 7, "", "DateTime"},
    {"AirMass", TKeyKind::Number, 1, 3, "", "AirMass"},
    {"ObjMag", TKeyKind::Number, 99.9, 3, "", "ObjMag"},
    {"ObjMagErr", TKeyKind::Number, 99.9, 3, "", "ObjMagErr"},
    {"ObjInstMag", TKeyKind::Number, 99.9, 3, "", "ObjInstMag"},
    {"ObjSNR", TKeyKind::Word, 1, 0, "", "ObjSNR"},
    {"CheckMag", TKeyKind::Number, 99.9, 3, "", "CheckMag"},
    {"CheckMagErr", TKeyKind::Number, 99.9, 3, "", "CheckMagErr"},
    {"CheckInstMag", TKeyKind::Number, 99.9, 3, "", "CheckInstMag"},
    {"CheckSNR", TKeyKind::Word, 1, 0, "", "CheckSNR"},
};
constexpr std::size_t kObsDate = 3;

const TKey kObsCompKeys[] = {
    {"HeaderID", TKeyKind::Id, 0, 0, "", "ID"},
    {"ObsID", TKeyKind::Id, 0, 0, "", "ObsID"},
    {"Use", TKeyKind::Bool, 1, 0, "", "Use"},
    {"Number", TKeyKind::Position, 0, 0, "", "Number"},
    {"Mag", TKeyKind::Number, 99.9, 3, "", "Mag"},
    {"InstMag", TKeyKind::Number, 99.9, 3, "", "InstMag"},
    {"SNR", TKeyKind::Word, 1, 0, "", "SNR"},
};

constexpr std::size_t kHeaderCols = std::size(kHeaderKeys);
constexpr std::size_t kHeaderCompCols = std::size(kHeaderCompKeys);
constexpr std::size_t kObsCols = std::size(kObsKeys);
constexpr std::size_t kObsCompCols = std::size(kObsCompKeys);

// A set whose content is refused: the text says why.
struct ERefused {
    std::string text;
};

// Reads the keys of one section in order; a value that cannot be taken
// refuses the set.
template <std::size_t N>
void readSection(rtl::TMemIniFile& ini, const std::string& fileName, const std::string& section,
                 const TKey (&keys)[N], int position, std::vector<db::TValue>& out,
                 import_values::TLostCharacters& lost)
{
    std::string problem;
    for (const TKey& key : keys) {
        db::TValue v;
        if (!import_values::ReadKey(ini, section, key, position, v, problem, &lost))
            throw ERefused{"Error with " + fileName + "\r" + "Section: " + section + ", " + problem};
        out.push_back(std::move(v));
    }
}

// True when the identifier (or date) at index i of the row just read is 0.
bool isZero(const std::vector<db::TValue>& row, std::size_t start, std::size_t i)
{
    const db::TValue& v = row[start + i];
    return v.IsNull() || v.AsFloat() == 0.0;
}

// The key of the row just read, for the duplicate check: "HeaderID 7,
// ObsID 5".
std::string keyText(const std::vector<db::TValue>& row, std::size_t start,
                    std::initializer_list<std::pair<std::size_t, const char*>> columns)
{
    std::string text;
    for (const auto& [i, name] : columns)
        text += std::string(text.empty() ? "" : ", ") + name + " " + row[start + i].AsString();
    return text;
}

// The key columns of each row (at most three identifiers), compared as
// numbers: the texts of keyText are built only for a file that holds the
// same key twice.
using TRowKey = std::array<std::int64_t, 3>;
TRowKey rowKey(const std::vector<db::TValue>& row, std::size_t start, std::initializer_list<std::size_t> columns)
{
    TRowKey key{};
    std::size_t k = 0;
    for (std::size_t i : columns) key[k++] = row[start + i].AsInteger();
    return key;
}
bool anyKeyTwice(std::vector<TRowKey> keys)
{
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

std::string insertText(const char* table, const TKey* keys, std::size_t n)
{
    std::string cols, marks;
    for (std::size_t i = 0; i < n; ++i) {
        cols += std::string(i ? "," : "") + "`" + keys[i].Column + "`";
        marks += i ? ",?" : "?";
    }
    return std::string("INSERT OR REPLACE into `") + table + "` (" + cols + ") VALUES (" + marks + ")";
}

}  // namespace

// ------------------------------------------------------------ files

TAAVSOFileSet AAVSOPartnersOf(const std::string& HeaderFile)
{
    const std::string dir = rtl::ExtractFilePath(HeaderFile);
    const std::string name = rtl::ExtractFileName(HeaderFile);
    const auto partner = [&](const std::string& n) {
        const std::string found = rtl::ResolvePathCase(dir + n);
        return rtl::FileExists(found) ? found : dir + n;
    };
    const std::string obs = rtl::StringReplace(name, "_HEADER", "_OBS", true);
    return {HeaderFile, partner(rtl::StringReplace(name, "_HEADER", "_HEADER_COMPS", true)), partner(obs),
            partner(rtl::StringReplace(obs, "_OBS", "_OBS_COMPS", true))};
}

std::vector<std::string> FindAAVSOHeaderFiles(const std::string& Dir)
{
    std::vector<std::string> files;
    const std::string dir = rtl::IncludeTrailingPathDelimiter(Dir);
    for (const std::string& name : rtl::FindFiles(dir, "*_HEADER*.ini"))
        if (rtl::PosText("_COMPS", name) == std::string::npos) files.push_back(dir + name);
    return files;
}

std::string AAVSOSetLabel(const std::string& HeaderFile)
{
    std::string d = rtl::ExtractFileBaseName(HeaderFile);
    const std::string upper = rtl::UpperCase(d);
    const std::size_t at = upper.rfind("_HEADER");
    if (at != std::string::npos) d.erase(at, 20);
    return d;
}

// ------------------------------------------------------------ importer

// One set as read: the header row and the rows of the three other tables,
// each a run of values in the order of its keys.
struct TAAVSOImporter::TSetData {
    std::string headerName;  // the header file's name without folder
    std::int64_t headerID = 0;
    std::vector<db::TValue> header;
    std::vector<db::TValue> headerComps;  // kHeaderCompCols per row
    std::vector<db::TValue> obs;          // kObsCols per row
    std::vector<db::TValue> obsComps;     // kObsCompCols per row
    std::int64_t numObs = -1;             // as declared, -1 before it was read
    std::vector<rtl::TFileIdentity> read = std::vector<rtl::TFileIdentity>(4);  // the four files as read

    // Empty for the next set; the lists keep their room (a set's rows take
    // more than the allocator hands back and forth cheaply).
    void Clear()
    {
        headerName.clear();
        headerID = 0;
        for (std::vector<db::TValue>* v : {&header, &headerComps, &obs, &obsComps}) v->clear();
        numObs = -1;
        read.assign(4, rtl::TFileIdentity{});
    }
};

struct TAAVSOImporter::TStatements {
    db::TQuery deleteHeader, header, headerComps, obs, obsComps;
    TStatements()
    {
        // A header imported again replaces the one stored under its ID, also
        // in a database whose header index does not forbid a second one.
        deleteHeader.SQL().Add("DELETE FROM `aavso_header` WHERE `ID` = ?");
        header.SQL().Add(insertText("aavso_header", kHeaderKeys, kHeaderCols));
        headerComps.SQL().Add(insertText("aavso_headercomps", kHeaderCompKeys, kHeaderCompCols));
        obs.SQL().Add(insertText("aavso_obs", kObsKeys, kObsCols));
        obsComps.SQL().Add(insertText("aavso_obscomps", kObsCompKeys, kObsCompCols));
    }
    void SetConnection(db::TConnection* cn)
    {
        for (db::TQuery* q : {&deleteHeader, &header, &headerComps, &obs, &obsComps})
            if (q->Connection() != cn) q->SetConnection(cn);
    }
};

TAAVSOImporter::TAAVSOImporter(TRunBookkeeping& Book, TdmAAVSO& DM)
    : book_(Book), dm_(DM), stmts_(std::make_unique<TStatements>()), setData_(std::make_unique<TSetData>()),
      group_(std::make_unique<TCommitGroup>(Book))
{
}

TAAVSOImporter::~TAAVSOImporter() = default;

std::int64_t TAAVSOImporter::declaredObservations(const std::string& ObsFile)
{
    if (!rtl::FileExists(ObsFile)) return 0;
    rtl::TFileIdentity id;
    std::string cause;
    const std::unique_ptr<rtl::TMemIniFile> ini = ReadImportIni(ObsFile, id, cause);
    std::int64_t n = 0;
    return ini && rtl::IniTextToInt64(rtl::Trim(ini->ReadString("GENERAL", "NumObs", "")), n) && n > 0 ? n : 0;
}

bool TAAVSOImporter::DoAAVSO(const std::string& V12Path, const std::string& V10AAVSO, TImportMeter Meter)
{
    IImportReporter& ui = book_.Reporter();
    const std::string P = rtl::IncludeTrailingPathDelimiter(rtl::Trim(V12Path));
    db::TConnection& conn = dm_.fdcnxAAVSO;
    dm_.fdqGeneric.Close();
    dm_.fdqGeneric.SQL().Clear();
    dm_.NullAfterConnect();
    const TRunSettingsScope settings(book_);
    if (!OpenKindDatabase(book_, conn, rtl::ResolvePathCase(P + "aavso.sdb"), "The aavso database was not found in " + P))
        return false;
    stmts_->SetConnection(&conn);

    const std::string dir = rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(rtl::Trim(V10AAVSO)));
    if (!rtl::DirectoryExists(dir)) {
        ui.ShowMessage("The AAVSO folder " + dir + " was not found.\rCheck the version 10 export folder.");
        return false;
    }

    book_.BeginProgress(Meter);
    book_.UseFailureLog(FailedAAVSOLog);
    // Sets an earlier run left half marked (killed between the renames of a
    // set) are completed or undone first, so none is skipped for good.
    book_.RepairHalfMarkedSets(FailedAAVSOLog, dir, "*_HEADER*.ini", [](const std::string& name) {
        if (rtl::PosText("_COMPS", name) != std::string::npos) return std::vector<std::string>();
        // The partners' names as AAVSOPartnersOf derives them (matched
        // without regard to case by the repair).
        const std::string obs = rtl::StringReplace(name, "_HEADER", "_OBS", true);
        return std::vector<std::string>{rtl::StringReplace(name, "_HEADER", "_HEADER_COMPS", true), obs,
                                        rtl::StringReplace(obs, "_OBS", "_OBS_COMPS", true)};
    });
    // A FIFO, socket or device named like a file of a set is never opened.
    for (const auto& [name, why] : FindSpecialFiles(dir, "*.ini"))
        book_.AddFailure(name + std::string(FailSkippedFile) + "The file could not be read: " + why, "", "");
    if (!EmptyKindTables(book_, conn,
                         "DELETE FROM aavso_header;DELETE FROM aavso_headercomps;DELETE FROM aavso_obs;"
                         "DELETE FROM aavso_obscomps;",
                         "Clearing temp AAVSO tables",
                         "Error truncating aavso_header/obs/comps tables", Meter, FailedAAVSOLog))
        return false;

    const std::vector<std::string> headers = FindAAVSOHeaderFiles(dir);
    if (headers.empty()) {
        book_.EndProgress(Meter);
        ui.ShowMessage("No Header/Obs quads found");
        return false;
    }
    counts_.SetsFound += int(headers.size());

    // The four tables, each in the order of its key, are open for the run
    // (the loading window shows while they open) and closed on every way out.
    struct TTablesOpen {
        std::array<db::TTable*, 4> tables;
        ~TTablesOpen()
        {
            for (db::TTable* t : tables) t->Close();
        }
    } tablesOpen{{&dm_.fdtAAHead, &dm_.fdtAAHeadComps, &dm_.fdtAAObs, &dm_.fdtAAObsComps}};
    {
        static const char* const indexNames[] = {"HeaderID", "AAHCHeaderID", "ObsHeaderID", "AAOCHeaderID"};
        for (std::size_t i = 0; i < 4; ++i) {
            tablesOpen.tables[i]->Close();
            tablesOpen.tables[i]->SetIndexName(indexNames[i]);
        }
        ui.ShowLoadingWindow();
        std::string error;
        try {
            for (db::TTable* t : tablesOpen.tables) t->Open();
        } catch (const std::exception& e) {
            error = e.what();
        }
        ui.CloseLoadingWindow();
        if (!error.empty()) {
            book_.EndProgress(Meter);
            ui.ShowMessage("The AAVSO tables could not be opened in " + P + "aavso.sdb\r" + error);
            return false;
        }
    }
    ui.SetStatus(Meter, "Processing file list");
    ui.ProcessMessages();

    // Sets are committed together about once a second: one flush to disk
    // for many sets. Each keeps its own savepoint, so a failing set still
    // leaves nothing behind. The second is counted from the first set of
    // the group: after a commit, the next set starts a new one.
    struct TBatch {
        TAAVSOImporter& self;
        TBatch(TAAVSOImporter& s) : self(s) { self.batching_ = true; }
        ~TBatch()
        {
            self.commitPending();
            self.batching_ = false;
        }
    } batch(*this);
    using Clock = std::chrono::steady_clock;
    Clock::time_point opened = Clock::now();

    const int n = int(headers.size());
    for (int k = 1; k <= n; ++k) {
        if (!group_->Empty() && Clock::now() - opened > CommitInterval) commitPending();
        if (group_->Empty()) opened = Clock::now();
        if (book_.Abort) {
            commitPending();
            book_.FinishKind(Meter, FailedAAVSOLog);
            return false;
        }
        const std::string& H = headers[std::size_t(k - 1)];
        book_.StepMeter(Meter, k, n);
        const TAAVSOFileSet set = AAVSOPartnersOf(H);
        std::string missing;
        for (const std::string* f : {&set.HeaderComps, &set.Obs, &set.ObsComps})
            if (!rtl::FileExists(*f)) missing += (missing.empty() ? "" : ", ") + rtl::ExtractFileName(*f);
        if (!missing.empty() && book_.Options.SkipProcessed && IsProcessedFileName(H)) {
            ++counts_.SetsSkippedProcessed;  // skipped as processed, whatever its partners
            continue;
        }
        if (!missing.empty()) {
            book_.AddFailure(rtl::ExtractFileName(H) + std::string(FailSkippedFile) + "Missing file(s) of the set: " +
                                 missing,
                             "", "");
            const std::int64_t obs = declaredObservations(set.Obs);
            ++counts_.SetsSeen;
            ++counts_.SetsSkipped;
            counts_.ObservationsSeen += obs;
            counts_.ObservationsSkipped += obs;
            continue;
        }
        const std::string label = AAVSOSetLabel(H);
        ui.SetStatus(Meter, label);
        ui.SetProgressTitle("Processing\r" + label);
        ui.ProcessMessages();
        if (book_.Options.SkipProcessed && IsProcessedFileName(H)) {
            ++counts_.SetsSkippedProcessed;
            continue;
        }
        AddAAVSOData(set);
    }
    commitPending();
    book_.FinishKind(Meter, FailedAAVSOLog);
    return true;
}

// Commits the sets written since the last commit and marks them processed
// (by the identities of the files read); when the commit fails, none of them
// stays and each is named.
void TAAVSOImporter::commitPending()
{
    if (group_->Empty()) return;
    group_->Commit(dm_.fdcnxAAVSO, [this](const TImportUnit&) { ++counts_.SetsMarked; });
}

namespace {

// ", HeaderID 5 is not the header's 7" when the row just read hangs from
// another header than the set's (it would be stored without its header).
template <class TData>
std::string otherHeader(const TData& data, const std::vector<db::TValue>& rows, std::size_t start)
{
    if (rows[start].AsInteger() == data.headerID) return {};
    return ", HeaderID " + rows[start].AsString() + " is not the header's " + std::to_string(data.headerID);
}

}  // namespace

bool TAAVSOImporter::AddAAVSOData(const TAAVSOFileSet& Set)
{
    if (book_.Abort) return false;
    TSetData& data = *setData_;
    data.Clear();
    data.headerName = rtl::ExtractFileName(Set.Header);
    const std::size_t firstLine = std::size_t(book_.FailedSL.Count());
    ++counts_.SetsSeen;
    const auto refuse = [&](const std::string& why) {
        // The reason's parts on one line: a CR inside it would split the
        // line of a CR LF log.
        book_.AddFailure(data.headerName, ": Error adding AAVSO data", rtl::StringReplace(why, "\r", "; ", true));
        const std::int64_t obs = data.numObs >= 0 ? data.numObs : declaredObservations(Set.Obs);
        ++counts_.SetsSkipped;
        counts_.ObservationsSeen += obs;
        counts_.ObservationsSkipped += obs;
        return false;
    };

    // Per file, the texts that lost characters to the code page.
    std::vector<std::string> cautions;
    import_values::TLostCharacters lost;
    const auto noteLost = [&](const std::string& name) {
        if (lost.Any()) cautions.push_back(name + std::string(FailCaution) + lost.Caution());
        lost.Clear();
    };
    // Each file is read whole, its identity kept for the marking; a file
    // that cannot be read is named with its cause.
    const auto open = [&](const std::string& file, std::size_t which) {
        std::string cause;
        std::unique_ptr<rtl::TMemIniFile> ini = ReadImportIni(file, data.read[which], cause);
        if (!ini) throw ERefused{rtl::ExtractFileName(file) + ": " + cause};
        return ini;
    };
    try {
        // Header.
        {
            const std::unique_ptr<rtl::TMemIniFile> file = open(Set.Header, 0);
            rtl::TMemIniFile& ini = *file;
            const std::string name = data.headerName;
            std::int64_t id = 0;
            const std::string idText = rtl::Trim(ini.ReadString("HEADERDATA", "HeaderID", ""));
            if (idText.empty() || !rtl::IniTextToInt64(idText, id) || id == 0)
                return refuse("Error in " + name + "\r" + "Invalid Header ID");
            readSection(ini, name, "HEADERDATA", kHeaderKeys, 0, data.header, lost);
            data.headerID = data.header[0].AsInteger();
            noteLost(name);
        }
        // Header comparison stars: every section, in file order.
        {
            const std::unique_ptr<rtl::TMemIniFile> file = open(Set.HeaderComps, 1);
            rtl::TMemIniFile& ini = *file;
            std::vector<TRowKey> keys;
            const std::string name = rtl::ExtractFileName(Set.HeaderComps);
            const std::vector<std::string> sections = ini.SectionNames();
            if (sections.empty()) return refuse("No header comp stars: " + name);
            data.headerComps.reserve(sections.size() * kHeaderCompCols);
            for (std::size_t i = 0; i < sections.size(); ++i) {
                const std::size_t start = data.headerComps.size();
                readSection(ini, name, sections[i], kHeaderCompKeys, int(i) + 1, data.headerComps, lost);
                if (isZero(data.headerComps, start, 0))
                    return refuse("Error with " + name + "\r" + "Section: " + sections[i]);
                if (const std::string other = otherHeader(data, data.headerComps, start); !other.empty())
                    return refuse("Error with " + name + "\r" + "Section: " + sections[i] + other);
                keys.push_back(rowKey(data.headerComps, start, {0, 2}));
            }
            if (anyKeyTwice(std::move(keys))) {
                std::vector<std::pair<std::string, std::string>> texts;  // (key, section)
                for (std::size_t i = 0; i < sections.size(); ++i)
                    texts.emplace_back(
                        keyText(data.headerComps, i * kHeaderCompCols, {{0, "HeaderID"}, {2, "Number"}}),
                        sections[i]);
                return refuse("Error with " + name + "\r" + "The same key twice: " + DuplicateKeysText(texts));
            }
            noteLost(name);
        }
        // Observations: OBSERVATION-1 .. NumObs.
        {
            const std::unique_ptr<rtl::TMemIniFile> file = open(Set.Obs, 2);
            rtl::TMemIniFile& ini = *file;
            std::vector<TRowKey> keys;
            const std::string name = rtl::ExtractFileName(Set.Obs);
            std::vector<db::TValue> general;
            const TKey numObsKey{"NumObs", TKeyKind::Word, 0, 0, "", ""};
            std::string problem;
            db::TValue v;
            if (!import_values::ReadKey(ini, "GENERAL", numObsKey, 0, v, problem))
                return refuse("Error with " + name + "\r" + "Section: GENERAL, " + problem);
            data.numObs = v.AsInteger();
            if (data.numObs == 0) return refuse("No observations: " + std::to_string(data.headerID));
            // The import follows the count; observations after it are named.
            for (const std::string& S : ini.SectionNames()) {
                std::int64_t at = 0;
                if (rtl::StartsText("OBSERVATION-", S) && rtl::IniTextToInt64(S.substr(12), at) && at > data.numObs)
                    book_.AddFailure(data.headerName + std::string(FailSkippedColon) + name + ", section " + S +
                                         " is beyond NumObs " + std::to_string(data.numObs) + "; not imported",
                                     "", "");
            }
            data.obs.reserve(std::size_t(data.numObs) * kObsCols);
            for (std::int64_t j = 1; j <= data.numObs; ++j) {
                const std::string S = "OBSERVATION-" + std::to_string(j);
                const std::size_t start = data.obs.size();
                readSection(ini, name, S, kObsKeys, int(j), data.obs, lost);
                if (isZero(data.obs, start, 0) || isZero(data.obs, start, 1) || isZero(data.obs, start, kObsDate))
                    return refuse("Error with " + name + "\r" + "Section: " + S);
                if (const std::string other = otherHeader(data, data.obs, start); !other.empty())
                    return refuse("Error with " + name + "\r" + "Section: " + S + other);
                keys.push_back(rowKey(data.obs, start, {0, 1}));
            }
            if (anyKeyTwice(std::move(keys))) {
                std::vector<std::pair<std::string, std::string>> texts;  // (key, section)
                for (std::int64_t j = 1; j <= data.numObs; ++j)
                    texts.emplace_back(keyText(data.obs, std::size_t(j - 1) * kObsCols, {{0, "HeaderID"}, {1, "ObsID"}}),
                                       "OBSERVATION-" + std::to_string(j));
                return refuse("Error with " + name + "\r" + "The same key twice: " + DuplicateKeysText(texts));
            }
            noteLost(name);
        }
        // Observation comparison stars: the sections named "OBSCOMP...".
        {
            const std::unique_ptr<rtl::TMemIniFile> file = open(Set.ObsComps, 3);
            rtl::TMemIniFile& ini = *file;
            std::vector<TRowKey> keys;
            std::vector<const std::string*> keySections;  // of each row
            const std::string name = rtl::ExtractFileName(Set.ObsComps);
            const TKey sectionsKey{"Sections", TKeyKind::Word, 0, 0, "", ""};
            std::string problem;
            db::TValue v;
            if (!import_values::ReadKey(ini, "GENERAL", sectionsKey, 0, v, problem))
                return refuse("Error with " + name + "\r" + "Section: GENERAL, " + problem);
            if (v.AsInteger() == 0) return refuse("Error with " + name + "\r" + "Number of observations = 0");
            const std::vector<std::string> sections = ini.SectionNames();
            data.obsComps.reserve(sections.size() * kObsCompCols);
            std::unordered_set<std::int64_t> obsIDs;
            for (std::size_t o = 0; o < data.obs.size(); o += kObsCols) obsIDs.insert(data.obs[o + 1].AsInteger());
            int i = 0;
            for (const std::string& S : sections) {
                if (!rtl::StartsText("OBSCOMP", S)) continue;
                ++i;
                const std::size_t start = data.obsComps.size();
                readSection(ini, name, S, kObsCompKeys, i, data.obsComps, lost);
                if (isZero(data.obsComps, start, 0) || isZero(data.obsComps, start, 1))
                    return refuse("Error with " + name + "\r" + "Section: " + S + ", Comp: " + std::to_string(i) +
                                  " has no HeaderID or ObsID");
                if (const std::string other = otherHeader(data, data.obsComps, start); !other.empty())
                    return refuse("Error with " + name + "\r" + "Section: " + S + other);
                // A comparison star of an observation the set does not hold
                // would be stored without it.
                if (!obsIDs.count(data.obsComps[start + 1].AsInteger()))
                    return refuse("Error with " + name + "\r" + "Section: " + S + ", ObsID " +
                                  data.obsComps[start + 1].AsString() + " is no observation of the set");
                keys.push_back(rowKey(data.obsComps, start, {0, 1, 3}));
                keySections.push_back(&S);
            }
            if (anyKeyTwice(std::move(keys))) {
                std::vector<std::pair<std::string, std::string>> texts;  // (key, section)
                for (std::size_t r = 0; r < keySections.size(); ++r)
                    texts.emplace_back(keyText(data.obsComps, r * kObsCompCols,
                                               {{0, "HeaderID"}, {1, "ObsID"}, {3, "Number"}}),
                                       *keySections[r]);
                return refuse("Error with " + name + "\r" + "The same key twice: " + DuplicateKeysText(texts));
            }
            if (i == 0) return refuse("Error with " + name + "\r" + "No section OBSCOMP... in the file");
            noteLost(name);
        }
    } catch (const ERefused& r) {
        return refuse(r.text);
    } catch (const std::exception& e) {
        // A file that cannot be read.
        return refuse(e.what());
    }
    for (const std::string& c : cautions) book_.AddFailure(c, "", "");

    const int failedBefore = counts_.SetsFailed;
    const std::int64_t rows = 1 + std::int64_t((data.headerComps.size() / kHeaderCompCols) +
                                               (data.obs.size() / kObsCols) + (data.obsComps.size() / kObsCompCols));
    std::string error;
    if (!book_.Options.Debug && !writeSet(data, error)) {
        book_.AddFailure(data.headerName + std::string(FailDBError) + std::to_string(data.headerID), "   ", error);
        book_.AddFailure(data.headerName, ": Error adding AAVSO data", "");
        ++counts_.SetsFailed;
        counts_.ObservationsSeen += data.numObs;
        counts_.ObservationsFailed += data.numObs;
        return false;
    }
    ++counts_.SetsWritten;
    counts_.ObservationsSeen += data.numObs;
    counts_.ObservationsWritten += data.numObs;
    counts_.RowsWritten += rows;
    if (book_.Options.Debug) return true;  // nothing to commit
    TImportUnit unit;
    unit.Name = data.headerName;
    unit.Files = {Set.Header, Set.HeaderComps, Set.Obs, Set.ObsComps};
    unit.Identities = data.read;
    unit.Lost = [this, name = data.headerName, id = data.headerID, obs = data.numObs,
                 rows](const std::string& cause) {
        book_.AddFailure(name + std::string(FailDBError) + std::to_string(id), "   ", cause);
        book_.AddFailure(name, ": Error adding AAVSO data", "");
        --counts_.SetsWritten;
        ++counts_.SetsFailed;
        counts_.ObservationsWritten -= obs;
        counts_.ObservationsFailed += obs;
        counts_.RowsWritten -= rows;
    };
    unit.FirstLine = firstLine;
    unit.EndLine = std::size_t(book_.FailedSL.Count());
    unit.Redo = [this, Set, obs = data.numObs, rows] {
        --counts_.SetsSeen;
        --counts_.SetsWritten;
        counts_.ObservationsSeen -= obs;
        counts_.ObservationsWritten -= obs;
        counts_.RowsWritten -= rows;
        // The set in hand (when the group was lost while it was written)
        // keeps its rows; this one is read into rows of its own, committed
        // alone and marked.
        std::unique_ptr<TSetData> inHand = std::move(setData_);
        setData_ = std::make_unique<TSetData>();
        AddAAVSOData(Set);
        commitPending();
        setData_ = std::move(inHand);
    };
    group_->Add(std::move(unit));
    if (!batching_) {
        // Called alone: the set commits at once.
        const bool mark = book_.Options.MarkProcessed;
        book_.Options.MarkProcessed = false;
        commitPending();
        book_.Options.MarkProcessed = mark;
        return counts_.SetsFailed == failedBefore;
    }
    return true;
}

bool TAAVSOImporter::writeSet(TSetData& data, std::string& error)
{
    db::TConnection& conn = dm_.fdcnxAAVSO;
    TStatements& st = *stmts_;
    st.SetConnection(&conn);
    const auto run = [](db::TQuery& q, std::vector<db::TValue>& values, std::size_t cols) {
        for (std::size_t at = 0; at < values.size(); at += cols) {
            for (std::size_t i = 0; i < cols; ++i) q.Params(int(i)).SetValue(std::move(values[at + i]));
            q.ExecSQL();
        }
    };
    // The database may have undone the group's transaction without this
    // importer seeing it fail: the sets waiting in it are lost.
    if (!group_->Empty() && !conn.InTransaction())
        group_->Lose(conn.TransactionLostError().empty() ? std::string("The transaction was rolled back by the database")
                                                         : conn.TransactionLostError(),
                     conn.TransactionLostError().empty() ? 0 : conn.TransactionLostErrorCode());
    bool started = false;
    try {
        if (!conn.InTransaction()) {
            conn.StartTransaction();
            started = true;
        }
        conn.Savepoint("aavsoset");
    } catch (const std::exception& e) {
        error = e.what();
        if (started) conn.Rollback();
        return false;
    }
    try {
        st.deleteHeader.Params(0).SetAsInteger(data.headerID);
        st.deleteHeader.ExecSQL();
        run(st.header, data.header, kHeaderCols);
        run(st.headerComps, data.headerComps, kHeaderCompCols);
        run(st.obs, data.obs, kObsCols);
        run(st.obsComps, data.obsComps, kObsCompCols);
        conn.ReleaseSavepoint("aavsoset");
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        std::string cause;
        int code = ErrorCodeOf(e);
        if (!UndoUnit(conn, "aavsoset", cause, &code)) {
            // SQLite rolled the whole transaction back (a full disk, an I/O
            // error): the sets written before this one in the same group
            // went with it; each is named, or imported again alone after a
            // write error.
            if (!cause.empty()) error = cause;
            group_->Lose(error, code);
        } else if (group_->Empty()) {
            try {
                conn.Rollback();
            } catch (const std::exception&) {
            }
        }
        return false;
    }
}

}  // namespace vxl
