/*
 * Checks the array statistics functions against answers worked by hand, against std::sort on
 * random data, and on arrays that are empty or hold NaN. The functions take a pointer and a signed
 * 32-bit count, which Count derives from a vector. Calls that must fail go through
 * ExpectStatError, which matches both the error code and its message. The generators have fixed
 * seeds, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/st_errors.h"
#include "foundation/st_stats.h"

namespace vxl {
namespace {

std::int32_t Count(const std::vector<double>& v) { return static_cast<std::int32_t>(v.size()); }

// Catches EStStatError alone; an exception of another type escapes to the test framework and fails
// the test there.
template <class F>
void ExpectStatError(F&& f, std::int32_t code)
{
    try {
        f();
        ADD_FAILURE() << "nothing raised, expected code " << code;
    } catch (const EStStatError& e) {
        EXPECT_EQ(e.ErrorCode, code);
        EXPECT_EQ(e.Message(), StMessageForCode(code));
    }
}

TEST(StStats, MedianOfOddAndEvenCounts)
{
    struct Case {
        std::vector<double> values;
        double median;
    };
    const Case cases[] = {
        {{3, 1, 2}, 2},
        {{4, 1, 3, 2}, 2.5},
        {{7}, 7},
        {{5, 9, 1, 9, 5, 9}, 7},
        {{-2.5, 10, 0.5, 3, -7}, 0.5},
        {{2, 2, 2, 2}, 2},
    };
    for (const auto& c : cases) {
        auto copy = c.values;
        EXPECT_DOUBLE_EQ(MedianOf(c.values.data(), Count(c.values)), c.median);
        EXPECT_EQ(copy, c.values) << "the caller's array is left as it was";
    }
}

TEST(StStats, MedianOfManyMatchesSortedMiddle)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1000, 1000);
    for (int n : {2, 15, 16, 101, 1000}) {
        std::vector<double> v(n);
        // Whole numbers from -1000 to 1000 leave at most 2001 distinct values, so 1000 draws are
        // practically certain to repeat some.
        for (auto& x : v) x = std::round(value(random));  // duplicates included
        auto sorted = v;
        std::sort(sorted.begin(), sorted.end());
        // Indices count from 0: n = 15 takes index 7, while n = 16 averages indices 7 and 8.
        const double expected = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        EXPECT_DOUBLE_EQ(MedianOf(v.data(), n), expected) << "n = " << n;
    }
}

TEST(StStats, ModeTakesLongestRunSmallestFirst)
{
    struct Case {
        std::vector<double> values;
        double mode;
    };
    // On a tie the smaller value wins: 2 and 3 both occur twice in the first case, giving 2. The
    // third case is unsorted, with 1 three times against 3 twice. With no repeats the smallest
    // value is the answer.
    const Case cases[] = {
        {{1, 2, 2, 3, 3}, 2},
        {{5}, 5},
        {{3, 1, 3, 1, 1}, 1},
        {{0.5, 0.25, 0.75}, 0.25},
        {{9, 9, 9, 4, 4}, 9},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ModeOf(c.values.data(), Count(c.values)), c.mode);
}

TEST(StStats, SumOfSquaredDeviationsGivesMeanAndDeviation)
{
    // Mean 5; deviations -3 -1 -1 -1 0 0 2 4.
    const std::vector<double> v = {2, 4, 4, 4, 5, 5, 7, 9};
    const double ssd = SumOfSquaredDeviations(v.data(), Count(v));
    EXPECT_DOUBLE_EQ(ssd, 32);
    EXPECT_DOUBLE_EQ(std::sqrt(ssd / Count(v)), 2);  // population deviation
    // Dividing by n - 1 = 7 gives the sample deviation, the root of 32/7.
    EXPECT_NEAR(std::sqrt(ssd / (Count(v) - 1)), 2.1380899352993950, 1e-15);

    const std::vector<double> three = {1, 2, 3};
    EXPECT_DOUBLE_EQ(SumOfSquaredDeviations(three.data(), 3), 2);
}

TEST(StStats, SumOfSquaredDeviationsOfEqualValuesIsNeverNegative)
{
    // Σx² − (Σx)²/n of equal values leaves a rounding remainder that can fall
    // below zero; a standard deviation is then taken of it.
    for (double x : {0.1, 0.7, 1e-3, 123.456, 1e8 + 0.1}) {
        const std::vector<double> v(37, x);
        const double ssd = SumOfSquaredDeviations(v.data(), Count(v));
        EXPECT_GE(ssd, 0.0) << x;
        EXPECT_FALSE(std::isnan(std::sqrt(ssd)));
    }
}

TEST(StStats, SelectKthLargest)
{
    const std::vector<double> v = {5, 1, 4, 2, 3};
    // k counts from 1 at the largest value, so k = 5 of five values gives the smallest.
    EXPECT_EQ(SelectKthLargest(v.data(), 5, 1), 5);
    EXPECT_EQ(SelectKthLargest(v.data(), 5, 2), 4);
    EXPECT_EQ(SelectKthLargest(v.data(), 5, 5), 1);
    ExpectStatError([&] { SelectKthLargest(v.data(), 5, 0); }, 171);
    ExpectStatError([&] { SelectKthLargest(v.data(), 5, 6); }, 171);
    // An empty array raises 170, not the 171 of a k out of range, although k = 1 exceeds a count
    // of 0.
    ExpectStatError([&] { SelectKthLargest(v.data(), 0, 1); }, 170);
}

TEST(StStats, EmptyArraysRaise170)
{
    // A valid address goes with each bad count, so the count alone causes the error. A negative
    // count is treated like zero.
    const double one = 1;
    ExpectStatError([&] { MedianOf(&one, 0); }, 170);
    ExpectStatError([&] { ModeOf(&one, 0); }, 170);
    ExpectStatError([&] { SumOfSquaredDeviations(&one, -3); }, 170);
}

TEST(StStats, NaNDoesNotDerailSelection)
{
    // No order holds with a NaN; the selection must still stay inside the
    // array and end.
    // Each answer is one of the array's values (a NaN or a number of it, no
    // value read from outside), and the caller's array is left as it was.
    const std::vector<double> v = {3, NAN, 1, NAN, 2, 8, NAN, 5, 4, 7, 6};
    const std::vector<double> before = v;
    // NaN compares unequal to itself and std::find can't find it, hence the separate isnan test.
    auto fromTheArray = [&v](double x) {
        return std::isnan(x) || std::find(v.begin(), v.end(), x) != v.end();
    };
    for (std::int32_t k = 1; k <= Count(v); ++k) {
        const double x = SelectKthLargest(v.data(), Count(v), k);
        EXPECT_TRUE(fromTheArray(x)) << "k = " << k << ": " << x;
    }
    const double median = MedianOf(v.data(), Count(v));  // an odd count: one selection
    EXPECT_TRUE(fromTheArray(median)) << median;
    const double mode = ModeOf(v.data(), Count(v));
    EXPECT_TRUE(fromTheArray(mode)) << mode;
    ASSERT_EQ(v.size(), before.size());
    // Comparing the vectors with == would fail at the first NaN even if nothing had changed, so
    // elements are compared one by one.
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_TRUE(std::isnan(before[i]) ? std::isnan(v[i]) : v[i] == before[i]) << "index " << i;
}

TEST(StStats, HeapSortFloats)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-50, 50);
    for (int n : {0, 1, 2, 3, 16, 257}) {
        std::vector<double> v(n);
        // Quarters are exact in binary, and at most 401 values are possible, so the larger arrays
        // contain duplicates.
        for (auto& x : v) x = std::round(value(random) * 4) / 4;
        auto expected = v;
        std::sort(expected.begin(), expected.end());
        HeapSortFloats(v.data(), n);
        EXPECT_EQ(v, expected) << "n = " << n;
    }
}

}  // namespace
}  // namespace vxl
