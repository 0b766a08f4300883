/*
 * Imports astrometry result files in INI form into the `observations` table, one transaction per
 * file. ProcessAstrometry settles the header and its ID, empties tables when asked, takes the next
 * free ObsID and loads the header's rows into run memory, then passes the ticked files one by one
 * to ImportAstFile. That reads a file into a TAstrometryObservation, searches for the same
 * observation under the header, and updates the match or inserts a new row. The run memory narrows
 * the search, the database confirms its proposals, and a written row enters it after the commit. A
 * header name must be in AstHeader before rows can be filed.
 */
#include "app/import/astrometry_importer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "app/import/import_request.h"
#include "app/import/import_units.h"
#include "app/import/import_values.h"
#include "app/import/kind_database.h"
#include "app/import/run_bookkeeping.h"
#include "data/dm_vxl_sqlite.h"
#include "data/profile_data.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

constexpr TImportMeter kMeter = TImportMeter::Astrometry;

// Two observation dates closer than this are the same instant: the files
// write the date with 7 decimals of a day.
constexpr double kSameDate = 5e-8;

// A key that holds something other than what it should refuses the file.
struct ERefused {
    // Names the section, key and offending value, or gives a plain reason. ReadAstrometryFile
    // catches the refusal and hands this text out as its Problem.
    std::string text;
};

// A value as a failure line shows it: whole when short, otherwise its start
// and its length, so a line of megabytes does not become a line of the log.
std::string Shown(std::string_view value)
{
    // A value of 41 characters shows its first 40, then "... (41 characters)"; one of exactly 40
    // is shown whole.
    constexpr std::size_t kShown = 40;
    if (value.size() <= kShown) return std::string(value);
    return std::string(value.substr(0, kShown)) + "... (" + std::to_string(value.size()) + " characters)";
}

// A number key: missing or blank gives Default; otherwise it must read as a
// number. Digits >= 0 rounds to that many decimals.
double Number(rtl::TCustomIniFile& Ini, const char* Section, const char* Key, double Default, int Digits = -1)
{
    std::string_view value;
    // Starts as the default, so a missing or blank key falls through without being parsed; the &&
    // chain stops before ParseNumber.
    double v = Default;
    if (Ini.ReadValue(Section, Key, value) && !rtl::Trim(value).empty() &&
        !import_values::ParseNumber(value, v))
        throw ERefused{std::string(Section) + " " + Key + ": \"" + Shown(value) + "\" is not a number"};
    // RoundTo takes the power of ten to round to, hence the minus sign: Digits 3 becomes -3, and
    // 12.34567 gives 12.346. The default -1 for Digits leaves the value as read. A default value
    // passes through the same rounding.
    return Digits >= 0 ? rtl::RoundTo(v, -Digits) : v;
}

// A whole-number key in Lo..Hi: missing or blank gives Default.
std::int64_t Whole(rtl::TCustomIniFile& Ini, const char* Section, const char* Key, std::int64_t Default,
                   std::int64_t Lo, std::int64_t Hi)
{
    std::string_view value;
    std::int64_t v = Default;
    if (!Ini.ReadValue(Section, Key, value) || rtl::Trim(value).empty()) return v;
    if (!rtl::IniTextToInt64(rtl::Trim(value), v))
        throw ERefused{std::string(Section) + " " + Key + ": \"" + Shown(value) + "\" is not a whole number"};
    // Checked in 64 bits before the caller casts down to the field's width. A star count of 70000
    // would otherwise wrap to 4464 in 16 bits without a word.
    if (v < Lo || v > Hi)
        throw ERefused{std::string(Section) + " " + Key + ": " + Shown(value) + " does not fit its field (" +
                       std::to_string(Lo) + " to " + std::to_string(Hi) + ")"};
    return v;
}

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The columns a file fills, in table order; an update changes exactly these
// (and HeaderID), so SubmitID, Comments, Image and IMag of a stored
// observation stay.
const char* const kFileColumns[] = {
    "AstNumber", "AstName",    "AstDesig",   "ObsDate",    "XPos",   "YPos",     "MeasuredFL",
    "ImageCenterRA", "ImageCenterDC", "ComputedRA", "ComputedDC", "MeasuredRA", "MeasuredDC", "RMSRA",
    "RMSDC",     "MCRA",       "MCDC",       "AstCat",     "PhotoCat", "Mag",    "MagBand",
    "logSNR",    "NumStars",   "MPCNotes",   "AMTable",
};

