// Precession, sidereal time, horizon coordinates, topocentric places, air
// mass and the small coordinate services of the ephemeris component, against
// ERFA (fixtures) and hand-checked cases.
#include <gtest/gtest.h>

#include <cmath>

#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/position.h"
#include "astro/ephemeris/precession.h"
#include "astro/solarsystem/sun_position.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

using test::Num;
using test::ReadFixtureRows;
using test::SeparationArcsec;

constexpr double kRad = 3.14159265358979323846 / 180.0;

TEST(Precession, MatchesErfaIau1976OverItsWholeRange)
{
    const auto rows = ReadFixtureRows("ref_precession.txt");
    ASSERT_GT(rows.size(), 100u);
    double worst = 0;
    for (const auto& row : rows) {
        const std::string& kind = row[0];
        const double jd = Num(row[1]);
        double ra = Num(row[2]), dec = Num(row[3]);
        if (kind == "todate")
            PrecessJ2000ToDate(jd, ra, dec);
        else if (kind == "fromdate")
            PrecessDateToJ2000(jd, ra, dec);
        else if (kind == "to1950")
            PrecessJ2000ToB1950(ra, dec);
        else
            PrecessB1950ToJ2000(ra, dec);
        const double sep = SeparationArcsec(ra, dec, Num(row[4]), Num(row[5]));
        worst = std::max(worst, sep);
        // The rotations from J2000 are the IAU 1976 angles themselves, from
        // 1582 to 3000. B1950 to J2000 takes the general angles from B1950
        // to second order in time, 7 mas from the exact inverse.
        const double bound = kind == "from1950" ? 0.01 : 1e-5;
        EXPECT_LT(sep, bound) << kind << " jd " << row[1] << " at " << row[2] << " " << row[3];
        EXPECT_GE(ra, 0.0);
        EXPECT_LT(ra, 360.0);
    }
    RecordProperty("worst_arcsec", std::to_string(worst));
}

TEST(Precession, RoundTripsThroughTheDateAndB1950)
{
    for (double jd : {2415020.5, 2460858.25, 2488069.5}) {
        for (double dec : {-89.9, -45.0, 0.0, 60.0, 88.0}) {
            double ra = 123.4, d = dec;
            PrecessJ2000ToDate(jd, ra, d);
            PrecessDateToJ2000(jd, ra, d);
            EXPECT_LT(SeparationArcsec(ra, d, 123.4, dec), 1e-6) << jd << " " << dec;
        }
    }
    double ra = 10.0, dec = -30.0;
    PrecessJ2000ToB1950(ra, dec);
    PrecessB1950ToJ2000(ra, dec);
    EXPECT_LT(SeparationArcsec(ra, dec, 10.0, -30.0), 0.01);
}

TEST(Precession, ComponentFillsTheRecordFields)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    TPositionRec pr;
    pr.RA20 = 200.0;
    pr.DC20 = -88.0;
    eph->PrecessToDate(kJ2000, pr);
    EXPECT_NEAR(pr.RAOD, 200.0, 1e-9);
    EXPECT_NEAR(pr.DCOD, -88.0, 1e-9);

    // Far from J2000 a place near the south pole stays south of the equator.
    eph->PrecessToDate(2488069.5, pr);
    EXPECT_LT(double{pr.DCOD}, -85.0);
    EXPECT_GT(std::fabs(pr.RAOD - 200.0), 0.1);

    // PrecessToJ2000 undoes PrecessToDate.
    TPositionRec back = pr;
    back.RA20 = back.DC20 = 0;
    eph->PrecessToJ2000(2488069.5, back);
    EXPECT_LT(SeparationArcsec(back.RA20, back.DC20, 200.0, -88.0), 1e-6);

    eph->PrecessTo1950(pr);
    double ra = pr.RA50, dec = pr.DC50;
    eph->Precess1950To2000(ra, dec);
    EXPECT_LT(SeparationArcsec(ra, dec, 200.0, -88.0), 0.01);
}

TEST(SiderealTime, HorizonCoordinatesMatchErfa)
{
    const auto rows = ReadFixtureRows("ref_horizon.txt");
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& row : rows) {
        double alt = 0, az = 0;
        HorizonCoordinates(Num(row[0]), Num(row[1]), Num(row[2]), Num(row[3]), Num(row[4]), alt, az);
        EXPECT_NEAR(alt, Num(row[5]), 0.05 / 3600) << row[0];
        EXPECT_NEAR(az, Num(row[6]), 0.05 / 3600 / std::cos(alt * kRad)) << row[0];
    }
}

