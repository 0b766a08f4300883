/*
 * Exercises an integer deque, an integer list and a wide character set through their public calls.
 * The deque tests drive its ring past both ends and compare each pop with a known order. The list
 * tests follow the change from sorted adding, where values find their own place, to plain
 * appending after an insert. The set tests probe members and their close neighbours. Each test
 * builds its own objects, so no order between tests matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "controls/entry/small_containers.h"

namespace vxl {
namespace {

// 64 pushes and 64 enqueues in a mix chosen by seed; the deque must give
// back what a reference deque gives: the pushed values last pushed first,
// then the enqueued ones in order. Pushing runs FHead across slot 0, the
// wrap that must land on the ring's last slot.
TEST(IntDeque, MixedPushesAndEnqueuesComeOutInOrder)
{
    for (unsigned seed : {0U, 1U, 2U, 3U, 4U}) {
        std::vector<bool> pushes(128, false);
        std::fill(pushes.begin(), pushes.begin() + 64, true);
        // Seed 0 keeps the plain case of 64 pushes followed by 64 enqueues; the other seeds mix
        // the two kinds of call, and the fixed generator seed makes a failing mix repeatable.
        if (seed > 0) std::shuffle(pushes.begin(), pushes.end(), std::mt19937(seed));

        // The deque is built with 64 and receives 128 values, so the order has to survive growth
        // as well as the wrap.
        TO32IntDeque deque(64);
        std::deque<std::int32_t> expected;
        std::int32_t next = 1;
        for (bool push : pushes) {
            if (push) {
                deque.Push(next);
                expected.push_front(next);
            } else {
                deque.Enqueue(next);
                expected.push_back(next);
            }
            ++next;
        }
        EXPECT_EQ(deque.Count(), 128) << seed;
        for (std::int32_t want : expected) {
            ASSERT_FALSE(deque.IsEmpty()) << seed;
            ASSERT_EQ(deque.Pop(), want) << seed;
        }
        EXPECT_TRUE(deque.IsEmpty()) << seed;
    }
}

TEST(IntDeque, ValuesGoRoundTheRingWithoutGrowingIt)
{
    TO32IntDeque deque(4);
    // At most two values are held at a time, so four slots are enough. Forty values through four
    // slots take both ends round the ring ten times.
    for (std::int32_t v = 0; v < 40; v += 2) {
        deque.Enqueue(v);
        deque.Enqueue(v + 1);
        EXPECT_EQ(deque.Pop(), v);
        EXPECT_EQ(deque.Pop(), v + 1);
    }
    for (std::int32_t v = 0; v < 40; v += 2) {
        // Pushing v + 1 first leaves v in front: for v = 0 the pushes are 1, 0 and the pops 0, 1.
        deque.Push(v + 1);
        deque.Push(v);
        EXPECT_EQ(deque.Pop(), v);
        EXPECT_EQ(deque.Pop(), v + 1);
    }
    EXPECT_EQ(deque.Capacity(), 4);
    EXPECT_TRUE(deque.IsEmpty());
}

TEST(IntDeque, PoppingAnEmptyDequeRaises)
{
    TO32IntDeque deque(2);
    try {
        deque.Pop();
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Integer deque is empty: cannot pop");
    }
    // A refused pop must leave the deque usable, so one value goes in and out before the empty
    // case is tried again.
    deque.Push(7);
    EXPECT_EQ(deque.Pop(), 7);
    EXPECT_THROW(deque.Pop(), rtl::Exception);
}

TEST(IntList, SortedAddsRefuseDuplicatesUnlessAllowed)
{
    TO32IntList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(3), 0);
    // Add returns the index the value landed on, or -1 for a refused duplicate. Both 3 and 1 go in
    // front of what is there, hence index 0 each time.
    EXPECT_EQ(list.Add(5), -1);
    EXPECT_EQ(list.Add(1), 0);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0), 1);
    EXPECT_EQ(list.Items(1), 3);
    EXPECT_EQ(list.Items(2), 5);

    list.SetAllowDups(true);
    // The second 3 may land on either side of the first, so the index is only bounded from below.
    // Either way the list reads 1, 3, 3, 5 and slot 2 holds a 3.
    EXPECT_GE(list.Add(3), 1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Items(2), 3);
}

TEST(IntList, InsertLeavesTheListUnsortedAndAddAppends)
{
    TO32IntList list;
    list.Add(4);
    list.Add(8);
    // Putting 9 before 4 breaks the order, so the list gives up its sorted state. From then on Add
    // appends at the end and lets the second 1 in, although duplicates were not allowed.
    list.Insert(0, 9);
    EXPECT_FALSE(list.IsSorted());
    EXPECT_EQ(list.Add(1), 3);
    EXPECT_EQ(list.Add(1), 4);
    const std::vector<std::int32_t> want{9, 4, 8, 1, 1};
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i), want[static_cast<std::size_t>(i)]);

    // The refused call must not change the flag; emptying the list is what brings the sorted state
    // back.
    EXPECT_THROW(list.SetIsSorted(true), EAssertionFailed);
    EXPECT_FALSE(list.IsSorted());
    list.Clear();
    EXPECT_TRUE(list.IsSorted());
    EXPECT_EQ(list.Count(), 0);
}

TEST(IntList, IndicesOutsideTheListAreRefused)
{
    TO32IntList list;
    list.Add(2);
    for (int bad : {-1, 1, 100}) {
        EXPECT_THROW(list.Items(bad), EAssertionFailed) << bad;
        EXPECT_THROW(list.SetItems(bad, 0), EAssertionFailed) << bad;
    }
    // With one entry, position 1 is the end of the list, and inserting at 2 would leave a gap.
    EXPECT_THROW(list.Insert(2, 0), EAssertionFailed);
    list.SetItems(0, 6);
    EXPECT_EQ(list.Items(0), 6);
    // Growing the count fills the new entries with zero.
    list.SetCount(3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(2), 0);
}

TEST(WideCharSet, IncludesAndWidensNarrowSets)
{
    const TO32WideCharSet emptyWide = TO32WideCharSet::FromCharSet(TCharSet{});
    for (int c : {0, 65, 255, 256, 0x4E00, 0xFFFF}) EXPECT_FALSE(emptyWide.Contains(static_cast<char16_t>(c))) << c;

    const TO32WideCharSet digits = TO32WideCharSet::FromCharSet(TCharSet{u'0', u'7', u'\xFF'});
    EXPECT_TRUE(digits.Contains(u'0'));
    EXPECT_TRUE(digits.Contains(u'\xFF'));
    EXPECT_FALSE(digits.Contains(u'1'));
    // 0x1FF shares its low byte with the member 0xFF, so a lookup that cut the character to eight
    // bits would wrongly find it.
    EXPECT_FALSE(digits.Contains(static_cast<char16_t>(0x1FF)));

    TO32WideCharSet wide;
    wide.Include(u'\xFFFF').Include(u'\x4E00').Include(u'A');
    for (int c : {0xFFFF, 0x4E00, 65}) EXPECT_TRUE(wide.Contains(static_cast<char16_t>(c))) << c;
    // Direct neighbours of the members catch a bit set in the wrong place.
    for (int c : {0xFFFE, 0x4E01, 64, 66, 0}) EXPECT_FALSE(wide.Contains(static_cast<char16_t>(c))) << c;
}

}  // namespace
}  // namespace vxl
