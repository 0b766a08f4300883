// Locating a row of a table by a condition with a bound value: from the top,
// forward and backward from the current row, in the table's order and
// within its range.
#include <gtest/gtest.h>

#include <optional>

#include "platform/db/table.h"

namespace vxl::db {
namespace {

// The connection is declared before the table, so the table is destroyed first.
class DbTableLocate : public ::testing::Test {
protected:
    void SetUp() override {
        cn.SetDatabase(":memory:");
        cn.Open();
        cn.ExecBatch(
            "CREATE TABLE stars (ID INTEGER, Name TEXT, ObsDate REAL);"
            "CREATE INDEX StarName ON stars (Name);"
            "CREATE INDEX StarDate ON stars (ObsDate DESC);"
            "INSERT INTO stars VALUES (1, 'Pallas', 45300), (2, 'alpha', 45292), (3, 'O''Brien', 45310),"
            "  (4, '100% pure', 45200), (5, 'a_b', 45250), (6, 'axb', 45290), (7, 'Vesta', 45292.5),"
            "  (8, 'Calypso', 45400);");
        t.SetConnection(&cn);
        t.SetTableName("stars");
        // Names compare byte by byte, digits before capitals and capitals before small letters, so
        // a_b, alpha and axb come after Vesta.
        t.SetIndexName("StarName");
        t.Open();
        // Name order: 100% pure, Calypso, O'Brien, Pallas, Vesta, a_b, alpha, axb
    }

    std::string Current() { return t.FieldByName("Name").AsString(); }
    void GoTo(const std::string& name) {
        // Walks from the top until the name matches. If the name is missing, the loop ends at Eof
        // on the last row and the assertion fails.
        for (t.First(); !t.Eof() && Current() != name; t.Next()) {}
        ASSERT_EQ(Current(), name);
    }

