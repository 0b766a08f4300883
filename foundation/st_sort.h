#pragma once
// In-place sort of an array of fixed-size records under a caller's compare
// routine (an unstable, non-recursive quicksort). Records larger than 16
// bytes are sorted by address and moved to their places once at the end;
// the order is the same either way.
#include <cstdint>
#include <functional>

namespace vxl {

// Compares the records at two addresses: negative when the first sorts
// before the second, 0 when they are equal, positive otherwise. It should be
// a strict weak ordering (compare pre-rounded keys, never "a difference that
// rounds to zero is equal"); a compare routine that is not one leaves the
// order unspecified but never makes the sort read or write outside the array.
using TStSortCompare = std::function<int(const void* Elem1, const void* Elem2)>;

// Sorts Count records of ElementSize bytes starting at Base. Raises
// EStSortError 51 without a compare routine and 53 for an element size below
// 1, a count below 1 (an empty array included) or no array. A count of 1 is
// already sorted. A compare routine that raises leaves every record whole,
// in some order.
void SortRecords(void* Base, std::int32_t ElementSize, std::int32_t Count, const TStSortCompare& Compare);

}  // namespace vxl
