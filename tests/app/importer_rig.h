#pragma once
// The photometry importer as the window builds it, on a database folder: the
// SQLite module, an ephemeris component on the small planetary file of the
// fixtures, the work database connection, the run's bookkeeping with a fake
// reporter. For tests and fuzz targets that drive whole runs or pairs.
#include <memory>
#include <string>

#include "app/import/photometry_importer.h"
#include "app/import/run_bookkeeping.h"
#include "astro/ephemeris/ephemeris.h"
#include "data/dm_vxl_sqlite.h"
#include "platform/db/connection.h"
#include "platform/ui/component.h"
#include "tests/app/fake_import_reporter.h"

namespace vxl::testing {

struct TImporterRig {
    FakeImportReporter reporter;
    std::unique_ptr<TdmVXLSQLite> dm;
    ui::TOwned<TEphemeris> eph;
    db::TConnection userExports;
    std::unique_ptr<TRunBookkeeping> book;
    std::unique_ptr<TPhotometryImporter> importer;

    // DatabaseDir and LogsDir end in '/'.
    TImporterRig(const std::string& DatabaseDir, const std::string& LogsDir)
    {
        dm = std::make_unique<TdmVXLSQLite>(DatabaseDir, [](const std::string&) {});
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        eph->SetPJ2000FileName(std::string(VXL_FIXTURES_DIR) + "/import/PJ2000.DAT");
        eph->OnMessage = [](const std::string&) {};
        userExports.SetDatabase(DatabaseDir + "tmpphotometry.sdb");
        book = std::make_unique<TRunBookkeeping>(reporter);
        book->LogsDir = LogsDir;
        importer = std::make_unique<TPhotometryImporter>(*book, *dm, *eph, userExports);
        importer->DefaultCatalog = "ATLAS2";
    }
    ~TImporterRig()
    {
        importer.reset();
        book.reset();
        userExports.Close();
        eph.reset();
        dm.reset();
    }
    TImporterRig(const TImporterRig&) = delete;
    TImporterRig& operator=(const TImporterRig&) = delete;
};

}  // namespace vxl::testing