    TConnection cn;
    TTable t;
};

TEST_F(DbTableLocate, FindsTheFirstRowMeetingTheConditionFromWhereItStarts) {
    using Op = TLocateOperator;
    using From = TLocateFrom;
    struct Case {
        const char* start;  // current row before the search
        // The last value of the condition tells whether case is ignored: with true, AL finds
        // Calypso; with false, it finds nothing.
        TLocateCondition condition;
        // lfTop ignores the current row, while the other two start beside it and leave it out:
        // forward from Calypso, itself a match for al, gives Pallas.
        From from;
        std::optional<std::string> found;  // nullopt: not found, the row stays
    };
    // Rows are tried in name order, also for dates: from the top, 45292 or later first fits
    // Calypso with 45400, not the earliest such date. Backward from axb, alpha fits with exactly
    // 45292. In the number field the text 7 equals 7, while abc equals nothing.
    const Case cases[] = {
        {"axb", {"Name", Op::loContains, TValue("AL"), true}, From::lfTop, "Calypso"},
        {"Calypso", {"Name", Op::loContains, TValue("al"), true}, From::lfForward, "Pallas"},
        {"Pallas", {"Name", Op::loContains, TValue("al"), true}, From::lfForward, "alpha"},
        {"alpha", {"Name", Op::loContains, TValue("al"), true}, From::lfBackward, "Pallas"},
        {"axb", {"Name", Op::loContains, TValue("al"), true}, From::lfForward, std::nullopt},
        {"100% pure", {"Name", Op::loContains, TValue("al"), true}, From::lfBackward, std::nullopt},
        {"axb", {"Name", Op::loContains, TValue("AL"), false}, From::lfTop, std::nullopt},
        {"axb", {"Name", Op::loContains, TValue("al"), false}, From::lfTop, "Calypso"},
        // Wildcards and quotes are characters like any other.
        {"axb", {"Name", Op::loContains, TValue("_"), true}, From::lfTop, "a_b"},
        {"axb", {"Name", Op::loContains, TValue("%"), true}, From::lfTop, "100% pure"},
        {"axb", {"Name", Op::loContains, TValue("o'b"), true}, From::lfTop, "O'Brien"},
        {"axb", {"Name", Op::loContains, TValue("a\\"), true}, From::lfTop, std::nullopt},
        // Numbers: a number, a text holding one, letters against a number field.
        {"axb", {"ID", Op::loEqual, TValue(7), true}, From::lfTop, "Vesta"},
        {"axb", {"ID", Op::loEqual, TValue("7"), true}, From::lfTop, "Vesta"},
        {"Vesta", {"ID", Op::loEqual, TValue("abc"), true}, From::lfTop, std::nullopt},
        {"Vesta", {"ID", Op::loEqual, TValue("1; DROP TABLE stars"), true}, From::lfTop, std::nullopt},
        {"axb", {"Name", Op::loEqual, TValue("ALPHA"), true}, From::lfTop, "alpha"},
        {"axb", {"Name", Op::loEqual, TValue("ALPHA"), false}, From::lfTop, std::nullopt},
        // Dates: the first row on or after the day, in the table's order.
        {"axb", {"ObsDate", Op::loGreaterOrEqual, TValue(45292.0), true}, From::lfTop, "Calypso"},
        {"Calypso", {"ObsDate", Op::loGreaterOrEqual, TValue(45292.0), true}, From::lfForward, "O'Brien"},
        {"axb", {"ObsDate", Op::loGreaterOrEqual, TValue(45292.0), true}, From::lfBackward, "alpha"},
        {"axb", {"ObsDate", Op::loGreaterOrEqual, TValue(50000.0), true}, From::lfTop, std::nullopt},
    };
    for (const Case& c : cases) {
        GoTo(c.start);
        const bool found = t.Locate(c.condition, c.from);
        EXPECT_EQ(found, c.found.has_value()) << c.start << " / " << c.condition.Value.AsString();
        // For a miss value_or gives the start row, so one check covers both the row found and the
        // rule that a failed search does not move.
        EXPECT_EQ(Current(), c.found.value_or(c.start)) << c.start << " / " << c.condition.Value.AsString();
    }
    // All eight rows are still there after a search value containing DROP TABLE: it was compared
    // as a value and not run.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM stars").AsInteger(), 8);
}

TEST_F(DbTableLocate, FollowsTheOrderAndStaysWithinTheRange) {
    const TLocateCondition hasA{"Name", TLocateOperator::loContains, TValue("a"), true};
    // Newest first: Calypso (45400) before O'Brien, Pallas, ...
    t.SetIndexName("StarDate");
    ASSERT_TRUE(t.Locate(hasA, TLocateFrom::lfTop));
    EXPECT_EQ(Current(), "Calypso");
    // The newest dates are 45400, 45310 and 45300. O'Brien, the second, has no a in the name, so
    // the search passes over it to Pallas.
    ASSERT_TRUE(t.Locate(hasA, TLocateFrom::lfForward));
    EXPECT_EQ(Current(), "Pallas");

    t.SetIndexName("StarName");
    // By bytes, C to Pz holds Calypso, O'Brien and Pallas. Vesta also has an a but lies past the
    // upper end, so the last search fails and stays on Pallas.
    t.SetRange({TValue("C")}, {TValue("Pz")});
    ASSERT_TRUE(t.Locate(hasA, TLocateFrom::lfTop));
    EXPECT_EQ(Current(), "Calypso");
    ASSERT_TRUE(t.Locate(hasA, TLocateFrom::lfForward));
    EXPECT_EQ(Current(), "Pallas");
    EXPECT_FALSE(t.Locate(hasA, TLocateFrom::lfForward));  // "a_b", "alpha" lie outside
    EXPECT_EQ(Current(), "Pallas");
}

TEST_F(DbTableLocate, PostsAPendingEditAndRefusesAnUnknownField) {
    GoTo("Vesta");
    t.Edit();
    t.FieldByName("Name").SetAsString("Zeta");
    // The edit is posted before the search, so the row is found under its new name, which differs
    // from zeta only in case.
    ASSERT_TRUE(t.Locate({"Name", TLocateOperator::loEqual, TValue("zeta"), true}, TLocateFrom::lfTop));
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Name FROM stars WHERE ID = 7").AsString(), "Zeta");

    // An unknown field is an error and not a plain miss, and so is a search on a closed table.
    EXPECT_THROW(t.Locate({"Nope", TLocateOperator::loEqual, TValue(1), true}, TLocateFrom::lfTop), EDatabaseError);
    t.Close();
    EXPECT_THROW(t.Locate({"Name", TLocateOperator::loEqual, TValue(1), true}, TLocateFrom::lfTop), EDatabaseError);
}

}  // namespace
}  // namespace vxl::db
