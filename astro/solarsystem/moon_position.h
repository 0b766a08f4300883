#pragma once
// The Moon's geocentric geometric place and phase from a truncated periodic
// lunar theory. The theory gives the ecliptic place of date; it is turned to
// the J2000 ecliptic and then to the J2000 equator, the frame of the Sun's
// place, so that right ascension, declination and the angle from the Sun all
// refer to one frame.
#include "astro/solarsystem/solar_types.h"

namespace vxl {

// The entry point callers use: RA = Dec = -1 (the other fields 0) for an
// invalid pair, otherwise MoonPosition.
TMoonPlace MoonPositionChecked(TDayTimePair pair);

// The computation; expects a valid pair.
TMoonPlace MoonPosition(TDayTimePair pair);

namespace solarsystem_detail {

// Apparent diameter and equatorial horizontal parallax (degrees) of the Moon
// at a geocentric distance in km.
void MoonDiscFromDistance(double distanceKm, double& diameter, double& parallax);

// Geocentric ecliptic longitude and latitude of date (radians, the longitude
// not reduced) and distance (km) of the Moon for a Julian date.
void MoonEclipticOfDate(double jd, double& longitude, double& latitude, double& distanceKm);

}  // namespace solarsystem_detail

}  // namespace vxl
