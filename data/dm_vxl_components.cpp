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

void TdmVXLComponents::Notification(ui::TComponent* AComponent, ui::TOperation Operation) {
    ui::TComponent::Notification(AComponent, Operation);
    if (Operation != ui::TOperation::opRemove || AComponent == nullptr) return;
    auto clear = [AComponent](auto*& field) {
        if (field == AComponent) field = nullptr;
    };
    clear(CCDComp);
    clear(EphComp);
    clear(ImSComp);
    clear(ChtComp);
    clear(AstComp);
    clear(CCDComp2);
    clear(EphComp2);
    clear(ImSComp2);
    clear(ChtComp2);
    clear(AstComp2);
}

void TdmVXLComponents::DataModuleCreate() {
    // A start-up that failed asked the application to end: nothing to make.
    if (ui::Application().Terminated()) return;

    // Set 1, then set 2, each in the order image, ephemeris, star
    // extraction, chart builder, astrometry.
    CCDComp = ui::Construct<TCCDImage>(this, 0.0);
    EphComp = ui::Construct<TEphemeris>(this, 0.0);
    ImSComp = ui::Construct<TImageStars>(this, 0.0);
    ChtComp = ui::Construct<TChartBuilder>(this, 0.0);
    AstComp = ui::Construct<TAstrometry>(this, 0.0);
    CCDComp2 = ui::Construct<TCCDImage>(this, 0.0);
    EphComp2 = ui::Construct<TEphemeris>(this, 0.0);
    ImSComp2 = ui::Construct<TImageStars>(this, 0.0);
    ChtComp2 = ui::Construct<TChartBuilder>(this, 0.0);
    AstComp2 = ui::Construct<TAstrometry>(this, 0.0);

    // Display cursor 5 and comment rule cspLast for each image.
    for (TCCDImage* image : {CCDComp, CCDComp2}) {
        if (ui::TPictureControl* display = image->ImageDisplay()) display->SetCursor(5);
        image->HeaderData().CommentSlashPos = TCommentSlashPos::cspLast;
    }

    // Each star extraction reads its set's image.
    ImSComp->SetCCDImage(CCDComp);
    ImSComp2->SetCCDImage(CCDComp2);
    ImSComp->SetExtractEXE(VXLProgramsExtractFile);
    ImSComp2->SetExtractEXE(VXLProgramsExtractFile);

    // The installation may hold the planetary file in another case.
    const std::string planetaryFile = rtl::ResolvePathCase(VXLCommonDir + "pj2000.dat");
    EphComp->SetPJ2000FileName(planetaryFile);
    EphComp2->SetPJ2000FileName(planetaryFile);

    // Each chart builder draws on its image's display (none when headless).
    ChtComp->SetChartImage(CCDComp->ImageDisplay());
    ChtComp2->SetChartImage(CCDComp2->ImageDisplay());

    // Each astrometry component measures its set's image against its set's
    // chart; the target aperture is green, 11 px with a 13 px sky ring.
    TApertureDefinition target;
    target.Visible = true;
    target.Circular = true;
    target.Color = 0x00FF00;
    target.InnerH = 11;
    target.InnerW = 11;
    target.DeadZone = 2;
    target.Sky = 13;
    struct Set {
        TAstrometry* ast;
        TCCDImage* image;
        TImageStars* stars;
        TChartBuilder* chart;
        TEphemeris* eph;
    };
    for (const Set& s : {Set{AstComp, CCDComp, ImSComp, ChtComp, EphComp},
                         Set{AstComp2, CCDComp2, ImSComp2, ChtComp2, EphComp2}}) {
        s.ast->SetCCDImage(s.image);
        s.ast->SetImageStars(s.stars);
        s.ast->SetChartBuilder(s.chart);
        s.ast->SetEphemeris(s.eph);
        s.ast->ThresholdConst = 0.5;
        s.ast->IgnoreSaturation = false;
        s.ast->Saturation = 60000.0;
        s.ast->EPerADU = 2.3;
        s.ast->PhotometryApertures().Target = target;
        s.ast->DefaultTargetAperture = target;
    }
}

void TdmVXLComponents::DataModuleDestroy() {
    freeField(CCDComp);
    freeField(ChtComp);
    freeField(EphComp);
    freeField(AstComp);
    freeField(ImSComp);
    freeField(CCDComp2);
    freeField(ChtComp2);
    freeField(EphComp2);
    freeField(AstComp2);
    freeField(ImSComp2);
}

}  // namespace vxl
