// Tables larger than one block of row positions (1024 rows): every position
// holds the row SQLite's own ORDER BY puts there, whichever way the table gets
// there (from the top, from the end, jumping into the middle, walking back),
// in ascending, descending and collated orders with NULLs and ties, within
// ranges; and the positions stay right when posts and deletes change the table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include <string>
#include <vector>

#include "platform/db/table.h"

namespace vxl::db {
namespace {

constexpr int kRows = 3000;  // blocks of 1024, 1024 and 952 rows

class DbTableBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        cn.SetDatabase(":memory:");
        cn.Open();
        cn.ExecBatch(
            "CREATE TABLE stars (Grp INTEGER, Mag REAL, Name TEXT);"
            "CREATE INDEX ByMagDesc ON stars (Mag DESC, Name);"
            "CREATE INDEX ByName ON stars (Name COLLATE NOCASE);"
            "CREATE INDEX ByGrpMag ON stars (Grp, Mag DESC);");
        // Rows inserted in an order unrelated to any index; magnitudes with
        // NULLs and many ties, names differing only in case.
        cn.StartTransaction();
        for (int i = 0; i < kRows; ++i) {
            const int k = (i * 1237) % kRows;
            const TValue mag = k % 13 == 0 ? TValue() : TValue(double((k * 37) % 101) / 10.0);
            std::string name = "star" + std::to_string(k % 400);
            if (k % 3 == 1) name[0] = 'S';
            if (k % 3 == 2) name = "STAR" + name.substr(4);
            cn.ExecSQL("INSERT INTO stars VALUES (?, ?, ?)", {TValue(k % 7), mag, TValue(name)});
        }
        cn.Commit();
    }

    // Rowids in the order SQLite gives them, with a column's text by rowid.
    std::vector<std::int64_t> Reference(const std::string& where, const std::string& orderBy) {
        std::vector<std::int64_t> ids;
        const std::string sql = "SELECT rowid, Name FROM stars" + where + " ORDER BY " + orderBy;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(cn.Handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(st, 0));
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            names[ids.back()] = text ? text : "";
        }
        sqlite3_finalize(st);
        return ids;
    }

    static std::vector<std::int64_t> WalkForward(TTable& t) {
        std::vector<std::int64_t> ids;
        for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.GetBookmark());
        return ids;
    }

    TConnection cn;
    std::map<std::int64_t, std::string> names;
};

struct OrderCase {
    const char* what;
    const char* indexName;
    const char* indexFieldNames;
    std::vector<TValue> low, high;  // a range when either is given
    std::string where, orderBy;     // the same rows and order in SQL
};

const OrderCase kOrders[] = {
    {"rowid order", "", "", {}, {}, "", "rowid"},
    {"ascending, NULLs and ties", "", "Mag", {}, {}, "", "Mag, rowid"},
    {"descending, NULLs last", "ByMagDesc", "", {}, {}, "", "Mag DESC, Name, rowid"},
    {"collated", "ByName", "", {}, {}, "", "Name COLLATE NOCASE, rowid"},
    {"range on the first of two columns", "ByGrpMag", "", {1}, {5}, " WHERE Grp BETWEEN 1 AND 5",
     "Grp, Mag DESC, rowid"},
    {"range on both columns", "ByGrpMag", "", {0, 5.0}, {6, 2.0}, " WHERE (Grp, Mag) >= (0, 5.0) AND (Grp, Mag) <= (6, 2.0)",
     "Grp, Mag DESC, rowid"},
    {"collated range", "ByName", "", {"star1"}, {"STAR4"},
     " WHERE Name COLLATE NOCASE BETWEEN 'star1' AND 'STAR4'", "Name COLLATE NOCASE, rowid"},
};

