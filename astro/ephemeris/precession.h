#pragma once
// Precession between J2000, B1950 and the mean equinox of date (the IAU 1976
// angles zeta, z, theta), local sidereal time, altitude and azimuth, the
// topocentric correction of a place, air mass, and the normalisation of
// ecliptic orbital elements.
//
// Angles are degrees at every interface unless a line says otherwise; Julian
// dates are astronomical Julian dates (UT for the sidereal time).
//
// Frames: the places handed in and out of the horizon and parallax routines
// are J2000 places, like every place this library stores (RA20, DC20). The
// sidereal time counts the hour angle on the equator of date, so these
// routines precess the place to the date before they use it, and the
// parallax routine precesses its result back to J2000.
#include "foundation/types_records.h"

namespace vxl {

// Seconds of arc per radian.
inline constexpr double kArcSecondsPerRadian = 206264.80624709636;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
// J2000.0 and B1950.0 as Julian dates, and B1950.0 in Julian centuries from
// J2000.0.
inline constexpr double kJ2000 = 2451545.0;
inline constexpr double kB1950Centuries = -0.500002108145106;

// The three precession angles in radians.
struct TPrecessionAngles {
    double Zeta = 0;
    double Z = 0;
    double Theta = 0;
};

// Angles from J2000.0 to the equinox t Julian centuries after it.
TPrecessionAngles PrecessionAnglesFromJ2000(double t);
// Angles from the equinox T centuries after J2000.0 over t further centuries.
TPrecessionAngles PrecessionAngles(double T, double t);

// Rotates the place (degrees) by the angles: A = cos d sin(a + zeta),
// B = cos theta cos d cos(a + zeta) - sin theta sin d, C = sin theta cos d
// cos(a + zeta) + cos theta sin d; a' = atan2(A, B) + z in 0..360. With
// nearPole the declination comes from the arc cosine of sqrt(A^2 + B^2), which
// keeps its precision near the poles, else from the arc sine of C.
void RotatePlace(const TPrecessionAngles& angles, double& ra, double& dec, bool nearPole);
// The inverse rotation: RotatePlace(Inverse(q)) undoes RotatePlace(q).
TPrecessionAngles Inverse(const TPrecessionAngles& angles);

// J2000 place to the mean equator and equinox of the date jd (near-pole rule
// beyond 85 degrees) and back (exact inverse of the same rotation).
void PrecessJ2000ToDate(double jd, double& ra, double& dec);
void PrecessDateToJ2000(double jd, double& ra, double& dec);
// J2000 place to B1950 and back.
void PrecessJ2000ToB1950(double& ra, double& dec);
void PrecessB1950ToJ2000(double& ra, double& dec);

// Local mean sidereal time in degrees (0..360) at the Julian date (UT) for
// an east longitude in degrees.
double LocalSiderealTime(double jd, double longitude);

// Altitude and azimuth (north 0, east 90; 0 <= azimuth < 360) of a J2000
// place at the Julian date, seen from latitude and east longitude.
void HorizonCoordinates(double jd, double ra, double dec, double latitude, double longitude,
                        double& altitude, double& azimuth);
// The same for a place already on the mean equator and equinox of the date
// (PrecessJ2000ToDate's result), for callers that keep that place anyway.
void HorizonCoordinatesOfDate(double jd, double ra, double dec, double latitude,
                              double longitude, double& altitude, double& azimuth);

// Air mass at an altitude in degrees (1 at the zenith); 0 at or below the
// horizon and below about 2.85 degrees, where the formula has no meaning.
double AirMassAtAltitude(double altitude);

// The topocentric place seen from the site for a geocentric J2000 place (ra,
// dec in radians) and a horizontal parallax in radians; ra, dec come back in
// degrees, J2000. The displacement is computed on the equator of date.
// False, with ra and dec left as they came, when the parallax is not finite,
// negative or 90 degrees and more, or the place is not finite.
bool TopocentricPlace(double jd, double parallax, double latitude, double longitude,
                      int elevation, double& ra, double& dec);

// Brings the node, argument of perihelion and inclination of ecliptic J2000
// elements (degrees) into their conventional ranges: an angle whose magnitude
// is 360 or more is reduced into 0..360, the inclination stays in 0..180.
// Elements with inclination 0 or 180 (node undefined) come back unchanged.
void NormaliseEclipticElements(TOrbitalElements& elements);

// True when the object's J2000 right ascension lies less than 180 degrees
// west of the Sun's at the record's date (the object has not yet reached
// opposition). False for a date outside the Sun theory.
bool IsBeforeOpposition(const TPositionRec& pr);

}  // namespace vxl
