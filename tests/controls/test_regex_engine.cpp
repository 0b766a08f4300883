/*
 * Drives TO32RegexEngine directly, through Parse for the error position and code and through
 * MatchString for the place of a match. Match positions count from 1, and 0 means no match.
 * Further tests change the settings of a live engine and expect the next match to follow them, or
 * bound the length of its state queue on long input. The last two compare the log text in full,
 * once for an expression that compiles and once for one that does not.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "controls/entry/regex_engine.h"
#include "platform/rtl/text_file.h"

namespace vxl {
namespace {

// Builds a new engine for each call, so no compiled expression or setting carries over between
// cases.
int Match(const std::string& expr, const std::string& input, bool ignoreCase = true)
{
    TO32RegexEngine engine(expr);
    engine.SetIgnoreCase(ignoreCase);
    return engine.MatchString(input);
}

TEST(RegexEngine, MatchPositions)
{
    struct Case {
        std::string expr;
        std::string input;
        bool ignoreCase;
        int want;
    };
    // Anchors hold for the whole expression, not for one alternative: "^ab|cd$" fails on "abcd"
    // although "ab" stands at the start. Empty input gives 0 even for "a*", while "a*" on "b"
    // matches nothing at position 1. Case folding reaches into classes, so "[^a]" rejects "A".
    const std::vector<Case> cases{
        {"ab|cd", "cd", true, 1},
        {"ab|cd", "xab", true, 2},
        {"^ab|cd$", "abcd", true, 0},
        {"^ab|cd$", "cd", true, 1},
        {"a\\-b", "a-b", true, 1},
        {"abc", "ABC", true, 1},
        {"abc", "ABC", false, 0},
        {"abc", "xxabc", false, 3},
        {"[a-c]+", "Cab", true, 1},
        {"[a-c]+", "Cab", false, 2},
        {"^[a-c]+$", "Cab", false, 0},
        {".*", "", true, 0},
        {"a*", "", true, 0},
        {"a*", "b", true, 1},
        {"^a*$", "b", true, 0},
        {"^a*$", "aaa", true, 1},
        {"x?y", "zy", true, 2},
        {"^x?y$", "xy", true, 1},
        {"^x?y$", "xxy", true, 0},
        {"[^0-9]", "59a", true, 3},
        {"[^a]", "A", true, 0},
        {"^(ab)+$", "ababab", true, 1},
        {"^(ab)+$", "ababa", true, 0},
        {"a.c", "abc", true, 1},
        {"\\.", "abc", true, 0},
        {"[\\]x]", "a]", true, 2},
        {"^(y(es)?)|(no?)$", "YES", true, 1},
        {"^(y(es)?)|(no?)$", "yesno", true, 0},
        {"\u00e9", "\u00c9", true, 0},  // only a..z fold by default
    };
    for (const Case& c : cases)
        EXPECT_EQ(Match(c.expr, c.input, c.ignoreCase), c.want) << c.expr << " on " << c.input;
}

TEST(RegexEngine, ParseErrorsGivePositionAndCode)
{
    struct Case {
        std::string expr;
        int pos;
        TO32RegexError code;
    };
    // Positions count from 1 and name the character that stopped the parser. When the text runs
    // out, the position is one past the end, so "(a" gives 3 and the empty expression gives 1. A
    // '-' outside a class needs a backslash, and a '$' must come last: in "a$b" the error falls on
    // the b.
    const std::vector<Case> cases{
        {"a-b", 2, TO32RegexError::recExtraChars},
        {"()", 2, TO32RegexError::recMetaChar},
        {"(a", 3, TO32RegexError::recNoCloseParen},
        {"(a]", 3, TO32RegexError::recNoCloseParen},
        {"a|", 3, TO32RegexError::recSuddenEnd},
        {"", 1, TO32RegexError::recSuddenEnd},
        {"^", 2, TO32RegexError::recSuddenEnd},
        {"^$", 2, TO32RegexError::recMetaChar},
        {"a\\", 3, TO32RegexError::recSuddenEnd},
        {"*a", 1, TO32RegexError::recMetaChar},
        {"a$b", 3, TO32RegexError::recExtraChars},
        {"[]", 2, TO32RegexError::recMetaChar},
        {"[a-]", 4, TO32RegexError::recMetaChar},
        {"[ab", 4, TO32RegexError::recSuddenEnd},
        {"a**", 3, TO32RegexError::recExtraChars},
    };
    for (const Case& c : cases) {
        TO32RegexEngine engine(c.expr);
        // No case expects -7 or recNone, so a Parse that left either output untouched would show
        // up.
        int pos = -7;
        TO32RegexError code = TO32RegexError::recNone;
        EXPECT_FALSE(engine.Parse(pos, code)) << c.expr;
        EXPECT_EQ(pos, c.pos) << c.expr;
        EXPECT_EQ(code, c.code) << c.expr;
        try {
            // Matching with an invalid expression throws, with the same position that Parse gave,
            // instead of returning 0.
            engine.MatchString("a");
            ADD_FAILURE() << c.expr << ": no exception";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "The regex was invalid at position " + std::to_string(c.pos)) << c.expr;
        }
    }
    TO32RegexEngine good("a(b|c)*");
    int pos = -7;
    // Starting from a wrong position and an error code shows that success resets both.
    TO32RegexError code = TO32RegexError::recMetaChar;
    EXPECT_TRUE(good.Parse(pos, code));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(code, TO32RegexError::recNone);
}

TEST(RegexEngine, AReversedRangeIsTheForwardRange)
{
    for (bool ignoreCase : {true, false}) {
        TO32RegexEngine forward("[c-x]");
        TO32RegexEngine reversed("[x-c]");
        forward.SetIgnoreCase(ignoreCase);
        reversed.SetIgnoreCase(ignoreCase);
        // Compares the two engines character by character rather than against a table. Characters
        // above 0x7F go in as more than one byte of UTF-8.
        for (char16_t c = 1; c < 0x300; ++c) {
            const std::string text = QString(QChar(c)).toStdString();
            ASSERT_EQ(forward.MatchString(text), reversed.MatchString(text)) << int(c);
        }
        // Guards against both engines merely failing alike: "C" lies in c to x only when case is
        // ignored.
        EXPECT_EQ(forward.MatchString("C"), ignoreCase ? 1 : 0);
    }
}

TEST(RegexEngine, ChangingTheExpressionOrCaseRecompiles)
{
    TO32RegexEngine engine("ab");
    EXPECT_EQ(engine.MatchString("xAB"), 2);
    engine.SetIgnoreCase(false);
    EXPECT_EQ(engine.MatchString("xAB"), 0);
    engine.SetRegexString("AB");
    EXPECT_EQ(engine.MatchString("xAB"), 2);
    engine.SetIgnoreCase(true);
    // The function replaces the default folding entirely, so it passes every other character on to
    // DefaultUpcase to keep a to z folding.
    engine.SetUpcase([](char16_t c) { return c == u'\u00e9' ? u'\u00c9' : TO32RegexEngine::DefaultUpcase(c); });
    engine.SetRegexString("\u00e9");
    EXPECT_EQ(engine.MatchString("x\u00c9"), 2);
    // A null function brings the default back, and the accented pair stops matching.
    engine.SetUpcase(nullptr);
    EXPECT_EQ(engine.Upcase(), &TO32RegexEngine::DefaultUpcase);
    EXPECT_EQ(engine.MatchString("x\u00c9"), 0);
}

// Stars over expressions that can match nothing make the no-cost links
// circular; ambiguous alternatives reach the same state twice for one
// character. Neither may blow up the walk or the queue.
TEST(RegexEngine, NestedStarsAndAmbiguousAlternatives)
{
    // Only compiling is checked here: Parse must come to an end despite the circular links.
    for (const std::string expr : {"(a*)*", "((a*)*)*", "(a*|b*)*c"}) {
        TO32RegexEngine engine(expr);
        int pos = 0;
        TO32RegexError code = TO32RegexError::recNone;
        ASSERT_TRUE(engine.Parse(pos, code)) << expr;
    }
    EXPECT_EQ(Match("(a*)*", "aaa"), 1);
    EXPECT_EQ(Match("^((a*)*)*$", "aaaa"), 1);
    EXPECT_EQ(Match("^((a*)*)*$", "aab"), 0);
    // The loop takes "a", "bb" and "a" in turn before the "c"; with "x" at the end, the anchored
    // match fails.
    EXPECT_EQ(Match("^(a*|b*)*c$", "abbac"), 1);
    EXPECT_EQ(Match("^(a*|b*)*c$", "abbax"), 0);

    // Six states: a, join, branch, a, star, end.
    TO32RegexEngine engine("^(a|a)*$");
    // The limit is the number of states, not the length of the text, so 10000 characters may queue
    // no more than a short input. The second match fails only at the final "b", after the long run
    // has been walked.
    const std::string many(10000, 'a');
    EXPECT_EQ(engine.MatchString(many), 1);
    EXPECT_LE(engine.PeakQueueLength(), 6);
    EXPECT_EQ(engine.MatchString(many + "b"), 0);
    EXPECT_LE(engine.PeakQueueLength(), 6);
}

TEST(RegexEngine, ParseLogOfACompiledExpression)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("regex.log").toStdString();
    TO32RegexEngine engine("^a*[^xz-y]|.$");
    engine.SetLogging(true);
    engine.SetLogFile(file);
    int pos = 0;
    TO32RegexError code = TO32RegexError::recNone;
    ASSERT_TRUE(engine.Parse(pos, code));
    // The trace comes first, then the compiled table, where "--" marks slots without a transition.
    // For "aab" the path starts at state 5, takes both letters a in state 0, moves on to the
    // negated class in state 3 with "b", and ends at 7. The letter is shown as A because case is
    // ignored.
    const std::string want =
        "Parsing regex: \"^a*[^xz-y]|.$\"\r\n"
        "parsed start anchor\r\n"
        "parsed char: \"a\"\r\n"
        "zero or more closure\r\n"
        "concatenation\r\n"
        "parsed open square bracket (start of class)\r\n"
        "it is a negated class\r\n"
        "parsed charclass char: \"x\"\r\n"
        "parsed charclass char: \"z\"\r\n"
        "-range to-\r\n"
        "parsed charclass char: \"y\"\r\n"
        "parsed close square bracket (end of class)\r\n"
        "OR (alternation)\r\n"
        "parsed anychar operator \".\"\r\n"
        "parsed end anchor\r\n"
        "\r\n"
        "Transition table dump for \"^a*[^xz-y]|.$\"\r\n"
        "anchored at start of string\r\n"
        "anchored at end of string\r\n"
        "start state:   5\r\n"
        "  0    char:A next: 0 3\r\n"
        "  1        --\r\n"
        "  2        --\r\n"
        "  3 neg class next: 7\r\n"
        "  4        --\r\n"
        "  5  no match next: 0 3 6\r\n"
        "  6  any char next: 7\r\n"
        "  7*******END\r\n";
    EXPECT_EQ(rtl::ReadFileBytes(file), want);
    EXPECT_EQ(engine.MatchString("b"), 1);
    // The class excludes x, so this match comes from the "." alternative. That takes just one
    // character, which is why "aax" fails below.
    EXPECT_EQ(engine.MatchString("x"), 1);
    EXPECT_EQ(engine.MatchString("aab"), 1);
    EXPECT_EQ(engine.MatchString("aax"), 0);
}

TEST(RegexEngine, ParseLogOfAnErrorGoesToParseLogByDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    // No log file is named, so the log lands in the current folder. The test moves to the
    // temporary one to catch it there.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TO32RegexEngine engine("(ab");
    engine.SetLogging(true);
    int pos = 0;
    TO32RegexError code = TO32RegexError::recNone;
    // The result is kept and checked only after the old folder is restored, so no assertion can
    // end the test while the process still sits in the temporary folder.
    const bool parsed = engine.Parse(pos, code);
    const std::string text = rtl::ReadFileBytes(dir.filePath("Parse.log").toStdString());
    QDir::setCurrent(before);
    EXPECT_FALSE(parsed);
    // Position 4 is one past the three characters. The echoed text opens with a quote, so the
    // caret needs four spaces and stands under the closing quote.
    EXPECT_EQ(text,
              "Parsing regex: \"(ab\"\r\n"
              "parsed open paren\r\n"
              "parsed char: \"a\"\r\n"
              "concatenation\r\n"
              "parsed char: \"b\"\r\n"
              "***parse error found at 4\r\n"
              "-->missing close paren\r\n"
              "\"(ab\"\r\n"
              "    ^\r\n");
}

}  // namespace
}  // namespace vxl