TEST_F(DbTableBlocks, EveryPositionHoldsItsRowHoweverItIsReached) {
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(c.what);
        const std::vector<std::int64_t> ref = Reference(c.where, c.orderBy);
        const int n = int(ref.size());
        ASSERT_GT(n, 2048);  // three blocks
        auto open = [&](TTable& t) {
            t.SetConnection(&cn);
            t.SetTableName("stars");
            if (*c.indexName) t.SetIndexName(c.indexName);
            if (*c.indexFieldNames) t.SetIndexFieldNames(c.indexFieldNames);
            t.Open();
            if (!c.low.empty() || !c.high.empty()) t.SetRange(c.low, c.high);
            EXPECT_EQ(t.RecordCount(), n);
        };

        TTable forward;
        open(forward);
        EXPECT_EQ(WalkForward(forward), ref);

        TTable backward;  // from the last row back to the first
        open(backward);
        std::vector<std::int64_t> ids;
        for (backward.Last(); !backward.Bof(); backward.Prior()) ids.push_back(backward.GetBookmark());
        std::reverse(ids.begin(), ids.end());
        EXPECT_EQ(ids, ref);

        TTable jumps;  // into the middle, across block edges, both ways
        open(jumps);
        for (int recNo : {1024, 1025, 1023, n, 1, 1500, 1499, std::min(2500, n), 2049, 2048, n - 1, 1024}) {
            jumps.SetRecNo(recNo);
            EXPECT_EQ(jumps.GetBookmark(), ref[std::size_t(recNo - 1)]) << recNo;
            EXPECT_EQ(jumps.RecordAt(recNo).at(2).AsString(), names[ref[std::size_t(recNo - 1)]]) << recNo;
        }

        TTable bookmarks;  // rows of blocks not read yet
        open(bookmarks);
        for (int recNo : {n, 1025, 1024, 2049, 1}) {
            bookmarks.GotoBookmark(ref[std::size_t(recNo - 1)]);
            EXPECT_EQ(bookmarks.RecNo(), recNo);
        }
        for (std::int64_t rowid = 1; rowid <= kRows; ++rowid)
            if (std::find(ref.begin(), ref.end(), rowid) == ref.end()) {
                EXPECT_FALSE(bookmarks.BookmarkValid(rowid)) << rowid;  // outside the range
                break;
            }

        // Locate walks from the current row in both directions.
        std::vector<int> expected;
        for (int p = 0; p < n; ++p) {
            std::string name = names[ref[std::size_t(p)]];
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            if (name.find("tar39") != std::string::npos) expected.push_back(p + 1);
        }
        const TLocateCondition cond{"Name", TLocateOperator::loContains, TValue("TAR39"), true};
        std::vector<int> found;
        // Bounded: a search that finds the row it starts from would never end.
        for (jumps.First(); int(found.size()) <= n && jumps.Locate(cond, found.empty() ? TLocateFrom::lfTop
                                                                                         : TLocateFrom::lfForward);)
            found.push_back(jumps.RecNo());
        EXPECT_EQ(found, expected);
        found.clear();
        for (jumps.Last(); int(found.size()) <= n && jumps.Locate(cond, TLocateFrom::lfBackward);)
            found.push_back(jumps.RecNo());
        std::reverse(found.begin(), found.end());
        if (!expected.empty() && expected.back() == n) expected.pop_back();  // the last row itself is not tried
        EXPECT_EQ(found, expected);
    }
}

