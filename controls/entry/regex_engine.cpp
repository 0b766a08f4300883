/*
 * Compiles a regular expression into a table of states and runs that table over a text to find
 * where a match starts. Parse builds the states by recursive descent, adds a terminal state,
 * shortens the links and gives each state the matcher can meet a list of the states that follow
 * it. MatchAt then follows the alternatives side by side with a queue instead of backtracking.
 * MatchString ties the two together: it parses when the table is empty, which is also how the
 * setters ask for a new parse, and tries the start positions from left to right.
 */
#include "controls/entry/regex_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/entry/wide_strings.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

// The first value marks states that read no character. After a parse only the start state may keep
// it; the others become mtUnused.
enum : std::uint8_t { mtNoCost, mtAnyChar, mtChar, mtClass, mtNegClass, mtTerminal, mtUnused };

// The value that separates the states of one input character from those of
// the next in the matcher's queue.
constexpr std::int32_t kScanMarker = -5;

bool IsMetaChar(char16_t c)
{
    // Zero is excluded because strchr also finds the terminating zero of its string. The limit of
    // 255 keeps the cast from folding other characters onto a metacharacter: U+0124 would
    // otherwise turn into 0x24, the '$'. The backslash is not listed, as it may begin a factor.
    return c != 0 && c <= 255 && std::strchr("$()*+-.?[]^|", static_cast<char>(c)) != nullptr;
}

// Inside brackets only these two need a backslash; "[.$]" holds a plain dot and a plain dollar
// sign.
bool IsClassMetaChar(char16_t c) { return c == u'-' || c == u']'; }

std::string Quoted(std::u16string_view text) { return "\"" + ToUtf8(text) + "\""; }

std::string Column3(int value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", value);
    return buf;
}

}  // namespace

struct TO32RegexEngine::TState {
    // Indexes into the state table, with -1 for no link. The second is used only by no-cost states
    // that offer a choice.
    std::int32_t Next1 = -1;
    std::int32_t Next2 = -1;
    // The reading or terminal states that can come next, with the no-cost states between them
    // already followed. BuildSuccessorLists fills it, and the matcher uses it in place of the two
    // links.
    std::unique_ptr<TO32IntList> NextList;
    std::unique_ptr<TO32WideCharSet> Class;
    std::uint8_t MatchType = mtNoCost;
    char16_t Char = 0;
};

// Recursive descent over the expression. Each routine returns the index of
// the first state it built, or -1 after recording the error at the present
// position. "Following" is the index of the next state to be made, so that
// each construct's last state runs on into whatever is built after it.
class TO32RegexEngine::TParser {
public:
    TParser(TO32RegexEngine& engine, std::u16string expr, std::vector<std::string>* log)
        : e_(engine), expr_(std::move(expr)), log_(log)
    {
    }

    // The anchors apply to the whole expression, so in "^a|b" both alternatives are tied to the
    // start. Elsewhere '^' and '$' are metacharacters: in "a$b" the parser stops behind the '$'
    // and Parse reports extra characters.
    int ParseAnchorExpr()
    {
        if (!AtEnd() && Cur() == u'^') {
            e_.FAnchorStart = true;
            Log("parsed start anchor");
            ++pos_;
        }
        const int first = ParseExpr();
        if (first < 0) return -1;
        if (!AtEnd() && Cur() == u'$') {
            e_.FAnchorEnd = true;
            Log("parsed end anchor");
            ++pos_;
        }
        return first;
    }

    bool AtEnd() const { return pos_ >= expr_.size(); }
    int Fail(TO32RegexError code)
    {
        error_ = code;
        return -1;
    }
    TO32RegexError Error() const { return error_; }
    // One-based position of the character being looked at.
    int Position() const { return static_cast<int>(pos_) + 1; }

private:
    char16_t Cur() const { return expr_[pos_]; }
    void Log(const std::string& line)
    {
        if (log_) log_->push_back(line);
    }
    // The table only grows during a parse, so this index is known before its state exists.
    int Following() const { return static_cast<int>(e_.FTable.size()); }

    // The arguments are evaluated before the new state is in the table. Following() + 1 in a call
    // therefore names the state after the new one, which itself gets the index Following().
    int AddState(std::uint8_t type, int next1, int next2 = -1, char16_t ch = 0)
    {
        auto state = std::make_unique<TState>();
        state->MatchType = type;
        state->Next1 = next1;
        state->Next2 = next2;
        state->Char = ch;
        e_.FTable.push_back(std::move(state));
        return Following() - 1;
    }

