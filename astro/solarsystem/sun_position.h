#pragma once
// The Sun's geometric place seen from the Earth's centre, from a truncated
// heliocentric series of the Earth referred to the fixed ecliptic and equinox
// of J2000, rotated to the J2000 equator. No light time, aberration or
// nutation is applied.
#include "astro/solarsystem/solar_types.h"

namespace vxl {

// The Sun's place for the instant; every field -99 for an invalid pair.
TSunPlace SunPosition(TDayTimePair pair);

// The Sun's right ascension (0 <= ra < 360) and declination in degrees;
// ra = -1 and dec = -99 for an invalid pair.
void SunRADec(TDayTimePair pair, double& ra, double& dec);

// X, Y, Z of SunPosition for a Julian date, with no validity check.
TRectangular GeocentricSunVector(double jd);

}  // namespace vxl
