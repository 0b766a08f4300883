// One AAVSO file set into an in-memory "aavso.sdb": the input is the header
// file, the header comparison-star file, the observation file and its
// comparison-star file, separated by NUL bytes. Whatever the files hold, the
// set ends written whole or not at all: no transaction left open, no row
// without its header or observation, every observation the set declared
// stored once, and the counts reconciled.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/import_world.h"

#include "app/import/aavso_importer.h"
#include "data/dm_aavso.h"
#include "platform/db/connection.h"

namespace {

using namespace vxl;
namespace fs = std::filesystem;

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "aavso set", what); }

using World = vxl::fuzz::TImporterWorld<TdmAAVSO, TAAVSOImporter>;

World& TheWorld()
{
    static World w("aavso", &TdmAAVSO::fdcnxAAVSO, "aavso.sql");
    return w;
}

using vxl::fuzz::Scalar;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16) return 0;
    World& w = TheWorld();
    const std::vector<std::string> parts = vxl::fuzz::SplitAtNul(data, size, 4);
    const TAAVSOFileSet set{(w.dir / "F_HEADER.ini").string(), (w.dir / "F_HEADER_COMPS.ini").string(),
                            (w.dir / "F_OBS.ini").string(), (w.dir / "F_OBS_COMPS.ini").string()};
    const std::string* names[] = {&set.Header, &set.HeaderComps, &set.Obs, &set.ObsComps};
    for (int i = 0; i < 4; ++i) vxl::fuzz::WriteBytes(*names[i], parts[std::size_t(i)].data(), parts[std::size_t(i)].size());

    TRunOptions o;
    o.MarkProcessed = false;
    w.book->BeginRun(o);
    w.importer->ResetCounts();
    const bool written = w.importer->AddAAVSOData(set);

    db::TConnection& cn = w.dm->fdcnxAAVSO;
    const TAAVSOImportCounts& c = w.importer->Counts();
    Check(!cn.InTransaction(), "a transaction was left open");
    Check(c.SetsSeen == 1 && c.SetsWritten + c.SetsSkipped + c.SetsFailed == 1, "the set is not accounted for");
    Check(written == (c.SetsWritten == 1), "the result and the counts disagree");
    Check(written || !w.book->FailedSL.IsEmpty(), "a set refused without a line");
    const std::int64_t headers = Scalar(cn, "SELECT count(*) FROM aavso_header");
    Check(headers == (written ? 1 : 0), "a header without its set, or a set without its header");
    Check(Scalar(cn, "SELECT count(*) FROM aavso_obs") == (written ? c.ObservationsWritten : 0),
          "observations stored differ from those declared");
    Check(Scalar(cn, "SELECT count(*) FROM aavso_headercomps WHERE ID NOT IN (SELECT ID FROM aavso_header)") == 0,
          "header comparison stars without their header");
    Check(Scalar(cn, "SELECT count(*) FROM aavso_obs WHERE ID NOT IN (SELECT ID FROM aavso_header)") == 0,
          "observations without their header");
    Check(c.RowsWritten == (written ? Scalar(cn, "SELECT (SELECT count(*) FROM aavso_header) + (SELECT count(*) FROM "
                                                 "aavso_headercomps) + (SELECT count(*) FROM aavso_obs) + "
                                                 "(SELECT count(*) FROM aavso_obscomps)")
                                    : 0),
          "rows counted differ from rows stored");
    cn.ExecBatch("DELETE FROM aavso_header;DELETE FROM aavso_headercomps;DELETE FROM aavso_obs;"
                 "DELETE FROM aavso_obscomps;");
    return 0;
}
