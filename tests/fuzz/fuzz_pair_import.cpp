// A whole session/observation pair into an in-memory photometry database:
// the input is the session file, a NUL byte, then the observation file.
// Whatever the files hold, the import ends, leaves no transaction open, and
// leaves no row without its session: no half session, no orphan rows.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/import_world.h"

#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "platform/rtl/text_file.h"
#include "tests/app/importer_rig.h"

namespace {

using namespace vxl;
namespace fs = std::filesystem;

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "pair import", what); }

struct World {
    fs::path dir;
    std::unique_ptr<testing::TImporterRig> rig;

    World()
    {
        const char* t = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp writes over the six X in the
        // string's own buffer, so dir is taken from templ only after the call.
        std::string templ = std::string(t && *t ? t : "/tmp") + "/vxl-fuzz-pair-XXXXXX";
        if (!::mkdtemp(templ.data())) std::abort();
        dir = templ;
        rig = std::make_unique<testing::TImporterRig>(vxl::fuzz::MakeDatabases(dir), dir.string() + "/");
        // The rig must exist first, since this opens its own photometry connection in memory; the
        // database then lasts from input to input.
        vxl::fuzz::OpenInMemory(rig->dm->fdcnxPhotometry, "photometry.sql");
    }
    ~World()
    {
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

void Write(const fs::path& p, const std::string& bytes)
{
    // The stream is a temporary, flushed and closed at the end of this statement, so the bytes are
    // out before the import opens the file.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

using vxl::fuzz::Scalar;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16) return 0;
    World& w = TheWorld();
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = all.find('\0');
    const fs::path sess = w.dir / "F_SESS.ini", obs = w.dir / "F_OBS.ini";
    Write(sess, all.substr(0, nul));
    // Without a NUL the whole input is the session file. That case is tested because npos + 1
    // wraps to 0 and substr(0) would give the same bytes again. For "A", NUL, "B", nul is 1 and
    // the files get "A" and "B"; a further NUL stays in the observation file.
    Write(obs, nul == std::string::npos ? std::string() : all.substr(nul + 1));

    TRunOptions o;
    o.MarkProcessed = false;
    w.rig->book->BeginRun(o);
    w.rig->importer->ImportSessionPair(true, "", sess.string(), obs.string());

    db::TConnection& cn = w.rig->dm->fdcnxPhotometry;
    Check(!cn.InTransaction(), "a transaction was left open");
    Check(Scalar(cn, "SELECT count(*) FROM phobs WHERE ID NOT IN (SELECT ID FROM phsess)") == 0,
          "observations without their session");
    Check(Scalar(cn, "SELECT count(*) FROM phsesscomps WHERE ID NOT IN (SELECT ID FROM phsess)") == 0,
          "comparison stars without their session");
    Check(Scalar(cn, "SELECT count(*) FROM phsess WHERE ID NOT IN (SELECT ID FROM phsesscomps)") == 0,
          "a session without comparison stars");
    Check(Scalar(cn, "SELECT count(*) FROM phsess WHERE ID NOT IN (SELECT ID FROM phobs)") == 0,
          "a session without observations");
    // Matched on ID and ObsID together: a measurement for ObsID 5 of session 7 is an orphan when
    // that session has only ObsID 4, though ID 7 is in phobs.
    Check(Scalar(cn, "SELECT count(*) FROM phobscomps AS c WHERE NOT EXISTS "
                     "(SELECT 1 FROM phobs AS o WHERE o.ID = c.ID AND o.ObsID = c.ObsID)") == 0,
          "comparison-star measurements without their observation");
    // The connection outlives this input, so rows left here would be counted in the next input's
    // checks.
    cn.ExecBatch("DELETE FROM phsess;DELETE FROM phsesscomps;DELETE FROM phobs;DELETE FROM phobscomps;");
    return 0;
}
