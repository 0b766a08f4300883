// The printed ephemeris: golden reports of two positions for every choice
// of places, UT, altitude and azimuth and precision; the heading alone; file
// names with blanks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../app/temp_folder.h"
#include "astro/ephemeris/ephemeris.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

using test::ReadText;

// Builds one row whose fields carry distinct values, so a swapped column shows in the golden text.
// With sign -1 the declinations, altitude, latitudes and MoonPhase turn negative, while right
// ascensions, longitudes and distances stay as they are; the two signs together cover both forms
// of each signed column.
TPositionRec Position(double jd, double sign)
{
    TPositionRec p;
    p.JD = jd;
    p.RA20 = 10.5;
    p.DC20 = sign * 5.25;
    // Just below the full turn: 0.0001 degree short of 360 is 0.024 s short of 24 h, so rounding
    // to a tenth of a second carries into every unit.
    p.RA50 = 359.9999;
    // With sign -1 this is -0 degrees 0' 36": the whole degrees are zero, so the minus cannot come
    // from them.
    p.DC50 = sign * 0.01;
    p.RAOD = 187.654321;
    p.DCOD = sign * 45.678;
    p.EDist = 1.23456;
    p.SDist = 12.3456;
    p.Mag = 14.567;
    p.PA = 23.45;
    p.Elong = 156.7;
    p.Alt = sign * 33.3;
    p.Az = 271.6;
    p.PABLong = 345.67;
    p.PABLat = sign * 1.234;
    p.HLong = 123.45;
    p.HLat = sign * 12.34;
    p.MoonElong = 98.7;
    p.MoonPhase = sign * 0.456;
    p.GalLong = 200.4;
    p.GalLat = sign * 33.6;
    return p;
}

// GoogleTest builds a new fixture for each test and runs SetUp first, so elements or requests
// replaced in one test do not reach the next.
class PrintedEphemeris : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An offset of 0 days makes local time equal UT.
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        TOrbitalElements el;
        el.Number = 433;
        el.Name = "Eros";
        eph->SetElements(el);
        TEphData req;
        req.EphPos = 2;
        eph->SetEphemerisData(req);
        // 2025-06-20 03:30 UT and 2025-06-21 15:45 UT.
        eph->SetPositions({Position(2460846.5 + 3.5 / 24, 1), Position(2460847.5 + 15.75 / 24, -1)});
    }
    // The name must hold no blanks: PrintEphemeris would write them as '_' and the text would then
    // be read from a path that was not written.
    std::string Print(const std::string& name, TPosDate pd, bool ut, bool altAz, bool lp)
    {
        const std::string path = dir.Path(name);
        eph->PrintEphemeris(path, pd, ut, altAz, lp);
        return ReadText(path);
    }
    testing::TempFolder dir;
    ui::TOwned<TEphemeris> eph;
};

TEST_F(PrintedEphemeris, ReportsMatchTheGoldenText)
{
    std::string all;
    const std::pair<TPosDate, const char*> dates[] = {
        {TPosDate::pd2000, "pd2000"}, {TPosDate::pd1950, "pd1950"}, {TPosDate::pdOfDate, "pdOfDate"}};
    // The 3 x 2 x 2 x 2 = 24 reports are joined in loop order, false before true, under headings
    // such as "=== pd2000 UT AltAz LP". The golden file has the same order and headings, so
    // changing either means changing that file too.
    for (const auto& [pd, name] : dates)
        for (bool ut : {false, true})
            for (bool altAz : {false, true})
                for (bool lp : {false, true}) {
                    const std::string text = Print("report.txt", pd, ut, altAz, lp);
                    all += std::string("=== ") + name + (ut ? " UT" : "") + (altAz ? " AltAz" : "") +
                           (lp ? " LP" : "") + "\n" + text;
                    // The rule is exactly as long as the column header.
                    std::istringstream lines(text);
                    std::string title, empty, header, rule;
                    std::getline(lines, title);
                    std::getline(lines, empty);
                    std::getline(lines, header);
                    std::getline(lines, rule);
                    EXPECT_EQ(title, "Ephemeris for: 433 Eros");
                    EXPECT_TRUE(empty.empty());
                    EXPECT_EQ(rule, std::string(header.size(), '-'));
                }
    EXPECT_EQ(all, ReadText(std::string(VXL_FIXTURES_DIR) + "/ephemeris_report/golden_reports.txt"));
}

TEST_F(PrintedEphemeris, HeadingAloneAndNames)
{
    TEphData req;
    // Asks for no rows, although the two positions from SetUp are still stored.
    req.EphPos = 0;
    eph->SetEphemerisData(req);
    TOrbitalElements el;
    el.Name = "2004 MN4";
    eph->SetElements(el);
    const std::string text = Print("heading.txt", TPosDate::pd2000, false, false, true);
    std::istringstream lines(text);
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);) got.push_back(l);
    // Title, empty line, column header and rule.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "Ephemeris for: 2004 MN4");

    // The number leads the title from 1 up; an unnumbered object (0 or
    // below) shows its name alone.
    struct Title {
        std::int32_t number;
        const char* name;
        const char* expected;
    };
    for (const Title& t : {Title{1, "Ceres", "Ephemeris for: 1 Ceres"}, Title{2, "Pallas", "Ephemeris for: 2 Pallas"},
                           Title{0, "2004 MN4", "Ephemeris for: 2004 MN4"},
                           Title{-1, "1999 AN10", "Ephemeris for: 1999 AN10"}}) {
        TOrbitalElements named;
        named.Number = t.number;
        named.Name = t.name;
        eph->SetElements(named);
        std::istringstream report(Print("title.txt", TPosDate::pd2000, false, false, true));
        std::string title;
        std::getline(report, title);
        EXPECT_EQ(title, t.expected) << t.number;
    }
    eph->SetElements(el);

    // More rows asked for than computed: the report stops at the last.
    req.EphPos = 5;
    eph->SetEphemerisData(req);
    std::istringstream rows(Print("rows.txt", TPosDate::pd2000, false, false, true));
    int n = 0;
    for (std::string l; std::getline(rows, l);) ++n;
    // Four heading lines plus the two stored positions, not the five asked for.
    EXPECT_EQ(n, 6);

    // Blanks become '_' in the file's name, not in its folder.
    const std::string folder = dir.MakeDir("my reports");
    // Called directly because Print would read back the name with blanks. The folder and name are
    // simply concatenated, so the folder has to end in a separator.
    eph->PrintEphemeris(folder + "eph of eros.txt", TPosDate::pd2000, true, true, false);
    EXPECT_TRUE(dir.Exists("my reports/eph_of_eros.txt"));
}

}  // namespace
}  // namespace vxl
