// In-memory table: defined fields, editing, conversion to the field types
// and sorting by fields.
#include <gtest/gtest.h>

#include "platform/db/mem_table.h"

namespace vxl::db {
namespace {

// Exercises an in-memory table from field definition to sorted iteration. SetUp adds the field
// definitions before CreateDataSet, because adding one to an open table throws. Add appends and
// posts one row, while Names walks the table and so reports its current order. GoogleTest builds a
// new fixture object for each test, so no rows carry over.
class DbMemTable : public ::testing::Test {
protected:
    void SetUp() override {
        m.AddFieldDef("Name", TFieldType::ftString);
        m.AddFieldDef("Count", TFieldType::ftInteger);
        m.AddFieldDef("Mag", TFieldType::ftFloat);
        m.CreateDataSet();
    }
    void Add(const char* name, TValue count, TValue mag) {
        m.Append();
        m.FieldByName("name").SetAsString(name);
        m.FieldByName("Count").SetValue(count);
        m.FieldByName("Mag").SetValue(mag);
        m.Post();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        // The walk moves the table's own cursor and does not restore it, so a test must reposition
        // before it reads a current row.
        for (m.First(); !m.Eof(); m.Next()) out.push_back(m.FieldByName("Name").AsString());
        return out;
    }
    TMemTable m;
};

TEST_F(DbMemTable, AppendPostCancelDelete) {
    EXPECT_TRUE(m.IsEmpty());
    Add("b", "12", 1.5);
    Add("a", 3, "2.25");
    m.Append();
    m.FieldByName("Name").SetAsString("never");
    m.Cancel();
    EXPECT_EQ(m.RecordCount(), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
    m.First();
    EXPECT_EQ(m.FieldByName("Count").Value(), TValue(12));  // converted to the field's type
    m.Next();
    EXPECT_EQ(m.FieldByName("Mag").Value(), TValue(2.25));
    m.Delete();
    EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
    m.EmptyDataSet();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_THROW(m.AddFieldDef("More", TFieldType::ftString), EDatabaseError);  // open
}

TEST_F(DbMemTable, SortedByFieldsKeepsNewRowsInOrder) {
    Add("c", 2, 10.0);
    Add("a", 1, 30.0);
    Add("b", 2, 20.0);
    Add("null", TValue(), 5.0);
    m.SetIndexFieldNames("Count;Mag");
    // Null sorts ahead of numbers. Count decides first and Mag breaks ties, so c (2, 10.0) comes
    // before b (2, 20.0).
    EXPECT_EQ(Names(), (std::vector<std::string>{"null", "a", "c", "b"}));
    Add("d", 1, 40.0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"null", "a", "d", "c", "b"}));
    m.First();
    m.Next();  // "a"
    m.Edit();
    m.FieldByName("Count").SetAsInteger(9);
    m.Post();
    EXPECT_EQ(m.FieldByName("Name").AsString(), "a");  // the edited row stays current
    // With Count 9 the row has the largest key of five, so posting moved it from position 2 to 5,
    // counted from 1.
    EXPECT_EQ(m.RecNo(), 5);
    EXPECT_THROW(m.SetIndexFieldNames("NoSuchField"), EDatabaseError);
    // A rejected field name leaves the previous sort order in force.
    EXPECT_EQ(m.IndexFieldNames(), "Count;Mag");
}

TEST(DbMemTableDefs, OpeningWithoutFieldsFails) {
    TMemTable m;
    EXPECT_THROW(m.Open(), EDatabaseError);
    m.AddFieldDef("A", TFieldType::ftString);
    EXPECT_THROW(m.AddFieldDef("a", TFieldType::ftInteger), EDatabaseError);  // names ignore case
}

}  // namespace
}  // namespace vxl::db
