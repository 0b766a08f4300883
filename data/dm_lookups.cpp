/*
 * Sets up one connection with six lookup tables, a generic table and a generic query, and gives
 * each of these a data source. The constructor takes table and source together from one list, then
 * DataModuleCreate opens the connection and the six lookups through OpenDBs. The generic table is
 * bound in the same loop but left out of OpenTables.
 */
#include "data/dm_lookups.h"

namespace vxl {

TdmLookups::TdmLookups(std::string databaseDir, TDataModuleMessage onMessage)
    : TVXLDataModule(std::move(databaseDir), std::move(onMessage), 5) {
    DescribeConnection(fdcnxLookkups, "fdcnxLookkups", "lookups.sdb", 0);

    struct {
        db::TTable& t;
        const char* name;
        const char* table;
        const char* index;
        db::TDataSource& ds;
        const char* dsName;
    } const tables[] = {{fdtLUTel, "fdtLUTel", "telescopes", "TELU", dsLUTel, "dsLUTel"},
                        {fdtLUCam, "fdtLUCam", "cameras", "CAMCamera", dsLUCam, "dsLUCam"},
                        {fdtLUCI, "fdtLUCI", "ciband_lookup", "CISortOrder", dsLUCI, "dsLUCI"},
                        {fdtLUFilter, "fdtLUFilter", "filter_lookup", "FILSortOrder", dsLUFilter, "dsLUFilter"},
                        {fdtLUFLUnits, "fdtLUFLUnits", "flunits_Lookup", "FLUnits", dsLUFLUnits, "dsLUFLUnits"},
                        {fdtLUBand, "fdtLUBand", "magband_lookup", "MBSortOrder", dfLUBand, "dfLUBand"},
                        {fdtGeneric, "fdtGeneric", "", "", dsTGeneric, "dsTGeneric"}};
    // The entries are const, but their reference members still give write access to the tables and
    // sources, which is what lets this loop set them up.
    for (const auto& d : tables) {
        BindTable(d.t, fdcnxLookkups, d.name, d.table, d.index);
        d.ds.SetName(d.dsName);
        d.ds.SetDataSet(&d.t);
    }
    fdqGeneric.SetName("fdqGeneric");
    fdqGeneric.SetConnection(&fdcnxLookkups);
    dsQGeneric.SetName("dsQGeneric");
    dsQGeneric.SetDataSet(&fdqGeneric);

    SetGeneric(&fdqGeneric, &fdtGeneric);
    // Opening starts here, so it follows the last binding.
    DataModuleCreate();
}

void TdmLookups::DataModuleCreate() {
    // No name list is wanted here, hence the null; TdmVXLSQLite passes a vector and keeps the
    // names.
    RebaseConnections(nullptr);
    NullAfterConnect();
    OpenDBs();
}

void TdmLookups::OpenDBs() {
    OpenConnectionsForDBs();
    OpenTables();
    ReportOpenErrors();
}

void TdmLookups::OpenTables() {
    OpenTablesInOrder({&fdtLUTel, &fdtLUCam, &fdtLUCI, &fdtLUFilter, &fdtLUFLUnits, &fdtLUBand});
}

}  // namespace vxl
