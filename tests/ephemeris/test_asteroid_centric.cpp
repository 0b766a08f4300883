// Asteroid-centric ecliptic values against an independent computation:
// libnova's heliocentric place of the same elements and ERFA's Earth (test
// only), both turned to the ecliptic of J2000.
#include <gtest/gtest.h>

#include <erfa.h>
#include <libnova/libnova.h>

#include <cmath>

#include "astro/ephemeris/ephemeris.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

// Degrees per radian, used to bring the reference phase angle to the unit of the Phase field.
constexpr double kDeg = 180.0 / 3.14159265358979323846;
// In radians, about 23.44 degrees. It must match the J2000 ecliptic used by the code under test,
// since both vectors of the reference are turned by it.
constexpr double kObliquity = 0.409092804;

TOrbitalElements Eros()
{
    TOrbitalElements el;
    el.MeanAnom = 250.0;
    el.ArgPer = 178.93;
    el.AscNode = 304.28;
    el.OrbInc = 10.828;
    el.OrbEc = 0.2228;
    el.SMAxis = 1.4580;
    el.OscDate = 2460800.5;
    return el;
}

// Vectors run from the asteroid to the Sun and to the Earth, in AU on ecliptic axes; phase is the
// angle between them in degrees.
struct Reference {
    double sun[3], sunDist, earth[3], earthDist, phase;
};

// Turns equatorial axes about the common x axis to ecliptic ones. The two arrays must not be the
// same, because out[1] is written before v[1] is read again for out[2].
void ToEcliptic(const double v[3], double out[3])
{
    const double ce = std::cos(kObliquity), se = std::sin(kObliquity);
    out[0] = v[0];
    out[1] = v[1] * ce + v[2] * se;
    out[2] = -v[1] * se + v[2] * ce;
}

Reference Independent(const TOrbitalElements& el, double jd)
{
    ln_ell_orbit orbit{el.SMAxis, el.OrbEc, el.OrbInc, el.ArgPer, el.AscNode, 0, 0};
    orbit.n = ln_get_ell_mean_motion(el.SMAxis);
    // libnova wants the time of perihelion and not a mean anomaly, so the anomaly is divided by
    // the daily motion and taken off the epoch. For Eros that is 250 / 0.56, about 447 days
    // earlier. The motion must be set first.
    orbit.JD = el.OscDate - el.MeanAnom / orbit.n;
    ln_rect_posn p{};
    ln_get_ell_helio_rect_posn(&orbit, jd, &p);
    double pvh[2][3], pvb[2][3];
    eraEpv00(jd, 0, pvh, pvb);
    const double ast[3] = {p.X, p.Y, p.Z};
    double a[3], e[3];
    ToEcliptic(ast, a);
    ToEcliptic(pvh[0], e);
    Reference r{};
    double dot = 0;
    for (int k = 0; k < 3; ++k) {
        // The origin of both inputs is the Sun, so the asteroid sees the Sun at -a and the Earth
        // at e - a.
        r.sun[k] = -a[k];
        r.earth[k] = e[k] - a[k];
    }
    r.sunDist = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    r.earthDist = std::sqrt(r.earth[0] * r.earth[0] + r.earth[1] * r.earth[1] + r.earth[2] * r.earth[2]);
    for (int k = 0; k < 3; ++k) dot += r.sun[k] * r.earth[k];
    r.phase = std::acos(dot / (r.sunDist * r.earthDist)) * kDeg;
    return r;
}

class AsteroidCentric : public ::testing::Test {
protected:
    void SetUp() override
    {
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        eph->SetElements(Eros());
    }
    // The pointers lead into the caller's vector, so results appear there directly. The vector
    // must not grow or go away while the list is in use.
    std::vector<TAsteroidCentricPoint*> List(std::vector<TAsteroidCentricPoint>& points)
    {
        std::vector<TAsteroidCentricPoint*> list;
        for (auto& p : points) list.push_back(&p);
        return list;
    }
    static std::vector<TAsteroidCentricPoint> Points(std::initializer_list<double> jds, double value)
    {
        std::vector<TAsteroidCentricPoint> points;
        int i = 0;
        for (double jd : jds) {
            TAsteroidCentricPoint p;
            p.Index = ++i;
            p.JD = jd;
            // Value, Index and Tag differ from record to record, so a result written to the wrong
            // record would be noticed: a base of 10 gives 10, 20, 30 and tags 101, 102, 103.
            p.Value = value * i;
            p.Tag = 100 + i;
            p.Flag = true;
            points.push_back(p);
        }
        return points;
    }
    ui::TOwned<TEphemeris> eph;
};

