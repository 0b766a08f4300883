// The astrometry result file: the text written, reading it back, files of
// version 10, broken files, and the lookup of the target's elements in an
// asteroids database made from schema/.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../app/temp_folder.h"
#include "astro/ephemeris/astrometric_reductions.h"
#include "astro/ephemeris/ephemeris.h"
#include "test_ephemeris_support.h"
#include "foundation/message_dialogs.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/rtl/date_time.h"

namespace vxl {
namespace {

using test::ReadText;

TAstrometryStar Star(bool use, const char* n1, const char* n2, double ra, double dc, double rres,
                     double dres, double mag, double x, double y)
{
    TAstrometryStar s;
    s.Use = use;
    s.Name1 = n1;
    s.Name2 = n2;
    s.RA = ra;
    s.RAPM = -0.0123;
    s.RAResidual = rres;
    s.DC = dc;
    s.DCPM = 0.456;
    s.DCResidual = dres;
    s.Mag = mag;
    s.IMag = 3.0;
    s.X = x;
    s.Y = y;
    return s;
}

// A record of the kinds of values the file keeps.
TAstrometryRecord SampleRecord()
{
    // Several values carry more digits than the text keeps, so rounding shows after a round trip:
    // Mag 11.2345 comes back as 11.235, logSNR 2.123456 as 2.1235 and RMSRA 0.3456 as 0.346.
    TAstrometryRecord ar;
    TAstrometryObservation& o = ar.Obs;
    o.AstNumber = 433;
    o.AstName = "Eros";
    o.AstDesig = "00433";
    // The added fraction of a day is about 10.67 s, so the instant is not on a whole second and a
    // reader that drops the fraction of the seconds misses the 1e-7 day tolerance.
    o.ObsDate = rtl::EncodeDateTime(2021, 3, 4, 5, 6, 7, 0) + 0.123456789e-3;
    o.Mag = 11.2345;
    o.logSNR = 2.123456;
    o.MeasuredFL = 1234;
    o.XPos = 512.25;
    o.YPos = 1000.5;
    o.RMSRA = 0.3456;
    o.RMSDC = 0.2345;
    o.ImageCenterRA = 5.5;
    o.ImageCenterDC = -0.25;
    o.ComputedRA = 5.51234567;
    o.ComputedDC = -0.2612345;
    o.MeasuredRA = 5.5123;
    // Zero is a real declination here. A file without the value reads as 99, so the two must stay
    // distinct.
    o.MeasuredDC = 0;
    o.MCRA = 1.8;
    o.MCDC = -3.6;
    o.MPCNotes = "K";
    o.MagBand = "V";
    o.AMTable = "mpcorb";
    o.AstCat = "UCAC4";
    o.PhotoCat = "APASS";
    // The four stars cover different edges: a full line, a star out of use with an empty second
    // name, a 24-character name with a right ascension just under 360, and large residuals on a
    // star in use.
    ar.Stars = {Star(true, "HD 1234", "TYC 1-2-3", 5.5, -0.25, -0.4, 0.3, 9.876, 10.5, 20.25),
                Star(false, "BD+05 1234", "", 5.61, -0.31, 99.9, 99.9, 12.0, 1023.999, 0),
                Star(true, "VeryLongStarNameOfTwenty", "x", 359.9999999, 89.5, 0, 0, 15.5, 3.0,
                     4.0),
                // In use with a residual beyond 90": the flag follows Use.
                Star(true, "Wide", "", 5.52, -0.2, 120.0, -95.5, 13.25, 100, 200)};
    // The count is a field of its own and does not follow the vector; a test that changes Stars
    // has to set it again.
    o.NumStars = static_cast<std::uint16_t>(ar.Stars.size());
    return ar;
}

TEST(AstrometryResultFile, WritesTheDocumentedText)
{
    testing::TempFolder dir;
    TAstrometricReductions red;
    TPlateConsts k;
    k.Found = true;
    k.Const1 = 0;
    k.Const2 = -1.23456789012345e-6;
    k.Const3 = 0.0123;
    k.Const4 = 7.5e-7;
    k.Const5 = -0.5;
    k.Const6 = 1;
    // SaveData receives the path and the record, not the plate constants, so these have to be
    // handed to the object before the call.
    red.SetReductionsConsts(k);
    const std::string path = dir.Path("result.ini");
    ASSERT_TRUE(red.SaveData(path, SampleRecord()));
    // The whole text is compared, so a changed key order, column width or rounding fails here even
    // when the reader would still accept the file.
    EXPECT_EQ(ReadText(path),
              ReadText(std::string(VXL_FIXTURES_DIR) + "/astrometry/golden_result.ini"));
}

TEST(AstrometryResultFile, StarKeysPassNinetyNine)
{
    testing::TempFolder dir;
    TAstrometryRecord ar = SampleRecord();
    // The first four stars stay and 96 copies of the first one follow. STAR09 is therefore index
    // 8, a copy of HD 1234, and STAR99 and STAR100 are stars in use.
    ar.Stars.resize(100, ar.Stars[0]);
    ar.Obs.NumStars = 100;
    TAstrometricReductions red;
    const std::string path = dir.Path("many.ini");
    ASSERT_TRUE(red.SaveData(path, ar));
    const std::string text = ReadText(path);
    // The leading newline ties each key to the start of a line. Numbers are padded to two digits
    // and simply grow to three at 100, so STAR09 and STAR100 stand in the same section.
    EXPECT_NE(text.find("\nSTAR09=Y|HD 1234"), std::string::npos);
    EXPECT_NE(text.find("\nSTAR99=Y|"), std::string::npos);
    EXPECT_NE(text.find("\nSTAR100=Y|"), std::string::npos);
    TAstrometryRecord back;
    ASSERT_TRUE(red.ReadResultFile(back, path));
    ASSERT_EQ(back.Stars.size(), 100u);
    // Index 99 is filled from STAR100, which shows that the reader builds the three-digit key the
    // same way as the writer.
    EXPECT_EQ(back.Stars[99].Name1, "HD 1234");
}

TEST(AstrometryResultFile, ReadsBackWhatItWrote)
{
    testing::TempFolder dir;
    const TAstrometryRecord ar = SampleRecord();
    TAstrometricReductions red;
    const std::string path = dir.Path("result.ini");
    ASSERT_TRUE(red.SaveData(path, ar));
    TAstrometryRecord back;
    ASSERT_TRUE(red.ReadResultFile(back, path));

    const TAstrometryObservation& o = ar.Obs;
    const TAstrometryObservation& b = back.Obs;
    // 1e-7 day is 8.64 ms, the loss allowed for writing date and time as text.
    EXPECT_NEAR(b.ObsDate, o.ObsDate, 1e-7);
    EXPECT_EQ(test::V(b.AstNumber), 433);
    EXPECT_EQ(test::V(b.AstName), "Eros");
    EXPECT_EQ(test::V(b.AstDesig), "00433");
    EXPECT_DOUBLE_EQ(b.Mag, 11.235);  // "#0.000" written
    EXPECT_DOUBLE_EQ(b.logSNR, 2.1235);
    EXPECT_EQ(test::V(b.MeasuredFL), 1234);
    EXPECT_DOUBLE_EQ(b.XPos, 512.25);
    EXPECT_DOUBLE_EQ(b.RMSRA, 0.346);
    EXPECT_DOUBLE_EQ(b.ComputedRA, 5.5123457);
    EXPECT_DOUBLE_EQ(b.ComputedDC, -0.2612345);
    EXPECT_DOUBLE_EQ(b.MeasuredDC, 0);
    EXPECT_DOUBLE_EQ(b.MCRA, 1.8);
    EXPECT_DOUBLE_EQ(b.MCDC, -3.6);
    EXPECT_EQ(test::V(b.MPCNotes), "K");
    EXPECT_EQ(test::V(b.MagBand), "V");
    EXPECT_EQ(test::V(b.AMTable), "mpcorb");
    EXPECT_EQ(test::V(b.AstCat), "UCAC4");
    EXPECT_EQ(test::V(b.PhotoCat), "APASS");
    EXPECT_EQ(test::V(b.NumStars), 4);

    ASSERT_EQ(back.Stars.size(), ar.Stars.size());
    // Each tolerance is half a unit of the last decimal expected in the text: 5e-8 for seven
    // decimals, 5e-5 for four, 5e-4 for three. A proper motion of -0.0123 may thus come back as
    // -0.012, which is 0.0003 away.
    for (std::size_t i = 0; i < ar.Stars.size(); ++i) {
        SCOPED_TRACE(i);
        const TAstrometryStar& s = ar.Stars[i];
        const TAstrometryStar& r = back.Stars[i];
        EXPECT_EQ(r.Use, s.Use);
        EXPECT_EQ(r.Name1, s.Name1);
        EXPECT_EQ(r.Name2, s.Name2);
        EXPECT_NEAR(r.RA, s.RA, 5e-8);
        EXPECT_NEAR(r.DC, s.DC, 5e-8);
        EXPECT_NEAR(r.RAPM, s.RAPM, 5e-4);
        EXPECT_NEAR(r.DCPM, s.DCPM, 5e-4);
        EXPECT_NEAR(r.RAResidual, s.RAResidual, 5e-5);
        EXPECT_NEAR(r.DCResidual, s.DCResidual, 5e-5);
        EXPECT_NEAR(r.Mag, s.Mag, 5e-4);
        EXPECT_NEAR(r.X, s.X, 5e-4);
        EXPECT_NEAR(r.Y, s.Y, 5e-4);
        // IMag is not restored from the file; -99.9 stands for no value, whatever the star held
        // when it was saved.
        EXPECT_EQ(r.IMag, -99.9);
    }
}

TEST(AstrometryResultFile, ReadsVersion10AndDamagedFiles)
{
    const std::string head =
        "[OBJECTINFO]\nNumber=0\nName=2004 MN4\n";
    const std::string astrometry =
        "[ASTROMETRY]\nFocalLen=1000\nCatalog=USNO-B1\n";
    // A complete star line has twelve fields parted by bars: use flag, two names, then position,
    // proper motion and residual for RA and again for DC, magnitude, X and Y. The names are padded
    // with blanks, which the reader strips.
    const std::string star =
        "Y|A              |B              |  5.5000000|-0.012|   -0.4000| -0.2500000| 0.456|   "
        "+0.3000| 9.876|  10.500|  20.250";
    const std::string stars = "[STARS]\nCount=2\nSTAR01=" + star + "\nSTAR02=" + star + "\n";
    const std::string dated = "UTDate=2021-03-04\nUTTime=05:06:07\n";

    struct Case {
        const char* what;
        std::string text;
        bool ok;
    };
    // The first two cases give SNR itself in place of logSNR and one Catalog for both purposes.
    // The others each spoil one thing the reader insists on: a signal-to-noise value, a valid
    // hour, a time, at least one star, and numbers with a decimal point.
    const std::vector<Case> cases = {
        {"date and time, SNR 100, one catalog", head + dated + "SNR=100\n" + astrometry + stars, true},
        {"SNR 0", head + dated + "SNR=0\n" + astrometry + stars, true},
        {"no signal-to-noise value", head + dated + astrometry + stars, false},
        {"bad time", head + "UTDate=2021-03-04\nUTTime=25:06:07\nlogSNR=1\n" + astrometry + stars,
         false},
        {"no time", head + "UTDate=2021-03-04\nlogSNR=1\n" + astrometry + stars, false},
        {"no stars", head + dated + "logSNR=1\n" + astrometry + "[STARS]\nCount=0\n", false},
        {"a star field that is no number",
         head + dated + "logSNR=1\n" + astrometry + "[STARS]\nCount=1\nSTAR01=" +
             std::string(star).replace(star.find("9.876"), 5, "9,876") + "\n",
         false},
    };
    testing::TempFolder dir;
    TAstrometricReductions red;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("v10.ini", c.text);
        // The record starts filled, not empty. That makes visible both that a refused file changes
        // nothing and that an accepted one replaces old values by defaults where the file is
        // silent.
        TAstrometryRecord ar = SampleRecord();
        EXPECT_EQ(red.ReadResultFile(ar, path), c.ok);
        if (!c.ok) {
            // Nothing of a refused file is taken, however far it was read.
            EXPECT_EQ(test::V(ar.Obs.AstName), "Eros");
            EXPECT_EQ(test::V(ar.Obs.MagBand), "V");
            EXPECT_EQ(ar.Stars.size(), 4u);
            continue;
        }
        EXPECT_NEAR(ar.Obs.ObsDate, rtl::EncodeDateTime(2021, 3, 4, 5, 6, 7, 0), 1e-7);
        // A single Catalog entry serves as the astrometric and as the photometric catalog.
        EXPECT_EQ(test::V(ar.Obs.AstCat), "USNO-B1");
        EXPECT_EQ(test::V(ar.Obs.PhotoCat), "USNO-B1");
        // SNR 100 becomes its decimal logarithm, 2.0. SNR 0 has no logarithm and is taken as 0.0
        // instead of refusing the file.
        EXPECT_EQ(test::V(ar.Obs.logSNR), std::string(c.what) == "SNR 0" ? 0.0 : 2.0);
        // The file names no magnitude band, so "X" replaces the "V" the record held before. In the
        // same way XPos falls to -1 and MeasuredDC to 99.
        EXPECT_EQ(test::V(ar.Obs.MagBand), "X");
        EXPECT_EQ(test::V(ar.Obs.AMTable), "mpcorb");
        EXPECT_EQ(test::V(ar.Obs.XPos), -1);
        EXPECT_EQ(test::V(ar.Obs.MeasuredDC), 99);
        ASSERT_EQ(ar.Stars.size(), 2u);
        EXPECT_TRUE(ar.Stars[1].Use);
    }

