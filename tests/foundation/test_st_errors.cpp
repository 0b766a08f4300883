/*
 * Checks the message table that turns numeric codes into texts, and the two ways exceptions take
 * their text from it. Raising by code stores both the code and its text, while creating an
 * exception from the table fills in the text alone. A component's fixed version is checked as
 * well.
 */
#include <gtest/gtest.h>

#include "foundation/st_base.h"
#include "foundation/st_errors.h"

namespace vxl {
namespace {

TEST(StMessageTable, TextsByCode)
{
    struct Case {
        std::int32_t code;
        const char* text;
    };
    // A code without an entry, negative ones included, gives an empty text instead of an error.
    const Case cases[] = {
        {0, "FALSE"},
        {1, "TRUE"},
        {51, "Compare property must be set"},
        {53, "Bad size parameter"},
        {73, "Error opening file"},
        {100, "File does not contain version info"},
        {101, "Unable to read version info"},
        {134, "The specified key cannnot be found in version info"},
        {170, "Unequal or bad counts of array elements"},
        {171, "Invalid parameter"},
        {220, "220"},
        {250, "FileName cannot be empty when RunParameters is specified"},
        // The code appears twice; the later entry wins.
        {415, "Triangular exchange rate is using triangular exchange rates"},
        {999, ""},
        {-1, ""},
        {45, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StMessageForCode(c.code), c.text) << "code " << c.code;
}

TEST(StCodeError, RaiseCarriesCodeAndTableText)
{
    try {
        // The template argument picks the class thrown, so one routine serves the whole exception
        // family.
        RaiseStCodeError<EStSpawnError>(250);
        FAIL() << "nothing raised";
    } catch (const EStSpawnError& e) {
        EXPECT_EQ(e.ErrorCode, 250);
        EXPECT_EQ(e.Message(), "FileName cannot be empty when RunParameters is specified");
    }
    // Every class of the family is caught as the base and as the run-time
    // library's exception.
    EXPECT_THROW(RaiseStCodeError<EStSortError>(51), EStException);
    EXPECT_THROW(RaiseStCodeError<EStStatError>(170), rtl::Exception);
}

TEST(StCodeError, UnknownCodeGivesEmptyMessage)
{
    try {
        RaiseStCodeError<EStVersionInfoError>(999);
        FAIL() << "nothing raised";
    } catch (const EStVersionInfoError& e) {
        EXPECT_EQ(e.ErrorCode, 999);
        EXPECT_EQ(e.Message(), "");
    }
}

TEST(StCodeError, CreatedExceptionHasNoCode)
{
    // The exception is returned, not thrown, and its ErrorCode stays 0 although 171 chose the
    // text, so a handler cannot tell the cause by code.
    const auto e = CreateResTP<EStStatError>(171);
    EXPECT_EQ(e.Message(), "Invalid parameter");
    EXPECT_EQ(e.ErrorCode, 0);
    const auto f = CreateResFmtTP<EStSortError>(53, {});
    EXPECT_EQ(f.Message(), "Bad size parameter");
    EXPECT_EQ(f.ErrorCode, 0);
}

TEST(StComponent, VersionCannotBeChanged)
{
    TStComponent c;
    // The setter accepts the call without an error and leaves the version as it was.
    c.SetVersion("9.99");
    EXPECT_EQ(c.Version(), "4.04");
}

}  // namespace
}  // namespace vxl
