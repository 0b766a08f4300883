/*
 * Answers order and spread questions about raw arrays of doubles. The routines that return a value
 * first pass through RequireValues, so a null pointer or a count below 1 raises before an element
 * is read. The median is built on the selection and the mode on the heap sort; both of those work
 * on a vector copy, which keeps the caller's array unchanged.
 */
#include "foundation/st_stats.h"

#include <random>
#include <utility>
#include <vector>

#include "foundation/st_errors.h"

namespace vxl {

namespace {

[[noreturn]] void RaiseStatError(std::int32_t code)
{
    RaiseStCodeError<EStStatError>(code);
}

void RequireValues(const double* Data, std::int32_t NumPoints)
{
    if (NumPoints <= 0 || Data == nullptr) RaiseStatError(StCodeBadCounts);
}

// Hoare selection on a copy: the larger values gather on the left, so that
// after the loop a[k - 1] holds the k-th largest value.
double SelectOnCopy(std::vector<double>& a, std::int32_t k)
{
    // Each thread has its own generator, so concurrent calls share no state. The pivot choice
    // affects the running time, not which value ends at a[k - 1].
    thread_local std::minstd_rand random(0x5EED);
    std::int32_t lo = 0;
    std::int32_t hi = static_cast<std::int32_t>(a.size()) - 1;
    while (lo < hi) {
        std::uniform_int_distribution<std::int32_t> pick(lo, hi);
        const double v = a[pick(random)];
        std::int32_t i = lo;
        std::int32_t j = hi;
        do {
            // The bounds keep the scans inside the range when a NaN makes
            // every comparison false.
            while (i < hi && a[i] > v) ++i;
            while (j > lo && v > a[j]) --j;
            // Elements equal to the pivot are swapped too, which moves both indices on and lets
            // the loop end.
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the side holding index k - 1 is kept. With {3, 1, 2}, k = 2 and pivot 2, the pass
        // leaves {3, 2, 1}, i = 2 and j = 1, so hi becomes 1. If k - 1 lies strictly between j and
        // i, both bounds move and the search ends.
        if (j < k - 1) lo = i;
        if (k - 1 < i) hi = j;
    }
    return a[k - 1];
}

}  // namespace

double SelectKthLargest(const double* Data, std::int32_t NumPoints, std::int32_t K)
{
    RequireValues(Data, NumPoints);
    if (K < 1 || K > NumPoints) RaiseStatError(StCodeBadParameter);
    std::vector<double> copy(Data, Data + NumPoints);
    return SelectOnCopy(copy, K);
}

double MedianOf(const double* Data, std::int32_t NumPoints)
{
    RequireValues(Data, NumPoints);
    // Five values give half = 2 and the third largest; four values average the third and second
    // largest.
    const std::int32_t half = NumPoints / 2;
    if (NumPoints % 2 == 1) return SelectKthLargest(Data, NumPoints, half + 1);
    return (SelectKthLargest(Data, NumPoints, half + 1) + SelectKthLargest(Data, NumPoints, half)) / 2;
}

double ModeOf(const double* Data, std::int32_t NumPoints)
{
    RequireValues(Data, NumPoints);
    std::vector<double> sorted(Data, Data + NumPoints);
    HeapSortFloats(sorted.data(), NumPoints);
    double mode = sorted[0];
    std::int32_t best = 0;
    std::size_t i = 0;
    while (i < sorted.size()) {
        std::size_t j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        const auto run = static_cast<std::int32_t>(j - i);
        // The values ascend, so the strict comparison keeps the smallest of equally long runs: {1,
        // 2, 2, 3, 3} gives 2.
        if (run > best) {
            best = run;
            mode = sorted[i];
        }
        i = j;
    }
    return mode;
}

double SumOfSquaredDeviations(const double* Data, std::int32_t NumPoints)
{
    RequireValues(Data, NumPoints);
    double sum = 0;
    double sumSquares = 0;
    for (std::int32_t i = 0; i < NumPoints; ++i) {
        sum += Data[i];
        sumSquares += Data[i] * Data[i];
    }
    // For {1, 2, 3} this is 14 - 36 / 3 = 2.
    const double result = sumSquares - sum * sum / NumPoints;
    // Equal values can leave a tiny negative remainder, whose square root a
    // caller would take for a standard deviation.
    return result < 0 ? 0.0 : result;
}

void HeapSortFloats(double* Data, std::int32_t NumPoints)
{
    if (Data == nullptr || NumPoints < 2) return;
    // 1-based heap over Data[0 .. n-1].
    auto at = [Data](std::int32_t i) -> double& { return Data[i - 1]; };
    // Expects both subtrees of node to be heaps already. The value is held aside while larger
    // children move up, then written once.
    auto siftDown = [&](std::int32_t node, std::int32_t size) {
        const double value = at(node);
        while (2 * node <= size) {
            std::int32_t child = 2 * node;
            if (child < size && at(child + 1) > at(child)) ++child;
            if (!(at(child) > value)) break;
            at(node) = at(child);
            node = child;
        }
        at(node) = value;
    };
    // Nodes above NumPoints / 2 are leaves, so building starts at the last parent and works back
    // to the root.
    for (std::int32_t i = NumPoints / 2; i >= 1; --i) siftDown(i, NumPoints);
    for (std::int32_t size = NumPoints; size > 1; --size) {
        std::swap(at(1), at(size));
        siftDown(1, size - 1);
    }
}

}  // namespace vxl
