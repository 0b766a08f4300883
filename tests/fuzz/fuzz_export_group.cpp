// One export group into a database of its own ("New DB"): the input is the
// group's name, a NUL byte, its session file, a NUL byte, its observation
// file. Whatever they hold, the run ends with no transaction open; the
// group's database, when written, passes SQLite's integrity check and holds
// no row without its session; no
// unfinished copy is left beside it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/import_world.h"

#include "app/import/export_groups.h"
#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "tests/app/importer_rig.h"

namespace {

using namespace vxl;
namespace fs = std::filesystem;

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "export group", what); }

// Built once and kept for all inputs. The members stand in the order they depend on each other:
// the rig works in dir, and the exporter is made from the rig's parts.
struct World {
    fs::path dir;
    std::unique_ptr<testing::TImporterRig> rig;
    std::unique_ptr<TExportSetsImporter> exporter;

    World()
    {
        dir = vxl::fuzz::TempPath("exports", "");
        // Drops whatever already lies at this path, so nothing from before reaches the checks;
        // create_directories then makes dir itself along with Group.
        fs::remove_all(dir);
        fs::create_directories(dir / "Group");
        rig = std::make_unique<testing::TImporterRig>(vxl::fuzz::MakeDatabases(dir), dir.string() + "/");
        exporter = std::make_unique<TExportSetsImporter>(*rig->book, *rig->importer, *rig->dm, rig->userExports);
        exporter->ExportsDir = dir.string() + "/Exports/";
    }
    ~World()
    {
        // The exporter was built on the rig's book, importer and connection, so it goes before the
        // rig, and the folder goes last. The error_code form keeps a failed removal from throwing
        // out of the destructor.
        exporter.reset();
        rig.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

World& TheWorld()
{
    static World w;
    return w;
}

using vxl::fuzz::Scalar;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 15) return 0;
    World& w = TheWorld();
    // The parts are indexed below without a look at their number, so the split must give three
    // even when the input has fewer NUL bytes.
    const std::vector<std::string> parts = vxl::fuzz::SplitAtNul(data, size, 3);
    const std::string name = parts[0].substr(0, 64);
    const fs::path sess = w.dir / "Group" / "F_SESS.ini", obs = w.dir / "Group" / "F_OBS.ini";
    vxl::fuzz::WriteBytes(sess, parts[1].data(), parts[1].size());
    vxl::fuzz::WriteBytes(obs, parts[2].data(), parts[2].size());

    TExportGroups groups;
    auto g = std::make_unique<TCommonGroup>();
    g->APath = (w.dir / "Group").string() + "/";
    g->AName = name;
    g->FileList = {"F_SESS.ini"};
    groups.Add(std::move(g));

    TRunOptions o;
    o.MarkProcessed = false;
    w.rig->book->BeginRun(o);
    w.exporter->ProcessExportSets((w.dir / "Databases").string() + "/", groups, TExportTarget::NewDatabase);

    Check(!w.rig->userExports.InTransaction(), "a transaction was left open on the work database");
    const fs::path v12db = w.dir / "Exports" / "V12DB";
    std::error_code ec;
    // With the error_code a folder that does not exist gives an empty range, so an input that
    // exported nothing passes without entering the loop.
    for (const auto& e : fs::directory_iterator(v12db, ec)) {
        const std::string file = e.path().filename().string();
        Check(file.find(".part-") == std::string::npos, "an unfinished copy was left");
        db::TConnection cn;
        cn.SetDatabase(e.path().string());
        cn.Open();
        Check(cn.ExecSQLScalar("PRAGMA integrity_check").AsString() == "ok", "the group's database is damaged");
        // Counts cannot be negative, so a sum of zero means that none of the three tables holds an
        // orphan.
        Check(Scalar(cn, "SELECT (SELECT count(*) FROM phsesscomps WHERE ID NOT IN (SELECT ID FROM phsess)) + "
                         "(SELECT count(*) FROM phobs WHERE ID NOT IN (SELECT ID FROM phsess)) + "
                         "(SELECT count(*) FROM phobscomps WHERE ID NOT IN (SELECT ID FROM phsess))") == 0,
              "rows without their session in the group's database");
        // Closed before its file is deleted. The next input shares this folder and must find only
        // its own output there.
        cn.Close();
        fs::remove(e.path(), ec);
    }
    return 0;
}
