#pragma once
// Heliocentric ecliptic place of Pluto (J2000 ecliptic and equinox) from 43
// periodic terms in the mean longitudes of Jupiter, Saturn and Pluto. Meant for
// 1885 to 2099; the routine applies no limit to the date.
#include "astro/solarsystem/solar_types.h"

namespace vxl {

// Longitude (radians, not reduced to one turn), latitude (radians) and
// distance (AU) for a Julian date.
THeliocentricPlace ComputePluto(double jd);

}  // namespace vxl
