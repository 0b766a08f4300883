#pragma once
// Rotation of ecliptic coordinates referred to the mean ecliptic and equinox of
// a date onto the fixed ecliptic and equinox of J2000 (the precession angles of
// the IAU 1976 system: the ecliptic of date is inclined by eta on the J2000
// ecliptic along a node at longitude Pi, and the equinox of date lies p past
// that node). The series of date and the lunar theory give their places of
// date; the charts want J2000, so these are turned to J2000 before they meet
// the Sun's J2000 vector.
#include "astro/solarsystem/solar_types.h"

namespace vxl::solarsystem_detail {

class EclipticPrecession {
public:
    // T: Julian centuries of the date from J2000.
    explicit EclipticPrecession(double T);

    // Rectangular ecliptic vector of date to J2000.
    TRectangular ToJ2000(const TRectangular& ofDate) const;
    // Spherical longitude and latitude (radians) of date to J2000; the
    // longitude is returned in [0, 2*pi).
    void ToJ2000(double longitude, double latitude, double& longitudeJ2000, double& latitudeJ2000) const;

private:
    double m_[3][3];
};

}  // namespace vxl::solarsystem_detail
