// Closing reads nothing and raises nothing: a connection closing under
// another program's lock, with master and detail tables on rows and a
// detail in the middle of an edit, closes whole; a master that closes or
// goes takes its details' rows without reading them again; and whatever a
// dataset does while its connection closes, the handle is closed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/db_dataset.h"
#include "platform/db/table.h"
#include "tests/platform/db_test_support.h"

namespace vxl::db {
namespace {

using testing::CountRows;
using testing::CreateDatabase;
using testing::DbScratch;

const char* kSchema =
    "CREATE TABLE obs (ID INTEGER, ObsID INTEGER, Note TEXT);"
    "CREATE INDEX obsID ON obs (ID, ObsID);"
    "CREATE TABLE comps (ID INTEGER, ObsID INTEGER, Number INTEGER);"
    "CREATE INDEX compsID ON comps (ID, ObsID, Number);"
    "INSERT INTO obs VALUES (1, 1, 'a'), (1, 2, 'b');"
    "INSERT INTO comps VALUES (1, 1, 1), (1, 1, 2), (1, 2, 1);";

class CloseUnderALock : public ::testing::Test {
protected:
    void SetUp() override
    {
        TConnection make;
        CreateDatabase(make, file, kSchema);
        make.Close();
        holder.SetDatabase(file);
        holder.Open();
    }
    DbScratch scratch;
    std::string file = scratch / "close.sdb";
    TConnection holder;  // another program's connection
};

// A connection with a master on its first row and a detail following it.
struct TMasterDetail {
    explicit TMasterDetail(const std::string& file)
    {
        cn.SetDatabase(file);
        master = std::make_unique<TTable>(&cn);
        source = std::make_unique<TDataSource>(master.get());
        detail = std::make_unique<TTable>(&cn);
        master->SetTableName("obs");
        master->SetIndexName("obsID");
        detail->SetTableName("comps");
        detail->SetIndexName("compsID");
        detail->SetMasterSource(source.get());
        detail->SetMasterFields("ID;ObsID");
        detail->Open();  // before its master, as the data modules open them
        master->Open();
    }
    TConnection cn;
    std::unique_ptr<TTable> master;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<TTable> detail;
};

TEST_F(CloseUnderALock, ClosingReadsNothingAndRaisesNothing)
{
    struct TRoad {
        const char* name;
        std::function<void(TMasterDetail&)> close;
        bool detailStaysOpen;  // a detail left open follows its master again
    };
    const std::vector<TRoad> roads = {
        {"the connection closes", [](TMasterDetail& md) { md.cn.Close(); }, false},
        {"the master closes", [](TMasterDetail& md) { md.master->Close(); }, true},
        {"the master goes", [](TMasterDetail& md) { md.master.reset(); }, true},
    };
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.name);
        TMasterDetail md(file);
        ASSERT_EQ(md.detail->RecordCount(), 2);
        // An edit of the detail under way: it goes with the rows, unwritten.
        md.detail->Edit();
        md.detail->FieldByName("Number").SetAsInteger(9);
        holder.ExecBatch("BEGIN EXCLUSIVE;");
        EXPECT_NO_THROW(road.close(md));
        EXPECT_EQ(md.cn.LastError(), "") << "closing ran a statement";
        EXPECT_EQ(md.detail->Active(), road.detailStaysOpen);
        EXPECT_EQ(md.detail->RecordCount(), 0);
        EXPECT_EQ(md.detail->State(), road.detailStaysOpen ? TDataSetState::dsBrowse : TDataSetState::dsInactive);
        holder.Rollback();
        EXPECT_EQ(holder.ExecSQLScalar("SELECT count(*) FROM comps WHERE Number = 9").AsInteger(), 0);
        if (road.detailStaysOpen && md.master) {
            md.master->Open();
            EXPECT_EQ(md.detail->RecordCount(), 2) << "the detail no longer follows its master";
        }
    }
}

// A dataset of the test's own that does something while its connection
// closes.
class TClosingProbe : public TDBDataSet {
public:
    TClosingProbe(TConnection& cn, std::function<void(TClosingProbe&)> onClosing)
    {
        SetConnection(&cn);
        onClosing_ = std::move(onClosing);  // not for the connection's setting above
    }
    ~TClosingProbe() override { Close(); }
    TConnection& TheConnection() { return OpenConnection(); }

protected:
    std::vector<TFieldDef> DoOpen() override { return {}; }
    void DoClose() override {}
    int DoRecordCount() const override { return 0; }
    void DoLoadRecord(int, std::vector<TValue>&) const override {}
    TBookmark DoBookmark(int) const override { return 0; }
    int DoFindBookmark(TBookmark) const override { return -1; }
    int DoRefresh(TBookmark) override { return -1; }
    void ConnectionClosing() override
    {
        Close();
        if (onClosing_) onClosing_(*this);
    }

private:
    std::function<void(TClosingProbe&)> onClosing_;
};

// Whatever a dataset does while its connection closes, the connection
// closes whole, raises nothing and keeps the first error; the datasets
// after it close too; a statement tried meanwhile neither runs nor opens
// the connection again; and the connection opens again afterwards.
TEST_F(CloseUnderALock, WhateverADatasetDoesTheHandleCloses)
{
    struct TDoing {
        const char* name;
        std::function<void(TClosingProbe&)> onClosing;
        std::string error;  // part of the error kept, "" for none
    };
    const std::vector<TDoing> doings = {
        {"raises", [](TClosingProbe&) { throw std::runtime_error("probe failed"); }, "probe failed"},
        {"reads", [](TClosingProbe& p) { CountRows(p.TheConnection(), "obs"); }, "closing"},
        {"nothing", [](TClosingProbe&) {}, ""},
    };
    for (const TDoing& d : doings) {
        SCOPED_TRACE(d.name);
        TConnection cn("fdcnxProbe");
        cn.SetDatabase(file);
        TClosingProbe probe(cn, d.onClosing);
        TTable after(&cn);
        after.SetTableName("obs");
        after.Open();
        probe.Open();
        cn.StartTransaction();
        cn.ExecSQL("INSERT INTO obs VALUES (7, 7, 'unfinished')");
        EXPECT_NO_THROW(cn.Close());
        EXPECT_FALSE(cn.Connected()) << "the handle stayed open";
        EXPECT_FALSE(after.Active());
        if (d.error.empty())
            EXPECT_EQ(cn.LastError(), "");
        else
            EXPECT_NE(cn.LastError().find(d.error), std::string::npos) << cn.LastError();
        // The unfinished transaction was rolled back and the file is free.
        holder.ExecBatch("BEGIN EXCLUSIVE;");
        EXPECT_EQ(CountRows(holder, "obs"), 2);
        holder.Rollback();
        cn.Open();
        EXPECT_EQ(CountRows(cn, "obs"), 2);
    }
}

}  // namespace
}  // namespace vxl::db
