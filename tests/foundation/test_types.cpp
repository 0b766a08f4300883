/*
 * Pins the enumeration ordinals, set bits, field offsets and record bytes that stored data depends
 * on. The static_asserts stop the build when an offset moves or a record is no longer trivially
 * copyable; the tests then check values. SampleChartObj supplies a filled record, At reads single
 * fields out of raw bytes, and ThroughBytes copies whole records out and back. Expected offsets
 * are plain numbers, so a change of layout has to be made here as well, and data written with the
 * old layout will no longer match.
 */
#include "foundation/types.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace vxl {
namespace {

// Stored data depends on the ordinals: spot checks counted by hand from the
// declared lists.
TEST(SharedEnumerations, OrdinalsFollowDeclarationOrder) {
    struct Case {
        const char* name;
        std::size_t ordinal;
        std::size_t expected;
    };
    // Adding or removing a member shifts the ordinals of those after it, so entries late in a list
    // also guard the earlier ones. Ordinals start at 0: tcUnknown is 32 and the count is 33.
    const Case cases[] = {
        {"tcVXLSC3", Ord(TCatalogs::tcVXLSC3), 0},
        {"tcMag7", Ord(TCatalogs::tcMag7), 11},
        {"tcSun", Ord(TCatalogs::tcSun), 22},
        {"tcPluto", Ord(TCatalogs::tcPluto), 31},
        {"tcUnknown", Ord(TCatalogs::tcUnknown), 32},
        {"mbB", Ord(TMagBand::mbB), 0},
        {"mbPW", Ord(TMagBand::mbPW), 12},
        {"mbUnknown", Ord(TMagBand::mbUnknown), 16},
        {"cibSIZ", Ord(TCIBand::cibSIZ), 9},
        {"coet2MASS", Ord(TCOExtendedType::coet2MASS), 5},
        {"tfUnknown", Ord(TFilters::tfUnknown), 14},
        {"msNoItem", Ord(TMeasureStatus::msNoItem), 11},
        {"smGammaLog", Ord(TScalingMode::smGammaLog), 6},
        {"kwtDATEOBS", Ord(TKeyWordType::kwtDATEOBS), 27},
        {"kwtFOCAL_LEN", Ord(TKeyWordType::kwtFOCAL_LEN), 38},
        {"kwtGENSTR", Ord(TKeyWordType::kwtGENSTR), 90},
        {"WCS_TAN", Ord(TWCSProj::WCS_TAN), 3},
        {"WCS_TPV", Ord(TWCSProj::WCS_TPV), 14},
        {"count TCatalogs", kEnumCount<TCatalogs>, 33},
        {"count TKeyWordType", kEnumCount<TKeyWordType>, 91},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ordinal, c.expected) << c.name;
}

TEST(SharedEnumerations, CatalogSetMemberNIsBitN) {
    using enum TCatalogs;
    EXPECT_EQ((TProcessedCatalogs{tcVXLSC3, tcPluto}).bits(), (1ull << 0) | (1ull << 31));
    // Ordinal 32 needs a 33rd bit, so the set can't be held in 32 bits.
    EXPECT_EQ((TProcessedCatalogs{tcUnknown}).bits(), 1ull << 32);
    EXPECT_EQ((TProcessedCatalogs{tcMag7}).bits(), 0x800ull);
    // These ten have ordinals 22 to 31, so the upper ten bits of a 32-bit word are set.
    EXPECT_EQ((TCatalogSet{tcSun, tcMoon, tcMercury, tcVenus, tcMars, tcJupiter, tcSaturn,
                           tcUranus, tcNeptune, tcPluto})
                  .bits(),
              0xFFC00000ull);

    // Bits beyond the last member are not members.
    const auto all = TCatalogSet::FromBits(~0ull);
    // FromBits drops bits 33 to 63, leaving the 33 members at bits 0 to 32. Otherwise size and
    // comparison would count members that don't exist.
    EXPECT_EQ(all.size(), 33u);
    EXPECT_EQ(all.bits(), (1ull << 33) - 1);
    // A byte that names no catalog is never a member and is not inserted.
    TCatalogSet s;
    // Shifting a 64-bit value by 200 is undefined in C++, so the ordinal has to be checked before
    // a bit is made from it.
    s.insert(static_cast<TCatalogs>(200));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(all.contains(static_cast<TCatalogs>(33)));
}

TEST(SharedEnumerations, SetOperations) {
    using enum TDrawingStates;
    TDrawingState s{dsTargetAp, dsCompAps};
    EXPECT_TRUE(s.contains(dsCompAps));
    EXPECT_FALSE(s.contains(dsSelector));
    // The operators follow Pascal sets: + is union, - is difference and * is intersection. In the
    // intersection below, dsAutoMatch drops out because s lacks it.
    EXPECT_EQ(s + TDrawingState{dsSelector}, (TDrawingState{dsTargetAp, dsCompAps, dsSelector}));
    EXPECT_EQ(s - TDrawingState{dsTargetAp}, TDrawingState{dsCompAps});
    EXPECT_EQ((s * TDrawingState{dsCompAps, dsAutoMatch}), TDrawingState{dsCompAps});
    EXPECT_TRUE(TDrawingState{dsCompAps}.subsetOf(s));
    // erase returns the set, which lets calls be chained.
    s.erase(dsTargetAp).erase(dsCompAps);
    EXPECT_TRUE(s.empty());
    // One byte has room for eight members; a ninth would change the size of the set and of any
    // record that holds it.
    static_assert(sizeof(TDrawingState) == 1);
}

// ---- chart objects --------------------------------------------------------

// The in-memory record is the file layout too.
static_assert(offsetof(TChartObj, Priority) == 1);
// Texts are a length byte followed by a fixed number of characters. Name1 holds 30, so it takes
// bytes 6 to 36 and Name2 starts at 37.
static_assert(offsetof(TChartObj, Name1) == 6);
static_assert(offsetof(TChartObj, RA) == 95);
static_assert(offsetof(TChartObj, CIBand) == 127);
static_assert(offsetof(TChartObj, JD) == 156);
static_assert(offsetof(TChartObj, ExtMag) == 165);

// Builds the record shared by the chart object tests, which compare against these literals;
// changing a value here means changing the expected bytes too. Magnitudes other than B, V and SIZ
// keep their defaults.
TChartObj SampleChartObj() {
    TChartObj o;
    o.Catalog = TCatalogs::tcPluto;
    o.Priority = -2;
    o.MagBand = TMagBand::mbGaiaG;
    o.Name1 = "PPM 123456";
    // Five bytes of UTF-8, but four characters once stored, since the record keeps its text in
    // Windows-1252.
    o.Name2 = "Caf\xC3\xA9";
    o.Messier = "M31";
    o.DSOType = "Gx";
    o.Con = "And";
    o.RA = 10.5;
    o.DC = -45.25;
    o.Mag = 12.125;
    o.ColorIdx = 0.625;
    o.CIBand = TCIBand::cibSIZ;
    o.MajAxis = 178.0;
    o.MinAxis = 63.0;
    o.PosAng = -35;
    o.LandoltStd = true;
    o.SloanStd = false;
    // Four different bytes, so a wrong byte order shows.
    o.X = 0x01020304;
    o.Y = -1;
    o.JD = 2460000.75;
    o.CatFlags = 0xA5;
    o.ExtMag.Cat = TCOExtendedType::coet2MASS;
    o.ExtMag.Mags.B = 13.5;
    o.ExtMag.Mags.V = 12.0;
    o.ExtMag.Mags.SIZ = 99.9;
    return o;
}

using ChartBytes = std::array<std::uint8_t, kChartObjRecordSize>;

// Copies with memcpy because packed fields lie at odd offsets, such as the double at 95, where
// reading through a cast pointer would be undefined. The caller must keep off + sizeof(T) within
// the buffer.
template <typename T>
T At(const std::uint8_t* p, std::size_t off) {
    T v;
    std::memcpy(&v, p + off, sizeof v);  // the hosts we build for are little-endian
    return v;
}

TEST(ChartObjRecord, WritesTheFileLayout) {
    static_assert(std::endian::native == std::endian::little);
    ChartBytes b{};
    // Filled with a non-zero pattern so that a byte the writer skips shows up, for instance in the
    // unused part of a text.
    b.fill(0xEE);
    WriteChartObj(SampleChartObj(), b);
    const std::uint8_t* p = b.data();

    EXPECT_EQ(p[0], 31);  // tcPluto
    EXPECT_EQ(At<std::int32_t>(p, 1), -2);
    EXPECT_EQ(p[5], 13);  // mbGaiaG
    // The length byte; the ten characters follow in bytes 7 to 16, which makes 17 the first unused
    // one.
    EXPECT_EQ(p[6], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 7), 10), "PPM 123456");
    EXPECT_EQ(p[17], 0);  // unused characters are zero
    EXPECT_EQ(p[37], 4);
    EXPECT_EQ(p[37 + 4], 0xE9);  // Windows-1252 'é'
    EXPECT_EQ(p[68], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 69), 3), "M31");
    EXPECT_EQ(p[73], 2);
    EXPECT_EQ(p[84], 3);
    EXPECT_EQ(At<double>(p, 95), 10.5);
    EXPECT_EQ(At<double>(p, 103), -45.25);
    EXPECT_EQ(At<double>(p, 111), 12.125);
    EXPECT_EQ(At<double>(p, 119), 0.625);
    EXPECT_EQ(p[127], 9);  // cibSIZ
    EXPECT_EQ(At<double>(p, 128), 178.0);
    EXPECT_EQ(At<double>(p, 136), 63.0);
    EXPECT_EQ(At<std::int16_t>(p, 144), -35);
    EXPECT_EQ(p[146], 1);
    EXPECT_EQ(p[147], 0);
    EXPECT_EQ(p[148], 0x04);  // little-endian, low byte first
    EXPECT_EQ(p[151], 0x01);
    EXPECT_EQ(At<std::int32_t>(p, 152), -1);
    EXPECT_EQ(At<double>(p, 156), 2460000.75);
    EXPECT_EQ(p[164], 0xA5);
    EXPECT_EQ(p[165], 5);  // coet2MASS
    // The magnitudes are doubles that follow the catalog byte at 165, so number i, counted from 0,
    // starts at 166 + 8i. SIZ is number 13 and fills bytes 270 to 277.
    EXPECT_EQ(At<double>(p, 166), 13.5);       // B
    EXPECT_EQ(At<double>(p, 166 + 8), 12.0);   // V
    EXPECT_EQ(At<double>(p, 166 + 104), 99.9); // SIZ, the last field
}