    // Sets the links of a state that had to be made before its targets were known.
    void SetState(int index, int next1, int next2)
    {
        if (index < 0 || index >= Following()) throw EAssertionFailed("trying to change an invalid state");
        e_.FTable[static_cast<std::size_t>(index)]->Next1 = next1;
        e_.FTable[static_cast<std::size_t>(index)]->Next2 = next2;
    }

    bool StartsFactor() const
    {
        if (AtEnd()) return false;
        const char16_t c = Cur();
        return c == u'(' || c == u'[' || c == u'.' || !IsMetaChar(c);
    }

    // alternation: sequence ['|' alternation]
    int ParseExpr()
    {
        // For "a|b" state 0 reads a and runs on into 1, the join. State 2 is the branch and state
        // 3 reads b and runs on into 4. The branch is then linked to 0 and 3 and the join to 4, so
        // both alternatives meet there, and 2 is returned as the entry.
        const int first = ParseTerm();
        if (first < 0) return -1;
        if (AtEnd() || Cur() != u'|') return first;
        Log("OR (alternation)");
        ++pos_;
        // The join must be the first state made after the left side, because that side's last
        // state already points to this index.
        const int join = AddState(mtNoCost, -1);
        const int branch = AddState(mtNoCost, -1);
        const int second = ParseExpr();
        if (second < 0) return -1;
        SetState(branch, first, second);
        SetState(join, Following(), -1);
        return branch;
    }

    // sequence: factor {factor}, each further factor entered through a link
    int ParseTerm()
    {
        const int first = ParseFactor();
        if (first < 0) return -1;
        while (StartsFactor()) {
            Log("concatenation");
            // The link takes the index the previous factor runs on into, and is needed because a
            // factor's entry need not be its first state. In "ab*" state 1 is the link, 2 reads b
            // and 3 is the closure; the link has to lead to 3, or one b would be required.
            const int link = AddState(mtNoCost, -1);
            const int next = ParseFactor();
            if (next < 0) return -1;
            SetState(link, next, -1);
        }
        return first;
    }

    // factor: atom ['*' | '+' | '?']
    int ParseFactor()
    {
        // At most one closure may follow an atom. In "a**" the second '*' starts no factor, so the
        // parse ends there with extra characters.
        const int atom = ParseAtom();
        if (atom < 0) return -1;
        if (AtEnd()) return atom;
        switch (Cur()) {
        case u'*': {
            Log("zero or more closure");
            ++pos_;
            // For "a*" state 0 reads a and runs on into state 1, which leads out to 2 or back to
            // 0. Returning the closure as the entry allows zero passes.
            return AddState(mtNoCost, Following() + 1, atom);
        }
        case u'+': {
            Log("one or more closure");
            ++pos_;
            // The same state as for '*', but the atom stays the entry, so it is passed at least
            // once before the choice is reached.
            AddState(mtNoCost, Following() + 1, atom);
            return atom;
        }
        case u'?': {
            Log("zero or one closure");
            ++pos_;
            // The atom runs on into this join and so leaves without meeting the choice again. For
            // "a?" state 0 reads a, 1 is the join to 3, and 2 chooses between 0 and 1.
            const int join = AddState(mtNoCost, -1);
            const int choice = AddState(mtNoCost, atom, join);
            SetState(join, Following(), -1);
            return choice;
        }
        default:
            return atom;
        }
    }

    int ParseAtom()
    {
        // ParseChar records the sudden end, which also covers an empty expression and the missing
        // right side of "a|".
        if (AtEnd()) return ParseChar();
        switch (Cur()) {
        case u'(': {
            Log("parsed open paren");
            ++pos_;
            // A group adds no states of its own; it only lets a closure apply to the whole inner
            // expression. An empty group "()" fails with a metacharacter error at the ')'.
            const int inner = ParseExpr();
            if (inner < 0) return -1;
            if (AtEnd() || Cur() != u')') return Fail(TO32RegexError::recNoCloseParen);
            Log("parsed close paren");
            ++pos_;
            return inner;
        }
        case u'.':
            Log("parsed anychar operator \".\"");
            ++pos_;
            return AddState(mtAnyChar, Following() + 1);
        case u'[':
            return ParseCharClass();
        default:
            return ParseChar();
        }
    }

