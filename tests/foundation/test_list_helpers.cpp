/*
 * Checks FillListFromQuery against a small in-memory table, looking at the returned index, the
 * filled items and the state the query is left in. The last test covers CheckedCount, through a
 * check list without a window, and the toggle state conversions.
 */
#include "foundation/list_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/message_dialogs.h"
#include "platform/db/connection.h"

namespace vxl {
namespace {

// Each test gets a new database. Rows one and three are the same name only when blanks and letter
// case are ignored.
class ListHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cn.SetDatabase(":memory:");
        cn.SetOpenMode(db::TOpenMode::omCreate);
        cn.Open();
        cn.ExecBatch(
            "CREATE TABLE cats (Catalog TEXT, Note TEXT);"
            "INSERT INTO cats VALUES (' ATLAS2 ', 'tiles');"
            "INSERT INTO cats VALUES ('APASS', 'area index');"
            "INSERT INTO cats VALUES ('atlas2', 'again');");
    }
    db::TConnection cn;
};

TEST_F(ListHelpersTest, FillsTrimmedItemsAndFindsTheLastMatch)
{
    db::TQuery q(&cn);
    q.SQL().Add("select * from cats order by rowid");
    rtl::TStringList items;
    items.Add("stale");
    // The trimmed key matches rows 0 and 2, and the later one wins. "stale" is gone because the
    // list is emptied first. The closing false keeps the SQL text; true in the next test clears
    // it.
    EXPECT_EQ(FillListFromQuery(q, "Catalog", "", 0, 0, " Atlas2", items, false), 2);
    EXPECT_EQ(items.Text(), "ATLAS2\nAPASS\natlas2\n");
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.SQL().Count(), 1);
}

TEST_F(ListHelpersTest, SecondFieldIsPaddedAfterTheFirst)
{
    db::TQuery q(&cn);
    q.SQL().Add("select * from cats order by rowid");
    rtl::TStringList items;
    // 8 is the width of the first field and 2 the gap: "APASS" gets three blanks to reach 8 and
    // two more before the note.
    EXPECT_EQ(FillListFromQuery(q, "Catalog", "Note", 8, 2, "none", items, true), -1);
    EXPECT_EQ(items[1], "APASS     area index");
    EXPECT_EQ(q.SQL().Count(), 0);
}

TEST_F(ListHelpersTest, FailureIsShownAndTheIndexSoFarReturned)
{
    std::vector<std::string> shown;
    // While in scope, the handler answers in place of a message box, so nothing waits for a user.
    TScopedMessageDlgHandler seam([&](const TMessageRequest& r) {
        shown.push_back(r.Msg);
        return TMessageReply{};
    });
    db::TQuery q(&cn);
    q.SQL().Add("select Catalog from cats order by rowid");
    rtl::TStringList items;
    // The second field does not exist: the first row fails after its match.
    EXPECT_EQ(FillListFromQuery(q, "Catalog", "Missing", 8, 1, "ATLAS2", items, false), 0);
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 can match only at the start, so the text after the '\r' is left open.
    EXPECT_EQ(shown[0].rfind("Error getting list\r", 0), 0u);
    EXPECT_FALSE(q.Active());
}

// Offers just the two calls CheckedCount is given to work with. Items() points into ticks, so its
// result must not outlive the list.
struct FakeCheckList {
    std::vector<bool> ticks;
    struct ItemsT {
        const std::vector<bool>* t;
        int Count() const { return int(t->size()); }
    };
    ItemsT Items() const { return ItemsT{&ticks}; }
    bool Selected(int i) const { return ticks.at(std::size_t(i)); }
};

TEST(ListHelpers, CheckedCountAndToggleStates)
{
    // An empty list and a list with no ticks both give -1, not 0.
    EXPECT_EQ(CheckedCount(FakeCheckList{{}}), -1);
    EXPECT_EQ(CheckedCount(FakeCheckList{{false, false}}), -1);
    EXPECT_EQ(CheckedCount(FakeCheckList{{true, false, true}}), 2);
    EXPECT_EQ(BoolToToggleState(true), TToggleSwitchState::tssOn);
    EXPECT_EQ(BoolToToggleState(false), TToggleSwitchState::tssOff);
    EXPECT_TRUE(ToggleStateToBool(TToggleSwitchState::tssOn));
    EXPECT_FALSE(ToggleStateToBool(TToggleSwitchState::tssOff));
}

}  // namespace
}  // namespace vxl