TEST(ChartObjRecord, RoundTripsThroughBytes) {
    const TChartObj in = SampleChartObj();
    ChartBytes b{};
    WriteChartObj(in, b);
    TChartObj out;
    ASSERT_TRUE(ReadChartObj(b, out));
    EXPECT_EQ(out, in);
    EXPECT_EQ(out.Name2.str(), "Caf\xC3\xA9");
    // The record in memory has the same bytes as the file record.
    EXPECT_EQ(std::memcmp(&out, b.data(), b.size()), 0);
}

TEST(ChartObjRecord, LongNameIsCutAndLeavesTheNextFieldAlone) {
    TChartObj o = SampleChartObj();
    o.Name1 = std::string(40, 'N');
    ChartBytes b{};
    WriteChartObj(o, b);
    // Name2 begins directly behind Name1, so writing all 40 characters would run over its length
    // byte and first letters. The length stored must be the cut one, 30.
    EXPECT_EQ(b[6], 30);
    TChartObj back;
    ASSERT_TRUE(ReadChartObj(b, back));
    EXPECT_EQ(back.Name1.str(), std::string(30, 'N'));
    EXPECT_EQ(back.Name2.str(), "Caf\xC3\xA9");
}

TEST(ChartObjRecord, DamagedBytesAreHandledSafely) {
    ChartBytes good{};
    WriteChartObj(SampleChartObj(), good);

    // An enumeration byte that names no value rejects the record.
    struct BadEnum {
        const char* field;
        std::size_t offset;
        std::uint8_t value;
    };
    // Each value is one past the highest valid ordinal, the smallest byte that has to be refused;
    // the catalogs, for example, end at 32.
    const BadEnum bad[] = {
        {"Catalog", 0, 33}, {"MagBand", 5, 17}, {"CIBand", 127, 10}, {"ExtMag.Cat", 165, 6}};
    for (const auto& c : bad) {
        ChartBytes b = good;
        b[c.offset] = c.value;
        TChartObj out;
        // A marker that differs from the -2 in the bytes. ExtMag.Cat lies far behind Priority, so
        // a reader that stored fields as it went would have replaced the 77 before reaching the
        // bad byte.
        out.Priority = 77;
        EXPECT_FALSE(ReadChartObj(b, out)) << c.field;
        // The braces make an aligned copy, since Priority sits at offset 1 and the macro takes its
        // arguments by reference.
        EXPECT_EQ(std::int32_t{out.Priority}, 77) << c.field << ": record left unchanged";
    }

    // A length byte beyond the capacity reads only the field's own characters.
    ChartBytes b = good;
    // The length is limited to the capacity of 4, not rejected. The text then consists of "M31"
    // and the zero that filled the unused fourth place.
    b[68] = 200;  // Messier, S4
    // Any other non-zero value would do for this check: the reader turns 7 into true instead of
    // refusing it.
    b[146] = 7;   // a non-zero Boolean byte
    TChartObj out;
    ASSERT_TRUE(ReadChartObj(b, out));
    EXPECT_EQ(out.Messier.length(), 4u);
    EXPECT_EQ(out.Messier.raw(), std::string("M31") + '\0');
    EXPECT_TRUE(out.LandoltStd);
}

