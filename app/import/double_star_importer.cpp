/*
 * Imports double-star observation files in two stages: a file is first read and checked whole in
 * memory, then written in one transaction, so a bad line keeps all of that file's rows out of the
 * database. DoDoubleStars prepares the connection and the tables, then hands the listed files one
 * at a time to importFile. There each line is split into fields, DoubleStarRow turns them into
 * values in the order the insert statement expects, and a refusal becomes a failure line instead
 * of an error for the caller. The counts and the insert statements belong to the importer and
 * carry over from file to file.
 */
#include "app/import/double_star_importer.h"

#include <algorithm>
#include <exception>

#include "app/import/import_units.h"
#include "app/import/import_values.h"
#include "app/import/kind_database.h"
#include "app/import/run_bookkeeping.h"
#include "data/dm_vxl_sqlite.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Tied to the table below, to the column list of kInsertObs and to the "instead of 20" text in
// importFile; change them together.
constexpr std::size_t kFields = 20;

// The fields of an observation line: a text of a width, or a number rounded
// to its decimals and then stored as its mask writes it.
struct TField {
    const char* Name;
    int Digits;        // decimals of a number, width of a text
    const char* Mask;  // nullptr for a text
};
// The order is that of the fields in a line and of the columns after RefName in kInsertObs. JD
// must stay at index 1, where the check for repeated dates looks for its mask.
const TField kFieldsOfLine[kFields] = {
    {"Use", 0, nullptr},  // true exactly when the field is "1"
    {"JD", 7, "######0.0000000"},
    {"UTStr", 20, nullptr},
    {"Epoch", 3, "###0.000"},
    {"AirMass", 4, "##0.0000"},
    {"MagBand", 6, nullptr},
    {"Dist", 2, "###0.00"},
    {"PA", 2, "##0.00"},
    {"RefRA", 7, "##0.0000000"},
    {"RefRAStr", 15, nullptr},
    {"RefDC", 7, "##0.0000000"},
    {"RefDCStr", 15, nullptr},
    {"RefMag", 7, "##0.000"},
    {"RefInstMag", 3, "##0.000"},
    {"TargetRA", 7, "##0.0000000"},
    {"TargetRAStr", 15, nullptr},
    {"TargetDC", 7, "##0.0000000"},
    {"TargetDCStr", 15, nullptr},
    {"TargetMag", 7, "##0.0000"},
    {"TargetInstMag", 3, "##0.0000"},
};

// The 21 placeholders are filled by position: RefName first, then the 20 fields.
constexpr std::string_view kInsertObs =
    "INSERT OR REPLACE into `doublesobs` (`RefName`, `Use`,`JD`,`UTStr`,`Epoch`,`AirMass`,`MagBand`,`Dist`,`PA`,"
    "`RefRA`,`RefRAStr`,`RefDC`,`RefDCStr`,`RefMag`,`RefInstMag`,`TargetRA`,`TargetRAStr`,`TargetDC`,"
    "`TargetDCStr`,`TargetMag`,`TargetInstMag`) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The NOT EXISTS test lets several files of one star leave a single row here.
constexpr std::string_view kInsertHead =
    "INSERT INTO `doubleshead` (`RefName`) SELECT :RefName WHERE NOT EXISTS "
    "(SELECT 1 FROM `doubleshead` WHERE `RefName` = :RefName)";

const rtl::TFormatSettings& Culture()
{
    static const rtl::TFormatSettings culture;
    return culture;
}

// A file refused for its content: the text says why.
struct ERefused {
    // Not derived from std::exception, so it needs a catch clause of its own.
    std::string text;
};

}  // namespace

struct TDoubleStarImporter::TStatements {
    db::TQuery obs, head;
    TStatements()
    {
        obs.SQL().Add(kInsertObs);
        head.SQL().Add(kInsertHead);
    }
    void SetConnection(db::TConnection* cn)
    {
        // Runs for each file as well as for each run; a query already on this connection is left
        // alone.
        for (db::TQuery* q : {&obs, &head})
            if (q->Connection() != cn) q->SetConnection(cn);
    }
};

