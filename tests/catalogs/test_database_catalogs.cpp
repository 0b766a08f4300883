// The database catalog readers: the SQL of a window, the rows they chart,
// agreement with a scan of the whole table, failures of the query.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "catalogs/catalog_ucac4.h"
#include "catalogs/database_catalogs.h"
#include "foundation/message_dialogs.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "tests/app/temp_folder.h"
#include "tests/catalogs/catalog_test_support.h"

namespace vxl {
namespace {

using testing::ChartWindow;
using testing::TempFolder;
using testing::Window;

using Lines = std::vector<std::string>;

// Calls CatalogQueryLines directly, with no database, and compares the SELECT line by line, blanks
// included. The expected RA limits are raMin and raMax moved outwards by half of degreesPerSide,
// while the Dec limits go into the text unchanged.
TEST(DatabaseCatalogs, QueryTexts) {
    struct Case {
        const char* what;
        double degreesPerSide, dcCenter, raMin, raMax, dcMin, dcMax;
        Lines expected;
    };
    // With 2 degrees per side, RA 10 to 12 becomes 9 to 13. RA 0.5 to 2.5 becomes -0.5 to 3.5,
    // which has to be split into 359.5 to 360 and 0 to 3.5. With 4 degrees per side, 1 to 359.9
    // becomes -1 to 361.9, more than the circle, so the RA condition is dropped. A Dec limit that
    // is not a number gives no lines at all.
    const std::vector<Case> cases = {
        {"plain", 2, 20, 10, 12, 19, 21,
         {"Select * from mag7 ", "where ((RA >= 9) and ", "(RA <= 13)) ", "and ((DC >= 19) and ", "     (DC <= 21))",
          "Order by RA"}},
        {"widened across 0 h", 2, 10, 0.5, 2.5, 9.5, 10.5,
         {"Select * from mag7 ", "where (((RA >= 359.5) and (RA <= 360.0)) or", "((RA >= 0.0) and (RA <= 3.5)))",
          "and ((DC >= 9.5) and ", "     (DC <= 10.5))", "Order by RA"}},
        {"near a pole only Dec", 2, 89.5, 0, 359.99999999, 88.5, 90,
         {"Select * from mag7 ", "where ((DC >= 88.5) and ", "       (DC <= 90))", "Order by RA"}},
        {"widened to the whole circle: no RA condition", 4, 60, 1, 359.9, 58, 62,
         {"Select * from mag7 ", "where ((DC >= 58) and ", "       (DC <= 62))", "Order by RA"}},
        {"fractions", 0.25, -30, 100.125, 100.375, -30.125, -29.875,
         {"Select * from mag7 ", "where ((RA >= 100) and ", "(RA <= 100.5)) ", "and ((DC >= -30.125) and ",
          "     (DC <= -29.875))", "Order by RA"}},
        {"Dec not a number", 2, 20, 10, 12, std::nan(""), 21, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CatalogQueryLines("mag7", c.degreesPerSide, c.dcCenter, c.raMin, c.raMax, c.dcMin, c.dcMax),
                  c.expected);
    }
}

// A copy of the committed catalogs database, open.
struct CatalogsDb {
    // The order of the members matters: they are destroyed in reverse, so the query goes before
    // the connection it points to, and the connection before the folder that holds its file.
    TempFolder dir;
    db::TConnection cn;
    db::TQuery q;
    // With empty set, a new database without tables is created and the test fills it itself.
    // Otherwise the fixture is copied first, so that nothing a test does reaches the committed
    // file.
    explicit CatalogsDb(bool empty = false) {
        const std::string path = dir.Path("catalogs.sdb");
        if (empty)
            cn.SetOpenMode(db::TOpenMode::omCreate);
        else
            std::filesystem::copy_file(testing::CatalogFixture("catalogs.sdb"), path);
        cn.SetDatabase(path);
        cn.Open();
        q.SetConnection(&cn);
    }
};

// The index ties the tests together: the suite's parameters, the name generator and the case
// tables with a reader number all count the tables in this order. A number other than 0, 1 or 2
// gives the user stars.
std::unique_ptr<TDatabaseCatalog> MakeReader(int which) {
    std::unique_ptr<TDatabaseCatalog> r;
    switch (which) {
        case 0: r = std::make_unique<TCatalogBrightStars>(); break;
        case 1: r = std::make_unique<TCatalogDeepSky>(); break;
        case 2: r = std::make_unique<TCatalogLONEOS>(); break;
        default: r = std::make_unique<TCatalogUserStars>(); break;
    }
    // The limits are opened wide because a reader may start with 0 and 0, which admit nothing (see
    // RowRules). They still reject absurd values such as -1e308.
    r->SetBrightestMag(-10);
    r->SetFaintestMag(100);
    return r;
}

TChartList Read(TDatabaseCatalog& reader, const Window& w, db::TQuery* q) {
    TChartList list;
    reader.SetDegreesPerSide(2 * w.Half);
    reader.GetData(list, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                   w.YCenter, w.Scale, w.Half, q);
    return list;
}

// The parameter is the reader's index as MakeReader takes it.
class DatabaseCatalogScan : public ::testing::TestWithParam<int> {};

// The SQL reader widens the window by half the chart, so it finds at least
// the objects of the window: compared with a scan of the whole table.
TEST_P(DatabaseCatalogScan, ChartListsEqualAFullTableScan) {
    testing::StarLimitOff limitOff;
    CatalogsDb db;
    auto reader = MakeReader(GetParam());
    // Set before both the table scan and the window reads, so that both judge the rows by the same
    // magnitude band.
    reader->SetDefMagBand(TMagBand::mbSR);

    // The reference list is made with the reader's own RowToObject but without any window in the
    // SQL. A row it refuses is missing from the reference too, so the comparison tests the choice
    // of rows and not their conversion.
    std::vector<TChartObj> all;
    db.q.SQL().Add("Select * from " + reader->TableName());
    db.q.Open();
    for (db.q.First(); !db.q.Eof(); db.q.Next()) {
        TChartObj co;
        if (reader->RowToObject(db.q, co)) all.push_back(co);
    }
    // The query is handed on closed and without text, the same state that the loop below demands
    // after each read.
    db.q.Close();
    db.q.SQL().Clear();
    // Guards against a comparison that passes because the table was nearly empty. It has to stand
    // before the move below, which takes the objects out of the vector.
    ASSERT_GT(all.size(), 300u);

    const testing::CatalogScan scan(*reader, std::move(all));
    std::size_t objects = 0;
    for (const Window& w : testing::TestWindows(1000, 23 + GetParam(), [](std::mt19937& rng, int i) {
             return testing::EdgeCentre(rng, i);
         })) {
        const TChartList got = Read(*reader, w, &db.q);
        scan.Expect(got, w);
        // A fatal assertion inside a helper only leaves the helper, so without this check the loop
        // would go on through the remaining windows after a failure.
        if (HasFatalFailure()) return;
        objects += got.size();
        // One query serves all the windows. If a read left it open or left lines in its SQL, the
        // next window would not start from a clean query.
        ASSERT_FALSE(db.q.Active());
        ASSERT_EQ(db.q.SQL().Count(), 0);
    }
    // Shows that the windows did hit objects; otherwise empty lists could agree with empty lists
    // throughout.
    EXPECT_GT(objects, 100u);
}

// Names each instance after its table, for example ".../mag7" instead of ".../0". A reader is made
// only to ask it for the name.
std::string TableOf(const ::testing::TestParamInfo<int>& info) { return MakeReader(info.param)->TableName(); }

INSTANTIATE_TEST_SUITE_P(Tables, DatabaseCatalogScan, ::testing::Values(0, 1, 2, 3), TableOf);

TEST(DatabaseCatalogs, BrightStarsFromTheYaleList) {
    CatalogsDb db;
    TCatalogBrightStars reader;
    // Orion's belt and sword; Betelgeuse and Rigel at the corners.
    const TChartList list = Read(reader, ChartWindow(83.0, -1.0, 10), &db.q);
    // A set, because neither the order nor further stars in the window matter: the five names must
    // be among those found.
    std::set<std::string> names;
    for (const auto& co : list) names.insert(co->Name2.str() + " " + co->Con.str());
    for (const char* star : {"58Alp Ori", "19Bet Ori", "46Eps Ori", "50Zet Ori", "34Del Ori"})
        EXPECT_TRUE(names.count(star)) << star;
    for (const auto& co : list) {
        EXPECT_EQ(co->Catalog, TCatalogs::tcMag7);
        EXPECT_EQ(std::int32_t{co->Priority}, 1);
        // rfind with position 0 tries only the start of the string, so this asks whether Name1
        // begins with "PPM: ".
        EXPECT_EQ(co->Name1.str().rfind("PPM: ", 0), 0u);
    }
}

// Puts one row with known values into each table and checks what becomes of them: trimming,
// rounding, colour differences and the magnitude limits. The rows lie at RA 10.5, Dec 20.5, the
// centre of the window used to read them.
TEST(DatabaseCatalogs, RowRules) {
    CatalogsDb db(true);
    db.cn.ExecSQL("CREATE TABLE loneos (MagB, MagV, MagR, MagI, MagSG, MagSR, MagSI, MagSZ, Name, GSC, RA, DC, LandoltStd)");
    db.cn.ExecSQL("CREATE TABLE userstars (MagB, MagV, MagR, MagI, MagSG, MagSR, MagSI, MagSZ, Name, GSC, RA, DC, "
                  "LandoltStd, SloanStd)");
    db.cn.ExecSQL("CREATE TABLE deepsky (Name, NGC, Messier, Type, Subtype, Con, RA, DC, Mag, MajAxis, MinAxis, PosAng)");
    db.cn.ExecSQL("INSERT INTO loneos VALUES (12.1234, 11.5, 11.2, 10.9, 11.8, 11.3, 11.1, 99.9, ' L1 ', ' GSC 1 ', "
                  "10.5, 20.5, 1)");
    db.cn.ExecSQL("INSERT INTO userstars VALUES (12.1, 11.5, 11.2, 10.9, 11.8, 11.3, 11.1, 10.8, 'U1', 'G', 10.5, "
                  "20.5, 0, 1)");
    db.cn.ExecSQL("INSERT INTO deepsky VALUES (' M 42 ', 'NGC 1976', 'M42', 'NB', 'Emission nebula', 'Ori', 10.5, "
                  "20.5, 4.04, 85.456, 60.001, 70000)");
    const Window w = ChartWindow(10.5, 20.5, 1);

    TCatalogLONEOS loneos;
    // Made without the base defaults: limits 0 and 0 admit nothing.
    EXPECT_TRUE(Read(loneos, w, &db.q).empty());
    // Only the faint limit is raised. The bright one stays at 0, which still admits the B
    // magnitude of 12.1234.
    loneos.SetFaintestMag(100);
    loneos.SetDefMagBand(TMagBand::mbB);
    TChartList list = Read(loneos, w, &db.q);
    ASSERT_EQ(list.size(), 1u);
    const TChartObj& l = *list[0];
    EXPECT_EQ(l.Catalog, TCatalogs::tcStdLONEOS);
    EXPECT_TRUE(l.LandoltStd);
    // The magnitude is rounded to three decimals, 12.1234 to 12.123, and the two names below lose
    // their outer blanks.
    EXPECT_EQ(double{l.Mag}, 12.123);
    EXPECT_EQ(l.Name1, "L1");
    EXPECT_EQ(l.Name2, "GSC 1");
    // MagSZ is 99.9 in this row, and SIZ carries that value on instead of the difference 11.1 -
    // 99.9 = -88.8. SRI is an ordinary difference, 11.3 - 11.1 = 0.2.
    EXPECT_EQ(double{l.ExtMag.Mags.SIZ}, 99.9);
    EXPECT_EQ(double{l.ExtMag.Mags.SRI}, 0.2);
    EXPECT_EQ(l.ExtMag.Cat, TCOExtendedType::coetLONEOS);
    EXPECT_EQ(l.CIBand, TCIBand::cibNone);

    // Gaia G: nothing is charted, the rows are still read to the end.
    std::vector<std::int32_t> progress;
    loneos.SetOnCatalogProgress([&](TEventSender, std::int32_t p) { progress.push_back(p); });
    loneos.SetDefMagBand(TMagBand::mbGaiaG);
    EXPECT_TRUE(Read(loneos, w, &db.q).empty());
    // The single row brings the progress to 100, and the 0 follows when the reading ends.
    EXPECT_EQ(progress, (std::vector<std::int32_t>{100, 0}));

    TCatalogUserStars user;
    user.SetFaintestMag(100);
    list = Read(user, w, &db.q);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Catalog, TCatalogs::tcStdUserStars);
    EXPECT_TRUE(list[0]->SloanStd);
    // Here MagSZ is a usable 10.8, so SIZ is the difference 11.1 - 10.8 = 0.3.
    EXPECT_EQ(double{list[0]->ExtMag.Mags.SIZ}, 0.3);
    EXPECT_EQ(list[0]->ExtMag.Cat, TCOExtendedType::coetUserStars);

