#pragma once
// TdmCatalogs: the star and object catalogs database "catalogs.sdb" of the
// installation's database folder. Its generic query is the one the chart
// builders' database catalog readers and the observer profile run on. The
// connection has a limit of 5 attached databases.
#include <string>

#include "data/data_module.h"
#include "platform/db/dataset.h"

namespace vxl {

class TdmCatalogs : public TVXLDataModule {
public:
    explicit TdmCatalogs(std::string databaseDir, TDataModuleMessage onMessage = {});
    ~TdmCatalogs();

    db::TConnection fdcnxCatalogs;

    db::TTable fdtDiscover;  // "discover", index "DISCNumber"
    db::TTable fdtHenden;    // "hendencenters", index "HCRA"
    db::TTable fdtWDS;       // "wds", index "WDSRA"
    db::TTable fdtGeneric;   // no table until a user sets one
    db::TQuery fdqGeneric;

    db::TDataSource dsDiscover;  // bound to no dataset
    db::TDataSource dsHenden;
    db::TDataSource dsWDS;
    db::TDataSource dsTGeneric;
    db::TDataSource dsQGeneric;

    // Public field nothing in the program sets or reads.
    std::string DBPath;

    void OpenDBs();
    // Opens "discover", "hendencenters" and "wds".
    void OpenTables();

private:
    void DataModuleCreate();
};

}  // namespace vxl
