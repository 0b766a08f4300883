#pragma once
// The importers of the core-files list, plugged into an import engine: the
// photometry session pairs, the AAVSO file sets and the double-star files
// run on the engine's version 10 tree and version 12 folder of each request.
#include "app/import/aavso_importer.h"
#include "app/import/double_star_importer.h"
#include "app/import/photometry_importer.h"

namespace vxl {

class TImportEngine;

class TCoreFileImporters {
public:
    // Plugs the three kinds into Engine's routines; they are unplugged when
    // this object goes.
    TCoreFileImporters(TImportEngine& Engine, TdmVXLSQLite& DM, TdmAAVSO& DMA, TEphemeris& EphComp,
                       db::TConnection& UserExports);
    ~TCoreFileImporters();
    TCoreFileImporters(const TCoreFileImporters&) = delete;
    TCoreFileImporters& operator=(const TCoreFileImporters&) = delete;

    TPhotometryImporter Photometry;
    TAAVSOImporter AAVSO;
    TDoubleStarImporter DoubleStars;

private:
    TImportEngine& engine_;
};

}  // namespace vxl
