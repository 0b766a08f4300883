#pragma once
// Geocentric right ascension, declination and elongation of the eight planets
// for charts: geometric places (no light time, aberration or nutation) referred
// to the J2000 equator and equinox. The heliocentric series of date are turned
// to the J2000 ecliptic first, so that they meet the Sun's J2000 vector in one
// frame.
//
// Not re-entrant: ComputePlanetPositions keeps the Sun's place of its call in
// module state that the position routines read; calls must not overlap.
#include <array>

#include "astro/solarsystem/solar_types.h"

namespace vxl {

// Index of each body in the result of ComputePlanetPositions.
enum class TPlanetIndex : int { Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto };
inline constexpr int PlanetPlaceCount = 8;
using TPlanetPlaces = std::array<TPlanetPlace, PlanetPlaceCount>;

// Fills places for the Julian date, Mercury first and Pluto last. Every Julian
// date is computed; there is no sentinel.
void ComputePlanetPositions(double jd, TPlanetPlaces& places);

// One body, using the Sun's place left by the last ComputePlanetPositions call
// (zero before the first: the directions are then heliocentric).
TPlanetPlace MercuryPosition(double jd);
TPlanetPlace VenusPosition(double jd);
TPlanetPlace MarsPosition(double jd);
TPlanetPlace JupiterPosition(double jd);
TPlanetPlace SaturnPosition(double jd);
TPlanetPlace UranusPosition(double jd);
TPlanetPlace NeptunePosition(double jd);
TPlanetPlace PlutoPosition(double jd);

// Ecliptic longitude and latitude (radians) and distance (AU) of the J2000
// ecliptic to a rectangular vector of the J2000 equator, by the fixed
// obliquity 0.409092804 rad.
TRectangular EclipticToEquatorial(double L, double B, double R);

// The direction of helio + sun (a heliocentric vector plus the Sun's
// geocentric vector): RA (0 <= value < 360) and Dec in degrees; with
// withElongation, also the angle from the Sun of the last
// ComputePlanetPositions call, otherwise Elongation is 0.
TPlanetPlace GeocentricRADec(const TRectangular& helio, const TRectangular& sun, bool withElongation);

// The direction of (x, y) in radians, 0 <= value < 2*pi, given a = the arc
// tangent of y / x as the caller computed it (not used when x = 0).
double QuadrantArcTan(double y, double x, double a);

}  // namespace vxl
