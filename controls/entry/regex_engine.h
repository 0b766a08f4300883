#pragma once
// A small regular-expression engine. A recursive-descent parser compiles
// the expression into a table of states (a nondeterministic automaton with
// no-cost links); two passes turn the no-cost links into sorted successor
// lists, and the matcher runs all live states over the input in lock-step.
//
// Syntax: characters with backslash escapes, '.', classes "[a-z]" and
// "[^0-9]" (a reversed range is the same range), groups, '|', the closures
// '*', '+' and '?', '^' at the very start and '$' at the very end (both
// apply to the whole expression, whatever alternations it holds). Outside a
// class "$()*+-.?[]^|" are metacharacters, inside one "-" and "]".
//
// Texts are UTF-8; they are matched as UTF-16 code units, and positions in
// the expression and in the input are one-based positions of those units.
// Matching ignores case by default (only 'a'..'z' are folded unless Upcase
// gives another folding). An empty input never matches. Without '$' a match
// needs only a prefix of the input from the position it starts at.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/entry/small_containers.h"

namespace vxl {

enum class TO32RegexError : std::uint8_t { recNone, recSuddenEnd, recMetaChar, recNoCloseParen, recExtraChars };

// The upper-casing used when case is ignored.
using TO32UpcaseChar = char16_t (*)(char16_t);

class TO32RegexEngine {
public:
    explicit TO32RegexEngine(const std::string& aRegexStr);
    ~TO32RegexEngine();
    TO32RegexEngine(const TO32RegexEngine&) = delete;
    TO32RegexEngine& operator=(const TO32RegexEngine&) = delete;

    // Compiles RegexString. True with aErrorPos 0 and recNone; false with
    // the one-based position of the error, its code and an empty table.
    // With Logging, writes the parse log and the table to LogFile ("Parse.log"
    // when empty), replacing the file; rtl::EInOutError when it cannot be
    // written.
    bool Parse(int& aErrorPos, TO32RegexError& aErrorCode);
    // The one-based position in S where the first match starts, 0 when none.
    // Compiles first when needed; an expression that does not compile raises
    // rtl::Exception "The regex was invalid at position %d".
    int MatchString(const std::string& S);

    const std::string& RegexString() const { return FRegexStr; }
    // A different expression drops the compiled table.
    void SetRegexString(const std::string& Value);
    bool IgnoreCase() const { return FIgnoreCase; }
    // A different value drops the compiled table.
    void SetIgnoreCase(bool Value);
    TO32UpcaseChar Upcase() const { return FUpcase; }
    // nullptr restores the default; a different function drops the table.
    void SetUpcase(TO32UpcaseChar Value);
    bool Logging() const { return FLogging; }
    void SetLogging(bool Value) { FLogging = Value; }
    const std::string& LogFile() const { return FLogFile; }
    void SetLogFile(const std::string& Value) { FLogFile = Value; }

    // The error of the last Parse: recNone and 0 after a success.
    TO32RegexError ErrorCode() const { return FErrorCode; }
    int ErrorPosition() const { return FErrorPos; }

    // The most values the state queue held at once during the last
    // MatchString (the scan marker included).
    int PeakQueueLength() const { return FPeakQueue; }

    // Folds 'a'..'z' to 'A'..'Z' and leaves every other character.
    static char16_t DefaultUpcase(char16_t C);

private:
    struct TState;
    class TParser;

    void ClearTable();
    void ShortenLinks();
    void BuildSuccessorLists();
    void AddClosure(std::int32_t state, TO32IntList& list, std::vector<char>& visited) const;
    bool MatchAt(const std::u16string& S, int start);
    void DumpTable(std::string& log) const;

    bool FAnchorEnd = false;
    bool FAnchorStart = false;
    TO32RegexError FErrorCode = TO32RegexError::recNone;
    int FErrorPos = 0;
    bool FIgnoreCase = true;
    std::string FRegexStr;
    int FStartState = -1;
    std::vector<std::unique_ptr<TState>> FTable;
    TO32UpcaseChar FUpcase = &DefaultUpcase;
    bool FLogging = false;
    std::string FLogFile;
    int FPeakQueue = 0;
};

}  // namespace vxl