// ---- records copied whole -------------------------------------------------

// Packed: each field follows the one before it, at the width its type gives.
static_assert(offsetof(TOrbitalElements, Name) == 4);
// Name is a length byte and 30 characters after the 4-byte Number: 4 + 31 = 35.
static_assert(offsetof(TOrbitalElements, Desig) == 35);
static_assert(offsetof(TOrbitalElements, H) == 56);
// Nine doubles, H to OscDate, lie between 56 and here: 56 + 9 * 8 = 128.
static_assert(offsetof(TOrbitalElements, PerihelionJD) == 128);
static_assert(offsetof(TOrbitalElements, IsNEA) == 136);
static_assert(offsetof(TAstrometryObservation, AstNumber) == 24);
static_assert(offsetof(TAstrometryObservation, AstName) == 28);
static_assert(offsetof(TAstrometryObservation, AstDesig) == 49);
static_assert(offsetof(TAstrometryObservation, ObsDate) == 65);
static_assert(offsetof(TAstrometryObservation, MeasuredFL) == 89);
// MeasuredFL is 4 bytes wide, so the ten doubles from here on start at an odd offset and end at
// 173, where AstCat begins.
static_assert(offsetof(TAstrometryObservation, ImageCenterRA) == 93);
static_assert(offsetof(TAstrometryObservation, AstCat) == 173);
static_assert(offsetof(TAstrometryObservation, MagBand) == 221);
static_assert(offsetof(TAstrometryObservation, NumStars) == 235);
static_assert(offsetof(TAstrometryObservation, AMTable) == 237);
static_assert(offsetof(TAstrometryObservation, Comments) == 274);
static_assert(offsetof(TAstrometryObservation, Image) == 375);
static_assert(offsetof(TCorvaneCompStar, CO) == 127);
static_assert(offsetof(TCorvaneCompStar, CatData) == 465);
// In a packed record, a field ahead of this one that grows or shrinks moves LastObs, so this check
// guards the 872 bytes before it.
static_assert(offsetof(TCorvaneCompStar, LastObs) == 872);
static_assert(offsetof(TLastObs, CD) == 8);
static_assert(offsetof(TCorvaneCSDefFloat, CatMags) == 106);

