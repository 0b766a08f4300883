#pragma once
// Records the Sun, Moon and planet theories exchange with their callers.
// Angles at these interfaces are degrees, except the heliocentric planet
// places, which stay in radians; distances are AU unless stated otherwise.
#include <cstdint>

namespace vxl {

#pragma pack(push, 1)

// One instant: a day number (days since 1600-01-01, day 0 being that day) and
// the seconds since the midnight that begins it. Passed by value as one block.
struct TDayTimePair {
    std::int32_t Day = 0;
    std::int32_t Seconds = 0;
};
static_assert(sizeof(TDayTimePair) == 8);

#pragma pack(pop)

// The Sun as seen from the Earth's centre, geometric. X, Y, Z are equatorial
// rectangular coordinates of the J2000 frame; Longitude (0 <= value < 360) and
// Latitude are ecliptic, J2000 ecliptic and equinox. All -99 for an invalid
// instant.
struct TSunPlace {
    double X = 0;
    double Y = 0;
    double Z = 0;
    double Distance = 0;
    double Longitude = 0;
    double Latitude = 0;
};
static_assert(sizeof(TSunPlace) == 6 * sizeof(double));

// The Moon, geocentric and geometric, J2000 equator and equinox.
// Illumination (0..1) and Elongation (0..180 degrees) are negative while the
// Moon wanes; Diameter and Parallax are degrees.
struct TMoonPlace {
    double RA = 0;
    double Dec = 0;
    double Illumination = 0;
    double Diameter = 0;
    double Parallax = 0;
    double Elongation = 0;
};
static_assert(sizeof(TMoonPlace) == 6 * sizeof(double));

// A planet as seen from the Earth's centre, geometric, J2000 equator and
// equinox, degrees. Elongation is the unsigned angle from the Sun, 0..180.
struct TPlanetPlace {
    double RA = 0;
    double Dec = 0;
    double Elongation = 0;
};
static_assert(sizeof(TPlanetPlace) == 3 * sizeof(double));

// Heliocentric ecliptic place of a planet: Longitude and Latitude in radians
// (the longitude not reduced to one turn), Radius in AU.
struct THeliocentricPlace {
    double Longitude = 0;
    double Latitude = 0;
    double Radius = 0;
};

// A rectangular vector, AU.
struct TRectangular {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

}  // namespace vxl
