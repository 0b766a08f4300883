// TAstrometricReductions: the target's computed place, its measured place and
// the observed-minus-computed residuals.
#include <cmath>

#include "astro/ephemeris/astrometric_reductions.h"
#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/precession.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/st_date.h"
#include "platform/rtl/rounding.h"

namespace vxl {

namespace {

// Noon to midnight: an observation later than 15:50:24 UT is computed from
// the integration to the next 0h UT.
constexpr std::int32_t kLastSecondOfDayRequest = 57024;
// Equatorial horizontal parallax at 1 AU, seconds of arc.
constexpr double kSolarParallax = 8.794;

// One position, a whole-day interval and index 0 lead ComputeEphemeris down its elliptic road,
// where the integrator serves the date itself. The elements it leaves then osculate at 0h UT of
// the requested day, not at the requested second.
TEphData OnePositionRequest(std::int32_t day, std::int32_t seconds)
{
    TEphData r;
    r.EphDate = day;
    r.EphUT = seconds;
    r.EphPos = 1;
    r.EphIndex = 0;
    r.EphInt = 1.0;
    r.EphDays = true;
    r.EphAMag = true;
    r.EphConst = 0;
    return r;
}

// The elements after a computation with the orientation angles in radians,
// as the position routine takes them.
TOrbitalElements ElementsForPosition(const TOrbitalElements& el)
{
    TOrbitalElements e = el;
    e.ArgPer /= kDegreesPerRadian;
    e.AscNode /= kDegreesPerRadian;
    e.OrbInc /= kDegreesPerRadian;
    return e;
}

double Round7(double x) { return rtl::RoundTo(x, -7); }

// Puts the component's elements back when it goes out of scope.
struct TRestoreElements {
    TEphemeris& eph;
    // A copy, not a reference: ComputeEphemeris overwrites the component's elements with those of
    // the integration target. The destructor puts this copy back on early returns too.
    TOrbitalElements saved;
    ~TRestoreElements() { eph.SetElements(saved); }
};

}  // namespace

void TAstrometricReductions::ComputeObjPos(TAstrometryRecord& AR)
{
    const std::int32_t D = DateTimeToDayNumber(AR.Obs.ObsDate);
    const std::int32_t S = DateTimeToSecondsOfDay(AR.Obs.ObsDate);
    if (AR.Obs.AstName.empty() || FEphemeris == nullptr || D == kBadDayNumber || D == 0 || S < 0)
        return;
    TEphemeris& eph = *FEphemeris;

    // S = 60000 asks for 0h of day D + 1, and FindPositions below then steps back 26400 s. S =
    // 40000 keeps day D and steps forward from its 0h.
    const TEphData req =
        S > kLastSecondOfDayRequest ? OnePositionRequest(D + 1, 0) : OnePositionRequest(D, S);
    TPositionRec P;
    double ra = 0, dec = 0, parallax = 0;
    {
        // P and the elements must be taken inside this block, because its end puts the original
        // elements back. Without that, the next call would start from elements already moved by
        // this one.
        const TRestoreElements restore{eph, eph.Elements()};
        eph.SetEphemerisData(req);
        eph.SetGeocentricPositions(false);
        // A failed magnitude alone keeps the positions: the place is made
        // all the same.
        eph.ComputeEphemeris();
        if (eph.Positions().empty()) return;
        const TOrbitalElements el = ElementsForPosition(eph.Elements());
        P = eph.Positions().front();
        // The place is computed for the exact second of the observation plus the TT offset, which
        // is in seconds. The offset is taken off again before the parallax step, which works with
        // the time as observed.
        P.JD = DayNumberToAJD(D) + S / 86400.0 + eph.TTOffset() / 86400.0;
        if (!eph.FindPositions(P, el, 0, 0, false, false, true, true, false)) return;
        // Written as a negated comparison so that NaN is refused as well; the parallax below
        // divides by this distance.
        if (!(P.EDist > 0)) return;
    }
    ra = Round7(P.RA20 / kDegreesPerRadian);
    dec = Round7(P.DC20 / kDegreesPerRadian);
    // At EDist = 0.5 the parallax is 17.588 seconds of arc, or 0.0000853 radians after rounding.
    parallax = Round7(kSolarParallax / P.EDist / kArcSecondsPerRadian);
    P.JD -= eph.TTOffset() / 86400.0;
    // Takes ra and dec in radians and replaces them with the topocentric place in degrees, the
    // unit in which ComputeDeltaPos compares them.
    eph.ComputeParallaxPosition(P.JD, parallax, ra, dec);
    AR.Obs.ComputedRA = Round7(ra);
    AR.Obs.ComputedDC = Round7(dec);
}

bool TAstrometricReductions::CorrectedPosition(const TOrbitalElements& OE, double JD,
                                               TPositionRec& PR)
{
    if (FEphemeris == nullptr) return false;
    TEphemeris& eph = *FEphemeris;
    const std::int32_t day = DateTimeToDayNumber(JD);
    if (day == kBadDayNumber) return false;
    // The guard holds OE itself, so on leaving, the component has OE as given rather than the
    // elements moved by the integration.
    const TRestoreElements restore{eph, OE};
    eph.SetElements(OE);
    eph.SetEphemerisData(OnePositionRequest(day, 0));
    eph.SetGeocentricPositions(false);
    eph.ComputeEphemeris();
    if (eph.Positions().empty()) return false;
    const TOrbitalElements el = ElementsForPosition(eph.Elements());
    // The integration only reaches 0h UT of the day; FindPositions carries the place on to the
    // time within the day once JD is replaced.
    TPositionRec p = eph.Positions().front();
    p.JD = DateTimeToAJD(JD);
    if (!eph.FindPositions(p, el, 0, 0, false, false, true, true, false)) return false;
    if (!(p.EDist > 0)) return false;
    double ra = p.RA20 / kDegreesPerRadian, dec = p.DC20 / kDegreesPerRadian;
    eph.ComputeParallaxPosition(p.JD, kSolarParallax / p.EDist / kArcSecondsPerRadian, ra, dec);
    p.RA20 = ra;
    p.DC20 = dec;
    // Assigned last, so PR is untouched whenever the result is false.
    PR = p;
    return true;
}

void TAstrometricReductions::ComputeDeltaPos(TAstrometryRecord& AR)
{
    double ra = 0, dec = 0;
    if (!ComputeRADec(AR.Obs.XPos, AR.Obs.YPos, AR, ra, dec)) return;
    AR.Obs.MeasuredRA = Round7(ra * kDegreesPerRadian);
    AR.Obs.MeasuredDC = Round7(dec * kDegreesPerRadian);
    if (!(AR.Obs.MeasuredRA >= 0) || !(std::fabs(AR.Obs.MeasuredDC) <= 90)) return;
    // Brings the difference into -180 (exclusive) to 180, so that a pair astride 0h does not
    // differ by a full circle. Measured 0.001 and computed 359.999 give -359.998, then 0.002
    // degrees.
    double dra = std::fmod(AR.Obs.MeasuredRA - AR.Obs.ComputedRA, 360.0);
    if (dra > 180.0) dra -= 360.0;
    if (dra <= -180.0) dra += 360.0;
    // Scaled by the cosine of the declination to give an arc on the sky: 0.002 degrees of right
    // ascension is 7.2 seconds of arc at the equator but 3.6 at declination 60.
    const double mcra = dra * 3600.0 * std::cos(AR.Obs.MeasuredDC / kDegreesPerRadian);
    const double mcdc = (AR.Obs.MeasuredDC - AR.Obs.ComputedDC) * 3600.0;
    if (!std::isfinite(mcra) || !std::isfinite(mcdc)) {
        // 99 in both residuals marks a pair that could not be computed; one bad axis discards the
        // other too.
        AR.Obs.MCRA = 99;
        AR.Obs.MCDC = 99;
        return;
    }
    AR.Obs.MCRA = rtl::RoundTo(mcra, -4);
    AR.Obs.MCDC = rtl::RoundTo(mcdc, -4);
}

void TAstrometricReductions::UpdateArray()
{
    if (FAstRecord.Obs.NumStars == 0 ||
        DateTimeToDayNumber(FAstRecord.Obs.ObsDate) == kBadDayNumber)
        return;
    // The order matters: ComputeDeltaPos subtracts the computed place that ComputeObjPos stores in
    // the same record.
    ComputeReductionConstants();
    ComputeObjPos(FAstRecord);
    ComputeDeltaPos(FAstRecord);
}

}  // namespace vxl
