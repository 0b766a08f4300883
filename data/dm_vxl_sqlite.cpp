/*
 * Manages nine database connections and the tables, queries and data sources that run on them. The
 * constructor describes connections, binds datasets, links details to masters and then calls
 * DataModuleCreate, which fills DBList and opens everything through OpenDBs and Opentables.
 * Afterwards GetDBConnection finds a connection by database name, and ChangePhotometryDB moves the
 * photometry tables to another file. CreateV12DBTables copies template database files between two
 * installation folders and leaves the module's databases closed.
 */
#include "data/dm_vxl_sqlite.h"

#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl {

TdmVXLSQLite::TdmVXLSQLite(std::string databaseDir, TDataModuleMessage onMessage)
    : TVXLDataModule(std::move(databaseDir), std::move(onMessage), 10) {
    // Connections, in description order (which is the order of DBList).
    DescribeConnection(fdcnxAsteroids, "fdcnxAsteroids", "asteroids.sdb", 10000);
    DescribeConnection(fdcnxPhotometry, "fdcnxPhotometry", "photometry.sdb", 0);
    DescribeConnection(fdcnxALCDEF, "fdcnxALCDEF", "alcdef.sdb", 0);
    DescribeConnection(fdcnxAstrometry, "fdcnxAstrometry", "astrometry.sdb", 0);
    DescribeConnection(fdcnxDoubleStars, "fdcnxDoubleStars", "doublestars.sdb", 10000);
    DescribeConnection(fdcnxFamilies, "fdcnxFamilies", "families.sdb", 0);
    DescribeConnection(fdcnxSearches, "fdcnxSearches", "searches.sdb", 10000);
    DescribeConnection(fdcnxSettings, "fdcnxSettings", "settings.sdb", 0);
    DescribeConnection(fdcnxGeneric, "fdcnxGeneric", "", 10000);
    // The open order is separate from the description order: photometry is described second but
    // opened last, while DBList still lists it by description.
    SetOpenOrder({&fdcnxAsteroids, &fdcnxALCDEF, &fdcnxAstrometry, &fdcnxDoubleStars, &fdcnxFamilies,
                  &fdcnxSearches, &fdcnxSettings, &fdcnxGeneric, &fdcnxPhotometry});

    BindTable(fdtblAsteroids, fdcnxAsteroids, "fdtblAsteroids", "mpcorb", "MPCName");
    BindTable(fdtblGeneric, fdcnxAsteroids, "fdtblGeneric", "mpcorb", "");
    BindTable(fdtblGeneric2, fdcnxAsteroids, "fdtblGeneric2", "mpcorb", "");
    BindTable(fdtblSess, fdcnxPhotometry, "fdtblSess", "phsess", "phsessID");
    BindTable(fdtblSessComps, fdcnxPhotometry, "fdtblSessComps", "phsesscomps", "phsesscompsID");
    BindTable(fdtblObs, fdcnxPhotometry, "fdtblObs", "phobs", "phobsID");
    BindTable(fdtblObsComps, fdcnxPhotometry, "fdtblObsComps", "phobscomps", "phobscompsID");
    BindTable(fdtSetPro, fdcnxSettings, "fdtSetPro", "profiles", "Profile");
    BindTable(fdtSetLast, fdcnxSettings, "fdtSetLast", "lastprofile", "MRProfile");
    BindTable(fdtALMeta, fdcnxALCDEF, "fdtALMeta", "metadata", "MDID");
    BindTable(fdtALMDImport, fdcnxALCDEF, "fdtALMDImport", "mdimport", "MDIID");
    BindTable(fdtALCompImport, fdcnxALCDEF, "fdtALCompImport", "compstarimport", "CSID");
    BindTable(fdtALLCImport, fdcnxALCDEF, "fdtALLCImport", "lcimport", "LCID");
    BindTable(fdtAstHead, fdcnxAstrometry, "fdtAstHead", "headers", "HeaderID");
    BindTable(fdtAstObs, fdcnxAstrometry, "fdtAstObs", "observations", "ObsHeaderID");
    BindTable(fdtAstSub, fdcnxAstrometry, "fdtAstSub", "submissions", "SubHeaderID");
    BindTable(fdtDblHead, fdcnxDoubleStars, "fdtDblHead", "doubleshead", "");
    // The order is set by field rather than by a named index. fdtDblObs gets the same order below
    // because its link to dsDblHead matches on RefName.
    fdtDblHead.SetIndexFieldNames("RefName");
    BindTable(fdtDblObs, fdcnxDoubleStars, "fdtDblObs", "doublesobs", "");
    fdtDblObs.SetIndexFieldNames("RefName");
    BindTable(fdtAstFamilies, fdcnxFamilies, "fdtAstFamilies", "astfamilies", "AFName");
    BindTable(fdtAstMembers, fdcnxFamilies, "fdtAstMembers", "familymembers", "FMName");

    BindQuery(fdqAsteroids, fdcnxAsteroids, "fdqAsteroids");
    BindQuery(fdqPhotometry, fdcnxPhotometry, "fdqPhotometry");
    BindQuery(fdqAstrometry, fdcnxAstrometry, "fdqAstrometry");
    BindQuery(fdqDoubles, fdcnxDoubleStars, "fdqDoubles");
    BindQuery(fdqSearch, fdcnxSearches, "fdqSearch");
    BindQuery(fdqSettings, fdcnxSettings, "fdqSettings");
    // Runs on the asteroids connection, like fdtblGeneric, and not on fdcnxGeneric.
    BindQuery(fdqGeneric, fdcnxAsteroids, "fdqGeneric");
    fdmtblGeneric.SetName("fdmtblGeneric");

    BindSource(dsGeneric, "dsGeneric", &fdtblGeneric);
    BindSource(dsGeneric2, "dsGeneric2", &fdtblGeneric2);
    BindSource(dsAsteroids, "dsAsteroids", &fdtblAsteroids);
    BindSource(dsSessions, "dsSessions", &fdtblSess);
    BindSource(dsObservations, "dsObservations", &fdtblObs);
    BindSource(dsSessComps, "dsSessComps", &fdtblSessComps);
    BindSource(dsObsComps, "dsObsComps", &fdtblObsComps);
    BindSource(dsSetPro, "dsSetPro", &fdtSetPro);
    BindSource(dsSetLast, "dsSetLast", &fdtSetLast);
    BindSource(dsALMeta, "dsALMeta", &fdtALMeta);
    BindSource(dsALMDImport, "dsALMDImport", &fdtALMDImport);
    BindSource(dsALCompImport, "dsALCompImport", &fdtALCompImport);
    BindSource(dsALLCImport, "dsALLCImport", &fdtALLCImport);
    BindSource(dsAstHead, "dsAstHead", &fdtAstHead);
    BindSource(dsAstObs, "dsAstObs", &fdtAstObs);
    BindSource(dsAstSub, "dsAstSub", &fdtAstSub);
    BindSource(dsDblHead, "dsDblHead", &fdtDblHead);
    // This source starts with no dataset, although fdtDblObs itself is bound above and follows
    // dsDblHead as a detail.
    BindSource(dsDblObs, "dsDblObs", nullptr);
    BindSource(dsAstFamilies, "dsAstFamilies", &fdtAstFamilies);
    BindSource(dsAstMembers, "dsAstMembers", &fdtAstMembers);

    // Master-detail links: each detail's index begins with the detail fields.
    BindDetail(fdtblSessComps, dsSessions, "ID");
    BindDetail(fdtblObs, dsSessions, "ID");
    // Third level of the chain from session to observation to comparison measurement. With session
    // ID 12 and ObsID 4 current, the rows are limited to the pair 12 and 4.
    BindDetail(fdtblObsComps, dsObservations, "ID;ObsID");
    BindDetail(fdtAstObs, dsAstHead, "HeaderID");
    BindDetail(fdtAstSub, dsAstHead, "HeaderID");
    BindDetail(fdtDblObs, dsDblHead, "RefName");
    BindDetail(fdtAstMembers, dsAstFamilies, "Family");

    SetGeneric(&fdqGeneric, &fdtblGeneric);
    DataModuleCreate();
}

