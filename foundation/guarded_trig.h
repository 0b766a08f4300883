#pragma once
// Trigonometric functions guarded against a vanishing cosine and against the
// square root of a negative number. Angles are in radians.
namespace vxl {

// The guard: a cosine, or a distance of |x| from 1, below this counts as 0.
inline constexpr double TrigGuard = 5e-12;

// tan x; where |cos x| is below the guard, +1.7e308 or -1.7e308 with the sign
// of the tangent there (the sign of sin x times that of cos x). NaN or an
// infinite x gives NaN.
double SafeTan(double x);
// The direction of the point (x, y), 0 <= result < 2*pi; for |x| below the
// guard pi/2, or 3*pi/2 when y < 0.
double ArcTan2Circle(double x, double y);
// Arc sine in -pi/2 .. pi/2; x is taken into -1 .. 1 first. NaN gives NaN.
double SafeArcSin(double x);
// Arc cosine in 0 .. pi; x is taken into -1 .. 1 first. NaN gives NaN.
double SafeArcCos(double x);

}  // namespace vxl
