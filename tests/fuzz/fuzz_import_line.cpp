// The DATA / COMP / OBS line splitter and the converters behind it: any line
// splits without a quote left in a field; a DATA line of 28 fields and a
// COMP line of 26 give rows that the photometry tables take and that keep
// every text exactly as it was read; an OBS field is a number or is
// refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include <vector>

#include "app/import/photometry_importer.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace {

using namespace vxl;

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "import line", what); }

db::TConnection& Tables()
{
    static db::TConnection* cn = [] {
        auto* c = new db::TConnection;
        c->SetDatabase(":memory:");
        c->SetOpenMode(db::TOpenMode::omCreate);
        c->Open();
        c->ExecBatch(rtl::ReadTextFile(std::string(VXL_SOURCE_DIR) + "/schema/photometry.sql"));
        return c;
    }();
    return *cn;
}

// Binds a row to its statement and reads one text back.
std::string RunAndRead(std::string_view insert, std::vector<db::TValue> row, const std::string& query)
{
    db::TConnection& cn = Tables();
    cn.StartTransaction();
    db::TQuery q(&cn);
    q.SQL().Add(insert);
    for (std::size_t i = 0; i < row.size(); ++i) q.Params(int(i)).SetValue(std::move(row[i]));
    try {
        q.ExecSQL();
    } catch (const db::EDatabaseError& e) {
        cn.Rollback();
        Check(false, "a row built from a line was refused");
        return {};
    }
    const std::string value = cn.ExecSQLScalar(query).AsString();
    cn.Rollback();
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 14) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    if (!SplitImportLine(line, fields)) {
        Check(line.find_first_of(";|") == std::string::npos, "a line with a delimiter was refused");
        return 0;
    }
    for (const std::string& f : fields) Check(f.find('"') == std::string::npos, "a quote left in a field");

    std::string err;
    TSessRec sess;
    if (fields.size() == 28 && SessionFromDataFields(fields, sess, err)) {
        std::vector<db::TValue> row;
        try {
            row = PhSessValues(sess, 7);
        } catch (const db::EDatabaseError&) {
            return 0;  // a number that cannot be written (not finite)
        }
        Check(RunAndRead(PhSessInsert, row, "SELECT SessName FROM phsess WHERE ID = 7") == sess.SessName &&
                  RunAndRead(PhSessInsert, row, "SELECT MPCProfile FROM phsess WHERE ID = 7") == sess.MPCProfile,
              "a session text changed on its way into SQL");
    }
    TCompRec comp;
    if (fields.size() == 26 && CompFromFields(fields, comp, err)) {
        std::vector<db::TValue> row;
        try {
            row = PhSessCompValues(7, 0, comp);
        } catch (const db::EDatabaseError&) {
            return 0;
        }
        Check(RunAndRead(PhSessCompsInsert, row, "SELECT Name FROM phsesscomps WHERE ID = 7") == rtl::Trim(comp.Name),
              "a star name changed on its way into SQL");
    }
    // An OBS field is a number or refused (null): never a text in a numeric column.
    for (const std::string& f : fields) {
        const db::TValue::Kind k = ObsFieldValue(f).GetKind();
        Check(k == db::TValue::Kind::Null || k == db::TValue::Kind::Integer || k == db::TValue::Kind::Float,
              "an OBS field is neither a number nor refused");
    }
    return 0;
}
