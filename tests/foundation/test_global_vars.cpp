/*
 * Checks the state that InitializeProgramSettings sets up for the whole process: the global format
 * record, the program's own record and the first-instance name. The checks in the first test
 * depend on that call coming first. The second test checks the order of the extractor's message
 * table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/global_vars.h"
#include "foundation/st_first.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_float.h"

namespace vxl {
namespace {

TEST(ProgramSettings, StartUpFixesTheCulture)
{
    // The process id keeps the title, and the instance name built from it, apart from those of
    // another test run going on at the same time.
    const std::string title = "Carryover settings test " + std::to_string(::getpid());
    InitializeProgramSettings(title);

    // The global record: ISO dates with hyphens, '.' decimal point.
    const rtl::TDateTime d = rtl::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(rtl::DateToStr(d), "2024-03-05");
    // "ddddd" and "t" stand for the record's short date and short time, so the same picture shows
    // seconds here and none with ProgramFormatSettings.
    EXPECT_EQ(rtl::FormatDateTime("ddddd t", d), "2024-03-05 14:07:09");
    EXPECT_EQ(rtl::FormatFloat("0.00", 1234.5), "1234.50");
    EXPECT_EQ(rtl::FormatSettings.DecimalSeparator, '.');
    EXPECT_EQ(rtl::FormatSettings.ShortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(rtl::FormatSettings.ShortTimeFormat, "hh:mm:ss");

    // The program's own record has its three pictures.
    EXPECT_EQ(ProgramFormatSettings.ShortDateFormat, "yyyy-MM-dd");
    EXPECT_EQ(ProgramFormatSettings.ShortTimeFormat, "HH:mm");
    EXPECT_EQ(ProgramFormatSettings.LongTimeFormat, "HH:mm:ss");
    EXPECT_EQ(rtl::FormatDateTime("ddddd t", d, ProgramFormatSettings), "2024-03-05 14:07");
    EXPECT_EQ(ProgramFormatSettings.ThousandSeparator, ',');

    EXPECT_DOUBLE_EQ(JDOffset, 2415018.5);
    // Date values count in days, so 1.0 / 24 allows one hour.
    EXPECT_LT(std::fabs(rtl::Now() - StartTime), 1.0 / 24);
    EXPECT_FALSE(DryRunMode);
    EXPECT_EQ(FirstInstanceMutexName(), "PREVINST:" + title);
    EXPECT_TRUE(IsFirstInstance());

    // Start-up runs once.
    InitializeProgramSettings("another title");
    EXPECT_EQ(FirstInstanceMutexName(), "PREVINST:" + title);
    ReleaseFirstInstanceMarker();
}

TEST(ProgramSettings, ExtractorMessagesAreIndexedByTheirCode)
{
    // A row inserted in the middle would shift the later ones away from their codes and fail here.
    for (std::size_t i = 0; i < ExtractErrors.size(); ++i) EXPECT_EQ(ExtractErrors[i].Value, int(i));
    EXPECT_EQ(ExtractErrors[9].ErrStr, "Batch Error: Timout while extracting stars from image");
}

}  // namespace
}  // namespace vxl