// CloseDBs needs the connection and table members, which no longer exist once the base destructor
// starts.
TdmVXLSQLite::~TdmVXLSQLite() {
    DBList.reset();
    CloseDBs();
}

void TdmVXLSQLite::DataModuleCreate() {
    DBList = std::make_unique<rtl::TStringList>();  // saved without byte-order mark
    std::vector<std::string> names;
    // Collects the connection names in the vector, which are then moved into DBList; the vector's
    // strings are not used again.
    RebaseConnections(&names);
    for (std::string& n : names) DBList->Add(std::move(n));
    NullAfterConnect();
    OpenDBs();
}

void TdmVXLSQLite::OpenDBs() {
    OpenConnectionsForDBs();
    Opentables();
    ReportOpenErrors();
}

// fdtblGeneric2, fdtSetPro and fdtAstSub are bound in the constructor but are not in this list, so
// they stay closed until other code opens them.
void TdmVXLSQLite::Opentables() {
    // Table and index are set again on each call, so fdtblAsteroids returns to mpcorb in MPCName
    // order even if it was pointed elsewhere in between.
    fdtblAsteroids.SetTableName("mpcorb");
    fdtblAsteroids.SetIndexName("MPCName");
    // A detail table is opened before its master.
    OpenTablesInOrder({&fdtblObsComps, &fdtblSessComps, &fdtblObs, &fdtblSess, &fdtblGeneric, &fdtSetLast,
                       &fdtALMeta, &fdtALMDImport, &fdtALCompImport, &fdtALLCImport, &fdtAstHead, &fdtAstObs,
                       &fdtDblObs, &fdtDblHead, &fdtAstFamilies, &fdtAstMembers, &fdtblAsteroids});
}

