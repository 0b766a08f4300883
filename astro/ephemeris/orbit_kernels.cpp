#include "astro/ephemeris/orbit_kernels.h"

namespace vxl {

bool SolveKepler(double, double, double&) { return false; }
bool SolveHyperbolicKepler(double, double, double&) { return false; }
TOrbitOrientation OrbitOrientation(double, double, double, double) { return {}; }
bool EllipticPosition(const TOrbitalElements&, double, TRectangular&, TRectangular*, double, double) { return false; }
bool ParabolicPositions(TPositionRec&, const TOrbitalElements&, double) { return false; }
bool NearParabolicPositions(TPositionRec&, const TOrbitalElements&, double) { return false; }
bool HyperbolicPositions(TPositionRec&, const TOrbitalElements&, double) { return false; }

}  // namespace vxl
