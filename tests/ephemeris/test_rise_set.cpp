// Rise, set, transit and twilight against libnova (test only), for sites at
// +52, 0 and -34 degrees over a year; polar day and night; the local-time
// offset; the day of the clock for a fixed place.
//
// libnova's Sun and Moon are J2000 places that its rise and set search
// takes as places of date (1.3 minutes late in 2025); the places handed to
// its search here are those precessed to the date by libnova itself. Every Sun and
// twilight crossing is also checked on the Sun's altitude by ERFA.
#include <gtest/gtest.h>

#include <erfa.h>
#include <libnova/libnova.h>

#include <cmath>
#include <functional>

#include "astro/ephemeris/ephemeris.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/st_date.h"
#include "platform/rtl/date_time.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

constexpr double kMinute = 1.0 / 1440;
constexpr double kJ2000 = 2451545.0;
constexpr double kDegree = 3.14159265358979323846 / 180;

struct Site {
    const char* name;
    double latitude, longitude;
};
const Site kSites[] = {{"+52", 52.0, 0.1}, {"equator", 0.0, -78.5}, {"-34", -34.0, 151.2}};

// The geometric altitude of the Sun or the Moon by ERFA (the Earth of
// epv00, the Moon of moon98, IAU 1976 precession, GMST 1982) at a date-time
// taken as UT.
double ErfaAltitude(double dt, const Site& site, bool moon)
{
    const double jd = DateTimeToAJD(dt);
    double pv[2][3], pvb[2][3], p[3][3], s[3], d[3];
    if (moon) {
        eraMoon98(jd, 0, pv);
        for (int k = 0; k < 3; ++k) s[k] = pv[0][k];
    } else {
        eraEpv00(jd, 0, pv, pvb);
        for (int k = 0; k < 3; ++k) s[k] = -pv[0][k];
    }
    eraPmat76(jd, 0, p);
    eraRxp(p, s, d);
    const double ra = std::atan2(d[1], d[0]);
    const double dec = std::atan2(d[2], std::hypot(d[0], d[1]));
    const double h = eraGmst82(jd, 0) + site.longitude * kDegree - ra;
    const double lat = site.latitude * kDegree;
    return std::asin(std::sin(lat) * std::sin(dec) + std::cos(lat) * std::cos(dec) * std::cos(h)) /
           kDegree;
}
double ErfaSunAltitude(double dt, const Site& site) { return ErfaAltitude(dt, site, false); }

void SunOfDate(double jd, ln_equ_posn* posn)
{
    ln_equ_posn j2000{};
    ln_get_solar_equ_coords(jd, &j2000);
    ln_get_equ_prec2(&j2000, kJ2000, jd, posn);
}

void MoonOfDate(double jd, ln_equ_posn* posn)
{
    ln_equ_posn j2000{};
    ln_get_lunar_equ_coords_prec(jd, &j2000, 1.0);
    ln_get_equ_prec2(&j2000, kJ2000, jd, posn);
}


ui::TOwned<TEphemeris> EphemerisAt(const Site& s, double utDays = 0)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, utDays);
    eph->SetLatitude(s.latitude);
    eph->SetLongitude(s.longitude);
    return eph;
}

// libnova's event (rise or set, as a date-time) nearest to ours, from its
// searches of the day before, of and after it; -1 when it finds none.
using Events = std::function<bool(double jd, ln_rst_time& rst)>;
double NearestEvent(const Events& events, double ours, bool rise)
{
    double best = -1;
    for (double d : {-1.0, -0.5, 0.0, 0.5}) {
        ln_rst_time rst{};
        if (!events(DateTimeToAJD(ours) + d, rst)) continue;
        const double t = AJDToDateTime(rise ? rst.rise : rst.set);
        if (best == -1 || std::fabs(t - ours) < std::fabs(best - ours)) best = t;
    }
    return best;
}

// Every event we find lies within tolerance of libnova's; a day where we
// find none has no libnova event inside our window.
void CompareWithLibnova(const char* what, const Site& site, const Events& events,
                        const std::function<TRiseSet(TEphemeris&, double)>& ours, double tolerance,
                        int dayStep, double& worst,
                        const std::function<void(double)>& check = nullptr,
                        const std::function<bool(double)>& compare = nullptr)
{
    auto eph = EphemerisAt(site);
    for (int day = 0; day < 365; day += dayStep) {
        const double start = rtl::EncodeDate(2025, 1, 1) + day;
        const TRiseSet r = ours(*eph, start);
        for (bool rise : {true, false}) {
            SCOPED_TRACE(std::string(what) + " at " + site.name + ", day " + std::to_string(day) +
                         (rise ? " rise" : " set"));
            const double t = rise ? r.ORise : r.OSet;
            if (t != -1) {
                ASSERT_GE(t, start);
                ASSERT_LE(t, start + 1);
                if (check) check(t);
                if (compare && !compare(t)) continue;
                const double ref = NearestEvent(events, t, rise);
                ASSERT_NE(ref, -1);
                worst = std::max(worst, std::fabs(t - ref) / kMinute);
                EXPECT_NEAR(t, ref, tolerance);
            } else {
                for (double d : {-1.0, -0.5, 0.0, 0.5}) {
                    ln_rst_time rst{};
                    if (!events(DateTimeToAJD(start) + d, rst)) continue;
                    const double ref = AJDToDateTime(rise ? rst.rise : rst.set);
                    if (compare && !compare(ref)) continue;
                    EXPECT_FALSE(ref > start + tolerance && ref < start + 1 - tolerance) << ref;
                }
            }
        }
    }
}

