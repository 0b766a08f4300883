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

class RecordArray {
public:
    RecordArray(void* base, std::size_t size, const TStSortCompare& compare)
        : FBase(static_cast<unsigned char*>(base)), FSize(size), FCompare(compare), FSwap(size)
    {
    }

    unsigned char* At(std::int64_t i) const { return FBase + static_cast<std::size_t>(i) * FSize; }
    bool Before(const void* a, const void* b) const { return FCompare(a, b) < 0; }
    bool Before(std::int64_t a, std::int64_t b) const { return Before(At(a), At(b)); }
    void Swap(std::int64_t a, std::int64_t b)
    {
        std::memcpy(FSwap.data(), At(a), FSize);
        std::memcpy(At(a), At(b), FSize);
        std::memcpy(At(b), FSwap.data(), FSize);
    }
    std::size_t Size() const { return FSize; }

private:
    unsigned char* FBase;
    std::size_t FSize;
    const TStSortCompare& FCompare;
    std::vector<unsigned char> FSwap;
};

struct Range {
    std::int64_t lo;
    std::int64_t hi;
};

}  // namespace

void SortRecords(void* Base, std::int32_t ElementSize, std::int32_t Count, const TStSortCompare& Compare)
{
    if (!Compare) RaiseSortError(StCodeNoCompare);
    if (ElementSize <= 0 || Count < 0 || (Count > 0 && Base == nullptr)) RaiseSortError(StCodeBadSize);
    if (Count < 2) return;

    RecordArray a(Base, static_cast<std::size_t>(ElementSize), Compare);
    std::vector<unsigned char> pivot(a.Size());

    // Working on the smaller part first and stacking the larger keeps the
    // stack below log2(Count) entries.
    std::array<Range, 64> stack;
    std::size_t depth = 0;
    stack[depth++] = {0, Count - 1};

    while (depth > 0) {
        auto [lo, hi] = stack[--depth];
        while (lo < hi) {
            std::int64_t L = lo;
            std::int64_t R = hi;
            std::int64_t m = L + (R - L + 1) / 2;
            if (R - L + 1 > 15) {
                if (a.Before(m, L)) a.Swap(m, L);
                if (a.Before(R, L)) a.Swap(R, L);
                if (a.Before(R, m)) a.Swap(R, m);
                a.Swap(m, R - 1);
                m = R - 1;
                L += 1;
                R -= 2;
            }
            std::memcpy(pivot.data(), a.At(m), a.Size());
            do {
                // For a strict weak ordering the scans stop at the pivot or at
                // a record swapped past it; the bounds hold them inside the
                // range for any other compare routine.
                while (L < hi && a.Before(a.At(L), pivot.data())) ++L;
                while (R > lo && a.Before(pivot.data(), a.At(R))) --R;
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

}  // namespace vxl