// Binds the values a file supplies, for the insert and the update alike. HeaderID and ObsID are
// not among them; the caller binds those itself.
void BindFileColumns(db::TQuery& Q, const TAstrometryObservation& O)
{
    const db::TValue values[] = {
        db::TValue(std::int64_t{O.AstNumber}), O.AstName.str(), O.AstDesig.str(), double{O.ObsDate},
        double{O.XPos}, double{O.YPos}, std::int64_t{O.MeasuredFL}, double{O.ImageCenterRA},
        double{O.ImageCenterDC}, double{O.ComputedRA}, double{O.ComputedDC}, double{O.MeasuredRA},
        double{O.MeasuredDC}, double{O.RMSRA}, double{O.RMSDC}, double{O.MCRA}, double{O.MCDC}, O.AstCat.str(),
        O.PhotoCat.str(), double{O.Mag}, O.MagBand.str(), double{O.logSNR}, std::int64_t{O.NumStars},
        O.MPCNotes.str(), O.AMTable.str(),
    };
    // Catches a missing or surplus value, but not two in the wrong order: values[i] goes to the
    // parameter named by kFileColumns[i], so a column added or moved there must be added or moved
    // here at the same place.
    static_assert(std::size(values) == std::size(kFileColumns));
    for (std::size_t i = 0; i < std::size(values); ++i) Q.ParamByName(kFileColumns[i]).SetValue(values[i]);
}

// Builds the column list and the parameter list in one loop, so they stay in step: the first pass
// adds `AstNumber` to one and :AstNumber to the other. SubmitID, Comments and Image get fixed
// starting values, since a file does not supply them.
std::string InsertText()
{
    std::string cols = "`HeaderID`, `ObsID`, `SubmitID`, `Comments`, `Image`";
    std::string vals = ":HeaderID, :ObsID, 0, '', ''";
    for (const char* c : kFileColumns) {
        cols += std::string(", `") + c + "`";
        vals += std::string(", :") + c;
    }
    return "INSERT INTO `observations` (" + cols + ") VALUES (" + vals + ")";
}

// Uses the same parameter names as InsertText, so ImportAstFile can bind either statement with the
// same code. The row is picked by ObsID alone, which is why findStored must have settled the match
// beforehand.
std::string UpdateText()
{
    std::string sets = "`HeaderID` = :HeaderID";
    for (const char* c : kFileColumns) sets += std::string(", `") + c + "` = :" + c;
    return "UPDATE `observations` SET " + sets + " WHERE `ObsID` = :ObsID";
}

// The observation stored before under the same header: the same asteroid
// (a name or designation equal to the file's name or designation; by number
// when the file has neither), date and band. A blank text never matches.
constexpr std::string_view kFindText =
    "SELECT `ObsID` FROM `observations` WHERE `HeaderID` = :HeaderID"
    " AND ((:Name <> '' AND (`AstName` = :Name OR `AstDesig` = :Name))"
    " OR (:Desig <> '' AND (`AstName` = :Desig OR `AstDesig` = :Desig))"
    " OR (:Name = '' AND :Desig = '' AND `AstNumber` = :Number))"
    " AND ABS(`ObsDate` - :ObsDate) <= :SameDate"
    " AND `MagBand` = :MagBand"
    " ORDER BY `ObsID` LIMIT 1";

// kFindText for one observation, by its identifier: whether the database
// confirms what the run's table proposes.
constexpr std::string_view kIsStoredText =
    "SELECT `ObsID` FROM `observations` WHERE `ObsID` = :ID AND `HeaderID` = :HeaderID"
    " AND ((:Name <> '' AND (`AstName` = :Name OR `AstDesig` = :Name))"
    " OR (:Desig <> '' AND (`AstName` = :Desig OR `AstDesig` = :Desig))"
    " OR (:Name = '' AND :Desig = '' AND `AstNumber` = :Number))"
    " AND ABS(`ObsDate` - :ObsDate) <= :SameDate"
    " AND `MagBand` = :MagBand";

// The observations of the header, read once per run: identifiers by name or
// designation and by number, and each one's date and band where stored as
// such. It only proposes: each identifier it gives is confirmed by the
// database before it counts, so it may propose too many, never too few.
constexpr const char* kHeaderObservations =
    "SELECT `ObsID`, `AstName`, `AstDesig`, `AstNumber`, `ObsDate`, `MagBand` FROM `observations` "
    "WHERE `HeaderID` = ?";

// Fills the parameters that kFindText and kIsStoredText share; :ID exists in the second one alone
// and is bound by findStored. A name or designation of nothing but spaces is bound as '', which
// switches off its branch in the query. Other texts are bound untrimmed, as they are stored.
// TRunMemory::Candidates applies the same blank rule, and the two must stay alike or matches would
// be missed.
void BindFind(db::TQuery& Q, std::int64_t HeaderID, const TAstrometryObservation& O)
{
    Q.ParamByName("HeaderID").SetAsInteger(HeaderID);
    Q.ParamByName("Name").SetAsString(rtl::Trim(O.AstName.str()).empty() ? "" : O.AstName.str());
    Q.ParamByName("Desig").SetAsString(rtl::Trim(O.AstDesig.str()).empty() ? "" : O.AstDesig.str());
    Q.ParamByName("Number").SetAsInteger(std::int64_t{O.AstNumber});
    Q.ParamByName("ObsDate").SetAsFloat(double{O.ObsDate});
    Q.ParamByName("SameDate").SetAsFloat(kSameDate);
    Q.ParamByName("MagBand").SetAsString(O.MagBand.str());
}

}  // namespace

