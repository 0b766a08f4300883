// The area-indexed readers (VXLSC3, CMC15, APASS): the areas of a window,
// the conversion of records, agreement with a brute-force scan of the
// committed catalogs, damaged and missing files.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include "catalogs/area_readers.h"
#include "tests/catalogs/catalog_test_support.h"
#include "foundation/angles.h"
#include "foundation/byte_order.h"
#include "foundation/st_strl.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "tests/app/temp_folder.h"
#include "tests/support/without_file_privilege.h"
#include "platform/rtl/exceptions.h"

namespace vxl {
namespace {

using testing::ChartWindow;
using testing::TempFolder;
using testing::Window;

// ---------------------------------------------------------------- records

struct Star {
    // Degrees. Tests build a Star by position, as in Star{1.0, 12.0, 9000}, so the order of the
    // fields is part of its use: the third value is B.
    double RA = 0, Dec = 0;
    // Magnitudes in thousandths, as the records store them: 12345 is read as 12.345. A value left
    // out stays 0, which VXLSC3 and APASS take for a missing magnitude.
    std::int16_t B = 0, V = 0, R = 0, I = 0, SR = 0, SG = 0, SI = 0;
    // Written to VXLSC3 records only, as their last byte; it comes back as CatFlags.
    std::uint8_t Flags = 0;
    // Written to APASS records only, as their first word; it comes back as Name2.
    std::uint32_t Id = 0;
};

enum class Kind { VXLSC3, CMC15, APASS };

// Builds one record byte for byte as the catalog stores it. The sizes follow from the fields: 4 +
// 4 + 7 * 2 is 22 bytes for CMC15, one flag byte more makes 23 for VXLSC3, and APASS has the
// number in front and four bytes for each magnitude, 4 + 8 + 28 = 40.
std::vector<std::uint8_t> RecordOf(Kind kind, const Star& s) {
    // CMC15 counts ten-millionths of a degree, the others millionths. A full circle at the finer
    // scale is 3600000000, which fits the unsigned word but would not fit a signed one.
    const double scale = kind == Kind::CMC15 ? 1e7 : 1e6;
    std::vector<std::uint8_t> rec(kind == Kind::VXLSC3 ? 23 : kind == Kind::CMC15 ? 22 : 40);
    LEWriter w(rec);
    if (kind == Kind::APASS) w.put(s.Id);
    // Rounded, not cut: a product such as 359.999999 * 1e6 may come out just under the whole
    // number, and cutting it would move the star by one unit. The caller keeps the result within
    // 32 bits, since the cast drops whatever is above them.
    w.put(static_cast<std::uint32_t>(std::llround(s.RA * scale)));
    w.put(static_cast<std::int32_t>(std::llround(s.Dec * scale)));
    for (std::int16_t m : {s.B, s.V, s.R, s.I, s.SR, s.SG, s.SI}) {
        w.put(m);
        // Takes the two bytes after each magnitude. A reader stepping by two bytes instead of four
        // would pick up -12.345 as a magnitude and fail the comparison.
        if (kind == Kind::APASS) w.put(std::int16_t(-12345));  // not read
    }
    if (kind == Kind::VXLSC3) w.put(s.Flags);
    return rec;
}

// Hands out a new reader each time, so a band, folder or progress handler set in one case does not
// reach the next.
std::unique_ptr<TAreaCatalog> MakeReader(Kind kind) {
    switch (kind) {
        case Kind::VXLSC3: return std::make_unique<TCatalogVXLSC3>();
        case Kind::CMC15: return std::make_unique<TCatalogCMC15>();
        default: return std::make_unique<TCatalogAPASS>();
    }
}

// Used as the stem of the file names and as the suffix of the parameterized tests, so it has to
// stay plain letters and digits.
const char* NameOf(Kind kind) { return kind == Kind::VXLSC3 ? "VXLSC3" : kind == Kind::CMC15 ? "CMC15" : "APASS"; }

// A catalog written by the test: stars by area, the index of all areas.
struct TinyCatalog {
    Kind kind;
    // Keyed by the area number from 1 to kAreaCount; Write passes over any other key. A star goes
    // into the area it is filed under here, whatever its own position says.
    std::map<int, std::vector<Star>> areas;

