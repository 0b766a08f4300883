#pragma once
// TdmVXLComponents: the module that owns the analysis components the
// importers use, in two complete sets, and gives them their default
// settings.
//
// Each set is made of a CCD image, an ephemeris, a star extraction, a chart
// builder and an astrometry component; each astrometry component is linked
// to its set's image, star extraction, chart builder and ephemeris. An image
// makes its display control only when a widget application
// exists, so the module can be made headless. The observer records are not
// filled by anything in the program.
//
// Make the module with ui::Construct or ui::MakeOwned: the creation handler
// runs after construction, the destruction handler before the module goes.
#include "astro/ephemeris/ephemeris.h"
#include "catalogs/astrometry/astrometry.h"
#include "catalogs/chart_builder.h"
#include "foundation/types_chart.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/ui/component.h"

namespace vxl {

class TdmVXLComponents : public ui::TComponent {
public:
    explicit TdmVXLComponents(ui::TComponent* AOwner);
    ~TdmVXLComponents() override;

    // Set 1 and set 2; owned by the module. Unset when the application was
    // already terminating when the module was made.
    TCCDImage* CCDComp = nullptr;
    TCCDImage* CCDComp2 = nullptr;
    TChartBuilder* ChtComp = nullptr;
    TEphemeris* EphComp = nullptr;
    TImageStars* ImSComp = nullptr;
    TChartBuilder* ChtComp2 = nullptr;
    TEphemeris* EphComp2 = nullptr;
    TImageStars* ImSComp2 = nullptr;
    TAstrometry* AstComp = nullptr;
    TAstrometry* AstComp2 = nullptr;
    // Observer records of the two sets.
    TObserverData ObsData{};
    TObserverData ObsData2{};

    // Creates both sets (each: image, ephemeris, star extraction, chart
    // builder, astrometry), each component with the module as owner and a UT
    // offset of 0; gives each star extraction its set's image and the
    // extractor VXLProgramsExtractFile, and the ephemerides the planetary
    // file VXLCommonDir + "pj2000.dat" (found in any case). Links each
    // astrometry component to its set and gives it its measuring settings
    // and a green 11 px target aperture. Creates nothing when the
    // application is terminating.
    void DataModuleCreate();
    // Frees set 1, then set 2 (each: image, chart builder, ephemeris,
    // astrometry, star extraction); each field is cleared before its
    // component is freed.
    void DataModuleDestroy();

    void AfterConstruction() override;
    void BeforeDestruction() override;

protected:
    // A component of the module freed on its own clears its field, so the
    // module never frees it a second time.
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
};

}  // namespace vxl