    // A character of the expression, with a backslash taking the next one
    // literally; false after recording the error.
    bool ReadChar(bool (*isMeta)(char16_t), char16_t& c)
    {
        TO32RegexError error = TO32RegexError::recNone;
        if (AtEnd()) {
            error = TO32RegexError::recSuddenEnd;
        } else if (isMeta(Cur())) {
            // The order of these tests matters: an unescaped metacharacter is refused first, and
            // only then does the backslash test move pos_ on to the escaped character, which is no
            // longer checked. Thus "\*" reads a plain '*', and "\d" reads just the letter d.
            error = TO32RegexError::recMetaChar;
        } else if (Cur() == u'\\' && ++pos_ >= expr_.size()) {
            error = TO32RegexError::recSuddenEnd;
        }
        if (error != TO32RegexError::recNone) {
            Fail(error);
            return false;
        }
        c = Cur();
        ++pos_;
        return true;
    }

    int ParseChar()
    {
        char16_t c = 0;
        if (!ReadChar(IsMetaChar, c)) return -1;
        Log("parsed char: " + Quoted(std::u16string(1, c)));
        // Stored in upper case because MatchAt converts each input character in the same way
        // before comparing. The log line above shows the character as written.
        if (e_.FIgnoreCase) c = e_.FUpcase(c);
        return AddState(mtChar, Following() + 1, -1, c);
    }

    bool ReadClassChar(char16_t& c)
    {
        if (!ReadChar(IsClassMetaChar, c)) return false;
        Log("parsed charclass char: " + Quoted(std::u16string(1, c)));
        return true;
    }

    // Reads single characters and ranges up to the ']'. At least one is required, so "[]" fails at
    // the bracket, and so does "[a-]" because a range needs its upper end.
    int ParseCharClass()
    {
        Log("parsed open square bracket (start of class)");
        ++pos_;
        bool negated = false;
        if (!AtEnd() && Cur() == u'^') {
            negated = true;
            ++pos_;
            Log("it is a negated class");
        } else {
            Log("it is a normal class");
        }
        auto set = std::make_unique<TO32WideCharSet>();
        do {
            char16_t low = 0;
            if (!ReadClassChar(low)) return -1;
            if (!AtEnd() && Cur() == u'-') {
                Log("-range to-");
                ++pos_;
                char16_t high = 0;
                if (!ReadClassChar(high)) return -1;
                // A range written backwards is accepted: "[z-a]" means the same as "[a-z]".
                if (high < low) std::swap(low, high);
                // The counter is an int, since a char16_t could never exceed an upper end of
                // 0xFFFF and the loop would not finish.
                for (int c = low; c <= high; ++c) {
                    set->Include(static_cast<char16_t>(c));
                    if (e_.FIgnoreCase) set->Include(e_.FUpcase(static_cast<char16_t>(c)));
                }
            } else {
                set->Include(e_.FIgnoreCase ? e_.FUpcase(low) : low);
            }
        } while (AtEnd() || Cur() != u']');
        Log("parsed close square bracket (end of class)");
        ++pos_;
        const int state = AddState(negated ? mtNegClass : mtClass, Following() + 1);
        e_.FTable[static_cast<std::size_t>(state)]->Class = std::move(set);
        return state;
    }

    TO32RegexEngine& e_;
    std::u16string expr_;
    std::vector<std::string>* log_;
    std::size_t pos_ = 0;
    TO32RegexError error_ = TO32RegexError::recNone;
};

// Nothing is parsed here; an invalid expression shows itself at the first Parse or MatchString.
TO32RegexEngine::TO32RegexEngine(const std::string& aRegexStr) : FRegexStr(aRegexStr)
{
    FTable.reserve(64);
}

// Defined here because destroying the table needs the complete TState, which only this unit has.
TO32RegexEngine::~TO32RegexEngine() = default;

// Converts a to z only; accented letters stay as they are unless another function is set.
char16_t TO32RegexEngine::DefaultUpcase(char16_t C) { return C >= u'a' && C <= u'z' ? C - (u'a' - u'A') : C; }

// An empty table is the signal for MatchString to parse again, so each setting that influences the
// states must come through here when it changes.
void TO32RegexEngine::ClearTable()
{
    FTable.clear();
    FStartState = -1;
}

