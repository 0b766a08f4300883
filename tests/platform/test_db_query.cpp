// Queries: SQL text as lines, parameters, result sets, statements run as a
// batch, blobs; and the value conversions fields and parameters share.
#include <gtest/gtest.h>

#include "platform/db/query.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/db_test_support.h"

namespace vxl::db {
namespace {

// Runs queries against a small SQLite table, covering result sets, parameter binding, statement
// batches and blobs, and then checks the value conversions behind them. The fixture gives a test
// its own in-memory database with three phobs rows, and the test's queries share that open
// connection. A TQuery takes its text through SQL() and offers the parameters found in it; then
// Open fetches rows or ExecSQL runs the statements. What a run wrote to the table is read back
// through a separate query or ExecSQLScalar.
class DbQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // An in-memory SQLite database lives only as long as its connection, so the connection
        // must stay open for the whole test.
        cn.SetDatabase(":memory:");
        cn.Open();
        // The three Note values are a text, a null and an empty text, so the tests can tell null
        // from empty.
        cn.ExecBatch(
            "CREATE TABLE phobs (ID INTEGER, ObsID INTEGER, JD REAL, ObjMag REAL, UseObs BOOLEAN, Note TEXT, Img BLOB);"
            "INSERT INTO phobs VALUES (1, 10, 2460000.5, 14.25, 1, 'first', NULL);"
            "INSERT INTO phobs VALUES (1, 11, 2460000.75, 14.5, 0, NULL, NULL);"
            "INSERT INTO phobs VALUES (2, 12, 2460001.5, 13.0, 1, '', NULL);");
    }
    TConnection cn;
};