// An index of one header's observations, held while ProcessAstrometry runs. Read fills it, Written
// keeps it up with the rows committed since, and Candidates answers which identifiers are worth a
// query.
struct TAstrometryImporter::TRunMemory {
    // findStored compares this with the header it is asked about and searches the database in full
    // when they differ.
    std::int64_t headerID = 0;
    struct TRow {
        bool dateKnown = false;  // stored as a number: compared here
        double date = 0;
        bool bandKnown = false;  // stored as a text: compared here
        std::string band;
    };
    // The present date and band of each known ObsID. The two maps below may still list an
    // identifier under a former name or number, while this one holds a single, current entry for
    // it.
    std::unordered_map<std::int64_t, TRow> rows;
    std::unordered_map<std::string, std::vector<std::int64_t>> byText;  // name or designation
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> byNumber;

    void Read(db::TConnection& Conn, std::int64_t HeaderID)
    {
        headerID = HeaderID;
        sqlite3* db = Conn.Handle();
        sqlite3_stmt* st = nullptr;
        const auto fail = [&] {
            // Copied before the finalize call, because the text belongs to the connection and a
            // later SQLite call can overwrite it. After a failed prepare the statement is null,
            // and finalizing null does nothing.
            const std::string why = sqlite3_errmsg(db);
            sqlite3_finalize(st);
            throw std::runtime_error("The header's observations could not be read: " + why);
        };
        if (sqlite3_prepare_v2(db, kHeaderObservations, -1, &st, nullptr) != SQLITE_OK) fail();
        sqlite3_bind_int64(st, 1, HeaderID);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) != SQLITE_INTEGER) continue;  // ObsID = ? finds none else
            const std::int64_t id = sqlite3_column_int64(st, 0);
            TRow row;
            const int dateType = sqlite3_column_type(st, 4);
            // A date stored as text or blob leaves dateKnown false, so Candidates does not rule
            // the row out and the database decides. A NULL date does count as known and becomes
            // NaN, which fails the date test just as NULL fails it in SQL.
            row.dateKnown = dateType == SQLITE_INTEGER || dateType == SQLITE_FLOAT || dateType == SQLITE_NULL;
            row.date = dateType == SQLITE_NULL ? std::nan("") : sqlite3_column_double(st, 4);
            const int bandType = sqlite3_column_type(st, 5);
            // A NULL band is taken as an empty text. It can therefore pass against an empty
            // MagBand in Candidates, but the confirming query drops it, since NULL equals nothing
            // there.
            row.bandKnown = bandType == SQLITE_TEXT || bandType == SQLITE_NULL;
            if (bandType == SQLITE_TEXT) row.band = text(st, 5);
            Add(id, std::move(row), st);
        }
        // The loop ends on an error as well as at the last row. A half-read index must not be
        // used: a row absent from it would not be proposed, and its file would be inserted a
        // second time.
        if (rc != SQLITE_DONE) fail();
        sqlite3_finalize(st);
    }

    static std::string text(sqlite3_stmt* st, int i)
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        // The length comes from sqlite3_column_bytes, asked after sqlite3_column_text so that it
        // counts the bytes of the text form. A text with a zero byte inside is thus kept whole.
        return std::string(p ? p : "", std::size_t(sqlite3_column_bytes(st, i)));
    }

    void Add(std::int64_t id, TRow row, sqlite3_stmt* st)
    {
        rows[id] = std::move(row);
        // Name and designation share one map because the query compares either text of the file
        // with both columns. A row whose two texts are equal is listed twice; Candidates removes
        // the repeat.
        for (int c : {1, 2})
            if (sqlite3_column_type(st, c) != SQLITE_NULL) byText[text(st, c)].push_back(id);
        const int numberType = sqlite3_column_type(st, 3);
        if (numberType == SQLITE_INTEGER) {
            byNumber[sqlite3_column_int64(st, 3)].push_back(id);
        } else if (numberType == SQLITE_FLOAT) {
            const double n = sqlite3_column_double(st, 3);
            // A number stored as 433.0 is filed under 433, while 433.5 can equal no whole number
            // and is left out. The bound keeps the cast within 64 bits, beyond which its result is
            // undefined.
            if (n == std::trunc(n) && std::fabs(n) < 9.2e18) byNumber[std::int64_t(n)].push_back(id);
        }
    }

    // What an observation just committed under id now holds.
    void Written(std::int64_t id, const TAstrometryObservation& O)
    {
        TRow row;
        row.dateKnown = true;
        row.date = double{O.ObsDate};
        row.bandKnown = true;
        row.band = O.MagBand.str();
        rows[id] = std::move(row);
        // Entries are added and old ones are not removed, so after an update an identifier may be
        // listed twice or under a name it no longer has. Candidates drops the repeats, and the
        // confirming query turns down a stale match.
        byText[O.AstName.str()].push_back(id);
        byText[O.AstDesig.str()].push_back(id);
        byNumber[std::int64_t{O.AstNumber}].push_back(id);
    }

    // The identifiers that may match, lowest first.
    std::vector<std::int64_t> Candidates(const TAstrometryObservation& O) const
    {
        // The texts are blanked by the rule of BindFind. A lookup by number happens when both are
        // blank, so a file that names its asteroid does not match on the number alone.
        const std::string name = rtl::Trim(O.AstName.str()).empty() ? "" : O.AstName.str();
        const std::string desig = rtl::Trim(O.AstDesig.str()).empty() ? "" : O.AstDesig.str();
        std::vector<std::int64_t> ids;
        const auto take = [&](const std::vector<std::int64_t>* list) {
            if (list) ids.insert(ids.end(), list->begin(), list->end());
        };
        const auto byKey = [](const auto& map, const auto& key) {
            const auto it = map.find(key);
            return it == map.end() ? nullptr : &it->second;
        };
        if (!name.empty()) take(byKey(byText, name));
        if (!desig.empty()) take(byKey(byText, desig));
        if (name.empty() && desig.empty()) take(byKey(byNumber, std::int64_t{O.AstNumber}));
        std::erase_if(ids, [&](std::int64_t id) {
            const auto r = rows.find(id);
            if (r == rows.end()) return true;
            const TRow& row = r->second;
            // Written as "not within" on purpose: a comparison with NaN is false, so a row without
            // a date is dropped here. Testing for "greater than" would let it through.
            if (row.dateKnown && !(std::fabs(row.date - double{O.ObsDate}) <= kSameDate)) return true;
            return row.bandKnown && row.band != O.MagBand.str() ? true : false;
        });
        // Sorting puts repeats side by side for unique and sets the order findStored relies on. If
        // the name gives 7 and 12 and the designation gives 12 and 3, the result is 3, 7, 12.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }
};

