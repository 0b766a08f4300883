#include "data/dm_vxl_sqlite.h"

#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

void Bind(db::TTable& t, db::TConnection& c, const char* name, const char* table, const char* index) {
    t.SetName(name);
    t.SetConnection(&c);
    t.SetTableName(table);
    if (*index) t.SetIndexName(index);
}

void Detail(db::TTable& t, db::TDataSource& master, const char* fields) {
    t.SetMasterSource(&master);
    t.SetMasterFields(fields);
}

void Query(db::TQuery& q, db::TConnection& c, const char* name) {
    q.SetName(name);
    q.SetConnection(&c);
}

void Source(db::TDataSource& s, const char* name, db::TDataSet* ds) {
    s.SetName(name);
    s.SetDataSet(ds);
}

}  // namespace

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
    SetOpenOrder({&fdcnxAsteroids, &fdcnxALCDEF, &fdcnxAstrometry, &fdcnxDoubleStars, &fdcnxFamilies,
                  &fdcnxSearches, &fdcnxSettings, &fdcnxGeneric, &fdcnxPhotometry});

    Bind(fdtblAsteroids, fdcnxAsteroids, "fdtblAsteroids", "mpcorb", "MPCName");
    Bind(fdtblGeneric, fdcnxAsteroids, "fdtblGeneric", "mpcorb", "");
    Bind(fdtblGeneric2, fdcnxAsteroids, "fdtblGeneric2", "mpcorb", "");
    Bind(fdtblSess, fdcnxPhotometry, "fdtblSess", "phsess", "phsessID");
    Bind(fdtblSessComps, fdcnxPhotometry, "fdtblSessComps", "phsesscomps", "phsesscompsID");
    Bind(fdtblObs, fdcnxPhotometry, "fdtblObs", "phobs", "phobsID");
    Bind(fdtblObsComps, fdcnxPhotometry, "fdtblObsComps", "phobscomps", "phobscompsID");
    Bind(fdtSetPro, fdcnxSettings, "fdtSetPro", "profiles", "Profile");
    Bind(fdtSetLast, fdcnxSettings, "fdtSetLast", "lastprofile", "MRProfile");
    Bind(fdtALMeta, fdcnxALCDEF, "fdtALMeta", "metadata", "MDID");
    Bind(fdtALMDImport, fdcnxALCDEF, "fdtALMDImport", "mdimport", "MDIID");
    Bind(fdtALCompImport, fdcnxALCDEF, "fdtALCompImport", "compstarimport", "CSID");
    Bind(fdtALLCImport, fdcnxALCDEF, "fdtALLCImport", "lcimport", "LCID");
    Bind(fdtAstHead, fdcnxAstrometry, "fdtAstHead", "headers", "HeaderID");
    Bind(fdtAstObs, fdcnxAstrometry, "fdtAstObs", "observations", "ObsHeaderID");
    Bind(fdtAstSub, fdcnxAstrometry, "fdtAstSub", "submissions", "ObsHeaderID");
    Bind(fdtDblHead, fdcnxDoubleStars, "fdtDblHead", "doubleshead", "");
    fdtDblHead.SetIndexFieldNames("RefName");
    Bind(fdtDblObs, fdcnxDoubleStars, "fdtDblObs", "doublesobs", "");
    fdtDblObs.SetIndexFieldNames("RefName");
    Bind(fdtAstFamilies, fdcnxFamilies, "fdtAstFamilies", "astfamilies", "AFName");
    Bind(fdtAstMembers, fdcnxFamilies, "fdtAstMembers", "familymembers", "FMName");

    Query(fdqAsteroids, fdcnxAsteroids, "fdqAsteroids");
    Query(fdqPhotometry, fdcnxPhotometry, "fdqPhotometry");
    Query(fdqAstrometry, fdcnxAstrometry, "fdqAstrometry");
    Query(fdqDoubles, fdcnxDoubleStars, "fdqDoubles");
    Query(fdqSearch, fdcnxSearches, "fdqSearch");
    Query(fdqSettings, fdcnxSettings, "fdqSettings");
    Query(fdqGeneric, fdcnxAsteroids, "fdqGeneric");
    fdmtblGeneric.SetName("fdmtblGeneric");

    Source(dsGeneric, "dsGeneric", &fdtblGeneric);
    Source(dsGeneric2, "dsGeneric2", &fdtblGeneric2);
    Source(dsAsteroids, "dsAsteroids", &fdtblAsteroids);
    Source(dsSessions, "dsSessions", &fdtblSess);
    Source(dsObservations, "dsObservations", &fdtblObs);
    Source(dsSessComps, "dsSessComps", &fdtblSessComps);
    Source(dsObsComps, "dsObsComps", &fdtblObsComps);
    Source(dsSetPro, "dsSetPro", &fdtSetPro);
    Source(dsSetLast, "dsSetLast", &fdtSetLast);
    Source(dsALMeta, "dsALMeta", &fdtALMeta);
    Source(dsALMDImport, "dsALMDImport", &fdtALMDImport);
    Source(dsALCompImport, "dsALCompImport", &fdtALCompImport);
    Source(dsALLCImport, "dsALLCImport", &fdtALLCImport);
    Source(dsAstHead, "dsAstHead", &fdtAstHead);
    Source(dsAstObs, "dsAstObs", &fdtAstObs);
    Source(dsAstSub, "dsAstSub", &fdtAstSub);
    Source(dsDblHead, "dsDblHead", &fdtDblHead);
    Source(dsDblObs, "dsDblObs", nullptr);
    Source(dsAstFamilies, "dsAstFamilies", &fdtAstFamilies);
    Source(dsAstMembers, "dsAstMembers", &fdtAstMembers);

    // Master-detail links: each detail's index begins with the detail fields.
    Detail(fdtblSessComps, dsSessions, "ID");
    Detail(fdtblObs, dsSessions, "ID");
    Detail(fdtblObsComps, dsObservations, "ID;ObsID");
    Detail(fdtAstObs, dsAstHead, "HeaderID");
    Detail(fdtAstSub, dsAstHead, "HeaderID");
    Detail(fdtDblObs, dsDblHead, "RefName");
    Detail(fdtAstMembers, dsAstFamilies, "Family");

    SetGeneric(&fdqGeneric, &fdtblGeneric);
    DataModuleCreate();
}

