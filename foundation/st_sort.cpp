#include "foundation/st_sort.h"

#include <array>
#include <cstring>
#include <vector>

#include "foundation/st_errors.h"

namespace vxl {

namespace {

[[noreturn]] void RaiseSortError(std::int32_t code)
{
    RaiseStCodeError<EStSortError>(code);
}

using TPlainCompare = int (*)(const void*, const void*);

// The records themselves, moved as they are sorted (small records).
class RecordArray {
public:
    RecordArray(void* base, std::size_t size) : FBase(static_cast<unsigned char*>(base)), FSize(size), FSwap(size) {}

    const void* At(std::int64_t i) const { return FBase + static_cast<std::size_t>(i) * FSize; }
    void Swap(std::int64_t a, std::int64_t b)
    {
        unsigned char* pa = FBase + static_cast<std::size_t>(a) * FSize;
        unsigned char* pb = FBase + static_cast<std::size_t>(b) * FSize;
        std::memcpy(FSwap.data(), pa, FSize);
        std::memcpy(pa, pb, FSize);
        std::memcpy(pb, FSwap.data(), FSize);
    }
    // The pivot: a copy, as the record at m moves while the range is split.
    const void* Pivot(std::int64_t m)
    {
        FPivot.assign(FBase + static_cast<std::size_t>(m) * FSize, FBase + static_cast<std::size_t>(m + 1) * FSize);
        return FPivot.data();
    }

private:
    unsigned char* FBase;
    std::size_t FSize;
    std::vector<unsigned char> FSwap;
    std::vector<unsigned char> FPivot;
};

constexpr std::size_t kLargestGathered = std::size_t(1) << 18;

// Addresses of the records, sorted in their place; the records are moved to
// their sorted places once at the end. The compare routine sees the same
// records in the same order as with RecordArray, so the result is the same
// record for record.
class PointerArray {
public:
    PointerArray(void* base, std::size_t size, std::int64_t count)
        : FBase(static_cast<unsigned char*>(base)), FSize(size), FPtr(static_cast<std::size_t>(count))
    {
        for (std::int64_t i = 0; i < count; ++i) FPtr[static_cast<std::size_t>(i)] = FBase + static_cast<std::size_t>(i) * size;
    }

    const void* At(std::int64_t i) const { return FPtr[static_cast<std::size_t>(i)]; }
    void Swap(std::int64_t a, std::int64_t b) { std::swap(FPtr[static_cast<std::size_t>(a)], FPtr[static_cast<std::size_t>(b)]); }
    // Records do not move while sorting, so the pivot needs no copy.
    const void* Pivot(std::int64_t m) const { return At(m); }

    // Puts every record where its address now stands. Up to kLargestGathered
    // bytes the records are copied in order to a second array and back: each
    // copy reads a record whose address is already known, so the reads
    // overlap. Larger sets follow each cycle of the permutation once, each
    // record moved once in place (a large second array costs fresh memory on
    // every sort, more than the in-place moves).
    void Place()
    {
        const std::size_t n = FPtr.size();
        if (n * FSize <= kLargestGathered) {
            std::vector<unsigned char> sorted(n * FSize);
            for (std::size_t i = 0; i < n; ++i) std::memcpy(sorted.data() + i * FSize, FPtr[i], FSize);
            std::memcpy(FBase, sorted.data(), n * FSize);
            return;
        }
        std::vector<unsigned char> held(FSize);
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char* here = FBase + i * FSize;
            if (FPtr[i] == here) continue;
            std::memcpy(held.data(), here, FSize);
            std::size_t j = i;
            for (;;) {
                unsigned char* from = FPtr[j];
                const std::size_t k = static_cast<std::size_t>(from - FBase) / FSize;
                FPtr[j] = FBase + j * FSize;
                if (k == i) {
                    std::memcpy(FBase + j * FSize, held.data(), FSize);
                    break;
                }
                std::memcpy(FBase + j * FSize, from, FSize);
                j = k;
            }
        }
    }

private:
    unsigned char* FBase;
    std::size_t FSize;
    std::vector<unsigned char*> FPtr;
};

template <class Array, class Less>
void QuickSort(Array& a, std::int64_t count, Less before)
{
    // Working on the smaller part first and stacking the larger keeps the
    // stack below log2(Count) entries.
    struct Range {
        std::int64_t lo;
        std::int64_t hi;
    };
    std::array<Range, 64> stack;
    std::size_t depth = 0;
    stack[depth++] = {0, count - 1};

    while (depth > 0) {
        auto [lo, hi] = stack[--depth];
        while (lo < hi) {
            std::int64_t L = lo;
            std::int64_t R = hi;
            std::int64_t m = L + (R - L + 1) / 2;
            if (R - L + 1 > 15) {
                if (before(a.At(m), a.At(L))) a.Swap(m, L);
                if (before(a.At(R), a.At(L))) a.Swap(R, L);
                if (before(a.At(R), a.At(m))) a.Swap(R, m);
                a.Swap(m, R - 1);
                m = R - 1;
                L += 1;
                R -= 2;
            }
            const void* pivot = a.Pivot(m);
            do {
                // For a strict weak ordering the scans stop at the pivot or at
                // a record swapped past it; the bounds hold them inside the
                // range for any other compare routine.
                while (L < hi && before(a.At(L), pivot)) ++L;
                while (R > lo && before(pivot, a.At(R))) --R;
                if (L == R) {
                    ++L;
                    --R;
                } else if (L < R) {
                    a.Swap(L, R);
                    ++L;
                    --R;
                }
            } while (L <= R);

            if (R - lo < hi - L) {
                if (L < hi) stack[depth++] = {L, hi};
                hi = R;
            } else {
                if (lo < R) stack[depth++] = {lo, R};
                lo = L;
            }
        }
    }
}

// Records up to this size are moved as they are sorted; larger ones are
// sorted by address and moved once.
constexpr std::size_t kLargestMovedRecord = 16;

template <class Less>
void Sort(void* base, std::size_t size, std::int64_t count, Less before)
{
    if (size <= kLargestMovedRecord) {
        RecordArray a(base, size);
        QuickSort(a, count, before);
    } else {
        PointerArray a(base, size, count);
        QuickSort(a, count, before);
        a.Place();
    }
}

}  // namespace

void SortRecords(void* Base, std::int32_t ElementSize, std::int32_t Count, const TStSortCompare& Compare)
{
    if (!Compare) RaiseSortError(StCodeNoCompare);
    // Nothing to sort is a bad size too: ElementSize x Count must not be 0.
    if (ElementSize <= 0 || Count <= 0 || Base == nullptr) RaiseSortError(StCodeBadSize);
    if (Count < 2) return;

    const auto size = static_cast<std::size_t>(ElementSize);
    // A plain routine is called directly rather than through the wrapper.
    if (const TPlainCompare* plain = Compare.target<TPlainCompare>(); plain && *plain) {
        const TPlainCompare f = *plain;
        Sort(Base, size, Count, [f](const void* x, const void* y) { return f(x, y) < 0; });
    } else {
        Sort(Base, size, Count, [&Compare](const void* x, const void* y) { return Compare(x, y) < 0; });
    }
}

}  // namespace vxl