    // Writes both files, and also hands out their bytes when asked, so that a test can damage them
    // and write them again. The file name is appended to dir as it stands, so dir must end with a
    // separator.
    void Write(const std::string& dir, std::vector<std::uint8_t>* idxOut = nullptr,
               std::vector<std::uint8_t>* datOut = nullptr) const {
        std::vector<std::uint8_t> dat, idx(kAreaCount * kAreaIndexEntrySize);
        // Counted in records, not bytes. With two stars each in areas 5045 and 5046, the entry of
        // 5046 gets 2 and that of 5047 gets 4; an empty area gets the number of the next record
        // and a count of 0.
        std::uint32_t first = 0;
        for (int a = 1; a <= kAreaCount; ++a) {
            const auto it = areas.find(a);
            const std::int32_t count = it == areas.end() ? 0 : std::int32_t(it->second.size());
            if (it != areas.end())
                for (const Star& s : it->second) {
                    const auto r = RecordOf(kind, s);
                    dat.insert(dat.end(), r.begin(), r.end());
                }
            // An entry is 2 + 4 + 4 = 10 bytes: area, first record, count. Area 1 sits at offset
            // 0, hence a - 1.
            LEWriter w(std::span<std::uint8_t>(idx.data() + (a - 1) * 10, 10));
            w.put(std::uint16_t(a));
            w.put(first);
            w.put(count);
            first += std::uint32_t(count);
        }
        if (idxOut) *idxOut = idx;
        if (datOut) *datOut = dat;
        testing::WriteBytes(dir + NameOf(kind) + ".dat", dat);
        testing::WriteBytes(dir + NameOf(kind) + ".idx", idx);
    }
};

// Sends a star through its record bytes and back, so the reader's own decoding is what gets
// tested. Callers look at kept before they rely on the returned object.
TChartObj Convert(const TAreaCatalog& reader, Kind kind, const Star& s, bool& kept) {
    TChartObj co;
    kept = reader.ConvertRecord(RecordOf(kind, s), co);
    return co;
}

// ------------------------------------------------------------- the areas

TEST(AreaCatalogs, AreasOfWindows) {
    struct Case {
        const char* what;
        double raMin, raMax, dcMin, dcMax, half;
        std::vector<std::uint16_t> expected;  // empty: checked by the lambda
        // When set, it replaces the comparison with expected, for windows where only the size or
        // some members of the list matter.
        std::function<void(const std::vector<std::uint16_t>&)> check;
    };
    // All 144 bins of one zone. Zones are 2.5 degrees high and counted from the north pole, bins
    // are 2.5 degrees of RA, and numbers start at 1: zone 71, the southernmost, is 10225 to 10368.
    auto zoneAll = [](int zone) {
        std::vector<std::uint16_t> v;
        for (int b = 0; b < 144; ++b) v.push_back(std::uint16_t(zone * 144 + b + 1));
        return v;
    };
    // The order of the list is compared too. In the first case Dec 14 is zone 30 (76 / 2.5 = 30.4)
    // and Dec 11 is zone 31, RA 2 is bin 0 and RA 358 is bin 143. The list goes bin by bin there:
    // 4321 and 4465 for bin 0, then 4464 and 4608 for bin 143. The plain window goes zone by zone
    // instead.
    const std::vector<Case> cases = {
        {"across 0 h, zones 30 and 31", 358, 2, 11, 14, 1.5, {4321, 4465, 4464, 4608}, {}},
        {"plain", 10.0, 14.9, -1, 1, 1, {5045, 5046, 5189, 5190}, {}},
        {"reaching the south pole", 0, 359.99999999, -90, -88, 1, zoneAll(71), {}},
        {"reaching the north pole", 0, 359.99999999, 88, 90, 1, zoneAll(0), {}},
        {"centre at 87.6 reads the zone below the cap too", 300, 330, 87.1, 88.1, 0.5, {},
         [](const std::vector<std::uint16_t>& a) {
             // RA 300 / 2.5 is bin 120. The southern edge at 87.1 is 2.9 degrees from the pole and
             // so in zone 1, although the centre at 87.6 is still in zone 0.
             EXPECT_TRUE(std::count(a.begin(), a.end(), std::uint16_t(144 + 120 + 1)));  // zone 1, bin 120
             EXPECT_TRUE(std::count(a.begin(), a.end(), std::uint16_t(120 + 1)));        // zone 0, bin 120
         }},
        {"southern edge at -90 with the centre north of -87.5", 10, 12, -90, -86, 2, {},
         [](const std::vector<std::uint16_t>& a) {
             EXPECT_EQ(a.size(), 2u * 144);  // zones 70 and 71, every bin: the window reaches the pole
             // Dec -90 divides to exactly 72, one zone past the last, whose areas would run up to
             // 10512. The edge has to be counted with zone 71.
             EXPECT_LE(*std::max_element(a.begin(), a.end()), 10368);
         }},
        {"bounds beyond the sky are clamped", -5, 360, 89, 95, 0.5, zoneAll(0), {}},
        {"RA 360 is bin 143", 357.6, 360, 0.1, 0.2, 0.05, {35 * 144 + 143 + 1}, {}},
        {"both ends in one bin across 0 h: every bin once", 1.0, 0.5, 20.1, 20.2, 0.05, zoneAll(27), {}},
        {"half width spanning the circle", 100, 120, 87.0, 89.5, 2, {},
         [](const std::vector<std::uint16_t>& a) { EXPECT_EQ(a.size(), 288u); }},
        {"Dec not a number", 10, 12, std::nan(""), 5, 1, {}, [](const auto& a) { EXPECT_TRUE(a.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto areas = AreasOfWindow(c.raMin, c.raMax, c.dcMin, c.dcMax, c.half);
        if (c.check)
            c.check(areas);
        else
            EXPECT_EQ(areas, c.expected);
        // An area listed twice would have its stars read twice, so this is checked for every case,
        // also for those with their own check.
        EXPECT_EQ(std::set<std::uint16_t>(areas.begin(), areas.end()).size(), areas.size()) << "an area twice";
        // The number is turned into an offset in the index, (a - 1) * 10, so 0 or 10369 would
        // point outside it.
        for (std::uint16_t a : areas) ASSERT_TRUE(a >= 1 && a <= 10368) << a;
    }
}

// The catalog holds no stars, but its files must be there, or GetData would ask for them. The list
// of areas is what is looked at, not the chart.
TEST(AreaCatalogs, GetDataListsTheWindowsAreasOrOneArea) {
    TempFolder dir;
    TinyCatalog{Kind::VXLSC3, {}}.Write(dir.Dir());
    TCatalogVXLSC3 reader;
    reader.SetSourceDirectory(dir.Dir());
    TChartList list;
    reader.GetData(list, 0, 12.5, 358, 2, 11, 14, 1000, 500, 500, 300, 1.5);
    EXPECT_EQ(reader.AreasArray(), (std::vector<std::uint16_t>{4321, 4465, 4464, 4608}));
    // Area 5000 is not among the four of this window, which shows that OneArea replaces the
    // window's areas instead of narrowing them.
    reader.OneArea = 5000;
    reader.GetData(list, 0, 12.5, 358, 2, 11, 14, 1000, 500, 500, 300, 1.5);
    EXPECT_EQ(reader.AreasArray(), (std::vector<std::uint16_t>{5000}));
}

// -------------------------------------------------------------- conversion

TEST(AreaCatalogs, NamesOfAStarAtRA15Dec30_5) {
    Star s{15.0, 30.5, 12000, 11500, 11000, 10500, 11300, 11800, 11100, 7, 424242};
    TCatalogVXLSC3 vx;
    vx.SetDefMagBand(TMagBand::mbV);
    bool kept = false;
    TChartObj co = Convert(vx, Kind::VXLSC3, s, kept);
    ASSERT_TRUE(kept);
    // RA 15 degrees is 1h 00m 00.00s, written without separators; only VXLSC3 puts a J in front.
    EXPECT_EQ(co.Name1, "J01000000");
    EXPECT_EQ(co.Name2, "+3030000");
    EXPECT_EQ(co.CatFlags, 7);

    TCatalogCMC15 cmc;
    cmc.SetDefMagBand(TMagBand::mbV);
    co = Convert(cmc, Kind::CMC15, s, kept);
    EXPECT_EQ(co.Name1, "01000000");
    EXPECT_EQ(co.Name2, "+3030000");

    TCatalogAPASS ap;
    ap.SetDefMagBand(TMagBand::mbV);
    co = Convert(ap, Kind::APASS, s, kept);
    // Dec 30.5 is 59.5 degrees from the pole, zone 23, and RA 15 is bin 6: 23 * 144 + 6 = 3318.
    // This number starts at 0, one less than the area number used in the index.
    EXPECT_EQ(co.Name1, "3318");
    EXPECT_EQ(co.Name2, "424242");
    EXPECT_EQ(TCatalogAPASS::GetArea(15.0, 30.5), 3318);
    EXPECT_EQ(TCatalogAPASS::GetArea(0.0, 90.0), 0);
    // Off the sky: the 16-bit value of the same sum, however large.
    EXPECT_EQ(TCatalogAPASS::GetArea(4000.0, 90.0), 1600);
    // -2.5 / 2.5 is bin -1, which as an unsigned 16-bit value is 65535.
    EXPECT_EQ(TCatalogAPASS::GetArea(-2.5, 90.0), 65535);
    // The bin is 65536 * 1000000 + 1; whole multiples of 65536 drop out and 1 is left.
    EXPECT_EQ(TCatalogAPASS::GetArea(2.5 * 65536 * 1e6 + 2.5, 90.0), 1);
    // Doubles that large are multiples of 65536: zone 36 of Dec 0, bin 0.
    EXPECT_EQ(TCatalogAPASS::GetArea(1e300, 0.0), 36 * 144);
    EXPECT_EQ(TCatalogAPASS::GetArea(0.0, -1e300), 0);
    EXPECT_EQ(TCatalogAPASS::GetArea(-1.7e308, 1.7e308), 0);  // Dec millionths beyond a double
}

// The names are made from the integer words; they must read exactly as the
// angle texts of the words' degrees, ties of the rounding included (right
// ascensions within the circle: beyond it the texts work on a value that
// is no longer the exact decimal).
TEST(AreaCatalogs, NamesFromWordsReadAsTheAngleTexts) {
    // The fixed seed repeats the same words on every run, so a failure can be reproduced from the
    // word printed with it.
    std::mt19937 rng(5);
    for (std::uint32_t perDegree : {1000000u, 10000000u}) {
        SCOPED_TRACE(perDegree);
        std::vector<std::uint32_t> ras = {0, 1, 625, 1875, 359999999, 360 * perDegree - 1};
        // At a million per degree -625 is -2.25 arc seconds, halfway between two tenths. The
        // lowest word is written as a difference because 2147483648 alone does not fit the type.
        std::vector<std::int32_t> decs = {0, -1, 1, -625, 90000000, -90000000, 2147483647, -2147483647 - 1};
        for (int i = 0; i < 5000; ++i) {
            ras.push_back(rng() % (360 * perDegree));
            ras.push_back(std::uint32_t(rng() % (360u * perDegree / 1000)) * 1000 + 625 * (i % 2));
            // At ten million per degree one unit is 0.000024 s of time, so 625 is 0.015 s, halfway
            // between two hundredths, and each further 1250 adds 0.03 s and gives another tie. At
            // a million per degree 625 is 0.15 s and no tie.
            ras.push_back(625 + 1250 * std::uint32_t(rng() % 200000));  // ties of hundredths of a second
            // At a million per degree the two larger values are RA 1000 and 2000, beyond the
            // circle. At ten million they are RA 100 and 200 and are compared like the rest.
            ras.push_back(std::uint32_t(rng() % 3) * 1000000000u + 500);  // out of the circle: no crash
            decs.push_back(std::int32_t(rng()));
            // The range of 180 degrees is at most 1800000000, which still fits a signed word
            // before 90 degrees are taken off.
            decs.push_back(std::int32_t(rng() % (180u * perDegree)) - std::int32_t(90 * perDegree));
        }
        for (std::uint32_t w : ras) {
            // Beyond the circle there is no text to compare with, so only the length of the name
            // is checked.
            if (w >= 360 * perDegree) {
                EXPECT_EQ(TAreaCatalog::RAName(w, perDegree).size(), 8u);
                continue;
            }
            const std::string ref = KeepCharsOnly(DegreesToHMSText(w / double(perDegree), "", false, 2, false), "0123456789");
            ASSERT_EQ(TAreaCatalog::RAName(w, perDegree), ref) << w;
        }
        for (std::int32_t w : decs) {
            // The sign is kept along with the digits, so a small negative angle that rounds to
            // zero must also carry the same sign as the text.
            const std::string ref =
                KeepCharsOnly(DegreesToDMSText(w / double(perDegree), "", "", false, 1, false), "+-0123456789");
            ASSERT_EQ(TAreaCatalog::DecName(w, perDegree), ref) << w;
        }
    }
}

TEST(AreaCatalogs, RecordRules) {
    // Read as B 12.345, V 11.0, R 10.6, I 10.1 and the Sloan bands r 10.8, g 11.6, i 10.4; the
    // expected values below are worked out from these.
    const Star full{20.0, -10.0, 12345, 11000, 10600, 10100, 10800, 11600, 10400};
    Star noV = full;
    noV.V = 0;
    struct Case {
        const char* what;
        Kind kind;
        Star star;
        TMagBand band;
        bool kept;
        // Looked at only for a record that is kept.
        double mag;
        std::function<void(const TChartObj&)> check;
    };
    const std::vector<Case> cases = {
        {"VXLSC3 V = 0 skipped in V", Kind::VXLSC3, noV, TMagBand::mbV, false, 0, {}},
        {"VXLSC3 V = 0 in B: V and its indices 99.9", Kind::VXLSC3, noV, TMagBand::mbB, true, 12.345,
         [](const TChartObj& co) {
             // 99.9 stands for no value. Without the guard B - V would come out as 12.345 - 0,
             // which looks like a real colour index.
             EXPECT_EQ(double{co.ExtMag.Mags.V}, 99.9);
             EXPECT_EQ(double{co.ExtMag.Mags.BV}, 99.9);
             EXPECT_EQ(double{co.ExtMag.Mags.VR}, 99.9);
             EXPECT_EQ(double{co.ExtMag.Mags.VI}, 99.9);
             // 11.6 - 10.8: an index that does not use V is not touched by the missing V.
             EXPECT_NEAR(double{co.ExtMag.Mags.SGR}, 0.8, 1e-12);
         }},
        {"VXLSC3 SZ charts nothing", Kind::VXLSC3, full, TMagBand::mbSZ, false, 0, {}},
        {"VXLSC3 Gaia charts nothing", Kind::VXLSC3, full, TMagBand::mbGaiaG, false, 0, {}},
        {"VXLSC3 extended magnitudes", Kind::VXLSC3, full, TMagBand::mbSG, true, 11.6,
         [](const TChartObj& co) {
             EXPECT_EQ(co.ExtMag.Cat, TCOExtendedType::coet2MASS);
             EXPECT_EQ(double{co.ExtMag.Mags.SR}, 10.8);
             EXPECT_EQ(double{co.ExtMag.Mags.SZ}, 99.9);
             EXPECT_EQ(double{co.ExtMag.Mags.SIZ}, 99.9);
             EXPECT_NEAR(double{co.ColorIdx}, 12.345 - 11.0, 1e-12);  // cibBV
             EXPECT_EQ(co.Catalog, TCatalogs::tcVXLSC3);
             EXPECT_EQ(double{co.RA}, 20.0);
             EXPECT_EQ(double{co.DC}, -10.0);
         }},
        {"CMC15 SZ charts every star at 99.9", Kind::CMC15, full, TMagBand::mbSZ, true, 99.9, {}},
        {"CMC15 takes a zero magnitude as it is", Kind::CMC15, noV, TMagBand::mbV, true, 0,
         [](const TChartObj& co) {
             EXPECT_EQ(double{co.ExtMag.Mags.V}, 0);
             EXPECT_EQ(double{co.ExtMag.Mags.BV}, 12.345);  // rounded, no guard
             EXPECT_EQ(co.CatFlags, 0);
         }},
        {"APASS SZ charts every star at 99.9", Kind::APASS, full, TMagBand::mbPZ, true, 99.9, {}},
        {"APASS V = 0 skipped in V", Kind::APASS, noV, TMagBand::mbV, false, 0, {}},
        {"APASS derives R from the Sloan bands, no I", Kind::APASS, full, TMagBand::mbR, true, 10.6,
         [](const TChartObj& co) {
             EXPECT_EQ(co.ExtMag.Cat, TCOExtendedType::coetAPASS);
             // 10.8 - 0.8 * 0.1837 - 0.0971 = 10.55594, rounded to 10.556. The chart magnitude of
             // the same star is 10.6, from the record's own R word, so the two differ on purpose
             // of this case.
             EXPECT_EQ(double{co.ExtMag.Mags.R}, rtl::RoundTo(10.8 - (11.6 - 10.8) * 0.1837 - 0.0971, -3));
             EXPECT_EQ(double{co.ExtMag.Mags.I}, 99.9);
             EXPECT_EQ(double{co.ExtMag.Mags.VI}, 99.9);
             EXPECT_EQ(double{co.ExtMag.Mags.SZ}, 99.9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = MakeReader(c.kind);
        reader->SetDefMagBand(c.band);
        reader->SetDefCIBand(TCIBand::cibBV);
        bool kept = false;
        const TChartObj co = Convert(*reader, c.kind, c.star, kept);
        ASSERT_EQ(kept, c.kept);
        if (!kept) continue;
        EXPECT_NEAR(double{co.Mag}, c.mag, 1e-12);
        if (c.check) c.check(co);
    }
}

// A damaged record can hold any position the words allow: one off the sky is
// skipped, the edges of the sky are kept. The projections work on sines and
// cosines, so RA 400.5 would otherwise be charted at RA 40.5.
TEST(AreaCatalogs, RecordsOffTheSkyAreSkipped) {
    struct Case {
        double ra, dec;
        bool kept;
    };
    const Case cases[] = {
        {0, 0, true},          {359.999999, 0, true}, {10, 90, true},     {10, -90, true},
        {360, 0, false},       {400.5, 0.5, false},   {4000, 0, false},   {10, 90.000001, false},
        {10, -90.5, false},    {10, -400, false},     {10, 214, false},   {4294, -214, false},
    };
    for (Kind kind : {Kind::VXLSC3, Kind::CMC15, Kind::APASS}) {
        // The finer CMC15 unit leaves less room: RA 400.5 still fits its word at 4005000000, while
        // RA 4000 and Dec -400 do not, and those cases are passed over for it.
        const double scale = kind == Kind::CMC15 ? 1e7 : 1e6;
        auto reader = MakeReader(kind);
        reader->SetDefMagBand(TMagBand::mbV);
        for (const Case& c : cases) {
            // Positions the record's words cannot hold are not a case of this catalog.
            if (c.ra * scale > 4294967295.0 || std::fabs(c.dec) * scale > 2147483647.0) continue;
            SCOPED_TRACE(std::string(NameOf(kind)) + " RA " + std::to_string(c.ra) + " Dec " + std::to_string(c.dec));
            bool kept = false;
            // V is given because VXLSC3 and APASS would skip a star with V = 0 in this band, and
            // the position would then not be what decided.
            const TChartObj co = Convert(*reader, kind, Star{c.ra, c.dec, 12000, 11000}, kept);
            EXPECT_EQ(kept, c.kept);
            if (kept) {
                const double ra = co.RA, dc = co.DC;
                EXPECT_TRUE(ra >= 0 && ra < 360) << ra;
                EXPECT_TRUE(dc >= -90 && dc <= 90) << dc;
            }
        }

        // Read from the files: only the star on the sky is charted.
        TempFolder dir;
        TinyCatalog cat{kind, {}};
        const int area = 35 * 144 + 16 + 1;  // RA 40 .. 42.5, Dec 0 .. 2.5
        // All three are filed under the one area. RA 400.5 is RA 40.5 a turn later, and RA 220.5
        // Dec 179.5 is the same point reached over the pole, so without the check both would be
        // drawn on top of the good star.
        cat.areas[area] = {Star{40.5, 0.5, 12000, 11000}, Star{400.5, 0.5, 12000, 11000},
                           Star{220.5, 179.5, 12000, 11000}};
        cat.Write(dir.Dir());
        reader->SetSourceDirectory(dir.Dir());
        testing::StarLimitOff limitOff;
        TChartList list;
        const Window w = ChartWindow(40.5, 0.5, 1);
        reader->GetData(list, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                        w.YCenter, w.Scale, w.Half);
        ASSERT_EQ(list.size(), 1u) << NameOf(kind);
        EXPECT_EQ(double{list[0]->RA}, 40.5);
    }
}

// ------------------------------------------------------ against a full scan

class AreaCatalogScan : public ::testing::TestWithParam<Kind> {};

// Converts every record of the file without using the index, then compares each window's chart
// list with what that full list gives. Conversion is shared by both sides, so this tests the
// choice of areas and the reading, not the decoding.
TEST_P(AreaCatalogScan, ChartListsEqualABruteForceScanOfTheFile) {
    const Kind kind = GetParam();
    testing::StarLimitOff limitOff;
    auto reader = MakeReader(kind);
    reader->SetSourceDirectory(testing::CatalogFixture("area"));
    reader->SetDefCIBand(TCIBand::cibSGR);

    const auto dat = testing::ReadBytes(testing::CatalogFixture(std::string("area/") + NameOf(kind) + ".dat"));
    const std::size_t size = reader->RecordSize();
    // A remainder would mean the wrong record size, and the last step of the loop below would run
    // past the end of the data.
    ASSERT_EQ(dat.size() % size, 0u);
    ASSERT_GT(dat.size() / size, 5000u);
    std::vector<TChartObj> all;
    for (std::size_t off = 0; off < dat.size(); off += size) {
        TChartObj co;
        if (reader->ConvertRecord(std::span<const std::uint8_t>(dat.data() + off, size), co)) all.push_back(co);
    }

    const testing::CatalogScan scan(*reader, std::move(all));
    std::size_t objects = 0, windowsWithObjects = 0;
    // The seed differs between the catalogs but is fixed for each, so every reader gets its own
    // repeatable windows.
    for (const Window& w : testing::TestWindows(1000, 7 + int(kind), [](std::mt19937& rng, int i) {
             return testing::EdgeCentre(rng, i);
         })) {
        TChartList got;
        reader->GetData(got, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                        w.YCenter, w.Scale, w.Half);
        scan.Expect(got, w);
        // A fatal failure inside Expect returns only from Expect. Without this line the loop would
        // go on and repeat the failure for window after window.
        if (HasFatalFailure()) return;
        objects += got.size();
        windowsWithObjects += got.empty() ? 0 : 1;
    }
    // The windows are not empty by accident of the catalog.
    EXPECT_GT(windowsWithObjects, 800u);
    EXPECT_GT(objects, 10000u);
}

INSTANTIATE_TEST_SUITE_P(Readers, AreaCatalogScan, ::testing::Values(Kind::VXLSC3, Kind::CMC15, Kind::APASS),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// ----------------------------------------------------------- damaged files

// Three areas of one window, two stars each; the damage is done to the files
// the test wrote. Whatever the damage, no object comes from bytes that were
// not read and the intact areas are still read.
TEST(AreaCatalogs, DamagedFilesReadWhatIsWhole) {
    // Window RA 10..17 on the equator: areas 5045..5047 (zone 35) and
    // 5189..5191 (zone 36); the stars sit in 5045, 5046 and 5047.
    const std::array<int, 3> areas{5045, 5046, 5047};
    // Six records of 23 bytes, 138 in all. Areas 5045, 5046 and 5047 start at records 0, 2 and 4,
    // which the damage below relies on.
    TinyCatalog cat{Kind::VXLSC3, {}};
    for (int a : areas)
        for (int k = 0; k < 2; ++k) {
            Star s;
            // 5041 is bin 0 of zone 35, so area 5045 gets RA 10.5 and 11.5, inside its range of 10
            // to 12.5.
            s.RA = ((a - 5041) * 2.5) + 0.5 + k;  // bin 4, 5, 6
            s.Dec = 1.0 + k * 0.2;
            // Only B is set. The reader's band is left as it is by default, and that band takes
            // these stars; in V they would be skipped for V = 0.
            s.B = std::int16_t(10000 + a - 5000 + k);
            cat.areas[a].push_back(s);
        }
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>& idx, std::vector<std::uint8_t>& dat)> damage;
        std::size_t expected;
    };
    // Overwrites one index entry in place; the index must still have its full length.
    auto entry = [](std::vector<std::uint8_t>& idx, int area, std::uint32_t first, std::int32_t count) {
        LEWriter w(std::span<std::uint8_t>(idx.data() + (area - 1) * 10, 10));
        w.put(std::uint16_t(area));
        w.put(first);
        w.put(count);
    };
    // Each expected number can be traced. The index cut to 50450 bytes ends with area 5045, so two
    // stars are left. The data cut by 11 bytes keeps 127, five whole records. The huge count of
    // area 5046 is held to records 2 to 5, so the stars of 5047 come twice: 2 + 4 + 2 = 8.
    const std::vector<Case> cases = {
        {"intact", [](auto&, auto&) {}, 6},
        {"index cut to 5 bytes", [](auto& idx, auto&) { idx.resize(5); }, 0},
        {"index cut at the entry of area 5046", [](auto& idx, auto&) { idx.resize(5045 * 10); }, 2},
        {"index cut inside the entry of area 5047", [](auto& idx, auto&) { idx.resize(5046 * 10 + 7); }, 4},
        {"data cut in the middle of the last record", [](auto&, auto& dat) { dat.resize(dat.size() - 11); }, 5},
        // The count is cut to the records the file holds: area 5046 reads on
        // into the records of 5047.
        {"count beyond the file", [&](auto& idx, auto&) { entry(idx, 5046, 2, 1000000000); }, 8},
        {"count of the last area beyond the file", [&](auto& idx, auto&) { entry(idx, 5047, 4, 7); }, 6},
        {"first record past the end", [&](auto& idx, auto&) { entry(idx, 5046, 4000000000u, 2); }, 4},
        {"negative count", [&](auto& idx, auto&) { entry(idx, 5045, 0, -5); }, 4},
        // 186737709 * 23 = 2^32 + 11: cut to 32 bits the offset would fall
        // inside the file, in the middle of a record.
        {"first record times size beyond 32 bits", [&](auto& idx, auto&) { entry(idx, 5045, 186737709u, 2); }, 4},
    };
    testing::StarLimitOff limitOff;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        std::vector<std::uint8_t> idx, dat;
        // Puts intact files in a new folder and fetches their bytes again, so the damage of one
        // case does not carry over to the next.
        cat.Write(dir.Dir(), &idx, &dat);
        c.damage(idx, dat);
        testing::WriteBytes(dir.Dir() + "VXLSC3.idx", idx);
        testing::WriteBytes(dir.Dir() + "VXLSC3.dat", dat);

        TCatalogVXLSC3 reader;
        reader.SetSourceDirectory(dir.Dir());
        TChartList list;
        const Window w = ChartWindow(13.5, 0, 3.5);
        reader.GetData(list, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                       w.YCenter, w.Scale, w.Half);
        EXPECT_EQ(list.size(), c.expected);
        for (const auto& co : list) {  // each object is one of the stars written
            // Bytes read from the middle of a record would give some other position, so matching
            // RA and Dec to a written star shows that the reading kept to record boundaries.
            bool found = false;
            for (const auto& [a, stars] : cat.areas)
                for (const Star& s : stars) found |= std::fabs(co->RA - s.RA) < 1e-9 && std::fabs(co->DC - s.Dec) < 1e-9;
            EXPECT_TRUE(found) << co->Name1.str();
        }
    }
}

// ------------------------------------------------------------ missing files

struct PromptLog {
    std::vector<TMessageRequest> requests;
    // Must hold at least one answer: with none, the index worked out in Install would wrap round
    // to a huge number.
    std::vector<ui::TModalResult> answers;  // the last one repeats
    // Runs before the answer is returned, so whatever it does to the files is done when the reader
    // looks for them again.
    std::function<void()> onOk;

    // The handler keeps a pointer to this log, so the log must outlive the returned object.
    TScopedMessageDlgHandler Install() {
        return TScopedMessageDlgHandler([this](const TMessageRequest& r) -> TMessageReply {
            requests.push_back(r);
            // The request has already been stored, so the first prompt takes answers[0]. With OK,
            // OK, Abort the third prompt and any later one get Abort.
            const ui::TModalResult a = answers[std::min(requests.size(), answers.size()) - 1];
            if (a == mrOk && onOk) onOk();
            return a;
        });
    }
};

// OK while the files are still absent leads to the same prompt again; Abort ends the reading with
// an empty chart and no progress reported.
TEST(AreaCatalogs, MissingFilesArePromptedForUntilAbort) {
    struct Case {
        Kind kind;
        const char* text;
        TMsgDlgType type;
    };
    const Case cases[] = {
        {Kind::VXLSC3, "VXLSC3 Files (VXLSC3.DAT/IDX) not found in ", TMsgDlgType::mtWarning},
        {Kind::CMC15, "CMC15 Files (CMC15.DAT/IDX) not found in ", TMsgDlgType::mtWarning},
        {Kind::APASS, "APASS Files (APASS.DAT/IDX) not found in ", TMsgDlgType::mtError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.kind));
        TempFolder dir;
        auto reader = MakeReader(c.kind);
        reader->SetSourceDirectory(dir.Dir());
        int progress = 0;
        reader->SetOnCatalogProgress([&](TEventSender, std::int32_t) { ++progress; });
        PromptLog log;
        log.answers = {mrOk, mrOk, mrAbort};
        {
            // The inner block ends this handler before the second log is installed further down.
            auto scope = log.Install();
            TChartList list;
            reader->GetData(list, 0, 12.5, 358, 2, 11, 14, 1000, 500, 500, 300, 1.5);
            EXPECT_TRUE(list.empty());
        }
        // Stops here on a wrong count, before requests[0] is read.
        ASSERT_EQ(log.requests.size(), 3u);
        EXPECT_EQ(log.requests[0].Msg, std::string(c.text) + dir.Dir() + "\rClick OK when ready");
        // APASS reports the missing files as an error, the other two as a warning.
        EXPECT_EQ(log.requests[0].DlgType, c.type);
        EXPECT_TRUE(log.requests[0].Buttons.contains(TMsgDlgBtn::mbOK));
        EXPECT_TRUE(log.requests[0].Buttons.contains(TMsgDlgBtn::mbAbort));
        EXPECT_EQ(log.requests[0].DefaultButton, TMsgDlgBtn::mbAbort);
        EXPECT_EQ(progress, 0);

        // NoReportErrors: no prompt, nothing read, no progress.
        reader->SetNoReportErrors(true);
        PromptLog silent;
        silent.answers = {mrOk};
        {
            auto scope = silent.Install();
            TChartList list;
            reader->GetData(list, 0, 12.5, 358, 2, 11, 14, 1000, 500, 500, 300, 1.5);
        }
        EXPECT_TRUE(silent.requests.empty());
        EXPECT_EQ(progress, 0);
    }
}

// Files that are there but cannot be opened are no missing files: nothing
// is prompted, and the open error reaches the caller with the file's name.
TEST(AreaCatalogs, FilesThatCannotBeOpenedRaiseTheOpenError) {
    for (const Kind kind : {Kind::VXLSC3, Kind::CMC15, Kind::APASS}) {
        for (const char* closed : {".dat", ".idx"}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + closed);
            TempFolder dir;
            // The star only makes the data file non-empty; it lies near the pole, far from the
            // window asked for. Both files exist, and one of them is closed in each round.
            TinyCatalog{kind, {{1, {Star{1.0, 89.9}}}}}.Write(dir.Dir());
            const std::string path = dir.Dir() + NameOf(kind) + closed;
            std::filesystem::permissions(path, std::filesystem::perms::none);
            auto reader = MakeReader(kind);
            reader->SetSourceDirectory(dir.Dir());
            PromptLog log;
            log.answers = {mrAbort};
            auto scope = log.Install();
            // A privileged user can open a file whatever its permission bits say, and no error
            // would come. Being declared after dir, this object ends before the folder is removed.
            const testing::WithoutFilePrivilege unprivileged;
            TChartList list;
            try {
                reader->GetData(list, 0, 12.5, 358, 2, 11, 14, 1000, 500, 500, 300, 1.5);
                // Reached only when GetData returns normally, which would otherwise pass
                // unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const rtl::EInOutError& e) {
                EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + path + "\""), std::string::npos)
                    << e.what();
            }
            EXPECT_TRUE(list.empty());
            EXPECT_TRUE(log.requests.empty());
        }
    }
}

TEST(AreaCatalogs, OkReadsFilesThatAppearedMeanwhileWhateverTheirCase) {
    struct Case {
        Kind kind;
        // RA 1 degree is 4 minutes of time, 00h 04m 00.00s. APASS gives the area of the position
        // instead, here 31 * 144 + 0.
        const char* name1;
        std::vector<std::int32_t> progress;  // after each of the four areas, then 0 (not APASS)
    };
    const Case cases[] = {{Kind::VXLSC3, "J00040000", {25, 50, 75, 100, 0}},
                          {Kind::CMC15, "00040000", {25, 50, 75, 100, 0}},
                          {Kind::APASS, "4464", {25, 50, 75, 100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.kind));
        TempFolder dir;
        auto reader = MakeReader(c.kind);
        reader->SetSourceDirectory(dir.Dir());
        std::vector<std::int32_t> progress;
        reader->SetOnCatalogProgress([&](TEventSender, std::int32_t p) { progress.push_back(p); });
        TinyCatalog cat{c.kind, {}};
        // Filed under area 4321, Dec 12.5 to 15, although Dec 12 belongs to zone 31. The star is
        // found through the index, while the APASS name 4464 comes from its position.
        cat.areas[4321].push_back(Star{1.0, 12.0, 9000});
        PromptLog log;
        log.answers = {mrOk};
        // Writes the catalog elsewhere and copies it in under names of mixed case, such as
        // vxlsc3.DAT beside VXLSC3.IDX. A second prompt would make the copy fail, because
        // copy_file refuses to replace a file by default.
        log.onOk = [&] {
            TempFolder staging;
            cat.Write(staging.Dir());
            const std::string name = NameOf(c.kind);
            std::filesystem::copy_file(staging.Dir() + name + ".dat", dir.Dir() + rtl::LowerCase(name) + ".DAT");
            std::filesystem::copy_file(staging.Dir() + name + ".idx", dir.Dir() + name + ".IDX");
        };
        auto scope = log.Install();
        testing::StarLimitOff limitOff;
        TChartList list;
        const Window w = ChartWindow(0, 12.5, 1.5);
        reader->GetData(list, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                        w.YCenter, w.Scale, w.Half);
        EXPECT_EQ(log.requests.size(), 1u);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->Name1, c.name1);
        EXPECT_EQ(progress, c.progress);
    }
}

TEST(AreaCatalogs, ChartStarLimitEndsTheAreaAndCountsEveryObjectHandedOn) {
    TempFolder dir;
    TinyCatalog cat{Kind::VXLSC3, {}};
    for (int a : {5045, 5046})
        for (int k = 0; k < 3; ++k) cat.areas[a].push_back(Star{(a - 5041) * 2.5 + 0.5 * k, 1.0, std::int16_t(9000 + k)});
    cat.Write(dir.Dir());
    TCatalogVXLSC3 reader;
    reader.SetSourceDirectory(dir.Dir());
    // The limits are global and shared with the other tests, so they are saved here and put back
    // at the end. The checks in between are EXPECT, not ASSERT, so a failure still reaches the
    // lines that restore them.
    const bool on = ChartStarLimitOn;
    const double mag = ChartStarLimitMag;
    const int max = ChartStarLimitMax;
    ChartStarLimitOn = true;
    ChartStarLimitMag = 9.0015;  // the third star of each area is too faint
    ChartStarLimitMax = 1;
    ChartStarCount = 0;
    TChartList list;
    // RA 9.5 to 15.5 takes in both areas, whose stars lie at 10, 10.5 and 11 and at 12.5, 13 and
    // 13.5.
    const Window w = ChartWindow(12.5, 0, 3);
    reader.GetData(list, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                   w.YCenter, w.Scale, w.Half);
    // Area 5045: the first star counts 1 and is kept, the second counts 2
    // and ends the area; area 5046: its first star counts 3 and ends it.
    EXPECT_EQ(list.size(), 1u);
    // The count goes on from one area to the next, and the star that goes over the limit is
    // counted although it is not kept.
    EXPECT_EQ(ChartStarCount, 3);
    ChartStarLimitOn = on;
    ChartStarLimitMag = mag;
    ChartStarLimitMax = max;
}

}  // namespace
}  // namespace vxl
