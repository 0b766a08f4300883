/*
 * Implements a ring-buffer deque, an integer list that inserts by binary search while sorted, and
 * the widening of a narrow character set. Equal head and tail indexes mean an empty deque, so both
 * inserting methods grow the ring the moment the indexes meet. The list keeps FCount equal to the
 * size of FList.
 */
#include "controls/entry/small_containers.h"

#include <algorithm>

namespace vxl {

// Two slots are the least that can grow: 2 * 3 / 2 gives 3, but 1 * 3 / 2 stays 1.
TO32IntDeque::TO32IntDeque(int aCapacity)
    : FList(static_cast<std::size_t>(std::max(aCapacity, 2)), 0)
{
    FHead = FTail = Capacity() / 2;
}

int TO32IntDeque::Count() const
{
    return FTail >= FHead ? FTail - FHead : Capacity() - FHead + FTail;
}

void TO32IntDeque::Enqueue(std::int32_t aValue)
{
    FList[static_cast<std::size_t>(FTail)] = aValue;
    if (++FTail == Capacity()) FTail = 0;
    if (FTail == FHead) Grow();
}

void TO32IntDeque::Push(std::int32_t aValue)
{
    // The slot before slot 0 is the last slot of the ring.
    FHead = (FHead == 0 ? Capacity() : FHead) - 1;
    FList[static_cast<std::size_t>(FHead)] = aValue;
    if (FTail == FHead) Grow();
}

std::int32_t TO32IntDeque::Pop()
{
    if (IsEmpty()) throw rtl::Exception("Integer deque is empty: cannot pop");
    const std::int32_t value = FList[static_cast<std::size_t>(FHead)];
    if (++FHead == Capacity()) FHead = 0;
    return value;
}

// Called with the ring full (FHead == FTail).
void TO32IntDeque::Grow()
{
    const int oldCapacity = Capacity();
    const int newCapacity = oldCapacity * 3 / 2;
    FList.resize(static_cast<std::size_t>(newCapacity), 0);
    if (FHead == 0) {
        // The values already fill the old slots in order, so only the tail moves, to the first new
        // slot.
        FTail = oldCapacity;
        return;
    }
    // The values from FHead to the old end move to the new end; those in
    // front of FTail stay where they are.
    const auto from = FList.begin() + FHead;
    // With 4 slots and both indexes at 3, growing to 6 moves slot 3 to slot 5 and FHead to 5;
    // Count gives 6 - 5 + 3 = 4.
    std::move_backward(from, FList.begin() + oldCapacity, FList.end());
    FHead += newCapacity - oldCapacity;
}

int TO32IntList::Add(std::int32_t Item)
{
    if (!FIsSorted || FCount == 0) {
        FList.push_back(Item);
        ++FCount;
        return FCount - 1;
    }
    const auto end = FList.begin() + FCount;
    const auto at = std::lower_bound(FList.begin(), end, Item);
    // With 2, 5, 9 held, adding 7 returns 2 and another 5 returns -1; if duplicates are allowed,
    // it goes before its equal.
    if (at != end && *at == Item && !FAllowDups) return -1;
    const auto index = static_cast<int>(at - FList.begin());
    FList.insert(at, Item);
    ++FCount;
    return index;
}

void TO32IntList::Insert(int aInx, std::int32_t aItem)
{
    if (aInx < 0 || aInx > FCount) throw EAssertionFailed("Index out of bounds");
    // Dropped even when aItem fits the order; Add then appends without a duplicate check until
    // Clear.
    FIsSorted = false;
    FList.insert(FList.begin() + aInx, aItem);
    ++FCount;
}

void TO32IntList::Clear()
{
    FList.clear();
    FCount = 0;
    FIsSorted = true;
}

void TO32IntList::CheckIndex(int aInx) const
{
    if (aInx < 0 || aInx >= FCount) throw EAssertionFailed("Index out of bounds");
}

std::int32_t TO32IntList::Items(int aInx) const
{
    CheckIndex(aInx);
    return FList[static_cast<std::size_t>(aInx)];
}

void TO32IntList::SetItems(int aInx, std::int32_t aValue)
{
    CheckIndex(aInx);
    FList[static_cast<std::size_t>(aInx)] = aValue;
}

void TO32IntList::SetCount(int Value)
{
    FList.resize(static_cast<std::size_t>(std::max(Value, 0)), 0);
    FCount = static_cast<int>(FList.size());
}

void TO32IntList::SetCapacity(int Value)
{
    if (Value > FCount) FList.reserve(static_cast<std::size_t>(Value));
}

void TO32IntList::SetIsSorted(bool Value)
{
    if (Value == FIsSorted) return;
    if (Value) throw EAssertionFailed("TO32IntList.ilSort has not been implemented yet");
    FIsSorted = false;
}

TO32WideCharSet TO32WideCharSet::FromCharSet(const TCharSet& Narrow)
{
    TO32WideCharSet wide;
    // The counter must be wider than 8 bits to reach 256 and end the loop.
    for (char16_t c = 0; c < 256; ++c)
        if (Narrow.Contains(c)) wide.Include(c);
    return wide;
}

}  // namespace vxl
