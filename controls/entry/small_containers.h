#pragma once
// Small containers of the regular-expression engine: a double-ended queue of
// integers (the live automaton states during matching), a sorted list of
// integers (a state's successors) and a set over all 65536 16-bit character
// codes (a character class).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/entry/misc_routines.h"
#include "platform/rtl/exceptions.h"

namespace vxl {

// A broken internal rule (an index outside a list, a state the engine should
// never meet).
class EAssertionFailed : public rtl::Exception {
public:
    using Exception::Exception;
};

// A ring of slots; FHead is the front value's slot, FTail the slot after
// the back value, and the deque is empty when they are equal. A full ring
// grows by half.
class TO32IntDeque {
public:
    // aCapacity of at least 2 (smaller values are taken as 2).
    explicit TO32IntDeque(int aCapacity);

    // Appends at the back.
    void Enqueue(std::int32_t aValue);
    // Prepends at the front.
    void Push(std::int32_t aValue);
    // Removes and returns the front value; rtl::Exception "Integer deque is
    // empty: cannot pop" when there is none.
    std::int32_t Pop();
    bool IsEmpty() const { return FHead == FTail; }

    int Capacity() const { return static_cast<int>(FList.size()); }
    // The number of values held.
    int Count() const;

private:
    void Grow();

    std::vector<std::int32_t> FList;
    int FHead = 0;
    int FTail = 0;
};

// A list of integers, sorted and free of duplicates until Insert puts an
// item at a chosen place.
class TO32IntList {
public:
    // Sorted list: the item's index, or -1 when an equal item is held and
    // AllowDups is off. Unsorted or empty list: appended.
    int Add(std::int32_t Item);
    // Puts aItem at aInx (0..Count); the list is no longer sorted.
    void Insert(int aInx, std::int32_t aItem);
    // Empty and sorted again.
    void Clear();

    // EAssertionFailed "Index out of bounds" outside 0..Count-1.
    std::int32_t Items(int aInx) const;
    void SetItems(int aInx, std::int32_t aValue);

    bool AllowDups() const { return FAllowDups; }
    void SetAllowDups(bool Value) { FAllowDups = Value; }
    int Count() const { return FCount; }
    // New items are 0; a negative count is taken as 0.
    void SetCount(int Value);
    int Capacity() const { return static_cast<int>(FList.capacity()); }
    void SetCapacity(int Value);
    bool IsSorted() const { return FIsSorted; }
    // Switching sorting back on would need the items sorted, which the list
    // cannot do: EAssertionFailed "TO32IntList.ilSort has not been
    // implemented yet", and the list stays unsorted.
    void SetIsSorted(bool Value);

private:
    void CheckIndex(int aInx) const;

    bool FAllowDups = false;
    int FCount = 0;
    bool FIsSorted = true;
    std::vector<std::int32_t> FList;
};

// One bit per character code: bit c mod 64 of word c div 64.
class TO32WideCharSet {
public:
    TO32WideCharSet() { FBits.fill(0); }
    // The 256 codes of a narrow set as the first 256 bits; no higher code.
    static TO32WideCharSet FromCharSet(const TCharSet& Narrow);

    TO32WideCharSet& Include(char16_t C)
    {
        FBits[C / 64] |= std::uint64_t{1} << (C % 64);
        return *this;
    }
    bool Contains(char16_t C) const { return (FBits[C / 64] >> (C % 64)) & 1U; }
    bool operator==(const TO32WideCharSet&) const = default;

private:
    std::array<std::uint64_t, 1024> FBits;
};
static_assert(sizeof(TO32WideCharSet) == 8192);

}  // namespace vxl
