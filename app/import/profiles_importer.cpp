/*
 * Moves observer profiles and one transforms text from ini files into SQLite tables, asking its
 * questions before it changes a row. ProcessProfiles builds a TProfilesRun, whose Run opens one
 * connection with both databases on it, collects the answers, clears tables if asked, then goes
 * file by file and ends with the transforms. A profile's text passes from readText through
 * holdsProfile and PrepareProfileText to TProfileData, and storeRow saves what comes back. The
 * steps share cn_, the two folder members and a copy of the options, so the databases must be open
 * and the folders settled before importProfile runs. Writes go through TUnitOfWork, so a step that
 * throws leaves no half-written rows behind.
 */
#include "app/import/profiles_importer.h"

#include <exception>
#include <memory>
#include <vector>

#include "app/import/import_request.h"
#include "app/import/kind_database.h"
#include "app/import/run_bookkeeping.h"
#include "data/profile_data.h"
#include "foundation/global_vars.h"
#include "foundation/number_text.h"
#include "platform/db/connection.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

using ui::TMsgDlgBtn;

// The attach statement and the header statements must agree on this alias. It is spliced into the
// SQL text, so it has to stay a plain identifier.
constexpr const char* kHeadersSchema = "ast";  // astrometry.sdb, attached to the settings connection

std::string spacedSections(std::string_view text)
{
    auto lines = NewStringList();
    lines->SetText(text);
    // Changes the list in place; the profile text and the transforms text both get their spacing
    // here.
    SpaceIniSectionLines(*lines);
    return lines->Text();
}

// Whether text holds at least one section of a profile (the current names
// and the old ones), so that an empty file or a file of another kind is not
// stored as a profile of defaults named "Default".
bool holdsProfile(std::string_view text)
{
    // The old name "MPC-AES" has to be in the list because the source is tested before
    // PrepareProfileText renames it.
    static const char* const kSections[] = {"PROFILE",  "OBSERVER",   "OBSERVER-MISC", "MPC-ADES", "MPC-AES",
                                            "CHARTING", "PHOTOMETRY", "PLOTTING",      "EXPORTDIRS"};
    const auto ini = rtl::TMemIniFile::FromText(text);
    for (const std::string& section : ini->SectionNames()) {
        // A prefix test, since what follows the dash varies; the names below must match whole, so
        // "charting" counts and "CHARTING2" does not.
        if (rtl::StartsText("CATALOGS-", section)) return true;
        for (const char* name : kSections)
            if (rtl::SameText(section, name)) return true;
    }
    return false;
}

// Rolls the transaction back unless it was committed.
class TUnitOfWork {
public:
    // If StartTransaction throws, the object never comes to life and its destructor does not run,
    // so no rollback is tried for a transaction that was not begun.
    explicit TUnitOfWork(db::TConnection& cn) : cn_(cn) { cn_.StartTransaction(); }
    ~TUnitOfWork()
    {
        // This also runs after Commit and while another exception unwinds the stack. An exception
        // leaving a destructor would end the program, so a failing rollback is swallowed.
        try {
            cn_.Rollback();
        } catch (const std::exception&) {
        }
    }
    TUnitOfWork(const TUnitOfWork&) = delete;
    TUnitOfWork& operator=(const TUnitOfWork&) = delete;
    void Commit() { cn_.Commit(); }

private:
    db::TConnection& cn_;
};

// The rowid of the first row of table whose keyColumn equals key (in the
// order of the key's index), or 0.
std::int64_t findRow(db::TConnection& cn, const char* table, const char* keyColumn, const std::string& key)
{
    // Names of tables and columns cannot be bound as parameters, so table and keyColumn are
    // spliced in and must be literals from the code; the key comes from a file and is bound. With
    // the same key in rows 3 and 7 the result is 3, and a later storeRow changes that row alone.
    const std::string sql = std::string("select rowid from ") + table + " where " + keyColumn + " = ? order by " +
                            keyColumn + ", rowid limit 1";
    const db::TValue id = cn.ExecSQLScalar(sql, {db::TValue(key)});
    // SQLite numbers rows from 1 by itself, which leaves 0 free to mean "insert" in storeRow.
    return id.IsNull() ? 0 : id.AsInteger();
}

