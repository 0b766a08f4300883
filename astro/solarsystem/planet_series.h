#pragma once
// Heliocentric ecliptic longitude, latitude and distance of Mercury to Neptune
// from truncated series referred to the mean ecliptic and equinox of the date.
// Each planet has one routine per coordinate, taking t = Julian millennia from
// J2000 and its powers, and a wrapper taking a Julian date. Longitudes are not
// reduced to one turn.
#include "astro/solarsystem/solar_types.h"

namespace vxl {

double MercuryLongitude(double t, double t2, double t3, double t4, double t5);
double MercuryLatitude(double t, double t2, double t3, double t4, double t5);
double MercuryRadius(double t, double t2, double t3, double t4, double t5);
THeliocentricPlace ComputeMercury(double jd);

double VenusLongitude(double t, double t2, double t3, double t4, double t5);
double VenusLatitude(double t, double t2, double t3, double t4, double t5);
double VenusRadius(double t, double t2, double t3, double t4, double t5);
THeliocentricPlace ComputeVenus(double jd);

double MarsLongitude(double t, double t2, double t3, double t4, double t5);
double MarsLatitude(double t, double t2, double t3, double t4, double t5);
double MarsRadius(double t, double t2, double t3, double t4, double t5);
THeliocentricPlace ComputeMars(double jd);

double JupiterLongitude(double t, double t2, double t3, double t4, double t5);
double JupiterLatitude(double t, double t2, double t3, double t4, double t5);
double JupiterRadius(double t, double t2, double t3, double t4, double t5);
THeliocentricPlace ComputeJupiter(double jd);

double SaturnLongitude(double t, double t2, double t3, double t4, double t5);
double SaturnLatitude(double t, double t2, double t3, double t4, double t5);
double SaturnRadius(double t, double t2, double t3, double t4, double t5);
THeliocentricPlace ComputeSaturn(double jd);

double UranusLongitude(double t, double t2, double t3, double t4, double t5);
double UranusLatitude(double t, double t2, double t3, double t4, double t5);
double UranusRadius(double t, double t2, double t3, double t4, double t5);
THeliocentricPlace ComputeUranus(double jd);

double NeptuneLongitude(double t, double t2, double t3, double t4, double t5);
double NeptuneLatitude(double t, double t2, double t3, double t4, double t5);
double NeptuneRadius(double t, double t2, double t3, double t4, double t5);
THeliocentricPlace ComputeNeptune(double jd);

}  // namespace vxl