TEST_F(AsteroidCentric, GeometryMatchesLibnovaAndErfa)
{
    auto points = Points({2460780.5, 2460846.75, 2460900.25, 2461000.5}, 12.0);
    auto list = List(points);
    double minPhase = -1;
    ASSERT_TRUE(eph->ComputeAsteroidCentricEclipticValues(list, true, true, true, minPhase));
    // The Sun fields follow from the elements alone; the Earth comes from
    // the program's truncated Sun theory, within 5e-6 AU (1") of ERFA's.
    double worstSun = 0, worstEarth = 0, worstPhase = 0, least = 1e10;
    for (const TAsteroidCentricPoint& p : points) {
        // The reference is taken at the record's time after the call, the moment its fields belong
        // to.
        const Reference r = Independent(Eros(), p.JD);
        const double ours[8] = {p.SunX, p.SunY, p.SunZ, p.SunDist, p.EarthX, p.EarthY, p.EarthZ, p.EarthDist};
        const double ref[8] = {r.sun[0], r.sun[1], r.sun[2], r.sunDist,
                               r.earth[0], r.earth[1], r.earth[2], r.earthDist};
        for (int k = 0; k < 8; ++k) {
            // The first four fields are the Sun's and the last four the Earth's, and each group
            // keeps its own worst error and tolerance.
            double& worst = k < 4 ? worstSun : worstEarth;
            worst = std::max(worst, std::fabs(ours[k] - ref[k]));
            EXPECT_NEAR(ours[k], ref[k], k < 4 ? 1e-6 : 5e-6) << "field " << k << " at " << p.JD;
        }
        worstPhase = std::max(worstPhase, std::fabs(p.Phase - r.phase));
        EXPECT_NEAR(p.Phase, r.phase, 1e-4) << p.JD;
        least = std::min(least, double{p.Phase});
        // Sparse values already reduced stay; the fields around are untouched.
        EXPECT_EQ(double{p.Value}, 12.0 * p.Index);
        EXPECT_EQ(std::int32_t{p.Tag}, 100 + p.Index);
        EXPECT_TRUE(p.Flag);
    }
    // Exact equality is meant: minPhase is the smallest Phase stored in the list, not a separate
    // calculation.
    EXPECT_EQ(minPhase, least);
    RecordProperty("worst_sun_au", test::Sci(worstSun));
    RecordProperty("worst_earth_au", test::Sci(worstEarth));
    RecordProperty("worst_phase_degrees", test::Sci(worstPhase));
}

TEST_F(AsteroidCentric, LightTimeAndReductions)
{
    const double jds[] = {2460846.75, 2460850.25};
    // Light time: each time moves earlier by its own distance times
    // 0.00577552 day.
    auto points = Points({jds[0], jds[1]}, 10.0);
    auto list = List(points);
    double minPhase = 0;
    ASSERT_TRUE(eph->ComputeAsteroidCentricEclipticValues(list, false, false, true, minPhase));
    for (std::size_t i = 0; i < 2; ++i) {
        // The distance is taken at the original time and applied once, without iteration. One AU
        // moves the time by 0.00577552 day, about 499 seconds; the tolerance is the Earth position
        // error turned into days.
        const double delta = Independent(Eros(), jds[i]).earthDist;
        EXPECT_NEAR(points[i].JD, jds[i] - delta * 0.00577552, 5e-6 * 0.00577552);
        // The reduction uses the distances at the shifted time. With r = 1.5 and delta = 1, a
        // magnitude of 10 would become 10 - 0.880 = 9.120.
        const Reference r = Independent(Eros(), points[i].JD);
        // Sparse magnitudes reduced to unit distances.
        EXPECT_NEAR(points[i].Value, 10.0 * (i + 1) - 5 * std::log10(r.sunDist * r.earthDist), 1e-5);
    }

    // Dense relative fluxes, reduced: divided by (r delta)^2, then by their
    // mean.
    auto dense = Points({2460846.75, 2460847.0, 2460847.25, 2460860.5}, 1.5);
    auto denseList = List(dense);
    ASSERT_TRUE(eph->ComputeAsteroidCentricEclipticValues(denseList, true, true, false, minPhase));
    double sum = 0;
    for (const auto& p : dense) sum += p.Value;
    EXPECT_NEAR(sum / dense.size(), 1.0, 1e-12);
    // The ratio of two records cancels the common mean, leaving the distance factor. The leading 2
    // is the ratio of the input values, 3.0 to 1.5.
    EXPECT_NEAR(dense[1].Value / dense[0].Value,
                2 * std::pow(Independent(Eros(), dense[0].JD).sunDist * Independent(Eros(), dense[0].JD).earthDist /
                                 (Independent(Eros(), dense[1].JD).sunDist * Independent(Eros(), dense[1].JD).earthDist),
                             2),
                1e-5);

    // An empty list.
    std::vector<TAsteroidCentricPoint*> none;
    minPhase = 0;
    EXPECT_TRUE(eph->ComputeAsteroidCentricEclipticValues(none, true, true, false, minPhase));
    // An empty list succeeds and leaves the start value of the minimum search, so a caller must
    // not take 1e10 for a phase angle.
    EXPECT_EQ(minPhase, 1e10);
}

TEST_F(AsteroidCentric, AFailingRecordStopsTheList)
{
    // The middle record has the time 0 and makes the call fail, with a good record on either side
    // to show where the work stops.
    auto points = Points({2460846.75, 0.0, 2460850.25}, 10.0);
    const auto before = points;
    auto list = List(points);
    double minPhase = 42;
    EXPECT_FALSE(eph->ComputeAsteroidCentricEclipticValues(list, true, false, true, minPhase));
    EXPECT_NE(double{points[0].SunDist}, 0);  // written
    EXPECT_EQ(double{points[1].SunDist}, 0);
    EXPECT_EQ(double{points[2].SunDist}, 0);
    EXPECT_EQ(double{points[2].Value}, double{before[2].Value});
    // The minimum is handed back only on success; here the caller's 42 survives although the first
    // record was computed.
    EXPECT_EQ(minPhase, 42);

    // Elements that are no ellipse fail at once, and never give NaN.
    TOrbitalElements el = Eros();
    // An eccentricity of 1 or more has no ellipse. SetElements takes it without complaint in this
    // test, and the failure shows in the return value of the computation.
    el.OrbEc = 1.2;
    eph->SetElements(el);
    auto more = Points({2460846.75}, 10.0);
    auto moreList = List(more);
    EXPECT_FALSE(eph->ComputeAsteroidCentricEclipticValues(moreList, true, false, true, minPhase));
    EXPECT_EQ(double{more[0].Phase}, 0);
}

}  // namespace
}  // namespace vxl