// Appends a row (rowid 0) or replaces the key and text of row rowid.
void storeRow(db::TConnection& cn, const char* table, const char* keyColumn, std::int64_t rowid,
              const std::string& key, const std::string& text)
{
    // Both branches bind the text as a blob, so a replaced row holds the same kind of value as a
    // new one. The update writes the key again as well, so its spelling follows the file imported
    // last.
    if (rowid == 0)
        cn.ExecSQL(std::string("insert into ") + table + " (" + keyColumn + ", Settings) values (?, ?)",
                   {db::TValue(key), db::TValue::Blob(text)});
    else
        cn.ExecSQL(std::string("update ") + table + " set " + keyColumn + " = ?, Settings = ? where rowid = ?",
                   {db::TValue(key), db::TValue::Blob(text), db::TValue(rowid)});
}

bool headerExists(db::TConnection& cn, const std::string& name)
{
    // A row that is found yields the constant 1, so null can mean only that no row has the name.
    return !cn.ExecSQLScalar(std::string("select 1 from ") + kHeadersSchema + ".headers where Name = ? limit 1",
                             {db::TValue(name)})
                .IsNull();
}

// Call this inside the caller's unit of work: the header then stands or falls with the profile row
// that brought it.
void addHeader(db::TConnection& cn, const std::string& name, const TMPCData& m)
{
    // One above the highest number in use: headers 1, 2 and 5 give 6, and coalesce turns the null
    // maximum of an empty table into 1.
    const std::int64_t id =
        cn.ExecSQLScalar(std::string("select coalesce(max(HeaderID), 0) + 1 from ") + kHeadersSchema + ".headers")
            .AsInteger();
    // The values are bound by position, so the column list, the question marks and the value list
    // must keep the same order and length when a column is added.
    cn.ExecSQL(std::string("insert into ") + kHeadersSchema +
                   ".headers (HeaderID, Name, UseADES, ADESFormat, ReportType, MPCCode, Observatory, Submitter, "
                   "Observers, Measurers, TelAperture, TelDesign, FRatio, TelDetector, PhotoCat, AstCat, MagBand, "
                   "Comments, MPCEmail, UserEMail) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {db::TValue(id), db::TValue(name), db::TValue::Boolean(m.UseADES),
                db::TValue(std::int64_t(Ord(m.ADESFormat))), db::TValue(std::int64_t(Ord(m.ReportType))),
                db::TValue(m.MPCCode), db::TValue(m.Observatory), db::TValue(m.Submitter), db::TValue(m.Observers),
                db::TValue(m.Measurers), db::TValue(m.Aperture), db::TValue(m.ScopeDesign), db::TValue(m.FRatio),
                db::TValue(m.Detector), db::TValue(m.PhotoCat), db::TValue(m.AstCat), db::TValue(m.MagBand),
                db::TValue(std::string()), db::TValue(m.MPCEMail), db::TValue(m.UserEMail)});
}

// The folder the profiles name for automatic saving: the configured one, or
// "AnalysisData/" of the installation when that does not exist (made, and
// then configured, unless this is a debug run).
std::string analysisFolder(bool debug)
{
    if (!VXLAnalysisDir.empty() && rtl::DirectoryExists(VXLAnalysisDir)) return VXLAnalysisDir;
    // Without an installation folder there is nothing to build a path from, so the configured
    // value goes back as it stands, even when it is empty or names no existing folder.
    if (VXLRootDir.empty()) return VXLAnalysisDir;
    const std::string dir = rtl::IncludeTrailingPathDelimiter(VXLRootDir) + "AnalysisData/";
    // The global setting changes only once the folder could be made. The path is returned in any
    // case, so a debug run builds its texts with the same folder a real run would use.
    if (!debug && rtl::ForceDirectories(dir)) VXLAnalysisDir = dir;
    return dir;
}

class TProfilesRun {
public:
    TProfilesRun(TImportEngine& engine, const TImportDialogs& dialogs)
        : engine_(engine), book_(engine.Book), reporter_(engine.Reporter()), dialogs_(dialogs),
          options_(engine.Book.Options)
    {
    }
    // Runs however Run ended, a cancelled dialog included, so the status label does not keep the
    // name of the last file.
    ~TProfilesRun()
    {
        cn_.Close();
        showStatus(std::string(IdleStatus));
    }
    TProfilesRun(const TProfilesRun&) = delete;
    TProfilesRun& operator=(const TProfilesRun&) = delete;

