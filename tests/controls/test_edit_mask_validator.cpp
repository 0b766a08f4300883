/*
 * Runs TO32ParadoxValidator over masks and inputs and checks its verdict, its error code and the
 * events it raises. Validate does one check on a fresh validator and returns all three results,
 * which the sample test and the table test compare. The last test keeps one validator through a
 * failing and a passing input to pin the order of the events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/entry/edit_mask_validator.h"

namespace vxl {
namespace {

// The code is the 1-based position of the first character that does not fit, or 0 for valid input.
struct Check {
    bool valid = false;
    std::uint16_t code = 0;
    std::vector<std::string> errors;
};

// The error handler is attached before the mask and input are set, so a message raised at any
// later step is caught. The code is read last, after the input has been judged.
Check Validate(const std::string& mask, const std::string& input)
{
    ui::TOwned<TO32ParadoxValidator> v = ui::MakeOwned<TO32ParadoxValidator>(nullptr);
    Check result;
    v->OnValidationError = [&](ui::TComponent*, const std::string& msg) { result.errors.push_back(msg); };
    v->SetMask(mask);
    v->SetInput(input);
    result.valid = v->IsValid();
    result.code = v->ErrorCode();
    return result;
}

TEST(EditMaskValidator, EverySampleExampleFitsItsMask)
{
    ui::TOwned<TO32ParadoxValidator> v = ui::MakeOwned<TO32ParadoxValidator>(nullptr);
    // The length is 0 until SampleMasks has been called, so this check has to come before that
    // call.
    EXPECT_EQ(v->SampleMaskLength(), 0);
    const rtl::TStringList& samples = v->SampleMasks();
    EXPECT_EQ(v->SampleMaskLength(), 25);
    ASSERT_EQ(samples.Count(), 8);
    EXPECT_EQ(samples[0], "!\\(999\\)000-0000;1;_     Phone             (415)555-1212");
    EXPECT_EQ(samples[7], "!90:00;1;_" + std::string(15, ' ') + "Short Time        13:45");
    for (int i = 0; i < samples.Count(); ++i) {
        const std::string line = samples[i];
        // A sample line has a mask column of 25 characters, a name column of 18 and then the
        // example. The 10 characters of "!90:00;1;_" therefore need 15 blanks. The mask ends at
        // the first blank.
        const std::string mask = line.substr(0, line.find(' '));
        const std::string example = line.substr(25 + 18);
        const Check c = Validate(mask, example);
        EXPECT_TRUE(c.valid) << line;
        EXPECT_EQ(c.code, 0) << line;
        EXPECT_TRUE(c.errors.empty()) << line;
    }
}

TEST(EditMaskValidator, PositionsAcceptTheirCharacters)
{
    struct Case {
        const char* mask;
        const char* input;
        std::uint16_t failsAt;  // 0: valid
    };
    // Literal positions accept any character, so "12x34y56" fits "!99/99/00". The marks '!' and
    // '>' take no position, which puts the first L of "!90:00:00>LL" at 9. Input past the mask's
    // end fails at the first extra character, 6 for "123456", while empty input passes. Positions
    // count characters, not bytes: the two-byte letter fills one L.
    const Case cases[] = {
        {"00000;1;_", "12345", 0},
        {"00000;1;_", "12a45", 3},
        {"00000;1;_", "123456", 6},
        {"00000;1;_", "", 0},
        {"!99/99/00;1;_", "12x34y56", 0},
        {"!99/99/00;1;_", "1a/34/56", 2},
        {"!90:00:00>LL;1;_", "09:05:15pm", 0},
        {"!90:00:00>LL;1;_", "09:05:1512", 9},
        {"", "anything at all", 0},
        {"##", "+ ", 0},
        {"##", "-*", 2},
        {"LL", "\xc3\xa9" "a", 0},   // a letter beyond ASCII
        {"LL", "a1", 2},
        {"AA", "\xc3\xa9" "1", 0},
        {"AA", "a-", 2},
        {"cC", "*?", 0},
        {"\\0\\00", "xy5", 0},        // escaped zeros are literals
        {"\\0\\00", "xya", 3},
        {"\\\\0", "x5", 0},           // an escaped backslash does not escape the next character
        {"\\\\0", "xa", 2},
        {"0;1", "5x1", 0},            // too short for a field part: ';' and '1' are literals
        {"0;1", "5x1z", 4},
        {"00\\;1;_", "12;", 0},
    };
    for (const Case& c : cases) {
        const Check r = Validate(c.mask, c.input);
        SCOPED_TRACE(std::string(c.mask) + " / " + c.input);
        EXPECT_EQ(r.valid, c.failsAt == 0);
        EXPECT_EQ(r.code, c.failsAt);
        if (c.failsAt == 0) {
            EXPECT_TRUE(r.errors.empty());
        } else {
            // A failure raises exactly one message, and it names the same position as the code.
            EXPECT_EQ(r.errors, std::vector<std::string>{"Validation Error Encountered at string position " +
                                                         std::to_string(c.failsAt)});
        }
    }
}

TEST(EditMaskValidator, ValidationEventsAndPublishedMask)
{
    ui::TOwned<TO32ParadoxValidator> v = ui::MakeOwned<TO32ParadoxValidator>(nullptr);
    std::vector<std::string> order;
    v->BeforeValidation = [&](ui::TComponent*) { order.push_back("before"); };
    v->AfterValidation = [&](ui::TComponent*) { order.push_back("after"); };
    v->OnValidationError = [&](ui::TComponent*, const std::string&) { order.push_back("error"); };
    ui::SetStrProp(*v, "Mask", "00");
    EXPECT_EQ(v->Mask(), "00");
    v->SetInput("1x");
    EXPECT_FALSE(v->Valid());
    v->SetInput("12");
    EXPECT_TRUE(v->Valid());
    EXPECT_EQ(v->ErrorCode(), 0);
    // The after event precedes the error event, so an after handler runs before the failure is
    // reported. Passing input gives the before and after pair alone.
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after", "error", "before", "after"}));
}

}  // namespace
}  // namespace vxl
