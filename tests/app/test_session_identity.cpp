// A photometry session is the session its file describes: its object (the
// DATA line's name), date, filter and band. A name given by the run (an
// export group's name) never makes two sessions one; two sessions of one
// run never replace each other; a session without a date is stored, never
// dropped; and a real import again still replaces under its identifier.
// Also the DATA and COMP values whose rounding and trimming reach the rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/import/export_groups.h"
#include "test_photometry_import_support.h"

namespace vxl {
namespace {

using namespace phot_test;

const std::string kComp = ";152.1;10.1;12.3;0.5;1;0;1;13.1;12.5;12.1;11.8;12.9;12.3;12.0;11.9;0.6;0.4;0.7;0.6;0.3;"
                          "0.1;0;512.25;384.5";
const std::string kObs = ";1.23;11.2;-8.7;123.4;1;1;12.3;-9.1;210.5;2;1;12.9;-8.6;180.2";

// One session of Object on Date (the DATA field as written) in filter V,
// band V, with two comparison stars named after Tag, and its observation
// section of Obs lines.
struct TSession {
    std::string object, date, tag;
    int obs;
};

// A session file and its observation file in Dir, one section per session.
void WritePair(const std::string& Dir, const std::string& Base, const std::vector<TSession>& Sessions,
               const std::string& Data = "")
{
    std::string sess = "[SESSIONS]\nSessionCount=" + std::to_string(Sessions.size()) +
                       "\nDataColumns=Tag;SessName;SessDate\nCompsColumns=Use;Name;RA\n";
    std::string obs;
    for (std::size_t k = 0; k < Sessions.size(); ++k) {
        const TSession& s = Sessions[k];
        const std::string section = "[S" + std::to_string(k + 1) + "]\n";
        sess += section + "DATA=1;" + s.object + ";" + s.date +
                (Data.empty() ? ";2024-03-10;V;V;V-R;0.45;0.01;11.2;0.01;0.02;0.15;0;0;25;123.4;2.3;0.9;1.6;"
                                "10 12 13;+10 11 12;Tel;3910;Cam;-20;120;Default\n"
                              : Data + "\n") +
                "COMP1=1;" + s.tag + " A" + kComp + "\nCOMP2=1;" + s.tag + " B" + kComp + "\n";
        obs += section + "NumObs=" + std::to_string(s.obs) + "\nNumComps=2\n";
        for (int j = 1; j <= s.obs; ++j)
            obs += "OBS-" + std::to_string(j) + "=1;45361.25" + std::to_string(j) + kObs + "\n";
    }
    std::ofstream(Dir + Base + "_SESS.ini", std::ios::binary) << sess;
    std::ofstream(Dir + Base + "_OBS.ini", std::ios::binary) << obs;
}

std::int64_t Scalar(db::TConnection& cn, const std::string& sql) { return cn.ExecSQLScalar(sql).AsInteger(); }

// Per stored session (by its comparison stars' tag): its observations,
// comparison stars and comparison-star measurements.
std::map<std::string, std::vector<std::int64_t>> RowsBySession(db::TConnection& cn)
{
    std::map<std::string, std::vector<std::int64_t>> rows;
    db::TQuery q(&cn);
    q.SQL().Add("SELECT ID, (SELECT substr(Name, 1, instr(Name, ' ') - 1) FROM phsesscomps c WHERE c.ID = s.ID "
                "AND Number = 1) FROM phsess s ORDER BY ID");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string id = q.Fields(0).AsString();
        rows[q.Fields(1).IsNull() ? "id " + id : q.Fields(1).AsString()] = {
            Scalar(cn, "SELECT count(*) FROM phobs WHERE ID = " + id),
            Scalar(cn, "SELECT count(*) FROM phsesscomps WHERE ID = " + id),
            Scalar(cn, "SELECT count(*) FROM phobscomps WHERE ID = " + id)};
    }
    return rows;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string r;
    for (const auto& l : lines) r += l + "\n";
    return r;
}

class GroupSandbox : public ImportSandbox {
public:
    GroupSandbox() : exporter(*book, *importer, *dm, userExports)
    {
        exporter.ExportsDir = Root() + "Exports/";
        std::filesystem::create_directories(Dir());
    }
    std::string Dir() const { return Root() + "Night/"; }
    bool RunGroup(const std::string& name, const std::vector<std::string>& files, TExportTarget target,
                  const TRunOptions& options)
    {
        groups = TExportGroups();
        auto g = std::make_unique<TCommonGroup>();
        g->APath = Dir();
        g->AName = name;
        g->FileList = files;
        groups.Add(std::move(g));
        book->BeginRun(options);
        return exporter.ProcessExportSets(DatabaseDir(), groups, target);
    }
    TExportGroups groups;
    TExportSetsImporter exporter;
};

// Two asteroids measured on the same images: sessions of the same date,
// filter and band, one group. The group's name replaces both session names,
// yet both sessions are stored with every row, in the group's database and
// (Primary) in the photometry database; the group imported again replaces
// both under their identifiers and adds nothing.
TEST(SessionIdentity, TwoObjectsOnTheSameImagesInOneGroupAreTwoSessions)
{
    const std::map<std::string, std::vector<std::int64_t>> expected = {{"EROS", {3, 2, 6}}, {"GANY", {2, 2, 4}}};
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        const std::string what = target == TExportTarget::Primary ? "Primary" : "New DB";
        GroupSandbox sb;
        WritePair(sb.Dir(), "A", {{"433 Eros", "45361.25", "EROS", 3}});
        WritePair(sb.Dir(), "B", {{"1036 Ganymed", "45361.25", "GANY", 2}});
        ASSERT_TRUE(sb.RunGroup("Night1", {"A_SESS.ini", "B_SESS.ini"}, target, Options(false, true, true, false)))
            << what;
        auto night = sb.OpenFile(sb.exporter.ExportsDir + "V12DB/Night1.sdb");
        EXPECT_EQ(RowsBySession(*night), expected) << what << "\n" << Joined(sb.Failures());
        EXPECT_EQ(Scalar(*night, "SELECT count(*) FROM phsess WHERE SessName = 'Night1'"), 2) << what;
        EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 0) << what;
        if (target == TExportTarget::NewDatabase) continue;
        auto main = sb.Open("photometry.sdb");
        EXPECT_EQ(RowsBySession(*main), expected) << what;

