// One double-star file into an in-memory "doublestars.sdb". Whatever the
// file holds, it is written whole or not at all: no transaction left open,
// every observation it declared stored once under its reference star (none
// replacing another), the star listed once, and the counts reconciled.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/import_world.h"

#include "app/import/double_star_importer.h"
#include "data/dm_vxl_sqlite.h"
#include "platform/db/connection.h"

namespace {

using namespace vxl;
namespace fs = std::filesystem;

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "double-star file", what); }

using World = vxl::fuzz::TImporterWorld<TdmVXLSQLite, TDoubleStarImporter>;

World& TheWorld()
{
    static World w("doubles", &TdmVXLSQLite::fdcnxDoubleStars, "doublestars.sql");
    return w;
}

using vxl::fuzz::Scalar;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16) return 0;
    World& w = TheWorld();
    const fs::path file = w.dir / "F_DBLStar.ini";
    vxl::fuzz::WriteBytes(file, data, size);

    TRunOptions o;
    o.MarkProcessed = false;
    w.book->BeginRun(o);
    w.importer->ResetCounts();
    const bool written = w.importer->ImportDoubleStarFile(file.string());

    db::TConnection& cn = w.dm->fdcnxDoubleStars;
    const TDoubleStarImportCounts& c = w.importer->Counts();
    Check(!cn.InTransaction(), "a transaction was left open");
    Check(c.FilesSeen == 1 && c.FilesWritten + c.FilesSkipped + c.FilesFailed == 1, "the file is not accounted for");
    Check(written == (c.FilesWritten == 1), "the result and the counts disagree");
    Check(written || !w.book->FailedSL.IsEmpty(), "a file refused without a line");
    Check(Scalar(cn, "SELECT count(*) FROM doublesobs") == (written ? c.ObservationsWritten : 0),
          "observations stored differ from those declared");
    Check(Scalar(cn, "SELECT count(*) FROM doubleshead") == (written ? 1 : 0), "the star is not listed once");
    Check(Scalar(cn, "SELECT count(*) FROM doublesobs WHERE RefName NOT IN (SELECT RefName FROM doubleshead)") == 0,
          "observations of a star not listed");
    cn.ExecBatch("DELETE FROM doublesobs;DELETE FROM doubleshead;");
    return 0;
}
