#pragma once
// The Review page on an installation's databases built from schema/ with a
// few fixture rows, inside a form, with the data-layer container behind it
// and every message box recorded instead of shown.
#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/review_page.h"
#include "data/almighty_vxl.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "platform/ui/forms.h"
#include "tests/app/temp_folder.h"
#include "tests/data/db_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::testing {

// Rows the searches and counts look at; the schema's tables stay empty
// otherwise. Tables and indexes made here only for the tests say so.
inline const char* const kReviewFixtureRows[][2] = {
    {"asteroids.sdb",
     "INSERT INTO mpcorb (Number, Name, Desig, OscDate) VALUES"
     " (1, 'Ceres', 'A801 AA', 2460000.5), (2, 'Pallas', 'A802 FA', 2460000.5), (4, 'Vesta', 'A807 FA', 2460000.5),"
     " (0, 'O''Brien', '2001 QB', 2460000.5), (0, '100% pure', '2002 PC', 2460000.5),"
     " (0, 'a_b', '2003 AB', 2460000.5), (0, 'axb', '2003 AX', 2460000.5), (7, 'Iris', 'A847 PA', 2460000.5);"},
    {"photometry.sdb",
     "INSERT INTO phsess (ID, SessName, SessDate) VALUES (1, 'Ceres night', 45292.3), (2, 'Pallas run', 45300.5),"
     " (3, 'Vesta 2024', 45292.9), (4, 'Old one', 45000.0);"
     // test only: an index that starts with a date field
     "CREATE INDEX \"phsessSessDate\" ON \"phsess\" (\"SessDate\", \"SessName\");"},
    {"settings.sdb",
     "INSERT INTO profiles (ProfileName, Settings) VALUES ('Home', CAST('[PROFILE]' || char(13, 10) ||"
     " 'Name=Home' || char(13, 10) AS BLOB)), ('Away', CAST('[PROFILE]' || char(13, 10) || 'Name=Away' AS BLOB));"
     "INSERT INTO lastprofile (ProfileName, Settings) VALUES ('Home', NULL);"
     "INSERT INTO transforms (Name) VALUES ('V'), ('R'), ('I');"},
    {"aavso.sdb",
     "INSERT INTO aavso_header (ID, VarStarName) VALUES (10, 'SS Cyg'), (11, 'RR Lyr');"},
    {"searches.sdb",
     // test only: a table whose only index is automatic, one with an
     // expression index and an index named with "SQL", and a view
     "CREATE TABLE \"uniqcodes\" (\"Code\" TEXT UNIQUE, \"Note\" TEXT);"
     "INSERT INTO uniqcodes VALUES ('zz', 'last'), ('aa', 'first'), ('mm', 'middle');"
     "CREATE TABLE \"exprs\" (\"Name\" TEXT, \"ObjID\" INTEGER);"
     "CREATE INDEX \"ExprLower\" ON \"exprs\" (lower(\"Name\"));"
     "CREATE INDEX \"MySQLName\" ON \"exprs\" (\"Name\");"
     "CREATE INDEX \"ObjName\" ON \"exprs\" (\"ObjID\", \"Name\");"
     "INSERT INTO exprs VALUES ('b', 2), ('a', 1);"
     "CREATE VIEW \"codesview\" AS SELECT * FROM uniqcodes;"},
};

class ReviewPageRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        dbs.BuildAll();
        for (const auto& [file, sql] : kReviewFixtureRows) Exec(file, sql);
        std::filesystem::create_directories(dbs.Path("Common"));
        std::ofstream(dbs.Path("Common/PJ2000.DAT")).put('\0');
        savedCommon = VXLCommonDir;
        VXLCommonDir = dbs.Path("Common") + "/";
        Create();
    }
    void TearDown() override
    {
        form.reset();
        vxl.reset();
        VXLCommonDir = savedCommon;
    }

    void Create()
    {
        vxl = ui::MakeOwned<TdmAlmightyVXL>(nullptr, dbs.Dir(), [this](const std::string& m) { messages.push_back(m); });
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBounds(0, 0, 760, 600);
        page = ui::Construct<TReviewPage>(form.get(), form.get(), vxl.get());
        page->SetAlign(ui::TAlign::alClient);
        page->BindReviewPage();
    }

    void Exec(const std::string& file, const std::string& sql) const
    {
        db::TConnection cn;
        cn.SetDatabase(dbs.Path(file));
        cn.Open();
        cn.ExecBatch(sql);
    }
    db::TValue Scalar(const std::string& file, const std::string& sql) const
    {
        db::TConnection cn;
        cn.SetDatabase(dbs.Path(file));
        cn.Open();
        return cn.ExecSQLScalar(sql);
    }

    // The user picks the entry text from combo's list.
    static void Choose(ui::TComboBox* combo, const std::string& text)
    {
        const int i = combo->Items().IndexOf(text);
        ASSERT_GE(i, 0) << text;
        auto* box = static_cast<QComboBox*>(combo->HostedWidget());
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    void Show(const std::string& database, const std::string& table)
    {
        Choose(page->cmbxDBs, database);
        Choose(page->cmbxTables, table);
    }
    static std::vector<std::string> Entries(const ui::TComboBox* combo)
    {
        std::vector<std::string> out;
        for (int i = 0; i < combo->Items().Count(); ++i) out.push_back(combo->Items()[i]);
        return out;
    }
    std::string CurrentField(const std::string& field) const
    {
        return page->GenericTable().FieldByName(field).AsString();
    }

    TempDatabases dbs;
    std::string savedCommon;
    std::vector<std::string> messages;  // of the data modules
    // Every message box the page shows, answered with OK.
    std::vector<std::string> boxes;
    ui::TScopedMessageDlgHandler answer{[this](const ui::TMessageRequest& r) {
        boxes.push_back(r.Msg);
        return ui::TMessageReply(ui::mrOk);
    }};
    ui::TOwned<TdmAlmightyVXL> vxl;
    ui::TOwned<ui::TForm> form;
    TReviewPage* page = nullptr;
};

}  // namespace vxl::testing