    // A line of eleven fields leaves an empty star; the others are read.
    const std::string eleven = star.substr(0, star.rfind('|'));
    const std::string path = dir.Write(
        "eleven.ini", head + dated + "logSNR=1\n" + astrometry +
                          "[STARS]\nCount=3\nSTAR01=" + star + "\nSTAR02=" + eleven +
                          "\nSTAR03=" + star + "\n");
    TAstrometryRecord ar;
    ASSERT_TRUE(red.ReadResultFile(ar, path));
    ASSERT_EQ(ar.Stars.size(), 3u);
    // The bad line keeps its slot, so STAR03 still lands at index 2. Dropping it would shift the
    // later stars against their keys.
    EXPECT_FALSE(ar.Stars[1].Use);
    EXPECT_TRUE(ar.Stars[1].Name1.empty());
    EXPECT_EQ(ar.Stars[1].RA, 0);
    EXPECT_EQ(ar.Stars[2].Name1, "A");
    EXPECT_DOUBLE_EQ(ar.Stars[2].Y, 20.25);
}

// An asteroids database made from schema/ with two rows.
class ElementsLookup : public ::testing::Test {
protected:
    // Each test gets its own database, built from the schema the program ships, so a column
    // changed in schema/ shows up here as a failed insert or lookup.
    void SetUp() override
    {
        conn.SetDatabase(dir.Path("asteroids.sdb"));
        conn.SetOpenMode(db::TOpenMode::omCreate);
        conn.Open();
        conn.ExecBatch(ReadText(std::string(VXL_SOURCE_DIR) + "/schema/asteroids.sql"));
        // Eros is stored under its number, 2004 MN4 under number 0, so the second can be found by
        // name alone.
        conn.ExecBatch(
            "INSERT INTO mpcorb VALUES (433, 'Eros', '', 10.4, 0.46, 310.55, 178.9, 304.3, 10.83, "
            "0.2229, 1.4583, 2460600.5, 2460617.1);"
            "INSERT INTO mpcorb VALUES (0, '2004 MN4', '2004 MN4', 19.1, 0.15, 12.5, 126.6, "
            "204.0, 3.34, 0.191, 0.9224, 2460600.5, 2460581.2);"
            // Damaged rows: an infinite axis, a text for the eccentricity.
            "INSERT INTO mpcorb VALUES (9001, 'Inf', '', 19.1, 0.15, 12.5, 126.6, 204.0, 3.34, 0.191, 9e999, "
            "2460600.5, 2460581.2);"
            "INSERT INTO mpcorb VALUES (9002, 'Text', '', 19.1, 0.15, 12.5, 126.6, 204.0, 3.34, 'round', 0.9, "
            "2460600.5, 2460581.2);");
        table.SetConnection(&conn);
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        // The reductions get a plain pointer while the fixture stays the owner.
        red.SetEphemeris(eph.get());
    }

