/*
 * Sets up one connection with three catalog tables and a generic table and query, then opens the
 * three catalogs. The constructor binds from a local list, and DataModuleCreate then leads through
 * OpenDBs to OpenTables. A new catalog table needs an entry in both the constructor's list and
 * OpenTables, or it is bound but not opened.
 */
#include "data/dm_catalogs.h"

namespace vxl {

TdmCatalogs::TdmCatalogs(std::string databaseDir, TDataModuleMessage onMessage)
    : TVXLDataModule(std::move(databaseDir), std::move(onMessage), 5) {
    DescribeConnection(fdcnxCatalogs, "fdcnxCatalogs", "catalogs.sdb", 0);

    // The entries hold references to the member tables, so BindTable works on the members
    // themselves and the list can go when the constructor ends.
    struct {
        db::TTable& t;
        const char* name;
        const char* table;
        const char* index;
    } const tables[] = {{fdtDiscover, "fdtDiscover", "discover", "DISCNumber"},
                        {fdtHenden, "fdtHenden", "hendencenters", "HCRA"},
                        {fdtWDS, "fdtWDS", "wds", "WDSRA"},
                        {fdtGeneric, "fdtGeneric", "", ""}};
    for (const auto& d : tables) BindTable(d.t, fdcnxCatalogs, d.name, d.table, d.index);
    fdqGeneric.SetName("fdqGeneric");
    fdqGeneric.SetConnection(&fdcnxCatalogs);

    dsDiscover.SetName("dsDiscover");
    dsHenden.SetName("dsHenden");
    dsHenden.SetDataSet(&fdtHenden);
    dsWDS.SetName("dsWDS");
    dsWDS.SetDataSet(&fdtWDS);
    dsTGeneric.SetName("dsTGeneric");
    dsTGeneric.SetDataSet(&fdtGeneric);
    dsQGeneric.SetName("dsQGeneric");
    dsQGeneric.SetDataSet(&fdqGeneric);

    SetGeneric(&fdqGeneric, &fdtGeneric);
    DataModuleCreate();
}

TdmCatalogs::~TdmCatalogs() { CloseDBs(); }

void TdmCatalogs::DataModuleCreate() {
    RebaseConnections(nullptr);
    NullAfterConnect();
    OpenDBs();
}

void TdmCatalogs::OpenDBs() {
    // Connections open before the tables that use them, and errors are reported after both steps.
    OpenConnectionsForDBs();
    OpenTables();
    ReportOpenErrors();
}

void TdmCatalogs::OpenTables() { OpenTablesInOrder({&fdtDiscover, &fdtHenden, &fdtWDS}); }

}  // namespace vxl
