// The data-layer container on databases built from schema/: what the
// creation wires together, and the order in which everything goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/almighty_vxl.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "tests/data/db_test_support.h"

namespace vxl {
namespace {

using testing::TempDatabases;

// Restores the directory global a test moves.
class CommonDirScope {
public:
    explicit CommonDirScope(std::string dir) : saved_(VXLCommonDir) { VXLCommonDir = std::move(dir); }
    ~CommonDirScope() { VXLCommonDir = saved_; }

private:
    std::string saved_;
};

// Records, when the components module goes, which parts of the container
// were still there.
class RemovalProbe : public ui::TComponent {
public:
    RemovalProbe(TdmAlmightyVXL* container) : ui::TComponent(nullptr), container_(container) {
        FreeNotification(container->dmVXL());
    }
    bool seen = false;
    bool aavsoGone = false, catalogsGone = false, lookupsGone = false;
    bool sqlPresent = false, profilePresent = false;

protected:
    void Notification(ui::TComponent* component, ui::TOperation operation) override {
        ui::TComponent::Notification(component, operation);
        if (operation != ui::TOperation::opRemove) return;
        seen = true;
        aavsoGone = container_->dmAAVSO() == nullptr;
        catalogsGone = container_->dmCatalogs() == nullptr;
        lookupsGone = container_->dmLookups() == nullptr;
        sqlPresent = container_->dmSQL() != nullptr;
        profilePresent = container_->ProfileData() != nullptr;
    }

private:
    TdmAlmightyVXL* container_;
};

class AlmightyVXL : public ::testing::Test {
protected:
    void SetUp() override {
        dbs.BuildAll();
        std::filesystem::create_directories(dbs.Path("Common"));
        std::ofstream(dbs.Path("Common/PJ2000.DAT")).put('\0');
    }
    TempDatabases dbs;
    std::vector<std::string> messages;
};

TEST_F(AlmightyVXL, CreationWiresTheModulesTogether) {
    CommonDirScope common(dbs.Path("Common") + "/");
    auto vxl = ui::MakeOwned<TdmAlmightyVXL>(nullptr, dbs.Dir(),
                                             [this](const std::string& m) { messages.push_back(m); });
    EXPECT_TRUE(messages.empty()) << messages.front();

    ASSERT_NE(vxl->dmSQL(), nullptr);
    TdmVXLSQLite& sql = *vxl->dmSQL();
    EXPECT_EQ(sql.fdqGeneric.Connection(), &sql.fdcnxSettings);
    EXPECT_EQ(sql.fdtblGeneric.Connection(), &sql.fdcnxSettings);
    EXPECT_EQ(sql.fdtblGeneric.TableName(), "mpcorb");
    EXPECT_TRUE(sql.fdcnxSettings.Connected());

    ASSERT_NE(vxl->ProfileData(), nullptr);
    EXPECT_EQ(vxl->ProfileData()->QCatalogs, &vxl->dmCatalogs()->fdqGeneric);
    EXPECT_EQ(vxl->ProfileData()->QLookups, &vxl->dmLookups()->fdqGeneric);
    EXPECT_TRUE(vxl->ProfileData()->ProfName.empty());

    // Both ephemerides find the planetary file whatever its case on disk.
    ASSERT_NE(vxl->dmVXL(), nullptr);
    for (TEphemeris* eph : {vxl->dmVXL()->EphComp, vxl->dmVXL()->EphComp2}) {
        ASSERT_NE(eph, nullptr);
        EXPECT_EQ(eph->Owner(), vxl->dmVXL());
        EXPECT_EQ(eph->UTDays(), 0.0);
        EXPECT_EQ(eph->PJ2000FileName(), dbs.Path("Common/PJ2000.DAT"));
    }
    EXPECT_NE(vxl->dmVXL()->EphComp, vxl->dmVXL()->EphComp2);

    // Both chart builders, in their sets, read the database catalogs
    // through the catalogs module's query, the one the profile holds.
    const TdmVXLComponents& comps = *vxl->dmVXL();
    for (TChartBuilder* chart : {comps.ChtComp, comps.ChtComp2}) {
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->Owner(), vxl->dmVXL());
        EXPECT_EQ(chart->UTDays(), 0.0);
        EXPECT_EQ(chart->CatQ(), &vxl->dmCatalogs()->fdqGeneric);
    }
    EXPECT_NE(comps.ChtComp, comps.ChtComp2);
    // Set order: each set's ephemeris before its chart builder, set 1 first.
    EXPECT_LT(comps.EphComp->ComponentIndex(), comps.ChtComp->ComponentIndex());
    EXPECT_LT(comps.EphComp2->ComponentIndex(), comps.ChtComp2->ComponentIndex());
    // The images come first in their sets; headless, they have no display.
    for (TCCDImage* image : {comps.CCDComp, comps.CCDComp2}) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Owner(), vxl->dmVXL());
        EXPECT_EQ(image->UTDays(), 0.0);
        EXPECT_EQ(image->HeaderData().CommentSlashPos, TCommentSlashPos::cspLast);
        EXPECT_FALSE(image->HasImageDisplay());
    }
    EXPECT_LT(comps.CCDComp->ComponentIndex(), comps.EphComp->ComponentIndex());
    EXPECT_LT(comps.CCDComp2->ComponentIndex(), comps.EphComp2->ComponentIndex());
    // Set 1 whole before set 2.
    EXPECT_LT(comps.ChtComp->ComponentIndex(), comps.CCDComp2->ComponentIndex());
}