    // Writes a result file for the given target with the designation left blank, so a designation
    // seen after LoadData was made while loading. The same path is used for each call, hence the
    // removal of the earlier file.
    std::string ResultFile(int number, const char* name, const char* table = "mpcorb")
    {
        TAstrometryRecord ar = SampleRecord();
        ar.Obs.AstNumber = number;
        ar.Obs.AstName = name;
        ar.Obs.AstDesig = "";
        ar.Obs.AMTable = table;
        const std::string path = dir.Path("lookup.ini");
        std::remove(path.c_str());
        // A fatal assertion cannot be used here, because it returns without a value and this
        // function returns a string.
        EXPECT_TRUE(red.SaveData(path, ar));
        return path;
    }

    // The order of these members matters, since they are destroyed in reverse: the handler goes
    // before the vector it fills, the reductions before the ephemeris they point to, the table
    // before its connection, and the folder last.
    testing::TempFolder dir;
    db::TConnection conn;
    db::TTable table;
    ui::TOwned<TEphemeris> eph;
    TAstrometricReductions red;
    std::vector<std::string> shown;
    // Answers each question with OK and keeps its text, so no test waits for a person.
    TScopedMessageDlgHandler answer{[this](const TMessageRequest& r) {
        shown.push_back(r.Msg);
        return TMessageReply(mrOk);
    }};
};

TEST_F(ElementsLookup, FindsByNumberOrByName)
{
    // The name in the file matches no row; with a number above 0 the number alone decides, and the
    // name comes from the database.
    ASSERT_TRUE(red.LoadData(ResultFile(433, "Whatever"), table));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(red.ElementsLoaded());
    EXPECT_EQ(red.CalcType(), TCalcType::ctAsteroid);
    EXPECT_EQ(test::V(eph->Elements().Number), 433);
    EXPECT_EQ(test::V(eph->Elements().Name), "Eros");
    EXPECT_DOUBLE_EQ(eph->Elements().SMAxis, 1.4583);
    EXPECT_DOUBLE_EQ(eph->Elements().PerihelionJD, 2460617.1);
    EXPECT_EQ(eph->WorkElements(), eph->Elements());
    EXPECT_EQ(test::V(red.AstrometryRecord().Obs.AstDesig), "00433");

    ASSERT_TRUE(red.LoadData(ResultFile(0, "2004 MN4"), table));
    EXPECT_TRUE(red.ElementsLoaded());
    EXPECT_DOUBLE_EQ(eph->Elements().SMAxis, 0.9224);
    // The designation is packed from the name: 2004 becomes K04, the half-month letter M follows,
    // then the cycle number 04 and the second letter N.
    EXPECT_EQ(test::V(red.AstrometryRecord().Obs.AstDesig), "K04M04N");
}

TEST_F(ElementsLookup, NotFoundIsReportedAndTheFileStillLoads)
{
    struct Case {
        const char* what;
        int number;
        const char* name;
        const char* table;
    };
    // The first case pairs an unknown number with a name that exists, so it also shows that the
    // name is no fallback once a number is given.
    const Case cases[] = {
        {"unknown number", 99999, "Eros", "mpcorb"},
        {"unknown name", 0, "Nobody", "mpcorb"},
        {"no such table", 433, "Eros", "nosuchtable"},
        {"an infinite element", 9001, "Inf", "mpcorb"},
        {"a text for an element", 9002, "Text", "mpcorb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        // The flag is raised beforehand because a lookup that fails has to clear it; starting from
        // false would prove nothing.
        red.SetElementsLoaded(true);
        const TOrbitalElements before = eph->Elements();
        // A failed lookup is not a failed load: the call returns true, the astrometry is kept, and
        // one message tells that O-C values will be missing.
        EXPECT_TRUE(red.LoadData(ResultFile(c.number, c.name, c.table), table));
        EXPECT_FALSE(red.ElementsLoaded());
        EXPECT_EQ(eph->Elements(), before);
        EXPECT_EQ(shown, std::vector<std::string>{
                             "Could not find elements. O-C values will not be computed"});
        EXPECT_EQ(test::V(red.AstrometryRecord().Obs.AstNumber), c.number);
    }
}

TEST_F(ElementsLookup, NoEphemerisOrAnUnreadableFileFail)
{
    // Here the load itself fails, first for want of an ephemeris although the file is good, then
    // for want of a file although the ephemeris is back. Each attempt adds one message, in that
    // order.
    red.SetEphemeris(nullptr);
    EXPECT_FALSE(red.LoadData(ResultFile(433, "Eros"), table));
    red.SetEphemeris(eph.get());
    const std::string missing = dir.Path("missing.ini");
    EXPECT_FALSE(red.LoadData(missing, table));
    EXPECT_EQ(shown, (std::vector<std::string>{"Ephemeris component not available",
                                               "Error reading: " + missing}));
}

}  // namespace
}  // namespace vxl