TEST_F(DbQuery, ResultSetNavigationAndFields) {
    TQuery q(&cn);
    q.SQL().Add("select ID, ObsID, JD, ObjMag, UseObs, Note, JD * 2 AS Twice");
    q.SQL().Add("from phobs order by ObsID");
    EXPECT_EQ(q.SQL().Text(), "select ID, ObsID, JD, ObjMag, UseObs, Note, JD * 2 AS Twice\nfrom phobs order by ObsID");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    ASSERT_EQ(q.FieldCount(), 7);
    EXPECT_EQ(q.Fields(1).FieldName(), "ObsID");
    EXPECT_EQ(q.Fields(0).DataType(), TFieldType::ftInteger);
    EXPECT_EQ(q.Fields(2).DataType(), TFieldType::ftFloat);
    // SQLite stores the flag as a plain integer, so the boolean type can only come from the
    // column's declared type.
    EXPECT_EQ(q.Fields(4).DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(q.Fields(5).DataType(), TFieldType::ftString);
    EXPECT_EQ(q.Fields(6).DataType(), TFieldType::ftUnknown);  // an expression
    EXPECT_TRUE(q.Bof());

    std::vector<std::int64_t> obsIds;
    for (; !q.Eof(); q.Next()) obsIds.push_back(q.FieldByName("obsid").AsInteger());
    EXPECT_EQ(obsIds, (std::vector<std::int64_t>{10, 11, 12}));
    EXPECT_EQ(q.RecNo(), 3);  // Next on the last record stays there

    q.First();
    EXPECT_EQ(q.FieldByName("Note").AsString(), "first");
    EXPECT_DOUBLE_EQ(q.FieldByName("JD").AsFloat(), 2460000.5);
    EXPECT_EQ(q.FieldByName("JD").AsString(), "2460000.5");
    EXPECT_TRUE(q.FieldByName("UseObs").AsBoolean());
    q.Next();
    EXPECT_TRUE(q.FieldByName("Note").IsNull());
    // A null reads as an empty string, so AsString cannot tell it from the stored '' of row 12;
    // only IsNull can.
    EXPECT_EQ(q.FieldByName("Note").AsString(), "");
    EXPECT_FALSE(q.FieldByName("UseObs").AsBoolean());
    EXPECT_THROW(q.FieldByName("NoSuchField"), EDatabaseError);
    EXPECT_THROW(q.Edit(), EDatabaseError);  // results are read-only
    q.Close();
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(DbQuery, EmptyResultIsBofAndEof) {
    TQuery q(&cn);
    q.SQL().Add("select ObsID as ObsMax from phobs where ID = 99 order by ObsID DESC LIMIT 1");
    q.Open();
    EXPECT_TRUE(q.Bof());
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.RecNo(), 0);
    // The columns are known even without a row, so the lookup succeeds and the field reads as null
    // instead of throwing.
    EXPECT_TRUE(q.FieldByName("ObsMax").IsNull());
}

TEST_F(DbQuery, ParametersByNameAndPosition) {
    TQuery q(&cn);
    q.SQL().SetText("select count(*) AS N from phobs\r\nwhere ID = :id and ObsID >= ? and ObsID <= :ID + ?");
    // Names ignore case, so :id and :ID share one parameter, while each ? gets its own. Positions
    // follow first appearance in the text.
    ASSERT_EQ(q.ParamCount(), 3);  // id, ?, ?
    EXPECT_EQ(q.Params(0).Name(), "id");
    q.ParamByName("ID").SetAsInteger(1);
    q.Params(1).SetAsInteger(11);
    EXPECT_THROW(q.Open(), EDatabaseError);  // the last '?' has no value
    // SQLite turns the text into a number for the addition, so the upper bound is 1 + '10' = 11.
    // With ObsID >= 11 as the lower bound, only row 11 matches.
    q.Params(2).SetAsString("10");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
    EXPECT_THROW(q.ParamByName("nope"), EDatabaseError);

    // A new text makes new parameters.
    q.SQL().Clear();
    q.SQL().Add("select Note from phobs where Note = :Note");
    // Changing the text also closes the result set that was opened from the old one.
    EXPECT_FALSE(q.Active());
    q.ParamByName("Note").Clear();  // null: matches nothing
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
}

TEST_F(DbQuery, ExecSQLRunsEveryStatementAndReusesThem) {
    TQuery q(&cn);
    q.SQL().Add("DELETE FROM phobs WHERE ID = :id;");
    q.SQL().Add("INSERT INTO phobs (ID, ObsID, Note) VALUES (:id, :obs, 'x');");
    // Each pass deletes the row the previous pass inserted, so only the last one, with ObsID 100 +
    // 4 = 104, remains. The first pass finds nothing to delete.
    for (int i = 0; i < 5; ++i) {
        q.ParamByName("id").SetAsInteger(7);
        q.ParamByName("obs").SetAsInteger(100 + i);
        q.ExecSQL();
    }
    // The count adds up the statements of the last run only, not all five runs.
    EXPECT_EQ(q.RowsAffected(), 2);  // one deleted, one inserted
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM phobs WHERE ID = 7").AsInteger(), 1);
    EXPECT_EQ(cn.ExecSQLScalar("SELECT ObsID FROM phobs WHERE ID = 7").AsInteger(), 104);

    // A later statement may use what an earlier one of the same text made.
    TQuery ddl(&cn);
    // SQLite resolves table names while preparing, so the INSERT can be prepared only after the
    // CREATE has run. VACUUM fails inside a transaction, so the batch must not be holding one open
    // when it gets there.
    ddl.SQL().SetText("CREATE TABLE extra (x);\nINSERT INTO extra VALUES (1);\nvacuum;");
    ddl.ExecSQL();
    EXPECT_EQ(testing::CountRows(cn, "extra"), 1);
}

// Markers are matched to parameters once per prepared statement; every run
// must still bind each row's own values, whatever order they are set in and
// whatever kind they change to, and a parameter left without a value must
// stop the run before anything is written.
TEST_F(DbQuery, PreparedTextRunRowAfterRowBindsEachRowsValues) {
    TQuery q(&cn);
    q.SQL().SetText(
        "INSERT INTO phobs (ID, ObsID, Note) VALUES (:ID, ?, :Note);\n"
        "UPDATE phobs SET JD = ? WHERE ObsID = :obsid;");
    // The column names in the text are not markers. The positions are 0 ID, 1 the inserted ObsID,
    // 2 Note, 3 the updated JD and 4 obsid.
    ASSERT_EQ(q.ParamCount(), 5);  // ID, ?, Note, ?, obsid
    struct Row {
        std::int64_t obs;
        TValue note;
        double jd;
        TValue stored;  // after the column's text affinity
    };
    // Note goes from text to integer, null, long text and short text, so a binding kept from an
    // earlier row, in kind or in length, would show up in the stored values.
    const std::vector<Row> rows = {
        {100, TValue("a'b"), 1.5, TValue("a'b")},
        {101, TValue(std::int64_t(7)), 2.5, TValue("7")},
        {102, TValue(), 3.5, TValue()},
        {103, TValue("a longer text than the first one, so that its buffer grows"), 4.5,
         TValue("a longer text than the first one, so that its buffer grows")},
        {104, TValue("x"), 5.5, TValue("x")}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Set in a different order every other row.
        if (i % 2 == 0) {
            q.ParamByName("id").SetAsInteger(5);
            q.Params(1).SetAsInteger(r.obs);
            // IfText gives a pointer only when the value holds text. Integers and nulls go through
            // SetValue, which keeps their kind.
            if (const std::string* t = r.note.IfText()) q.ParamByName("NOTE").SetAsString(*t);
            else q.ParamByName("NOTE").SetValue(r.note);
        } else {
            if (const std::string* t = r.note.IfText()) q.ParamByName("note").SetAsString(*t);
            else q.ParamByName("note").SetValue(r.note);
            q.ParamByName("ObsID").SetAsInteger(r.obs);
            q.Params(1).SetAsInteger(r.obs);
            q.ParamByName("ID").SetAsInteger(5);
        }
        q.Params(3).SetAsFloat(r.jd);
        // The UPDATE finds the row that the INSERT of the same run has just written, so both
        // parameters need the same ObsID.
        q.ParamByName("obsid").SetAsInteger(r.obs);
        q.ExecSQL();
    }
    TQuery check(&cn);
    check.SQL().SetText("select ObsID, Note, JD from phobs where ID = 5 order by ObsID");
    check.Open();
    ASSERT_EQ(check.RecordCount(), int(rows.size()));
    for (const Row& r : rows) {
        EXPECT_EQ(check.FieldByName("ObsID").AsInteger(), r.obs);
        // The comparison covers the kind as well as the content: the integer 7 must come back as
        // the text "7", and the null as a null.
        EXPECT_EQ(check.FieldByName("Note").Value(), r.stored) << r.obs;
        EXPECT_EQ(check.FieldByName("JD").AsFloat(), r.jd);
        check.Next();
    }

    // Unbind differs from Clear: Clear sets a null, which is a value and may run, while Unbind
    // leaves the parameter with no value at all.
    q.ParamByName("Note").Unbind();
    q.Params(1).SetAsInteger(200);
    try {
        q.ExecSQL();
        ADD_FAILURE() << "a parameter without a value was run";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("'Note' has no value"), std::string::npos) << e.what();
    }
    // No row 200 exists, so the missing value was noticed before the INSERT ran, not between the
    // statements.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM phobs WHERE ObsID = 200").AsInteger(), 0);
    q.ParamByName("Note").SetAsString("back");
    // The other parameters keep their values from the loop, so ID is still 5 and obsid still 104.
    // The UPDATE therefore writes 5.5 to row 104 again, and only the INSERT adds something new.
    q.ExecSQL();
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Note FROM phobs WHERE ObsID = 200").AsString(), "back");
}