// Records copied whole or read straight from bytes must stay plain bytes: a
// text or array member added to one of them would break every such copy.
static_assert(std::is_trivially_copyable_v<TOrbitalElements>);
static_assert(std::is_trivially_copyable_v<TAstrometryObservation>);
static_assert(std::is_trivially_copyable_v<TChartObj>);
static_assert(std::is_trivially_copyable_v<TPJ2000>);
static_assert(std::is_trivially_copyable_v<TCorvaneCompStar>);
static_assert(std::is_trivially_copyable_v<TAsteroidPath>);
static_assert(std::is_trivially_copyable_v<TTargetTracklet>);
static_assert(std::is_trivially_copyable_v<TApertureDefinition>);

// Copies a record into a separate byte array and from there into a new object. R must be trivially
// copyable, as memcpy runs no constructors, and default constructible because of the result
// object.
template <typename R>
R ThroughBytes(const R& in) {
    std::array<std::uint8_t, sizeof(R)> bytes{};
    std::memcpy(bytes.data(), &in, sizeof in);
    R out;
    std::memcpy(&out, bytes.data(), sizeof out);
    return out;
}

TEST(WholeRecords, OrbitalElementsSurviveBytesAndLongTextsStayInTheirFields) {
    TOrbitalElements e;
    e.Number = 433;
    // The assignment does the cutting; copying the bytes later can't shorten a text, so an overrun
    // would already have damaged Desig.
    e.Name = std::string(45, 'E');       // S30: cut at 30
    e.Desig = "1898 DQ";
    e.H = 10.31;
    e.G = 0.46;
    e.MeanAnom = 310.55;
    e.ArgPer = 178.9;
    e.AscNode = 304.3;
    e.OrbInc = 10.83;
    e.OrbEc = 0.2226;
    e.SMAxis = 1.4579;
    e.OscDate = 2460600.5;
    e.PerihelionJD = 2460750.25;
    e.IsNEA = true;

    const TOrbitalElements back = ThroughBytes(e);
    EXPECT_EQ(back, e);
    EXPECT_EQ(back.Name.str(), std::string(30, 'E'));
    EXPECT_EQ(back.Desig.str(), "1898 DQ");
    EXPECT_EQ(double{back.H}, 10.31);
    EXPECT_TRUE(back.IsNEA);
}