std::vector<std::string> FindDoubleStarFiles(const std::string& Dir)
{
    std::vector<std::string> files;
    const std::string dir = rtl::IncludeTrailingPathDelimiter(Dir);
    for (const std::string& name : rtl::FindFiles(dir, "*.ini"))
        if (!name.empty() && name[0] != '.') files.push_back(dir + name);
    return files;
}

std::string DoubleStarHeadSection(const std::string& FileName)
{
    // A processed file keeps the section of the file it was.
    return rtl::StringReplace(rtl::ExtractFileBaseName(UnprocessedFileName(FileName)), "_DBLStar", "", true);
}

std::vector<std::string> SplitDoubleStarLine(std::string_view Line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : Line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '|' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// Fields must hold at least kFields entries; that is not checked here, so the caller tests the
// size first. On false, Row is left partly filled.
bool DoubleStarRow(const std::string& RefName, const std::vector<std::string>& Fields, std::vector<db::TValue>& Row,
                   std::string& Problem, import_values::TLostCharacters* Lost, std::string_view Line)
{
    Row.clear();
    Row.reserve(kFields + 1);
    // RefName takes index 0, so field i lands at Row[i + 1] and JD at Row[2].
    Row.emplace_back(RefName);
    for (std::size_t i = 0; i < kFields; ++i) {
        const TField& f = kFieldsOfLine[i];
        const std::string& text = Fields[i];
        if (i == 0) {
            // The text is compared untrimmed: " 1" counts as false.
            Row.push_back(db::TValue::Boolean(text == "1"));
        } else if (!f.Mask) {
            Row.emplace_back(import_values::CutText(rtl::Trim(text), f.Digits,
                                                    Lost ? std::string(Line) + " " + f.Name : std::string(), Lost));
        } else {
            double v = 0;
            if (!import_values::ParseNumber(text, v)) {
                Problem = std::string("field ") + std::to_string(i + 1) + " (" + f.Name + ") \"" + text +
                          "\" is not a number";
                return false;
            }
            // Stored as the mask writes it: RefMag keeps three decimals.
            const std::string written = rtl::FormatFloat(f.Mask, rtl::RoundTo(v, -f.Digits), Culture());
            if (!import_values::ParseNumber(written, v)) {
                Problem = std::string("field ") + std::to_string(i + 1) + " (" + f.Name + ") " + text +
                          " cannot be stored";
                return false;
            }
            Row.emplace_back(v);
        }
    }
    return true;
}

TDoubleStarImporter::TDoubleStarImporter(TRunBookkeeping& Book, TdmVXLSQLite& DM)
    : book_(Book), dm_(DM), stmts_(std::make_unique<TStatements>())
{
}

TDoubleStarImporter::~TDoubleStarImporter() = default;

bool TDoubleStarImporter::DoDoubleStars(const std::string& V12Path, const std::string& V10DoubleStars,
                                        TImportMeter Meter)
{
    IImportReporter& ui = book_.Reporter();
    const std::string P = rtl::IncludeTrailingPathDelimiter(rtl::Trim(V12Path));
    db::TConnection& conn = dm_.fdcnxDoubleStars;
    dm_.fdqDoubles.Close();
    dm_.fdqDoubles.SQL().Clear();
    dm_.NullAfterConnect();
    // Held until the function returns, so every exit below also ends this scope.
    const TRunSettingsScope settings(book_);
    if (!OpenKindDatabase(book_, conn, rtl::ResolvePathCase(P + "doublestars.sdb"),
                          "SQLite table doublestars.sdb not found in " + P))
        return false;
    stmts_->SetConnection(&conn);

    // The folder is checked before the tables are emptied, so a wrong path costs no stored rows.
    const std::string dir = rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(rtl::Trim(V10DoubleStars)));
    if (!rtl::DirectoryExists(dir)) {
        ui.ShowMessage("The double-star folder " + dir + " was not found.\rCheck the version 10 export folder.");
        return false;
    }

    book_.BeginProgress(Meter);
    book_.UseFailureLog(FailedDoubleStarsLog);
    // A FIFO, socket or device named like a data file is never opened.
    for (const auto& [name, why] : FindSpecialFiles(dir, "*.ini"))
        if (name[0] != '.')
            book_.AddFailure(name + std::string(FailSkippedFile) + "The file could not be read: " + why, "", "");
    if (!EmptyKindTables(book_, conn, "DELETE FROM doubleshead;DELETE FROM doublesobs;", "Deletings doubles data",
                         "Error truncating doubles/doublesobs tables", Meter, FailedDoubleStarsLog))
        return false;

    const std::vector<std::string> files = FindDoubleStarFiles(dir);
    if (files.empty()) {
        book_.EndProgress(Meter);
        ui.ShowMessage("No double star files found");
        return false;
    }
    // Added to, not set: the counts run on over several imports until ResetCounts.
    counts_.FilesFound += int(files.size());
    const int n = int(files.size());
    for (int k = 1; k <= n; ++k) {
        // Tested between files, so a file whose import is under way is finished or refused as a
        // whole, and the log is still closed through FinishKind.
        if (book_.Abort) {
            book_.FinishKind(Meter, FailedDoubleStarsLog);
            return false;
        }
        const std::string& file = files[std::size_t(k - 1)];
        // The meter shows the files done before this one: 0 % at the first.
        book_.StepProgress(Meter, k - 1, n, rtl::ExtractFileBaseName(file));
        // Files passed over here are not part of FilesSeen, which grows only in importFile.
        if (book_.Options.SkipProcessed && IsProcessedFileName(file)) {
            ++counts_.FilesSkippedProcessed;
            continue;
        }
        // Carries the identity of the file from its reading to MarkFileProcessed, which is reached
        // only for a written file, with marking on and outside a debug run.
        rtl::TFileIdentity read;
        if (!importFile(file, read) || !book_.Options.MarkProcessed || book_.Options.Debug) continue;
        // Marked only while the name still leads to the file that was read.
        std::string failText;
        // A failed marking only adds a failure line; the file's rows are already committed and
        // stay.
        if (book_.MarkFileProcessed(file, "", failText, &read))
            ++counts_.FilesMarked;
        else
            book_.AddFailure(failText, "", "");
    }
    book_.StepMeter(Meter, n, n);  // every file done: 100 %
    book_.FinishKind(Meter, FailedDoubleStarsLog);
    return true;
}