        // The same pairs again (their marked names are found): replaced.
        const std::string obsIDs = "SELECT group_concat(ObsID) FROM (SELECT ObsID FROM phobs ORDER BY ID, ObsID)";
        const std::string obsBefore = main->ExecSQLScalar(obsIDs).AsString();
        sb.importer->ResetCounts();
        ASSERT_TRUE(sb.RunGroup("Night1", {"A_SESS.ini", "B_SESS.ini"}, target, Options(false, false, false, false)));
        EXPECT_EQ(RowsBySession(*main), expected) << Joined(sb.Failures());
        EXPECT_EQ(Scalar(*main, "SELECT count(*) FROM phsess"), 2);
        EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 2);
        EXPECT_EQ(main->ExecSQLScalar(obsIDs).AsString(), obsBefore);
    }
}

// A row stored by a group import before the object was kept beside the
// group's name ("Name" null) is the stored session of the first session of
// the group that matches it, never of two: imported again, the group
// replaces it once and stores the other object beside it (not three rows).
TEST(SessionIdentity, ARowOfAnEarlierGroupImportIsReplacedOnce)
{
    GroupSandbox sb;
    WritePair(sb.Dir(), "A", {{"433 Eros", "45361.25", "EROS", 3}});
    WritePair(sb.Dir(), "B", {{"1036 Ganymed", "45361.25", "GANY", 2}});
    ASSERT_TRUE(sb.RunGroup("Night1", {"A_SESS.ini", "B_SESS.ini"}, TExportTarget::Primary,
                            Options(false, false, false, false)));
    auto main = sb.Open("photometry.sdb");
    // What an earlier import left: one row of the group's name alone.
    main->ExecBatch("DELETE FROM phobscomps WHERE ID = 2; DELETE FROM phobs WHERE ID = 2; "
                  "DELETE FROM phsesscomps WHERE ID = 2; DELETE FROM phsess WHERE ID = 2; "
                  "UPDATE phsess SET Name = NULL");
    sb.importer->ResetCounts();
    ASSERT_TRUE(sb.RunGroup("Night1", {"A_SESS.ini", "B_SESS.ini"}, TExportTarget::Primary,
                            Options(false, false, false, false)));
    const std::map<std::string, std::vector<std::int64_t>> expected = {{"EROS", {3, 2, 6}}, {"GANY", {2, 2, 4}}};
    EXPECT_EQ(RowsBySession(*main), expected) << Joined(sb.Failures());
    EXPECT_EQ(Scalar(*main, "SELECT count(*) FROM phsess"), 2);
    EXPECT_EQ(Scalar(*main, "SELECT count(*) FROM phsess WHERE ID = 1 AND Name = '433 Eros'"), 1);
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 1);
}