void TO32RegexEngine::SetRegexString(const std::string& Value)
{
    if (Value == FRegexStr) return;
    FRegexStr = Value;
    ClearTable();
}

void TO32RegexEngine::SetIgnoreCase(bool Value)
{
    if (Value == FIgnoreCase) return;
    FIgnoreCase = Value;
    ClearTable();
}

void TO32RegexEngine::SetUpcase(TO32UpcaseChar Value)
{
    // A null function falls back to the default, so the parser and the matcher can call FUpcase
    // without a check.
    if (!Value) Value = &DefaultUpcase;
    if (Value == FUpcase) return;
    FUpcase = Value;
    ClearTable();
}

// Builds a fresh table from the present settings. On an error the partial table is thrown away and
// the one-based position is handed out; on success the position is 0. A log is written in both
// cases when logging is on.
bool TO32RegexEngine::Parse(int& aErrorPos, TO32RegexError& aErrorCode)
{
    ClearTable();
    FAnchorStart = FAnchorEnd = false;
    std::vector<std::string> log;
    const std::u16string expr = ToUtf16(FRegexStr);
    if (FLogging) log.push_back("Parsing regex: " + Quoted(expr));

    TParser parser(*this, expr, FLogging ? &log : nullptr);
    const int first = parser.ParseAnchorExpr();
    // The parser stops at the first character it cannot use, so success also requires that it
    // reached the end. "a-b" stops at the '-' and gives an error at position 2.
    if (first >= 0 && !parser.AtEnd()) parser.Fail(TO32RegexError::recExtraChars);
    FErrorCode = parser.Error();
    FErrorPos = FErrorCode == TO32RegexError::recNone ? 0 : parser.Position();

    if (FErrorCode != TO32RegexError::recNone) {
        ClearTable();
        aErrorPos = FErrorPos;
        aErrorCode = FErrorCode;
        if (FLogging) {
            // Indexed by the numeric value of the error code, so the order must follow the
            // enumeration.
            static const char* const kErrorTexts[] = {"-->no error", "-->unexpected end of regex",
                                                      "-->found metacharacter in wrong place",
                                                      "-->missing close paren", "-->extra chars after valid regex"};
            log.push_back("***parse error found at " + std::to_string(aErrorPos));
            log.push_back(kErrorTexts[static_cast<int>(FErrorCode)]);
            log.push_back(Quoted(expr));
            // The quote in front of the logged expression shifts it by one column, so as many
            // blanks as the one-based position put the caret under the character.
            log.push_back(std::string(static_cast<std::size_t>(aErrorPos), ' ') + "^");
        }
    } else {
        // The terminal takes the next free index, the one the expression's last state already runs
        // on into. No other state may be added between the parse and this line.
        FTable.push_back(std::make_unique<TState>());
        FTable.back()->MatchType = mtTerminal;
        FStartState = first;
        ShortenLinks();
        BuildSuccessorLists();
        // This has to wait until the lists are built: AddClosure goes through no-cost states by
        // their type and would otherwise list the unused ones as successors.
        for (std::size_t i = 0; i < FTable.size(); ++i)
            if (FTable[i]->MatchType == mtNoCost && static_cast<int>(i) != FStartState)
                FTable[i]->MatchType = mtUnused;
        aErrorPos = 0;
        aErrorCode = TO32RegexError::recNone;
    }

    if (FLogging) {
        std::string text;
        for (const std::string& line : log) text += line + "\r\n";
        if (FErrorCode == TO32RegexError::recNone) DumpTable(text);
        rtl::WriteFileAtomic(FLogFile.empty() ? "Parse.log" : FLogFile, text);
    }
    return FErrorCode == TO32RegexError::recNone;
}

// A successor that is a no-cost state with a single successor is replaced by
// that successor, as often as it applies. Such states always lead to a
// later state, so the chain ends; the step limit only guards the table.
void TO32RegexEngine::ShortenLinks()
{
    const std::size_t count = FTable.size();
    // For "ab" state 0 leads to link 1, which leads only to 2, so state 0 is pointed at 2
    // directly. No-cost states with two successors stay, as there is a real choice to make.
    auto shorten = [&](std::int32_t next) {
        for (std::size_t steps = 0; next >= 0 && steps < count; ++steps) {
            const TState& target = *FTable[static_cast<std::size_t>(next)];
            if (target.MatchType != mtNoCost || target.Next2 >= 0 || target.Next1 < 0) break;
            next = target.Next1;
        }
        return next;
    };
    // The last entry is the terminal, which has no links.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        FTable[i]->Next1 = shorten(FTable[i]->Next1);
        FTable[i]->Next2 = shorten(FTable[i]->Next2);
    }
}

