/*
 * Hooks the photometry, AAVSO and double-star importers into the engine's routines as callbacks
 * that read the version 12 path and the version 10 folders from the engine at each call, so
 * changed paths are picked up without plugging in again.
 */
#include "app/import/core_file_importers.h"

#include "app/import/import_request.h"

namespace vxl {

TCoreFileImporters::TCoreFileImporters(TImportEngine& Engine, TdmVXLSQLite& DM, TdmAAVSO& DMA, TEphemeris& EphComp,
                                       db::TConnection& UserExports)
    : Photometry(Engine.Book, DM, EphComp, UserExports), AAVSO(Engine.Book, DMA), DoubleStars(Engine.Book, DM),
      engine_(Engine)
{
    Engine.Routines.PhSessObs = [this](TImportEngine& e, TImportMeter meter) {
        return Photometry.DoPHSessObsImport(e.V12Path, e.V10.V10Photometry, meter);
    };
    Engine.Routines.AAVSO = [this](TImportEngine& e, TImportMeter meter) {
        return AAVSO.DoAAVSO(e.V12Path, e.V10.V10AAVSO, meter);
    };
    Engine.Routines.DoubleStars = [this](TImportEngine& e, TImportMeter meter) {
        return DoubleStars.DoDoubleStars(e.V12Path, e.V10.V10DoubleStars, meter);
    };
}

TCoreFileImporters::~TCoreFileImporters()
{
    // The callbacks hold this object's address, so they are cleared before its importers are
    // destroyed.
    engine_.Routines.PhSessObs = nullptr;
    engine_.Routines.AAVSO = nullptr;
    engine_.Routines.DoubleStars = nullptr;
}

}  // namespace vxl