    bool Run();

private:
    bool ask(const std::string& text, TMsgDlgBtn yes, TMsgDlgBtn no, const std::string& yesCaption,
             const std::string& noCaption, TMsgDlgBtn byDefault)
    {
        // Any answer but yes counts as a refusal.
        return dialogs_.Ask({text, {yes, no}, {yesCaption, noCaption}, byDefault}) == yes;
    }
    // The label of the profiles box, then one run of the message queue.
    void showStatus(const std::string& text)
    {
        reporter_.SetStatus(TImportMeter::Profiles, text);
        reporter_.ProcessMessages();
    }
    // The text of a file; false, with a message beginning with what, when
    // it cannot be read.
    bool readText(const char* what, const std::string& file, std::string& text)
    {
        // On failure text keeps what it held before. The callers' what ends with a space because
        // the file name is joined straight onto it.
        try {
            text = rtl::ReadTextFile(file);
            return true;
        } catch (const std::exception& e) {
            reporter_.ShowMessage(what + file + " could not be read\r" + e.what());
            return false;
        }
    }
    bool openDatabases();
    bool emptyTables();
    // One profile file; false ends the run.
    bool importProfile(const std::string& file, int i, int n);
    bool importTransforms();

    TImportEngine& engine_;
    TRunBookkeeping& book_;
    IImportReporter& reporter_;
    const TImportDialogs& dialogs_;
    // A copy, so the run keeps the options it started with even if the bookkeeping's change while
    // messages are being processed.
    const TRunOptions options_;
    db::TConnection cn_;
    // Both folders are set by Run before the first importProfile, which writes them into the
    // profile text.
    std::string backupFolder_;
    std::string analysisDir_;
};

// A false from any step ends the run but undoes nothing committed earlier: after a failure in the
// third file, the first two profiles stay stored and the transforms are not reached.
bool TProfilesRun::Run()
{
    book_.FailedSL.Clear();
    // Cancel is the default button here, so a hasty Enter deletes nothing; the backup question
    // further down defaults to going on.
    if (options_.EmptyTables &&
        !ask("This will also empty ALL astrometry data", TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, "Continue",
             "Cancel", TMsgDlgBtn::mbCancel))
        return false;
    // A local of Run, so it ends before the destructor of TProfilesRun closes cn_, while the
    // connection is still there for it.
    const TRunSettingsScope settings(book_);
    if (!openDatabases()) return false;
    if (!rtl::DirectoryExists(engine_.V10.V10Root)) {
        reporter_.ShowMessage("The v10 directory is invalid");
        return false;
    }

    const std::vector<std::string> files =
        dialogs_.OpenFiles({"Profile Files from v10", engine_.V10.V10Root, "Ini files (*.ini)|*.ini", true});
    if (files.empty()) return false;
    if (!ask("To continue, you must specify a default directory for making database backups\reven if you will "
             "not select the AutoBackup option in the profiles.",
             TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, "Continue", "Exit", TMsgDlgBtn::mbYes))
        return false;
    const std::vector<std::string> roots = DriveRoots();
    std::string folder = roots.empty() ? std::string("/") : roots.front();
    if (!dialogs_.ChooseFolder("Folder for database backups", folder)) return false;
    backupFolder_ = rtl::IncludeTrailingPathDelimiter(folder);
    if (!options_.Debug) rtl::ForceDirectories(backupFolder_);
    // Settled once, before the loop, so that all profiles of the run name the same folder.
    analysisDir_ = analysisFolder(options_.Debug);

    if (!emptyTables()) return false;

    const int n = int(files.size());
    // i counts from 1 for the "(i/n)" label, and skipped files keep their number: of three files
    // with the second named "X_P.ini", the label shows 1/3 and then 3/3.
    for (int i = 1; i <= n; ++i) {
        if (book_.Abort) return false;
        const std::string& file = files[std::size_t(i - 1)];
        if (options_.SkipProcessed && IsProcessedFileName(file)) continue;
        if (!importProfile(file, i, n)) return false;
    }
    return importTransforms();
}