TEST(SiderealTime, LocalSiderealTimeAtJ2000IsTheMeanGreenwichValuePlusLongitude)
{
    EXPECT_NEAR(LocalSiderealTime(kJ2000, 0.0), 280.46061837, 1e-9);
    EXPECT_NEAR(LocalSiderealTime(kJ2000, 100.0), 20.46061837, 1e-9);
    EXPECT_NEAR(LocalSiderealTime(kJ2000, -300.0), 340.46061837, 1e-9);
}

TEST(SiderealTime, AltitudeAzimuthEdgeCases)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    eph->SetLatitude(40.0);
    eph->SetLongitude(-105.0);
    const double lst = LocalSiderealTime(kJ2000, -105.0);
    double alt = 0, az = 0;
    // On the meridian at the declination of the site: the zenith.
    eph->ComputeAltAz(kJ2000, lst, 40.0, alt, az);
    EXPECT_NEAR(alt, 90.0, 1e-9);
    // On the meridian south of the zenith: azimuth 180; north of it: 0, never 360.
    eph->ComputeAltAz(kJ2000, lst, 10.0, alt, az);
    EXPECT_NEAR(alt, 60.0, 1e-9);
    EXPECT_NEAR(az, 180.0, 1e-9);
    eph->ComputeAltAz(kJ2000, lst, 70.0, alt, az);
    EXPECT_NEAR(alt, 60.0, 1e-9);
    EXPECT_GE(az, 0.0);
    EXPECT_LT(az, 360.0);
    EXPECT_NEAR(std::fmod(az + 180.0, 360.0) - 180.0, 0.0, 1e-9);
    // Six hours east of the meridian on the equator, seen from the equator: due east.
    eph->SetLatitude(0.0);
    eph->ComputeAltAz(kJ2000, lst + 90.0, 0.0, alt, az);
    EXPECT_NEAR(alt, 0.0, 1e-9);
    EXPECT_NEAR(az, 90.0, 1e-9);
}

TEST(SiderealTime, AltitudeUsesThePlaceOfDate)
{
    // A J2000 place on the meridian of date in 2025: the precession of its
    // right ascension (about 0.35 degrees) must not show up as hour angle.
    const double jd = 2460858.25;
    double raDate = 0, decDate = 20.0;
    const double lst = LocalSiderealTime(jd, 0.0);
    raDate = lst;
    double ra = raDate, dec = decDate;
    PrecessDateToJ2000(jd, ra, dec);
    ASSERT_GT(std::fabs(ra - raDate), 0.3);
    double alt = 0, az = 0;
    HorizonCoordinates(jd, ra, dec, 50.0, 0.0, alt, az);
    EXPECT_NEAR(alt, 60.0, 1e-7);
    EXPECT_NEAR(az, 180.0, 1e-6);
}

TEST(AirMass, ZenithHorizonAndFormula)
{
    EXPECT_DOUBLE_EQ(AirMassAtAltitude(90.0), 1.0);
    EXPECT_EQ(AirMassAtAltitude(0.0), 0.0);
    EXPECT_EQ(AirMassAtAltitude(-10.0), 0.0);
    EXPECT_EQ(AirMassAtAltitude(std::nan("")), 0.0);
    // 30 degrees: s = 2 gives 2 - 0.0018167 - 0.002875 - 0.0008083.
    EXPECT_NEAR(AirMassAtAltitude(30.0), 2.0 - 0.0018167 - 0.002875 - 0.0008083, 1e-12);

    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 1.0 / 24.0);  // local = UT + 1 h
    eph->SetLatitude(40.0);
    const double jd = 2460858.25;
    double ra = LocalSiderealTime(jd, 0.0), dec = 40.0;
    PrecessDateToJ2000(jd, ra, dec);
    const double localDT = jd - 2415018.5 + 1.0 / 24.0;
    EXPECT_NEAR(eph->GetAirMass(localDT, ra, dec), 1.0, 1e-9);
}

// Close to the horizon the polynomial in sec z turns over (near 2.85
// degrees) and then falls below 1 and below 0; there is no air mass there,
// as below the horizon. Wherever there is one, it is at least 1 and grows
// toward the horizon.
TEST(AirMass, GrowsTowardTheHorizonAndIsNeverBelowOne)
{
    double previous = 1.0;
    for (int centi = 9000; centi >= 1; --centi) {
        const double altitude = centi / 100.0;
        const double x = AirMassAtAltitude(altitude);
        if (x == 0.0) {
            EXPECT_LT(altitude, 3.0);
            previous = 0.0;
            continue;
        }
        ASSERT_NE(previous, 0.0) << "an air mass again below " << altitude + 0.01 << " degrees";
        EXPECT_GE(x, previous) << altitude;
        previous = x;
    }
    struct Case {
        double altitude;
        bool has;
    } const cases[] = {{5.0, true}, {3.0, true}, {2.5, false}, {1.0, false}, {0.01, false}};
    for (const Case& c : cases) EXPECT_EQ(AirMassAtAltitude(c.altitude) > 1.0, c.has) << c.altitude;
    EXPECT_GT(AirMassAtAltitude(3.0), 13.0);
}

