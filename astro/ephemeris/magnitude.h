#pragma once
// Phase angle, solar elongation and apparent magnitude of a minor planet
// (the H, G system) or a comet (total magnitude) for one position record.
#include <string>

#include "foundation/types_records.h"

namespace vxl {

// The magnitude written when it cannot be computed.
inline constexpr double kFailedMagnitude = 99.9;

// Completes the record from its JD, EDist (delta) and SDist (r) and the Sun's
// distance R at that date: PA (phase angle), Elong (solar elongation), both
// degrees, and Mag. stdMag is H (a comet's absolute total magnitude),
// phaseCoef G (a comet's activity coefficient); useAstMag selects the H, G
// system.
//
// The cosines of the two triangle angles are taken into -1..1 before the arc
// cosine: at opposition and conjunction rounding alone pushes them beyond.
// Returns False, with error set, when the distances are not all positive and
// finite (Mag is then 99.9 and PA, Elong are left as they were), when the
// date lies outside the Sun theory, or when the phase function leaves no
// positive light (Mag 99.9).
bool ApparentMagnitude(TPositionRec& pr, double stdMag, double phaseCoef, bool useAstMag,
                       std::string& error);

// The H, G magnitude at distances r and delta (AU) and phase angle beta
// (degrees). Within 1 degree of 0 or 180 degrees both phase functions count
// as 1. False, with mag untouched, when the phase functions give no positive
// light or r * delta is not positive.
bool HGMagnitude(double H, double G, double r, double delta, double beta, double& mag);

}  // namespace vxl