bool TProfilesRun::openDatabases()
{
    // File names are joined on directly, so V12Path must end with a path delimiter.
    const std::string folder = engine_.V12Path;
    const std::string settings = rtl::ResolvePathCase(folder + "settings.sdb");
    const std::string astrometry = rtl::ResolvePathCase(folder + "astrometry.sdb");
    const std::string settingsMissing = "The settings database was not found in " + folder;
    if (!rtl::FileExists(settings)) {
        reporter_.ShowMessage(settingsMissing);
        return false;
    }
    // Tested before the attach, because SQLite can answer a missing file by creating an empty
    // database under that name.
    if (!rtl::FileExists(astrometry)) {
        reporter_.ShowMessage("The astrometry database was not found in " + folder);
        return false;
    }
    if (!OpenKindDatabase(book_, cn_, settings, settingsMissing)) return false;
    try {
        // Attaching puts both files on one connection, so a single transaction can cover a profile
        // and its header. The path is bound, so a quote in a folder name does no harm.
        cn_.ExecSQL(std::string("attach database ? as ") + kHeadersSchema, {db::TValue(astrometry)});
        // Fails here, not half-way, when either database lacks its tables.
        cn_.ExecSQLScalar(std::string("select count(*) from ") + kHeadersSchema + ".headers");
        cn_.ExecSQLScalar("select count(*) from profiles");
        cn_.ExecSQLScalar("select count(*) from transforms");
    } catch (const std::exception& e) {
        reporter_.ShowMessage("The settings or astrometry database of " + folder + " cannot be used\r" + e.what());
        return false;
    }
    return true;
}

bool TProfilesRun::emptyTables()
{
    if (!options_.EmptyTables || options_.Debug) return true;
    // Names the step under way for the handler below: it is changed before the second batch, so an
    // error in the commit is reported with the second text.
    const char* failure = "Could not clear the Profiles, Transforms, and/or Headers table\r";
    try {
        TUnitOfWork unit(cn_);
        cn_.ExecBatch("DELETE from `profiles`; DELETE from `transforms`;");
        failure = "Could not clear the astrometry tables\r";
        cn_.ExecBatch(std::string("DELETE from ") + kHeadersSchema + ".`headers`; DELETE from " + kHeadersSchema +
                      ".`observations`; DELETE from " + kHeadersSchema + ".`submissions`;");
        unit.Commit();
    } catch (const std::exception& e) {
        reporter_.ShowMessage(failure + std::string(e.what()));
        return false;
    }
    // Giving the space back is a courtesy; the rows are gone either way.
    try {
        // SQLite refuses to vacuum inside a transaction, so this has to wait until the unit above
        // has ended.
        cn_.ExecSQL("vacuum");
        cn_.ExecSQL(std::string("vacuum ") + kHeadersSchema);
    } catch (const std::exception&) {
    }
    return true;
}

bool TProfilesRun::importProfile(const std::string& file, int i, int n)
{
    showStatus(rtl::ExtractFileBaseName(file) + "  (" + std::to_string(i) + "/" + std::to_string(n) + ")");

    std::string source;
    if (!readText("The profile file ", file, source)) return false;
    if (!holdsProfile(source)) {
        reporter_.ShowMessage("The profile file " + file +
                              " holds no profile (none of the sections of a profile); nothing of it was stored");
        return false;
    }
    std::string name;
    std::string text = PrepareProfileText(source, backupFolder_, analysisDir_, name);

    std::string headerName;
    std::string stage = "profile";
    try {
        // With "Empty" the lookup is skipped, and a debug run with "Empty" takes the same path
        // although it deleted nothing. Otherwise each file is committed before the next is looked
        // up, so a second file with the same profile name replaces the row of the first.
        const std::int64_t rowid = options_.EmptyTables ? 0 : findRow(cn_, "profiles", "ProfileName", name);
        // Stays null in a debug run, and the test further down uses that to skip storing. Being
        // local to the try block, it has rolled back before the handler opens a message, so no
        // transaction waits for the user.
        std::unique_ptr<TUnitOfWork> unit;
        if (!options_.Debug) unit = std::make_unique<TUnitOfWork>(cn_);
        // Every profile is stored in the version 12 form, a profile stored
        // before as well as a new one: the stored text must not depend on
        // whether the row was there.
        TProfileData profile;
        auto ini = rtl::TMemIniFile::FromText(text);
        profile.LoadFromText(*ini);
        if (rowid == 0) {
            // A profile stored for the first time brings its report header.
            const TMPCData header = profile.MPCData;
            // A header name of blanks counts as missing: with "   " in the profile "Default", the
            // header is named "Default".
            headerName = rtl::Trim(header.HeaderName).empty() ? name : header.HeaderName;
            // Tells the handler which step threw; it is set back right after the header, so a
            // failing storeRow or commit is reported as the profile's error.
            stage = "header";
            // A header that already has the name is left untouched, so several profiles can share
            // one. The lookup runs in a debug run too, where it can still show a database error.
            if (!headerExists(cn_, headerName) && !options_.Debug) addHeader(cn_, headerName, header);
            stage = "profile";
        }
        // Returning here leaves the unit uncommitted, so a header added just above is rolled back
        // as well.
        if (!profile.WriteToText(*ini)) return false;
        // From here on text is what TProfileData wrote back, no longer the prepared text.
        text = ini->Text();
        if (unit) {
            storeRow(cn_, "profiles", "ProfileName", rowid, name, text);
            unit->Commit();
        }
    } catch (const std::exception& e) {
        // SQLite's own words say what went wrong (a read-only database, a
        // full disk).
        if (stage == "header") {
            reporter_.ShowMessage("Error adding astrometry header: " + headerName + "\r" + e.what());
        } else {
            book_.AddFailure(file + std::string(FailErrorAdding) + name, "", e.what());
            reporter_.ShowMessage("Error adding " + name + "\r" + e.what());
        }
        return false;
    }
    return true;
}

