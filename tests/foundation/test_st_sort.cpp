#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "foundation/st_errors.h"
#include "foundation/st_sort.h"

namespace vxl {
namespace {

// A record with a key and an identity, so that a sort that loses or
// duplicates records shows.
struct Rec {
    double key;
    std::int32_t id;
    char pad[4];
};

std::int32_t Size() { return static_cast<std::int32_t>(sizeof(Rec)); }
std::int32_t Count(const std::vector<Rec>& v) { return static_cast<std::int32_t>(v.size()); }

int ByKey(const void* a, const void* b)
{
    const double x = static_cast<const Rec*>(a)->key;
    const double y = static_cast<const Rec*>(b)->key;
    return x < y ? -1 : (y < x ? 1 : 0);
}

std::vector<Rec> Records(const std::vector<double>& keys)
{
    std::vector<Rec> v(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) v[i] = {keys[i], static_cast<std::int32_t>(i), {}};
    return v;
}

// The records are a permutation of 0 .. n-1 by id.
void ExpectPermutation(const std::vector<Rec>& v)
{
    std::vector<std::int32_t> ids;
    for (const auto& r : v) ids.push_back(r.id);
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<std::int32_t>(i));
}

void ExpectSortedByKey(const std::vector<Rec>& v)
{
    for (std::size_t i = 1; i < v.size(); ++i) ASSERT_LE(v[i - 1].key, v[i].key) << "at " << i;
}

template <class F>
void ExpectSortError(F&& f, std::int32_t code)
{
    try {
        f();
        ADD_FAILURE() << "nothing raised, expected code " << code;
    } catch (const EStSortError& e) {
        EXPECT_EQ(e.ErrorCode, code);
        EXPECT_EQ(e.Message(), StMessageForCode(code));
    }
}

TEST(SortRecords, SortsEveryCountAndShape)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> small(0, 20);
    // 15 and fewer records take the middle pivot, 16 and more the median of
    // three.
    for (int n : {1, 2, 3, 14, 15, 16, 17, 100, 1000, 5000}) {
        std::vector<double> randomKeys(n), ascending(n), descending(n), equal(n, 4.0), organ(n);
        for (int i = 0; i < n; ++i) {
            randomKeys[i] = small(random);
            ascending[i] = i;
            descending[i] = n - i;
            organ[i] = std::min(i, n - i);
        }
        for (const auto* keys : {&randomKeys, &ascending, &descending, &equal, &organ}) {
            auto v = Records(*keys);
            SortRecords(v.data(), Size(), n, ByKey);
            ExpectPermutation(v);
            ExpectSortedByKey(v);
            auto expected = *keys;
            std::sort(expected.begin(), expected.end());
            for (int i = 0; i < n; ++i) ASSERT_EQ(v[i].key, expected[i]);
        }
    }
}

TEST(SortRecords, OneRecordIsSorted)
{
    std::vector<Rec> one = Records({5});
    SortRecords(one.data(), Size(), 1, ByKey);
    EXPECT_EQ(one[0].id, 0);
}

TEST(SortRecords, BadArgumentsRaise)
{
    auto v = Records({3, 1, 2});
    ExpectSortError([&] { SortRecords(v.data(), Size(), 3, nullptr); }, 51);
    ExpectSortError([&] { SortRecords(v.data(), 0, 3, ByKey); }, 53);
    ExpectSortError([&] { SortRecords(v.data(), -8, 3, ByKey); }, 53);
    ExpectSortError([&] { SortRecords(v.data(), Size(), -1, ByKey); }, 53);
    // Nothing to sort is no no-op: size x count is 0.
    ExpectSortError([&] { SortRecords(v.data(), Size(), 0, ByKey); }, 53);
    ExpectSortError([&] { SortRecords(nullptr, Size(), 0, ByKey); }, 53);
    ExpectSortError([&] { SortRecords(nullptr, Size(), 2, ByKey); }, 53);
    EXPECT_EQ(v[0].key, 3);
}

