#pragma once
// TdmAAVSO: the AAVSO report database "aavso.sdb" of the installation's
// database folder: report headers with their comparison stars, observations
// with their comparison-star measurements, the report form's lookup lists
// and the extended-format reports. The connection has a limit of 10
// attached databases.
#include <string>

#include "data/data_module.h"
#include "platform/db/backup.h"
#include "platform/db/dataset.h"

namespace vxl {

class TdmAAVSO : public TVXLDataModule {
public:
    explicit TdmAAVSO(std::string databaseDir, TDataModuleMessage onMessage = {});
    ~TdmAAVSO();

    db::TConnection fdcnxAAVSO;

    db::TTable fdtAAHead;       // "aavso_header", index "HeaderID"
    db::TTable fdtAAHeadComps;  // "aavso_headercomps", detail of dsAAHead by ID
    db::TTable fdtAAObs;        // "aavso_obs", detail of dsAAHead by ID
    db::TTable fdtAAObsComps;   // "aavso_obscomps", detail of dsAAObs by ID;ObsID
    db::TTable fdtAABin;        // "aavso_bin_lookup"
    db::TTable fdtAADType;      // "aavso_datetype_lookup"
    db::TTable fdtAAFilter;     // "aavso_filter_lookup"
    db::TTable fdtAAXOPH;       // "aavso_xop_header"
    db::TTable fdtAAXOPO;       // "aavso_xop_obs", detail of dsAAAXOPH by HeaderID
    db::TTable fdtGeneric;      // no table until a user sets one
    db::TTable fdtGeneric2;
    db::TQuery fdqGeneric;
    db::TDatabaseBackup bkupAAVSO;  // nothing in the program runs it

    db::TDataSource dsAAHead;
    db::TDataSource dsAAHeadComps;
    db::TDataSource dsAAObs;
    db::TDataSource dsAAObsComps;
    db::TDataSource dsAABin;
    db::TDataSource dsAADType;
    db::TDataSource dsAAFilter;
    db::TDataSource dsAAAXOPH;
    db::TDataSource dsAAXOPO;
    db::TDataSource dsTGeneric;
    db::TDataSource dsQGeneric;
    db::TDataSource dsGeneric2;

    // Public field nothing in the program sets or reads.
    std::string DBPath;

    void OpenDBs();
    // Opens "aavso_obscomps", "aavso_headercomps", "aavso_header",
    // "aavso_obs", the three lookup lists, "aavso_xop_header" and
    // "aavso_xop_obs"; the generic tables stay closed.
    void OpenTables();

    // Reopens fdcnxAAVSO on the file DBN (a full path) and reopens the header
    // and observation tables, the headers on their first row. A table that
    // cannot be opened does not keep the others closed; the failures are
    // raised together as one EDatabaseError.
    void ChangeAAVSODB(const std::string& DBN);

private:
    void DataModuleCreate();
};

}  // namespace vxl