TEST(RiseAndSet, SunAndTwilightAgreeWithLibnovaToAMinute)
{
    // libnova's times drift from the true crossing the further below the
    // horizon it lies (up to two minutes at -18 degrees, where ERFA's Sun
    // agrees with ours to the second); deep twilight is compared to three.
    struct Kind {
        const char* what;
        double horizon;
        double tolerance;
        std::function<TRiseSet(TEphemeris&, double)> ours;
    };
    const Kind kinds[] = {
        {"sun", -0.83333, kMinute, [](TEphemeris& e, double d) { return e.SunRiseSet(d); }},
        {"civil", -5.875, kMinute,
         [](TEphemeris& e, double d) { return e.TwilightStartEnd(TTwilightType::twtCivil, d); }},
        {"nautical", -11.875, 3 * kMinute,
         [](TEphemeris& e, double d) { return e.TwilightStartEnd(TTwilightType::twtNautical, d); }},
        {"astronomical", -17.875, 3 * kMinute,
         [](TEphemeris& e, double d) {
             return e.TwilightStartEnd(TTwilightType::twtAstronomical, d);
         }},
    };
    double worst = 0, worstDeep = 0, worstAltitude = 0;
    for (const Site& site : kSites)
        for (const Kind& k : kinds) {
            ln_lnlat_posn observer{site.longitude, site.latitude};
            const double horizon = k.horizon;
            CompareWithLibnova(
                k.what, site,
                [&](double jd, ln_rst_time& rst) {
                    return ln_get_body_rst_horizon(jd, &observer, SunOfDate, horizon, &rst) == 0;
                },
                k.ours, k.tolerance, 11, k.tolerance == kMinute ? worst : worstDeep,
                [&, horizon](double t) {
                    // The Sun's geometric altitude by ERFA at our crossing.
                    const double alt = ErfaSunAltitude(t, site);
                    worstAltitude = std::max(worstAltitude, std::fabs(alt - horizon));
                    EXPECT_NEAR(alt, horizon, 0.005) << "at " << t;
                },
                // libnova's one correction step leaves minutes where the Sun
                // crosses slowly (below 0.1 degree a minute): no comparison.
                [&](double t) {
                    return std::fabs(ErfaSunAltitude(t + kMinute, site) - ErfaSunAltitude(t, site)) >= 0.1;
                });
        }
    RecordProperty("worst_minutes", test::Sci(worst));
    RecordProperty("worst_deep_twilight_minutes", test::Sci(worstDeep));
    RecordProperty("worst_altitude_degrees", test::Sci(worstAltitude));
}

TEST(RiseAndSet, MoonAgreesWithLibnovaToFiveMinutes)
{
    // As for the Sun: every crossing on ERFA's Moon (our crossings lie
    // within 0.002 degree of the threshold there), libnova where the Moon
    // climbs 0.15 degree a minute or faster (slower crossings at +52 leave
    // libnova five to six minutes off ERFA's).
    double worst = 0, worstAltitude = 0;
    for (const Site& site : kSites) {
        ln_lnlat_posn observer{site.longitude, site.latitude};
        CompareWithLibnova(
            "moon", site,
            [&](double jd, ln_rst_time& rst) {
                return ln_get_body_rst_horizon(jd, &observer, MoonOfDate, 0.125, &rst) == 0;
            },
            [](TEphemeris& e, double d) { return e.MoonRiseSet(d); }, 5 * kMinute, 11, worst,
            [&](double t) {
                const double alt = ErfaAltitude(t, site, true);
                worstAltitude = std::max(worstAltitude, std::fabs(alt - 0.125));
                EXPECT_NEAR(alt, 0.125, 0.01) << "at " << t;
            },
            [&](double t) {
                return std::fabs(ErfaAltitude(t + kMinute, site, true) - ErfaAltitude(t, site, true)) >=
                       0.15;
            });
    }
    RecordProperty("worst_altitude_degrees", test::Sci(worstAltitude));
    RecordProperty("worst_minutes", test::Sci(worst));
}

