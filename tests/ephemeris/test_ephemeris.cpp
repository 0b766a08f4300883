// The ephemeris component: construction and assignment, and ComputeEphemeris
// on every road against an independent integration (numerical, with the same
// planetary file's planets, tools/gen_ephemeris_reference.py), with the
// failures that must not pass as results.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <iterator>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/magnitude.h"
#include "astro/ephemeris/orbit_kernels.h"
#include "astro/ephemeris/precession.h"
#include "astro/solarsystem/sun_position.h"
#include "foundation/global_vars.h"
#include "foundation/st_date.h"
#include "platform/ui/dialogs.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

using test::EphemerisFixture;
using test::Num;
using test::ReadFixtureRows;
using test::SeparationArcsec;

// Day numbers of the requests: 2025-05-08, 2025-06-20 and 2025-07-01.
constexpr std::int32_t kDayMay8 = 155356;
// 43 days after 8 May. Its 0h UT is Julian date 2460846.5, the start that most requests below
// build on.
constexpr std::int32_t kDayJun20 = 155399;
constexpr std::int32_t kDayJul1 = 155410;

// The order of the fields is the order of columns 1 to 10 in the fixture rows. LoadAsteroids fills
// them by position, and as they are all doubles a swap would compile without a word.
struct RefPosition {
    double jd, ra, dec, edist, sdist, pa, elong, pabl, pabb, mag;
};

struct RefAsteroid {
    TOrbitalElements elements;
    std::vector<RefPosition> positions;
};

// Rows come in two shapes: "elements" rows carry the name in the second column, position rows in
// the first. Either kind creates the map entry, so their order in the file does not matter.
std::map<std::string, RefAsteroid> LoadAsteroids()
{
    std::map<std::string, RefAsteroid> out;
    for (const auto& row : ReadFixtureRows("ref_asteroids.txt")) {
        if (row[0] == "elements") {
            out[row[1]].elements = test::ElementsOfRow(row);
        } else {
            out[row[0]].positions.push_back({Num(row[1]), Num(row[2]), Num(row[3]), Num(row[4]),
                                             Num(row[5]), Num(row[6]), Num(row[7]), Num(row[8]),
                                             Num(row[9]), Num(row[10])});
        }
    }
    return out;
}

// Finds the reference within 1e-6 day, about 0.09 s, since the dates were reached by different
// arithmetic. The pointer leads into the given asteroid's vector; null means that the fixture
// lacks the date.
const RefPosition* FindRef(const RefAsteroid& ast, double jd)
{
    for (const RefPosition& p : ast.positions)
        if (std::fabs(p.jd - jd) < 1e-6) return &p;
    return nullptr;
}

// Builds a request: ut is in seconds of the day, interval in days or, with inDays false, in hours.
// Request(kDayJun20, 12600, 3, 0.25, true) asks for 03:30, 09:30 and 15:30 UT on 20 June. Index 0
// leads to the integrating roads, index 1 to the two-body kernels.
TEphData Request(std::int32_t day, std::int32_t ut, std::int16_t count, double interval, bool inDays,
                 std::int16_t index = 0)
{
    TEphData r;
    r.EphDate = day;
    r.EphUT = ut;
    r.EphPos = count;
    r.EphIndex = index;
    r.EphInt = interval;
    r.EphDays = inDays;
    r.EphAMag = true;
    return r;
}

class EphemerisRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        eph->SetPJ2000FileName(EphemerisFixture("ref_pj2000_2025.dat"));
        // Tests that need a site turn this off themselves; the main reference places are
        // geocentric.
        eph->SetGeocentricPositions(true);
        // Messages are collected instead of shown, so a test can also assert that a failure stayed
        // silent.
        eph->OnMessage = [this](const std::string& text) { shown.push_back(text); };
    }

    // Elements are set afresh for each computation because the integrating roads replace them with
    // elements of another date. Calling ComputeEphemeris twice without this would start the second
    // run from the result of the first.
    bool Compute(const TOrbitalElements& el, const TEphData& req)
    {
        eph->SetElements(el);
        eph->SetEphemerisData(req);
        return eph->ComputeEphemeris();
    }

    ui::TOwned<TEphemeris> eph;
    std::vector<std::string> shown;
    // The test framework builds a new fixture for each test, so a test may change this map without
    // touching the others.
    std::map<std::string, RefAsteroid> asteroids = LoadAsteroids();
};

// ------------------------------------------------------------ the component

TEST(EphemerisComponent, NewComponentDefaults)
{
    // The default path is built from this global when the component is constructed. It can
    // therefore be restored at once, and the checks below still see the name made from the
    // temporary folder.
    const std::string saved = VXLCommonDir;
    VXLCommonDir = "/opt/vxl/Common/";
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.125);
    VXLCommonDir = saved;
    EXPECT_EQ(eph->TTOffset(), 33.0);
    EXPECT_FALSE(eph->ElementsLoaded());
    EXPECT_TRUE(eph->Positions().empty());
    EXPECT_EQ(eph->UTDays(), 0.125);
    EXPECT_EQ(eph->PJ2000FileName(), "/opt/vxl/Common/PJ2000.DAT");
    EXPECT_EQ(eph->OrbitIntegrator().PJ2000FileName(), "/opt/vxl/Common/PJ2000.DAT");
    EXPECT_EQ(eph->OrbitMethod(), TOrbitMethod::omEllipticalIntegrated);
    EXPECT_FALSE(eph->GeocentricPositions());
    EXPECT_EQ(eph->Latitude(), 0.0);
    EXPECT_EQ(eph->Longitude(), 0.0);
    EXPECT_EQ(eph->Elevation(), 0);
}

TEST(EphemerisComponent, PlanetaryFileNameReachesTheIntegrator)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    eph->SetPJ2000FileName("/data/pj2000.dat");
    EXPECT_EQ(eph->OrbitIntegrator().PJ2000FileName(), "/data/pj2000.dat");
    // The name is 301 characters long. The component keeps it whole, while the integrator holds
    // its first 255, so beyond that length the two names differ.
    const std::string longName = "/" + std::string(300, 'x');
    eph->SetPJ2000FileName(longName);
    EXPECT_EQ(eph->PJ2000FileName(), longName);
    EXPECT_EQ(eph->OrbitIntegrator().PJ2000FileName(), longName.substr(0, 255));
}