TEST_F(DbQuery, OpenRefusesTextsThatAreNotOneResultSet) {
    TQuery q(&cn);
    q.SQL().Add("DELETE FROM phobs");
    EXPECT_THROW(q.Open(), EDatabaseError);
    // Open has to turn the statement down before executing it, because a DELETE that had started
    // would already have removed rows.
    EXPECT_EQ(testing::CountRows(cn, "phobs"), 3);  // not run
    q.SQL().SetText("select * from phobs; select * from phobs");
    EXPECT_THROW(q.Open(), EDatabaseError);
    q.SQL().SetText("select * from nosuchtable");
    try {
        q.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        // The exception carries SQLite's own message with nothing added, so the whole text can be
        // compared.
        EXPECT_EQ(std::string(e.what()), "no such table: nosuchtable");
    }
    TQuery noConnection;
    noConnection.SQL().Add("select 1");
    EXPECT_THROW(noConnection.Open(), EDatabaseError);
}

TEST_F(DbQuery, BlobsKeepEveryByte) {
    // The leading and inner zero bytes would cut the data short if it were handled as a C string,
    // and the line break bytes would show any newline translation.
    const TBytes bytes = {0, 1, 2, 0xFF, 0, '\r', '\n', 0x80};
    TQuery q(&cn);
    q.SQL().Add("UPDATE phobs SET Img = :img WHERE ObsID = 10;");
    q.SQL().Add("UPDATE phobs SET Img = :empty WHERE ObsID = 11;");
    q.ParamByName("img").SetAsBlob(bytes);
    q.ParamByName("empty").SetAsBlob(TBytes{});
    q.ExecSQL();
    TQuery r(&cn);
    r.SQL().Add("select Img from phobs order by ObsID");
    r.Open();
    EXPECT_EQ(r.FieldByName("Img").AsBlob(), bytes);
    EXPECT_EQ(r.Fields(0).DataType(), TFieldType::ftBlob);
    r.Next();
    EXPECT_FALSE(r.FieldByName("Img").IsNull());  // an empty blob is not a null
    EXPECT_TRUE(r.FieldByName("Img").AsBlob().empty());
}