    // No limits are set for this reader, and the row of magnitude 4.04 is charted all the same,
    // unlike with the LONEOS reader above.
    TCatalogDeepSky deep;
    list = Read(deep, w, &db.q);
    ASSERT_EQ(list.size(), 1u);
    const TChartObj& d = *list[0];
    EXPECT_EQ(d.Name1, "M 42");
    EXPECT_EQ(d.Messier, "M42");
    EXPECT_EQ(d.DSOType, "NB/Emissio");  // cut to 10
    // Deep sky magnitudes keep one decimal, 4.04 to 4.0, and the axes two, 85.456 to 85.46 and
    // 60.001 to 60.0.
    EXPECT_EQ(double{d.Mag}, 4.0);
    EXPECT_EQ(double{d.MajAxis}, 85.46);
    EXPECT_EQ(double{d.MinAxis}, 60.0);
    // The position angle is held in 16 bits, so 70000 wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(std::int16_t{d.PosAng}, std::int16_t(70000));

    // A row whose RA is infinite is dropped, the rest still read.
    db.cn.ExecSQL("INSERT INTO deepsky VALUES ('inf', '', '', 'GX', 'E', 'UMi', 9e999, 89.6, 10, 1, 1, 0)");
    db.cn.ExecSQL("INSERT INTO deepsky VALUES ('pole', '', '', 'GX', 'E', 'UMi', 45, 89.7, 10, 1, 1, 0)");
    // At Dec 89.5 the SELECT has no RA condition, so the row with the infinite RA does reach the
    // reader and is dropped there, not by the database.
    list = Read(deep, ChartWindow(0, 89.5, 1), &db.q);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name1, "pole");