bool TDoubleStarImporter::ImportDoubleStarFile(const std::string& FileName)
{
    // The identity is dropped: a file imported through this call is not marked processed.
    rtl::TFileIdentity read;
    return importFile(FileName, read);
}

bool TDoubleStarImporter::importFile(const std::string& FileName, rtl::TFileIdentity& Read)
{
    // Returns before FilesSeen grows, so an aborted file does not upset the balance of seen,
    // written, skipped and failed.
    if (book_.Abort) return false;
    const std::string F = rtl::ExtractFileName(FileName);
    ++counts_.FilesSeen;
    // Stays 0 until the count has been read, so a file refused earlier adds nothing to the
    // observation totals.
    std::int64_t declared = 0;
    std::string refName;
    std::vector<std::vector<db::TValue>> rows;
    import_values::TLostCharacters lost;  // texts that lost characters to the code page
    try {
        // Read whole first: a file removed, unreadable or not a regular file
        // is said to be so (not taken for an empty one).
        std::string cause;
        const std::unique_ptr<rtl::TMemIniFile> file = ReadImportIni(FileName, Read, cause);
        if (!file) throw ERefused{cause};
        rtl::TMemIniFile& ini = *file;
        const std::string S = DoubleStarHeadSection(FileName);
        const import_values::TKey observationsKey{"Observations", import_values::TKeyKind::Int32, 0, 0, "", ""};
        db::TValue count;
        std::string problem;
        // Read before the count, so that the refusals below can name the star.
        refName = import_values::CutText(rtl::Trim(ini.ReadString(S, "RefName", "")), 40, S + " RefName", &lost);
        if (!import_values::ReadKey(ini, S, observationsKey, 0, count, problem))
            throw ERefused{"Section " + S + ": " + problem};
        declared = count.AsInteger();
        if (declared <= 0) {
            // A negative count, say -5, would otherwise lower the totals in the handler below.
            declared = 0;
            throw ERefused{"No observations (section " + S + " has no \"Observations\" count above 0)"};
        }
        // A count is no promise of lines: room for more rows is made as they come.
        rows.reserve(std::size_t(std::min<std::int64_t>(declared, 1 << 16)));
        std::vector<std::pair<std::string, std::string>> keys;  // (JD, line)
        for (std::int64_t j = 1; j <= declared; ++j) {
            // A missing line reads as an empty text, splits into 1 field and so refuses the file
            // at the next test.
            const std::vector<std::string> fields =
                SplitDoubleStarLine(ini.ReadString("OBSERVATIONS", "OBS-" + std::to_string(j), ""));
            if (fields.size() != kFields)
                throw ERefused{"Invalid number of values for observation " + std::to_string(j) + " (" +
                               std::to_string(fields.size()) + " instead of 20)"};
            rows.emplace_back();
            if (!DoubleStarRow(refName, fields, rows.back(), problem, &lost, "OBS-" + std::to_string(j)))
                throw ERefused{"Invalid value for observation " + std::to_string(j) + ": " + problem};
            // Rows are keyed by star and date: a second row of one date would
            // replace the first.
            keys.emplace_back("JD " + rtl::FormatFloat(kFieldsOfLine[1].Mask, rows.back()[2].AsFloat(), Culture()),
                              "OBS-" + std::to_string(j));
        }
        // Tested after the loop, once the dates of all lines have been collected.
        if (const std::string twice = DuplicateKeysText(keys); !twice.empty())
            throw ERefused{"The same date twice: " + twice};
        // The import follows the count; lines after it are named.
        for (const std::string& key : ini.SectionKeys("OBSERVATIONS")) {
            std::int64_t at = 0;
            // With a count of 12, OBS-13 gets a line in the log and OBS-12 does not. This alone
            // does not refuse the file.
            if (rtl::StartsText("OBS-", key) && rtl::IniTextToInt64(key.substr(4), at) && at > declared)
                book_.AddFailure(F + std::string(FailSkippedColon) + key + " is beyond Observations " +
                                     std::to_string(declared) + "; not imported",
                                 "", "");
        }
    } catch (const std::exception& e) {
        // Takes errors thrown by the calls above; like a refusal, they skip this file and let the
        // run go on.
        book_.AddFailure(F + std::string(FailSkippedFile) + e.what(), "", "");
        ++counts_.FilesSkipped;
        counts_.ObservationsSeen += declared;
        counts_.ObservationsSkipped += declared;
        return false;
    } catch (const ERefused& r) {
        // The star is named only when its RefName had been read and is not empty.
        book_.AddFailure(F + std::string(FailSkippedFile) + (refName.empty() ? "" : refName + ": ") + r.text, "", "");
        ++counts_.FilesSkipped;
        counts_.ObservationsSeen += declared;
        counts_.ObservationsSkipped += declared;
        return false;
    }

    counts_.ObservationsSeen += declared;
    // Reached only by files that passed the checks; the shortened texts are still written.
    if (lost.Any()) book_.AddFailure(F + std::string(FailCaution) + lost.Caution(), "", "");
    if (!book_.Options.Debug) {
        db::TConnection& conn = dm_.fdcnxDoubleStars;
        TStatements& st = *stmts_;
        // ImportDoubleStarFile can be called without DoDoubleStars before it, so the connection is
        // set here too.
        st.SetConnection(&conn);
        try {
            conn.StartTransaction();
            for (const auto& row : rows) {
                // Row index and parameter index are the same, which is why DoubleStarRow must keep
                // the column order.
                for (std::size_t i = 0; i < row.size(); ++i) st.obs.Params(int(i)).SetValue(row[i]);
                st.obs.ExecSQL();
            }
            // Written inside the same transaction, so a failure here also takes back the
            // observations.
            st.head.ParamByName("RefName").SetAsString(refName);
            st.head.ExecSQL();
            conn.Commit();
        } catch (const std::exception& e) {
            try {
                // An error from the rollback itself is swallowed so that the log reports the one
                // that caused it.
                conn.Rollback();
            } catch (const std::exception&) {
            }
            book_.AddFailure(F + std::string(FailFatal) + "Error adding observation data: " + refName, "\r", e.what());
            ++counts_.FilesFailed;
            counts_.ObservationsFailed += declared;
            return false;
        }
    }
    // A debug run arrives here without writing, so its counts show what would have been written.
    ++counts_.FilesWritten;
    counts_.ObservationsWritten += declared;
    return true;
}

}  // namespace vxl
