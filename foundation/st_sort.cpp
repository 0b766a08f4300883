#include "foundation/st_sort.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/st_errors.h"

namespace vxl {

namespace {

[[noreturn]] void RaiseSortError(std::int32_t code)
{
    RaiseStCodeError<EStSortError>(code);
}

using TPlainCompare = int (*)(const void*, const void*);
using TRecordPtr = const unsigned char*;

// Merges the sorted runs a[0, na) and b[0, nb) into out. A record of b goes
// first only when it sorts strictly before the record of a, so equal records
// keep their order. (A merge without a branch on the answer was slower: the
// next records to compare then wait for the answer before they are read.)
template <class Less>
void Merge(const TRecordPtr* a, std::size_t na, const TRecordPtr* b, std::size_t nb, TRecordPtr* out, Less before)
{
    const TRecordPtr* const aEnd = a + na;
    const TRecordPtr* const bEnd = b + nb;
    while (a != aEnd && b != bEnd) {
        if (before(*b, *a))
            *out++ = *b++;
        else
            *out++ = *a++;
    }
    while (a != aEnd) *out++ = *a++;
    while (b != bEnd) *out++ = *b++;
}

// Sorts the n addresses of src into dst, src and dst holding the same
// addresses on entry; src is used as the work space. Each level sorts its
// halves from dst into src and merges them back into dst, so nothing is
// copied back after a merge.
template <class Less>
void SortInto(TRecordPtr* src, TRecordPtr* dst, std::size_t n, Less before)
{
    if (n < 2) return;
    if (n == 2) {
        if (before(src[1], src[0])) {
            dst[0] = src[1];
            dst[1] = src[0];
        }
        return;
    }
    const std::size_t half = n / 2;
    SortInto(dst, src, half, before);
    SortInto(dst + half, src + half, n - half, before);
    Merge(src, half, src + half, n - half, dst, before);
}

// Up to this many bytes of records, the records are put in order through a
// second array; more are moved in place (a large second array costs fresh
// memory on every sort, more than the in-place moves).
constexpr std::size_t kLargestGathered = std::size_t(1) << 18;

// Puts every record where its address stands in order[]. Small sets are
// copied in that order to a second array and back: each copy reads a record
// whose address is already known, so the reads overlap. Large sets follow
// each cycle of the permutation once, each record moved once in place.
void Place(unsigned char* base, std::size_t size, std::vector<TRecordPtr>& order)
{
    const std::size_t n = order.size();
    if (n * size <= kLargestGathered) {
        const auto sorted = std::make_unique_for_overwrite<unsigned char[]>(n * size);
        unsigned char* to = sorted.get();
        for (const TRecordPtr from : order) {
            std::memcpy(to, from, size);
            to += size;
        }
        std::memcpy(base, sorted.get(), n * size);
        return;
    }
    std::vector<unsigned char> held(size);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* here = base + i * size;
        if (order[i] == here) continue;
        std::memcpy(held.data(), here, size);
        std::size_t j = i;
        for (;;) {
            const TRecordPtr from = order[j];
            const std::size_t k = static_cast<std::size_t>(from - base) / size;
            order[j] = base + j * size;
            if (k == i) {
                std::memcpy(base + j * size, held.data(), size);
                break;
            }
            std::memcpy(base + j * size, from, size);
            j = k;
        }
    }
}

// A merge sort of the records' addresses, the records being moved to their
// places once at the end: few comparisons (the caller's routine is the
// expensive part), each record moved once whatever its size, and nothing
// moved before the last comparison was answered.
template <class Less>
void Sort(void* base, std::size_t size, std::size_t count, Less before)
{
    auto* const records = static_cast<unsigned char*>(base);
    std::vector<TRecordPtr> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = records + i * size;
    std::vector<TRecordPtr> work(order);
    SortInto(work.data(), order.data(), count, before);
    Place(records, size, order);
}

}  // namespace

void SortRecords(void* Base, std::int32_t ElementSize, std::int32_t Count, const TStSortCompare& Compare)
{
    if (!Compare) RaiseSortError(StCodeNoCompare);
    if (ElementSize <= 0 || Count < 0 || (Count > 0 && Base == nullptr)) RaiseSortError(StCodeBadSize);
    if (Count < 2) return;

    const auto size = static_cast<std::size_t>(ElementSize);
    const auto count = static_cast<std::size_t>(Count);
    // A plain routine is called directly rather than through the wrapper.
    if (const TPlainCompare* plain = Compare.target<TPlainCompare>(); plain && *plain) {
        const TPlainCompare f = *plain;
        Sort(Base, size, count, [f](const void* x, const void* y) { return f(x, y) < 0; });
    } else {
        Sort(Base, size, count, [&Compare](const void* x, const void* y) { return Compare(x, y) < 0; });
    }
}

}  // namespace vxl
