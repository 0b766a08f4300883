#pragma once
// Evaluation of the truncated heliocentric planet series: a series of one
// coordinate is S0 + S1*t + ... + S5*t^5, each Sk a sum of terms A*cos(B + C*t)
// with t in Julian millennia from J2000.
#include <array>
#include <cmath>
#include <span>

namespace vxl::solarsystem_detail {

struct VsopTerm {
    double A, B, C;
};

using TermSpan = std::span<const VsopTerm>;

// The terms of one coordinate, by power of t (an empty span for an absent
// power).
struct VsopSeries {
    std::array<TermSpan, 6> powers;
};

inline double SumTerms(TermSpan terms, double t)
{
    double s = 0.0;
    for (const VsopTerm& term : terms)
        s += term.A * std::cos(term.B + term.C * t);
    return s;
}

inline double EvaluateSeries(const VsopSeries& series, double t, double t2, double t3, double t4, double t5)
{
    return SumTerms(series.powers[0], t) + SumTerms(series.powers[1], t) * t + SumTerms(series.powers[2], t) * t2
           + SumTerms(series.powers[3], t) * t3 + SumTerms(series.powers[4], t) * t4
           + SumTerms(series.powers[5], t) * t5;
}

}  // namespace vxl::solarsystem_detail
