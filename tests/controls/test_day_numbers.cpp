#include <gtest/gtest.h>

#include "controls/entry/day_numbers.h"
#include "platform/rtl/date_time.h"

namespace vxl {
namespace {

TEST(DayNumbers, TheStartYearAndMonthStayWhenTheClockMoves)
{
    const std::int32_t year = DefaultYear();
    const std::uint8_t month = DefaultMonth();
    int y = 0;
    int m = 0;
    int d = 0;
    rtl::DecodeDate(rtl::Now(), y, m, d);
    // The test may straddle a month's end; the start date is never later.
    EXPECT_LE(year * 12 + month, y * 12 + m);
    EXPECT_GE(year * 12 + month, y * 12 + m - 1);
    const rtl::TNowSource previous = rtl::SetNowSource([] { return rtl::EncodeDate(2031, 7, 1); });
    EXPECT_EQ(DefaultYear(), year);
    EXPECT_EQ(DefaultMonth(), month);
    EXPECT_EQ(OvcCurrentDate(), OvcDMYToDayNumber(1, 7, 2031, 0));
    rtl::SetNowSource(previous);
}

}  // namespace
}  // namespace vxl