// Compares without regard to case, so "PHOTOMETRY" finds "photometry". The first match in
// Connections() wins and null means no match, so callers must test the result. The module keeps
// ownership of the connection.
db::TConnection* TdmVXLSQLite::GetDBConnection(std::string_view DBName) {
    for (db::TConnection* c : Connections())
        if (rtl::SameText(DatabaseBaseName(*c), DBName)) return c;
    return nullptr;
}

// Switches the photometry connection to the file CDB. The old path is not kept: if opening raises,
// the connection stays set to CDB, and going back takes another call with the old path.
void TdmVXLSQLite::ChangePhotometryDB(const std::string& CDB) {
    fdcnxPhotometry.Close();
    fdcnxPhotometry.SetDatabase(CDB);
    fdcnxPhotometry.AfterConnect = nullptr;
    fdcnxPhotometry.Open();
    // Restores the session index in case it was changed, so that First below lands on the first
    // session in phsessID order.
    fdtblSess.SetIndexName("phsessID");
    // Details open before their masters, with the sessions last. A failure raises here and First
    // is not reached.
    OpenTablesOrRaise({&fdtblObsComps, &fdtblSessComps, &fdtblObs, &fdtblSess});
    fdtblSess.First();
}

// Copies the *.sdb files of OldPath's Databases/EmptyDB into NewPath's Databases folder; no table
// is created by SQL, and the module argument is ignored. With or without a trailing delimiter, an
// OldPath of /old gives /old/Databases/EmptyDB.
void TdmVXLSQLite::CreateV12DBTables(TVXLDataModule* /*DM*/, const std::string& OldPath,
                                     const std::string& NewPath) {
    const std::string templates = rtl::ResolvePathCase(
        rtl::IncludeTrailingPathDelimiter(OldPath) + "Databases/EmptyDB");
    // A missing template folder is not an error: the call ends before anything is created or
    // closed.
    if (!rtl::DirectoryExists(templates)) return;
    const std::string target =
        rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(NewPath) + "Databases");
    if (!rtl::ForceDirectories(target))
        throw rtl::EInOutError("Cannot create folder " + target + ": " + std::strerror(errno));
    // Closed before copying, since a target may be a file this module has open. Nothing here opens
    // them again, so a caller that goes on using the module has to call OpenDBs.
    CloseDBs();
    for (const std::string& name : rtl::FindFiles(templates, "*.sdb")) {
        const std::string from = rtl::JoinPath(templates, name);
        const std::string to = rtl::JoinPath(target, name);
        // Cleared first because a successful call need not reset errno, and an old value would put
        // a false reason in the message.
        errno = 0;
        if (!rtl::CopyFile(from, to, false)) {
            // Saved at once, as building the message may change errno. When it is 0 the message
            // ends without a reason. The first failure stops the loop, and files already copied
            // remain.
            const int err = errno;
            throw rtl::EInOutError("Cannot copy " + from + " to " + to +
                                   (err ? std::string(": ") + std::strerror(err) : std::string()));
        }
    }
}

}  // namespace vxl
