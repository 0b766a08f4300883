/*
 * Wires one database connection to its tables, query and data sources, links detail tables to
 * their masters, and opens everything except the generic datasets. The constructor does all the
 * binding first and calls DataModuleCreate last, which runs OpenDBs and through it OpenTables.
 * ChangeAAVSODB later moves the same connection and the four report tables to another file, so the
 * bindings made here stay in use.
 */
#include "data/dm_aavso.h"

namespace vxl {

TdmAAVSO::TdmAAVSO(std::string databaseDir, TDataModuleMessage onMessage)
    : TVXLDataModule(std::move(databaseDir), std::move(onMessage), 10) {
    DescribeConnection(fdcnxAAVSO, "fdcnxAAVSO", "aavso.sdb", 0);

    BindTable(fdtAAHead, fdcnxAAVSO, "fdtAAHead", "aavso_header", "HeaderID");
    BindTable(fdtAAHeadComps, fdcnxAAVSO, "fdtAAHeadComps", "aavso_headercomps", "AAHCHeaderID");
    BindTable(fdtAAObs, fdcnxAAVSO, "fdtAAObs", "aavso_obs", "ObsHeaderID");
    BindTable(fdtAAObsComps, fdcnxAAVSO, "fdtAAObsComps", "aavso_obscomps", "AAOCHeaderID");
    BindTable(fdtAABin, fdcnxAAVSO, "fdtAABin", "aavso_bin_lookup", "BinLU");
    BindTable(fdtAADType, fdcnxAAVSO, "fdtAADType", "aavso_datetype_lookup", "XOPLUFlag");
    BindTable(fdtAAFilter, fdcnxAAVSO, "fdtAAFilter", "aavso_filter_lookup", "AAVSOFilterLU");
    BindTable(fdtAAXOPH, fdcnxAAVSO, "fdtAAXOPH", "aavso_xop_header", "XOPHeaderID");
    BindTable(fdtAAXOPO, fdcnxAAVSO, "fdtAAXOPO", "aavso_xop_obs", "XOPHeaderIDObs");
    BindTable(fdtGeneric, fdcnxAAVSO, "fdtGeneric", "", "");
    BindTable(fdtGeneric2, fdcnxAAVSO, "fdtGeneric2", "", "");
    fdqGeneric.SetName("fdqGeneric");
    fdqGeneric.SetConnection(&fdcnxAAVSO);

    BindSource(dsAAHead, "dsAAHead", &fdtAAHead);
    BindSource(dsAAHeadComps, "dsAAHeadComps", &fdtAAHeadComps);
    BindSource(dsAAObs, "dsAAObs", &fdtAAObs);
    BindSource(dsAAObsComps, "dsAAObsComps", &fdtAAObsComps);
    BindSource(dsAABin, "dsAABin", &fdtAABin);
    BindSource(dsAADType, "dsAADType", &fdtAADType);
    BindSource(dsAAFilter, "dsAAFilter", &fdtAAFilter);
    BindSource(dsAAAXOPH, "dsAAAXOPH", &fdtAAXOPH);
    BindSource(dsAAXOPO, "dsAAXOPO", &fdtAAXOPO);
    BindSource(dsTGeneric, "dsTGeneric", &fdtGeneric);
    BindSource(dsQGeneric, "dsQGeneric", &fdqGeneric);
    BindSource(dsGeneric2, "dsGeneric2", &fdtGeneric2);

    fdtAAHeadComps.SetMasterSource(&dsAAHead);
    fdtAAHeadComps.SetMasterFields("ID");
    fdtAAObs.SetMasterSource(&dsAAHead);
    fdtAAObs.SetMasterFields("ID");
    // Two-level chain: with header ID 7 and its observation ObsID 3 current, this table is limited
    // to the pair 7 and 3, since ObsID alone does not carry the header.
    fdtAAObsComps.SetMasterSource(&dsAAObs);
    fdtAAObsComps.SetMasterFields("ID;ObsID");
    fdtAAXOPO.SetMasterSource(&dsAAAXOPH);
    fdtAAXOPO.SetMasterFields("HeaderID");

    SetGeneric(&fdqGeneric, &fdtGeneric);
    // Must stay last, because it opens the tables and so needs the bindings and master links
    // above.
    DataModuleCreate();
}

// The connection and tables are members of this class and are gone by the time the base destructor
// runs, so closing has to happen here.
TdmAAVSO::~TdmAAVSO() { CloseDBs(); }

void TdmAAVSO::DataModuleCreate() {
    RebaseConnections(nullptr);
    NullAfterConnect();
    OpenDBs();
}

void TdmAAVSO::OpenDBs() {
    OpenConnectionsForDBs();
    OpenTables();
    ReportOpenErrors();
}

void TdmAAVSO::OpenTables() {
    OpenTablesInOrder({&fdtAAObsComps, &fdtAAHeadComps, &fdtAAHead, &fdtAAObs, &fdtAABin, &fdtAADType,
                       &fdtAAFilter, &fdtAAXOPH, &fdtAAXOPO});
}

void TdmAAVSO::ChangeAAVSODB(const std::string& DBN) {
    // The connection is closed before its database is changed, and the handler is cleared before
    // Open so that none runs for the new file.
    fdcnxAAVSO.Close();
    fdcnxAAVSO.SetDatabase(DBN);
    fdcnxAAVSO.AfterConnect = nullptr;
    fdcnxAAVSO.Open();
    fdtAAHead.SetIndexName("HeaderID");
    // Details come before their masters here, with fdtAAHead last. If this raises, the move to the
    // first header row is skipped.
    OpenTablesOrRaise({&fdtAAHeadComps, &fdtAAObsComps, &fdtAAObs, &fdtAAHead});
    fdtAAHead.First();
}

}  // namespace vxl