TEST(WholeRecords, AstrometryObservationSurvivesBytesAndLongTextsStayInTheirFields) {
    TAstrometryObservation o;
    // Eight different bytes, so an identifier cut to 32 bits or stored in another order shows.
    o.HeaderID = 0x0102030405060708LL;
    o.ObsID = -2;
    o.SubmitID = 77;
    o.AstNumber = 1036;
    o.AstName = std::string(25, 'G');    // S20
    o.AstDesig = "1924 TD";
    o.ObsDate = 45000.875;
    o.XPos = 511.25;
    o.YPos = 300.5;
    o.MeasuredFL = 2030;
    o.ImageCenterRA = 150.125;
    o.ImageCenterDC = -10.5;
    o.ComputedRA = 150.2;
    o.ComputedDC = -10.4;
    o.MeasuredRA = 150.21;
    o.MeasuredDC = -10.41;
    o.RMSRA = 0.31;
    o.RMSDC = 0.27;
    o.MCRA = 0.5;
    o.MCDC = -0.25;
    o.AstCat = std::string(20, 'C');     // S15
    o.PhotoCat = "APASS";
    o.Mag = 14.5;
    o.IMag = -8.25;
    o.MagBand = "GaiaG_";                // S5: cut at 5
    o.logSNR = 2.1;
    // Above 32767, so the field must be unsigned; read as a signed 16-bit number it would be -536.
    o.NumStars = 65000;
    o.AMTable = std::string(31, 'T');    // S30
    o.MPCNotes = "K";
    o.Comments = std::string(150, 'c');  // S100
    // One length byte reaches 255 at most. The length must be limited to that rather than wrapped,
    // which would turn 300 into 44.
    o.Image = std::string(300, 'i');     // S255, the last field

    const TAstrometryObservation back = ThroughBytes(o);
    EXPECT_EQ(back, o);
    struct Cut {
        const char* field;
        std::string got;
        std::string expected;
    };
    // Texts longer than their field come back at its capacity, while those that fit, such as
    // AstDesig, come back unchanged.
    const Cut cuts[] = {
        {"AstName", back.AstName.str(), std::string(20, 'G')},
        {"AstDesig", back.AstDesig.str(), "1924 TD"},
        {"AstCat", back.AstCat.str(), std::string(15, 'C')},
        {"PhotoCat", back.PhotoCat.str(), "APASS"},
        {"MagBand", back.MagBand.str(), "GaiaG"},
        {"AMTable", back.AMTable.str(), std::string(30, 'T')},
        {"MPCNotes", back.MPCNotes.str(), "K"},
        {"Comments", back.Comments.str(), std::string(100, 'c')},
        {"Image", back.Image.str(), std::string(255, 'i')},
    };
    for (const auto& c : cuts) EXPECT_EQ(c.got, c.expected) << c.field;
    // The numbers after each cut text are untouched.
    EXPECT_EQ(double{back.ObsDate}, 45000.875);
    EXPECT_EQ(double{back.Mag}, 14.5);
    EXPECT_EQ(double{back.logSNR}, 2.1);
    EXPECT_EQ(std::uint16_t{back.NumStars}, 65000);
}