// A group's database holds a marked pair only when it holds that pair's
// own sessions: a session of another object on the same images does not
// stand for it. Night1 held Eros; edited to list Ganymed's pair (marked by
// another group) instead, a run with Skip brings Ganymed in.
TEST(SessionIdentity, AGroupsDatabaseHoldsAPairOnlyWithItsOwnObject)
{
    GroupSandbox sb;
    WritePair(sb.Dir(), "A", {{"433 Eros", "45361.25", "EROS", 3}});
    WritePair(sb.Dir(), "B", {{"1036 Ganymed", "45361.25", "GANY", 2}});
    const TRunOptions skip = Options(false, true, true, false);
    ASSERT_TRUE(sb.RunGroup("Night1", {"A_SESS.ini"}, TExportTarget::NewDatabase, skip));
    ASSERT_TRUE(sb.RunGroup("Other", {"B_SESS.ini"}, TExportTarget::NewDatabase, skip));
    ASSERT_TRUE(sb.RunGroup("Night1", {"B_SESS_P.ini"}, TExportTarget::NewDatabase, skip));
    auto night = sb.OpenFile(sb.exporter.ExportsDir + "V12DB/Night1.sdb");
    const std::map<std::string, std::vector<std::int64_t>> expected = {{"EROS", {3, 2, 6}}, {"GANY", {2, 2, 4}}};
    EXPECT_EQ(RowsBySession(*night), expected) << Joined(sb.Failures());
}

// Two groups of a Primary run holding the same pair store it twice, once
// under each group's name; imported again (the groups in the other order),
// each group's sessions replace that group's copies, never the other's.
TEST(SessionIdentity, APairInTwoGroupsIsStoredForEachAndReplacedInEach)
{
    GroupSandbox sb;
    WritePair(sb.Dir(), "A", {{"433 Eros", "45361.25", "EROS", 3}, {"1036 Ganymed", "45361.25", "GANY", 2}});
    const auto run = [&](const std::vector<std::string>& names) {
        sb.groups = TExportGroups();
        for (const std::string& name : names) {
            auto g = std::make_unique<TCommonGroup>();
            g->APath = sb.Dir();
            g->AName = name;
            g->FileList = {"A_SESS.ini"};
            sb.groups.Add(std::move(g));
        }
        sb.book->BeginRun(Options(false, false, false, false));
        return sb.exporter.ProcessExportSets(sb.DatabaseDir(), sb.groups, TExportTarget::Primary);
    };
    const std::string perGroup = "SELECT group_concat(SessName || ':' || ID, ' ') FROM (SELECT SessName, ID FROM "
                                 "phsess ORDER BY ID)";
    ASSERT_TRUE(run({"G1", "G2"}));
    auto main = sb.Open("photometry.sdb");
    EXPECT_EQ(main->ExecSQLScalar(perGroup).AsString(), "G1:1 G1:2 G2:3 G2:4") << Joined(sb.Failures());
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 0);
    sb.importer->ResetCounts();
    ASSERT_TRUE(run({"G2", "G1"}));  // the other order: each still finds its own copies
    EXPECT_EQ(main->ExecSQLScalar(perGroup).AsString(), "G1:1 G1:2 G2:3 G2:4") << Joined(sb.Failures());
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 4);
    EXPECT_EQ(RowsBySession(*main).size(), 2u);  // by tag: both copies of a session alike
    EXPECT_EQ(Scalar(*main, "SELECT count(*) FROM phobs"), 10);
}

