// The ATLAS2 tile reader: the tiles of a window, the record and its proper
// motion, agreement with a scan of every tile of the committed tree, damaged
// and vanished tiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <limits>

#include "catalogs/catalog_atlas2.h"
#include "foundation/astro_naming.h"
#include "foundation/byte_order.h"
#include "foundation/message_dialogs.h"
#include "tests/app/temp_folder.h"
#include "tests/catalogs/catalog_test_support.h"

namespace vxl {
namespace {

using testing::ChartWindow;
using testing::TempFolder;
using testing::Window;

// Defaults make a record that is kept, so a test changes just the field it is about. Angles are in
// degrees. Magnitudes are in thousandths (V 12000 reads back as 12.0) and motions in 1/360000000
// degree a year, so 3600 is 1e-5 degree.
struct TileStar {
    std::uint32_t Id = 1;
    std::string Name = "S1";
    // Other values are written as they stand, so the stored length can disagree with the name.
    std::uint8_t NameLength = 255;  // 255: the name's length
    double RA = 10.5, Dec = 0.5;
    std::int16_t PMRA = 0, PMDec = 0;
    std::int16_t SG = 12100, SR = 11800, SI = 11600, SZ = 11500, B = 12600, V = 12000, R = 11700, I = 11400;
};

// The order of the puts is the record's layout: id 4 bytes, length 1, name 6, RA 8 and its motion
// 2, Dec 8 and its motion 2, eight magnitudes 16, which makes 47 bytes. Swapping two puts shifts
// or mixes the fields without any error here.
std::vector<std::uint8_t> TileRecord(const TileStar& s) {
    std::vector<std::uint8_t> rec(kATLAS2RecordSize);
    LEWriter w(rec);
    w.put(s.Id);
    w.put(std::uint8_t(s.NameLength == 255 ? s.Name.size() : s.NameLength));
    // The name field has a fixed width of six: "S1" becomes "S1xxxx" and a longer name loses its
    // tail. The filler is a visible letter, so a reader that ignored the length byte would show
    // it.
    for (std::size_t i = 0; i < 6; ++i) w.put(std::uint8_t(i < s.Name.size() ? s.Name[i] : 'x'));
    // Positions are stored as doubles scaled by 1e8. A NaN or an infinity survives the scaling,
    // which is how the records with unusable positions are made.
    w.put(s.RA * 1e8);
    w.put(s.PMRA);
    w.put(s.Dec * 1e8);
    w.put(s.PMDec);
    for (std::int16_t m : {s.SG, s.SR, s.SI, s.SZ, s.B, s.V, s.R, s.I}) w.put(m);
    return rec;
}

// The extra bytes follow the last whole record and stand for a record cut short.
void WriteTile(const TempFolder& dir, const std::string& rel, const std::vector<TileStar>& stars,
               std::size_t extraBytes = 0) {
    std::vector<std::uint8_t> bytes;
    for (const TileStar& s : stars) {
        const auto r = TileRecord(s);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    bytes.resize(bytes.size() + extraBytes, 0x7F);
    dir.Write(rel, std::string(bytes.begin(), bytes.end()));
}

// The inverse of the reader's clock arithmetic. The epoch is the midpoint of 2015, JD 2457206.0, a
// year is 365.25 days, and 2415018.5 is the Julian date of day zero of TDateTime, so 0 years gives
// 42187.5.
rtl::TDateTime YearsAfterEpoch(double years) {
    const double epochJD = (DateTimeToJD(rtl::EncodeDate(2015, 1, 1)) + DateTimeToJD(rtl::EncodeDate(2016, 1, 1))) / 2;
    return epochJD + years * 365.25 - 2415018.5;
}

// Cuts the folder off by length alone, so dir must be the very prefix the reader was given,
// closing separator included. The reader's order is kept, because the tests compare it.
std::vector<std::string> Relative(const TCatalogATLAS2& reader, const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& p : reader.AreasList()) out.push_back(p.substr(dir.size()));
    return out;
}

// Afterwards the reader's AreasList holds the tiles of this read.
TChartList Read(TCatalogATLAS2& reader, const Window& w) {
    TChartList list;
    reader.GetData(list, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                   w.YCenter, w.Scale, w.Half);
    return list;
}

// ------------------------------------------------------------------ tiles

TEST(ATLAS2, TilePaths) {
    // The folder is the column rounded down to a multiple of 15 (123 gives 120, 359 gives 345).
    // The row carries its sign even at zero.
    EXPECT_EQ(TCatalogATLAS2::TilePath(123, -45), "120/123-45.rc2");
    EXPECT_EQ(TCatalogATLAS2::TilePath(7, 0), "000/007+00.rc2");
    EXPECT_EQ(TCatalogATLAS2::TilePath(359, 89), "345/359+89.rc2");
    EXPECT_EQ(TCatalogATLAS2::TilePath(0, -90), "000/000-90.rc2");
}

TEST(ATLAS2, TilesOfWindows) {
    TempFolder dir;
    // Every tile of the rows used, empty.
    for (int row : {-90, -89, -2, -1, 0, 88, 89})
        for (int col = 0; col < 360; ++col) dir.Write(TCatalogATLAS2::TilePath(col, row), "");
    struct Case {
        const char* what;
        double dcCenter, raMin, raMax, dcMin, dcMax;
        std::vector<std::string> expected;
        std::size_t count;  // when expected is empty
    };
    // Columns and rows are the whole degrees at or below the edges: RA 10.5 to 12.2 takes columns
    // 10 to 12, Dec -1.5 to 0.5 takes rows -2 to 0, northern row first. An raMin above raMax means
    // the window crosses 0 h, so 10.7 to 10.2 runs round the whole circle. Edges past a pole add
    // no row: 88.6 to 90.4 uses rows 88 and 89, 720 tiles.
    const std::vector<Case> cases = {
        {"plain", 0, 10.5, 12.2, -1.5, 0.5,
         {"000/010+00.rc2", "000/011+00.rc2", "000/012+00.rc2", "000/010-01.rc2", "000/011-01.rc2",
          "000/012-01.rc2", "000/010-02.rc2", "000/011-02.rc2", "000/012-02.rc2"}, 0},
        {"across 0 h: column 0 of each row, then column 359", 0, 359.5, 0.5, -0.5, 0.5,
         {"000/000+00.rc2", "000/000-01.rc2", "345/359+00.rc2", "345/359-01.rc2"}, 0},
        {"both ends in one column across 0 h: each tile once", 0, 10.7, 10.2, 0.1, 0.2, {}, 360},
        {"north polar cap", 89.5, 0, 359.99999999, 88.6, 90.4, {}, 720},
        {"south polar cap", -89.5, 0, 359.99999999, -90.5, -88.5, {}, 720},
        {"a northern edge at a negative whole degree reads its row", 0, 10.5, 10.7, -1.5, -1.0,
         {"000/010-01.rc2", "000/010-02.rc2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCatalogATLAS2 reader;
        reader.SetSourceDirectory(dir.Dir());
        TChartList list;
        // For the windows across 0 h this mean falls on the far side of the sky (359.5 and 0.5
        // give 180), yet tiles at 0 h are expected, so the choice of tiles has to come from the
        // edges.
        reader.GetData(list, (c.raMin + c.raMax) / 2, c.dcCenter, c.raMin, c.raMax, c.dcMin, c.dcMax, 1000, 500,
                       500, 500, 1);
        const auto got = Relative(reader, dir.Dir());
        if (!c.expected.empty())
            EXPECT_EQ(got, c.expected);
        else
            EXPECT_EQ(got.size(), c.count);
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size()) << "a tile twice";
    }
}

// A tile that is absent from the start is not an error and does not enter AreasList. Only one that
// disappears after the list was made leads to a prompt, as the test of vanished tiles shows.
TEST(ATLAS2, EmptyFolderReadsNothingAndReportsNothing) {
    TempFolder dir;
    TCatalogATLAS2 reader;
    reader.SetSourceDirectory(dir.Dir());
    int progress = 0, prompts = 0;
    reader.SetOnCatalogProgress([&](TEventSender, std::int32_t) { ++progress; });
    TScopedMessageDlgHandler h([&](const TMessageRequest&) -> TMessageReply {
        ++prompts;
        return mrAbort;
    });
    EXPECT_TRUE(Read(reader, ChartWindow(11, 0, 1)).empty());
    EXPECT_TRUE(reader.AreasList().empty());
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(prompts, 0);
}

// -------------------------------------------------------------- records

TEST(ATLAS2, RecordRules) {
    // No source folder is needed, since ConvertRecord works on the bytes it is handed.
    TCatalogATLAS2 reader;
    struct Case {
        const char* what;
        TileStar star;
        TMagBand band;
        double years;
        // Gets ConvertRecord's result and the object. Refused records are judged by the result
        // alone.
        std::function<void(bool, const TChartObj&)> check;
    };
    TileStar moving;
    moving.PMDec = 3600;
    moving.PMRA = -3600;
    TileStar atZero;
    atZero.RA = 0.000001;
    atZero.PMRA = -3600;
    TileStar longName;
    longName.Name = "ABCDEF";
    longName.NameLength = 200;
    longName.Id = 7;
    TileStar bright;
    bright.V = -15000;
    TileStar nan, inf;
    nan.RA = std::numeric_limits<double>::quiet_NaN();
    inf.Dec = std::numeric_limits<double>::infinity();
    TileStar overPole;
    overPole.RA = 10.5;
    overPole.Dec = 89.99999;
    overPole.PMDec = 32000;  // 8.9e-5 degree a year
    TileStar overSouthPole = overPole;
    overSouthPole.RA = 350.5;
    overSouthPole.Dec = -89.99999;
    overSouthPole.PMDec = -32000;
    std::vector<Case> cases = {
        {"Dec motion 3600 moves 1e-5 degree a year", moving, TMagBand::mbV, 10,
         [](bool kept, const TChartObj& co) {
             ASSERT_TRUE(kept);
             EXPECT_NEAR(double{co.DC}, 0.5 + 1e-4, 1e-12);
             // The RA motion is added as it stands, not divided by cos Dec: at Dec 0.5 that
             // division would shift the result by about 4e-9 degree, far more than the tolerance.
             EXPECT_NEAR(double{co.RA}, 10.5 - 1e-4, 1e-12);
         }},
        {"carried below RA 0 the fraction keeps its sign", atZero, TMagBand::mbV, 10,
         [](bool kept, const TChartObj& co) {
             ASSERT_TRUE(kept);
             // The result is about -0.000099, not 359.999901: motion may leave RA slightly below
             // zero, and users of the object have to cope with that.
             EXPECT_NEAR(double{co.RA}, 0.000001 - 1e-4, 1e-12);
         }},
        {"a name length of 200 is cut to the 6 characters", longName, TMagBand::mbV, 0,
         [](bool kept, const TChartObj& co) {
             ASSERT_TRUE(kept);
             EXPECT_EQ(co.Name2, "ABCDEF");
             EXPECT_EQ(co.Name1, "007");
         }},
        {"Gaia G charts V", TileStar{}, TMagBand::mbGaiaG, 0,
         [](bool kept, const TChartObj& co) {
             ASSERT_TRUE(kept);
             EXPECT_EQ(double{co.Mag}, 12.0);
             EXPECT_EQ(co.MagBand, TMagBand::mbGaiaG);
         }},
        {"z' band and all indices", TileStar{}, TMagBand::mbPZ, 0,
         [](bool kept, const TChartObj& co) {
             ASSERT_TRUE(kept);
             EXPECT_EQ(double{co.Mag}, 11.5);
             EXPECT_EQ(co.ExtMag.Cat, TCOExtendedType::coetATLAS2);
             // Compared exactly: 11600 - 11500 is 100 thousandths, whereas 11.6 - 11.5 in doubles
             // falls just short of 0.1.
             EXPECT_EQ(double{co.ExtMag.Mags.SIZ}, 0.1);
             EXPECT_EQ(double{co.ExtMag.Mags.BV}, 0.6);
             EXPECT_EQ(double{co.ColorIdx}, 0.1);  // cibSIZ
             EXPECT_EQ(co.Catalog, TCatalogs::tcATLAS2);
         }},
        {"brighter than BrightestMag", bright, TMagBand::mbV, 0,
         [](bool kept, const TChartObj&) { EXPECT_FALSE(kept); }},
        {"RA not a number", nan, TMagBand::mbV, 0, [](bool kept, const TChartObj&) { EXPECT_FALSE(kept); }},
        {"Dec infinite", inf, TMagBand::mbV, 0, [](bool kept, const TChartObj&) { EXPECT_FALSE(kept); }},
        {"carried over the north pole: down its far side", overPole, TMagBand::mbV, 10,
         [](bool kept, const TChartObj& co) {
             ASSERT_TRUE(kept);
             // Ten years carry the star 0.000889 degree to 90.000879, which folds back to
             // 89.999121. RA turns by 180 degrees, from 10.5 to 190.5.
             EXPECT_NEAR(double{co.DC}, 90 - (89.99999 + 32000 / 360000000.0 * 10 - 90), 1e-8);
             EXPECT_NEAR(double{co.RA}, 190.5, 1e-9);
         }},
        {"carried over the south pole: RA past 360 wraps", overSouthPole, TMagBand::mbV, 10,
         [](bool kept, const TChartObj& co) {
             ASSERT_TRUE(kept);
             EXPECT_GE(double{co.DC}, -90);
             // 350.5 + 180 is 530.5, less 360 gives 170.5.
             EXPECT_NEAR(double{co.RA}, 170.5, 1e-9);
         }},
        {"carried past the pole and beyond the far side", overPole, TMagBand::mbV, 1e7,
         [](bool kept, const TChartObj&) { EXPECT_FALSE(kept); }},
    };
    // A catalog position off the sky is a damaged record, whatever the motion.
    for (const auto& [ra, dec] : std::vector<std::pair<double, double>>{
             {400.5, 0.5}, {360, 0.5}, {-0.5, 0.5}, {4000, 0}, {10.5, 90.5}, {10.5, -90.000001}, {10.5, -400}}) {
        // RA 360 itself counts as outside, and Dec has no slack beyond 90 degrees. The range
        // applies to the stored position before motion, since a star that motion carries just
        // below RA 0 is kept.
        TileStar off;
        off.RA = ra;
        off.Dec = dec;
        cases.push_back({"catalog position off the sky", off, TMagBand::mbV, 0,
                         [](bool kept, const TChartObj&) { EXPECT_FALSE(kept); }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader is shared by all cases, so the bands are set again each time. ColorIdx
        // follows the second setting.
        reader.SetDefMagBand(c.band);
        reader.SetDefCIBand(TCIBand::cibSIZ);
        TChartObj co;
        const bool kept = reader.ConvertRecord(TileRecord(c.star), c.years, co);
        c.check(kept, co);
    }
}

TEST(ATLAS2, ClockGivesTheYearsSinceTheEpoch) {
    TCatalogATLAS2 reader;
    reader.Clock = [] { return YearsAfterEpoch(10); };
    EXPECT_NEAR(reader.YearsSinceEpoch(), 10.0, 1e-9);
}

TEST(ATLAS2, DamagedTilesReadTheirWholeRecordsOnly) {
    TempFolder dir;
    testing::StarLimitOff limitOff;
    TileStar a, b, bad;
    a.Id = 1;
    b.Id = 2;
    b.RA = 10.6;
    bad.Id = 3;
    bad.Dec = std::numeric_limits<double>::quiet_NaN();
    // Off the sky, and charted at RA 11 Dec 0.5 if the projection had it.
    TileStar offSky = b;
    // 371 is 11 + 360, the same direction to any trigonometry, so only a range check on the record
    // can drop it.
    offSky.RA = 371;
    WriteTile(dir, "000/010+00.rc2", {a, b}, 6);  // 100 bytes: two records and 6 bytes
    WriteTile(dir, "000/011+00.rc2", {bad, offSky, b});
    ASSERT_EQ(std::filesystem::file_size(dir.Path("000/010+00.rc2")), 100u);
    TCatalogATLAS2 reader;
    reader.SetSourceDirectory(dir.Dir());
    reader.Clock = [] { return YearsAfterEpoch(0); };
    const TChartList list = Read(reader, ChartWindow(11, 0.5, 1));
    // Two stars come from the first tile and one from the second, in file order. The same star in
    // both tiles is charted twice, and its RA of 10.6 does not bar it from the tile of column 11.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->Name1, "001");
    EXPECT_EQ(list[1]->Name1, "002");
    EXPECT_EQ(list[2]->Name1, "002");
}

TEST(ATLAS2, AVanishedTileIsPromptedForAndSkippedAfterAbort) {
    struct Case {
        const char* what;
        bool noReportErrors;
        std::vector<ui::TModalResult> answers;
        std::size_t prompts, objects;
        bool restoreOnOk;
    };
    const Case cases[] = {
        {"Abort skips the tile", false, {mrAbort}, 1, 1, false},
        {"OK tests again, then Abort", false, {mrOk, mrOk, mrAbort}, 3, 1, false},
        {"OK after the tile is back reads it", false, {mrOk}, 1, 2, true},
        {"NoReportErrors skips without a prompt", true, {mrOk}, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        testing::StarLimitOff limitOff;
        TileStar a, b;
        b.RA = 11.5;
        WriteTile(dir, "000/010+00.rc2", {a});
        WriteTile(dir, "000/011+00.rc2", {b});
        TCatalogATLAS2 reader;
        reader.SetSourceDirectory(dir.Dir());
        reader.SetNoReportErrors(c.noReportErrors);
        std::vector<std::int32_t> progress;
        reader.SetOnCatalogProgress([&](TEventSender, std::int32_t p) {
            progress.push_back(p);
            // The first report comes after the tiles are listed and before the second is opened,
            // so removing the file here makes a listed tile vanish. The size test keeps the
            // closing 0 from removing it again.
            if (p == 0 && progress.size() == 1) std::filesystem::remove(dir.Path("000/011+00.rc2"));
        });
        std::vector<std::string> texts;
        TScopedMessageDlgHandler h([&](const TMessageRequest& r) -> TMessageReply {
            texts.push_back(r.Msg);
            // The last answer repeats once the list is used up. A list that ends in mrOk therefore
            // needs restoreOnOk or no prompts at all, or the read would keep asking.
            const ui::TModalResult a = c.answers[std::min(texts.size(), c.answers.size()) - 1];
            if (a == mrOk && c.restoreOnOk) WriteTile(dir, "000/011+00.rc2", {b});
            return a;
        });
        const TChartList list = Read(reader, ChartWindow(11, 0.5, 1));
        EXPECT_EQ(texts.size(), c.prompts);
        if (!texts.empty()) {
            EXPECT_EQ(texts[0], "Cannot find: " + dir.Dir() + "000/011+00.rc2");
        }
        EXPECT_EQ(list.size(), c.objects);
        // A skipped tile still counts as a step: 0 of 2, 1 of 2, then the closing 0, whatever the
        // answers were.
        EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 50, 0}));
    }
}

// ------------------------------------------------------ against a full scan

TEST(ATLAS2, ChartListsEqualABruteForceScanOfEveryTile) {
    testing::StarLimitOff limitOff;
    const std::string root = testing::CatalogFixture("atlas2/");
    TCatalogATLAS2 reader;
    reader.SetSourceDirectory(root);
    reader.SetDefMagBand(TMagBand::mbSR);
    reader.SetDefCIBand(TCIBand::cibSGR);
    const double years = 7.25;
    reader.Clock = [=] { return YearsAfterEpoch(years); };

    std::vector<TChartObj> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = testing::ReadBytes(entry.path().string());
        // Stops before an incomplete record at the end of a file, as the reader does.
        for (std::size_t off = 0; off + kATLAS2RecordSize <= bytes.size(); off += kATLAS2RecordSize) {
            TChartObj co;
            // The scan decodes with the reader's own ConvertRecord, so this test checks the choice
            // of tiles and stars for a window. Decoding is covered by RecordRules.
            if (reader.ConvertRecord(std::span<const std::uint8_t>(bytes.data() + off, kATLAS2RecordSize), years, co))
                all.push_back(co);
        }
    }
    // Guards against a missing or thin tree, with which the comparison would pass while proving
    // little.
    ASSERT_GT(all.size(), 1500u);
    // The clock is fixed, so the scan moves every star as the reader does.
    const testing::CatalogScan scan(reader, std::move(all));
    std::size_t objects = 0;
    for (const Window& w : testing::TestWindows(1000, 17, [](std::mt19937& rng, int i) {
             return testing::EdgeCentre(rng, i, 2.0);
         })) {
        const TChartList got = Read(reader, w);
        scan.Expect(got, w);
        // A fatal failure inside a helper leaves only that helper, so the loop has to stop itself.
        if (HasFatalFailure()) return;
        objects += got.size();
    }
    // Makes sure the windows did not agree merely by being empty.
    EXPECT_GT(objects, 5000u);
}

}  // namespace
}  // namespace vxl
