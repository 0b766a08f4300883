// TEphemeris: rise, set, transit and twilight by sampling the altitude.
#include <cmath>
#include <functional>
#include <vector>

#include "astro/ephemeris/ephemeris.h"
#include "astro/solarsystem/moon_position.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/st_date.h"

namespace vxl {

namespace {

constexpr double kSunHorizon = -0.83333;
constexpr double kMoonHorizon = 0.125;
constexpr double kPlaceHorizon = -0.58333;
constexpr double kTransitAzimuth = 180.0;

struct TSample {
    double JD = 0;
    double Alt = 0;
    double Az = 0;
};

TDayTimePair PairOf(rtl::TDateTime s)
{
    return {DateTimeToDayNumber(s), DateTimeToSecondsOfDay(s)};
}

// Altitude (or azimuth) minus the threshold at a Julian date; NaN when it
// cannot be computed.
using TOffset = std::function<double(double jd)>;

// Refines a crossing between two samples that straddle it by regula falsi
// (the Illinois variant), starting from the linear interpolation; at most
// eight steps, ending below a tenth of a second.
double Refine(const TOffset& f, double j0, double f0, double j1, double f1)
{
    double jc = j0 + (0 - f0) / (f1 - f0) * (j1 - j0);
    int side = 0;
    for (int k = 0; k < 8 && std::fabs(j1 - j0) > 1e-6; ++k) {
        const double fc = f(jc);
        if (!std::isfinite(fc) || fc == 0) break;
        if ((fc > 0) == (f1 > 0)) {
            j1 = jc;
            f1 = fc;
            if (side == -1) f0 /= 2;
            side = -1;
        } else {
            j0 = jc;
            f0 = fc;
            if (side == 1) f1 /= 2;
            side = 1;
        }
        jc = j0 + (0 - f0) / (f1 - f0) * (j1 - j0);
    }
    return jc;
}

// The first step where value goes from below the threshold to at or above
// it (rising) or from above to at or below (setting), interpolated (and
// refined through f when given); -1 when there is none.
double Crossing(const std::vector<TSample>& s, double TSample::*value, double threshold,
                bool rising, const TOffset& f)
{
    for (std::size_t i = 1; i < s.size(); ++i) {
        const double a = s[i - 1].*value, b = s[i].*value;
        const bool crosses = rising ? (a < threshold && b >= threshold)
                                    : (a > threshold && b <= threshold);
        // An azimuth that wraps from just above 0 to just below 360 (a
        // place crossing the meridian in the north) passes no 180.
        if (!crosses || std::fabs(b - a) > 180) continue;
        const double j0 = s[i - 1].JD, j1 = s[i].JD;
        const double jd = f ? Refine(f, j0, a - threshold, j1, b - threshold)
                            : j0 + (threshold - a) / (b - a) * (j1 - j0);
        return AJDToDateTime(jd);
    }
    return -1;
}


// Samples the altitude of a body over steps + 1 instants from the local
// date-time start, stepDays apart.
std::vector<TSample> SampleAltitudes(const TEphemeris& eph, rtl::TDateTime start, int steps,
                                     double stepDays,
                                     const std::function<void(TDayTimePair, double&, double&)>& place)
{
    std::vector<TSample> samples(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const rtl::TDateTime s = start + i * stepDays - eph.UTDays();
        double ra = 0, dec = 0;
        place(PairOf(s), ra, dec);
        TSample& t = samples[static_cast<std::size_t>(i)];
        t.JD = DateTimeToAJD(s);
        eph.ComputeAltAz(t.JD, ra, dec, t.Alt, t.Az);
    }
    return samples;
}

TRiseSet HourlyCrossings(const TEphemeris& eph, rtl::TDateTime JD, double threshold,
                         const std::function<void(TDayTimePair, double&, double&)>& place)
{
    const std::vector<TSample> s = SampleAltitudes(eph, JD, 24, 1.0 / 24, place);
    // An hour is too long for a straight line near the horizon at high
    // latitudes: the crossing is refined on the altitude itself.
    const TOffset offset = [&](double jd) {
        double ra = 0, dec = 0, alt = 0, az = 0;
        place(PairOf(AJDToDateTime(jd)), ra, dec);
        eph.ComputeAltAz(jd, ra, dec, alt, az);
        return alt - threshold;
    };
    TRiseSet r;
    const double rise = Crossing(s, &TSample::Alt, threshold, true, offset);
    const double set = Crossing(s, &TSample::Alt, threshold, false, offset);
    if (rise != -1) r.ORise = rise + eph.UTDays();
    if (set != -1) r.OSet = set + eph.UTDays();
    return r;
}

void SunPlace(TDayTimePair pair, double& ra, double& dec) { SunRADec(pair, ra, dec); }

void MoonPlace(TDayTimePair pair, double& ra, double& dec)
{
    const TMoonPlace m = MoonPositionChecked(pair);
    ra = m.RA;
    dec = m.Dec;
}

}  // namespace

TRiseSet TEphemeris::SunRiseSet(rtl::TDateTime JD) const
{
    return HourlyCrossings(*this, JD, kSunHorizon, SunPlace);
}

TRiseSet TEphemeris::MoonRiseSet(rtl::TDateTime JD) const
{
    return HourlyCrossings(*this, JD, kMoonHorizon, MoonPlace);
}

TRiseSet TEphemeris::TwilightStartEnd(TTwilightType TwiType, rtl::TDateTime JD) const
{
    double threshold = -5.875;
    if (TwiType == TTwilightType::twtNautical) threshold = -11.875;
    if (TwiType == TTwilightType::twtAstronomical) threshold = -17.875;
    return HourlyCrossings(*this, JD, threshold, SunPlace);
}

TRiseSetTransit TEphemeris::RiseSetTransit(double RA, double DC) const
{
    const rtl::TDateTime day = std::floor(rtl::Now());
    const std::vector<TSample> s =
        SampleAltitudes(*this, day, 1440, 1.0 / 1440, [RA, DC](TDayTimePair, double& ra, double& dec) {
            ra = RA;
            dec = DC;
        });
    TRiseSetTransit r;
    const double rise = Crossing(s, &TSample::Alt, kPlaceHorizon, true, nullptr);
    const double set = Crossing(s, &TSample::Alt, kPlaceHorizon, false, nullptr);
    const double transit = Crossing(s, &TSample::Az, kTransitAzimuth, true, nullptr);
    if (rise != -1) r.ORise = rise + FUTDays;
    if (set != -1) r.OSet = set + FUTDays;
    if (transit != -1) r.OTransit = transit + FUTDays;
    return r;
}

}  // namespace vxl
