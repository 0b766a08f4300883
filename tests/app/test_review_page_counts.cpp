// The Review page's record count follows the data source of the table
// shown: a refresh of that table (the navigator's) shows its new count,
// whether the table belongs to the SQL module or to the AAVSO module, and
// after the page has gone from one to the other and back.
#include "tests/app/review_page_rig.h"

namespace vxl {
namespace {

using testing::ReviewPageRig;

class ReviewPageCount : public ReviewPageRig {};

TEST_F(ReviewPageCount, ARefreshOfTheTableShownShowsItsNewCount)
{
    const struct {
        const char* database;
        const char* table;
        const char* file;
        const char* insert;  // one more row
        int before;
    } cases[] = {
        {"aavso", "aavso_header", "aavso.sdb", "INSERT INTO aavso_header (ID, VarStarName) VALUES (12, 'U Gem')", 2},
        {"settings", "transforms", "settings.sdb", "INSERT INTO transforms (Name) VALUES ('B')", 3},
        {"aavso", "aavso_header", "aavso.sdb", "INSERT INTO aavso_header (ID, VarStarName) VALUES (13, 'Z Cam')", 3},
        {"settings", "transforms", "settings.sdb", "INSERT INTO transforms (Name) VALUES ('U')", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        Show(c.database, c.table);
        ASSERT_EQ(page->lblRecords->Caption(), "Records: " + std::to_string(c.before));
        Exec(c.file, c.insert);
        page->GenericTable().Refresh();
        EXPECT_EQ(page->lblRecords->Caption(), "Records: " + std::to_string(c.before + 1));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
}  // namespace vxl