// The states a state leads to without reading a character. Each state is
// entered once: starred groups whose content can itself match nothing make
// the no-cost links form cycles.
void TO32RegexEngine::AddClosure(std::int32_t state, TO32IntList& list, std::vector<char>& visited) const
{
    std::vector<std::int32_t> pending{state};
    while (!pending.empty()) {
        const std::int32_t s = pending.back();
        pending.pop_back();
        if (s < 0 || visited[static_cast<std::size_t>(s)]) continue;
        visited[static_cast<std::size_t>(s)] = 1;
        const TState& st = *FTable[static_cast<std::size_t>(s)];
        if (st.MatchType != mtNoCost) {
            list.Add(s);
        } else {
            // The stack hands back the state pushed last, so Next1 and what it leads to enter the
            // list before Next2.
            pending.push_back(st.Next2);
            pending.push_back(st.Next1);
        }
    }
}

// Gives lists to the start state and to the states that read a character; the matcher looks at no
// others. For "a*b" the start is the closure, and its list holds the state for b and the state for
// a.
void TO32RegexEngine::BuildSuccessorLists()
{
    std::vector<char> visited(FTable.size());
    for (std::size_t i = 0; i < FTable.size(); ++i) {
        TState& st = *FTable[i];
        const bool isStart = static_cast<int>(i) == FStartState;
        if (!isStart && (st.MatchType == mtNoCost || st.MatchType == mtTerminal)) continue;
        std::fill(visited.begin(), visited.end(), 0);
        st.NextList = std::make_unique<TO32IntList>();
        AddClosure(st.Next1, *st.NextList, visited);
        // The visited marks of the first call are kept on purpose, so a state reachable through
        // both links is listed once.
        if (isStart && st.MatchType == mtNoCost) AddClosure(st.Next2, *st.NextList, visited);
    }
}

// Tells whether a match begins at the one-based position start. The queue holds the states for the
// current character, the marker, then those for the next character. With "ab" on "xab" from 2,
// state 0 reads a and queues state 2, which reads b and queues the terminal; the marker then moves
// p to 4, past the end, and the last loop finds the terminal.
bool TO32RegexEngine::MatchAt(const std::u16string& S, int start)
{
    const int length = static_cast<int>(S.size());
    TO32IntDeque queue(64);
    int queued = 0;
    // The character position each state was last queued for: a state
    // reached twice for one character is queued once.
    std::vector<int> queuedFor(FTable.size(), -1);
    auto note = [&](int change) {
        queued += change;
        FPeakQueue = std::max(FPeakQueue, queued);
    };
    queue.Enqueue(kScanMarker);
    queue.Enqueue(FStartState);
    note(2);

    // One before the start, because the marker queued first raises it before a character is read.
    int p = start - 1;
    char16_t current = 0;
    // A terminal taken at p means the characters before p are used up, so with an end anchor it
    // counts only once p lies beyond the text.
    auto terminalMatches = [&] { return !FAnchorEnd || p > length; };

    while (p <= length && !queue.IsEmpty()) {
        const std::int32_t value = queue.Pop();
        note(-1);
        if (value == kScanMarker) {
            // An empty queue behind the marker means that no alternative survived the last
            // character, and the loop ends without a match.
            if (queue.IsEmpty()) continue;
            // At the end of the text the marker is not queued again, and what remains is examined
            // after the loop.
            if (++p > length) continue;
            current = S[static_cast<std::size_t>(p - 1)];
            if (FIgnoreCase) current = FUpcase(current);
            queue.Enqueue(kScanMarker);
            note(1);
            continue;
        }
        const TState& st = *FTable[static_cast<std::size_t>(value)];
        bool advance = false;
        switch (st.MatchType) {
        case mtNoCost: {
            if (value != FStartState) throw EAssertionFailed("no-cost states shouldn't be seen");
            for (int i = 0; i < st.NextList->Count(); ++i) {
                const std::int32_t next = st.NextList->Items(i);
                if (queuedFor[static_cast<std::size_t>(next)] == p) continue;
                queuedFor[static_cast<std::size_t>(next)] = p;
                // Put at the front, ahead of the marker, because the start state reads nothing and
                // its successors must be tested against the current character.
                queue.Push(next);
                note(1);
            }
            break;
        }
        case mtAnyChar:
            advance = true;
            break;
        case mtChar:
            advance = st.Char == current;
            break;
        case mtClass:
            advance = st.Class->Contains(current);
            break;
        case mtNegClass:
            advance = !st.Class->Contains(current);
            break;
        case mtTerminal:
            if (terminalMatches()) return true;
            break;
        default:
            throw EAssertionFailed("unused state " + std::to_string(value) + " shouldn't be seen");
        }
        if (!advance) continue;
        for (int i = 0; i < st.NextList->Count(); ++i) {
            const std::int32_t next = st.NextList->Items(i);
            // Successors belong to the next character, hence p + 1. Without this test,
            // alternatives that meet in one state would multiply in the queue with each character.
            if (queuedFor[static_cast<std::size_t>(next)] == p + 1) continue;
            queuedFor[static_cast<std::size_t>(next)] = p + 1;
            queue.Enqueue(next);
            note(1);
        }
    }
    // States still queued here were reached by the last character. Only a terminal among them is a
    // match, as the others would need more input.
    while (!queue.IsEmpty()) {
        const std::int32_t value = queue.Pop();
        if (value >= 0 && FTable[static_cast<std::size_t>(value)]->MatchType == mtTerminal && terminalMatches())
            return true;
    }
    return false;
}