TEST(SortRecords, PreRoundedKeysSortValuesCloserThanTheStep)
{
    // Keys 0.0003 apart, sorted by their value rounded to 0.001 (a strict
    // weak ordering): equal rounded keys stay together, in any order.
    const double step = 0.001;
    std::vector<double> keys;
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) keys.push_back(i * 0.0003);
    std::shuffle(keys.begin(), keys.end(), random);
    auto v = Records(keys);
    const TStSortCompare byRounded = [step](const void* a, const void* b) {
        const auto x = std::llround(static_cast<const Rec*>(a)->key / step);
        const auto y = std::llround(static_cast<const Rec*>(b)->key / step);
        return x < y ? -1 : (y < x ? 1 : 0);
    };
    SortRecords(v.data(), Size(), Count(v), byRounded);
    ExpectPermutation(v);
    for (std::size_t i = 1; i < v.size(); ++i)
        ASSERT_LE(std::llround(v[i - 1].key / step), std::llround(v[i].key / step)) << "at " << i;
}

TEST(SortRecords, ToleranceCompareStaysInsideTheArray)
{
    // "Equal when the difference is below the step" is not a strict weak
    // ordering (equality does not carry over). The order it gives is not
    // defined, but the sort must neither leave the array nor lose a record;
    // the sanitizers watch the bounds.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> value(0, 0.05);
    for (int n : {16, 17, 64, 999, 4000}) {
        std::vector<double> keys(n);
        for (auto& k : keys) k = value(random);
        auto v = Records(keys);
        const TStSortCompare tolerant = [](const void* a, const void* b) {
            const double d = static_cast<const Rec*>(a)->key - static_cast<const Rec*>(b)->key;
            return std::fabs(d) < 0.01 ? 0 : (d < 0 ? -1 : 1);
        };
        SortRecords(v.data(), Size(), n, tolerant);
        ExpectPermutation(v);
    }
}

// Large records are sorted by address and moved once at the end; small ones
// are moved as they go. Both must give the same order, ties included, with a
// plain compare routine and with a wrapped one, and the large records must
// come out whole.
struct BigRec {
    double key;
    std::int32_t id;
    char payload[52];
};

TEST(SortRecords, LargeRecordsComeOutInTheSameOrderAsSmallOnes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> few(0, 9);  // many ties
    const TStSortCompare plain = ByKey;
    const TStSortCompare wrapped = [](const void* a, const void* b) { return ByKey(a, b); };
    // 5000 large records (320 KB) are put in place by following the
    // permutation's cycles, fewer through a second array.
    for (int n : {2, 15, 16, 17, 100, 2000, 5000}) {
        std::vector<double> keys(n);
        for (double& k : keys) k = few(random);
        auto small = Records(keys);
        SortRecords(small.data(), Size(), n, plain);
        for (const TStSortCompare* compare : {&plain, &wrapped}) {
            std::vector<BigRec> big(std::size_t(n), BigRec{});
            for (int i = 0; i < n; ++i) {
                big[std::size_t(i)].key = keys[std::size_t(i)];
                big[std::size_t(i)].id = i;
                std::memset(big[std::size_t(i)].payload, 'a' + i % 26, sizeof big[0].payload);
            }
            SortRecords(big.data(), static_cast<std::int32_t>(sizeof(BigRec)), n, *compare);
            for (int i = 0; i < n; ++i) {
                const BigRec& r = big[std::size_t(i)];
                ASSERT_EQ(r.id, small[std::size_t(i)].id) << "n " << n << " at " << i;
                ASSERT_EQ(r.key, keys[std::size_t(r.id)]);
                for (const char c : r.payload) ASSERT_EQ(c, 'a' + r.id % 26);
            }
        }
    }
}

TEST(SortRecords, InconsistentCompareStaysInsideTheArray)
{
    // A compare routine that answers at random is as bad as they come.
    std::mt19937 random(13);
    const TStSortCompare coin = [&random](const void*, const void*) {
        return static_cast<int>(random() % 3) - 1;
    };
    for (int n : {2, 15, 16, 33, 500}) {
        std::vector<double> keys(n, 0.0);
        auto v = Records(keys);
        SortRecords(v.data(), Size(), n, coin);
        ExpectPermutation(v);
    }
}

TEST(SortRecords, RaisingCompareLeavesRecordsIntact)
{
    auto v = Records({9, 3, 7, 1, 8, 2, 6, 4, 5, 0, 11, 15, 13, 12, 14, 10, 16});
    int calls = 0;
    const TStSortCompare failing = [&calls](const void* a, const void* b) {
        if (++calls == 20) throw std::runtime_error("compare failed");
        return ByKey(a, b);
    };
    EXPECT_THROW(SortRecords(v.data(), Size(), Count(v), failing), std::runtime_error);
    ExpectPermutation(v);
}

}  // namespace
}  // namespace vxl