// Finds the stored row that a file's observation should replace, or nothing when it is new. Within
// a run the memory proposes and the database confirms; without a memory for this header, as when
// ImportAstFile is called outside ProcessAstrometry, kFindText searches the header's rows
// directly.
std::optional<std::int64_t> TAstrometryImporter::findStored(db::TConnection& Conn, std::int64_t HeaderID,
                                                          const TAstrometryObservation& O)
{
    db::TQuery find(&Conn);
    if (!run_ || run_->headerID != HeaderID) {
        find.SQL().Add(kFindText);
        BindFind(find, HeaderID, O);
        find.Open();
        std::optional<std::int64_t> found;
        if (!find.IsEmpty()) found = find.FieldByName("ObsID").AsInteger();
        find.Close();
        return found;
    }
    find.SQL().Add(kIsStoredText);
    // The lowest confirmed identifier wins, the same row that kFindText picks with its ORDER BY
    // and LIMIT 1. With no candidates no query is run, which is the quick path for a new
    // observation.
    for (std::int64_t id : run_->Candidates(O)) {
        BindFind(find, HeaderID, O);
        find.ParamByName("ID").SetAsInteger(id);
        find.Open();
        const bool found = !find.IsEmpty();
        find.Close();
        if (found) return id;
    }
    return std::nullopt;
}