TEST(DbValue, Conversions) {
    EXPECT_EQ(TValue().AsInteger(), 0);
    EXPECT_EQ(TValue().AsString(), "");
    EXPECT_FALSE(TValue().AsBoolean());
    // Surrounding spaces and a leading plus sign are accepted in numeric text.
    EXPECT_EQ(TValue(" 12 ").AsInteger(), 12);
    EXPECT_EQ(TValue("+12").AsInteger(), 12);
    EXPECT_DOUBLE_EQ(TValue("1.5e3").AsFloat(), 1500.0);
    EXPECT_EQ(TValue(2.5).AsInteger(), 2);  // half to even
    EXPECT_EQ(TValue(3.5).AsInteger(), 4);
    EXPECT_EQ(TValue(-2.5).AsInteger(), -2);
    EXPECT_EQ(TValue(0.1).AsString(), "0.1");
    EXPECT_EQ(TValue(1e20).AsString(), "1E20");
    EXPECT_EQ(TValue(1.5e-7).AsString(), "1.5E-7");
    EXPECT_EQ(TValue(std::int64_t(-7)).AsString(), "-7");
    EXPECT_TRUE(TValue("True").AsBoolean());
    EXPECT_FALSE(TValue("0").AsBoolean());
    EXPECT_EQ(TValue::Blob("ab").AsString(), "ab");
    // The whole text must be a plain decimal number: a comma is not a decimal point, and a valid
    // start such as "1.5" in "1.5.2" is not enough.
    for (const char* bad : {"abc", "1,5", "1.5.2", "0x10"}) {
        EXPECT_THROW(TValue(bad).AsFloat(), rtl::EConvertError) << bad;
        EXPECT_THROW(TValue(bad).AsInteger(), rtl::EConvertError) << bad;
    }
    // Text with a fraction is refused as an integer, although the float 2.5 is rounded to 2.
    EXPECT_THROW(TValue("2.5").AsInteger(), rtl::EConvertError);
    // The value is far beyond the 64-bit integer range, so it throws instead of wrapping or
    // clamping.
    EXPECT_THROW(TValue(1e300).AsInteger(), rtl::EConvertError);
    EXPECT_THROW(TValue("yes").AsBoolean(), rtl::EConvertError);

    EXPECT_EQ(TValue("12").ConvertedTo(TFieldType::ftInteger), TValue(12));
    EXPECT_EQ(TValue(3.0).ConvertedTo(TFieldType::ftInteger), TValue(3));
    EXPECT_EQ(TValue(3).ConvertedTo(TFieldType::ftFloat), TValue(3.0));
    EXPECT_EQ(TValue(3).ConvertedTo(TFieldType::ftString), TValue("3"));
    EXPECT_EQ(TValue("abc").ConvertedTo(TFieldType::ftInteger), TValue("abc"));  // kept, as SQLite does

    // A length in brackets, as in VARCHAR(20), does not affect the match. An empty declaration
    // gives ftUnknown, the type the computed column Twice also reports.
    struct Decl {
        const char* decl;
        TFieldType type;
    } decls[] = {{"INTEGER", TFieldType::ftInteger},   {"BIGINT", TFieldType::ftInteger},
                 {"VARCHAR(20)", TFieldType::ftString}, {"TEXT", TFieldType::ftString},
                 {"REAL", TFieldType::ftFloat},         {"DOUBLE", TFieldType::ftFloat},
                 {"NUMERIC", TFieldType::ftFloat},      {"BOOLEAN", TFieldType::ftBoolean},
                 {"DATETIME", TFieldType::ftDateTime},  {"BLOB", TFieldType::ftBlob},
                 {"", TFieldType::ftUnknown}};
    for (const Decl& d : decls) EXPECT_EQ(FieldTypeOfDeclaredType(d.decl), d.type) << d.decl;
}

}  // namespace
}  // namespace vxl::db