// ---- the planetary position file ------------------------------------------

TEST(PJ2000Record, RoundTripsThroughBytesAtDeclaredOffsets) {
    TPJ2000 in;
    in.Date = 2451544.5;
    // Positions are whole numbers in units of 1e-7 AU, so 0.3 AU is 3000000. A signed 32-bit
    // number reaches about 214 AU, well beyond the -30 AU used below.
    in.X1 = 3000000;      // Mercury x, 0.3 AU
    in.Y3 = -9833000;     // Earth-Moon y
    in.Z5 = 123456789;    // Jupiter z
    in.X8 = -300000000;   // Neptune x, -30 AU
    in.Z8 = 7;

    std::array<std::uint8_t, kPJ2000RecordSize> b{};
    WritePJ2000(in, b);
    const std::uint8_t* p = b.data();
    // Body k: X at 8 + 12(k-1), Y at 12 + 12(k-1), Z at 16 + 12(k-1).
    EXPECT_EQ(At<double>(p, 0), 2451544.5);
    EXPECT_EQ(At<std::int32_t>(p, 8), 3000000);
    EXPECT_EQ(At<std::int32_t>(p, 12 + 24), -9833000);
    EXPECT_EQ(At<std::int32_t>(p, 16 + 48), 123456789);
    // Body 8 is 12 * 7 = 84 bytes past the first, which puts X at 92 and Z at 100.
    EXPECT_EQ(At<std::int32_t>(p, 8 + 84), -300000000);
    EXPECT_EQ(At<std::int32_t>(p, 16 + 84), 7);
    EXPECT_EQ(p[100], 7);  // low byte first

    const TPJ2000 out = ReadPJ2000(b);
    EXPECT_EQ(out, in);
    EXPECT_EQ(std::memcmp(&out, b.data(), b.size()), 0);
}

TEST(PJ2000Record, IndexOfADate) {
    const double base = 2451544.5;  // first record
    // There are four records a day, so 100 of them span 25 days and the valid indices are 0 to 99.
    const std::int64_t n = 100;     // covers base .. base + 25, end excluded
    struct Case {
        const char* label;
        double jd;
        std::int64_t expected;
    };
    // The index is (jd - base) * 4 rounded down: base + 0.4999 gives 1.9996 and so record 1. One
    // hour before the start gives about -0.17, which plain truncation would turn into record 0, so
    // dates before base need their own check. For 1e300, NaN and infinity, converting to an
    // integer is undefined, so they must be excluded before the conversion.
    const Case cases[] = {
        {"1 h before the first record", base - 1.0 / 24, -1},
        {"5 h before the first record", base - 5.0 / 24, -1},
        {"a day before", base - 1, -1},
        {"on the first record", base, 0},
        {"between the first two", base + 0.1, 0},
        {"on the second record", base + 0.25, 1},
        {"just before the third", base + 0.4999, 1},
        {"on the last record", base + 24.75, 99},
        {"within the last quarter day", base + 24.9, 99},
        {"at the end of the file", base + 25, -1},
        {"past the end", base + 1000, -1},
        {"far past the end", 1e300, -1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), -1},
        {"infinite", -std::numeric_limits<double>::infinity(), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(PJ2000RecordIndex(c.jd, base, n), c.expected) << c.label;
    // With no records even the base date has no index, though its offset is 0.
    EXPECT_EQ(PJ2000RecordIndex(base, base, 0), -1) << "empty file";
}

}  // namespace
}  // namespace vxl