TEST(EphemerisComponent, AssignCopiesSettingsButNotPositionsOrUTDays)
{
    auto src = ui::MakeOwned<TEphemeris>(nullptr, 0.5);
    auto dst = ui::MakeOwned<TEphemeris>(nullptr, -0.25);
    TOrbitalElements el;
    el.SMAxis = 2.5;
    src->SetElements(el);
    src->SetElementsLoaded(true);
    src->SetLatitude(-31.5);
    src->SetLongitude(115.8);
    src->SetElevation(420);
    src->SetGeocentricPositions(true);
    src->SetOrbitMethod(TOrbitMethod::omHyperbolic);
    src->SetPJ2000FileName("/x/PJ2000.DAT");
    src->SetTTOffset(69.2);
    TEphData req;
    req.EphPos = 7;
    src->SetEphemerisData(req);
    // Source and target get position lists of different lengths, 4 and 2, so the size after Assign
    // tells whose list it is.
    src->SetPositions(std::vector<TPositionRec>(4));
    // The short-arc orbit's working state.
    TOrbitalElements work;
    work.SMAxis = 1.25;
    work.OrbEc = 0.3;
    src->SetWorkElements(work);
    TVaisalaBox box;
    box.LoRA = 10.5;
    box.PHiDC = -4.25;
    src->SetVaisalaBox(box);
    TVaisalaElementsArray velems{};
    velems[9].OrbInc = 12.5;
    src->SetVaisalaElems(velems);
    TVaisalaPositionsArray vpos{};
    vpos[0] = TVaisalaPos{1.5, -2.5, 2460000.5};
    src->SetVaisalaPos(vpos);
    TAstEphData ast;
    ast.AstNum = 433;
    // Set in the source only; the target must still hold 0 after Assign.
    src->SetAstEphData(ast);
    dst->SetPositions(std::vector<TPositionRec>(2));

    dst->Assign(*src);
    EXPECT_EQ(dst->Elements(), el);
    EXPECT_TRUE(dst->ElementsLoaded());
    EXPECT_EQ(dst->Latitude(), -31.5);
    EXPECT_EQ(dst->Longitude(), 115.8);
    EXPECT_EQ(dst->Elevation(), 420);
    EXPECT_TRUE(dst->GeocentricPositions());
    EXPECT_EQ(dst->OrbitMethod(), TOrbitMethod::omHyperbolic);
    EXPECT_EQ(dst->OrbitIntegrator().PJ2000FileName(), "/x/PJ2000.DAT");
    EXPECT_EQ(dst->TTOffset(), 69.2);
    EXPECT_EQ(dst->EphemerisData(), req);
    EXPECT_EQ(dst->WorkElements(), work);
    EXPECT_EQ(dst->VaisalaBox(), box);
    EXPECT_EQ(dst->VaisalaElems(), velems);
    EXPECT_EQ(dst->VaisalaPos(), vpos);
    // These three are what Assign leaves alone: the target's own positions, its UTDays and its
    // AstEphData.
    EXPECT_EQ(dst->Positions().size(), 2u);
    EXPECT_EQ(dst->UTDays(), -0.25);
    EXPECT_EQ(dst->AstEphData().AstNum, 0);

    // Despite the 5 passed in, the list is empty afterwards; the two positions held until now are
    // dropped.
    dst->SETPOSITIONSARRAY(5);
    EXPECT_TRUE(dst->Positions().empty());
}

// ---------------------------------------------------- against the reference

struct RoadCase {
    const char* name;
    TEphData request;
};

TEST_F(EphemerisRun, RealAsteroidsMatchAnIndependentIntegration)
{
    // The cases reach different roads through the same call: quarter-day steps, whole days at 0h
    // UT, dates close to the start of the integration, and a whole-day interval that starts at
    // 03:30 UT.
    const RoadCase roads[] = {
        {"import road", Request(kDayJun20, 12600, 3, 0.25, true)},
        {"whole days", Request(kDayJul1, 0, 3, 2, true)},
        {"near the osculation date", Request(kDayMay8, 0, 2, 1, true)},
        {"whole days from 03:30 UT", Request(kDayJun20, 12600, 1, 1, true)},
    };
    // The worst values are gathered for the report only and decide nothing; the limits are in the
    // checks inside the loop.
    double worstPlace = 0, worstDist = 0, worstPA = 0, worstPAB = 0, worstMag = 0;
    for (const char* name : {"Ceres", "Eros", "Retro"}) {
        const RefAsteroid& ast = asteroids.at(name);
        for (const RoadCase& road : roads) {
            SCOPED_TRACE(std::string(name) + ", " + road.name);
            ASSERT_TRUE(Compute(ast.elements, road.request)) << eph->LastError();
            EXPECT_TRUE(eph->LastError().empty());
            ASSERT_EQ(eph->Positions().size(), std::size_t(road.request.EphPos));
            for (const TPositionRec& p : eph->Positions()) {
                const RefPosition* ref = FindRef(ast, p.JD);
                // A date missing from the fixture stops the test here; skipping it would let
                // positions pass unchecked.
                ASSERT_NE(ref, nullptr) << p.JD;
                // RA and declination are judged together as one separation on the sky, so a single
                // limit in arcseconds covers both.
                const double place = SeparationArcsec(p.RA20, p.DC20, ref->ra, ref->dec);
                worstPlace = std::max(worstPlace, place);
                worstDist = std::max({worstDist, std::fabs(p.EDist - ref->edist), std::fabs(p.SDist - ref->sdist)});
                worstPA = std::max({worstPA, std::fabs(p.PA - ref->pa), std::fabs(p.Elong - ref->elong)});
                const double pab = SeparationArcsec(p.PABLong, p.PABLat, ref->pabl, ref->pabb);
                worstPAB = std::max(worstPAB, pab);
                worstMag = std::max(worstMag, std::fabs(p.Mag - ref->mag));
                // The integrations agree to about 0.4" in place, 0.2" in the
                // bisector, 1" in the angles and a few 1e-6 in magnitude; a
                // frame or epoch slip (an obliquity of date, a light-time
                // shift) is larger than these bounds.
                EXPECT_LT(place, 1.0);
                EXPECT_NEAR(p.EDist, ref->edist, 1e-5);
                EXPECT_NEAR(p.SDist, ref->sdist, 1e-5);
                EXPECT_NEAR(p.PA, ref->pa, 5e-4);
                EXPECT_NEAR(p.Elong, ref->elong, 5e-4);
                EXPECT_LT(pab, 1.0);
                EXPECT_NEAR(p.Mag, ref->mag, 1e-4);
            }
        }
    }
    // These go into the test framework's result report, where a slow loss of accuracy can be seen
    // before a limit is reached. The angle entry covers both PA and Elong, the distance entry both
    // distances.
    RecordProperty("worst_place_arcsec", std::to_string(worstPlace));
    RecordProperty("worst_distance_au", std::to_string(worstDist));
    RecordProperty("worst_angle_deg", std::to_string(worstPA));
    RecordProperty("worst_pab_arcsec", std::to_string(worstPAB));
    RecordProperty("worst_mag", std::to_string(worstMag));
}