// Sessions of one core run never replace each other: two nights of one
// object whose date field is empty or not a number (so the dates cannot
// tell them apart), and two copies of one session in two pairs, are each
// stored; a session without a date says it is stored as a new one. One
// stored before the run with a real date is still replaced once.
TEST(SessionIdentity, SessionsOfOneRunNeverReplaceEachOther)
{
    struct Case {
        const char* name;
        std::vector<std::vector<TSession>> pairs;
        int stored;
        int cautions;  // lines saying a session has no date
    };
    const Case cases[] = {
        {"empty dates, two pairs", {{{"433 Eros", "", "ONE", 3}}, {{"433 Eros", "", "TWO", 2}}}, 2, 2},
        {"unreadable dates, one pair", {{{"433 Eros", "n/a", "ONE", 3}, {"433 Eros", "x", "TWO", 2}}}, 2, 2},
        {"one session in two pairs", {{{"433 Eros", "45361.25", "ONE", 3}}, {{"433 Eros", "45361.25", "TWO", 2}}},
         2, 0},
    };
    for (const Case& c : cases) {
        ImportSandbox sb;
        const std::string dir = sb.Root() + "Nights/";
        std::filesystem::create_directories(dir);
        for (std::size_t p = 0; p < c.pairs.size(); ++p) WritePair(dir, "N" + std::to_string(p + 1), c.pairs[p]);
        sb.book->BeginRun(Options(false, true, true, false));
        ASSERT_TRUE(sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir)) << c.name;
        auto cn = sb.Open("photometry.sdb");
        const std::map<std::string, std::vector<std::int64_t>> expected = {{"ONE", {3, 2, 6}}, {"TWO", {2, 2, 4}}};
        EXPECT_EQ(RowsBySession(*cn), expected) << c.name << "\n" << Joined(sb.Failures());
        EXPECT_EQ(sb.importer->Counts().SessionsWritten, c.stored) << c.name;
        EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 0) << c.name;
        int cautions = 0;
        for (const auto& l : sb.Failures())
            cautions += l.find(" Session 433 Eros: CAUTION  The session date is empty or not a number") !=
                        std::string::npos;
        EXPECT_EQ(cautions, c.cautions) << c.name << "\n" << Joined(sb.Failures());
    }

    // Stored before the run: the first session of the run replaces it, the
    // second is stored beside it.
    ImportSandbox sb;
    const std::string dir = sb.Root() + "Again/";
    std::filesystem::create_directories(dir);
    WritePair(dir, "N1", {{"433 Eros", "45361.25", "ONE", 3}, {"433 Eros", "45361.25", "TWO", 2}});
    sb.Open("photometry.sdb")
        ->ExecSQL("INSERT INTO phsess (ID, SessName, SessDate, Filter, MagBand) VALUES (5, '433 Eros', 45361.25, "
                  "'V', 'V')");
    sb.book->BeginRun(Options(false, true, true, false));
    ASSERT_TRUE(sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir));
    auto cn = sb.Open("photometry.sdb");
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 2);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsesscomps WHERE ID = 5 AND Name = 'ONE A'"), 1);
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 1);
}

// A session without a date cannot be told from another night of its
// object: one stored by an earlier run is never replaced by it, and a pair
// imported again stores its dateless session again (each time with a line).
TEST(SessionIdentity, ASessionWithoutADateNeverReplacesOneStoredBefore)
{
    ImportSandbox sb;
    const std::string dir = sb.Root() + "Later/";
    std::filesystem::create_directories(dir);
    WritePair(dir, "N1", {{"433 Eros", "", "ONE", 3}});
    sb.book->BeginRun(Options(false, true, true, false));
    ASSERT_TRUE(sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir));
    WritePair(dir, "N2", {{"433 Eros", " ", "TWO", 2}});
    sb.book->BeginRun(Options(false, true, true, false));
    ASSERT_TRUE(sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir));
    auto cn = sb.Open("photometry.sdb");
    const std::map<std::string, std::vector<std::int64_t>> expected = {{"ONE", {3, 2, 6}}, {"TWO", {2, 2, 4}}};
    EXPECT_EQ(RowsBySession(*cn), expected) << Joined(sb.Failures());
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "N2_SESS_P.ini"));
}

