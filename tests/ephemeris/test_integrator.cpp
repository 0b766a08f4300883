/*
 * Tests a numerical orbit integrator and the reader of the quarter-day planetary file that feeds
 * it. Most integrator tests go through Integrate, which sets up a new integrator, gives it start
 * elements in degrees and gathers in a TRun what the output handler received and what the run
 * returned in radians. With all planet masses at zero the results are held against the two-body
 * position from the same constants; with the real masses they are held against positions read from
 * a reference table. The reader tests open committed files, or shortened and altered copies that
 * CopyCommon writes into a folder the TempDir fixture creates and removes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "astro/ephemeris/orbit_integrator.h"
#include "astro/ephemeris/orbit_kernels.h"
#include "astro/ephemeris/planetary_file.h"
#include "astro/solarsystem/sun_position.h"
#include "platform/rtl/exceptions.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

// Degrees in one radian: multiplying turns radians into degrees, dividing does the reverse.
constexpr double kDeg = 57.29577951308232;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Value-initialised, so every mass is 0 and the planets exert no pull; the motion left over is
// pure two-body motion.
constexpr std::array<double, PJ2000Bodies> kNoPlanets{};

// The committed planetary files: 2455790.5 to 2456215.5, and a copy of its
// first 200 records followed by half a record, stored under a lower-case name.
std::string CommonFile() { return std::string(VXL_FIXTURES_DIR) + "/ephemeris/common/PJ2000.DAT"; }
// Asked for in capitals, so opening it also depends on the reader matching names regardless of
// case. Its 200 whole records end at 2455790.5 + 199/4 = 2455840.25.
std::string TruncatedFile() { return std::string(VXL_FIXTURES_DIR) + "/ephemeris/truncated/PJ2000.DAT"; }
// Both limits are exact in binary, which lets the tests compare dates with EXPECT_EQ. At four
// records a day the span holds 425 * 4 + 1 = 1701 records.
constexpr double kFileStart = 2455790.5;
constexpr double kFileEnd = 2456215.5;

double Norm3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// A test orbit with angles in degrees and dates as Julian dates. It has no mean anomaly, because
// ElementsOf derives that from perihelionJD and osc and the two could otherwise disagree.
struct TOrbit {
    double a, e, inc, node, peri, perihelionJD, osc;
};

TOrbitalElements ElementsOf(const TOrbit& o)
{
    TOrbitalElements el;
    el.SMAxis = o.a;
    el.OrbEc = o.e;
    el.OrbInc = o.inc;
    el.AscNode = o.node;
    el.ArgPer = o.peri;
    el.PerihelionJD = o.perihelionJD;
    el.OscDate = o.osc;
    // The start follows the time of perihelion; the mean anomaly is kept
    // consistent with it.
    el.MeanAnom = std::fmod(0.9856076683 / std::pow(o.a, 1.5) * (o.osc - o.perihelionJD), 360.0);
    return el;
}

// Two-body position of the orbit at jd with the integrator's constants.
TRectangular TwoBody(const TOrbit& o, double jd)
{
    // Starts as NaN because NaN compares false with every limit: a place that was never filled in
    // cannot pass a direct EXPECT_LT.
    TRectangular x{kNaN, kNaN, kNaN};
    EXPECT_TRUE(EllipticPosition(ElementsOf(o), jd, x, nullptr, IntegratorGaussK, IntegratorObliquity));
    return x;
}

// The elements the integrator hands out or returns (angles in radians) as
// degrees.
TOrbitalElements InDegrees(TOrbitalElements el)
{
    // Works on a copy, so the caller's elements stay in radians and can be converted again later.
    // The mean anomaly is left out because the integrator does not turn it into radians, as
    // OsculationDateOnTheTargetNeedsNoStep checks.
    el.OrbInc *= kDeg;
    el.AscNode *= kDeg;
    el.ArgPer *= kDeg;
    return el;
}

// What the output handler received.
struct TOutput {
    double jd = 0;          // PR.JD as handed in
    TOrbitalElements el;    // radians
    // The part of a day by which the output date lies past 0h. It is subtracted from jd only when
    // offSetOK is set.
    double offSetJD = 0;
    bool offSetOK = false;
    TRectangular x;         // position of the elements at their 0h date
};

// Everything one run produced. The outputs stand in the order of the handler's calls, which is
// reversed in date for a backward run, while positions stay indexed by output date from the first.
// The elements go in as degrees and come out as radians.
struct TRun {
    bool ok = false;
    std::string error;
    TOrbitalElements el;
    std::vector<TPositionRec> positions;
    std::vector<TOutput> outputs;
    double step = 0;
    std::int32_t pc = 0;
};

// Runs the integrator on the per-date road (whole-day interval) or, with
// interval not whole, on the road that only carries the elements.
TRun Integrate(const TOrbitalElements& start, double first, std::int32_t count, double interval,
               const std::array<double, PJ2000Bodies>& masses = PlanetMassesJ2000,
               const std::string& file = CommonFile(), bool inDays = true)
{
    // A new integrator for each run, so no file, mass table or error message carries over from one
    // case to the next.
    TOrbitIntegrator integ;
    integ.SetPJ2000FileName(file);
    integ.SetPlanetMasses(masses);
    TRun run;
    // The handler captures run by reference, which works because it is called only from DoOrbInt
    // below, while run is still alive.
    integ.SetOnFindPositions([&run](TPositionRec& PR, TOrbitalElements el, double, double offSetJD,
                                    bool intPos, bool offSetOK, bool, bool lightTime, bool shortPos) {
        // These flags must match the way DoOrbInt is called here; a change in them would mean that
        // the handler is being asked for another kind of position.
        EXPECT_TRUE(intPos);
        EXPECT_FALSE(lightTime);
        EXPECT_FALSE(shortPos);
        TOutput out;
        out.jd = PR.JD;
        out.el = el;
        out.offSetJD = offSetJD;
        out.offSetOK = offSetOK;
        // EllipticPosition takes degrees while the handler receives radians, so the conversion has
        // to come first.
        TOrbitalElements deg = InDegrees(el);
        // Dates the elements at 0h of the output day, where they osculate. For an output at
        // 2455900.8 with offset 0.3 this gives 2455900.5.
        deg.OscDate = offSetOK ? PR.JD - offSetJD : PR.JD;
        EXPECT_TRUE(EllipticPosition(deg, deg.OscDate, out.x, nullptr, IntegratorGaussK,
                                     IntegratorObliquity));
        // Written back through the reference so that the tests can see that each record of the
        // caller's array keeps what the handler put there.
        PR.X = out.x.X;
        PR.Y = out.x.Y;
        PR.Z = out.x.Z;
        run.outputs.push_back(out);
    });
    run.el = start;
    // Keeps at least one record even when count is 0, so that the case without output dates is
    // rejected for its count and not for an empty array.
    run.positions.resize(std::max<std::int32_t>(count, 1));
    // run.el is both input and result: it must hold the start elements in degrees before the call
    // and holds radians afterwards. The values read below belong to this run and are taken before
    // the integrator goes out of scope.
    run.ok = integ.DoOrbInt(first, count, interval, inDays, true, 0, run.el, run.positions);
    run.error = integ.LastError();
    run.step = integ.StepDays();
    run.pc = integ.PC();
    return run;
}

// Covers the elements that describe the orbit and its dates, and leaves out H and G, which play no
// part in the motion.
bool AllFinite(const TOrbitalElements& el)
{
    for (double v : {el.SMAxis, el.OrbEc, el.OrbInc, el.AscNode, el.ArgPer, el.MeanAnom, el.OscDate,
                     el.PerihelionJD})
        if (!std::isfinite(v)) return false;
    return true;
}

// ---------------------------------------------------------------- the file

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for tests within one process, so no two fixtures share a folder.
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("vxl_integrator_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A copy of the first bytes of the common file, optionally with record
    // index's date changed.
    std::string CopyCommon(const std::string& name, std::size_t bytes, std::int64_t damaged = -1,
                           double newDate = 0)
    {
        std::ifstream in(CommonFile(), std::ios::binary);
        std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A length beyond the end of the file keeps the whole file, and 0 yields an empty one.
        data.resize(std::min(bytes, data.size()));
        // A record is 104 bytes long and begins with its date as an 8-byte double, so record 6 has
        // its date at byte 624. The damaged record must lie within the bytes kept, since the copy
        // is not checked against the size.
        if (damaged >= 0) std::memcpy(&data[std::size_t(damaged) * 104], &newDate, 8);
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        return path;
    }

    fs::path dir_;
};

TEST(PlanetaryFile, OpensTheFixtureWhateverTheCaseOfItsName)
{
    // The second spelling differs in the folder names as well as the file name, so each part of
    // the path has to be matched without regard to case.
    for (const std::string& name : {CommonFile(), std::string(VXL_FIXTURES_DIR) + "/EPHEMERIS/Common/pj2000.dat"}) {
        TPlanetaryFile f;
        ASSERT_TRUE(f.Open(name)) << f.LastError();
        EXPECT_EQ(f.RecordCount(), 1701);
        EXPECT_EQ(f.BaseJD(), kFileStart);
        EXPECT_EQ(f.LastJD(), kFileEnd);
        EXPECT_EQ(f.IndexOf(kFileStart), 0);
        // A date belongs to the last record at or before it: 0.24 of a day still falls in record
        // 0, and 0.25 starts record 1. Dates before the first record or a full quarter day past
        // the last give -1.
        EXPECT_EQ(f.IndexOf(kFileStart + 0.24), 0);
        EXPECT_EQ(f.IndexOf(kFileStart + 0.25), 1);
        EXPECT_EQ(f.IndexOf(kFileEnd), 1700);
        EXPECT_EQ(f.IndexOf(kFileStart - 0.01), -1);
        EXPECT_EQ(f.IndexOf(kFileEnd + 0.25), -1);
        TPJ2000 rec;
        ASSERT_TRUE(f.ReadRecord(1700, rec));
        EXPECT_EQ(rec.Date, kFileEnd);
        EXPECT_FALSE(f.ReadRecord(1701, rec));
        EXPECT_FALSE(f.ReadRecord(-1, rec));
    }
}

TEST(PlanetaryFile, HalfARecordAtTheEndIsNotARecord)
{
    TPlanetaryFile f;
    ASSERT_TRUE(f.Open(TruncatedFile())) << f.LastError();
    // The size is divided into whole records and the remaining half is ignored, so index 199 is
    // the last one that can be read.
    EXPECT_EQ(f.RecordCount(), 200);
    TPJ2000 rec;
    EXPECT_TRUE(f.ReadRecord(199, rec));
    EXPECT_FALSE(f.ReadRecord(200, rec));
}

TEST(PlanetaryFile, PositionsAreHeliocentricEquatorialJ2000)
{
    // The Earth-Moon barycentre of the file lies where the Sun theory puts
    // the Earth (opposite the geocentric Sun) to within the Earth's distance
    // from the barycentre and the theory's accuracy.
    TPlanetaryFile f;
    ASSERT_TRUE(f.Open(CommonFile()));
    // The first record, one well inside and the last, so that an error growing with time would
    // show.
    for (std::int64_t i : {0, 777, 1700}) {
        TPJ2000 rec;
        ASSERT_TRUE(f.ReadRecord(i, rec));
        // The planets are indexed from 0 outwards from the Sun, which makes 2 the Earth-Moon
        // barycentre, 4 Jupiter and 7 Neptune.
        const TRectangular emb = TPlanetaryFile::PlanetPositions(rec)[2];
        // Converts the Julian date to a day number and seconds within the day, with day 0
        // beginning at JD 2305447.5. Record 777 has the date 2455984.75, which gives 150537.25 and
        // so day 150537 and 21600 seconds.
        const double dayFromStart = rec.Date + 0.5 - 2305448.0;
        const TDayTimePair pair{std::int32_t(std::floor(dayFromStart)),
                                std::int32_t(std::lround((dayFromStart - std::floor(dayFromStart)) * 86400))};
        const TSunPlace sun = SunPosition(pair);
        // The sign is reversed because the Sun seen from the Earth lies opposite to the Earth seen
        // from the Sun.
        EXPECT_NEAR(emb.X, -sun.X, 1e-4) << rec.Date;
        EXPECT_NEAR(emb.Y, -sun.Y, 1e-4) << rec.Date;
        EXPECT_NEAR(emb.Z, -sun.Z, 1e-4) << rec.Date;
        // Jupiter is about 5 AU out, Neptune about 30.
        const TPlanetPositions p = TPlanetaryFile::PlanetPositions(rec);
        EXPECT_NEAR(Norm3(p[4].X, p[4].Y, p[4].Z), 5.0, 0.2);
        EXPECT_NEAR(Norm3(p[7].X, p[7].Y, p[7].Z), 30.0, 0.2);
    }
}

TEST_F(TempDir, PlanetaryFileRejectsWhatIsNoPlanetaryFile)
{
    // Each case must fail for its own reason, so the message is checked as well as the result. The
    // date 2^53 is finite, but doubles there are 2 apart, so adding a quarter of a day would
    // change nothing and the record dates could not be told apart.
    struct Case {
        const char* what;
        std::string path;
        const char* error;  // part of the message
    } const cases[] = {
        {"missing", (dir_ / "none.dat").string(), "Cannot open"},
        {"empty", CopyCommon("empty.dat", 0), "holds no record"},
        {"shorter than a record", CopyCommon("short.dat", 50), "holds no record"},
        {"first date off the quarter-day grid", CopyCommon("offgrid.dat", 104 * 10, 0, 2455790.6),
         "quarter day"},
        {"first date not a number", CopyCommon("nan.dat", 104 * 10, 0, std::nan("")), "usable date"},
        {"first date beyond a billion days", CopyCommon("far.dat", 104 * 10, 0, 1e300), "usable date"},
        {"first date where quarter days are not told apart", CopyCommon("far2.dat", 104 * 10, 0, 0x1p53),
         "usable date"},
        {"a folder", dir_.string(), "not a readable file"},
    };
    for (const Case& c : cases) {
        TPlanetaryFile f;
        EXPECT_FALSE(f.Open(c.path)) << c.what;
        // A failed Open must not leave the reader looking usable.
        EXPECT_FALSE(f.IsOpen()) << c.what;
        EXPECT_NE(f.LastError().find(c.error), std::string::npos) << c.what << ": " << f.LastError();
    }
    TPlanetaryFile f;
    // Opening succeeds because damage further inside is found only when that record is read.
    // Record 6 should carry 2455790.5 + 1.5 = 2455792.0, so the date 2455700.0 gives it away,
    // while record 5 before it still reads.
    ASSERT_TRUE(f.Open(CopyCommon("damaged.dat", 104 * 10, 6, 2455700.0)));
    TPJ2000 rec;
    EXPECT_TRUE(f.ReadRecord(5, rec));
    EXPECT_FALSE(f.ReadRecord(6, rec));
    EXPECT_NE(f.LastError().find("damaged"), std::string::npos) << f.LastError();
}

// The reader serves records from blocks: whatever order they are asked in
// (forward, back, jumping across block edges), each must be the file's own.
TEST(PlanetaryFile, RecordsReadInAnyOrderAreTheFilesRecords)
{
    std::ifstream in(CommonFile(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Decodes a record straight from the bytes in memory, bypassing the reader's blocks, which
    // gives the comparison a source that block handling cannot affect.
    auto fileRecord = [&](std::int64_t i) {
        return ReadPJ2000(std::span<const std::uint8_t, kPJ2000RecordSize>(&bytes[std::size_t(i) * 104], 104));
    };
    TPlanetaryFile f;
    ASSERT_TRUE(f.Open(CommonFile())) << f.LastError();
    const std::int64_t n = f.RecordCount();
    std::vector<std::int64_t> order;
    for (std::int64_t i = 0; i < n; ++i) order.push_back(i);
    for (std::int64_t i = n; i-- > 0;) order.push_back(i);
    // Jumps of 977 records, wrapped at the end: 0, 977, 253 and so on. As 977 and 1701 have no
    // common factor, the 200 indices are all different.
    for (std::int64_t i = 0; i < 200; ++i) order.push_back((i * 977) % n);
    // Steps across each block edge in both directions, goes off to both ends of the file and comes
    // back, so a block that was replaced has to be loaded again. The range check below drops
    // indices that a shorter file would not have.
    for (const std::int64_t edge : {kPJ2000BlockRecords - 1, kPJ2000BlockRecords, 2 * kPJ2000BlockRecords + 1})
        for (const std::int64_t i : {edge, edge - 1, edge + 1, std::int64_t(0), n - 1, edge})
            if (i >= 0 && i < n) order.push_back(i);
    TPJ2000 rec;
    for (const std::int64_t i : order) {
        ASSERT_TRUE(f.ReadRecord(i, rec)) << i << ": " << f.LastError();
        ASSERT_EQ(rec, fileRecord(i)) << "record " << i;
    }
    EXPECT_FALSE(f.ReadRecord(n, rec));
    EXPECT_FALSE(f.ReadRecord(-1, rec));
}

// A file cut short after it was opened: the records still there are read,
// the ones gone fail with a message, never with stale or partial data.
TEST_F(TempDir, PlanetaryFileCutShortWhileOpen)
{
    const std::string path = CopyCommon("cut.dat", 1000 * 104);
    TPlanetaryFile f;
    ASSERT_TRUE(f.Open(path)) << f.LastError();
    ASSERT_EQ(f.RecordCount(), 1000);
    // Leaves 600 whole records and 50 bytes of the next, although the reader counted 1000 when it
    // opened the file.
    ASSERT_EQ(::truncate(path.c_str(), 600 * 104 + 50), 0);
    TPJ2000 rec;
    EXPECT_FALSE(f.ReadRecord(700, rec));
    EXPECT_NE(f.LastError().find("Cannot read"), std::string::npos) << f.LastError();
    // Record 600 is only partly there, with 50 of its 104 bytes, and must fail just like record
    // 700, which is gone altogether.
    EXPECT_FALSE(f.ReadRecord(600, rec));
    // Read after two failures on purpose: an error must not stop later reads of records that still
    // exist. Record 599 is the last whole one, dated 149.75 days after the start.
    EXPECT_TRUE(f.ReadRecord(599, rec)) << f.LastError();
    EXPECT_EQ(rec.Date, kFileStart + 599 / 4.0);
    EXPECT_TRUE(f.ReadRecord(100, rec)) << f.LastError();
    EXPECT_EQ(rec.Date, kFileStart + 25.0);
}

// ---------------------------------------------------------- two-body motion

struct TTwoBodyCase {
    const char* what;
    TOrbit orbit;
    double first, interval;
    std::int32_t count;
    double step;
};

// With the planets' masses at zero the integrator must reproduce Kepler
// motion: the positions at the output dates and the elements themselves,
// which stay constant (the inclination of a retrograde orbit stays above 90
// degrees).
TEST(OrbitIntegrator, ReproducesTwoBodyMotionWithoutPlanets)
{
    const TTwoBodyCase cases[] = {
        {"main belt, whole-day steps, forwards", {2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5},
         2455830.5, 30, 12, 1.0},
        {"near-Earth, quarter-day steps, backwards", {1.458, 0.223, 10.8, 304.3, 178.8, 2455950.0, 2456200.5},
         2455820.5, 40, 9, 0.25},
        {"retrograde, whole-day steps", {3.5, 0.3, 150.0, 200.0, 300.0, 2455900.0, 2455800.5},
         2455850.5, 50, 7, 1.0},
        {"retrograde, eccentric, quarter-day steps", {2.0, 0.6, 100.0, 20.0, 120.0, 2456000.0, 2455805.5},
         2455830.5, 35, 11, 0.25},
        {"ecliptic orbit", {2.2, 0.1, 0.0, 0.0, 45.0, 2455700.0, 2455800.5}, 2455820.5, 60, 6, 1.0},
    };
    for (const TTwoBodyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The orbit's osculation date decides the direction: the run goes backwards when it lies
        // after the first output date.
        const TRun run = Integrate(ElementsOf(c.orbit), c.first, c.count, c.interval, kNoPlanets);
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.step, c.step);
        ASSERT_EQ(run.outputs.size(), std::size_t(c.count));
        double worst = 0;
        for (std::size_t i = 0; i < run.outputs.size(); ++i) {
            const TOutput& out = run.outputs[i];
            const TRectangular ref = TwoBody(c.orbit, out.jd);
            worst = std::max(worst, Norm3(out.x.X - ref.X, out.x.Y - ref.Y, out.x.Z - ref.Z));
        }
        // The limit is in astronomical units, so 1e-9 is about 150 metres.
        EXPECT_LT(worst, 1e-9);
        // Outputs in date order forwards, from the last back to the first
        // backwards; each record keeps its date and what the handler wrote.
        const bool backwards = c.orbit.osc > c.first;
        // Matches call order to date order. In the backward case with 9 dates, output 0 belongs to
        // 2456140.5 (index 8) and output 8 to 2455820.5 (index 0).
        for (std::int32_t i = 0; i < c.count; ++i) {
            const TOutput& out = run.outputs[std::size_t(backwards ? c.count - 1 - i : i)];
            EXPECT_EQ(out.jd, c.first + i * c.interval);
            EXPECT_EQ(run.positions[std::size_t(i)].JD, out.jd);
            EXPECT_EQ(run.positions[std::size_t(i)].X, out.x.X);
        }
        // The counter ends one place past the last record handled: count after a forward run, -1
        // after a backward one.
        EXPECT_EQ(run.pc, backwards ? -1 : c.count);
        // The elements at the end of the run: those at the last date reached.
        const TOrbitalElements end = InDegrees(run.el);
        EXPECT_EQ(end.OscDate, backwards ? c.first : c.first + (c.count - 1) * c.interval);
        EXPECT_NEAR(end.SMAxis, c.orbit.a, 1e-10);
        EXPECT_NEAR(end.OrbEc, c.orbit.e, 1e-10);
        EXPECT_NEAR(end.OrbInc, c.orbit.inc, 1e-8);
        // The remainder lets angles on either side of 0 and 360 degrees count as close. For the
        // orbit of zero inclination this also demands a node of 0 and an argument of 45, not some
        // other split of the same sum.
        EXPECT_NEAR(std::remainder(end.AscNode - c.orbit.node, 360.0), 0, 1e-7);
        EXPECT_NEAR(std::remainder(end.ArgPer - c.orbit.peri, 360.0), 0, 1e-7);
        // The period in days, about 1684 for a = 2.77. The perihelion time returned may belong to
        // another revolution than the one given, so whole periods are removed before comparing.
        const double period = 360.0 / (0.985607668601425 / std::pow(c.orbit.a, 1.5));
        EXPECT_NEAR(std::remainder(end.PerihelionJD - c.orbit.perihelionJD, period), 0, 1e-5);
    }
}

TEST(OrbitIntegrator, RoadWithoutOutputsCarriesTheElementsToTheTarget)
{
    const TOrbit orbit{2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5};
    // The limit of 43 s is 0.0005 of a day: 2456100.5004 is 35 s past 0h and counts as 0h itself.
    struct Case {
        const char* what;
        double target, reached;
    } const cases[] = {
        {"0h UT", 2456100.5, 2456100.5},
        {"within 43 s of 0h UT", 2456100.5004, 2456100.5},
        // Elsewhere the target is the nearest whole Julian date (noon), half
        // a step off the osculation date's grid: the run must still end there.
        {"evening", 2456100.3, 2456100.0},
        {"backwards", 2455850.9, 2455851.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The interval of 0.25 is not a whole number of days, which selects the road that calls no
        // handler; only the returned elements carry the result.
        const TRun run = Integrate(ElementsOf(orbit), c.target, 1, 0.25, kNoPlanets, CommonFile(), true);
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_TRUE(run.outputs.empty());
        EXPECT_EQ(run.el.OscDate, c.reached);
        TRectangular x;
        TOrbitalElements deg = InDegrees(run.el);
        ASSERT_TRUE(EllipticPosition(deg, deg.OscDate, x, nullptr, IntegratorGaussK, IntegratorObliquity));
        const TRectangular ref = TwoBody(orbit, c.reached);
        EXPECT_LT(Norm3(x.X - ref.X, x.Y - ref.Y, x.Z - ref.Z), 1e-9);
    }
}

// An osculation date off the step grid (say 0.55 of a day) is put on the
// grid by two-body motion first; the run then ends on its target date and
// not up to a step short of it.
TEST(OrbitIntegrator, OsculationDateOffTheGridIsMovedOntoIt)
{
    const TOrbit base[] = {{2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 0},
                           {1.458, 0.223, 10.8, 304.3, 178.8, 2455950.0, 0}};
    for (const TOrbit& b : base) {
        // The dates cover both grids. 2455800.0 fits quarter-day steps but lies half a day off the
        // whole-day grid, 2455800.55 fits neither, and 2456190.55 lies after all three output
        // dates, so that run goes backwards.
        for (double osc : {2455800.55, 2455800.3, 2455800.0, 2455800.9, 2456190.55}) {
            TOrbit o = b;
            o.osc = osc;
            SCOPED_TRACE(::testing::Message() << "a " << o.a << " osc " << osc);
            const TRun run = Integrate(ElementsOf(o), 2455900.5, 3, 10, kNoPlanets);
            ASSERT_TRUE(run.ok) << run.error;
            ASSERT_EQ(run.outputs.size(), 3u);
            for (const TOutput& out : run.outputs) {
                // The reference uses the original osculation date, so moving the start onto the
                // grid must leave the path itself unchanged.
                const TRectangular ref = TwoBody(o, out.jd);
                EXPECT_LT(Norm3(out.x.X - ref.X, out.x.Y - ref.Y, out.x.Z - ref.Z), 1e-9) << out.jd;
            }
        }
    }
}

TEST(OrbitIntegrator, FirstDateOffZeroHoursIsCarriedAsAnOffset)
{
    const TOrbit orbit{2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5};
    // The offset is kept only beyond 0.0005 of a day: 0.0004 (35 s) is dropped and the outputs
    // fall at 0h, while 0.0006 (52 s) is carried. 2455901.4 still belongs to the day that began at
    // 2455900.5, with an offset of 0.9.
    struct Case {
        double first, zeroHours;
        bool offset;
    } const cases[] = {
        {2455900.5004, 2455900.5, false},
        {2455900.5006, 2455900.5, true},
        {2455900.8, 2455900.5, true},
        {2455901.4, 2455900.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const TRun run = Integrate(ElementsOf(orbit), c.first, 2, 1, kNoPlanets);
        ASSERT_TRUE(run.ok) << run.error;
        ASSERT_EQ(run.outputs.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const TOutput& out = run.outputs[i];
            EXPECT_EQ(out.offSetOK, c.offset);
            EXPECT_NEAR(out.offSetJD, c.offset ? c.first - c.zeroHours : 0, 1e-9);
            // The same offset applies to every output: starting at 2455900.8, the second one is
            // 2455900.5 + 1 + 0.3 = 2455901.8.
            EXPECT_NEAR(out.jd, c.zeroHours + double(i) + out.offSetJD, 1e-9);
            // The elements handed out osculate at 0h of the date.
            const TRectangular ref = TwoBody(orbit, c.zeroHours + double(i));
            EXPECT_LT(Norm3(out.x.X - ref.X, out.x.Y - ref.Y, out.x.Z - ref.Z), 1e-9);
        }
    }
}

TEST(OrbitIntegrator, StepFollowsThePerihelionDistance)
{
    // The perihelion distance q decides the step: up to and including 1.7 AU it is a quarter of a
    // day, above that a whole day. The run gets a = q / (1 - e), which for q = 1.7 and e = 0.1 is
    // about 1.889.
    struct Case {
        double q, step;
    } const cases[] = {{1.7, 0.25}, {1.7000001, 1.0}, {0.5, 0.25}, {4.0, 1.0}};
    for (const Case& c : cases) {
        const double e = 0.1;
        const TRun run = Integrate(ElementsOf({c.q / (1 - e), e, 5, 6, 7, 2455800.0, 2455800.5}),
                                   2455820.5, 1, 1, kNoPlanets);
        EXPECT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.step, c.step) << c.q;
    }
}

TEST(OrbitIntegrator, OsculationDateOnTheTargetNeedsNoStep)
{
    const TOrbit orbit{2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455900.5};
    const TOrbitalElements start = ElementsOf(orbit);
    // The real planet masses are in use here, yet nothing may change but the angle units, because
    // no step is taken. The rule that refuses outputs within three steps of the osculation date
    // does not apply to a distance of zero.
    const TRun run = Integrate(start, 2455900.5, 1, 1);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.el.OscDate, 2455900.5);
    EXPECT_DOUBLE_EQ(run.el.OrbInc, orbit.inc / kDeg);
    EXPECT_DOUBLE_EQ(run.el.AscNode, orbit.node / kDeg);
    EXPECT_DOUBLE_EQ(run.el.ArgPer, orbit.peri / kDeg);
    EXPECT_EQ(run.el.MeanAnom, start.MeanAnom);
    // The elements osculate at the output date already: they are handed out.
    ASSERT_EQ(run.outputs.size(), 1u);
    EXPECT_EQ(run.outputs[0].el, run.el);
}

// ------------------------------------------------- with the eight planets

struct TReferenceCase {
    std::string name;
    TOrbitalElements el;
    std::vector<std::pair<double, TRectangular>> positions;
};

// An "elements" line opens a new case and the "position" lines after it are added to that case
// only if they carry the same name. Other lines, or lines with the wrong number of fields, are
// dropped without a message, and a file that cannot be opened gives an empty list, so callers must
// check the counts.
std::vector<TReferenceCase> ReadReference()
{
    std::vector<TReferenceCase> cases;
    std::ifstream in(std::string(VXL_FIXTURES_DIR) + "/ephemeris/integration_reference.csv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string w; std::getline(ss, w, ',');) f.push_back(w);
        if (f[0] == "elements" && f.size() == 10) {
            TReferenceCase c;
            c.name = f[1];
            c.el.SMAxis = std::stod(f[2]);
            c.el.OrbEc = std::stod(f[3]);
            c.el.OrbInc = std::stod(f[4]);
            c.el.AscNode = std::stod(f[5]);
            c.el.ArgPer = std::stod(f[6]);
            c.el.MeanAnom = std::stod(f[7]);
            c.el.OscDate = std::stod(f[8]);
            c.el.PerihelionJD = std::stod(f[9]);
            cases.push_back(c);
        } else if (f[0] == "position" && f.size() == 6 && !cases.empty() && cases.back().name == f[1]) {
            cases.back().positions.push_back(
                {std::stod(f[2]), TRectangular{std::stod(f[3]), std::stod(f[4]), std::stod(f[5])}});
        }
    }
    return cases;
}

// The integrated path of real minor planets agrees with an independent
// integration of the same equations (tools/gen_integration_reference.py,
// an adaptive eighth-order Runge-Kutta method over the same planetary file).
TEST(OrbitIntegrator, AgreesWithAnIndependentIntegration)
{
    const std::vector<TReferenceCase> cases = ReadReference();
    ASSERT_EQ(cases.size(), 3u);
    TPlanetaryFile planets;
    ASSERT_TRUE(planets.Open(CommonFile()));
    for (const TReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.positions.size(), 2u);
        // The output dates come from the first two reference rows, so the rows of a case must be
        // evenly spaced; otherwise the search by date below finds no match and the test stops.
        const double first = c.positions.front().first;
        const double interval = c.positions[1].first - first;
        const TRun run = Integrate(c.el, first, std::int32_t(c.positions.size()), interval);
        ASSERT_TRUE(run.ok) << run.error;
        ASSERT_EQ(run.outputs.size(), c.positions.size());
        double worstAU = 0, worstArcsec = 0, worstPlanetEffect = 0;
        for (const TOutput& out : run.outputs) {
            const auto it = std::find_if(c.positions.begin(), c.positions.end(),
                                         [&](const auto& p) { return p.first == out.jd; });
            ASSERT_NE(it, c.positions.end()) << out.jd;
            const TRectangular& ref = it->second;
            const double d = Norm3(out.x.X - ref.X, out.x.Y - ref.Y, out.x.Z - ref.Z);
            // As seen from the Earth-Moon barycentre.
            TPJ2000 rec;
            // IndexOf gives -1 for a date outside the file and ReadRecord refuses that, so such a
            // date ends the test here.
            ASSERT_TRUE(planets.ReadRecord(planets.IndexOf(out.jd), rec));
            const TRectangular emb = TPlanetaryFile::PlanetPositions(rec)[2];
            const double rho = Norm3(ref.X - emb.X, ref.Y - emb.Y, ref.Z - emb.Z);
            worstAU = std::max(worstAU, d);
            // Turns the offset into an angle as seen from the Earth-Moon barycentre; 206264.806 is
            // the number of arc seconds in a radian. An error of 1e-8 AU at a distance of 2 AU
            // comes to about 0.001 arc second.
            worstArcsec = std::max(worstArcsec, d / rho * 206264.806);
            // How far the planets moved the body from its two-body path: the
            // test means something only when that is large.
            TOrbit two{c.el.SMAxis, c.el.OrbEc, c.el.OrbInc, c.el.AscNode, c.el.ArgPer,
                       c.el.PerihelionJD, c.el.OscDate};
            const TRectangular kepler = TwoBody(two, out.jd);
            worstPlanetEffect = std::max(worstPlanetEffect,
                                         Norm3(kepler.X - ref.X, kepler.Y - ref.Y, kepler.Z - ref.Z));
        }
        std::cout << "[ integration ] " << c.name << ": largest difference " << worstAU << " AU, "
                  << worstArcsec << " arcsec from the Earth; planets' effect " << worstPlanetEffect
                  << " AU\n";
        EXPECT_GT(worstPlanetEffect, 1e-4);
        EXPECT_LT(worstArcsec, 0.01);
    }
}

// ----------------------------------------------------------------- failures

TEST(OrbitIntegrator, FailuresAreReportedAndNeverLookLikeSuccess)
{
    const TOrbit eros{1.458, 0.223, 10.8, 304.3, 178.8, 2455950.0, 2455800.5};
    // Returns a copy of the orbit's elements with one change applied, so that each failing case
    // differs from a valid start in a single respect.
    auto with = [&](auto change) {
        TOrbitalElements el = ElementsOf(eros);
        change(el);
        return el;
    };
    // The output counts follow from the dates. From 2456100.5 in steps of 50, three dates fit
    // before the file ends at 2456215.5. In the truncated file 2455820.5 fits, but 2455840.5 lies
    // past its last record at 2455840.25.
    struct Case {
        const char* what;
        TOrbitalElements el;
        double first;
        std::int32_t count;
        double interval;
        std::string file;
        const char* error;
        std::size_t outputs;  // handed out before the failure
    } const cases[] = {
        {"target beyond the end of the file", ElementsOf(eros), 2456100.5, 5, 50, CommonFile(),
         "outside the planetary file", 3},
        {"truncated file", ElementsOf(eros), 2455820.5, 3, 20, TruncatedFile(), "outside the planetary file", 1},
        {"osculation date before the file", with([](auto& e) { e.OscDate = 2455700.5; }), 2455820.5, 1, 1,
         CommonFile(), "outside the planetary file", 0},
        {"parabolic orbit", with([](auto& e) { e.OrbEc = 1.0; }), 2455820.5, 1, 1, CommonFile(),
         "not elliptic", 0},
        {"hyperbolic orbit", with([](auto& e) { e.OrbEc = 1.3; }), 2455820.5, 1, 1, CommonFile(),
         "not elliptic", 0},
        {"no semi-major axis", with([](auto& e) { e.SMAxis = 0; }), 2455820.5, 1, 1, CommonFile(),
         "not elliptic", 0},
        {"element not a number", with([](auto& e) { e.ArgPer = kNaN; }), 2455820.5, 1, 1, CommonFile(),
         "not numbers", 0},
        {"output within three steps of the osculation date",
         ElementsOf({2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5}), 2455802.5, 1, 1, CommonFile(),
         "within three steps", 0},
        {"no output date", ElementsOf(eros), 2455820.5, 0, 1, CommonFile(), "No output", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TRun run = Integrate(c.el, c.first, c.count, c.interval, PlanetMassesJ2000, c.file);
        EXPECT_FALSE(run.ok);
        EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
        // Outputs handed over before the failure stay valid and are counted. The elements returned
        // then still match those of the last output, or the start elements if there was none.
        EXPECT_EQ(run.outputs.size(), c.outputs);
        // The case that starts with a NaN argument of perihelion is exempt, since that value
        // cannot become finite; in the others a failure must not leave NaN or infinity in the
        // elements.
        if (!std::isnan(c.el.ArgPer)) {
            EXPECT_TRUE(AllFinite(run.el));
        }
        // The angles are radians once the run has started.
        EXPECT_DOUBLE_EQ(run.el.OrbInc * kDeg, run.outputs.empty() ? c.el.OrbInc
                                                                   : InDegrees(run.outputs.back().el).OrbInc);
        // Records not reached stay empty but for their date.
        for (std::size_t i = run.outputs.size(); i < std::size_t(std::max(c.count, 0)); ++i)
            EXPECT_EQ(run.positions[i].X, 0) << i;
    }
}

TEST(OrbitIntegrator, TooFewPositionRecordsFail)
{
    TOrbitIntegrator integ;
    integ.SetPJ2000FileName(CommonFile());
    int calls = 0;
    integ.SetOnFindPositions([&](TPositionRec&, TOrbitalElements, double, double, bool, bool, bool, bool,
                                 bool) { ++calls; });
    TOrbitalElements el = ElementsOf({2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5});
    // Two records for three output dates. The handler must not have been called at all, so the
    // size has to be checked before the first output and not when the array runs out.
    std::vector<TPositionRec> positions(2);
    EXPECT_FALSE(integ.DoOrbInt(2455830.5, 3, 1, true, true, 0, el, positions));
    EXPECT_FALSE(integ.LastError().empty());
    EXPECT_EQ(calls, 0);
}

TEST_F(TempDir, MissingFileOrHandlerThrows)
{
    TOrbitIntegrator integ;
    TOrbitalElements el = ElementsOf({2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5});
    // Kept to show that neither exception leaves a trace: the elements must not even have been
    // turned into radians.
    const TOrbitalElements before = el;
    std::vector<TPositionRec> positions(1);
    integ.SetPJ2000FileName(CommonFile());
    try {
        integ.DoOrbInt(2455830.5, 1, 1, true, true, 0, el, positions);
        // Reached only if DoOrbInt returns normally, which would otherwise let the test pass
        // without an exception.
        ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception& ex) {
        EXPECT_EQ(ex.Message(), "Find Positions event handler not assigned");
    }
    // With a handler in place, the missing file is the only cause left for the next call to throw.
    integ.SetOnFindPositions([](TPositionRec&, TOrbitalElements, double, double, bool, bool, bool, bool, bool) {});
    integ.SetPJ2000FileName((dir_ / "PJ2000.DAT").string());
    EXPECT_THROW(integ.DoOrbInt(2455830.5, 1, 1, true, true, 0, el, positions), rtl::EInOutError);
    EXPECT_NE(integ.LastError().find("PJ2000.DAT"), std::string::npos) << integ.LastError();
    EXPECT_EQ(el, before);
}

TEST_F(TempDir, DamagedRecordStopsTheRun)
{
    // Record 400 (JD 2455890.5) carries a wrong date.
    const std::string path = CopyCommon("pj2000.dat", 1701 * 104, 400, 2455000.0);
    const TRun run = Integrate(ElementsOf({2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5}), 2455850.5, 4,
                               20, PlanetMassesJ2000, path);
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.error.find("damaged"), std::string::npos) << run.error;
    // 2455850.5 and 2455870.5 lie three steps before the damaged record.
    EXPECT_EQ(run.outputs.size(), 2u);
}

TEST(OrbitIntegrator, PathIsCutTo255Characters)
{
    TOrbitIntegrator integ;
    integ.SetPJ2000FileName(std::string(300, 'x'));
    EXPECT_EQ(integ.PJ2000FileName(), std::string(255, 'x'));
    // The cut counts characters, not bytes.
    integ.SetPJ2000FileName(std::string(254, 'x') + "\xC3\xA9" + "yy");
    EXPECT_EQ(integ.PJ2000FileName(), std::string(254, 'x') + "\xC3\xA9");
    std::string alphas;
    // Each letter takes two bytes, so the 200 characters fill 400 bytes and must still pass uncut.
    // Doubled to 400 characters, the path is cut to 255 of them, or 510 bytes.
    for (int i = 0; i < 200; ++i) alphas += "\xCE\xB1";
    integ.SetPJ2000FileName(alphas);
    EXPECT_EQ(integ.PJ2000FileName(), alphas);
    integ.SetPJ2000FileName(alphas + alphas);
    EXPECT_EQ(integ.PJ2000FileName(), (alphas + alphas).substr(0, 2 * 255));
}

}  // namespace
}  // namespace vxl
