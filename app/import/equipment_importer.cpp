/*
 * Reads group lists of cameras or telescopes and stores them, together with the SQL of a matching
 * updates file, through one database connection. HandleProcessEquipment builds a TEquipmentRun,
 * which asks its questions, opens the photometry database with the lookups database attached, and
 * then takes the chosen files one at a time. Each line goes through splitLine and fieldValue by
 * way of ParseEquipmentLine, so a whole file is checked before its transaction starts. The
 * per-kind table from textsOf drives the parsing, the insert statement and the messages. The first
 * failing file ends the run.
 */
#include "app/import/equipment_importer.h"

#include <sqlite3.h>

#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/import/import_request.h"
#include "app/import/import_values.h"
#include "app/import/kind_database.h"
#include "platform/db/connection.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

using ui::TMsgDlgBtn;

constexpr const char* kLookupsSchema = "lk";  // lookups.sdb, attached to the photometry connection

// Number takes NULL or a finite number, Whole also requires it to be integral, and Text is stored
// as written but must not be an unquoted blank.
enum class TFieldKind : std::uint8_t { Text, Number, Whole };

struct TField {
    const char* Name;
    TFieldKind Kind;
};

// What differs between the two kinds. Fields, the column list of Insert and its placeholders must
// keep the same order and count, because values are bound by position.
struct TKindTexts {
    const char* Filter;
    const char* Insert;  // of one row, with bound values
    std::vector<TField> Fields;
    const char* AddFailed;
    const char* UpdateFailed;
    const char* Done;
};

// The tables are function statics, so the reference that TEquipmentRun keeps stays valid after the
// call. A kind other than Cameras gets the telescope table.
const TKindTexts& textsOf(TEquipmentKind kind)
{
    static const TKindTexts cameras{
        "Cameras (CameraGroups*.csv)|CameraGroups*.csv",
        "INSERT OR REPLACE into lk.`cameras` (`Camera`, `Temp`, `Binning`) VALUES (?, ?, ?)",
        {{"Camera", TFieldKind::Text}, {"Temp", TFieldKind::Number}, {"Binning", TFieldKind::Whole}},
        "Exception adding camera groups\r",
        "Exception updating session cameras\r",
        "Camera files processed successfully"};
    static const TKindTexts telescopes{
        "Telescope (TelescopeGroups*.csv)|TelescopeGroups*.csv",
        "INSERT OR REPLACE into lk.`telescopes` (`Telescope`, `FocLen`) VALUES (?, ?)",
        {{"Telescope", TFieldKind::Text}, {"FocLen", TFieldKind::Number}},
        "Exception adding telescope groups\r",
        "Exception updating session telescopes\r",
        "Telescope files processed successfully"};
    return kind == TEquipmentKind::Cameras ? cameras : telescopes;
}

// While an updates file runs on the connection, statements that would end
// or restart the transaction its list rows share with it (BEGIN, COMMIT,
// END, ROLLBACK), or attach or detach a database, are refused by SQLite
// itself, so the rows and the updates stay one unit. Savepoints nest
// inside the transaction and stay allowed.
class TUpdatesGuard {
public:
    // SQLite calls the authorizer while it compiles a statement, so a refused one fails before it
    // runs. The object's address is registered with the connection, which is why the guard can't
    // be copied and must not outlive the open handle.
    explicit TUpdatesGuard(db::TConnection& cn) : db_(cn.Handle()) { sqlite3_set_authorizer(db_, &authorize, this); }
    // The authorizer must be gone before importFile commits or rolls back, since it would refuse
    // those statements as well.
    ~TUpdatesGuard() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
    TUpdatesGuard(const TUpdatesGuard&) = delete;
    TUpdatesGuard& operator=(const TUpdatesGuard&) = delete;
    // Lets importFile tell a statement refused here from an ordinary SQL error in the updates
    // file.
    bool Refused() const { return refused_; }

private:
    static int authorize(void* self, int action, const char*, const char*, const char*, const char*)
    {
        // Savepoints reach the authorizer under an action code of their own, so they pass this
        // test.
        if (action != SQLITE_TRANSACTION && action != SQLITE_ATTACH && action != SQLITE_DETACH) return SQLITE_OK;
        static_cast<TUpdatesGuard*>(self)->refused_ = true;
        return SQLITE_DENY;
    }
    sqlite3* db_;
    bool refused_ = false;
};

// One field of a line as written: its text and whether it was quoted.
struct TRawField {
    std::string Text;
    // Keeps '' apart from a blank field, and the quoted text 'NULL' apart from the bare word NULL;
    // fieldValue relies on both.
    bool Quoted = false;
};

