// The lines of a camera or telescope list, as the equipment import reads
// them: each line is a row of the list or is refused with a reason, never
// both; a row has its kind's number of values, finite numbers, and is
// stored by bound values exactly as it was read.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

#include "app/import/equipment_importer.h"
#include "platform/db/connection.h"
#include "platform/rtl/string_list.h"

namespace {

using namespace vxl;

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "equipment list", what); }

db::TConnection& Table()
{
    static db::TConnection* cn = [] {
        auto* c = new db::TConnection();
        c->SetDatabase(":memory:");
        c->SetOpenMode(db::TOpenMode::omCreate);
        c->Open();
        c->ExecBatch("CREATE TABLE rows (a, b, c)");
        return c;
    }();
    return *cn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16) return 0;
    rtl::TStringList lines;
    lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
    db::TConnection& cn = Table();
    for (int i = 0; i < lines.Count() && i < 256; ++i) {
        for (TEquipmentKind kind : {TEquipmentKind::Cameras, TEquipmentKind::Telescopes}) {
            std::vector<db::TValue> values;
            std::string problem;
            const bool ok = ParseEquipmentLine(kind, lines[i], values, problem);
            Check(ok == problem.empty(), "a row with a problem, or a refusal without a reason");
            if (!ok) continue;
            const std::size_t n = kind == TEquipmentKind::Cameras ? 3 : 2;
            Check(values.size() == n, "a row with the wrong number of values");
            for (std::size_t k = 1; k < n; ++k)
                Check(values[k].IsNull() || std::isfinite(values[k].AsFloat()), "a number that is not finite");
            cn.ExecSQL("INSERT INTO rows VALUES (?, ?, ?)",
                       {values[0], values[1], n == 3 ? values[2] : db::TValue()});
            Check(cn.ExecSQLScalar("SELECT a FROM rows").AsString() == values[0].AsString(),
                  "a name not stored as it was read");
            cn.ExecSQL("DELETE FROM rows");
        }
    }
    return 0;
}