// Fills O from one file, or returns false with the reason in Problem; O may then be partly filled
// and must not be used. Only refusals are caught here; other exceptions go on to ImportAstFile,
// which refuses the file with their text.
bool ReadAstrometryFile(rtl::TCustomIniFile& Ini, const TProfileData& Profile, TAstrometryObservation& O,
                        std::string& Problem)
{
    // Starts from a fresh observation, so nothing of an earlier file stays in a field.
    O = TAstrometryObservation{};
    try {
        if (!Ini.SectionExists("OBJECTINFO"))
            throw ERefused{"not an astrometry result file (no [OBJECTINFO] section)"};
        const auto text = [&](const char* Section, const char* Key, const std::string& Default) {
            return Ini.ReadString(Section, Key, Default);
        };
        O.AstNumber = std::int32_t(Whole(Ini, "OBJECTINFO", "Number", 0, kInt32Min, kInt32Max));
        O.AstName = text("OBJECTINFO", "Name", "");
        O.AstDesig = text("OBJECTINFO", "Desig", "");
        O.Mag = Number(Ini, "OBJECTINFO", "EstMag", 99, 3);
        // The logarithm is taken directly when its key exists, even if blank, which gives 0; SNR
        // is then not looked at.
        if (Ini.ValueExists("OBJECTINFO", "logSNR")) {
            O.logSNR = Number(Ini, "OBJECTINFO", "logSNR", 0, 5);
        } else {
            const double snr = Number(Ini, "OBJECTINFO", "SNR", 1);
            // An SNR of 50 is stored as 1.69897, and a missing one counts as 1 and gives 0. Zero
            // and negative values have no finite logarithm and are set to 0 as well.
            O.logSNR = snr > 0 ? rtl::RoundTo(std::log10(snr), -5) : 0.0;
        }
        // Kept unrounded, because findStored compares dates within kSameDate.
        O.ObsDate = Number(Ini, "OBJECTINFO", "V12DateTime", 0);

        O.MeasuredFL = std::int32_t(Whole(Ini, "ASTROMETRY", "FocalLen", 2540, kInt32Min, kInt32Max));
        O.ImageCenterRA = Number(Ini, "ASTROMETRY", "ImageCenterRA", -1, 7);
        O.ImageCenterDC = Number(Ini, "ASTROMETRY", "ImageCenterDec", 99, 7);
        O.XPos = Number(Ini, "ASTROMETRY", "XPos", -1);
        O.YPos = Number(Ini, "ASTROMETRY", "YPos", -1);
        O.ComputedRA = Number(Ini, "ASTROMETRY", "ComputedRA", -1, 7);
        O.ComputedDC = Number(Ini, "ASTROMETRY", "ComputedDec", 99, 7);
        O.MeasuredRA = Number(Ini, "ASTROMETRY", "MeasuredRA", -1, 7);
        O.MeasuredDC = Number(Ini, "ASTROMETRY", "MeasuredDec", 99, 7);
        O.RMSRA = Number(Ini, "ASTROMETRY", "StdDevRA", 0, 4);
        O.RMSDC = Number(Ini, "ASTROMETRY", "StdDevDC", 0, 4);
        O.MCRA = Number(Ini, "ASTROMETRY", "MCDeltaRA", 99, 4);
        O.MCDC = Number(Ini, "ASTROMETRY", "MCDeltaDC", 99, 4);
        O.MPCNotes = text("ASTROMETRY", "Note1", "");
        // MagBand takes part in the search for a stored observation. For a file without this key
        // the profile's band decides the match, so importing it again under another profile band
        // adds a row instead of updating the first.
        O.MagBand = text("ASTROMETRY", "MagBand", Profile.MPCData.MagBand);
        O.AMTable = text("ASTROMETRY", "AstTable", Profile.Charting.AutoMatchTbl);
        // A single Catalog key serves for both the positions and the magnitudes; without it the
        // two catalogs are read from their own keys.
        if (Ini.ValueExists("ASTROMETRY", "Catalog")) {
            O.AstCat = text("ASTROMETRY", "Catalog", Profile.MPCData.AstCat);
            O.PhotoCat = text("ASTROMETRY", "Catalog", Profile.MPCData.PhotoCat);
        } else {
            O.AstCat = text("ASTROMETRY", "AstCat", Profile.MPCData.AstCat);
            O.PhotoCat = text("ASTROMETRY", "PhotoCat", Profile.MPCData.PhotoCat);
        }
        O.NumStars = std::uint16_t(Whole(Ini, "STARS", "Count", 0, 0, std::numeric_limits<std::uint16_t>::max()));

        // An observation needs something to be found by. With no texts the search goes by number,
        // and a number of 0 would match any stored row of the header with number 0, same date and
        // band, whatever its name.
        if (rtl::Trim(O.AstName.str()).empty() && rtl::Trim(O.AstDesig.str()).empty() && O.AstNumber <= 0)
            throw ERefused{"no asteroid name, designation or number in [OBJECTINFO]"};
        // Zero is also the default for the key, so a date written as 0 is refused just like a
        // missing one.
        if (O.ObsDate == 0) throw ERefused{"no observation date ([OBJECTINFO] V12DateTime)"};
    } catch (const ERefused& r) {
        Problem = r.text;
        return false;
    }
    return true;
}

TAstrometryImporter::TAstrometryImporter(TImportEngine& Engine, TdmVXLSQLite& DM, const TProfileData& Profile)
    : engine_(Engine), book_(Engine.Book), dm_(DM), profile_(Profile)
{
    // The engine's routine holds a pointer to this object, so the importer must stay at its
    // address while registered. The destructor clears the routine, which means the engine has to
    // outlive the importer.
    Engine.Routines.Astrometry = [this](TImportEngine& e) { return ProcessAstrometry(e.V12Path); };
}

TAstrometryImporter::~TAstrometryImporter() { engine_.Routines.Astrometry = nullptr; }

std::int64_t TAstrometryImporter::NextObsID()
{
    // MAX over an empty table yields NULL, so numbering starts at 1; with 41 as the highest
    // identifier the next is 42. ProcessAstrometry asks once and counts on by itself.
    const db::TValue last = dm_.fdcnxAstrometry.ExecSQLScalar("SELECT MAX(`ObsID`) FROM `observations`");
    return last.IsNull() ? 1 : last.AsInteger() + 1;
}