// Posts and deletes through the table: the changed row is found where the
// order now puts it, and every other position follows.
TEST_F(DbTableBlocks, PostsAndDeletesKeepThePositionsRight) {
    enum class Op { Edit, Append, Delete };
    struct Step {
        const char* what;
        Op op;
        int recNo;  // the row edited or deleted; 0: the last
        std::vector<std::pair<const char*, TValue>> values;
        int expectRecNo;  // after the step; 0: where the order puts the posted row
    };
    const Step steps[] = {
        {"key raised to the top", Op::Edit, 1025, {{"Mag", 99.0}}, 0},
        {"key lowered to the end", Op::Edit, 1, {{"Mag", TValue()}, {"Name", "zzz"}}, 0},
        {"key moved inside the middle block", Op::Edit, 1500, {{"Mag", 5.0}}, 0},
        {"new row in the middle", Op::Append, 0, {{"Mag", 5.0}, {"Name", "new"}}, 0},
        {"new row last", Op::Append, 0, {{"Name", "zzzz"}}, 0},
        {"first row of the second block", Op::Delete, 1025, {}, 1025},
        {"last row of the first block", Op::Delete, 1024, {}, 1024},
        {"last row", Op::Delete, 0, {}, -1},
        {"first row", Op::Delete, 1, {}, 1},
    };
    TTable t(&cn);
    t.SetTableName("stars");
    t.SetIndexName("ByMagDesc");
    t.Open();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = t.RecordCount();
        t.SetRecNo(s.recNo ? s.recNo : before);
        const std::int64_t touched = s.op == Op::Append ? 0 : t.GetBookmark();
        if (s.op == Op::Delete) {
            t.Delete();
        } else {
            s.op == Op::Edit ? t.Edit() : t.Append();
            for (const auto& [field, value] : s.values) t.FieldByName(field).SetValue(value);
            t.Post();
        }
        const std::vector<std::int64_t> ref = Reference("", "Mag DESC, Name, rowid");
        ASSERT_EQ(t.RecordCount(), int(ref.size()));
        EXPECT_EQ(t.RecordCount(), before + (s.op == Op::Append) - (s.op == Op::Delete));
        if (s.op == Op::Delete) {
            EXPECT_EQ(std::count(ref.begin(), ref.end(), touched), 0);
            EXPECT_EQ(t.RecNo(), s.expectRecNo < 0 ? int(ref.size()) : s.expectRecNo);
        } else {
            const std::int64_t posted = t.GetBookmark();
            if (s.op == Op::Edit) {
                EXPECT_EQ(posted, touched);
            }
            EXPECT_EQ(t.RecNo(), int(std::find(ref.begin(), ref.end(), posted) - ref.begin()) + 1);
        }
        EXPECT_EQ(t.GetBookmark(), ref.at(std::size_t(t.RecNo() - 1)));
        EXPECT_EQ(WalkForward(t), ref);
    }
}

// A post that takes the row out of the range: the row leaves the table and
// the table stays at the position it was on.
TEST_F(DbTableBlocks, PostOutOfTheRangeLeavesTheRow) {
    TTable t(&cn);
    t.SetTableName("stars");
    t.SetIndexName("ByGrpMag");
    t.Open();
    t.SetRange({1}, {5});
    const int n = t.RecordCount();
    t.SetRecNo(1500);
    const std::int64_t moved = t.GetBookmark();
    t.Edit();
    t.FieldByName("Grp").SetAsInteger(6);
    t.Post();
    EXPECT_EQ(t.RecordCount(), n - 1);
    EXPECT_EQ(t.RecNo(), 1500);
    EXPECT_FALSE(t.BookmarkValid(moved));
    EXPECT_EQ(WalkForward(t), Reference(" WHERE Grp BETWEEN 1 AND 5", "Grp, Mag DESC, rowid"));
}

// Rows deleted by another statement: until a refresh the count stays, the
// last row is the table's real last row, positions the table no longer has
// read as empty records; Refresh counts again.
TEST_F(DbTableBlocks, RowsDeletedElsewhereShowAfterRefresh) {
    TTable t(&cn);
    t.SetTableName("stars");
    t.SetIndexFieldNames("Mag");
    t.Open();
    cn.ExecSQL("DELETE FROM stars WHERE rowid > 1500");
    const std::vector<std::int64_t> ref = Reference("", "Mag, rowid");
    EXPECT_EQ(t.RecordCount(), kRows);
    t.Last();
    EXPECT_EQ(t.GetBookmark(), ref.back());
    t.SetRecNo(1025);  // counted from the end: 1500 rows lie before the real last row's block
    EXPECT_EQ(t.GetBookmark(), 0);
    EXPECT_TRUE(t.FieldByName("Name").IsNull());
    t.SetRecNo(kRows - 1500 + 1);  // the real first row, seen from the end
    EXPECT_EQ(t.GetBookmark(), ref.front());
    t.Refresh();  // stays on the row
    EXPECT_EQ(t.RecordCount(), int(ref.size()));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.GetBookmark(), ref.front());
    EXPECT_EQ(WalkForward(t), ref);
}

}  // namespace
}  // namespace vxl::db