TEST_F(AlmightyVXL, LoadsTheLastProfileWhenTheSettingsHoldOne) {
    CommonDirScope common(dbs.Path("Common") + "/");
    struct Case {
        const char* what;
        const char* rows;  // SQL run on settings.sdb first
        std::string name;  // the container's profile afterwards
        bool autoBackup;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"none stored: the profile stays empty, nothing is asked", "", "", false, {}},
        {"the last profile",
         "insert into profiles values ('Other', '[PROFILE]\nProfileName=Other\n');"
         "insert into lastprofile values ('Roof', '[PROFILE]\nProfileName=Roof\n"
         "[OBSERVER-MISC]\nAutoBackup=1\nAutoBackupPath=/srv/backup/\n');",
         "Roof", true, {}},
        // What a profiles import leaves: a normal state, nothing is said.
        {"stored profiles but no last one: the first, without a word",
         "insert into profiles values ('Field', '[PROFILE]\nProfileName=Field\n[OBSERVER-MISC]\nAutoBackup=0\n');",
         "Field", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            db::TConnection settings;
            settings.SetDatabase(dbs.Path("settings.sdb"));
            settings.Open();
            settings.ExecBatch(std::string("delete from profiles; delete from lastprofile;") + c.rows);
        }
        std::vector<std::string> asked;
        TScopedMessageDlgHandler dialogs([&](const TMessageRequest& r) {
            asked.push_back(r.Msg);
            return TMessageReply(mrOk);
        });
        auto vxl = ui::MakeOwned<TdmAlmightyVXL>(nullptr, dbs.Dir());
        const TProfileData& p = *vxl->ProfileData();
        EXPECT_EQ(p.ProfName, c.name);
        EXPECT_EQ(p.ObsMisc.AutoBackup, c.autoBackup);
        if (!c.name.empty()) {
            EXPECT_EQ(p.MPCData.HeaderName, c.name);
        }
        EXPECT_EQ(asked, c.messages);
        // The settings query is left as it was found.
        EXPECT_FALSE(vxl->dmSQL()->fdqGeneric.Active());
        EXPECT_EQ(vxl->dmSQL()->fdqGeneric.SQL().Count(), 0);
    }
}

TEST_F(AlmightyVXL, FreesTheComponentsBeforeTheMainModuleAndTheProfileLast) {
    CommonDirScope common(dbs.Path("Common") + "/");
    auto vxl = ui::MakeOwned<TdmAlmightyVXL>(nullptr, dbs.Dir());
    RemovalProbe probe(vxl.get());
    vxl.reset();

    ASSERT_TRUE(probe.seen);
    EXPECT_TRUE(probe.aavsoGone);
    EXPECT_TRUE(probe.catalogsGone);
    EXPECT_TRUE(probe.lookupsGone);
    EXPECT_TRUE(probe.sqlPresent);
    EXPECT_TRUE(probe.profilePresent);
}

}  // namespace
}  // namespace vxl