// The derived fields of the same positions against ERFA
// (tools/gen_position_fields_reference.py): the Earth of epv00, the J2000
// ecliptic, the Moon of moon98 and the galactic frame of icrs2g. Bounds: the
// place agrees to 0.4", the Sun theory to 2", the Moon theory to about 10".
TEST_F(EphemerisRun, DerivedFieldsMatchERFA)
{
    struct RefFields {
        double ethLong, ethLat, hLong, hLat, moonElong, moonPhase, galLong, galLat;
    };
    // The inner key is a Julian date held as a double, so it is not looked up directly; the loop
    // below searches it with a tolerance instead.
    std::map<std::string, std::map<double, RefFields>> ref;
    for (const auto& row : ReadFixtureRows("ref_position_fields.txt"))
        ref[row[0]][Num(row[1])] = {Num(row[2]), Num(row[3]), Num(row[4]), Num(row[5]),
                                    Num(row[6]), Num(row[7]), Num(row[8]), Num(row[9])};
    constexpr double arcsec = 1.0 / 3600.0;
    for (const char* name : {"Ceres", "Eros", "Retro"}) {
        for (const TEphData& req : {Request(kDayJun20, 12600, 3, 0.25, true), Request(kDayJul1, 0, 3, 2, true)}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(Compute(asteroids.at(name).elements, req)) << eph->LastError();
            for (const TPositionRec& p : eph->Positions()) {
                const RefFields* r = nullptr;
                for (const auto& [jd, fields] : ref[name])
                    if (std::fabs(jd - p.JD) < 1e-6) r = &fields;
                ASSERT_NE(r, nullptr) << p.JD;
                EXPECT_LT(SeparationArcsec(p.EthLong, p.EthLat, r->ethLong, r->ethLat), 2.0) << p.JD;
                EXPECT_LT(SeparationArcsec(p.HLong, p.HLat, r->hLong, r->hLat), 1.0) << p.JD;
                EXPECT_LT(SeparationArcsec(p.GalLong, p.GalLat, r->galLong, r->galLat), 1.0) << p.JD;
                // The limit is 20 arcseconds, or about 0.0056 degrees, twice the error expected of
                // the Moon theory.
                EXPECT_NEAR(p.MoonElong, r->moonElong, 20 * arcsec) << p.JD;
                EXPECT_NEAR(p.MoonPhase, r->moonPhase, 1e-4) << p.JD;
            }
        }
    }
}

TEST_F(EphemerisRun, ImportRoadFillsEveryFieldTheImporterReads)
{
    const RefAsteroid& ceres = asteroids.at("Ceres");
    ASSERT_TRUE(Compute(ceres.elements, Request(kDayJun20, 12600, 3, 0.25, true)));
    const auto& pos = eph->Positions();
    ASSERT_EQ(pos.size(), 3u);
    // 12600 s is 0.1458333 day, so the first date is 2460846.6458333 and the others follow at
    // quarter days.
    const double start = DayNumberToAJD(kDayJun20) + 12600 / 86400.0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pos[i].JD, start + 0.25 * i, 1e-9);
        // Derived places were filled from the place itself.
        double ra = pos[i].RA20, dec = pos[i].DC20;
        // The precession routines change their arguments in place, hence the local copies and the
        // fresh copy before the B1950 step.
        PrecessJ2000ToDate(pos[i].JD, ra, dec);
        EXPECT_NEAR(pos[i].RAOD, ra, 1e-9);
        EXPECT_NEAR(pos[i].DCOD, dec, 1e-9);
        ra = pos[i].RA20, dec = pos[i].DC20;
        PrecessJ2000ToB1950(ra, dec);
        EXPECT_NEAR(pos[i].RA50, ra, 1e-9);
        // Only shown to be filled here; the values themselves are compared in
        // DerivedFieldsMatchERFA.
        EXPECT_NE(double{pos[i].GalLong}, 0.0);
        EXPECT_NE(double{pos[i].MoonElong}, 0.0);
    }
    // The elements now osculate at 0h UT of the session date, angles in
    // degrees: those of an independent integration of the same equations
    // from the same start (tools/gen_osculating_reference.py). Over these 46
    // days the planets turn the perihelion by -0.0265 degrees; the
    // tolerances are what the integrator reaches.
    const TOrbitalElements& el = eph->Elements();
    EXPECT_EQ(double{el.OscDate}, DayNumberToAJD(kDayJun20));
    EXPECT_NEAR(el.OrbInc, 10.588008035, 1e-5);
    EXPECT_NEAR(el.AscNode, 80.249918059, 1e-5);
    EXPECT_NEAR(el.ArgPer, 73.263496092, 1e-3);
    EXPECT_NEAR(el.OrbEc, 0.079601780, 1e-6);
    EXPECT_NEAR(el.SMAxis, 2.765679365, 1e-5);
    EXPECT_TRUE(shown.empty());
}

TEST_F(EphemerisRun, TopocentricPlacesAndHorizonFromTheSite)
{
    const RefAsteroid& eros = asteroids.at("Eros");
    const TEphData req = Request(kDayJun20, 12600, 3, 0.25, true);
    ASSERT_TRUE(Compute(eros.elements, req));
    // A copy, not a reference: the next Compute replaces the component's positions.
    const auto geocentric = eph->Positions();

    eph->SetGeocentricPositions(false);
    eph->SetLatitude(32.9);
    eph->SetLongitude(-105.5);
    eph->SetElevation(2200);
    ASSERT_TRUE(Compute(eros.elements, req));
    for (std::size_t i = 0; i < 3; ++i) {
        const TPositionRec& p = eph->Positions()[i];
        // The displacement is at most the horizontal parallax 8.794"/EDist.
        const double shift = SeparationArcsec(p.RA20, p.DC20, geocentric[i].RA20, geocentric[i].DC20);
        // The lower limit proves that the site was used at all. The upper one follows from the
        // distance: at 1.9 AU it is 8.794 / 1.9, about 4.6 arcseconds.
        EXPECT_GT(shift, 0.1);
        EXPECT_LE(shift, 8.794 / double{p.EDist} + 1e-6);
        // The site shifts the direction only; the distance stays the geocentric one, to the bit.
        EXPECT_EQ(double{p.EDist}, double{geocentric[i].EDist});
        double alt = 0, az = 0;
        // Altitude and azimuth must come from the place already shifted to the site, so the
        // displaced RA20 and DC20 go in.
        HorizonCoordinates(p.JD, p.RA20, p.DC20, 32.9, -105.5, alt, az);
        EXPECT_NEAR(p.Alt, alt, 1e-9);
        EXPECT_NEAR(p.Az, az, 1e-9);
    }
}

