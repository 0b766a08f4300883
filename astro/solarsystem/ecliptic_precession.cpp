#include "astro/solarsystem/ecliptic_precession.h"

#include <cmath>

#include "astro/solarsystem/theory_math.h"

namespace vxl::solarsystem_detail {

namespace {

constexpr double kRadiansPerArcsecond = 1.0 / (3600.0 * kDegreesPerRadian);

}  // namespace

EclipticPrecession::EclipticPrecession(double T)
{
    // Angles from J2000 to the date.
    const double eta = (47.0029 * T - 0.03302 * T * T + 0.000060 * T * T * T) * kRadiansPerArcsecond;
    const double node = 174.876384 / kDegreesPerRadian + (-869.8089 * T + 0.03536 * T * T) * kRadiansPerArcsecond;
    const double p = (5029.0966 * T + 1.11113 * T * T - 0.000006 * T * T * T) * kRadiansPerArcsecond;

    // Of date to J2000: turn the longitudes back by node + p so that they count
    // from the node, tilt the ecliptic of date down by eta about the node line,
    // then count the longitudes from the J2000 equinox again (add node).
    const double a = node + p;
    const double ca = std::cos(a), sa = std::sin(a);
    const double ce = std::cos(eta), se = std::sin(eta);
    const double cn = std::cos(node), sn = std::sin(node);

    // R1 = rotate longitudes by -a
    const double r1[3][3] = {{ca, sa, 0.0}, {-sa, ca, 0.0}, {0.0, 0.0, 1.0}};
    // R2 = tilt by -eta about the x axis (the node line)
    const double r2[3][3] = {{1.0, 0.0, 0.0}, {0.0, ce, -se}, {0.0, se, ce}};
    // R3 = rotate longitudes by +node
    const double r3[3][3] = {{cn, -sn, 0.0}, {sn, cn, 0.0}, {0.0, 0.0, 1.0}};

    double r21[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r21[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                r21[i][j] += r2[i][k] * r1[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m_[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                m_[i][j] += r3[i][k] * r21[k][j];
        }
}

TRectangular EclipticPrecession::ToJ2000(const TRectangular& v) const
{
    return {m_[0][0] * v.X + m_[0][1] * v.Y + m_[0][2] * v.Z,
            m_[1][0] * v.X + m_[1][1] * v.Y + m_[1][2] * v.Z,
            m_[2][0] * v.X + m_[2][1] * v.Y + m_[2][2] * v.Z};
}

void EclipticPrecession::ToJ2000(double longitude, double latitude, double& longitudeJ2000,
                                 double& latitudeJ2000) const
{
    const double cb = std::cos(latitude);
    const TRectangular u = ToJ2000(TRectangular{cb * std::cos(longitude), cb * std::sin(longitude), std::sin(latitude)});
    longitudeJ2000 = CircleArcTan(u.Y, u.X);
    latitudeJ2000 = ClampedArcSin(u.Z);
}

}  // namespace vxl::solarsystem_detail