TEST(Topocentric, MatchesErfaGeodeticSite)
{
    const auto rows = ReadFixtureRows("ref_topocentric.txt");
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows) {
        double ra = Num(row[1]) * kRad, dec = Num(row[2]) * kRad;
        ASSERT_TRUE(TopocentricPlace(Num(row[0]), Num(row[3]), Num(row[4]), Num(row[5]),
                                     std::stoi(row[6]), ra, dec));
        EXPECT_LT(SeparationArcsec(ra, dec, Num(row[7]), Num(row[8])), 0.01) << row[0];
    }
}

TEST(Topocentric, ZeroAndInvalidParallax)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    eph->SetLatitude(-30.0);
    eph->SetLongitude(70.0);
    eph->SetElevation(2000);
    double ra = 1.0, dec = 0.5;
    eph->ComputeParallaxPosition(2460858.25, 0.0, ra, dec);
    EXPECT_NEAR(ra, 1.0 / kRad, 1e-9);
    EXPECT_NEAR(dec, 0.5 / kRad, 1e-9);
    for (double p : {-1e-5, 2.0, std::nan(""), HUGE_VAL}) {
        double r = 1.0, d = 0.5;
        EXPECT_FALSE(TopocentricPlace(2460858.25, p, 0, 0, 0, r, d));
        EXPECT_EQ(r, 1.0);
        EXPECT_EQ(d, 0.5);
    }
}

TEST(Galactic, IauJ2000PoleMatchesErfa)
{
    const auto rows = ReadFixtureRows("ref_galactic.txt");
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows) {
        double l = 0, b = 0;
        EquatorialToGalactic(Num(row[0]), Num(row[1]), l, b);
        if (std::fabs(Num(row[3])) < 89.9) {
            EXPECT_LT(SeparationArcsec(l, b, Num(row[2]), Num(row[3])), 0.1) << row[0] << " " << row[1];
        } else {
            EXPECT_NEAR(b, 90.0, 1e-5);
        }
    }
    // The galactic centre lies at l = 0 (not 0.068 as with the B1950 pole).
    double l = 0, b = 0;
    EquatorialToGalactic(266.40499, -28.93617, l, b);
    EXPECT_LT(std::min(l, 360.0 - l), 1e-4);
    EXPECT_NEAR(b, 0.0, 1e-4);
}

TEST(EclipticElements, NormalisationOfNodeArgumentAndInclination)
{
    struct Case {
        double node, argPer, inc;
        double node2, argPer2, inc2;
    };
    const Case cases[] = {
        {370.0, -10.0, 20.0, 10.0, -10.0, 20.0},      // only magnitudes of 360 or more wrap
        {100.0, 720.5, 5.0, 100.0, 0.5, 5.0},
        {-30.0, 30.0, 160.0, 330.0, 30.0, 160.0},     // retrograde stays retrograde
        {174.876384, 40.0, 10.0, 174.876384, 40.0, 10.0},  // node on the reference direction
        {80.0, 73.0, 0.0, 80.0, 73.0, 0.0},           // no node: left as it was
    };
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    for (const Case& c : cases) {
        TOrbitalElements el;
        el.AscNode = c.node;
        el.ArgPer = c.argPer;
        el.OrbInc = c.inc;
        eph->ElementsToJ2000(el);
        EXPECT_NEAR(el.AscNode, c.node2, 1e-9) << c.node;
        EXPECT_NEAR(el.ArgPer, c.argPer2, 1e-9) << c.node;
        EXPECT_NEAR(el.OrbInc, c.inc2, 1e-9) << c.node;
    }
}

TEST(Opposition, SunRightAscensionDecides)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    TPositionRec pr;
    pr.JD = 2460858.25;
    double sunRA = 0, sunDec = 0;
    SunRADec(TDayTimePair{155410, 18 * 3600}, sunRA, sunDec);  // 2025-07-01 18:00
    ASSERT_GE(sunRA, 0.0);
    pr.RA20 = std::fmod(sunRA - 90.0 + 360.0, 360.0);
    EXPECT_TRUE(eph->PreOpposition(pr));
    pr.RA20 = std::fmod(sunRA + 90.0, 360.0);
    EXPECT_FALSE(eph->PreOpposition(pr));
    pr.JD = 1e9;  // outside the Sun theory
    EXPECT_FALSE(eph->PreOpposition(pr));
}

}  // namespace
}  // namespace vxl