// Gives the one-based position of the leftmost start at which the expression matches, or 0.
// Positions count UTF-16 units, not the bytes of S: searching for "b" in "éb" gives 2 although é
// takes two bytes in UTF-8. An invalid expression raises an exception, and an empty text gives 0
// without running the matcher.
int TO32RegexEngine::MatchString(const std::string& S)
{
    if (FTable.empty()) {
        int errorPos = 0;
        TO32RegexError errorCode = TO32RegexError::recNone;
        if (!Parse(errorPos, errorCode))
            throw rtl::Exception(rtl::Format("The regex was invalid at position %d", {errorPos}));
    }
    // Reset here and not in MatchAt, so the peak covers every start position tried in this call.
    FPeakQueue = 0;
    const std::u16string text = ToUtf16(S);
    if (text.empty()) return 0;
    // With a start anchor only the first position can match, so the others are not tried.
    if (FAnchorStart) return MatchAt(text, 1) ? 1 : 0;
    for (int start = 1; start <= static_cast<int>(text.size()); ++start)
        if (MatchAt(text, start)) return start;
    return 0;
}

// Writes one line per state for the log. Parse calls it after the lists are built, so states the
// matcher can meet show their successors, while unused ones show only their index and "--".
void TO32RegexEngine::DumpTable(std::string& log) const
{
    auto line = [&log](const std::string& text) { log += text + "\r\n"; };
    line("");
    if (FTable.empty()) {
        line("No transition table to dump!");
        return;
    }
    line("Transition table dump for " + Quoted(ToUtf16(FRegexStr)));
    if (FAnchorStart) line("anchored at start of string");
    if (FAnchorEnd) line("anchored at end of string");
    line("start state: " + Column3(FStartState));
    for (std::size_t i = 0; i < FTable.size(); ++i) {
        const TState& st = *FTable[i];
        std::string text = Column3(static_cast<int>(i));
        switch (st.MatchType) {
        case mtNoCost: text += "  no match"; break;
        case mtAnyChar: text += "  any char"; break;
        case mtChar: text += "    char:" + ToUtf8(std::u16string(1, st.Char)); break;
        case mtClass: text += "     class"; break;
        case mtNegClass: text += " neg class"; break;
        case mtTerminal: text += "*******END"; break;
        case mtUnused: text += "        --"; break;
        default: text += " **error**"; break;
        }
        if (st.NextList) {
            text += " next:";
            for (int k = 0; k < st.NextList->Count(); ++k) text += " " + std::to_string(st.NextList->Items(k));
        } else if (st.MatchType != mtTerminal && st.MatchType != mtUnused) {
            text += " next1: " + Column3(st.Next1);
            if (st.Next2 >= 0) text += " next2: " + Column3(st.Next2);
        }
        line(text);
    }
}

}  // namespace vxl