// A component that computes request after request (the sessions of an
// import) gives the bits a fresh component gives each request: the same
// night at other hours, another night, other elements, other masses, and
// after its integrator ran on its own.
TEST_F(EphemerisRun, RequestAfterRequestGivesTheBitsOfAFreshComponent)
{
    const RefAsteroid& eros = asteroids.at("Eros");
    const RefAsteroid& ceres = asteroids.at("Ceres");
    TOrbitalElements nudged = eros.elements;
    // A change this small must still count as other elements. Work kept from the previous request
    // and matched with a tolerance would be wrongly used again.
    nudged.MeanAnom += 1e-9;
    std::array<double, PJ2000Bodies> lighter = eph->OrbitIntegrator().PlanetMasses();
    lighter[4] *= 0.5;
    // The flags say what happens before the request: lighter sets the changed masses, ownRun lets
    // the integrator work alone on an unrelated date.
    struct Step {
        const TOrbitalElements* elements;
        std::int32_t day, ut;
        bool lighter = false, ownRun = false;
    };
    // The order is part of the test, as each step meets what the one before left behind: a plain
    // repeat, a later hour, the next night, a return to the first night, then new elements and
    // masses. No step puts the masses back, so lighter stays true from its first use to the end.
    const Step steps[] = {
        {&eros.elements, kDayJun20, 3600},  {&eros.elements, kDayJun20, 3600},  {&eros.elements, kDayJun20, 7300},
        {&eros.elements, kDayJun20 + 1, 60}, {&eros.elements, kDayJun20, 86000}, {&nudged, kDayJun20, 86000},
        {&ceres.elements, kDayJun20, 86000}, {&ceres.elements, kDayJun20, 100, true},
        {&ceres.elements, kDayJun20, 200, true}, {&ceres.elements, kDayJun20, 200, true, true},
    };
    for (const Step& st : steps) {
        const TEphData req = Request(st.day, st.ut, 3, 0.25, true);
        if (st.lighter) eph->OrbitIntegrator().SetPlanetMasses(lighter);
        if (st.ownRun) {
            // The integrator works on copies of its own, so the elements used for the comparison
            // stay as they were.
            TOrbitalElements el = ceres.elements;
            std::vector<TPositionRec> out(1);
            eph->OrbitIntegrator().DoOrbInt(DayNumberToAJD(st.day) + 30, 1, 1.0, true, true, 0, el, out);
        }
        ASSERT_TRUE(Compute(*st.elements, req)) << eph->LastError();
        // The yardstick is a component with no past, set up like the fixture's and given the same
        // masses and request.
        auto fresh = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        fresh->SetPJ2000FileName(EphemerisFixture("ref_pj2000_2025.dat"));
        fresh->SetGeocentricPositions(true);
        if (st.lighter) fresh->OrbitIntegrator().SetPlanetMasses(lighter);
        fresh->SetElements(*st.elements);
        fresh->SetEphemerisData(req);
        ASSERT_TRUE(fresh->ComputeEphemeris()) << fresh->LastError();
        // The sizes must agree before the bytes are compared, as the length below is taken from
        // the fresh component.
        ASSERT_EQ(eph->Positions().size(), fresh->Positions().size());
        // Bytes are compared instead of values, so even 0.0 against -0.0 counts as a difference.
        // The elements left behind are held to the same rule, because the next user of the
        // component sees them too.
        EXPECT_EQ(std::memcmp(eph->Positions().data(), fresh->Positions().data(),
                              sizeof(TPositionRec) * fresh->Positions().size()),
                  0)
            << st.day << " " << st.ut;
        EXPECT_EQ(std::memcmp(&eph->Elements(), &fresh->Elements(), sizeof(TOrbitalElements)), 0)
            << st.day << " " << st.ut;
        // The step count must agree as well: what earlier requests left must not change how much
        // integration is reported.
        EXPECT_EQ(eph->OrbitIntegrator().StepsTaken(), fresh->OrbitIntegrator().StepsTaken());
    }
}

// The topocentric places of the computation against ERFA
// (tools/gen_position_fields_reference.py): the geocentric places agree to
// 0.4"; the site displaces these objects (1.9 AU away or more) by up to 5",
// so a site taken on the wrong side of Greenwich or of the equator shows.
TEST_F(EphemerisRun, TopocentricPlacesMatchERFA)
{
    struct Site {
        double latitude, longitude;
        std::int32_t elevation;
    };
    struct RefTopo {
        std::string name;
        double jd;
        Site site;
        double ra, dec;
    };
    std::vector<RefTopo> ref;
    for (const auto& row : ReadFixtureRows("ref_position_topocentric.txt"))
        ref.push_back({row[0], Num(row[1]), {Num(row[2]), Num(row[3]), std::int32_t(Num(row[4]))},
                       Num(row[5]), Num(row[6])});
    eph->SetGeocentricPositions(false);
    // One site lies north and west, the other south and east, so a wrong sign in either coordinate
    // moves the place.
    for (const Site& site : {Site{32.9, -105.5, 2200}, Site{-31.5, 115.8, 420}}) {
        eph->SetLatitude(site.latitude);
        eph->SetLongitude(site.longitude);
        eph->SetElevation(site.elevation);
        for (const char* name : {"Ceres", "Eros", "Retro"}) {
            for (const TEphData& req : {Request(kDayJun20, 12600, 3, 0.25, true), Request(kDayJul1, 0, 3, 2, true)}) {
                SCOPED_TRACE(std::string(name) + " at latitude " + std::to_string(site.latitude));
                ASSERT_TRUE(Compute(asteroids.at(name).elements, req)) << eph->LastError();
                for (const TPositionRec& p : eph->Positions()) {
                    const RefTopo* r = nullptr;
                    // Latitude alone tells the two sites apart and is compared exactly. A further
                    // site at one of these latitudes would need its longitude compared as well.
                    for (const RefTopo& t : ref)
                        if (t.name == name && std::fabs(t.jd - p.JD) < 1e-6 && t.site.latitude == site.latitude)
                            r = &t;
                    ASSERT_NE(r, nullptr) << p.JD;
                    EXPECT_LT(SeparationArcsec(p.RA20, p.DC20, r->ra, r->dec), 1.0) << p.JD;
                }
            }
        }
    }
}

TEST_F(EphemerisRun, StepsInHoursAndDaysThatAreNotWhole)
{
    const RefAsteroid& ceres = asteroids.at("Ceres");
    ASSERT_TRUE(Compute(ceres.elements, Request(kDayJun20, 0, 4, 1, false)));
    ASSERT_EQ(eph->Positions().size(), 4u);
    const double jd0 = DayNumberToAJD(kDayJun20);
    // An hour is the rounded constant 0.0416667 day, not 1/24. After three steps the two differ by
    // 1e-7 day, a hundred times the tolerance, so the check holds the road to that constant.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(eph->Positions()[i].JD, jd0 + i * 0.0416667, 1e-9);

    ASSERT_TRUE(Compute(ceres.elements, Request(kDayJun20, 0, 3, 2.5, true)));
    // 2.5 days is no whole number of days, so this request takes the stepping road as well; its
    // third date lies 5 days after the start.
    EXPECT_NEAR(eph->Positions()[2].JD, jd0 + 5.0, 1e-9);
    // The stepping road leaves the elements at 0h UT of the start date; the
    // whole-day road at the last date.
    EXPECT_EQ(double{eph->Elements().OscDate}, jd0);
    ASSERT_TRUE(Compute(ceres.elements, Request(kDayJun20, 0, 3, 2, true)));
    // Three dates two days apart end four days after the start, and there the elements stay.
    EXPECT_EQ(double{eph->Elements().OscDate}, jd0 + 4.0);
}

