#pragma once
// TdmLookups: the equipment and band lookups database "lookups.sdb" of the
// installation's database folder (telescopes, cameras, colour-index bands,
// filters, focal-length units, magnitude bands, and the star-catalog list
// the main window reads through the generic query). The connection has a
// limit of 5 attached databases and closes when the module is destroyed.
#include <string>

#include "data/data_module.h"
#include "platform/db/dataset.h"

namespace vxl {

class TdmLookups : public TVXLDataModule {
public:
    explicit TdmLookups(std::string databaseDir, TDataModuleMessage onMessage = {});

    // Named as the module describes it.
    db::TConnection fdcnxLookkups;

    db::TTable fdtLUTel;      // "telescopes", index "TELU"
    db::TTable fdtLUCam;      // "cameras", index "CAMCamera"
    db::TTable fdtLUCI;       // "ciband_lookup", index "CISortOrder"
    db::TTable fdtLUFilter;   // "filter_lookup", index "FILSortOrder"
    db::TTable fdtLUFLUnits;  // "flunits_Lookup", index "FLUnits"
    db::TTable fdtLUBand;     // "magband_lookup", index "MBSortOrder"
    db::TTable fdtGeneric;    // no table until a user sets one
    db::TQuery fdqGeneric;

    db::TDataSource dsLUTel;
    db::TDataSource dsLUCam;
    db::TDataSource dsLUCI;
    db::TDataSource dsLUFilter;
    db::TDataSource dsLUFLUnits;
    db::TDataSource dfLUBand;  // magnitude bands
    db::TDataSource dsTGeneric;
    db::TDataSource dsQGeneric;

    // Public field nothing in the program sets or reads.
    std::string DBPath;

    void OpenDBs();
    // Opens "telescopes", "cameras", "ciband_lookup", "filter_lookup",
    // "flunits_Lookup" and "magband_lookup".
    void OpenTables();

private:
    void DataModuleCreate();
};

}  // namespace vxl