TdmVXLSQLite::~TdmVXLSQLite() {
    DBList.reset();
    CloseDBs();
}

void TdmVXLSQLite::DataModuleCreate() {
    DBList = std::make_unique<rtl::TStringList>();  // saved without byte-order mark
    std::vector<std::string> names;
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

void TdmVXLSQLite::Opentables() {
    fdtblAsteroids.SetTableName("mpcorb");
    fdtblAsteroids.SetIndexName("MPCName");
    // A detail table is opened before its master.
    OpenTablesInOrder({&fdtblObsComps, &fdtblSessComps, &fdtblObs, &fdtblSess, &fdtblGeneric, &fdtSetLast,
                       &fdtALMeta, &fdtALMDImport, &fdtALCompImport, &fdtALLCImport, &fdtAstHead, &fdtAstObs,
                       &fdtDblObs, &fdtDblHead, &fdtAstFamilies, &fdtAstMembers, &fdtblAsteroids});
}

db::TConnection* TdmVXLSQLite::GetDBConnection(std::string_view DBName) {
    for (db::TConnection* c : Connections())
        if (rtl::SameText(DatabaseBaseName(*c), DBName)) return c;
    return nullptr;
}

void TdmVXLSQLite::ChangePhotometryDB(const std::string& CDB) {
    fdcnxPhotometry.Close();
    fdcnxPhotometry.SetDatabase(CDB);
    fdcnxPhotometry.AfterConnect = nullptr;
    fdcnxPhotometry.Open();
    fdtblSess.SetIndexName("phsessID");
    OpenTablesOrRaise({&fdtblObsComps, &fdtblSessComps, &fdtblObs, &fdtblSess});
    fdtblSess.First();
}

void TdmVXLSQLite::CreateV12DBTables(TVXLDataModule* /*DM*/, const std::string& OldPath,
                                     const std::string& NewPath) {
    const std::string templates = rtl::ResolvePathCase(
        rtl::IncludeTrailingPathDelimiter(OldPath) + "Databases/EmptyDB");
    if (!rtl::DirectoryExists(templates)) return;
    const std::string target =
        rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(NewPath) + "Databases");
    if (!rtl::ForceDirectories(target))
        throw rtl::EInOutError("Cannot create folder " + target + ": " + std::strerror(errno));
    CloseDBs();
    for (const std::string& name : rtl::FindFiles(templates, "*.sdb")) {
        const std::string from = rtl::JoinPath(templates, name);
        const std::string to = rtl::JoinPath(target, name);
        errno = 0;
        if (!rtl::CopyFile(from, to, false)) {
            const int err = errno;
            throw rtl::EInOutError("Cannot copy " + from + " to " + to +
                                   (err ? std::string(": ") + std::strerror(err) : std::string()));
        }
    }
}

}  // namespace vxl