    // An empty result: only the final 0.
    progress.clear();
    deep.SetOnCatalogProgress([&](TEventSender, std::int32_t p) { progress.push_back(p); });
    EXPECT_TRUE(Read(deep, ChartWindow(200, -40, 1), &db.q).empty());
    EXPECT_EQ(progress, (std::vector<std::int32_t>{0}));
}

// Rows a damaged or hand-edited database may hold. Around the pole the
// SELECT has no RA condition, so every row of the Dec band is read: one
// without a position is skipped, a value that is no number ends the reading
// with the error (the objects before it stay), a magnitude beyond the limits
// is dropped.
TEST(DatabaseCatalogs, HostileRows) {
    testing::StarLimitOff limitOff;
    struct Case {
        const char* what;
        int reader;       // as MakeReader
        const char* row;  // inserted after a good row of the same table
        std::vector<std::string> charted;
        // Whether the reading must end with an error message; a row that is merely skipped shows
        // none.
        bool error;
    };
    // Both arrays are indexed by Case::reader and so must keep MakeReader's order. The columns
    // have no declared type, which lets a row hold text or NULL where the reader wants a number.
    const char* const kCreate[] = {
        "CREATE TABLE mag7 (PPM, Name, Con, RA, DC, Mag)",
        "CREATE TABLE deepsky (Name, NGC, Messier, Type, Subtype, Con, RA, DC, Mag, MajAxis, MinAxis, PosAng)",
        "CREATE TABLE loneos (MagB, MagV, MagR, MagI, MagSG, MagSR, MagSI, MagSZ, Name, GSC, RA, DC, LandoltStd)",
        "CREATE TABLE userstars (MagB, MagV, MagR, MagI, MagSG, MagSR, MagSI, MagSZ, Name, GSC, RA, DC, "
        "LandoltStd, SloanStd)"};
    // The good row lies at RA 45 and most bad ones at 50. As the SELECT orders by RA, the good
    // object is already in the list when the bad row stops the reading.
    const char* const kGood[] = {
        "INSERT INTO mag7 VALUES (1, 'good', 'UMi', 45, 89.6, 5)",
        "INSERT INTO deepsky VALUES ('good', '', '', 'GX', 'E', 'UMi', 45, 89.6, 10, 1, 1, 0)",
        "INSERT INTO loneos VALUES (12, 11, 10, 9, 12, 11, 10, 9, 'good', '', 45, 89.6, 0)",
        "INSERT INTO userstars VALUES (12, 11, 10, 9, 12, 11, 10, 9, 'good', '', 45, 89.6, 0, 0)"};
    const std::vector<std::string> good = {"good"};
    const std::vector<std::string> both = {"good", "bad"};
    const std::vector<Case> cases = {
        {"RA NULL", 1, "('bad', '', '', 'GX', 'E', 'UMi', NULL, 89.7, 10, 1, 1, 0)", good, false},
        {"RA blank", 1, "('bad', '', '', 'GX', 'E', 'UMi', '  ', 89.7, 10, 1, 1, 0)", good, false},
        {"RA NULL, LONEOS", 2, "(12, 11, 10, 9, 12, 11, 10, 9, 'bad', '', NULL, 89.7, 0)", good, false},
        {"RA NULL, user stars", 3, "(12, 11, 10, 9, 12, 11, 10, 9, 'bad', '', NULL, 89.7, 0, 0)", good, false},
        {"RA NULL, bright stars", 0, "(2, 'bad', 'UMi', NULL, 89.7, 5)", good, false},
        {"RA text", 1, "('bad', '', '', 'GX', 'E', 'UMi', 'north', 89.7, 10, 1, 1, 0)", good, true},
        {"magnitude text", 1, "('bad', '', '', 'GX', 'E', 'UMi', 50, 89.7, 'bright', 1, 1, 0)", good, true},
        {"magnitude infinite", 1, "('bad', '', '', 'GX', 'E', 'UMi', 50, 89.7, 9e999, 1, 1, 0)", good, false},
        {"magnitude -1e308", 0, "(2, 'bad', 'UMi', 50, 89.7, -1e308)", good, false},
        {"position angle past 64 bits", 1, "('bad', '', '', 'GX', 'E', 'UMi', 50, 89.7, 10, 1, 1, 1e300)", good,
         true},
        {"PPM text", 0, "('x', 'bad', 'UMi', 50, 89.7, 5)", good, true},
        {"band magnitude text", 2, "(12, 'x', 10, 9, 12, 11, 10, 9, 'bad', '', 50, 89.7, 0)", good, true},
        {"Landolt flag text", 2, "(12, 11, 10, 9, 12, 11, 10, 9, 'bad', '', 50, 89.7, 'yes')", good, true},
        {"Sloan flag NULL", 3, "(12, 11, 10, 9, 12, 11, 10, 9, 'bad', '', 50, 89.7, 0, NULL)", both, false},
        {"other bands infinite", 2, "(9e999, 11, 10, 9, -9e999, -9e999, 10, 9, 'bad', '', 50, 89.7, 0)", both,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database for each case, so that a bad row cannot influence the next one.
        CatalogsDb db(true);
        db.cn.ExecSQL(kCreate[c.reader]);
        db.cn.ExecSQL(kGood[c.reader]);
        auto reader = MakeReader(c.reader);
        // With V chosen, MagV decides whether a LONEOS or user star is charted. That is why the
        // text 'x' stands in that column, and why infinite values in the B, SG and SR columns
        // still leave the row charted.
        reader->SetDefMagBand(TMagBand::mbV);
        db.cn.ExecSQL("INSERT INTO " + reader->TableName() + " VALUES " + c.row);
        std::vector<std::string> shown;
        // Collects the messages while this iteration lasts and answers them with OK, so that they
        // can be counted below.
        TScopedMessageDlgHandler h([&](const TMessageRequest& r) -> TMessageReply {
            shown.push_back(r.Msg);
            return mrOk;
        });
        const TChartList list = Read(*reader, ChartWindow(0, 89.5, 1), &db.q);
        std::vector<std::string> names;
        for (const auto& co : list) {
            // The bright star reader puts the star's name in Name2, as its Name1 holds the PPM
            // number; the other readers use Name1.
            names.push_back(co->Catalog == TCatalogs::tcMag7 ? co->Name2.str() : co->Name1.str());
            EXPECT_TRUE(std::isfinite(co->RA) && std::isfinite(co->DC) && std::isfinite(co->Mag));
        }
        EXPECT_EQ(names, c.charted);
        EXPECT_EQ(shown.size(), c.error ? 1u : 0u);
        EXPECT_FALSE(db.q.Active());
    }
}

// Names keep their quotes; the SELECT is made of the window alone.
TEST(DatabaseCatalogs, QuotesInNames) {
    CatalogsDb db(true);
    db.cn.ExecSQL("CREATE TABLE deepsky (Name, NGC, Messier, Type, Subtype, Con, RA, DC, Mag, MajAxis, MinAxis, "
                  "PosAng)");
    // A doubled quote inside an SQL literal stands for one quote, so 'a''b' is stored as a'b and
    // '''' as a single quote. The type and subtype, 'GX and )--, are then joined with a slash.
    db.cn.ExecSQL("INSERT INTO deepsky VALUES ('O''Neil \"x\"', 'a''b', '''', '''GX', ')--', ';', 10.5, 20.5, 10, "
                  "1, 1, 0)");
    TCatalogDeepSky deep;
    const TChartList list = Read(deep, ChartWindow(10.5, 20.5, 1), &db.q);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name1, "O'Neil \"x\"");
    EXPECT_EQ(list[0]->Name2, "a'b");
    EXPECT_EQ(list[0]->Messier, "'");
    EXPECT_EQ(list[0]->DSOType, "'GX/)--");
    EXPECT_EQ(list[0]->Con, ";");
}