// A pair imported alone (outside a run) keeps the same rules: its second
// session of the same object, date, filter and band does not replace its
// first; the object of a session stored under a name override is read from
// "Name", so the same pair imported again under another override replaces
// both sessions.
TEST(SessionIdentity, APairImportedAloneKeepsItsSessionsApart)
{
    ImportSandbox sb;
    const std::string dir = sb.Root() + "Alone/";
    std::filesystem::create_directories(dir);
    WritePair(dir, "A", {{"433 Eros", "45361.25", "EROS", 3}, {"1036 Ganymed", "45361.25", "GANY", 2}});
    WritePair(dir, "B", {{"433 Eros", "45362.25", "ONE", 3}, {"433 Eros", "45362.25", "TWO", 2}});
    sb.book->BeginRun(Options(false, false, false, false));
    ASSERT_TRUE(sb.importer->ImportSessionPair(true, "Night1", dir + "A_SESS.ini", dir + "A_OBS.ini"));
    ASSERT_TRUE(sb.importer->ImportSessionPair(true, "", dir + "B_SESS.ini", dir + "B_OBS.ini"));
    auto cn = sb.Open("photometry.sdb");
    const std::map<std::string, std::vector<std::int64_t>> expected = {
        {"EROS", {3, 2, 6}}, {"GANY", {2, 2, 4}}, {"ONE", {3, 2, 6}}, {"TWO", {2, 2, 4}}};
    EXPECT_EQ(RowsBySession(*cn), expected) << Joined(sb.Failures());
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE Name = '433 Eros' AND SessName = 'Night1'"), 1);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE Name IS NULL"), 2);

    sb.importer->ResetCounts();
    ASSERT_TRUE(sb.importer->ImportSessionPair(true, "Night2", dir + "A_SESS.ini", dir + "A_OBS.ini"));
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 2);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 4);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE SessName = 'Night2'"), 2);
}

// The object's colour index is rounded to 3 decimals (halves to even)
// before its mask writes 4, and a comparison star's name is stored
// trimmed: both as the rows hold them after an import.
TEST(SessionIdentity, ColourIndexIsRoundedAndComparisonNamesTrimmedInTheRows)
{
    struct Case {
        const char* field;
        double stored;
    };
    const Case cases[] = {{"0.4567", 0.457}, {"0.1235", 0.124}, {"0.1245", 0.124},
                          {"1.99951", 2.0},  {"", 99.9},        {"0", 99.9}};
    for (const Case& c : cases) {
        ImportSandbox sb;
        const std::string dir = sb.Root() + "CI/";
        std::filesystem::create_directories(dir);
        const std::string data = std::string(";2024-03-10;V;V;V-R;") + c.field +
                                 ";0.01;11.2;0.01;0.02;0.15;0;0;25;123.4;2.3;0.9;1.6;10 12 13;+10 11 12;Tel;3910;"
                                 "Cam;-20;120;Default";
        WritePair(dir, "C", {{"1036 Ganymed", "45361.25", "  TYC 9 ", 1}}, data);
        sb.book->BeginRun(Options(false, false, false, false));
        ASSERT_TRUE(sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir)) << c.field;
        auto cn = sb.Open("photometry.sdb");
        EXPECT_EQ(cn->ExecSQLScalar("SELECT ObjCI FROM phsess").AsFloat(), c.stored) << c.field;
        EXPECT_EQ(cn->ExecSQLScalar("SELECT group_concat(Name, '|') FROM (SELECT Name FROM phsesscomps ORDER BY "
                                    "Number)")
                      .AsString(),
                  "TYC 9  A|TYC 9  B")
            << c.field;
    }
}

}  // namespace
}  // namespace vxl
