#pragma once
// Two-body orbit kernels: Kepler's equation for elliptic and hyperbolic
// orbits, the orientation vectors of an orbit, the heliocentric position on
// an elliptic orbit, and the positions of one date on parabolic,
// near-parabolic and hyperbolic orbits without planetary perturbations.
//
// Every solver has a bounded number of steps and reports failure instead of
// returning a non-finite value.
#include "astro/solarsystem/solar_types.h"
#include "foundation/types_records.h"

namespace vxl {

// Gaussian gravitational constant (radians per day) and obliquity of the
// ecliptic J2000 (radians) of the position kernels.
inline constexpr double KernelGaussK = 0.0172020989656;
inline constexpr double KernelObliquity = 0.409092804;
inline constexpr double KernelDegrees = 57.29577951308232;

// Solves M = E - e sin E for E (radians), 0 <= e < 1, to |dE| < 1e-10.
// False for an eccentricity outside that range, a non-finite argument or no
// convergence. The result keeps the number of turns of M.
bool SolveKepler(double M, double e, double& E);

// Solves M = e sinh F - F for F, e > 1, to |dF| < 1e-9. False for e <= 1, a
// non-finite argument or no convergence (F would overflow).
bool SolveHyperbolicKepler(double M, double e, double& F);

// Equatorial unit vectors of an orbit: P towards the perihelion and Q 90
// degrees ahead of it in the plane of motion, from the argument of
// perihelion, node and inclination (radians, ecliptic) and the obliquity.
struct TOrbitOrientation {
    TRectangular P;
    TRectangular Q;
};
TOrbitOrientation OrbitOrientation(double argPer, double ascNode, double inc, double obliquity);

// Two-body motion on an elliptic orbit: the heliocentric equatorial J2000
// position (AU) and, when vel is given, velocity (AU per day) at the Julian
// date jd. Elements with angles in degrees; MeanAnom is the mean anomaly at
// OscDate, the mean motion k / a^1.5 (k in radians per day). False, nothing
// written, unless a > 0 and 0 <= e < 1 and every value is finite.
bool EllipticPosition(const TOrbitalElements& el, double jd, TRectangular& pos,
                      TRectangular* vel = nullptr, double k = KernelGaussK,
                      double obliquity = KernelObliquity);

// The position kernels. Elements: ArgPer, AscNode, OrbInc in degrees
// (ecliptic and equinox J2000), OrbEc, SMAxis holding the perihelion
// distance q, PerihelionJD. They fill X, Y, Z (heliocentric equatorial J2000,
// AU), SDist, EDist (AU), RA20 (0 <= RA20 < 360) and DC20 (degrees,
// geometric geocentric J2000 place, no light time) of PR and nothing else.
// A False result leaves PR unchanged: q <= 0, a date the Sun's theory does not
// cover (1600 to 3999), or a computation that gives no finite position.
bool ParabolicPositions(TPositionRec& PR, const TOrbitalElements& el, double t);
// For eccentricities near 1 (the ephemeris uses it for 0.93 <= e < 1).
bool NearParabolicPositions(TPositionRec& PR, const TOrbitalElements& el, double t);
// False as well for e exactly 1 and for e < 1.
bool HyperbolicPositions(TPositionRec& PR, const TOrbitalElements& el, double t);

}  // namespace vxl
