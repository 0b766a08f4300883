#pragma once
// TdmVXLSQLite: the main database module. It owns the connections to the
// asteroids, photometry, lightcurve archive, astrometry, double-star,
// asteroid-family, searches and settings databases of the installation's
// database folder, plus a generic connection to a private temporary
// database, and the tables, queries and data sources the program reads and
// writes them through.
//
// Creating the module moves every connection onto the database folder,
// opens the connections (limit of 10 attached databases each) and opens its
// tables; what cannot be opened is reported (see TVXLDataModule) and the
// rest is opened all the same.
#include <memory>
#include <string>
#include <string_view>

#include "data/data_module.h"
#include "platform/db/backup.h"
#include "platform/db/dataset.h"
#include "platform/db/mem_table.h"
#include "platform/rtl/string_list.h"

namespace vxl {

class TdmVXLSQLite : public TVXLDataModule {
public:
    // databaseDir: the installation's database folder; onMessage shows what
    // could not be opened.
    explicit TdmVXLSQLite(std::string databaseDir, TDataModuleMessage onMessage = {});
    ~TdmVXLSQLite();

    // --- connections, in description order
    db::TConnection fdcnxAsteroids;
    db::TConnection fdcnxPhotometry;
    db::TConnection fdcnxALCDEF;
    db::TConnection fdcnxAstrometry;
    db::TConnection fdcnxDoubleStars;
    db::TConnection fdcnxFamilies;
    db::TConnection fdcnxSearches;
    db::TConnection fdcnxSettings;
    db::TConnection fdcnxGeneric;

    // --- tables
    db::TTable fdtblAsteroids;   // "mpcorb", index "MPCName"
    db::TTable fdtblGeneric;     // "mpcorb" until a user re-points it
    db::TTable fdtblGeneric2;    // "mpcorb", stays closed
    db::TTable fdtblSess;        // "phsess", index "phsessID"
    db::TTable fdtblSessComps;   // "phsesscomps", detail of dsSessions by ID
    db::TTable fdtblObs;         // "phobs", detail of dsSessions by ID
    db::TTable fdtblObsComps;    // "phobscomps", detail of dsObservations by ID;ObsID
    db::TTable fdtSetPro;        // "profiles", stays closed
    db::TTable fdtSetLast;       // "lastprofile"
    db::TTable fdtALMeta;        // "metadata"
    db::TTable fdtALMDImport;    // "mdimport"
    db::TTable fdtALCompImport;  // "compstarimport"
    db::TTable fdtALLCImport;    // "lcimport"
    db::TTable fdtAstHead;       // "headers"
    db::TTable fdtAstObs;        // "observations", detail of dsAstHead by HeaderID
    db::TTable fdtAstSub;        // "submissions", detail of dsAstHead, stays closed
    db::TTable fdtDblHead;       // "doubleshead", ordered by RefName
    db::TTable fdtDblObs;        // "doublesobs", ordered by RefName, detail of dsDblHead
    db::TTable fdtAstFamilies;   // "astfamilies"
    db::TTable fdtAstMembers;    // "familymembers", detail of dsAstFamilies by Family

    // --- queries (none is opened by the module)
    db::TQuery fdqAsteroids;
    db::TQuery fdqPhotometry;
    db::TQuery fdqAstrometry;
    db::TQuery fdqDoubles;
    db::TQuery fdqSearch;
    db::TQuery fdqSettings;
    db::TQuery fdqGeneric;  // asteroids at first

    // --- in-memory table and online backups (nothing in the program uses them)
    db::TMemTable fdmtblGeneric;
    db::TDatabaseBackup fdbuGeneric;
    db::TDatabaseBackup bkupSQLite;

    // --- data sources
    db::TDataSource dsGeneric;
    db::TDataSource dsGeneric2;
    db::TDataSource dsAsteroids;
    db::TDataSource dsSessions;
    db::TDataSource dsObservations;
    db::TDataSource dsSessComps;
    db::TDataSource dsObsComps;
    db::TDataSource dsSetPro;
    db::TDataSource dsSetLast;
    db::TDataSource dsALMeta;
    db::TDataSource dsALMDImport;
    db::TDataSource dsALCompImport;
    db::TDataSource dsALLCImport;
    db::TDataSource dsAstHead;
    db::TDataSource dsAstObs;
    db::TDataSource dsAstSub;
    db::TDataSource dsDblHead;
    db::TDataSource dsDblObs;  // bound to no dataset
    db::TDataSource dsAstFamilies;
    db::TDataSource dsAstMembers;

    // Base names of the module's database files in description order:
    // "asteroids" ... "settings" (the generic connection has no file).
    std::unique_ptr<rtl::TStringList> DBList;

    // Closes every connection, clears the after-connect notifications,
    // opens the connections, sets the attached-database limit and opens the
    // tables (Opentables).
    void OpenDBs();
    // Opens the tables: "phobscomps", "phsesscomps", "phobs", "phsess", the
    // generic table, "lastprofile", "metadata", "mdimport",
    // "compstarimport", "lcimport", "headers", "observations", "doublesobs",
    // "doubleshead", "astfamilies", "familymembers", and last "mpcorb" in
    // fdtblAsteroids with index "MPCName".
    void Opentables();

    // The first connection whose database base name equals DBName without
    // regard to case ("photometry" finds fdcnxPhotometry; "" finds the
    // generic connection, which has no file); nullptr when none does.
    db::TConnection* GetDBConnection(std::string_view DBName);

    // Reopens fdcnxPhotometry on the file CDB (a full path) and reopens the
    // four photometry tables, the sessions on their first row. A table that
    // cannot be opened does not keep the others closed; the failures are
    // raised together as one EDatabaseError.
    void ChangePhotometryDB(const std::string& CDB);

    // Copies the template databases ("*.sdb" of Databases/EmptyDB under the
    // installation root OldPath) into Databases under the installation root
    // NewPath, replacing files of the same name. Nothing happens when the
    // template folder does not exist; otherwise the module's connections are
    // closed and stay closed. A copy that fails raises rtl::EInOutError with
    // the system's message; the files copied before it stay. DM is not used.
    void CreateV12DBTables(TVXLDataModule* DM, const std::string& OldPath, const std::string& NewPath);

private:
    void DataModuleCreate();
};

}  // namespace vxl
