#pragma once
// The regular-expression validator: a text is valid when the whole of it
// matches Expression (the expression gets "^" in front unless it begins
// with one, and "$" behind unless it ends in a "$" that no backslash
// escapes: US\$ accepts "US$" and refuses "US$100"). An expression that
// does not compile is refused when assigned: the previous one stays,
// ErrorCode is 1 and OnValidationError tells why.
//
// ErrorCode: 0 valid, 1 the expression does not compile, 2 empty input,
// 3 no match. Checking never raises: an expression that cannot be used
// (the empty one, against a text that is not empty) makes the text invalid
// with code 1 and fires OnValidationError with the expression's error.
#include <memory>
#include <string>

#include "controls/entry/regex_engine.h"
#include "controls/entry/validators.h"

namespace vxl {

class TO32RegExValidator : public TO32BaseValidator {
public:
    explicit TO32RegExValidator(ui::TComponent* AOwner);
    ~TO32RegExValidator() override;

    void SetInput(const std::string& Value) override;
    // The expression (published as Expression).
    void SetMask(const std::string& Value) override;
    const std::string& Expression() const { return FMask; }
    void SetExpression(const std::string& Value) { SetMask(Value); }
    bool Valid() override { return IsValid(); }
    // Thirteen sample expressions, each padded to 80 characters, a blank and
    // what it accepts.
    const rtl::TStringList& SampleMasks() override;
    bool IsValid() override;

    // The text of the last expression error; "" when there is none.
    std::string GetExprError() const;

    bool Logging() const { return FLogging; }
    void SetLogging(bool Value);
    const std::string& LogFile() const { return FLogFile; }
    void SetLogFile(const std::string& Value);
    bool IgnoreCase() const { return FIgnoreCase; }
    void SetIgnoreCase(bool Value);

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    bool FLogging = false;
    std::string FLogFile = "parse.log";
    std::unique_ptr<TO32RegexEngine> FRegexEngine;
    int FExprErrorPos = 0;
    TO32RegexError FExprErrorCode = TO32RegexError::recNone;
    bool FIgnoreCase = true;
};

}  // namespace vxl