// True means the run may go on, also when emptying was not asked for or this is a debug run. False
// means the user declined or the database failed, and ProcessAstrometry then ends.
bool TAstrometryImporter::EmptyTables()
{
    if (!book_.Options.EmptyTables || book_.Options.Debug) return true;
    IImportReporter& ui = book_.Reporter();
    if (!ui.AskOkCancel("This will delete observations and submissions\rThe headers tables will NOT be cleared",
                        "Clear tables", "Cancel"))
        return false;
    db::TConnection& conn = dm_.fdcnxAstrometry;
    ui.ShowProgressWindow();
    ui.SetProgressTitle("Truncating tables");
    std::string error;
    try {
        conn.StartTransaction();
        // Both tables are emptied in one transaction, so a failure does not leave submissions
        // without their observations or the reverse.
        conn.ExecBatch("DELETE FROM observations;DELETE FROM submissions;");
        error = CommitOrRollback(conn);
        // SQLite refuses VACUUM inside a transaction, so it has to follow the commit.
        if (error.empty()) conn.ExecSQL("vacuum");
    } catch (const std::exception& e) {
        conn.Rollback();
        error = e.what();
    }
    ui.CloseProgressWindow();
    ui.ProcessMessages();
    if (error.empty()) return true;
    ui.ShowMessage("Error truncating observations and submissions tables\r" + error);
    return false;
}

// Runs the whole kind. The steps depend on their order: the header is resolved before anything is
// deleted, the tables are emptied before the next ObsID is taken, and the run memory is read
// before the first file.
bool TAstrometryImporter::ProcessAstrometry(const std::string& V12Path)
{
    IImportReporter& ui = book_.Reporter();
    const std::string P = rtl::IncludeTrailingPathDelimiter(rtl::Trim(V12Path));
    const std::string file = rtl::ResolvePathCase(P + "astrometry.sdb");
    if (!rtl::FileExists(file)) {
        ui.ShowMessage("The astrometry database was not found in " + P);
        return false;
    }
    dm_.fdqAstrometry.Close();
    dm_.fdqAstrometry.SQL().Clear();
    dm_.NullAfterConnect();
    const TRunSettingsScope settings(book_);
    if (!OpenKindDatabase(book_, dm_.fdcnxAstrometry, file, "The astrometry database was not found in " + P))
        return false;

    // The header first: a run that cannot file its observations deletes nothing.
    if (rtl::Trim(AstHeader.HeaderName).empty() && ChooseHeader) ChooseHeader();
    if (rtl::Trim(AstHeader.HeaderName).empty()) return false;
    db::TConnection& conn = dm_.fdcnxAstrometry;
    std::int64_t headerID = 0;
    try {
        // The name is bound, so quotes in it do no harm. When several headers share it, the one
        // with the lowest rowid is taken.
        const db::TValue id = conn.ExecSQLScalar(
            "SELECT `HeaderID` FROM `headers` WHERE `Name` = ? ORDER BY `Name`, rowid LIMIT 1", {AstHeader.HeaderName});
        if (id.IsNull()) {
            ui.ShowMessage("Cannot find ID for " + AstHeader.HeaderName);
            return false;
        }
        headerID = id.AsInteger();
    } catch (const std::exception& e) {
        ui.ShowMessage("Cannot find ID for " + AstHeader.HeaderName + "\r" + e.what());
        return false;
    }

    // Must come before NextObsID and the reading of the run memory; otherwise numbering would go
    // on from deleted rows and the memory would propose them.
    if (!EmptyTables()) return false;

    std::int64_t nextID = 0;
    try {
        nextID = NextObsID();
    } catch (const std::exception& e) {
        ui.ShowMessage(std::string("Error reading the last observation ID\r") + e.what());
        return false;
    }

    // Without a Files hook the list is empty, and the run ends normally with nothing done.
    const std::vector<TAstrometryListEntry> files = Files ? Files() : std::vector<TAstrometryListEntry>{};
    // Calls OnRunning(true) now and OnRunning(false) on the way out, whichever return or exception
    // ends the function. It keeps a reference to the hook, not a copy.
    struct TRunning {
        const std::function<void(bool)>& hook;
        explicit TRunning(const std::function<void(bool)>& h) : hook(h)
        {
            if (hook) hook(true);
        }
        ~TRunning()
        {
            if (hook) hook(false);
        }
    } running(OnRunning);

    // The header's stored observations, read once: each file asks the
    // table, not the header's rows, which grow with the run.
    struct TRunScope {
        std::unique_ptr<TRunMemory>& run;
        explicit TRunScope(std::unique_ptr<TRunMemory>& r) : run(r) {}
        // Drops the memory at the end of the run, so a later call of ImportAstFile cannot rely on
        // rows that may have changed since. Being declared after running, this goes first and
        // OnRunning(false) follows.
        ~TRunScope() { run.reset(); }
    } runScope(run_);
    try {
        run_ = std::make_unique<TRunMemory>();
        run_->Read(conn, headerID);
    } catch (const std::exception& e) {
        run_.reset();
        ui.ShowMessage(std::string("Error reading the header's observations\r") + e.what());
        return false;
    }

    book_.BeginProgress(kMeter);
    const int n = int(files.size());
    const int ticked =
        int(std::count_if(files.begin(), files.end(), [](const TAstrometryListEntry& e) { return e.Ticked; }));
    int taken = 0;    // ticked files taken up
    int written = 0;  // observations added or updated in the database
    bool stopped = false, aborted = false;
    for (int k = 1; k <= n && !stopped; ++k) {
        const TAstrometryListEntry& entry = files[std::size_t(k - 1)];
        // The meter shows the files done before this one: 0 % at the first.
        // The queue runs here: an Abort pressed meanwhile stops before the next file.
        book_.StepProgress(kMeter, k - 1, n, entry.ListName);
        if (book_.Abort) {
            aborted = true;
            break;
        }
        // Unticked files have already moved the meter, which counts list entries, while the
        // closing report counts ticked files.
        if (!entry.Ticked) continue;
        ++taken;
        const auto escaped = [&](const std::string& why) {
            // The file importer turns every failure it knows into its own
            // line; one it does not know leaves the connection in a state
            // nobody has looked at, so the run writes nothing more and goes
            // to its report.
            book_.FailedSL.Add(JoinedFailureText({"Error adding: ", rtl::ExtractFileName(entry.FullName), "\r", why}));
            ++counts_.FilesRefused;
            stopped = true;
        };
        try {
            // The identifier moves on also after an update, as it always did.
            if (ImportAstFile(entry.FullName, headerID, nextID) != TAstImportResult::Refused) {
                ++nextID;
                if (!book_.Options.Debug) ++written;
            }
        } catch (const std::exception& e) {
            escaped(e.what());
        } catch (...) {
            escaped("Unknown exception");
        }
    }
    if (!book_.Abort && !stopped) book_.StepMeter(kMeter, n, n);  // every file done: 100 %
    // A run that did not go through every file says so and how far it got,
    // so that it is not taken for a whole one: aborted between files, or
    // ended by a failure the file importer does not know (its line is in
    // the log).
    const std::string got = std::to_string(taken) + " of " + std::to_string(ticked) + " files; " +
                            std::to_string(written) + " observation(s) written";
    Report(aborted   ? "Processing stopped: the run was aborted after " + got
           : stopped ? "Processing stopped: an error ended the run at file " + got
                     : std::string("Done processing"));
    // True also after an abort or a stopping error, which Report has told the user about. False is
    // returned for runs that end before the file loop.
    return true;
}

