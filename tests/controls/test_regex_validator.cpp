/*
 * Checks that TO32RegExValidator accepts an input only when the whole text matches its expression.
 * The tests set an expression, pass inputs through the fixture's Check, and read ErrorCode: 0 for
 * valid, 1 for an expression that does not compile, 2 for empty input and 3 for no match. The
 * fixture also collects the messages of OnValidationError, which tells a bad expression apart from
 * a plain mismatch. The remaining tests cover events, logging, the sample list, published
 * properties and finding the class by name.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "controls/entry/regex_validator.h"
#include "controls/entry/validators.h"

namespace vxl {
namespace {

class RegExValidator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The validator gets no owner, so the TOwned handle is what frees it after each test.
        v = ui::MakeOwned<TO32RegExValidator>(nullptr);
        v->OnValidationError = [this](ui::TComponent*, const std::string& msg) { errors.push_back(msg); };
    }
    // IsValid judges the stored input, so the input has to be set first.
    bool Check(const std::string& input)
    {
        v->SetInput(input);
        return v->IsValid();
    }

    ui::TOwned<TO32RegExValidator> v;
    std::vector<std::string> errors;
};

TEST_F(RegExValidator, TheWholeInputMustMatch)
{
    struct Case {
        const char* expr;
        const char* input;
        std::uint16_t code;  // 0: valid
    };
    // Inputs such as "0178" begin with a match and still fail, because the rest must match too.
    // Empty input gives 2 even for ".*", which could match nothing. "13:30 pm" fails because 3
    // cannot follow 1 in the first alternative, and the second needs the colon right after the 1.
    const Case cases[] = {
        {"[0-7]+", "0175", 0},
        {"[0-7]+", "0178", 3},
        {"[0-7]+", "", 2},
        {"(y(es)?)|(no?)", "YES", 0},
        {"(y(es)?)|(no?)", "no", 0},
        {"(y(es)?)|(no?)", "yesno", 3},
        {"^[0-9]+$", "123", 0},       // already anchored: used as it is
        {"^[0-9]+$", "12a", 3},
        // The end anchor is a final '$' that no backslash escapes; every
        // other '$' is a character and the whole input must still match.
        {"US\\$", "US$", 0},
        {"US\\$", "US$100", 3},
        {"a\\\\$", "a\\", 0},        // an escaped backslash, then the anchor
        {"a\\\\$", "a\\x", 3},
        {"[$]x$", "$x", 0},
        {"[$]x$", "$xy", 3},
        {"\\$[0-9]+$", "$100", 0},
        {"\\$[0-9]+$", "$10a", 3},
        {".*", "", 2},
        {"(1[012]|[1-9]):[0-5][0-9] (am|pm)", "12:30 PM", 0},
        {"(1[012]|[1-9]):[0-5][0-9] (am|pm)", "13:30 pm", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expr) + " / " + c.input);
        v->SetExpression(c.expr);
        // The expression reads back as it was set, without the anchors that are added for
        // matching.
        EXPECT_EQ(v->Expression(), c.expr);
        EXPECT_EQ(Check(c.input), c.code == 0);
        EXPECT_EQ(v->ErrorCode(), c.code);
    }
    // Neither a mismatch nor empty input raises the error event.
    EXPECT_TRUE(errors.empty());

    v->SetIgnoreCase(false);
    v->SetExpression("(y(es)?)|(no?)");
    EXPECT_FALSE(Check("YES"));
    EXPECT_TRUE(Check("yes"));
}

TEST_F(RegExValidator, AnExpressionThatDoesNotCompileIsRefused)
{
    struct Case {
        const char* expr;
        const char* message;
    };
    const Case cases[] = {
        {"(", "Incomplete Expression"},
        {"(a", "Missing closing parenthesis"},
        {"a+*", "Unrecognizable text at the end of the expression"},
        {"[]", "Read a metacharacter where there should have been a normal character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        // Puts a working expression in place first. The refused one must leave it there, so the
        // check at the end of the loop still accepts "0175".
        v->SetExpression("[0-7]+");
        // Cleared so that the comparison below proves exactly one message for each refusal.
        errors.clear();
        v->SetExpression(c.expr);
        EXPECT_EQ(v->Expression(), "[0-7]+");
        EXPECT_EQ(v->ErrorCode(), 1);
        EXPECT_EQ(v->GetExprError(), c.message);
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
        EXPECT_TRUE(Check("0175"));
    }
}

TEST_F(RegExValidator, AnEmptyExpressionNeverRaises)
{
    // Setting an empty expression is not refused as a malformed one is. The failure appears only
    // when a non-empty input is checked, since empty input already stops with code 2.
    v->SetExpression("");
    EXPECT_EQ(v->ErrorCode(), 0);
    EXPECT_EQ(v->GetExprError(), "");
    EXPECT_FALSE(Check(""));
    EXPECT_EQ(v->ErrorCode(), 2);

    bool valid = true;
    EXPECT_NO_THROW(valid = Check("abc"));
    EXPECT_FALSE(valid);
    EXPECT_EQ(v->ErrorCode(), 1);
    // This is the message for a misplaced metacharacter, the error the engine gives for "^$",
    // which is what an empty expression becomes once both anchors are added.
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Read a metacharacter where there should have been a normal character"});
    EXPECT_NO_THROW(v->Valid());
}

TEST_F(RegExValidator, CheckRunsBetweenItsEventsAndLogsToTheChosenFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("check.log").toStdString();
    std::vector<std::string> order;
    v->BeforeValidation = [&](ui::TComponent*) { order.push_back("before"); };
    // Reads the code inside the handler, so the result has to be set before this event fires.
    v->AfterValidation = [&](ui::TComponent*) { order.push_back("after " + std::to_string(v->ErrorCode())); };
    v->SetLogFile(file);
    v->SetLogging(true);
    v->SetExpression("US\\$");
    EXPECT_TRUE(Check("US$"));
    EXPECT_FALSE(Check("US$1"));
    // One pair for each check: setting the expression after the handlers were attached fired
    // neither event.
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after 0", "before", "after 3"}));
    EXPECT_TRUE(errors.empty()) << "a text that does not match is no expression error";

    // The log of the last check: the expression as it was matched.
    QFile log(dir.filePath("check.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Both anchors were added although the expression ends in '$', because a backslash makes that
    // one an ordinary character.
    EXPECT_TRUE(log.readAll().startsWith("Parsing regex: \"^US\\$$\"\r\n"));

    v->SetLogging(false);
    // The file is removed first, so its absence after another check proves that nothing is written
    // with logging off.
    ASSERT_TRUE(QFile::remove(dir.filePath("check.log")));
    EXPECT_TRUE(Check("US$"));
    EXPECT_FALSE(QFile::exists(dir.filePath("check.log")));
}

TEST_F(RegExValidator, SampleExpressionsAllCompile)
{
    const rtl::TStringList& samples = v->SampleMasks();
    EXPECT_EQ(v->SampleMaskLength(), 80);
    ASSERT_EQ(samples.Count(), 13);
    // A sample is an expression padded with spaces to 80 columns, then its description. Here five
    // characters and 75 spaces fill the column.
    EXPECT_EQ(samples[12], std::string("[01]+") + std::string(75, ' ') +
                               " Binary:Allows any number of binary characters (0 and 1).");
    for (int i = 0; i < samples.Count(); ++i) {
        const std::string expr = samples[i].substr(0, 80);
        // Cuts only the padding at the end, so spaces inside an expression survive.
        v->SetExpression(expr.substr(0, expr.find_last_not_of(' ') + 1));
        EXPECT_EQ(v->Expression(), expr.substr(0, expr.find_last_not_of(' ') + 1));
    }
    EXPECT_TRUE(errors.empty());
    // Sample 7 matches dates. It takes a backslash, slash or dash between the parts, one or two
    // digits for month and day, and two or four for the year, but no month 13.
    v->SetExpression(samples[7].substr(0, samples[7].find(' ')));
    for (const char* date : {"12\\31\\99", "1/5/2026", "09-30-1999"}) EXPECT_TRUE(Check(date)) << date;
    EXPECT_FALSE(Check("13/01/99"));
}

TEST_F(RegExValidator, PublishedAsExpressionAndJoinsTheRegistry)
{
    EXPECT_TRUE(ui::IsPublishedProp(*v, "Expression"));
    EXPECT_FALSE(ui::IsPublishedProp(*v, "Mask"));
    // Setting the property by name must reach the same value that Expression() returns.
    ui::SetStrProp(*v, "Expression", "[0-9]+");
    EXPECT_EQ(v->Expression(), "[0-9]+");
    EXPECT_EQ(ui::GetStrProp(*v, "LogFile"), "parse.log");
    EXPECT_EQ(ui::GetOrdProp(*v, "IgnoreCase"), 1);
    EXPECT_EQ(ui::GetOrdProp(*v, "Logging"), 0);

    for (const char* name : {"TO32RegExValidator", "TO32ParadoxValidator"}) {
        const TValidatorClass cls = FindValidatorClass(name);
        ASSERT_TRUE(cls) << name;
        // Created without an owner, so the handle has to free the instance.
        ui::TOwned<TO32BaseValidator> made(cls.Create(nullptr));
        EXPECT_EQ(made->ClassName(), name);
    }
}

}  // namespace
}  // namespace vxl
