#pragma once
// A photometry database built from schema/ with the four session tables on
// their indexes, rows put in by SQL, a recorder of what the session classes
// show, and the dry-run switch for one scope.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/session_services.h"
#include "foundation/global_vars.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "tests/data/db_test_support.h"

namespace vxl::testing {

// One row of "phsesscomps" as the tests put it in.
struct CompRow {
    std::int64_t number = 1;
    bool use = true;
    std::string name;
    double ra = 0, dc = 0, mag = 0, ci = 0;
    bool show = true, isSolar = false, isComp1 = false;
    // B, V, R, I, SG, SR, SI, SZ, BV, VR, VI, SGR, SRI, SIZ
    std::array<double, 14> mags{};
    std::int64_t flag = 0;
    double x = 0, y = 0;
};

class PhotometryDb {
public:
    PhotometryDb() {
        dbs.Build("photometry.sdb");
        cn.SetDatabase(dbs.Path("photometry.sdb"));
        cn.Open();
        Prepare(sess, "phsess", "phsessID");
        Prepare(comps, "phsesscomps", "phsesscompsID");
        Prepare(obs, "phobs", "phobsID");
        Prepare(obsComps, "phobscomps", "phobscompsID");
    }

    void AddSession(std::int64_t id, const std::string& catalog, const std::string& filter,
                    const std::string& magBand, const std::string& ciBand) {
        cn.ExecSQL("INSERT INTO phsess (ID, Catalog, Filter, MagBand, CIBand) VALUES (?, ?, ?, ?, ?)",
                   {id, catalog, filter, magBand, ciBand});
    }

    void AddComp(std::int64_t id, const CompRow& r) {
        const auto& m = r.mags;
        cn.ExecSQL(
            "INSERT INTO phsesscomps (ID, Number, Use, Name, RA, DC, Mag, CI, Show, IsSolar, IsComp1, "
            "BMag, VMag, RMag, IMag, SGMag, SRMag, SIMag, SZMag, BVMag, VRMag, VIMag, SGRMag, SRIMag, SIZMag, "
            "Flag, Image1X, Image1Y) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?)",
            {id, r.number, db::TValue::Boolean(r.use), r.name, r.ra, r.dc, r.mag, r.ci,
             db::TValue::Boolean(r.show), db::TValue::Boolean(r.isSolar), db::TValue::Boolean(r.isComp1), m[0],
             m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], r.flag, r.x,
             r.y});
    }

    std::int64_t Count(const std::string& sqlWhere) {
        return cn.ExecSQLScalar("SELECT COUNT(*) FROM " + sqlWhere).AsInteger();
    }

    // Opens the session table on session id.
    void GotoSession(std::int64_t id) {
        sess.Open();
        sess.Refresh();
        ASSERT_TRUE(sess.FindKey({db::TValue(id)}));
        comps.Open();
    }

    TempDatabases dbs;
    db::TConnection cn;
    db::TTable sess, comps, obs, obsComps;

private:
    void Prepare(db::TTable& t, const char* name, const char* index) {
        t.SetConnection(&cn);
        t.SetTableName(name);
        t.SetIndexName(index);
    }
};

// Collects what the session classes show; no working window.
class MessageRecorder {
public:
    MessageRecorder()
        : scope_(TSessionServices{[this](const std::string& m) { messages.push_back(m); }, nullptr}) {}
    std::vector<std::string> messages;

private:
    TScopedSessionServices scope_;
};

// DryRunMode on for the life of the object.
class DryRun {
public:
    DryRun() { DryRunMode = true; }
    ~DryRun() { DryRunMode = false; }
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;
};

}  // namespace vxl::testing