void TAstrometryImporter::Report(const std::string& Outcome)
{
    IImportReporter& ui = book_.Reporter();
    const int failures = book_.FailedSL.Count();
    // The run window goes first: the box stands alone over the main window,
    // whose meter still shows how far the run got.
    ui.CloseProgressWindow();
    if (failures > 0)
        ui.ShowInformation(Outcome + "\rThere were " + std::to_string(failures) + " errors reported.\r" +
                           "They were saved in " + book_.LogFilePath(FailedAstrometryLog) + "\r\r" +
                           "Click OK to review the errors list.");
    else
        ui.ShowInformation(Outcome);  // before the meter goes back to 0
    book_.FinishKind(kMeter, FailedAstrometryLog);
}

// Takes one file from disk to a committed row. ObsID is the number for a new row and goes unused
// when a stored one is found. A debug run reads, searches and counts the same way and returns what
// would have happened, but opens no transaction and writes nothing.
TAstImportResult TAstrometryImporter::ImportAstFile(const std::string& FileName, std::int64_t HeaderID,
                                                    std::int64_t ObsID)
{
    const std::string F = rtl::ExtractFileName(FileName);
    ++counts_.FilesSeen;
    if (BeforeFile) BeforeFile(FileName);
    // The kind's own lines; what the run knows beyond them (the cause)
    // follows on a line of its own, indented as the add/edit line's.
    const auto fail = [&](const std::string& line, const std::string& cause) {
        book_.FailedSL.Add(cause.empty() ? CutFailureText(line) : JoinedFailureText({line, "\r    ", cause}));
        ++counts_.FilesRefused;
        return TAstImportResult::Refused;
    };
    const auto refuse = [&](const std::string& why) {
        return fail(F + ": Error reading data. Observation not added", why);
    };
    if (rtl::DirectoryExists(FileName)) return refuse("a folder, not a file: " + FileName);
    if (!rtl::FileExists(FileName)) return refuse("file not found: " + FileName);

    TAstrometryObservation obs;
    rtl::TDecodeInfo decoded;
    try {
        const auto ini = rtl::TMemIniFile::FromText(rtl::ReadTextFile(FileName, &decoded));
        std::string problem;
        if (!ReadAstrometryFile(*ini, profile_, obs, problem)) return refuse(problem);
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    // A caution, not a refusal: the import goes on with the decoded text.
    if (decoded.Windows1252Bytes > 0)
        book_.AddFailure(F + std::string(FailCaution) + std::to_string(decoded.Windows1252Bytes) +
                             " byte(s) that are not UTF-8 were read as Windows-1252; check the texts it holds",
                         "", "");
    obs.HeaderID = HeaderID;
    obs.ObsID = ObsID;

    db::TConnection& conn = dm_.fdcnxAstrometry;
    const bool debug = book_.Options.Debug;
    std::optional<std::int64_t> existing;
    try {
        // The transaction opens before the search, so the row found and the row written belong to
        // one unit and a failure undoes the write.
        if (!debug) conn.StartTransaction();
        existing = findStored(conn, HeaderID, obs);
    } catch (const std::exception& e) {
        conn.Rollback();
        return fail(FileName + ": Error looking for previous observation", e.what());
    }
    // An update keeps the identifier the observation already has, so references to it stay valid.
    if (existing) obs.ObsID = *existing;

    if (!debug) {
        try {
            db::TQuery write(&conn);
            write.SQL().Add(existing ? UpdateText() : InsertText());
            write.ParamByName("HeaderID").SetAsInteger(HeaderID);
            write.ParamByName("ObsID").SetAsInteger(std::int64_t{obs.ObsID});
            BindFileColumns(write, obs);
            write.ExecSQL();
            write.Close();
            if (existing && conn.Changes() == 0) {
                // The row the search found was not there to be changed.
                conn.Rollback();
                return fail(FileName + ": Error retrieving an existing record", "");
            }
            // Turned into an exception so that a failed commit gets the same failure line and
            // count as a failed write.
            if (const std::string error = CommitOrRollback(conn); !error.empty()) throw std::runtime_error(error);
            // Done after the commit, so the memory does not take in a row that was rolled back. It
            // also lets a second file about the same observation, later in the run, update this
            // row instead of adding another.
            if (run_ && run_->headerID == HeaderID) run_->Written(obs.ObsID, obs);
        } catch (const std::exception& e) {
            conn.Rollback();
            book_.FailedSL.Add(JoinedFailureText({F, ": Error add/edit obs record", "\r", "    ", e.what()}));
            ++counts_.FilesRefused;
            return TAstImportResult::Refused;
        }
    }
    if (existing) {
        ++counts_.ObservationsUpdated;
        return TAstImportResult::Updated;
    }
    ++counts_.ObservationsAdded;
    return TAstImportResult::Added;
}

// Prepares the databases and runs the header editor. Returns true once a header was chosen and
// stored in AstHeader, from which ProcessAstrometry takes the name.
bool TAstrometryImporter::SelectAstrometryHeader(const std::string& V10Path, const std::string& V12Path, bool Debug)
{
    IImportReporter& ui = book_.Reporter();
    TAstHeaderEditorSetup setup;
    setup.Debug = Debug;
    setup.V10Path = rtl::IncludeTrailingPathDelimiter(LocalFolderPath(V10Path));
    if (rtl::Trim(V10Path).empty() || !rtl::DirectoryExists(setup.V10Path)) {
        ui.ShowMessage("The v10 BASE directory is invalid");
        return false;
    }
    setup.V12Path = rtl::IncludeTrailingPathDelimiter(LocalFolderPath(V12Path));
    const std::string missing =
        "The settings, astrometry, catalogs, and/or lookups databases were not found in " + setup.V12Path;
    // All four files must exist before any connection is touched; catalogs.sdb is only checked for
    // here, while the other three are opened below.
    for (const char* db : {"settings.sdb", "astrometry.sdb", "catalogs.sdb", "lookups.sdb"})
        if (rtl::Trim(V12Path).empty() || !rtl::FileExists(rtl::ResolvePathCase(setup.V12Path + db))) {
            ui.ShowMessage(missing);
            return false;
        }
    setup.MPCData = profile_.MPCData;

    // Queries left open from earlier work are closed and their texts cleared before their
    // connections are opened on the files of this folder.
    dm_.fdtSetPro.Close();
    dm_.fdqAstrometry.Close();
    dm_.fdqAstrometry.SQL().Clear();
    dm_.fdqGeneric.Close();
    dm_.fdqGeneric.SQL().Clear();
    dm_.NullAfterConnect();
    const std::pair<db::TConnection*, const char*> targets[] = {
        {&dm_.fdcnxSettings, "settings.sdb"}, {&dm_.fdcnxAstrometry, "astrometry.sdb"},
        {&dm_.fdcnxGeneric, "lookups.sdb"}};
    for (const auto& [conn, name] : targets)
        if (!OpenKindDatabase(*conn, rtl::ResolvePathCase(setup.V12Path + name), missing, ui, book_.BusyTimeout))
            return false;

    if (!RunHeaderEditor) {
        ui.ShowMessage("The astrometry header editor is not available");
        return false;
    }
    // The editor fills a separate copy, so cancelling it leaves the header chosen earlier in
    // place.
    TMPCData chosen;
    if (!RunHeaderEditor(setup, chosen)) return false;
    AstHeader = chosen;
    return true;
}

}  // namespace vxl