TEST(RiseAndSet, PolarDayAndNightHaveNoCrossing)
{
    auto eph = EphemerisAt({"+78", 78.0, 15.0});
    for (double day : {rtl::EncodeDate(2025, 6, 21), rtl::EncodeDate(2025, 12, 21)}) {
        const TRiseSet r = eph->SunRiseSet(day);
        EXPECT_EQ(r.ORise, -1);
        EXPECT_EQ(r.OSet, -1);
    }
    // Midsummer at +52: the Sun never gets 18 degrees below the horizon.
    auto north = EphemerisAt(kSites[0]);
    const TRiseSet t = north->TwilightStartEnd(TTwilightType::twtAstronomical,
                                               rtl::EncodeDate(2025, 6, 21));
    EXPECT_EQ(t.ORise, -1);
    EXPECT_EQ(t.OSet, -1);
}

TEST(RiseAndSet, LocalTimeOffsetShiftsEveryResult)
{
    auto ut = EphemerisAt(kSites[2]);
    auto local = EphemerisAt(kSites[2], 0.5);
    const double day = rtl::EncodeDate(2025, 3, 10);
    const TRiseSet a = ut->SunRiseSet(day), b = local->SunRiseSet(day + 0.5);
    const TRiseSet c = ut->MoonRiseSet(day), d = local->MoonRiseSet(day + 0.5);
    const TRiseSet e = ut->TwilightStartEnd(TTwilightType::twtNautical, day);
    const TRiseSet f = local->TwilightStartEnd(TTwilightType::twtNautical, day + 0.5);
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{c, d}, std::pair{e, f}}) {
        if (x.ORise != -1) {
            EXPECT_NEAR(y.ORise, x.ORise + 0.5, 1e-9);
        }
        if (x.OSet != -1) {
            EXPECT_NEAR(y.OSet, x.OSet + 0.5, 1e-9);
        }
        EXPECT_EQ(x.ORise == -1, y.ORise == -1);
        EXPECT_EQ(x.OSet == -1, y.OSet == -1);
    }
}

TEST(RiseAndSet, FixedPlaceOnTheDayOfTheClock)
{
    const double now = rtl::EncodeDateTime(2025, 5, 14, 21, 30, 0, 0);
    const rtl::TNowSource previous = rtl::SetNowSource([now] { return now; });
    struct Case {
        Site site;
        double ra, dec;
        bool transits;
    };
    const Case cases[] = {
        {kSites[0], 100.0, 20.0, true},
        {kSites[1], 250.0, -10.0, true},
        // Culminates north of the zenith seen from -34: no azimuth 180.
        {kSites[2], 30.0, 5.0, false},
    };
    double worst = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site.name);
        auto eph = EphemerisAt(c.site);
        const TRiseSetTransit r = eph->RiseSetTransit(c.ra, c.dec);
        ln_lnlat_posn observer{c.site.longitude, c.site.latitude};
        ln_equ_posn j2000{c.ra, c.dec}, ofDate{};
        ln_get_equ_prec2(&j2000, kJ2000, DateTimeToAJD(now), &ofDate);
        const double day = std::floor(now);
        for (double t : {r.ORise, r.OSet, r.OTransit}) {
            if (t != -1) {
                EXPECT_GE(t, day);
                EXPECT_LE(t, day + 1);
            }
        }
        auto nearest = [&](double ours, double ln_rst_time::*field) {
            double best = -1;
            for (double d : {-1.0, -0.5, 0.0, 0.5}) {
                ln_rst_time rst{};
                if (ln_get_object_rst_horizon(DateTimeToAJD(ours) + d, &observer, &ofDate, -0.58333,
                                              &rst) != 0)
                    continue;
                const double t = AJDToDateTime(rst.*field);
                if (best == -1 || std::fabs(t - ours) < std::fabs(best - ours)) best = t;
            }
            return best;
        };
        ASSERT_NE(r.ORise, -1);
        ASSERT_NE(r.OSet, -1);
        for (const auto& [ours, field] : {std::pair{r.ORise, &ln_rst_time::rise},
                                           std::pair{r.OSet, &ln_rst_time::set}}) {
            const double ref = nearest(ours, field);
            worst = std::max(worst, std::fabs(ours - ref) / kMinute);
            EXPECT_NEAR(ours, ref, kMinute);
        }
        if (c.transits) {
            ASSERT_NE(r.OTransit, -1);
            EXPECT_NEAR(r.OTransit, nearest(r.OTransit, &ln_rst_time::transit), kMinute);
        } else {
            EXPECT_EQ(r.OTransit, -1);
        }
    }
    rtl::SetNowSource(previous);
    RecordProperty("worst_minutes", test::Sci(worst));
}

}  // namespace
}  // namespace vxl
