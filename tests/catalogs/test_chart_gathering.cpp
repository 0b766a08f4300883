// Building a chart: the checks before it, the catalogs in their order
// against brute-force scans of the committed catalogs, the bodies against
// ERFA at a fixed "now", the asteroid positions and motion, the windows near
// the poles and across 0 h, and the star limit.
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "astro/solarsystem/moon_position.h"
#include "astro/solarsystem/planet_positions.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "catalogs/chart_builder.h"
#include "foundation/angles.h"
#include "foundation/astro_naming.h"
#include "foundation/chart_projections.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "foundation/st_date.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/random.h"
#include "platform/ui/application.h"
#include "platform/ui/image_control.h"
#include "platform/ui/picture_control.h"
#include "tests/app/temp_folder.h"
#include "tests/catalogs/catalog_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::FixedNow;
using testing::TempFolder;

// Turns a scale in pixels per degree into the pixels per radian handed to the conformal conic
// projection. A chart of 2000 pixels over 1 degree has 2000 pixels a degree, so about 114592
// pixels a radian.
constexpr double kDegreesPerRadian = 57.29577951308232;

// Every message box answered with OK and its text kept.
struct Messages {
    // Declared before the handler, whose callback writes into it, so the list exists before a
    // message can arrive and outlives the handler when the object goes.
    std::vector<std::string> texts;
    // The callback holds this object's address, so an instance must stay where it was made while
    // message boxes may appear.
    TScopedMessageDlgHandler handler{[this](const TMessageRequest& r) -> TMessageReply {
        texts.push_back(r.Msg);
        return mrOk;
    }};
};

// Braced initialisation zeroes the fields that are not set here. The default date suits tests in
// which the positions matter only for the centre or the place of the chart.
TPositionRec Pos(double ra, double dc, double mag = 14, double jd = 2460000.5) {
    TPositionRec p{};
    p.RA20 = ra;
    p.DC20 = dc;
    p.Mag = mag;
    p.JD = jd;
    return p;
}

// A builder on the committed catalogs with an image to draw into: every
// catalog in use except UCAC4, whose files the fixtures do not hold.
struct Chart {
    // Members are destroyed in reverse order, so the builder goes before the image and the query
    // it points to, the query before its connection, and the folder after the database opened in
    // it. Keep this order when adding a member.
    TempFolder dir;
    db::TConnection cn;
    db::TQuery q;
    ui::TOwned<ui::TImage> image;
    ui::TOwned<TChartBuilder> b;
    std::vector<std::pair<std::string, std::string>> statuses;  // builder's own
    std::vector<std::int32_t> progress;                         // builder's own

    // Leaves the builder ready for BuildChart but for its positions, which each test sets itself.
    // The event handlers capture this object's address, so a Chart must not be moved once made.
    explicit Chart(std::int32_t pixels = 2000, double degrees = 1) {
        ui::testing::TestApp();
        // The database is opened from a private copy, so whatever a build does to it cannot reach
        // the committed fixture or another test.
        std::filesystem::copy_file(testing::CatalogFixture("catalogs.sdb"), dir.Path("catalogs.sdb"));
        cn.SetDatabase(dir.Path("catalogs.sdb"));
        cn.Open();
        q.SetConnection(&cn);
        image.reset(ui::Construct<ui::TImage>(nullptr));
        b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        b->SetChartImage(image.get());
        b->SetCatQ(&q);
        b->SetPixelsPerSide(pixels);
        b->SetDegreesPerSide(degrees);
        // The readers have different types, and a braced list in a range-for needs a single
        // element type, hence the casts to the common base.
        for (TChartCatalog* c : {static_cast<TChartCatalog*>(&b->CatalogVXLSC3()), static_cast<TChartCatalog*>(&b->CatalogCMC15()),
                                 static_cast<TChartCatalog*>(&b->CatalogAPASS())}) {
            c->SetUsed(true);
            c->SetSourceDirectory(testing::CatalogFixture("area"));
        }
        b->CatalogATLAS2().SetUsed(true);
        b->CatalogATLAS2().SetSourceDirectory(testing::CatalogFixture("atlas2"));
        // With so faint a limit no real star is dropped for its magnitude, so the position of an
        // object alone decides whether it belongs on the chart.
        for (TChartCatalog* c : AllReaders()) c->SetFaintestMag(100);
        // The sender is compared with the builder so that an event raised in another object's name
        // stays out of the record; tests can then compare the whole sequence exactly.
        b->SetOnChartStatus([this](TEventSender s, const std::string& m) {
            if (s == b.get()) statuses.emplace_back(m, "");
        });
        b->SetOnChartProgress([this](TEventSender s, std::int32_t p) {
            if (s == b.get()) progress.push_back(p);
        });
    }
    // The pointers belong to the builder and are good only as long as it lives. UCAC4 is in the
    // list although the constructor leaves it without a folder.
    std::vector<TChartCatalog*> AllReaders() const {
        return {&b->CatalogAPASS(),  &b->CatalogATLAS2(),  &b->CatalogBrightStars(),
                &b->CatalogCMC15(),  &b->CatalogDeepSky(), &b->CatalogLONEOS(),
                &b->CatalogVXLSC3(), &b->CatalogUCAC4(),   &b->CatalogUserStars()};
    }
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> out;
        for (const auto& s : statuses) out.push_back(s.first);
        return out;
    }
    // Returns borrowed pointers in chart list order. They end with the list's own objects, so
    // fetch them again after a rebuild, a clearing or a motion step.
    std::vector<const TChartObj*> Of(TCatalogs cat) const {
        std::vector<const TChartObj*> out;
        for (const auto& co : b->ChartList())
            if (co->Catalog == cat) out.push_back(co.get());
        return out;
    }
};

// The projection the builder places its own objects by.
void OwnProjection(const TChartBuilder& b, double ra, double dc, std::int32_t xc, std::int32_t& x, std::int32_t& y) {
    // The scale is in pixels per degree of the chart itself, not of the search window, which a
    // wide-angle chart makes larger. The window limits are read from the builder, so a chart must
    // have been gathered first.
    const double scale = b.PixelsPerSide() / b.DegreesPerSide();
    const double c = std::fabs(b.ChartCenterDC());
    // The centre's distance from the equator picks the projection: 87.5 goes to the conic one, 2
    // or exactly 3 to the rectangular one and 90 to the polar one. The same xc serves both axes
    // because the chart is square.
    if (c < 90 && c > 3)
        ProjectConformalConic(ra, dc, scale * kDegreesPerRadian, b.DegreesPerSide() / 2, b.ChartCenterRA(),
                              b.ChartCenterDC(), b.ChartMinRA(), b.ChartMaxRA(), xc, xc, x, y);
    else if (c <= 3)
        ProjectRectangular(ra, dc, scale, b.DegreesPerSide() / 2, b.ChartCenterRA(), b.ChartCenterDC(),
                           b.ChartMinRA(), b.ChartMaxRA(), xc, xc, x, y);
    else
        ProjectPolar(ra, dc, scale, xc, xc, x, y);
}