TEST_F(EphemerisRun, NoPositionsRequested)
{
    // A count of 0 is a valid request: it succeeds with an empty list.
    ASSERT_TRUE(Compute(asteroids.at("Ceres").elements, Request(kDayJun20, 0, 0, 1, true)));
    EXPECT_TRUE(eph->Positions().empty());
}

// ------------------------------------------------------------ failures

TEST_F(EphemerisRun, DatesOutsideThePlanetaryFileFail)
{
    const RefAsteroid& ceres = asteroids.at("Ceres");
    // 2025-12-01, beyond the end of the file (2025-08-03).
    const std::int32_t dec1 = kDayJul1 + 153;
    TOrbitalElements late = ceres.elements;
    // 17 January 2026. The requested dates are inside the file this time, but the integration
    // would have to start outside it.
    late.OscDate = DayNumberToAJD(kDayJul1 + 200);
    const RoadCase cases[] = {
        {"import road", Request(dec1, 12600, 3, 0.25, true)},
        {"whole days", Request(dec1, 0, 3, 1, true)},
        {"hours", Request(dec1, 0, 3, 6, false)},
    };
    // Each road must report the failure, leave no positions from dates it did reach, and keep the
    // elements it was given.
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Compute(ceres.elements, c.request));
        EXPECT_TRUE(eph->Positions().empty());
        EXPECT_NE(eph->LastError().find("Orbit integration failed"), std::string::npos) << eph->LastError();
        EXPECT_EQ(eph->Elements(), ceres.elements);  // untouched on failure
    }
    // Osculation date outside the file, dates inside.
    EXPECT_FALSE(Compute(late, Request(kDayJun20, 0, 3, 0.25, true)));
    EXPECT_TRUE(eph->Positions().empty());
    // These failures are told through LastError alone; a message is reserved for a file that
    // cannot be used at all.
    EXPECT_TRUE(shown.empty());
}

TEST_F(EphemerisRun, MissingPlanetaryFileIsShownOncePerPath)
{
    const std::string missing = std::string(VXL_BINARY_DIR) + "/no-such-dir/PJ2000.DAT";
    eph->SetPJ2000FileName(missing);
    const TOrbitalElements el = asteroids.at("Ceres").elements;
    // Two equal failures give one message but fail both times, so a long import does not ask again
    // for each session.
    EXPECT_FALSE(Compute(el, Request(kDayJun20, 0, 3, 0.25, true)));
    EXPECT_FALSE(Compute(el, Request(kDayJun20, 0, 3, 0.25, true)));
    EXPECT_TRUE(eph->Positions().empty());
    EXPECT_EQ(eph->LastError(), "Can't find planetary tables in: " + missing);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can't find planetary tables in:\r\r" + missing +
                            "\r\rInsert VXL CD or change configuration");

    // Found again (the name whatever its case), then lost again: shown again.
    eph->SetPJ2000FileName(EphemerisFixture("REF_PJ2000_2025.DAT"));
    // A success with another file ends the silence for the missing path. The name is given in
    // capitals to show that its case is ignored.
    EXPECT_TRUE(Compute(el, Request(kDayJun20, 0, 3, 0.25, true))) << eph->LastError();
    eph->SetPJ2000FileName(missing);
    EXPECT_FALSE(Compute(el, Request(kDayJun20, 0, 3, 0.25, true)));
    EXPECT_EQ(shown.size(), 2u);
}

// The file is looked at again for every request: removed, put back,
// replaced by one that is no planetary file, or cut short under the same
// name, each is noticed by the next request on either road.
TEST_F(EphemerisRun, PlanetaryFileChangedBetweenRequestsIsNoticed)
{
    namespace fs = std::filesystem;
    // The process number in the name keeps test runs at the same time from sharing a folder.
    const fs::path dir = fs::temp_directory_path() /
                         ("vxl_ephemeris_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Removes the folder when the test ends, also when a fatal assertion or an exception leaves it
    // early.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() { fs::remove_all(dir); }
    } const cleanup{dir};
    const fs::path file = dir / "PJ2000.DAT";
    const fs::path common = EphemerisFixture("ref_pj2000_2025.dat");

    // Comet elements for the kernel road, which expects a nearly open orbit; on that road SMAxis
    // holds the perihelion distance.
    TOrbitalElements comet;
    comet.H = 8.0;
    comet.G = 4.0;
    comet.ArgPer = 150.0;
    comet.AscNode = 60.0;
    comet.OrbInc = 120.0;
    comet.OrbEc = 0.95;
    comet.SMAxis = 1.2;
    comet.PerihelionJD = 2460870.3;
    comet.OscDate = 2460860.5;
    const TOrbitalElements& eros = asteroids.at("Eros").elements;
    const TEphData kernel = Request(kDayJun20, 3600, 3, 1, true, 1);
    const TEphData import = Request(kDayJun20, 12600, 3, 0.25, true);

    // Replaced through a new file renamed over it: first bytes as given.
    const auto replace = [&](std::size_t records, bool damaged) {
        std::ifstream in(common, std::ios::binary);
        std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A record is counted as 104 bytes, and the smaller size wins: 4 records give 416 bytes,
        // while 1 << 30 records means the whole file.
        data.resize(std::min(records * 104, data.size()));
        if (damaged) std::memset(data.data(), 0xff, 8);  // the first date is no number
        const fs::path next = dir / "next";
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the rename puts the file in place.
        std::ofstream(next, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        fs::rename(next, file);
    };
    const std::string missing = "Can't find planetary tables in: " + file.string();
    const std::string outside = "Orbit integration failed";
    struct Step {
        const char* what;
        std::function<void()> change;
        // The expected text is the start of LastError, one for each road, as the two depend on the
        // file to a different extent.
        std::string kernelError, importError;  // empty: computed
    } const steps[] = {
        {"copied", [&] { fs::copy_file(common, file); }, "", ""},
        {"same file again", [] {}, "", ""},
        {"removed", [&] { fs::remove(file); }, missing, missing},
        {"put back", [&] { fs::copy_file(common, file); }, "", ""},
        {"no planetary file, same size", [&] { replace(1u << 30, true); }, missing, missing},
        {"whole again", [&] { replace(1u << 30, false); }, "", ""},
        {"cut to a day", [&] { replace(4, false); }, "", outside},
    };
    eph->SetPJ2000FileName(file.string());
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.change();
        // Both roads run after each change on the same component, so a state kept by one of them
        // would show in the other.
        for (const bool onKernel : {true, false}) {
            const std::string& error = onKernel ? st.kernelError : st.importError;
            const bool ok = onKernel ? Compute(comet, kernel) : Compute(eros, import);
            EXPECT_EQ(ok, error.empty()) << eph->LastError();
            if (error.empty()) {
                EXPECT_EQ(eph->Positions().size(), 3u);
            } else {
                EXPECT_EQ(eph->LastError().substr(0, error.size()), error);
                EXPECT_TRUE(eph->Positions().empty());
            }
        }
    }
}

