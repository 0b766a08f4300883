#include "data/almighty_vxl.h"

#include <exception>
#include <utility>

#include "foundation/global_vars.h"

namespace vxl {

namespace {

// Clears the field first, then frees what it held.
template <class T>
void release(std::unique_ptr<T>& field) {
    std::unique_ptr<T> held = std::move(field);
    held.reset();
}

}  // namespace

bool SettingsHoldAProfile(db::TConnection& Settings)
{
    if (!Settings.Connected()) return false;
    try {
        for (const char* table : {"lastprofile", "profiles"})
            if (Settings.TableExists(table) &&
                !Settings.ExecSQLScalar(std::string("select 1 from ") + table + " limit 1").IsNull())
                return true;
    } catch (const std::exception&) {
    }
    return false;
}

TdmAlmightyVXL::TdmAlmightyVXL(ui::TComponent* AOwner, std::string databaseDir, TDataModuleMessage onMessage)
    : ui::TComponent(AOwner), databaseDir_(std::move(databaseDir)), onMessage_(std::move(onMessage)) {}

TdmAlmightyVXL::~TdmAlmightyVXL() { FormDestroy(); }

void TdmAlmightyVXL::AfterConstruction() {
    ui::TComponent::AfterConstruction();
    FormCreate();
}

void TdmAlmightyVXL::BeforeDestruction() {
    FormDestroy();
    ui::TComponent::BeforeDestruction();
}

void TdmAlmightyVXL::FormCreate() {
    const std::string dir = databaseDir_.empty() ? VXLDatabaseDir : databaseDir_;

    FProfileData = std::make_unique<TProfileData>();
    FdmAAVSO = std::make_unique<TdmAAVSO>(dir, onMessage_);
    FdmCatalogs = std::make_unique<TdmCatalogs>(dir, onMessage_);
    FdmLookups = std::make_unique<TdmLookups>(dir, onMessage_);
    FdmSQL = std::make_unique<TdmVXLSQLite>(dir, onMessage_);

    // The generic query and table of the main module work on the settings
    // database (the table keeps its table name).
    FdmSQL->fdqGeneric.Close();
    FdmSQL->fdqGeneric.SetConnection(&FdmSQL->fdcnxSettings);
    FdmSQL->fdtblGeneric.Close();
    FdmSQL->fdtblGeneric.SetConnection(&FdmSQL->fdcnxSettings);

    FProfileData->QCatalogs = &FdmCatalogs->fdqGeneric;
    FProfileData->QLookups = &FdmLookups->fdqGeneric;
    // Profiles without a last one are what a profiles import leaves: the
    // start takes the first one quietly. A damaged row is still reported.
    if (SettingsHoldAProfile(FdmSQL->fdcnxSettings)) FProfileData->GetLastProfile(FdmSQL->fdqGeneric, false);

    FdmVXL = ui::Construct<TdmVXLComponents>(this);
    // Both chart builders read the database catalogs through the catalogs
    // module's general query.
    for (TChartBuilder* chart : {FdmVXL->ChtComp, FdmVXL->ChtComp2})
        if (chart) chart->SetCatQ(&FdmCatalogs->fdqGeneric);
}

void TdmAlmightyVXL::SetVXLComponentsFromProfileData(const std::vector<ui::TComponent*>& CA) const {
    FProfileData->SetVXLComponentsFromProfileData(CA);
}

void TdmAlmightyVXL::FormDestroy() {
    if (FProfileData) {
        FProfileData->QCatalogs = nullptr;
        FProfileData->QLookups = nullptr;
    }
    // The chart builders outlive the catalogs module by a moment: their
    // query goes first.
    if (FdmVXL)
        for (TChartBuilder* chart : {FdmVXL->ChtComp, FdmVXL->ChtComp2})
            if (chart) chart->SetCatQ(nullptr);
    release(FdmAAVSO);
    release(FdmCatalogs);
    release(FdmLookups);
    TdmVXLComponents* components = FdmVXL;
    FdmVXL = nullptr;
    ui::TComponent::Free(components);
    release(FdmSQL);
    release(FProfileData);
}

}  // namespace vxl
