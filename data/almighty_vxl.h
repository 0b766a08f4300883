#pragma once
// TdmAlmightyVXL: the one object through which the main window reaches the
// data layer. It creates, owns and frees, in a fixed order, the observer
// profile, the four database modules and the components module:
//
//   create: profile, AAVSO, catalogs, lookups, main SQLite module (each
//           module opens its databases in the database folder as it is
//           made), then the components module;
//   free:   AAVSO, catalogs, lookups, components, main SQLite module,
//           profile.
//
// After creation the main module's generic query and table work on the
// settings database, the profile holds the generic queries of the catalogs
// and lookups modules, and both chart builders read the database catalogs
// through the catalogs module's query. The profile is the one used last
// (GetLastProfile) when the settings database holds a profile, and stays
// empty when it holds none.
//
// Make the container with ui::Construct or ui::MakeOwned (owned by the main
// window): its creation handler runs after construction, its destruction
// handler before it goes.
#include <memory>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/dm_aavso.h"
#include "data/dm_catalogs.h"
#include "data/dm_lookups.h"
#include "data/dm_vxl_components.h"
#include "data/dm_vxl_sqlite.h"
#include "data/profile_data.h"
#include "platform/ui/component.h"

namespace vxl {

// True when the open settings database holds a row in "lastprofile" or
// "profiles"; asks nothing and shows nothing.
bool SettingsHoldAProfile(db::TConnection& Settings);

class TdmAlmightyVXL : public ui::TComponent {
public:
    // databaseDir: the installation's database folder (VXLDatabaseDir when
    // empty); onMessage shows what a module could not open.
    explicit TdmAlmightyVXL(ui::TComponent* AOwner, std::string databaseDir = {}, TDataModuleMessage onMessage = {});
    ~TdmAlmightyVXL() override;

    TdmAAVSO* dmAAVSO() const { return FdmAAVSO.get(); }
    TdmCatalogs* dmCatalogs() const { return FdmCatalogs.get(); }
    TdmLookups* dmLookups() const { return FdmLookups.get(); }
    TdmVXLComponents* dmVXL() const { return FdmVXL; }
    TProfileData* ProfileData() const { return FProfileData.get(); }
    TdmVXLSQLite* dmSQL() const { return FdmSQL.get(); }

    void FormCreate();
    // Hands CA unchanged to the profile's SetVXLComponentsFromProfileData.
    void SetVXLComponentsFromProfileData(const std::vector<ui::TComponent*>& CA) const;
    // Frees in the order above; each field is cleared before its object goes.
    void FormDestroy();

    void AfterConstruction() override;
    void BeforeDestruction() override;

private:
    std::string databaseDir_;
    TDataModuleMessage onMessage_;

    std::unique_ptr<TdmAAVSO> FdmAAVSO;
    std::unique_ptr<TdmCatalogs> FdmCatalogs;
    std::unique_ptr<TdmLookups> FdmLookups;
    TdmVXLComponents* FdmVXL = nullptr;  // owned as a component
    std::unique_ptr<TProfileData> FProfileData;
    std::unique_ptr<TdmVXLSQLite> FdmSQL;
};

}  // namespace vxl
