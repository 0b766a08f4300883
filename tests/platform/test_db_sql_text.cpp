// SQL text helpers: a value never changes a statement, whether it goes into
// built SQL text through the escaping helpers or through a bound parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/db/sqlite_util.h"

namespace vxl::db {
namespace {

// Checks that values reach SQL unchanged, whether written into the text or bound as parameters.
// The quoting helpers are compared with expected literals, and numbers also make a round trip
// through SQLite. The kHostile texts are then stored in two ways, in built statements and through
// one reused insert, and must read back exactly. The last test covers the scan for parameter
// markers, which must not take quoted or commented text for one.
TEST(DbSqlText, Quoting) {
    struct Case {
        const char* text;
        const char* dq;
        const char* sq;
        const char* bq;
    } cases[] = {
        {"", "\"\"", "''", "``"},
        {"plain", "\"plain\"", "'plain'", "`plain`"},
        {"O'Brien", "\"O'Brien\"", "'O''Brien'", "`O'Brien`"},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "'say \"hi\"'", "`say \"hi\"`"},
        {"a`b", "\"a`b\"", "'a`b'", "`a``b`"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuotedSQLText(c.text), c.dq) << c.text;
        EXPECT_EQ(QuotedSQLStr(c.text), c.sq) << c.text;
        EXPECT_EQ(QuotedSQLName(c.text), c.bq) << c.text;
    }
}

TEST(DbSqlText, NumbersAreFiniteAndExact) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    for (double v : {0.0, 3.0, -2.5, 0.1, 2451545.1234567, 1e20, -4.9e-300, 1.0 / 3.0}) {
        const std::string lit = SQLNumber(v);
        // SQLite parses the literal itself. A 3.0 written as "3" would come back as an integer,
        // and IfFloat would then give null.
        const TValue back = cn.ExecSQLScalar("SELECT " + lit);
        ASSERT_NE(back.IfFloat(), nullptr) << lit;  // stays a real, also for whole values
        EXPECT_EQ(*back.IfFloat(), v) << lit;
    }
    EXPECT_EQ(SQLNumber(3.0), "3.0");
    // The lowest 64-bit value is computed because 9223372036854775808 does not fit a long long
    // before the minus sign applies.
    EXPECT_EQ(SQLInteger(-9223372036854775807LL - 1), "-9223372036854775808");
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(SQLNumber(bad), EDatabaseError);
        EXPECT_THROW(RequireFinite(bad, "Mag"), EDatabaseError);
    }
    EXPECT_EQ(RequireFinite(1.5, "Mag"), 1.5);
}

// Texts that would break or change a statement built by joining texts.
const char* const kHostile[] = {
    "O'Brien",
    "say \"hi\"",
    "a;b",
    "x -- not a comment",
    "ID",
    "SessName",
    "'; DROP TABLE phsess; --",
    "\"); DELETE FROM phsess; --",
    "`ID`",
    "12:30:00 :ID ?",
    "line\nbreak\r\n",
    "",
    "Ångström € 東京",
};

TEST(DbSqlText, HostileTextsStoredExactlyThroughBuiltSQL) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    cn.ExecSQL("CREATE TABLE phsess (ID INTEGER PRIMARY KEY, SessName TEXT)");
    int id = 0;
    for (const char* text : kHostile) {
        ++id;
        // As the importers build their rows: texts in double quotes.
        TQuery q(&cn);
        q.SQL().Add("INSERT OR REPLACE into `phsess` (`ID`,`SessName`) VALUES ");
        // Inside VALUES no column is in scope, so SQLite reads "ID" in double quotes as text. In
        // the WHERE below it would mean the column, hence the single quotes there.
        q.SQL().Add("(" + SQLInteger(id) + "," + QuotedSQLText(text) + ");");
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1) << text;
        // Looked up by a text compared with a column: the single-quote form.
        EXPECT_EQ(cn.ExecSQLScalar("SELECT ID FROM phsess WHERE SessName = " + QuotedSQLStr(text)).AsInteger(), id)
            << text;
    }
    // A matching count shows that none of the texts ran as a statement that drops the table or
    // deletes rows.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM phsess").AsInteger(), id);
    id = 0;
    for (const char* text : kHostile) {
        ++id;
        const TValue back = cn.ExecSQLScalar("SELECT SessName FROM phsess WHERE ID = ?", {id});
        // IfText gives null for a value that is not text, so the test must stop here before the
        // pointer is used.
        ASSERT_NE(back.IfText(), nullptr) << text;
        EXPECT_EQ(*back.IfText(), text);
    }
}

TEST(DbSqlText, HostileTextsStoredExactlyThroughParameters) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    cn.ExecSQL("CREATE TABLE phsess (ID INTEGER PRIMARY KEY, SessName TEXT)");
    TQuery ins(&cn);
    ins.SQL().SetText("INSERT INTO phsess (ID, SessName) VALUES (:ID, :SessName)");
    int id = 0;
    // One query object serves all the texts, so each run must replace both values of the run
    // before.
    for (const char* text : kHostile) {
        ins.ParamByName("id").SetAsInteger(++id);
        ins.ParamByName("SessName").SetAsString(text);
        ins.ExecSQL();
    }
    TQuery sel(&cn);
    sel.SQL().Add("SELECT SessName FROM phsess");
    sel.SQL().Add("ORDER BY ID");
    sel.Open();
    for (const char* text : kHostile) {
        // Stops the test if rows are missing, since Next on the last record stays there and would
        // repeat it.
        ASSERT_FALSE(sel.Eof());
        EXPECT_EQ(sel.FieldByName("sessname").AsString(), text);
        sel.Next();
    }
    EXPECT_TRUE(sel.Eof());
}

TEST(DbSqlText, ParameterScanSkipsQuotesAndComments) {
    struct Case {
        const char* sql;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT * FROM t WHERE a = :A AND b = :b2 OR c = :a", {"A", "b2"}},
        {"INSERT INTO t VALUES (?, ?, :x)", {"", "", "x"}},
        {"SELECT ':no', \":no\", `:no`, [:no] -- :no\n /* :no */ FROM t WHERE x = @yes", {"yes"}},
        {"SELECT 'it''s :no' , :yes", {"yes"}},
        {"SELECT \"12:30:00\"", {}},
    };
    // A repeated name is listed once in its first spelling, so :A, :b2, :a give A and b2. Each ?
    // adds an empty name, and @yes counts like :yes. The doubled quote in 'it''s :no' does not end
    // the string, so its :no is skipped.
    for (const Case& c : cases) EXPECT_EQ(detail::ScanParamNames(c.sql), c.names) << c.sql;
}

}  // namespace
}  // namespace vxl::db
