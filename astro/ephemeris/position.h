#pragma once
// Geometry of one position: ecliptic and galactic coordinates of a J2000
// place and the phase-angle bisector. TEphemeris::FindPositions (position.cpp)
// puts them together with two-body motion, the Sun, the Moon, precession and
// the magnitude.
namespace vxl {

// Obliquity of the J2000 ecliptic used by the position routines, radians.
inline constexpr double PositionObliquity = 0.409092804;

// North galactic pole and the galactic longitude of the north celestial pole
// (IAU, J2000 equator), degrees.
inline constexpr double GalacticPoleRA = 192.85948402;
inline constexpr double GalacticPoleDec = 27.12825118;
inline constexpr double GalacticLongitudeOfCelestialPole = 122.93191857;

// Ecliptic longitude (0..360) and latitude of a J2000 place, degrees.
void EquatorialToEcliptic(double ra, double dec, double& longitude, double& latitude);

// Galactic longitude (0..360) and latitude of a J2000 place, degrees.
void EquatorialToGalactic(double ra, double dec, double& l, double& b);

// Ecliptic longitude (0..360) and latitude, degrees, of the phase-angle
// bisector: the sum of the unit vectors of the geocentric direction
// (longitude, latitude in degrees) and of the heliocentric equatorial J2000
// position (x, y, z). False, nothing written, when the two directions are
// opposite or the position is zero.
bool PhaseAngleBisector(double longitude, double latitude, double x, double y, double z,
                        double& pabLongitude, double& pabLatitude);

}  // namespace vxl
