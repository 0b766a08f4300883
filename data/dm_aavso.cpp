#include "data/dm_aavso.h"

namespace vxl {

namespace {

void Bind(db::TTable& t, db::TConnection& c, const char* name, const char* table, const char* index) {
    t.SetName(name);
    t.SetConnection(&c);
    t.SetTableName(table);
    if (*index) t.SetIndexName(index);
}

void Source(db::TDataSource& s, const char* name, db::TDataSet* ds) {
    s.SetName(name);
    s.SetDataSet(ds);
}

}  // namespace

TdmAAVSO::TdmAAVSO(std::string databaseDir, TDataModuleMessage onMessage)
    : TVXLDataModule(std::move(databaseDir), std::move(onMessage), 10) {
    DescribeConnection(fdcnxAAVSO, "fdcnxAAVSO", "aavso.sdb", 0);

    Bind(fdtAAHead, fdcnxAAVSO, "fdtAAHead", "aavso_header", "HeaderID");
    Bind(fdtAAHeadComps, fdcnxAAVSO, "fdtAAHeadComps", "aavso_headercomps", "AAHCHeaderID");
    Bind(fdtAAObs, fdcnxAAVSO, "fdtAAObs", "aavso_obs", "ObsHeaderID");
    Bind(fdtAAObsComps, fdcnxAAVSO, "fdtAAObsComps", "aavso_obscomps", "AAOCHeaderID");
    Bind(fdtAABin, fdcnxAAVSO, "fdtAABin", "aavso_bin_lookup", "BinLU");
    Bind(fdtAADType, fdcnxAAVSO, "fdtAADType", "aavso_datetype_lookup", "XOPLUFlag");
    Bind(fdtAAFilter, fdcnxAAVSO, "fdtAAFilter", "aavso_filter_lookup", "AAVSOFilterLU");
    Bind(fdtAAXOPH, fdcnxAAVSO, "fdtAAXOPH", "aavso_xop_header", "XOPHeaderID");
    Bind(fdtAAXOPO, fdcnxAAVSO, "fdtAAXOPO", "aavso_xop_obs", "XOPHeaderIDObs");
    Bind(fdtGeneric, fdcnxAAVSO, "fdtGeneric", "", "");
    Bind(fdtGeneric2, fdcnxAAVSO, "fdtGeneric2", "", "");
    fdqGeneric.SetName("fdqGeneric");
    fdqGeneric.SetConnection(&fdcnxAAVSO);

    Source(dsAAHead, "dsAAHead", &fdtAAHead);
    Source(dsAAHeadComps, "dsAAHeadComps", &fdtAAHeadComps);
    Source(dsAAObs, "dsAAObs", &fdtAAObs);
    Source(dsAAObsComps, "dsAAObsComps", &fdtAAObsComps);
    Source(dsAABin, "dsAABin", &fdtAABin);
    Source(dsAADType, "dsAADType", &fdtAADType);
    Source(dsAAFilter, "dsAAFilter", &fdtAAFilter);
    Source(dsAAAXOPH, "dsAAAXOPH", &fdtAAXOPH);
    Source(dsAAXOPO, "dsAAXOPO", &fdtAAXOPO);
    Source(dsTGeneric, "dsTGeneric", &fdtGeneric);
    Source(dsQGeneric, "dsQGeneric", &fdqGeneric);
    Source(dsGeneric2, "dsGeneric2", &fdtGeneric2);

    fdtAAHeadComps.SetMasterSource(&dsAAHead);
    fdtAAHeadComps.SetMasterFields("ID");
    fdtAAObs.SetMasterSource(&dsAAHead);
    fdtAAObs.SetMasterFields("ID");
    fdtAAObsComps.SetMasterSource(&dsAAObs);
    fdtAAObsComps.SetMasterFields("ID;ObsID");
    fdtAAXOPO.SetMasterSource(&dsAAAXOPH);
    fdtAAXOPO.SetMasterFields("HeaderID");

    SetGeneric(&fdqGeneric, &fdtGeneric);
    DataModuleCreate();
}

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
    fdcnxAAVSO.Close();
    fdcnxAAVSO.SetDatabase(DBN);
    fdcnxAAVSO.AfterConnect = nullptr;
    fdcnxAAVSO.Open();
    fdtAAHead.SetIndexName("HeaderID");
    OpenTablesOrRaise({&fdtAAHeadComps, &fdtAAObsComps, &fdtAAObs, &fdtAAHead});
    fdtAAHead.First();
}

}  // namespace vxl
