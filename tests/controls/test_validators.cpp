/*
 * Exercises the mask validator, the registry that finds validator classes by name, and the options
 * object that ties a validator type to value bounds. The mask tests run a table of inputs and
 * compare the result, code, position and reported message. The registry and options tests touch
 * state shared by the whole process, the registered classes and the clock source, and restore it
 * before they end. The options test also needs TO32OrMaskValidator to be registered, so it depends
 * on that restoring.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/entry/mask_validator.h"
#include "controls/entry/validators.h"
#include "foundation/global_vars.h"
#include "platform/rtl/date_time.h"

namespace vxl {
namespace {

// The position counts characters from 1, and it is 0 when the input is valid.
struct MaskCase {
    const char* mask;
    const char* input;
    std::uint16_t code;  // 0: valid
    int position;
};

TEST(MaskValidator, EachMaskCharacterAcceptsItsSetAndRefusesWithItsCode)
{
    // Characters are checked one by one against the mask, not as a number, so "1.2.3" passes
    // "######". In "1,5" the comma is refused at position 2 with code 10. Input longer than the
    // mask gives code 20 at the first extra character: five places and "123456" give position 6.
    // Shorter input is fine. A two-byte UTF-8 letter counts as one character, so two of them fit
    // "XX".
    const MaskCase cases[] = {
        {"######", "12.5", 0, 0},       {"######", " -3.0", 0, 0},       {"######", "1.2.3", 0, 0},
        {"######", "1,5", 10, 2},       {"XXXXXXXXXX", "ABCDEFGHIJ", 0, 0}, {"XXXXXXXXXX", "ABCDEFGHIJK", 20, 11},
        {"#####", "123456", 20, 6},     {"K", "F", 0, 0},                {"K", "f", 12, 1},
        {"B", "t", 0, 0},               {"B", "x", 15, 1},               {"", "", 0, 0},
        {"######", "", 0, 0},           {"", "a", 20, 1},                {"!!", "Ab", 1, 2},
        {"LL", "aB", 2, 2},             {"aa", "a1", 3, 2},              {"AA", "Ab", 4, 2},
        {"ll", "aB", 5, 2},             {"99", "1-", 6, 2},              {"ii", "-x", 9, 2},
        {"EEEE", "1e-5", 0, 0},         {"EE", "1x", 11, 2},             {"bb", "12", 13, 2},
        {"OO", "78", 14, 2},            {"YY", "yn", 0, 0},              {"Y", "t", 16, 1},
        {"xx", "\xc3\xa9!", 0, 0},      {"#", "\xc3\xa9", 10, 1},        {"XX", "\xc3\xa9\xc3\xa9", 0, 0},
    };
    for (const MaskCase& c : cases) {
        ui::TOwned<TO32OrMaskValidator> v = ui::MakeOwned<TO32OrMaskValidator>(nullptr);
        std::vector<std::string> errors;
        v->OnValidationError = [&](ui::TComponent*, const std::string& msg) { errors.push_back(msg); };
        v->SetMask(c.mask);
        v->SetInput(c.input);
        const bool valid = v->IsValid();
        SCOPED_TRACE(std::string(c.mask) + " / " + c.input);
        EXPECT_EQ(valid, c.code == 0);
        EXPECT_EQ(v->ErrorCode(), c.code);
        EXPECT_EQ(v->ErrorPosition(), c.position);
        if (c.code == 0) {
            EXPECT_TRUE(errors.empty());
        } else {
            // Comparing whole vectors also proves that a refusal is reported exactly once.
            EXPECT_EQ(errors, std::vector<std::string>{"Invalid match at character position " +
                                                       std::to_string(c.position)});
        }
    }
}

TEST(MaskValidator, DetailTextsAndSampleMasks)
{
    ui::TOwned<TO32OrMaskValidator> v = ui::MakeOwned<TO32OrMaskValidator>(nullptr);
    int before = 0;
    int after = 0;
    v->BeforeValidation = [&](ui::TComponent*) { ++before; };
    v->AfterValidation = [&](ui::TComponent*) { ++after; };
    v->SetMask("######");
    v->SetInput("1,5");
    EXPECT_FALSE(v->Valid());
    EXPECT_EQ(v->DetailText(), "Digits, spaces '-', and '.' only allowed in position 2.");
    v->SetInput("1234567");
    EXPECT_FALSE(v->IsValid());
    EXPECT_EQ(v->DetailText(), "The input is not allowed to be longer than 6 characters.");
    // Valid and IsValid ran once each, so the pair of events fires once per validation and reading
    // DetailText starts no new one.
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);

    // The length stays 0 until SampleMasks is first called, which fills it in. In the first sample
    // the description starts at column 11, after ten mask characters and a blank.
    EXPECT_EQ(v->SampleMaskLength(), 0);
    const rtl::TStringList& samples = v->SampleMasks();
    EXPECT_EQ(v->SampleMaskLength(), 11);
    ASSERT_EQ(samples.Count(), 17);
    EXPECT_EQ(samples[0], "XXXXXXXXXX any character");
    EXPECT_EQ(samples[12], "KK         Hexadecimal (FF) Allows 0-9, A-F, uppercase Alpha characters");
    EXPECT_EQ(samples[16], "Y          Y or N (upper)");
    // A second call must not append the samples again.
    EXPECT_EQ(v->SampleMasks().Count(), 17);
}

// A component that does not derive from the validator base, used to show that registration refuses
// such a class.
class NotAValidator : public TO32Component {
public:
    using TO32Component::TO32Component;
};

TEST(ValidatorRegistry, NamesResolveToRegisteredValidatorClassesOnly)
{
    const std::vector<std::string>& names = ValidatorNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "None");
    EXPECT_EQ(std::count(names.begin(), names.end(), "TO32OrMaskValidator"), 1);
    // The class is registered already, so this returns false and the list must still hold its name
    // once.
    EXPECT_FALSE(RegisterValidator<TO32OrMaskValidator>());
    EXPECT_EQ(std::count(names.begin(), names.end(), "TO32OrMaskValidator"), 1);
    EXPECT_FALSE(RegisterValidator<NotAValidator>());
    EXPECT_FALSE(FindValidatorClass("NotAValidator"));

    for (const char* none : {"None", "", "none", "TNoSuchValidator", "TOvcAttachedLabel"})
        EXPECT_FALSE(FindValidatorClass(none)) << none;
    // The lookup ignores case, yet "none" in the loop above still finds no class.
    const TValidatorClass mask = FindValidatorClass("to32ormaskvalidator");
    ASSERT_TRUE(mask);
    ui::TOwned<ui::TComponent> owner = ui::MakeOwned<ui::TComponent>(nullptr);
    // The new validator belongs to owner, which frees it, so the test must not delete it.
    TO32BaseValidator* made = mask.Create(owner.get());
    ASSERT_NE(dynamic_cast<TO32OrMaskValidator*>(made), nullptr);
    EXPECT_EQ(made->Owner(), owner.get());

    UnregisterValidator("TO32OrMaskValidator");
    EXPECT_FALSE(FindValidatorClass("TO32OrMaskValidator"));
    // Puts the class back for the tests that run later, and shows that a name can be registered
    // again once it has been removed.
    EXPECT_TRUE(RegisterValidator<TO32OrMaskValidator>());
    EXPECT_TRUE(FindValidatorClass("TO32OrMaskValidator"));
}

TEST(ValidatorOptions, DefaultsTypesAndBounds)
{
    TValidatorOptions options(nullptr);
    EXPECT_EQ(options.ValidatorType(), "TO32OrMaskValidator");
    EXPECT_EQ(options.ValidatorClass().ClassName(), "TO32OrMaskValidator");
    EXPECT_EQ(options.ValidationType(), TValidationType::vtValidator);
    EXPECT_EQ(options.ValidationEvent(), TValidationEvent::veOnChange);
    EXPECT_TRUE(options.BeepOnError());
    EXPECT_FALSE(options.SoftValidation());
    EXPECT_TRUE(options.EnableHooking());
    for (const char* none : {"None", ""}) {
        options.SetValidatorType(none);
        EXPECT_FALSE(options.ValidatorClass()) << none;
    }
    // Without an owner to ask, every request is valid.
    EXPECT_TRUE(options.RequestValidation());

    // The clock is pinned so that the expected bounds do not depend on the day of the run.
    const rtl::TNowSource previous = rtl::SetNowSource([] { return rtl::EncodeDate(2026, 1, 2); });
    struct Bounds {
        TO32FlexEditSimpleType type;
        const char* lo;
        const char* hi;
    };
    // The rows run on one options object in this order. stInteger comes last because the step
    // after the loop sets that same type again.
    const Bounds table[] = {
        {TO32FlexEditSimpleType::stFloat, "-2147483648", "2147483647"},
        {TO32FlexEditSimpleType::stDateTime, "1899-12-30", "2035-12-31"},
        {TO32FlexEditSimpleType::stStTime, "0", "86399"},
        {TO32FlexEditSimpleType::stStDate, "0", "876581"},
        {TO32FlexEditSimpleType::stDecString, "0", "876581"},
        {TO32FlexEditSimpleType::stString, "", ""},
        {TO32FlexEditSimpleType::stInteger, "-2147483648", "2147483647"},
    };
    for (const Bounds& b : table) {
        options.SetSimpleType(b.type);
        EXPECT_EQ(options.RangeLo(), b.lo) << static_cast<int>(b.type);
        EXPECT_EQ(options.RangeHi(), b.hi) << static_cast<int>(b.type);
    }
    // The clock source is global, so the earlier one returns before anything else uses it.
    rtl::SetNowSource(previous);
    // The same type again keeps bounds edited by hand.
    options.SetRangeHi("99");
    options.SetSimpleType(TO32FlexEditSimpleType::stInteger);
    EXPECT_EQ(options.RangeHi(), "99");
    // The program-wide settings are read, never changed.
    EXPECT_EQ(ProgramFormatSettings.DecimalSeparator, '.');
}

}  // namespace
}  // namespace vxl
