#pragma once
// When a determinant leaves its linear system without a solution.
#include <cmath>

namespace vxl {

// True when a determinant D, each of whose terms is at most TermBound in
// size, solves nothing: D is not finite, or no larger than the rounding of
// those terms could make it (1e-12 of TermBound), 0 among them. A system
// that is singular in exact arithmetic (rows in proportion, points on one
// line) is seldom exactly 0 once rounded.
inline bool DeterminantLost(double D, double TermBound)
{
    return !std::isfinite(D) || !(std::fabs(D) > 1e-12 * std::fabs(TermBound));
}

// The same for the 3 x 3 normal matrix of a plate fit with diagonal n,
// sum x^2, sum y^2: made of sums of products, none of the six terms of its
// determinant exceeds the product of the diagonal.
inline bool NormalMatrixSingular(double D, double N, double SumXX, double SumYY)
{
    return DeterminantLost(D, N * SumXX * SumYY);
}

}  // namespace vxl
