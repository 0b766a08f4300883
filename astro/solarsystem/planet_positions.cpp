/*
 * Turns heliocentric places of the planets into geocentric directions on the J2000 equator.
 * ComputePlanetPositions first stores the Sun's vector and direction in module variables, then
 * calls one routine per body. Mercury to Neptune go through PositionOfDate, which precesses their
 * places of date, while Pluto skips that step; both paths end in EclipticToEquatorial and
 * GeocentricRADec. A body routine called on its own uses whatever Sun the last full call stored,
 * so its date should match that call.
 */
#include "astro/solarsystem/planet_positions.h"

#include <cmath>

#include "astro/solarsystem/ecliptic_precession.h"
#include "astro/solarsystem/planet_series.h"
#include "astro/solarsystem/pluto.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_math.h"

namespace vxl {

namespace {

using namespace solarsystem_detail;

// The Sun's place of the last ComputePlanetPositions call.
TRectangular SunVector;
// Held in degrees, as GeocentricRADec returns them, and turned back to radians where the
// elongation is computed.
double SunRA = 0;
double SunDec = 0;

// A body whose series are referred to the ecliptic of date: turned to the J2000
// ecliptic before the rotation to the equator.
TPlanetPlace PositionOfDate(double jd, THeliocentricPlace (*compute)(double))
{
    const THeliocentricPlace ofDate = compute(jd);
    const EclipticPrecession precession(JulianCenturies(jd));
    double L = 0, B = 0;
    precession.ToJ2000(ofDate.Longitude, ofDate.Latitude, L, B);
    return GeocentricRADec(EclipticToEquatorial(L, B, ofDate.Radius), SunVector, true);
}

}  // namespace

void ComputePlanetPositions(double jd, TPlanetPlaces& places)
{
    SunVector = GeocentricSunVector(jd);
    // The Sun's vector is already geocentric, so a zero vector is added. Elongation must be off
    // here, because SunRA and SunDec still hold the values of the previous call.
    const TPlanetPlace sun = GeocentricRADec(SunVector, TRectangular{}, false);
    SunRA = sun.RA;
    SunDec = sun.Dec;

    places[static_cast<int>(TPlanetIndex::Mercury)] = MercuryPosition(jd);
    places[static_cast<int>(TPlanetIndex::Venus)] = VenusPosition(jd);
    places[static_cast<int>(TPlanetIndex::Mars)] = MarsPosition(jd);
    places[static_cast<int>(TPlanetIndex::Jupiter)] = JupiterPosition(jd);
    places[static_cast<int>(TPlanetIndex::Saturn)] = SaturnPosition(jd);
    places[static_cast<int>(TPlanetIndex::Uranus)] = UranusPosition(jd);
    places[static_cast<int>(TPlanetIndex::Neptune)] = NeptunePosition(jd);
    places[static_cast<int>(TPlanetIndex::Pluto)] = PlutoPosition(jd);
}

TPlanetPlace MercuryPosition(double jd) { return PositionOfDate(jd, ComputeMercury); }
TPlanetPlace VenusPosition(double jd) { return PositionOfDate(jd, ComputeVenus); }
TPlanetPlace MarsPosition(double jd) { return PositionOfDate(jd, ComputeMars); }
TPlanetPlace JupiterPosition(double jd) { return PositionOfDate(jd, ComputeJupiter); }
TPlanetPlace SaturnPosition(double jd) { return PositionOfDate(jd, ComputeSaturn); }
TPlanetPlace UranusPosition(double jd) { return PositionOfDate(jd, ComputeUranus); }
TPlanetPlace NeptunePosition(double jd) { return PositionOfDate(jd, ComputeNeptune); }

TPlanetPlace PlutoPosition(double jd)
{
    // Pluto's theory is already referred to the J2000 ecliptic.
    const THeliocentricPlace place = ComputePluto(jd);
    return GeocentricRADec(EclipticToEquatorial(place.Longitude, place.Latitude, place.Radius), SunVector, true);
}

TRectangular EclipticToEquatorial(double L, double B, double R)
{
    const double ce = std::cos(kObliquityJ2000), se = std::sin(kObliquityJ2000);
    const double cl = std::cos(L), sl = std::sin(L);
    const double cb = std::cos(B), sb = std::sin(B);
    TRectangular v;
    // A rotation about the X axis, which points to the equinox and so keeps X unchanged. For L =
    // 90 degrees, B = 0 and R = 1 the result is about (0, 0.9175, 0.3978).
    v.X = R * cl * cb;
    v.Y = R * sl * cb * ce - R * sb * se;
    v.Z = R * sl * cb * se + R * sb * ce;
    return v;
}

TPlanetPlace GeocentricRADec(const TRectangular& helio, const TRectangular& sun, bool withElongation)
{
    TPlanetPlace place;
    // The Sun's geocentric vector is the Earth's heliocentric vector reversed, so adding it moves
    // the origin from the Sun to the Earth. Both vectors must be in AU on the same axes.
    const double x = helio.X + sun.X;
    const double y = helio.Y + sun.Y;
    const double z = helio.Z + sun.Z;
    const double ra = CircleArcTan(y, x);
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero vector has no direction; it is given declination 0.
    const double dec = length > 0.0 ? ClampedArcSin(z / length) : 0.0;
    place.RA = ra * kDegreesPerRadian;
    place.Dec = dec * kDegreesPerRadian;
    if (withElongation) {
        const double sunRA = SunRA / kDegreesPerRadian;
        const double sunDec = SunDec / kDegreesPerRadian;
        place.Elongation = ClampedArcCos(std::sin(sunDec) * std::sin(dec)
                                         + std::cos(sunDec) * std::cos(dec) * std::cos(sunRA - ra))
                           * kDegreesPerRadian;
    }
    return place;
}

double QuadrantArcTan(double y, double x, double a)
{
    // The arc tangent alone cannot tell opposite directions apart, so the signs of x and y pick
    // the half turn to add. For (-1, -1), a is pi/4 and the result 5*pi/4; for x = 1, y = -1, a is
    // -pi/4 and the result 7*pi/4. With both zero the result is 3*pi/2.
    double r;
    if (x == 0.0)
        r = y > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    else if (y > 0.0)
        r = x < 0.0 ? a + kPi : a;
    else if (y == 0.0)
        r = x > 0.0 ? 0.0 : kPi;
    else
        r = x < 0.0 ? a + kPi : a + kTwoPi;
    // a just below zero can round a + 2*pi up to a whole turn.
    if (r >= kTwoPi)
        r -= kTwoPi;
    return r;
}

}  // namespace vxl