// Splits at ';' outside quotes. A quoted field ends at its closing quote (a
// doubled quote is one quote of the text); only blanks may follow it.
bool splitLine(std::string_view line, std::vector<TRawField>& fields, std::string& problem)
{
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        TRawField f;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A quote opens a quoted field only as its first character after blanks; inside unquoted
        // text it is an ordinary character.
        if (i < line.size() && (line[i] == '\'' || line[i] == '"')) {
            const char quote = line[i++];
            f.Quoted = true;
            bool closed = false;
            while (i < line.size()) {
                // Only the quote character that opened the field can close it, so a double quote
                // inside single quotes is plain text.
                if (line[i] == quote) {
                    if (i + 1 < line.size() && line[i + 1] == quote) {
                        f.Text += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                f.Text += line[i++];
            }
            if (!closed) {
                problem = "field " + std::to_string(fields.size() + 1) + ": the quoted text does not end";
                return false;
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i < line.size() && line[i] != ';') {
                problem = "field " + std::to_string(fields.size() + 1) + ": text after the closing quote";
                return false;
            }
        } else {
            const std::size_t end = line.find(';', i);
            f.Text = rtl::Trim(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? line.size() : end;
        }
        fields.push_back(std::move(f));
        // The end is tested before stepping over the ';', so a line ending in ';' makes one more
        // turn and yields a last empty field: 1;2; has three fields.
        if (i >= line.size()) return true;
        ++i;  // the ';'
    }
}

// Turns a raw field into the value to bind, or sets problem and returns false. The field's name
// goes into the message, and ParseEquipmentLine depends on problem being set on each failure.
bool fieldValue(const TField& field, const TRawField& raw, db::TValue& value, std::string& problem)
{
    if (field.Kind == TFieldKind::Text) {
        // A quoted empty text is accepted as a deliberate value; a blank without quotes counts as
        // missing.
        if (!raw.Quoted && raw.Text.empty()) {
            problem = field.Name + std::string(" is empty");
            return false;
        }
        value = db::TValue(raw.Text);
        return true;
    }
    // Only the bare word, in either case, becomes a null value. With quotes it goes on to the
    // number check like other text.
    if (!raw.Quoted && rtl::SameText(raw.Text, "NULL")) {
        value = db::TValue();
        return true;
    }
    double v = 0;
    // The finite check keeps infinities and NaN out of the tables.
    if (!import_values::ParseNumber(raw.Text, v) || !std::isfinite(v)) {
        problem = field.Name + std::string(" is not a number: \"") + raw.Text + "\"";
        return false;
    }
    // Below 9.0e15 a double holds each integer exactly, so the cast to 64 bits loses nothing. A
    // Number field with -10.0 is bound as the integer -10 and 2.5 as a double; 1e16 stays a double
    // in a Number field and is refused in a Whole one.
    const bool whole = std::floor(v) == v && std::fabs(v) < 9.0e15;
    if (field.Kind == TFieldKind::Whole && !whole) {
        problem = field.Name + std::string(" is not a whole number: \"") + raw.Text + "\"";
        return false;
    }
    value = whole ? db::TValue(std::int64_t(v)) : db::TValue(v);
    return true;
}

// The state of one button press. It keeps references to the request, reporter and dialogs, so
// these must live as long as the run.
class TEquipmentRun {
public:
    TEquipmentRun(TEquipmentKind kind, const TEquipmentRequest& request, IImportReporter& reporter,
                  const TImportDialogs& dialogs, int busyTimeout)
        : kind_(kind), texts_(textsOf(kind)), request_(request), reporter_(reporter), dialogs_(dialogs),
          busyTimeout_(busyTimeout)
    {
    }
    // Closing the connection also lets go of the attached lookups database, whichever way Run
    // returned.
    ~TEquipmentRun() { cn_.Close(); }
    TEquipmentRun(const TEquipmentRun&) = delete;
    TEquipmentRun& operator=(const TEquipmentRun&) = delete;

    bool Run();

private:
    bool openDatabases(const std::string& folder);
    // One group file with its updates; false ends the run.
    bool importFile(const std::string& file);
    bool readRows(const std::string& file, std::vector<std::vector<db::TValue>>& rows);

    TEquipmentKind kind_;
    const TKindTexts& texts_;
    const TEquipmentRequest& request_;
    IImportReporter& reporter_;
    const TImportDialogs& dialogs_;
    int busyTimeout_;
    // Starts true, so nothing can be written until Run has the answer to the commit question.
    bool checkOnly_ = true;  // nothing is written (Debug, or No to committing)
    db::TConnection cn_;
};

// Returns true only when each chosen file got through importFile. Declining, cancelling, choosing
// no file, or a database that can't be opened gives false. The databases are opened before the
// file dialog, in check-only runs too, so a wrong folder is reported before files are picked.
bool TEquipmentRun::Run()
{
    if (dialogs_.Ask({"The camera/telescope imports should be \rdone AFTER importing sessions.\r\rIt is highly "
                      "recommended that you make a backup of \rthe v12 photometry files before proceeding.\r\rIf "
                      "you did not create camera/telescope groups when exporting v10 data,\ryou should exit "
                      "now.\r\rContinue?",
                      {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                      {"Yes", "No"},
                      TMsgDlgBtn::mbNo}) != TMsgDlgBtn::mbYes)
        return false;
    // Yes and No both go on; No is "do not commit": the files are read and
    // checked as in a debug run and nothing is written. Only Yes to "ON"
    // writes.
    const TMsgDlgBtn commit = dialogs_.Ask({std::string("Commit data to tables: ") + (request_.Debug ? "OFF" : "ON") + "?",
                                            {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
                                            {"Yes", "No"},
                                            TMsgDlgBtn::mbCancel});
    if (commit != TMsgDlgBtn::mbYes && commit != TMsgDlgBtn::mbNo) return false;
    // Debug wins over the answer: Yes in a debug run still only checks.
    checkOnly_ = request_.Debug || commit == TMsgDlgBtn::mbNo;

    const std::string v12 = LocalFolderPath(request_.V12Path);
    const std::string folder = v12.empty() ? v12 : rtl::IncludeTrailingPathDelimiter(v12);
    if (!openDatabases(folder)) return false;

    const std::string v10 = LocalFolderPath(request_.V10Path);
    // With no version 10 path the start folder stays empty instead of becoming a bare Equipment/
    // path.
    const std::string equipment =
        v10.empty() ? v10 : rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(v10) + "Equipment/");
    const std::vector<std::string> files = dialogs_.OpenFiles({"", equipment, texts_.Filter, true});
    if (files.empty()) return false;
    for (const std::string& file : files)
        if (!importFile(file)) return false;
    return true;
}

// Opens photometry as the main database and attaches lookups under the schema name used in the
// insert statements. Having both on one connection is what lets a single transaction cover the
// rows and the updates.
bool TEquipmentRun::openDatabases(const std::string& folder)
{
    const std::string lookups = rtl::ResolvePathCase(folder + "lookups.sdb");
    const std::string photometry = rtl::ResolvePathCase(folder + "photometry.sdb");
    // Tested first because SQLite's attach can create an absent file rather than fail.
    if (!rtl::FileExists(lookups)) {
        reporter_.ShowMessage("The lookukps database was not found in " + folder);
        return false;
    }
    if (!OpenKindDatabase(cn_, photometry, "The photometry database was not found in " + folder, reporter_,
                          busyTimeout_))
        return false;
    try {
        // The path is bound as a value, so a quote in a folder name needs no escaping.
        cn_.ExecSQL(std::string("attach database ? as ") + kLookupsSchema, {db::TValue(lookups)});
        // The count itself is not used. Reading the kind's table shows now, before any file is
        // chosen, that the attached file is a database and has that table.
        cn_.ExecSQLScalar(std::string("select count(*) from ") + kLookupsSchema +
                          (kind_ == TEquipmentKind::Cameras ? ".cameras" : ".telescopes"));
    } catch (const std::exception& e) {
        reporter_.ShowMessage("The lookups database of " + folder + " cannot be used\r" + e.what());
        return false;
    }
    return true;
}

// Parses the whole file before anything is stored. On false a message has been shown and rows may
// hold the lines before the bad one, so the caller must drop them.
bool TEquipmentRun::readRows(const std::string& file, std::vector<std::vector<db::TValue>>& rows)
{
    rtl::TStringList lines;
    try {
        lines.SetText(rtl::ReadTextFile(file));
    } catch (const std::exception& e) {
        reporter_.ShowMessage(std::string(texts_.AddFailed) + e.what());
        return false;
    }
    if (lines.Count() == 0) {
        reporter_.ShowMessage("No groups found in file");
        return false;
    }
    for (int i = 0; i < lines.Count(); ++i) {
        std::string problem;
        std::vector<db::TValue> values;
        ParseEquipmentLine(kind_, lines[i], values, problem);
        // The problem text decides here, not the return value; ParseEquipmentLine clears it at the
        // start and fills it on each failure.
        if (!problem.empty()) {
            reporter_.ShowMessage(std::string(texts_.AddFailed) + file + ", line " + std::to_string(i + 1) + ": " +
                                  problem + "\rNothing of this file was stored.");
            return false;
        }
        rows.push_back(std::move(values));
    }
    return true;
}

// Handles one group file in a fixed order: find the updates file, read and check both files, then
// write rows and updates in one transaction. Anything wrong with the files themselves shows up
// before the transaction, when there is nothing to undo.
bool TEquipmentRun::importFile(const std::string& file)
{
    const std::string updatesFile = rtl::ResolvePathCase(EquipmentUpdatesFileName(file));
    // A folder of that name is not "missing": reading it says what it is.
    if (!rtl::FileExists(updatesFile) && !rtl::DirectoryExists(updatesFile)) {
        reporter_.ShowMessage("The associated updates file (*.sql) \rcannot be found.");
        return false;
    }
    std::vector<std::vector<db::TValue>> rows;
    if (!readRows(file, rows)) return false;
    std::string updates;
    try {
        updates = rtl::ReadTextFile(updatesFile);
    } catch (const std::exception& e) {
        reporter_.ShowMessage(std::string(texts_.UpdateFailed) + e.what());  // names the file
        return false;
    }

    if (!checkOnly_) {
        // Names the stage for the error box. It changes once the rows are in, so a failing commit
        // is reported under the updates text.
        const char* failure = texts_.AddFailed;
        // The hourglass while the statements run; back before any box.
        struct TBusy {
            IImportReporter& r;
            bool on = true;
            explicit TBusy(IImportReporter& R) : r(R) { r.SetBusyCursor(true); }
            ~TBusy() { End(); }
            // May run twice, once by hand before a message box and again from the destructor; the
            // flag makes the second call do nothing.
            void End() {
                if (on) r.SetBusyCursor(false);
                on = false;
            }
        } busy(reporter_);
        try {
            cn_.StartTransaction();
            for (const std::vector<db::TValue>& row : rows) {
                // Parsing has fixed the size of each row at its kind's field count: three for
                // cameras, two for telescopes.
                if (row.size() == 3) cn_.ExecSQL(texts_.Insert, {row[0], row[1], row[2]});
                else cn_.ExecSQL(texts_.Insert, {row[0], row[1]});
            }
            failure = texts_.UpdateFailed;
            {
                // Lives in a block of its own so that it is gone before Commit, and, when an
                // exception leaves the block, before the Rollback in the outer handler.
                const TUpdatesGuard guard(cn_);
                try {
                    cn_.ExecBatch(updates);
                } catch (const std::exception& e) {
                    // Other SQL errors pass on unchanged; only a refused statement gets the added
                    // explanation.
                    if (!guard.Refused()) throw;
                    throw std::runtime_error(std::string(e.what()) +
                                             "\rAn updates file may not begin, commit or roll back a transaction, "
                                             "nor attach or detach a database.");
                }
            }
            cn_.Commit();
        } catch (const std::exception& e) {
            // Rollback can itself fail, for instance when no transaction is open any more. That
            // error is dropped so that the box shows the original cause.
            try {
                cn_.Rollback();
            } catch (const std::exception&) {
            }
            busy.End();
            reporter_.ShowMessage(failure + std::string(e.what()));
            return false;
        }
        busy.End();
    }
    // Shown once per file, in check-only runs too; the answer is not used.
    dialogs_.Ask({texts_.Done, {TMsgDlgBtn::mbOK}, {"OK"}, TMsgDlgBtn::mbOK});
    return true;
}

}  // namespace

// Only the name part is changed, then joined to its folder again. A name without "Groups" just
// gets the new extension: list.csv gives list.sql.
std::string EquipmentUpdatesFileName(const std::string& GroupFile)
{
    const std::string folder = rtl::ExtractFilePath(GroupFile);
    const std::string name = rtl::StringReplace(rtl::ExtractFileName(GroupFile), "Groups", "Updates");
    return rtl::ChangeFileExt(folder + name, ".sql");
}

// Checks blankness first, then the quoting, the number of fields and finally each value, stopping
// at the first problem. When a value fails, Values already has its full size with only the earlier
// fields filled, so use it only on true.
bool ParseEquipmentLine(TEquipmentKind Kind, std::string_view Line, std::vector<db::TValue>& Values,
                        std::string& Problem)
{
    const std::vector<TField>& fields = textsOf(Kind).Fields;
    std::vector<TRawField> raw;
    Values.clear();
    Problem.clear();
    if (rtl::Trim(Line).empty()) {
        Problem = "the line is blank";
        return false;
    }
    if (!splitLine(Line, raw, Problem)) return false;
    if (raw.size() != fields.size()) {
        Problem = std::to_string(raw.size()) + " values where the list has " + std::to_string(fields.size());
        return false;
    }
    Values.resize(raw.size());
    for (std::size_t f = 0; f < raw.size(); ++f)
        if (!fieldValue(fields[f], raw[f], Values[f], Problem)) return false;
    return true;
}

bool HandleProcessEquipment(TEquipmentKind Kind, const TEquipmentRequest& Request, IImportReporter& Reporter,
                            const TImportDialogs& Dialogs, int BusyTimeout)
{
    // The run's statements wait for another program's lock, as every run's.
    const db::TBusyWaitScope runWaits;
    // A fresh run object for each call means no connection or commit answer carries over to the
    // next import.
    TEquipmentRun run(Kind, Request, Reporter, Dialogs, BusyTimeout);
    return run.Run();
}

}  // namespace vxl
