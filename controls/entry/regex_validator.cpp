/*
 * Checks a text against a regular expression by driving a TO32RegexEngine and insisting that the
 * whole text match. Assigning an expression test-compiles it as written and puts the previous one
 * back on failure; each check then loads the engine with an anchored form of the stored
 * expression, so what the engine held before does not matter. Outcomes go to FValid and
 * FErrorCode, and compile errors to the fields GetExprError words. Logging and case settings are
 * held here and copied to the engine when they change.
 */
#include "controls/entry/regex_validator.h"

#include <array>
#include <utility>

namespace vxl {

namespace {

enum : std::uint16_t { kValid = 0, kBadExpression = 1, kEmptyInput = 2, kNoMatch = 3 };

// Whether the expression ends in the end anchor: a final "$" that no
// backslash escapes (an even run of backslashes before it is escaped
// backslashes). A "$" anywhere else is never the end anchor.
bool EndsInEndAnchor(const std::string& expr)
{
    if (expr.empty() || expr.back() != '$') return false;
    std::size_t backslashes = 0;
    // Counts back from the "$" to the first other character or the start of the text. One
    // backslash, as in US\$, makes the "$" a literal; two, as in a\\$, are an escaped backslash
    // followed by a real anchor.
    for (std::size_t i = expr.size() - 1; i > 0 && expr[i - 1] == '\\'; --i) ++backslashes;
    return backslashes % 2 == 0;
}

// The expression anchored at both ends unless it already is.
std::string AnchoredPattern(const std::string& expr)
{
    std::string pattern = expr;
    // The engine applies both anchors to the whole expression, so a|b can become ^a|b$ without
    // added parentheses. US\$ becomes ^US\$$, its own "$" staying a literal.
    if (!pattern.starts_with('^')) pattern.insert(pattern.begin(), '^');
    if (!EndsInEndAnchor(pattern)) pattern += '$';
    return pattern;
}

}  // namespace

TO32RegExValidator::TO32RegExValidator(ui::TComponent* AOwner)
    : TO32BaseValidator(AOwner), FRegexEngine(std::make_unique<TO32RegexEngine>(""))
{
    // The setters below return early on an unchanged value, so the starting values must be handed
    // over here or the engine would keep its own defaults.
    FRegexEngine->SetLogging(FLogging);
    FRegexEngine->SetLogFile(FLogFile);
    FRegexEngine->SetIgnoreCase(FIgnoreCase);
}

TO32RegExValidator::~TO32RegExValidator() = default;

void TO32RegExValidator::SetInput(const std::string& Value)
{
    if (Value != FInput) FInput = Value;
}

void TO32RegExValidator::SetMask(const std::string& Value)
{
    // The new text is stored before it is compiled, so Expression returns the refused text while
    // DoOnError runs.
    std::string kept = std::exchange(FMask, Value);
    // An empty expression is stored without compiling; it only counts as unusable once IsValid
    // meets an input that is not empty.
    if (Value.empty()) {
        FExprErrorPos = 0;
        FErrorCode = 0;
        FExprErrorCode = TO32RegexError::recNone;
        return;
    }
    // Compiled without added anchors, so FExprErrorPos counts in the caller's own text.
    FRegexEngine->SetRegexString(Value);
    if (FRegexEngine->Parse(FExprErrorPos, FExprErrorCode)) return;
    FErrorCode = kBadExpression;
    DoOnError(GetExprError());
    // Only FMask goes back. The engine still holds the refused expression until IsValid reloads it
    // from FMask.
    FMask = std::move(kept);
}

std::string TO32RegExValidator::GetExprError() const
{
    switch (FExprErrorCode) {
    case TO32RegexError::recSuddenEnd: return "Incomplete Expression";
    case TO32RegexError::recMetaChar: return "Read a metacharacter where there should have been a normal character";
    case TO32RegexError::recNoCloseParen: return "Missing closing parenthesis";
    case TO32RegexError::recExtraChars: return "Unrecognizable text at the end of the expression";
    default: return "";
    }
}

bool TO32RegExValidator::IsValid()
{
    DoBeforeValidation();
    FValid = false;
    FRegexEngine->SetRegexString(AnchoredPattern(FMask));
    // An empty input is settled before the engine runs, so it gives code 2 even when the
    // expression is empty too.
    if (FInput.empty()) {
        FErrorCode = kEmptyInput;
    } else {
        try {
            // With both anchors in place a match can only start at position 1 and must reach the
            // end of the input; 0 means no match. If MatchString raises, FValid keeps the false
            // set above.
            FValid = FRegexEngine->MatchString(FInput) == 1;
            FErrorCode = FValid ? kValid : kNoMatch;
        } catch (const rtl::Exception& e) {
            // The expression cannot be used (the empty one becomes "^$"),
            // or its parse log could not be written.
            FErrorCode = kBadExpression;
            FExprErrorPos = FRegexEngine->ErrorPosition();
            FExprErrorCode = FRegexEngine->ErrorCode();
            // recNone here means the expression itself was not at fault, so the exception's own
            // message is passed on.
            DoOnError(FExprErrorCode != TO32RegexError::recNone ? GetExprError() : e.Message());
        }
    }
    DoAfterValidation();
    return FValid;
}

const rtl::TStringList& TO32RegExValidator::SampleMasks()
{
    static const std::array<std::pair<const char*, const char*>, 13> samples{{
        {".+", "1 or more of any characters allowed. Minimum of 1 character required. Note: This is the default "
               "behavior. No expression is needed."},
        {".*", "Any number of any character allowed. Note: Although This expression allows an empty string, The "
               "RegexEngine will fail an empty string."},
        {"(1[012]|[1-9]):[0-5][0-9] (am|pm)", "Time of day: Standard AM/PM time display (9:17 am) or (12:30 pm)"},
        {"(1[012]|[1-9]):[0-5][0-9]:[0-5][0-9] (am|pm)",
         "Time of day: Standard AM/PM time diplay with seconds. (9:17:22 am)"},
        {"(([01]?[0-9])|(2[0-3])):[0-5][0-9]", "Time of day: 24 hour clock (15:22)."},
        {"(([01]?[0-9])|(2[0-3])):[0-5][0-9]:[0-5][0-9]", "Time of day: 24 hour clock with seconds (15:22:07)."},
        {"(\\(?[1-9][0-9][0-9]\\)? )?[1-9][0-9][0-9]\\-[0-9][0-9][0-9][0-9]",
         "Telephone Number: Optional area-code with optional parenthesis"},
        {"(0?[1-9]|1[012])(\\\\|/|\\-)([012]?[1-9]|[123]0|31)(\\\\|/|\\-)([123][0-9])?[0-9][0-9]",
         "Date: (mm\\dd\\yy) or (mm\\dd\\yyyy) formats. Also accepts / and - separators. Note: Only covers years "
         "from 1000-3999"},
        {"(y(es)?)|(no?)", "Boolean: Y, y, N, n, Yes, yes, No or no"},
        {"(t(rue)?)|(f(alse)?)", "Boolean: T, t, F, f, True, False, true or false"},
        {"([0-9]|[A-F])+", "Hexadecimal: Allows any number of characters in the range 0-9 and A-F"},
        {"[0-7]+", "Octal: Allows any number of characters in the range 0-7."},
        {"[01]+", "Binary:Allows any number of binary characters (0 and 1)."},
    }};
    FSampleMaskLength = 80;
    // The list is a member returned by reference; without clearing, every call would append the
    // samples again.
    FSampleMasks.Clear();
    for (const auto& [expr, description] : samples) {
        std::string line = expr;
        // Pads with blanks, but would cut a longer text: the date sample is exactly 80 characters,
        // the longest that fits. The description starts at index 81, after the separating blank.
        line.resize(FSampleMaskLength, ' ');
        FSampleMasks.Add(line + " " + description);
    }
    return FSampleMasks;
}

void TO32RegExValidator::SetLogging(bool Value)
{
    if (Value == FLogging) return;
    FLogging = Value;
    FRegexEngine->SetLogging(Value);
}

void TO32RegExValidator::SetLogFile(const std::string& Value)
{
    if (Value == FLogFile) return;
    FLogFile = Value;
    FRegexEngine->SetLogFile(Value);
}

void TO32RegExValidator::SetIgnoreCase(bool Value)
{
    if (Value == FIgnoreCase) return;
    // The engine drops its compiled table on this change, so the next IsValid compiles again;
    // FValid keeps the last outcome until then.
    FIgnoreCase = Value;
    FRegexEngine->SetIgnoreCase(Value);
}

void TO32RegExValidator::PublishProperties(ui::TPropList& list) const
{
    // The base's mask is published under this validator's own name.
    TO32Component::PublishProperties(list);
    using ui::OrdProperty;
    using ui::StrProperty;
    using ui::TTypeKind;
    // The order follows the ordinals: 0 is False, 1 is True.
    const std::vector<std::string> booleans{"False", "True"};
    list.push_back(StrProperty<TO32RegExValidator>("Expression", &TO32RegExValidator::Expression,
                                                   &TO32RegExValidator::SetExpression));
    // SetInput is virtual, so a call through the base's member pointer still reaches the override
    // in this class.
    list.push_back(StrProperty<TO32BaseValidator>("Input", &TO32BaseValidator::Input, &TO32BaseValidator::SetInput));
    list.push_back(OrdProperty<TO32RegExValidator, bool>("Logging", TTypeKind::tkEnumeration,
                                                         &TO32RegExValidator::Logging,
                                                         &TO32RegExValidator::SetLogging, booleans));
    list.push_back(StrProperty<TO32RegExValidator>("LogFile", &TO32RegExValidator::LogFile,
                                                   &TO32RegExValidator::SetLogFile));
    list.push_back(OrdProperty<TO32RegExValidator, bool>("IgnoreCase", TTypeKind::tkEnumeration,
                                                         &TO32RegExValidator::IgnoreCase,
                                                         &TO32RegExValidator::SetIgnoreCase, booleans));
}

}  // namespace vxl