// ------------------------------------------------------------ checks

TEST(ChartBuild, RefusesWithoutImagePositionsSizeOrCatalogs) {
    // Each row spoils one precondition, or two at once to show which check comes first. A refusal
    // must return false, give exactly the expected message and leave the chart list as it was.
    ui::testing::TestApp();
    struct Case {
        const char* what;
        bool image;
        std::vector<TPositionRec> positions;
        std::int32_t pixels;
        double degrees;
        std::string folder;  // of VXLSC3, in use
        std::string message;
    };
    // Two ways for a catalog folder to fail: this one exists but holds nothing, while noFolder
    // below is a path that was never created.
    TempFolder empty;
    const std::string area = testing::CatalogFixture("area");
    const std::string noFolder = empty.Path("nowhere");
    const std::string sizeMsg = "The chart has no size. Set the chart's pixels and degrees per side (both above 0)";
    const std::string catMsg = "One or more of the catalogs cannot be found. Check the configuration settings\r";
    const std::string centreMsg =
        "The positions of the chart give no place on the sky to centre it on. Check their RA and Dec (Dec -90 to 90)";
    const double nan = std::nan("");
    // The missing image is reported ahead of missing positions, as the second row shows, and
    // missing positions alone refuse without a message. In the last row the centre is the mean of
    // Dec 95 and 91, so 93, beyond the pole.
    const std::vector<Case> cases = {
        {"no image", false, {Pos(10, 10)}, 500, 1, area, "Chart image not assigned"},
        {"no image and no positions", false, {}, 500, 1, area, "Chart image not assigned"},
        {"no positions", true, {}, 500, 1, area, ""},
        {"no pixels", true, {Pos(10, 10)}, 0, 1, area, sizeMsg},
        {"no degrees", true, {Pos(10, 10)}, 500, 0, area, sizeMsg},
        {"missing folder", true, {Pos(10, 10)}, 500, 1, noFolder, catMsg + "VXLSC3 Directory: " + noFolder + "\r"},
        {"folder without its file", true, {Pos(10, 10)}, 500, 1, empty.Dir(),
         catMsg + "VXLSC3 Directory: " + empty.Dir() + "\r"},
        {"centre RA not a number", true, {Pos(nan, 10)}, 500, 1, area, centreMsg},
        {"centre RA infinite", true, {Pos(10, 10), Pos(-std::numeric_limits<double>::infinity(), 10)}, 500, 1, area,
         centreMsg},
        {"centre beyond the pole", true, {Pos(10, 95), Pos(10, 91)}, 500, 1, area, centreMsg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Messages m;
        ui::TImage image(nullptr);
        auto b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        if (c.image) b->SetChartImage(&image);
        b->SetPositions(c.positions);
        b->SetPixelsPerSide(c.pixels);
        b->SetDegreesPerSide(c.degrees);
        b->CatalogVXLSC3().SetSourceDirectory(c.folder);
        // An unused catalog counts as found, so APASS, which gets no folder here, adds no line to
        // the expected message.
        b->CatalogAPASS().SetUsed(false);
        // A marker already in the list: if a refused build cleared the list or added to it before
        // its checks were done, the size and name tests below would fail.
        TChartObj kept{};
        kept.Name1 = "kept";
        b->AppendToChartList(kept);
        EXPECT_FALSE(b->BuildChart(true, true));
        EXPECT_FALSE(b->DoingChart());
        EXPECT_EQ(m.texts, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        ASSERT_EQ(b->ChartList().size(), 1u);
        EXPECT_EQ(b->ChartList()[0]->Name1.str(), "kept");
        // Gathering directly never divides by a missing size either.
        if (!c.positions.empty() && (c.pixels == 0 || c.degrees == 0)) {
            EXPECT_FALSE(b->GetChartData(10, 10, true, false));
        }
        if (c.message == centreMsg) {
            // GetChartData takes its centre as arguments and so bypasses the centre BuildChart
            // derives from the positions. It has to refuse a bad one itself, also when only the
            // declination is out of range.
            EXPECT_FALSE(b->GetChartData(nan, 10, true, false));
            EXPECT_FALSE(b->GetChartData(10, -90.5, true, false));
            EXPECT_EQ(b->ChartList().size(), 1u);
        }
    }
}

TEST(ChartBuild, CatalogFoldersAreCheckedOnlyForCatalogsInUse) {
    TempFolder root;
    const std::string area = testing::CatalogFixture("area");
    const std::string atlas = testing::CatalogFixture("atlas2");
    const std::string ucac = root.MakeDir("ucac4");
    // An almost empty index file is enough, since the check looks for the file and does not read a
    // catalog from it. The path is joined by plain concatenation, so it relies on the folder name
    // ending in a separator.
    std::filesystem::create_directories(ucac + "u4i");
    std::ofstream(ucac + "u4i/u4index.unf") << "x";
    const std::string missing = root.Path("missing");
    const std::string head = "One or more of the catalogs cannot be found. Check the configuration settings\r";
    struct Case {
        const char* what;
        bool used[5];  // VXLSC3, CMC15, ATLAS2, UCAC4, APASS
        std::string folders[5];
        std::string message;
        bool ok[5];
    };
    // The area folder holds the VXLSC3, CMC15 and APASS files but not those of ATLAS2. The last
    // row uses that: the same existing folder passes for CMC15 and fails for ATLAS2.
    const std::vector<Case> cases = {
        {"all found", {true, true, true, true, true}, {area, area, atlas, ucac, area}, "", {true, true, true, true, true}},
        {"unused count as found whatever their folder",
         {false, false, false, false, false},
         {missing, "", missing, missing, missing},
         "",
         {true, true, true, true, true}},
        {"every line in the fixed order",
         {true, true, true, true, true},
         {missing, missing, missing, missing, missing},
         head + "VXLSC3 Directory: " + missing + "\rCMC Directory: " + missing + "\rATLAS(2) Directory: " + missing +
             "\rUCAC4 Directory: " + missing + "\rAPASS Directory: " + missing + "\r",
         {false, false, false, false, false}},
        {"a folder without its marker file", {false, true, true, false, false}, {"", area, area, "", ""},
         head + "ATLAS(2) Directory: " + area + "\r", {true, true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        // The order must match the used, folders and ok arrays of the cases, which are all read by
        // the same index.
        TChartCatalog* readers[5] = {&b->CatalogVXLSC3(), &b->CatalogCMC15(), &b->CatalogATLAS2(),
                                     &b->CatalogUCAC4(), &b->CatalogAPASS()};
        for (int i = 0; i < 5; ++i) {
            readers[i]->SetUsed(c.used[i]);
            readers[i]->SetSourceDirectory(c.folders[i]);
        }
        // Starting with other text shows that the check replaces the message rather than appending
        // to it, and that it empties it when every folder is found.
        std::string msg = "earlier text";
        EXPECT_EQ(b->CheckCatalogDirectories(msg), c.message.empty());
        EXPECT_EQ(msg, c.message);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(readers[i]->SourceDirectoryOK(), c.ok[i]) << i;
    }
}

TEST(ChartBuild, ChartingCatalogs) {
    auto b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    for (TChartCatalog* c : {static_cast<TChartCatalog*>(&b->CatalogVXLSC3()), static_cast<TChartCatalog*>(&b->CatalogAPASS()),
                             static_cast<TChartCatalog*>(&b->CatalogCMC15()), static_cast<TChartCatalog*>(&b->CatalogATLAS2()),
                             static_cast<TChartCatalog*>(&b->CatalogUCAC4())})
        c->SetUsed(true);
    b->CatalogVXLSC3().SetPriority(1);
    b->CatalogATLAS2().SetPriority(3);
    b->CatalogCMC15().SetPriority(2);
    // CMC15 keeps its priority of 2 but is out of use, so it must be missing from the result. For
    // these star catalogs both are needed, being in use and having a priority above 0.
    b->CatalogCMC15().SetUsed(false);
    // APASS and UCAC4 in use with priority 0; LONEOS and user stars in use.
    EXPECT_EQ(b->GetChartingCatalogs(), (TProcessedCatalogs{TCatalogs::tcVXLSC3, TCatalogs::tcATLAS2,
                                                            TCatalogs::tcLoneos, TCatalogs::tcUserStars}));
    // LONEOS and the user stars were in the first result without a priority having been set here,
    // so taking them out of use is what removes them.
    b->CatalogLONEOS().SetUsed(false);
    b->CatalogUserStars().SetUsed(false);
    EXPECT_EQ(b->GetChartingCatalogs(), (TProcessedCatalogs{TCatalogs::tcVXLSC3, TCatalogs::tcATLAS2}));
}

// ------------------------------------------------------------ whole builds

// The chart list of a build with the star limit off is the union of every
// reader's brute-force list for the window, the bodies and the asteroid
// positions on the chart; the texts and progress calls come in their order;
// the chart plate solution turns each catalog star's pixel back into its
// place.
TEST(ChartBuild, ChartListIsTheUnionOfTheReadersScansAndTheBuildersObjects) {
    testing::StarLimitOff limitOff;
    // The bodies are placed for the current time, so a fixed clock keeps them in the same place on
    // each run; the fixed seed does the same for random numbers drawn from the runtime library.
    FixedNow now(rtl::EncodeDateTime(2024, 3, 20, 12, 0, 0, 0));
    rtl::SetRandomSeed(20240320);
    struct Case {
        const char* what;
        double ra, dc, degrees;
    };
    // In the first case the RA half width is 0.5 / cos 20.5, about 0.53 degrees, so the window
    // runs from about 359.67 through 0 h to 0.73. The southern case ends just short of 0 h, at
    // about 359.93.
    const Case cases[] = {
        {"across 0 h", 0.2, 20.0, 1.0},
        {"near the north pole", 100.0, 87.5, 1.0},
        {"southern", 359.6, -40.0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(2000, c.degrees);
        TChartBuilder& b = *chart.b;
        // The blanks round the name must be gone from the two title texts expected below.
        b.SetObjectName(" 1234 Test ");
        b.SetObjectNumber(1234);
        // With three positions the second is the centre, so the chart is centred exactly on the
        // case's own coordinates. The other two lie 0.1 degree away on each axis, near enough for
        // all three to be charted.
        b.SetPositions({Pos(c.ra - 0.1, c.dc - 0.1, 14, 2460389.9), Pos(c.ra, c.dc, 14.1, 2460390.0),
                        Pos(c.ra + 0.1, c.dc + 0.1, 14.2, 2460390.1)});
        ASSERT_TRUE(b.BuildChart(true, true));
        EXPECT_FALSE(b.DoingChart());
        EXPECT_DOUBLE_EQ(b.ChartCenterRA(), c.ra);
        EXPECT_DOUBLE_EQ(b.LastChartRA(), c.ra);
        EXPECT_EQ(b.XCenter(), 1000);

        // Every catalog's objects are its brute-force scan of the window.
        testing::Window w;
        // The window limits come from the builder, so the scans test which objects were chosen
        // within those limits. Whether the limits are themselves right is the matter of the
        // windows test further down.
        w.RACenter = c.ra;
        w.DCCenter = c.dc;
        w.RAMin = b.ChartMinRA();
        w.RAMax = b.ChartMaxRA();
        w.DCMin = b.ChartMinDC();
        w.DCMax = b.ChartMaxDC();
        w.MaxVal = 2000;
        w.XCenter = w.YCenter = 1000;
        w.Scale = 2000 / c.degrees;
        w.Half = c.degrees / 2;
        // Counts the list objects accounted for by a catalog. Together with the builder's own
        // objects it must equal the size of the list, so an object under an unexpected code cannot
        // go unnoticed.
        std::size_t scanned = 0;
        // Compares the part of the chart list filed under the given codes with every object the
        // catalog holds, cut to the window by CatalogScan. The objects are copied because the
        // chart list owns the originals.
        auto expectScan = [&](TChartCatalog& reader, std::vector<TChartObj> all, std::vector<TCatalogs> codes) {
            TChartList got;
            for (const auto& co : b.ChartList())
                if (std::find(codes.begin(), codes.end(), co->Catalog) != codes.end())
                    got.push_back(std::make_unique<TChartObj>(*co));
            testing::CatalogScan(reader, std::move(all)).Expect(got, w);
            scanned += got.size();
        };
        const std::pair<TAreaCatalog*, TCatalogs> areaReaders[] = {{&b.CatalogVXLSC3(), TCatalogs::tcVXLSC3},
                                                                   {&b.CatalogCMC15(), TCatalogs::tcCMC15},
                                                                   {&b.CatalogAPASS(), TCatalogs::tcAPASS}};
        for (const auto& [reader, code] : areaReaders) {
            const char* file = code == TCatalogs::tcVXLSC3 ? "VXLSC3" : code == TCatalogs::tcCMC15 ? "CMC15" : "APASS";
            const auto dat = testing::ReadBytes(testing::CatalogFixture(std::string("area/") + file + ".dat"));
            std::vector<TChartObj> all;
            // Walks the data file record by record from its start, without using the reader's own
            // search. The loop condition stops before a record that would run past the end of the
            // data, and a record that ConvertRecord turns down yields no object.
            for (std::size_t off = 0; off + reader->RecordSize() <= dat.size(); off += reader->RecordSize()) {
                TChartObj co;
                if (reader->ConvertRecord(std::span<const std::uint8_t>(dat.data() + off, reader->RecordSize()), co))
                    all.push_back(co);
            }
            expectScan(*reader, std::move(all), {code});
        }
        // Does the same for a catalog kept in a database table, reading every row. One reader may
        // file its objects under two codes, as LONEOS and the user stars do, so both are passed
        // and compared together.
        auto tableScan = [&](TDatabaseCatalog& reader, std::vector<TCatalogs> codes) {
            std::vector<TChartObj> all;
            chart.q.SQL().Add("Select * from " + reader.TableName());
            chart.q.Open();
            for (chart.q.First(); !chart.q.Eof(); chart.q.Next()) {
                TChartObj co;
                if (reader.RowToObject(chart.q, co)) all.push_back(co);
            }
            chart.q.Close();
            // Add appends to the query's text, so without this clearing the next table's statement
            // would follow this one and the query would be wrong.
            chart.q.SQL().Clear();
            expectScan(reader, std::move(all), codes);
        };
        tableScan(b.CatalogBrightStars(), {TCatalogs::tcMag7});
        tableScan(b.CatalogDeepSky(), {TCatalogs::tcDeepSky});
        tableScan(b.CatalogLONEOS(), {TCatalogs::tcLoneos, TCatalogs::tcStdLONEOS});
        tableScan(b.CatalogUserStars(), {TCatalogs::tcUserStars, TCatalogs::tcStdUserStars});
        // A fatal assertion inside a helper or a lambda returns only from that function. This
        // check ends the test here instead of going on with lists already known to differ.
        if (HasFatalFailure()) return;
        // ATLAS2: what its reader gives for the same window, read again.
        TChartList atlas;
        // Only the number of objects is compared for ATLAS2, since there is no independent scan of
        // its files here. The arguments repeat the window, pixel size, centre, scale and half
        // width of the build.
        b.CatalogATLAS2().GetData(atlas, c.ra, c.dc, w.RAMin, w.RAMax, w.DCMin, w.DCMax, 2000, 1000, 1000, w.Scale,
                                  w.Half);
        EXPECT_EQ(chart.Of(TCatalogs::tcATLAS2).size(), atlas.size());
        scanned += atlas.size();
        // Guards against comparisons that all pass because both sides are empty.
        EXPECT_GT(scanned, 10u);

        // The builder's own objects: bodies and positions on the chart only.
        std::size_t own = 0;
        for (const auto& co : b.ChartList()) {
            // Relies on the codes of the bodies being consecutive, from the Sun to Pluto.
            const bool body = Ord(co->Catalog) >= Ord(TCatalogs::tcSun) && Ord(co->Catalog) <= Ord(TCatalogs::tcPluto);
            if (!body && co->Catalog != TCatalogs::tcAsteroid) continue;
            ++own;
            std::int32_t x = 0, y = 0;
            OwnProjection(b, co->RA, co->DC, 1000, x, y);
            // The unary plus makes a plain temporary number of the field, because the test macro
            // takes its arguments by reference.
            EXPECT_EQ(+co->X, x);
            EXPECT_EQ(+co->Y, y);
            EXPECT_TRUE(0 <= x && x <= 2000 && 0 <= y && y <= 2000);
        }
        const auto asteroids = chart.Of(TCatalogs::tcAsteroid);
        EXPECT_EQ(asteroids.size(), std::size_t(b.AsteroidPositions()));
        EXPECT_EQ(asteroids.size(), 3u);
        for (const TChartObj* a : asteroids) {
            EXPECT_EQ(a->Name1.str(), "1234");
            EXPECT_EQ(a->Name2.str(), "1234");
        }
        // Each object must have been counted once, either in a catalog's scan or as one of the
        // builder's own.
        EXPECT_EQ(scanned + own, b.ChartList().size());

        // Texts and progress of the builder itself, in order.
        const std::vector<std::string> expected = {
            "Search Bright Star database", "Searching LONEOS Catalog", "Searching UserStars Catalog",
            "Searching VXLSC3 Star Catalog", "Searching CMC15 Star Catalog", "Searching ATLAS Star Catalog",
            "Searching APASS Star Catalog", "Searching DSO database", "Adding planets, sun, moon",
            "Adding asteroid data", "", "Sorting Chart for 1234 Test",
            "Chart for: 1234 Test     " + DegreesToHMSText(c.ra, " ", true, 0, false) + "     " +
                DegreesToDMSText(c.dc, " ", "+00;-00", true, 0, false),
            "Sorting by Brightest", "", "Drawing Chart"};
        // UCAC4 is not in use and so has no text of its own. The whole sequence is compared, so a
        // step that is added, dropped or moved fails here.
        EXPECT_EQ(chart.StatusTexts(), expected);
        // The first ten calls belong to the gathering and end with -1. Those that follow come from
        // sorting and drawing, and of them only the last value is fixed.
        std::vector<std::int32_t> gathering(chart.progress.begin(), chart.progress.begin() + 10);
        EXPECT_EQ(gathering, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, -1}));
        EXPECT_EQ(chart.progress.back(), 0);
        // Comparing the raw bits catches a surplus code as well as a lost one. The mask sets bits
        // 22 to 31. tcAstMo is expected although no motion entries were given, so the set records
        // steps taken and not objects found.
        EXPECT_EQ(b.ProcessedCatalogs().bits(),
                  (TProcessedCatalogs{TCatalogs::tcMag7, TCatalogs::tcLoneos, TCatalogs::tcUserStars,
                                      TCatalogs::tcVXLSC3, TCatalogs::tcCMC15, TCatalogs::tcATLAS2,
                                      TCatalogs::tcAPASS, TCatalogs::tcDeepSky, TCatalogs::tcAsteroid,
                                      TCatalogs::tcAstMo}
                       .bits() |
                   0xFFC00000u));

        // The chart plate solution: a catalog star's pixel gives back its
        // place within the rounding of its pixel.
        ASSERT_TRUE(b.ChartPlateConstants().Found);
        // For a 1 degree chart a pixel is 1 / 2000 * 3600 = 1.8 arcseconds.
        const double pixelArcsec = c.degrees / 2000 * 3600;
        std::size_t checked = 0;
        for (const auto& co : b.ChartList()) {
            // The search window is cut in RA and Dec while the image is a square of pixels, so a
            // listed object may lie outside the drawing; such objects are passed over, as are
            // those that take no part in the plate fit.
            if (!FitsChartPlate(*co) || std::abs(co->X - 1000) > 1000 || std::abs(co->Y - 1000) > 1000) continue;
            double ra = 0, dc = 0;
            ASSERT_TRUE(b.GetChartCursorRADec(co->X, co->Y, ra, dc));
            // Rounding moves a star by up to half a pixel on each axis, so by at most half the
            // diagonal of a pixel. At 1.8 arcseconds a pixel that is 1.27, and the added 0.05
            // leaves room for the fit itself.
            EXPECT_LT(AngularSeparation(ra, dc, co->RA, co->DC) * 3600, 0.5 * std::sqrt(2.0) * pixelArcsec + 0.05)
                << co->Name1.str();
            ++checked;
        }
        // Without a least count the loop could pass over every object and still succeed.
        EXPECT_GE(checked, 4u);
        // The image holds the drawing.
        EXPECT_EQ(chart.image->Picture().Bitmap().Width(), 2000);
    }
}

// On a picture control a chart that clears its background keeps the blank
// picture and drawing surface of the last chart, so only what was drawn
// since is cleared. The pictures must be those of a new control: the last
// chart and marks drawn on it (through the raw painter, as markers are) gone,
// and a chart with nothing to draw blank, not the last chart. A picture set
// by others is replaced as before.
TEST(ChartBuild, PictureControlShowsEachChartAsOnANewOne) {
    FixedNow now(rtl::EncodeDateTime(2024, 3, 20, 12, 0, 0, 0));
    Messages messages;
    // Puts the given control in place of the image the Chart was made with, builds one chart and
    // returns the picture shown. Switching the readers off is not undone, so a Chart built with
    // nothing to draw must not be used for a fuller one afterwards.
    auto build = [](Chart& chart, ui::TPictureControl& display, double ra, double dc, bool anything) {
        chart.b->SetChartImage(&display);
        if (!anything)
            for (TChartCatalog* c : chart.AllReaders()) c->SetUsed(false);
        chart.b->SetPositions({Pos(ra, dc, 14, 2460390.0)});
        EXPECT_TRUE(chart.b->BuildChart(true, true));
        return display.ShownImage();
    };
    struct Case {
        const char* what;
        double ra, dc;
        bool anything;
    };
    // The reused control always gets the chart at 0.2, 20.0 first. The second case therefore
    // repeats that chart exactly, and the third keeps its centre but leaves it without objects.
    const Case cases[] = {
        {"another chart", 359.6, -40.0, true},
        {"the same chart", 0.2, 20.0, true},
        {"nothing to draw", 0.2, 20.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart fresh(400, 1);
        ui::TPictureControl freshDisplay(nullptr);
        const QImage expected = build(fresh, freshDisplay, c.ra, c.dc, c.anything);

        Chart chart(400, 1);
        ui::TPictureControl display(nullptr);
        build(chart, display, 0.2, 20.0, true);
        // The address is kept to tell a surface that was cleared and used again from one that was
        // replaced; the pictures alone would look the same.
        const ui::TBitmap* surface = &display.Surface();
        // A small patch near the lower left corner of the 400 pixel chart. If the next build
        // missed it while clearing, the comparison with the new control's picture would fail.
        display.Surface().Canvas().Painter()->fillRect(QRect(10, 380, 8, 8), Qt::magenta);
        EXPECT_TRUE(build(chart, display, c.ra, c.dc, c.anything) == expected);
        // For a chart with nothing to draw only the picture is fixed, not whether the surface is
        // kept.
        if (c.anything) {
            EXPECT_EQ(&display.Surface(), surface) << "the surface was made anew";
        }
    }
    // Another picture shown in between is replaced by a blank one.
    Chart chart(400, 1);
    ui::TPictureControl display(nullptr);
    build(chart, display, 0.2, 20.0, true);
    ui::TIndexedBitmap other;
    // The size is that of the chart, so a difference in size cannot be what makes the builder
    // replace this picture.
    other.SetSize(400, 400);
    display.SetPicture(other);
    display.Surface().Canvas().Painter()->fillRect(QRect(10, 380, 8, 8), Qt::magenta);
    Chart fresh(400, 1);
    ui::TPictureControl freshDisplay(nullptr);
    // Each side has its own chart and control, so it does not matter which of the two builds runs
    // first.
    EXPECT_TRUE(build(chart, display, 359.6, -40.0, true) == build(fresh, freshDisplay, 359.6, -40.0, true));
    EXPECT_EQ(messages.texts, std::vector<std::string>{});
}

// An error raised by a step of the gathering ends it: the caller gets the
// error, and the chart build is over, redrawing is back as it was and the
// default cursor shows, as after a gathering that ends well.
TEST(ChartBuild, AnErrorWhileGatheringRestoresTheBuildersState) {
    testing::StarLimitOff limitOff;
    struct Case {
        const char* what;
        bool build;       // through BuildChart, else GetChartData directly
        bool allowRedraw;  // before
        const char* failAt;
    };
    // The rows vary the route, the redraw setting beforehand and how far the gathering has come
    // when it fails: among the star catalogs, at the bodies, at its very first text or at the
    // asteroid step.
    const Case cases[] = {
        {"a build, in the catalogs", true, true, "Searching VXLSC3 Star Catalog"},
        {"a build, adding the bodies", true, false, "Adding planets, sun, moon"},
        {"a gathering, in the bright stars", false, true, "Search Bright Star database"},
        {"a gathering, adding the asteroid", false, false, "Adding asteroid data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(500, 1);
        TChartBuilder& b = *chart.b;
        b.SetObjectName("5");
        b.SetPositions({Pos(30, 20)});
        b.SetAllowRedraw(c.allowRedraw);
        // The redraw flag and the cursor start with values opposite to those expected, so the
        // checks below cannot pass unless the handler really recorded the state.
        bool reached = false, doingThen = false, redrawThen = true;
        ui::TCursor cursorThen = ui::crDefault;
        // Takes the place of the recording handler set by Chart. Throwing from the status event
        // lets an error arise at a chosen step without damaging a catalog.
        b.SetOnChartStatus([&](TEventSender, const std::string& text) {
            if (text != c.failAt) return;
            reached = true;
            doingThen = b.DoingChart();
            redrawThen = b.AllowRedraw();
            cursorThen = ui::Screen().Cursor();
            throw std::runtime_error("reader failed");
        });
        if (c.build) {
            EXPECT_THROW(b.BuildChart(false, false), std::runtime_error);
        } else {
            std::string msg;
            // BuildChart checks the folders itself. Before a direct gathering the test does it,
            // which also sets SourceDirectoryOK on the readers.
            ASSERT_TRUE(b.CheckCatalogDirectories(msg));
            EXPECT_THROW(b.GetChartData(30, 20, true, false), std::runtime_error);
        }
        ASSERT_TRUE(reached);
        // Only BuildChart marks a chart as being built; a direct gathering leaves DoingChart false
        // throughout, while it too holds back redrawing and shows the hourglass.
        EXPECT_EQ(doingThen, c.build);
        EXPECT_FALSE(redrawThen);
        EXPECT_EQ(cursorThen, ui::crHourGlass);

        EXPECT_FALSE(b.DoingChart());
        // The former setting has to come back, not simply true: two of the rows start with
        // redrawing off.
        EXPECT_EQ(b.AllowRedraw(), c.allowRedraw);
        EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    }
}

TEST(ChartBuild, CentreOfThePositions) {
    testing::StarLimitOff limitOff;
    struct Case {
        const char* what;
        std::vector<TPositionRec> positions;
        double ra, dc;
    };
    // In the row across 0 h, 359.5 counts as -0.5, which with 0.7 gives a mean of 0.1; a plain
    // mean would be 180.1, on the other side of the sky.
    const std::vector<Case> cases = {
        {"three: the second", {Pos(10, 1), Pos(11, 2), Pos(12, 3)}, 11, 2},
        {"two: their mean", {Pos(10, 1), Pos(11, 2)}, 10.5, 1.5},
        {"two either side of 0 h: between them", {Pos(359.5, 10), Pos(0.7, 11)}, 0.1, 10.5},
        {"four: the middle two", {Pos(1, 1), Pos(2, 2), Pos(4, 4), Pos(5, 5)}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(500, 1);
        chart.b->SetPositions(c.positions);
        ASSERT_TRUE(chart.b->BuildChart(false, false));
        EXPECT_NEAR(chart.b->ChartCenterRA(), c.ra, 1e-9);
        EXPECT_NEAR(chart.b->ChartCenterDC(), c.dc, 1e-9);
    }
}

TEST(ChartBuild, WindowsNearThePoleAndAcrossZeroHours) {
    testing::StarLimitOff limitOff;
    struct Case {
        const char* what;
        double ra, dc, degrees;
        bool wide;
        double raMin, raMax, dcMin, dcMax;
    };
    // The RA half width is half the side divided by the cosine of the edge's declination: 2 / cos
    // 2 = 2.0012, hence 356.9988 to 1.0012. A lower limit above the upper one marks a window
    // across 0 h. A window that reaches the pole takes the whole circle.
    const Case cases[] = {
        {"reaching the pole", 200, 89.5, 2, false, 0, 359.99999999, 89, 90},
        {"across 0 h on the equator", 359, 0, 4, false, 356.9988, 1.0012, -2, 2},
        // Widened by 1/cos 89.5 the RA half width passes half a circle:
        // the whole circle, which holds the centre.
        {"wide just short of the pole", 100, 87, 1, true, 0, 359.99999999, 84.5, 89.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(1000, c.degrees);
        chart.b->SetWideAngle(c.wide);
        chart.b->SetPositions({Pos(c.ra, c.dc)});
        ASSERT_TRUE(chart.b->BuildChart(false, false));
        // The RA limits are written out to four decimals in the table, so they get a wider
        // tolerance than the declinations, which are exact sums.
        EXPECT_NEAR(chart.b->ChartMinRA(), c.raMin, 1e-4);
        EXPECT_NEAR(chart.b->ChartMaxRA(), c.raMax, 1e-4);
        EXPECT_NEAR(chart.b->ChartMinDC(), c.dcMin, 1e-9);
        EXPECT_NEAR(chart.b->ChartMaxDC(), c.dcMax, 1e-9);
        // Stars round the centre are on the chart, from every side of it.
        int left = 0, right = 0;
        // Counts stars on each half of the image. A window or projection that goes wrong across 0
        // h or round the pole would lose one side while the other still looked right. The centre
        // column counts for neither side.
        for (const auto& co : chart.b->ChartList()) {
            if (!FitsChartPlate(*co)) continue;
            if (co->X < 500 && co->X > 0) ++left;
            if (co->X > 500 && co->X < 1000) ++right;
        }
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
    }
}

TEST(ChartBuild, WideAngleSearchesWiderButPlacesItsOwnObjectsByTheChart) {
    testing::StarLimitOff limitOff;
    Chart chart(1000, 1);
    chart.b->SetWideAngle(true);
    chart.b->SetObjectName("7");
    chart.b->SetObjectNumber(7);
    // Two positions, so the chart is centred on their mean, 30.15, 20.1. Neither lies at the
    // centre, and a projection using the wrong width or scale has a chance to show.
    chart.b->SetPositions({Pos(30.0, 20.0), Pos(30.3, 20.2)});
    ASSERT_TRUE(chart.b->BuildChart(false, false));
    // The chart is 1 degree high but is searched over 5, 2.5 to either side of the centre.
    EXPECT_NEAR(chart.b->ChartMaxDC() - chart.b->ChartMinDC(), 5.0, 1e-9);
    const auto asteroids = chart.Of(TCatalogs::tcAsteroid);
    ASSERT_EQ(asteroids.size(), 2u);
    for (const TChartObj* a : asteroids) {
        std::int32_t x = 0, y = 0;
        OwnProjection(*chart.b, a->RA, a->DC, 500, x, y);
        EXPECT_EQ(+a->X, x);
        EXPECT_EQ(+a->Y, y);
    }
}

TEST(ChartBuild, StarLimitSkipsTheFileCatalogsButNotTheRest) {
    // The star limit is held in global variables shared by all tests, so the values found here are
    // kept to be put back.
    const bool on = ChartStarLimitOn;
    const int max = ChartStarLimitMax;
    ChartStarLimitOn = true;
    ChartStarLimitMax = 3;
    Chart chart(1000, 1);
    chart.b->SetObjectName("1");
    chart.b->SetPositions({Pos(0.2, 20.0)});
    std::string msg;
    ASSERT_TRUE(chart.b->CheckCatalogDirectories(msg));
    // A direct gathering adds to what the list holds: here the limit's
    // count already.
    TChartObj filler{};
    // The code belongs to none of the catalogs checked below, so the three fillers count towards
    // the limit of 3 without being taken for gathered stars.
    filler.Catalog = TCatalogs::tcZero;
    for (int i = 0; i < 3; ++i) chart.b->AppendToChartList(filler);
    const bool gathered = chart.b->GetChartData(0.2, 20.0, true, false);
    // The limit is put back before the result is asserted, because a failed assertion leaves the
    // test at once and would carry the low limit into later tests.
    ChartStarLimitOn = on;
    ChartStarLimitMax = max;
    ASSERT_TRUE(gathered);
    const std::vector<std::string> texts = chart.StatusTexts();
    for (const char* fileCatalog : {"Searching VXLSC3 Star Catalog", "Searching CMC15 Star Catalog",
                                    "Searching ATLAS Star Catalog", "Searching APASS Star Catalog"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), fileCatalog), 0) << fileCatalog;
    EXPECT_TRUE(chart.Of(TCatalogs::tcVXLSC3).empty());
    // A catalog that was skipped must not be reported as processed, unlike one that was searched
    // and gave nothing.
    EXPECT_FALSE(chart.b->ProcessedCatalogs().contains(TCatalogs::tcVXLSC3));
    // The progress calls of the skipped catalogs still come; deep-sky
    // objects, bodies and asteroid positions are still gathered.
    EXPECT_EQ(chart.progress, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, -1}));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Searching DSO database"), 1);
    EXPECT_TRUE(chart.b->ProcessedCatalogs().contains(TCatalogs::tcDeepSky));
    EXPECT_TRUE(chart.b->ProcessedCatalogs().contains(TCatalogs::tcSun));
    EXPECT_EQ(chart.Of(TCatalogs::tcAsteroid).size(), 1u);

    // Without the limit the same gathering reads the file catalogs.
    testing::StarLimitOff limitOff;
    // Gathering adds to the list, so without clearing it the fillers and the objects of the first
    // call would stay in it and mix with those of the second.
    chart.b->ClearChartList();
    ASSERT_TRUE(chart.b->GetChartData(0.2, 20.0, true, false));
    EXPECT_FALSE(chart.Of(TCatalogs::tcVXLSC3).empty());
}

// ------------------------------------------------------------ bodies

struct RefBody {
    // The fields stand in the order of the columns in the reference file: name, date and time to
    // the minute, place in degrees, and the two distances from which the tolerance for a planet is
    // worked out.
    std::string name;
    int y, mo, d, h, mi;
    double ra, dec, r, delta;
};

// Reads the reference places, passing over blank lines and lines starting with #. A file that
// cannot be opened gives an empty list and no error here, so the caller checks the number of
// entries before using them.
std::vector<RefBody> LoadBodies() {
    std::ifstream in(std::string(VXL_FIXTURES_DIR) + "/chart_bodies/reference.txt");
    std::vector<RefBody> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        RefBody b;
        s >> b.name >> b.y >> b.mo >> b.d >> b.h >> b.mi >> b.ra >> b.dec >> b.r >> b.delta;
        out.push_back(b);
    }
    return out;
}

// Each body at a fixed "now" lands at the projection of its place by the
// theories, and that place agrees with ERFA's within the theories' error
// (planets: a few arcseconds of the series and plan94's own published
// error, magnified by r / delta as seen from the Earth).
TEST(ChartBodies, PlacedWhereTheTheoriesPutThemAndWhereERFASees) {
    testing::StarLimitOff limitOff;
    const std::vector<RefBody> ref = LoadBodies();
    ASSERT_EQ(ref.size(), 36u);
    // Arcseconds allowed for each planet. The Sun and the Moon are missing because they have fixed
    // tolerances and are never looked up; a planet missing here would make the lookup throw.
    const std::map<std::string, double> plan94 = {{"Mercury", 7}, {"Venus", 7},   {"Mars", 26},   {"Jupiter", 78},
                                                  {"Saturn", 87},  {"Uranus", 86}, {"Neptune", 11}};
    // One chart serves all the reference places. Each build starts the list afresh, so an object
    // of the last date cannot be taken for the one sought.
    Chart chart(2000, 1);
    // Only the bodies matter here: no file catalog is read.
    for (TChartCatalog* c : {static_cast<TChartCatalog*>(&chart.b->CatalogVXLSC3()),
                             static_cast<TChartCatalog*>(&chart.b->CatalogCMC15()),
                             static_cast<TChartCatalog*>(&chart.b->CatalogAPASS()),
                             static_cast<TChartCatalog*>(&chart.b->CatalogATLAS2())})
        c->SetUsed(false);
    for (const RefBody& r : ref) {
        SCOPED_TRACE(r.name + " " + std::to_string(r.y) + "-" + std::to_string(r.mo) + "-" + std::to_string(r.d));
        const rtl::TDateTime when = rtl::EncodeDateTime(r.y, r.mo, r.d, r.h, r.mi, 0, 0);
        FixedNow now(when + 0.25);
        chart.b->SetUTDays(0.25);  // the chart time is now minus the offset
        chart.b->SetAsteroidChart(false);
        // Centring on ERFA's place makes the body's distance from the middle of the image a direct
        // measure of its error. With half a degree to each side, a small error cannot push it off
        // the chart.
        chart.b->SetPositions({Pos(r.ra, r.dec)});
        ASSERT_TRUE(chart.b->BuildChart(false, false));
        const auto k = std::find_if(chart.b->ChartList().begin(), chart.b->ChartList().end(),
                                    [&](const auto& co) { return co->Name1.str() == r.name; });
        ASSERT_NE(k, chart.b->ChartList().end());
        const TChartObj& co = **k;
        // The names follow the order of the body codes from tcSun on, so the offset from tcSun is
        // the index into this list.
        const std::vector<std::string> names = {"Sun",     "Moon",   "Mercury", "Venus",   "Mars",
                                                "Jupiter", "Saturn", "Uranus",  "Neptune", "Pluto"};
        EXPECT_EQ(names[Ord(co.Catalog) - Ord(TCatalogs::tcSun)], r.name);
        // A body carries the time of the chart, not the date of the asteroid position. The braces
        // make a plain copy of the field for the test macro.
        EXPECT_DOUBLE_EQ(double{co.JD}, DateTimeToAJD(when));
        EXPECT_EQ(double{co.Mag}, 0.0);

        // The place of the theories, projected by the builder's rule.
        const TDayTimePair pair{DateTimeToDayNumber(when), DateTimeToSecondsOfDay(when)};
        double ra = 0, dc = 0;
        if (r.name == "Sun") {
            SunRADec(pair, ra, dc);
        } else if (r.name == "Moon") {
            const TMoonPlace m = MoonPositionChecked(pair);
            ra = m.RA;
            dc = m.Dec;
        } else {
            TPlanetPlaces places;
            ComputePlanetPositions(DateTimeToAJD(when), places);
            // The index of a planet in the computed places begins with Mercury at 0 and leaves out
            // the Earth.
            const std::map<std::string, int> order = {{"Mercury", 0}, {"Venus", 1},  {"Mars", 2},   {"Jupiter", 3},
                                                      {"Saturn", 4},  {"Uranus", 5}, {"Neptune", 6}};
            ra = places[std::size_t(order.at(r.name))].RA;
            dc = places[std::size_t(order.at(r.name))].Dec;
        }
        EXPECT_DOUBLE_EQ(double{co.RA}, ra);
        EXPECT_DOUBLE_EQ(double{co.DC}, dc);
        std::int32_t x = 0, y = 0;
        OwnProjection(*chart.b, ra, dc, 1000, x, y);
        EXPECT_EQ(+co.X, x);
        EXPECT_EQ(+co.Y, y);

        // For a planet the heliocentric error is scaled by (r + 1) / delta. Jupiter at r = 5.2 and
        // delta = 4.2 gets (3 + 78 + 9) * 6.2 / 4.2, about 133 arcseconds.
        const double tolerance = r.name == "Sun"    ? 5.0
                                 : r.name == "Moon" ? 15.0
                                                    : (3.0 + plan94.at(r.name) + 9.0) * (r.r + 1.0) / r.delta;
        EXPECT_LT(AngularSeparation(ra, dc, r.ra, r.dec) * 3600, tolerance);
        // ERFA's place is the chart centre: the body's pixel is as near it.
        const double pixels = std::hypot(co.X - 1000.0, co.Y - 1000.0);
        // A pixel of this chart is 1.8 arcseconds, and 1.5 pixels are added for rounding. The Sun
        // may thus be about 4.3 pixels from the middle and the Moon about 9.8.
        EXPECT_LE(pixels, tolerance / 1.8 + 1.5);
    }
}

// Within 3 degrees of the equator the builder places its own objects by the
// rectangular projection, while the readers keep the conic one.
TEST(ChartBodies, RectangularProjectionNearTheEquator) {
    testing::StarLimitOff limitOff;
    // At this date, close to the equinox, the Sun stands near RA 0 and Dec 0, so it falls on a
    // wide chart centred at 8, 2 but well away from its centre, where the two projections part.
    FixedNow now(rtl::EncodeDateTime(2024, 3, 20, 12, 0, 0, 0));
    Chart chart(2000, 20);  // 100 pixels a degree
    chart.b->SetAsteroidChart(false);
    chart.b->SetPositions({Pos(8.0, 2.0)});
    ASSERT_TRUE(chart.b->BuildChart(false, false));
    const auto sun = chart.Of(TCatalogs::tcSun);
    ASSERT_EQ(sun.size(), 1u);
    std::int32_t rx = 0, ry = 0, cx = 0, cy = 0;
    // The scale of 100 is 2000 pixels over 20 degrees and 10 is half the side. The rectangular
    // projection takes the scale per degree, the conic one per radian, so only the second call
    // multiplies it.
    ProjectRectangular(sun[0]->RA, sun[0]->DC, 100, 10, 8.0, 2.0, chart.b->ChartMinRA(), chart.b->ChartMaxRA(), 1000,
                       1000, rx, ry);
    ProjectConformalConic(sun[0]->RA, sun[0]->DC, 100 * kDegreesPerRadian, 10, 8.0, 2.0, chart.b->ChartMinRA(),
                          chart.b->ChartMaxRA(), 1000, 1000, cx, cy);
    ASSERT_NE(std::make_pair(rx, ry), std::make_pair(cx, cy)) << "the two projections must differ here";
    EXPECT_EQ(+sun[0]->X, rx);
    EXPECT_EQ(+sun[0]->Y, ry);
    // A catalog star of the same chart is where the conic projection puts it.
    const auto stars = chart.Of(TCatalogs::tcVXLSC3);
    ASSERT_FALSE(stars.empty());
    for (const TChartObj* s : stars) {
        std::int32_t x = 0, y = 0;
        ProjectConformalConic(s->RA, s->DC, 100 * kDegreesPerRadian, 10, 8.0, 2.0, chart.b->ChartMinRA(),
                              chart.b->ChartMaxRA(), 1000, 1000, x, y);
        EXPECT_EQ(+s->X, x);
        EXPECT_EQ(+s->Y, y);
    }
}

// ------------------------------------------------------------ asteroids

TAsteroidMotion Motion(std::int32_t number, const std::string& name, double ra0, double dc0, double ra1, double dc1,
                       double mag0 = 15, double mag1 = 15.5) {
    // Makes the two places of one asteroid a day apart, which is the form in which the builder
    // takes motion.
    TAsteroidMotion m;
    m[0].JD = 2460390.0;
    m[0].Number = number;
    m[0].Name = name;
    m[0].RA = ra0;
    m[0].DC = dc0;
    m[0].Mag = mag0;
    // Copies the number and name along with the rest, so the first place has to be complete before
    // this line; what differs is then overwritten.
    m[1] = m[0];
    m[1].JD = 2460391.0;
    m[1].RA = ra1;
    m[1].DC = dc1;
    m[1].Mag = mag1;
    return m;
}

TEST(ChartAsteroids, MotionReplacesTheAsteroidObjects) {
    testing::StarLimitOff limitOff;
    Chart chart(1000, 1);
    TChartBuilder& b = *chart.b;
    b.SetObjectName("433");
    b.SetObjectNumber(433);
    // The centre is the mean, 50.05, 30.05, which is also the first place of Astraea below. Hebe
    // starts at RA 52, about 1.7 degrees away on a chart reaching half a degree, and so gets no
    // motion object.
    b.SetPositions({Pos(50.0, 30.0), Pos(50.1, 30.1)});
    // One entry on the chart, one whose first place is off it while its
    // second is on it.
    b.AsteroidsList() = {Motion(5, "Astraea", 50.05, 30.05, 50.06, 30.07, 12.0, 13.0),
                         Motion(6, "Hebe", 52.0, 30.0, 50.0, 30.0)};
    ASSERT_TRUE(b.BuildChart(false, false));
    // The charted object's positions went with the motion step; the count
    // stays.
    EXPECT_TRUE(chart.Of(TCatalogs::tcAsteroid).empty());
    EXPECT_EQ(b.AsteroidPositions(), 2);
    const auto motion = chart.Of(TCatalogs::tcAstMo);
    ASSERT_EQ(motion.size(), 1u);
    const TChartObj& m = *motion[0];
    EXPECT_EQ(m.Name1.str(), "5");
    EXPECT_EQ(m.Name2.str(), "Astraea");
    EXPECT_EQ(m.MagBand, TMagBand::mbV);
    // The object stands at the first of the two places and carries its date; the second place is
    // found only in the magnitude fields checked below.
    EXPECT_EQ(double{m.RA}, 50.05);
    EXPECT_EQ(double{m.JD}, 2460390.0);
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    OwnProjection(b, 50.05, 30.05, 500, x0, y0);
    OwnProjection(b, 50.06, 30.07, 500, x1, y1);
    // (Not mirrored: BuildStraightUp is off but neither reverse is set.)
    EXPECT_EQ(double{m.ExtMag.Mags.B}, x0);
    EXPECT_EQ(double{m.ExtMag.Mags.V}, y0);
    EXPECT_EQ(double{m.ExtMag.Mags.R}, x1);
    EXPECT_EQ(double{m.ExtMag.Mags.I}, y1);
    EXPECT_EQ(double{m.ExtMag.Mags.SG}, 12.0);
    EXPECT_EQ(double{m.ExtMag.Mags.SR}, 13.0);

    // A second call with two entries on the chart: the earlier motion
    // object goes, two come at the end.
    TChartObj astObj{};
    astObj.Catalog = TCatalogs::tcAsteroid;
    b.AppendToChartList(astObj);
    // The two left out of the count are the motion object of the build and the asteroid object
    // just added, which the next call has to remove.
    const std::size_t others = b.ChartList().size() - 2;
    b.AsteroidsList() = {Motion(8, "Flora", 50.02, 30.02, 50.03, 30.03), Motion(9, "Metis", 50.04, 30.0, 50.05, 30.0)};
    std::vector<std::string> texts;
    // Called on its own, the step has no chart arguments and works with the centre and window of
    // the last build, so it needs one to have been made.
    b.GetAsteroidMotion([&](const std::string& t) { texts.push_back(t); });
    ASSERT_EQ(b.ChartList().size(), others + 2);
    // The new objects follow the ones that were kept and stand in the order of the asteroid list.
    EXPECT_EQ(b.ChartList()[others]->Name2.str(), "Flora");
    EXPECT_EQ(b.ChartList()[others + 1]->Name2.str(), "Metis");
    EXPECT_EQ(texts, std::vector<std::string>{"Computing Asteroid Motion: Flora (0.0%)"});
    // Motion objects never enter the chart plate fit.
    EXPECT_FALSE(FitsChartPlate(*b.ChartList()[others]));
}

}  // namespace
}  // namespace vxl
