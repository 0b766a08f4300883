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

    // Each set's image comes first: display cursor 5, comment rule cspLast.
    for (TCCDImage** image : {&CCDComp, &CCDComp2}) {
        *image = ui::Construct<TCCDImage>(this, 0.0);
        if (ui::TPictureControl* display = (*image)->ImageDisplay()) display->SetCursor(5);
        (*image)->HeaderData().CommentSlashPos = TCommentSlashPos::cspLast;
    }
    EphComp = ui::Construct<TEphemeris>(this, 0.0);
    EphComp2 = ui::Construct<TEphemeris>(this, 0.0);

    // The installation may hold the planetary file in another case.
    const std::string planetaryFile = rtl::ResolvePathCase(VXLCommonDir + "pj2000.dat");
    EphComp->SetPJ2000FileName(planetaryFile);
    EphComp2->SetPJ2000FileName(planetaryFile);
}

void TdmVXLComponents::DataModuleDestroy() {
    freeField(CCDComp);
    freeField(EphComp);
    freeField(CCDComp2);
    freeField(EphComp2);
}

}  // namespace vxl
