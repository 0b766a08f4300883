#include "data/dm_vxl_components.h"

#include "foundation/global_vars.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

template <class T>
void freeField(T*& field) {
    T* component = field;
    field = nullptr;
    ui::TComponent::Free(component);
}

}  // namespace

TdmVXLComponents::TdmVXLComponents(ui::TComponent* AOwner) : ui::TComponent(AOwner) {}

TdmVXLComponents::~TdmVXLComponents() { DataModuleDestroy(); }

void TdmVXLComponents::AfterConstruction() {
    ui::TComponent::AfterConstruction();
    DataModuleCreate();
}

void TdmVXLComponents::BeforeDestruction() {
    DataModuleDestroy();
    ui::TComponent::BeforeDestruction();
}

void TdmVXLComponents::DataModuleCreate() {
    // A start-up that failed asked the application to end: nothing to make.
    if (ui::Application().Terminated()) return;

    EphComp = ui::Construct<TEphemeris>(this, 0.0);
    ChtComp = ui::Construct<TChartBuilder>(this, 0.0);
    EphComp2 = ui::Construct<TEphemeris>(this, 0.0);
    ChtComp2 = ui::Construct<TChartBuilder>(this, 0.0);

    // The installation may hold the planetary file in another case.
    const std::string planetaryFile = rtl::ResolvePathCase(VXLCommonDir + "pj2000.dat");
    EphComp->SetPJ2000FileName(planetaryFile);
    EphComp2->SetPJ2000FileName(planetaryFile);
}

void TdmVXLComponents::DataModuleDestroy() {
    freeField(ChtComp);
    freeField(EphComp);
    freeField(ChtComp2);
    freeField(EphComp2);
}

}  // namespace vxl