TEST_F(EphemerisRun, InvalidRequestsAndElementsFail)
{
    const TOrbitalElements ceres = asteroids.at("Ceres").elements;
    TOrbitalElements noAxis = ceres;
    noAxis.SMAxis = 0;
    // This date is a noon, half a day from 0h UT.
    noAxis.OscDate = 2460800.0;  // must be moved to 0h UT: needs the mean motion
    TOrbitalElements notFinite = ceres;
    notFinite.OrbEc = std::nan("");
    TOrbitalElements openOrbit = ceres;
    openOrbit.OrbEc = 1.2;
    struct Case {
        const char* what;
        TOrbitalElements el;
        TEphData req;
    };
    // Each case spoils one input. The largest valid second of a day is 86399, so 86400 must be
    // refused and not carried over into the next day.
    const Case cases[] = {
        {"semi-major axis 0", noAxis, Request(kDayJun20, 0, 3, 0.25, true)},
        {"eccentricity NaN", notFinite, Request(kDayJun20, 0, 3, 0.25, true)},
        {"open orbit on the elliptic road", openOrbit, Request(kDayJun20, 0, 3, 0.25, true)},
        {"day number -1", ceres, Request(-1, 0, 3, 0.25, true)},
        {"seconds 86400", ceres, Request(kDayJun20, 86400, 3, 0.25, true)},
        {"interval NaN", ceres, Request(kDayJun20, 0, 3, std::nan(""), true)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Compute(c.el, c.req)) << c.what;
        // A refused request also clears the positions, so results of an earlier request cannot be
        // taken for its own.
        EXPECT_TRUE(eph->Positions().empty()) << c.what;
        EXPECT_FALSE(eph->LastError().empty()) << c.what;
    }
}

// A request whose positions cannot be placed fails with the reason; it
// leaves nothing behind, so the next requests on the same component succeed
// on either road.
TEST_F(EphemerisRun, APlaceFaultSpoilsNoLaterRequest)
{
    const TOrbitalElements ceres = asteroids.at("Ceres").elements;
    // Steps of 100000 days back in time go past the start of the Sun
    // theory: the third position cannot be placed.
    EXPECT_FALSE(Compute(ceres, Request(kDayJun20, 0, 3, -2.4e6, false)));
    // The interval is in hours: -2.4e6 of them are about 100000 days, so the third date falls in
    // the fifteenth century. One position that cannot be placed fails the whole request, including
    // the two before it.
    EXPECT_EQ(eph->LastError(), "Position: Date outside the range of the Sun theory");
    EXPECT_TRUE(eph->Positions().empty());
    for (const RoadCase& c : {RoadCase{"hours", Request(kDayJun20, 0, 3, 6, false)},
                              RoadCase{"whole days", Request(kDayJun20, 0, 3, 1, true)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Compute(ceres, c.request)) << eph->LastError();
        // The reason of the earlier failure must be gone, or a caller that reads LastError would
        // take a good result for a bad one.
        EXPECT_EQ(eph->LastError(), "");
        EXPECT_EQ(eph->Positions().size(), 3u);
    }
}

// ------------------------------------------------ the two-body kernel road

TEST_F(EphemerisRun, KernelRoadByEccentricity)
{
    TOrbitalElements el;
    el.H = 8.0;
    el.G = 4.0;
    el.ArgPer = 150.0;
    el.AscNode = 60.0;
    el.OrbInc = 120.0;  // retrograde
    el.SMAxis = 1.2;    // perihelion distance
    el.PerihelionJD = 2460870.3;
    el.OscDate = 2460860.5;
    TEphData req = Request(kDayJun20, 3600, 3, 1, true, 1);
    // Selects the comet magnitude law, H + 5 log EDist + 2.5 G log SDist. With H = 8 and G = 4 the
    // last factor is 10, as checked below.
    req.EphAMag = false;
    eph->SetLatitude(32.9);
    eph->SetLongitude(-105.5);

    // One value on each side of 1 and 1 itself, so each of the three kernels is chosen once.
    for (double e : {0.95, 1.0, 1.3}) {
        SCOPED_TRACE(e);
        el.OrbEc = e;
        ASSERT_TRUE(Compute(el, req)) << eph->LastError();
        ASSERT_EQ(eph->Positions().size(), 3u);
        EXPECT_EQ(eph->Elements(), el);  // not replaced on this road
        for (const TPositionRec& p : eph->Positions()) {
            // The kernel is called directly on an empty record. Equality to the bit then shows
            // that the road added nothing to the place, although a site is set.
            TPositionRec k;
            k.JD = p.JD;
            ASSERT_TRUE(e < 1 ? NearParabolicPositions(k, el, p.JD)
                              : e == 1 ? ParabolicPositions(k, el, p.JD)
                                       : HyperbolicPositions(k, el, p.JD));
            EXPECT_EQ(double{p.RA20}, double{k.RA20});  // no topocentric step on this road
            EXPECT_EQ(double{p.DC20}, double{k.DC20});
            EXPECT_NEAR(p.Mag, 8.0 + 5 * std::log10(p.EDist) + 10 * std::log10(p.SDist), 1e-9);
            EXPECT_GT(double{p.PA}, 0.0);
            EXPECT_TRUE(std::isfinite(p.RAOD) && std::isfinite(p.Alt) && std::isfinite(p.RA50));

            // The rest of the record is each step's own result, to the bit,
            // however the road orders or shares the work.
            double ra = p.RA20, dec = p.DC20;
            PrecessJ2000ToB1950(ra, dec);
            EXPECT_EQ(double{p.RA50}, ra);
            EXPECT_EQ(double{p.DC50}, dec);
            ra = p.RA20, dec = p.DC20;
            PrecessJ2000ToDate(p.JD, ra, dec);
            EXPECT_EQ(double{p.RAOD}, ra);
            EXPECT_EQ(double{p.DCOD}, dec);
            double alt = 0, az = 0;
            HorizonCoordinates(p.JD, p.RA20, p.DC20, 32.9, -105.5, alt, az);
            EXPECT_EQ(double{p.Alt}, alt);
            EXPECT_EQ(double{p.Az}, az);
            // Only the date and the two distances are copied, which is all that the magnitude and
            // the angles may depend on.
            TPositionRec m;
            m.JD = p.JD;
            m.EDist = p.EDist;
            m.SDist = p.SDist;
            std::string error;
            ASSERT_TRUE(ApparentMagnitude(m, el.H, el.G, false, error)) << error;
            EXPECT_EQ(double{p.PA}, double{m.PA});
            EXPECT_EQ(double{p.Elong}, double{m.Elong});
            EXPECT_EQ(double{p.Mag}, double{m.Mag});
        }
    }

    // An ellipse has no kernel on this road: a failure, not zero records.
    el.OrbEc = 0.5;
    // An eccentricity of 0.5 is too far from 1 for the near-parabolic kernel, so the road gives a
    // reason instead of positions.
    EXPECT_FALSE(Compute(el, req));
    EXPECT_TRUE(eph->Positions().empty());
    EXPECT_NE(eph->LastError().find("No orbit kernel"), std::string::npos);
    EXPECT_TRUE(shown.empty());
}

TEST_F(EphemerisRun, OsculationDateMovedToZeroHoursUT)
{
    // Observed on the kernel road, which leaves the working elements as
    // step 4 made them.
    TOrbitalElements el;
    el.OrbEc = 1.0;
    el.SMAxis = 2.0;
    el.MeanAnom = 10.0;
    el.PerihelionJD = 2460850.0;
    // Mean daily motion in degrees for an axis of 2: 0.9856 / 2.828, about 0.3485.
    const double n = 0.9856076683 / std::pow(2.0, 1.5);
    struct Case {
        double fraction, newFraction, advanceDays;
    };
    // A Julian date ending in .5 is 0h UT. From .0 the date goes forward half a day and the
    // anomaly grows to 10.174; from .7 it goes back 0.2 day and the anomaly falls to 9.930. At .55
    // it is near enough to stay.
    const Case cases[] = {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.7, 0.5, -0.2}, {0.55, 0.55, 0.0}};
    for (const Case& c : cases) {
        el.OscDate = 2460846.0 + c.fraction;
        ASSERT_TRUE(Compute(el, Request(kDayJun20, 0, 1, 1, true, 1))) << c.fraction;
        EXPECT_NEAR(eph->WorkElements().OscDate, 2460846.0 + c.newFraction, 1e-9) << c.fraction;
        EXPECT_NEAR(eph->WorkElements().MeanAnom, 10.0 + n * c.advanceDays, 1e-9) << c.fraction;
        // The time of perihelion does not depend on the osculation date, so moving one must not
        // move the other.
        EXPECT_EQ(double{eph->WorkElements().PerihelionJD}, 2460850.0);
    }
}

