#pragma once
// Statistics of arrays of doubles: median, mode, k-th largest value and the
// sum of squared deviations, plus an in-place heap sort. Arrays are passed as
// the address of the first element and the element count; the routines other
// than HeapSortFloats leave the caller's array as it was.
//
// Failures raise EStStatError: 170 for an empty (or negative) count, 171 for
// a k outside 1 .. n.
#include <cstdint>

namespace vxl {

// The median: the middle value, or the mean of the two middle values.
double MedianOf(const double* Data, std::int32_t NumPoints);
// The most frequent value; of equally frequent values the smallest.
double ModeOf(const double* Data, std::int32_t NumPoints);
// Sum of x squared minus the square of the sum divided by n, in one pass.
// Never negative: a rounding remainder below zero gives 0.
double SumOfSquaredDeviations(const double* Data, std::int32_t NumPoints);
// The K-th largest value, K counted from 1.
double SelectKthLargest(const double* Data, std::int32_t NumPoints, std::int32_t K);
// Sorts the array ascending in place. Counts below 2 do nothing.
void HeapSortFloats(double* Data, std::int32_t NumPoints);

}  // namespace vxl