// Each reader is run against a database without its table. It must show one message naming the
// table, chart nothing, and still close the query, clear its SQL and report a final progress of 0.
TEST(DatabaseCatalogs, AFailingQueryShowsAnErrorAndLeavesTheQueryClosedAndEmpty) {
    struct Case {
        int reader;
        const char* text;
    };
    const Case cases[] = {{0, "Error running query on mag7 (BrightStars)"},
                          {1, "Error running query on deepsky"},
                          {2, "Error running query on loneos"},
                          {3, "Error running query on userstars"}};
    // The same query goes through all four readers, so each one also depends on how the reader
    // before it left the query.
    CatalogsDb db(true);  // no tables at all
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto reader = MakeReader(c.reader);
        std::vector<TMessageRequest> shown;
        TScopedMessageDlgHandler h([&](const TMessageRequest& r) -> TMessageReply {
            shown.push_back(r);
            return mrOk;
        });
        std::vector<std::int32_t> progress;
        reader->SetOnCatalogProgress([&](TEventSender, std::int32_t p) { progress.push_back(p); });
        EXPECT_TRUE(Read(*reader, ChartWindow(10, 10, 1), &db.q).empty());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Msg, c.text);
        EXPECT_EQ(shown[0].DlgType, TMsgDlgType::mtError);
        EXPECT_FALSE(db.q.Active());
        EXPECT_EQ(db.q.SQL().Count(), 0);
        EXPECT_EQ(progress, (std::vector<std::int32_t>{0}));

        // Without a query at all: the same message, nothing else.
        shown.clear();
        EXPECT_TRUE(Read(*reader, ChartWindow(10, 10, 1), nullptr).empty());
        EXPECT_EQ(shown.size(), 1u);
    }
}

// This reader is called without a query. GetData must return without an exception and leave the
// list empty, here for a window from RA 359 to 1 across 0 h. GetZonePath gives the path of a file
// that exists, or an empty string.
TEST(DatabaseCatalogs, UCAC4AppendsNothingAndFindsZoneFiles) {
    TempFolder dir;
    dir.Write("u4b/z001", "x");
    TCatalogUCAC4 reader;
    reader.SetSourceDirectory(dir.Path(""));
    TChartList list;
    EXPECT_NO_THROW(reader.GetData(list, 0, 0, 359, 1, -1, 1, 1000, 500, 500, 500, 1));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(reader.GetZonePath("z001"), dir.Dir() + "u4b/z001");
    // The name is matched without regard to case, and the path returned has the spelling found on
    // disk: Z001 gives u4b/z001.
    EXPECT_EQ(reader.GetZonePath("Z001"), dir.Dir() + "u4b/z001");
    EXPECT_EQ(reader.GetZonePath("z002"), "");
    EXPECT_EQ(reader.GetZonePath("u4index.unf"), "");
    EXPECT_EQ(reader.GetZonePath(""), "");
}

}  // namespace
}  // namespace vxl