// ------------------------------------------------------ one position

TEST_F(EphemerisRun, FindPositionsTwoBody)
{
    TOrbitalElements el = asteroids.at("Ceres").elements;
    // FindPositions takes these three angles in radians, unlike ComputeEphemeris, which accepts
    // the elements in degrees as the fixture gives them.
    el.ArgPer /= kDegreesPerRadian;
    el.AscNode /= kDegreesPerRadian;
    el.OrbInc /= kDegreesPerRadian;
    TPositionRec a;
    a.JD = 2460850.3;
    eph->FindPositions(a, el, 0, 0, false, false, true, false, false);
    // A record already filled goes in again. An equal result shows that nothing but its date is
    // used as input.
    TPositionRec b = a;
    eph->FindPositions(b, el, 0, 0, false, false, true, false, false);
    EXPECT_EQ(a, b);

    // Light time: the place of EDist * 0.005778 days earlier.
    TPositionRec lt = a;
    eph->FindPositions(lt, el, 0, 0, false, false, true, true, false);
    TPositionRec earlier;
    // 0.005778 day is about 499 s, the time light needs for 1 AU. The distance comes from the
    // uncorrected place, so the correction is made once and not repeated until it settles.
    earlier.JD = a.JD - a.EDist * 0.005778;
    eph->FindPositions(earlier, el, 0, 0, false, false, true, false, false);
    EXPECT_NEAR(lt.X, earlier.X, 1e-12);
    EXPECT_GT(SeparationArcsec(lt.RA20, lt.DC20, a.RA20, a.DC20), 1.0);

    // IntPos without an offset: the mean anomaly is taken as it stands.
    TOrbitalElements moved = el;
    // With IntPos set the epoch must have no influence, so elements 100 days apart in OscDate give
    // equal records.
    moved.OscDate += 100;
    TPositionRec i1, i2;
    i1.JD = i2.JD = 2460850.3;
    eph->FindPositions(i1, el, 0, 0.3, true, false, true, false, false);
    eph->FindPositions(i2, moved, 0, 0.3, true, false, true, false, false);
    EXPECT_EQ(i1, i2);

    // The short position leaves the full position's fields alone.
    TPositionRec s;
    s.JD = 2460850.3;
    // The value 7.0 marks fields that the short position must not write; the place and the
    // magnitude must still equal those of the full one.
    s.RA50 = s.HLong = s.PABLong = s.MoonElong = s.GalLong = 7.0;
    eph->FindPositions(s, el, 0, 0, false, false, true, false, true);
    EXPECT_EQ(double{s.RA20}, double{a.RA20});
    EXPECT_EQ(double{s.Mag}, double{a.Mag});
    for (double v : {s.RA50, s.HLong, s.PABLong, s.MoonElong, s.GalLong}) EXPECT_EQ(v, 7.0);

    // Eccentricity 0: the distance from the Sun is the semi-major axis.
    TOrbitalElements circle = el;
    circle.OrbEc = 0;
    TPositionRec c;
    c.JD = 2460850.3;
    eph->FindPositions(c, circle, 0, 0, false, false, true, false, false);
    // With eccentricity 0 the distance is the same at each point of the orbit, so the check holds
    // whatever the anomaly.
    EXPECT_NEAR(c.SDist, circle.SMAxis, 1e-12);
    EXPECT_TRUE(shown.empty());
}

TEST_F(EphemerisRun, PhaseAngleBisectorAtOppositionFollowsTheObject)
{
    // Near opposition (and beyond the Sun) the bisector lies along the
    // object's heliocentric longitude.
    TOrbitalElements el = asteroids.at("Ceres").elements;
    el.ArgPer /= kDegreesPerRadian;
    el.AscNode /= kDegreesPerRadian;
    el.OrbInc /= kDegreesPerRadian;
    double best = 180;
    TPositionRec atOpp;
    // 500 days is longer than the 467 or so between two oppositions of Ceres, so one falls in the
    // span. The day with the smallest phase angle is kept.
    for (double jd = 2460900.5; jd < 2461400.5; jd += 1.0) {
        TPositionRec p;
        p.JD = jd;
        eph->FindPositions(p, el, 0, 0, false, false, true, false, false);
        if (p.PA < best) best = p.PA, atOpp = p;
    }
    ASSERT_LT(best, 3.0);
    // The obliquity of J2000 in radians, 23.4393 degrees. It turns the equatorial X, Y and Z into
    // an ecliptic longitude.
    const double ce = std::cos(0.409092804), se = std::sin(0.409092804);
    const double lon = std::atan2(atOpp.Y * ce + atOpp.Z * se, atOpp.X) * kDegreesPerRadian;
    // The remainder folds the difference into -180 to 180, so 359.9 against 0.1 counts as 0.2
    // degrees. The bisector lies half a phase angle from the line to the Sun, so the phase angle
    // itself serves as the limit.
    EXPECT_NEAR(std::remainder(atOpp.PABLong - lon, 360.0), 0.0, best);
}

