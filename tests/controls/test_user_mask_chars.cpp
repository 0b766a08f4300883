/*
 * Checks the character sets, case rules and substitution characters that TOvcUserData keeps for
 * mask indexes '1' to '8' and codes 241 to 248. The first three tests work on a fresh local
 * object, so their writes stay inside the test. The last one writes to the instance shared by the
 * whole process and must put the old value back.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/entry/user_mask_chars.h"

namespace vxl {
namespace {

TEST(UserMaskChars, NewDataAcceptsEveryCodeButZero)
{
    const TOvcUserData data;
    for (char index = '1'; index <= '8'; ++index) {
        SCOPED_TRACE(std::string(1, index));
        const TCharSet set = data.UserCharSet(index);
        EXPECT_FALSE(set.test(0));
        // 255 is the 256 values of a byte less code zero.
        EXPECT_EQ(set.count(), 255u);
        EXPECT_EQ(data.ForceCase(index), TCaseChange::mcNoChange);
    }
    for (unsigned code = 241; code <= 248; ++code) EXPECT_EQ(data.SubstChar(static_cast<unsigned char>(code)), code);
}

TEST(UserMaskChars, WritingCodeZeroIsDropped)
{
    TOvcUserData data;
    TCharSet digits;
    // Eleven codes go in and ten are expected back, so zero is dropped and the digits survive.
    digits.set(0);
    for (char c = '0'; c <= '9'; ++c) digits.set(static_cast<unsigned char>(c));
    data.SetUserCharSet('1', digits);
    const TCharSet stored = data.UserCharSet('1');
    EXPECT_FALSE(stored.test(0));
    EXPECT_EQ(stored.count(), 10u);
    EXPECT_TRUE(stored.test('5'));
    EXPECT_EQ(data.UserCharSet('2').count(), 255u);  // the others are untouched
}

TEST(UserMaskChars, IndexesOutsideTheirRangesTouchNothing)
{
    TOvcUserData data;
    data.SetForceCase('9', TCaseChange::mcUpperCase);
    data.SetForceCase('0', TCaseChange::mcUpperCase);
    data.SetUserCharSet('9', TCharSet{});
    // 240 and 249 are the nearest codes outside the range. Reading them gives 0, not the code
    // itself.
    data.SetSubstChar(240, 'x');
    data.SetSubstChar(249, 'x');
    EXPECT_EQ(data.ForceCase('9'), TCaseChange::mcNoChange);
    EXPECT_TRUE(data.UserCharSet('9').none());
    EXPECT_TRUE(data.UserCharSet('0').none());
    EXPECT_EQ(data.SubstChar(240), 0);
    EXPECT_EQ(data.SubstChar(249), 0);
    for (char index = '1'; index <= '8'; ++index) EXPECT_EQ(data.ForceCase(index), TCaseChange::mcNoChange);

    data.SetForceCase('8', TCaseChange::mcLowerCase);
    data.SetSubstChar(248, '#');
    EXPECT_EQ(data.ForceCase('8'), TCaseChange::mcLowerCase);
    EXPECT_EQ(data.SubstChar(248), '#');
}

TEST(UserMaskChars, DefaultDataIsOneSharedInstance)
{
    TOvcUserData& shared = DefaultUserData();
    EXPECT_EQ(&shared, &DefaultUserData());
    const TCaseChange before = shared.ForceCase('4');
    shared.SetForceCase('4', TCaseChange::mcMixedCase);
    EXPECT_EQ(DefaultUserData().ForceCase('4'), TCaseChange::mcMixedCase);
    // Later tests in the same process see this object, so the change is undone.
    shared.SetForceCase('4', before);
}

}  // namespace
}  // namespace vxl