bool TProfilesRun::importTransforms()
{
    // V10Registry must end with a path delimiter, as the relative path is joined on directly.
    const std::string file = rtl::ResolvePathCase(engine_.V10.V10Registry + "Common/Transforms.Ini");
    std::string text;
    if (!readText("The transforms file ", file, text)) return false;
    const std::string setName = TransformsSetName(text);
    if (setName.empty()) {
        reporter_.ShowMessage("The transforms file " + file + " names no set (no SetName key); it was not stored");
        return false;
    }
    text = spacedSections(text);
    showStatus("Common Transforms");
    // A debug run gets this far, so an unreadable file or a missing set name still shows up, and
    // then goes straight to the closing message.
    if (!options_.Debug) {
        try {
            TUnitOfWork unit(cn_);
            const std::int64_t rowid = options_.EmptyTables ? 0 : findRow(cn_, "transforms", "Name", setName);
            storeRow(cn_, "transforms", "Name", rowid, setName, text);
            unit.Commit();
        } catch (const std::exception& e) {
            reporter_.ShowMessage("Error adding transforms under " + setName + "\r" + e.what());
            return false;
        }
    }
    reporter_.ShowMessage(std::string(ProfilesImportedMsg));
    return true;
}

}  // namespace

std::string TransformsSetName(std::string_view Text)
{
    rtl::TStringList lines;
    lines.SetText(Text);
    for (const std::string& line : lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The line is cut at its first '=' and both sides are trimmed: " setname = A=B " gives
        // "A=B". The first matching line decides even when its value is blank, and the caller then
        // treats the set as unnamed.
        if (rtl::SameText(rtl::Trim(std::string_view(line).substr(0, eq)), "SetName"))
            return rtl::Trim(std::string_view(line).substr(eq + 1));
    }
    return {};
}

std::string PrepareProfileText(std::string_view Text, const std::string& BackupFolder, const std::string& AnalysisDir,
                               std::string& Name)
{
    auto ini = rtl::TMemIniFile::FromText(Text);
    // Both paths replace whatever the source text held under these keys.
    ini->WriteString("OBSERVER-MISC", "AutoBackupPath", BackupFolder);
    ini->WriteString("OBSERVER-MISC", "AutoSaveDataDir", AnalysisDir);
    Name = rtl::Trim(ini->ReadString("PROFILE", "ProfileName", "Default"));
    // The default passed to ReadString covers a missing key; this covers a key whose value is
    // blank, as in "ProfileName=   ".
    if (Name.empty()) Name = "Default";
    // The replacement runs over the whole text, keys and values included, and comes after the ini
    // object has been written to and read.
    return spacedSections(rtl::StringReplace(ini->Text(), "MPC-AES", "MPC-ADES"));
}

bool ProcessProfiles(TImportEngine& Engine, const TImportDialogs& Dialogs)
{
    TProfilesRun run(Engine, Dialogs);
    // The result is settled before run is destroyed, so the connection is closed and the label
    // reset by the time the caller sees it.
    return run.Run();
}

}  // namespace vxl