TEST_F(EphemerisRun, PositionFaultsShowOopsWithoutTouchingTheRecord)
{
    TOrbitalElements bad;
    bad.SMAxis = -1;
    TPositionRec p;
    p.JD = 2460850.3;
    // A value set beforehand: it must survive, as a failed position may not leave a half-filled
    // record.
    p.RA20 = 5.0;
    eph->FindPositions(p, bad, 0, 0, false, false, true, false, false);
    EXPECT_EQ(double{p.RA20}, 5.0);
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(shown[0].rfind("Ooops\r", 0), 0u);
}

// Without a handler of its own the component's messages are the plain boxes
// of the program, through the one seam of questions.
TEST_F(EphemerisRun, MessagesWithoutAHandlerArePlainBoxes)
{
    // Without its own handler the component falls back to the program's message boxes, which the
    // handler below catches for the length of this test.
    eph->OnMessage = nullptr;
    std::vector<ui::TMessageRequest> asked;
    const ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        asked.push_back(r);
        return ui::TMessageReply(ui::mrOk);
    });
    eph->SetPJ2000FileName(std::string(VXL_BINARY_DIR) + "/no-such-dir/PJ2000.DAT");
    EXPECT_FALSE(Compute(asteroids.at("Ceres").elements, Request(kDayJun20, 0, 3, 0.25, true)));
    TOrbitalElements bad;
    bad.SMAxis = -1;
    TPositionRec p;
    p.JD = 2460850.3;
    eph->FindPositions(p, bad, 0, 0, false, false, true, false, false);
    // Both distances are 0, so no triangle of Sun, Earth and object exists and Magnitude has to
    // complain.
    TPositionRec nowhere;  // no distances: no magnitude
    eph->Magnitude(nowhere, 10, 0.15, 0, true);

    const char* const starts[] = {"Can't find planetary tables in:\r\r", "Ooops\r", "Oops: "};
    // One message from each of the three faults, in the order they were provoked: missing file,
    // bad elements, missing distances.
    ASSERT_EQ(asked.size(), std::size(starts));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(starts[i]);
        EXPECT_EQ(asked[i].Msg.rfind(starts[i], 0), 0u) << asked[i].Msg;
        EXPECT_EQ(asked[i].DlgType, ui::TMsgDlgType::mtCustom);
        EXPECT_EQ(asked[i].Buttons, ui::TMsgDlgButtons{ui::TMsgDlgBtn::mbOK});
    }
}

// Every routine that needs the Sun takes it at the instant of the record's
// Julian date, also before date-time 0 (1899-12-30), where a date-time value
// is negative: 1835 (a comet's return) and the last days of 1899.
TEST_F(EphemerisRun, SunAtTheInstantOfTheRecordBefore1900)
{
    // Julian days begin at noon, so the seconds follow after shifting by half a day: 2391598.8 is
    // 0.3 day past midnight, 25920 s. Counted from date-time 0, 2415017.25 is -1.25 days; the day
    // must round down to 28 December and leave 0.75 day, 64800 s.
    struct Case {
        double jd;
        int year, month, day;
        std::int32_t seconds;
    } const cases[] = {
        {2391598.8, 1835, 11, 16, 25920},
        {2415017.25, 1899, 12, 28, 64800},
        {2415017.75, 1899, 12, 29, 21600},
        {2415019.0, 1899, 12, 30, 43200},
        {2460850.8, 2025, 6, 24, 25920},
    };
    TOrbitalElements el = asteroids.at("Ceres").elements;
    el.ArgPer /= kDegreesPerRadian;
    el.AscNode /= kDegreesPerRadian;
    el.OrbInc /= kDegreesPerRadian;
    // The comet's angles stay in degrees, as they go straight to the parabolic kernel and not to
    // FindPositions.
    TOrbitalElements comet;
    comet.ArgPer = 111.8;
    comet.AscNode = 58.6;
    comet.OrbInc = 162.2;
    comet.OrbEc = 1.0;
    comet.SMAxis = 0.59;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        const TDayTimePair pair{DMYToDayNumber(c.day, c.month, c.year, 0), c.seconds};
        const TSunPlace sun = SunPosition(pair);
        // A distance of -99 marks a Sun that could not be computed; comparing against it would
        // make the checks below meaningless.
        ASSERT_NE(sun.Distance, -99.0);

        // The Earth seen from the Sun, and the geocentric place.
        TPositionRec p;
        p.JD = c.jd;
        eph->FindPositions(p, el, 0, 0, false, false, true, false, false);
        // The Earth seen from the Sun is opposite the Sun seen from the Earth, hence the 180
        // degrees; the remainder removes whole turns.
        EXPECT_NEAR(std::remainder(p.EthLong - (sun.Longitude + 180.0), 360.0), 0.0, 1e-9);
        // The object seen from the Sun plus the Sun seen from the Earth gives the object seen from
        // the Earth, and the length of that sum is EDist.
        EXPECT_NEAR(p.EDist, std::hypot(p.X + sun.X, p.Y + sun.Y, p.Z + sun.Z), 1e-12);

        // The phase angle from the Earth's distance to the Sun.
        TPositionRec m;
        m.JD = c.jd;
        m.EDist = 1.2;
        m.SDist = 1.5;
        eph->Magnitude(m, 10, 0.15, 0, true);
        const double R = sun.Distance;
        // The law of cosines in the triangle of Sun, Earth and object. With R = 1 the cosine is
        // 2.69 / 3.6, about 0.747, and the angle 41.6 degrees; a Sun from the wrong day changes R
        // and with it the angle.
        EXPECT_NEAR(m.PA, std::acos((1.5 * 1.5 + 1.2 * 1.2 - R * R) / (2 * 1.2 * 1.5)) * kDegreesPerRadian,
                    1e-9);

        // A comet's geocentric distance.
        comet.PerihelionJD = c.jd - 20;
        TPositionRec k;
        ASSERT_TRUE(ParabolicPositions(k, comet, c.jd));
        EXPECT_NEAR(k.EDist, std::hypot(k.X + sun.X, k.Y + sun.Y, k.Z + sun.Z), 1e-12);

        // Before or after opposition, a fifth of a degree either side of the Sun.
        double sunRA = 0, sunDec = 0;
        SunRADec(pair, sunRA, sunDec);
        TPositionRec o;
        o.JD = c.jd;
        // Adding 359.8 and taking the remainder steps back 0.2 degrees without going below 0. With
        // the limit this close to the Sun, an error of a day, about 1 degree of its motion, can
        // turn the answer over.
        o.RA20 = std::fmod(sunRA + 359.8, 360.0);
        EXPECT_TRUE(eph->PreOpposition(o));
        o.RA20 = std::fmod(sunRA + 0.2, 360.0);
        EXPECT_FALSE(eph->PreOpposition(o));
    }
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace vxl
