#pragma once
// Rounding and splitting of floating-point values as the whole program uses
// them. Nothing here relies on floating-point traps: a value that cannot be
// turned into an integer (NaN, infinite, outside the 64-bit range) raises
// EInvalidOp, so the fault is never mistaken for a number.
#include <cstdint>

#include "platform/rtl/exceptions.h"

namespace vxl::rtl {

// A floating-point value that has no integer result.
class EInvalidOp : public Exception {
public:
    using Exception::Exception;
};

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2).
std::int64_t Round(double x);
// Integer part, cut toward zero (-2.7 -> -2).
std::int64_t Trunc(double x);
// Integer part as a double, cut toward zero; non-finite values pass through.
double Int(double x);
// Fractional part with the sign of x (Frac(-2.75) = -0.75).
double Frac(double x);

// RoundTo(x, digit) rounds x to a power of ten: digit -3 keeps three decimals,
// 0 gives a whole number, 2 rounds to hundreds. For decimals the value is
// multiplied by 10^n, rounded half to even and divided by 10^n, so the result
// is the double nearest to the decimal number (RoundTo(1.2345678, -3) reads
// 1.235 when printed). A value too large to carry the asked decimals, NaN or
// infinity is returned unchanged. digit must lie in -37..37.
double RoundTo(double x, int digit);

// True when |a - b| <= epsilon. An epsilon of 0 means a relative tolerance of
// 1e-12 of the smaller magnitude (at least 1e-15), so values that differ only
// by representation noise compare equal.
bool SameValue(double a, double b, double epsilon = 0.0);

}  // namespace vxl::rtl
