// Another program holding a database of the installation locked (a second
// connection of the test holding BEGIN EXCLUSIVE), under the program's own
// start: closing the window ends the program whole whatever the other
// program holds, and a run waits for the lock from its first statement,
// the first run of the session too.
//
// Waits are counted (db::BusyWaits()), never timed; a short lock is held
// by a thread of the test that lets it go a moment after the run began.
//
// RunProgram makes and ends the program's one application object: each
// case of this program runs in a process of its own (program_installation.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/import/import_request.h"
#include "app/ui/carryover_form.h"
#include "app/ui/program_start.h"
#include "platform/db/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "tests/app_start/program_events.h"
#include "tests/app_start/program_installation.h"

namespace vxl::testing {
namespace {

namespace fs = std::filesystem;

// Rows of their own in a database of the installation, so that its master
// tables stand on a row when the window shows.
void AddRows(const std::string& file, const std::string& batch)
{
    db::TConnection cn;
    cn.SetDatabase(file);
    cn.Open();
    cn.ExecBatch(batch);
}

// Another program holding file locked from a thread of its own for a
// moment after it was made, then letting the lock go: it holds it at least
// holdMs and until a statement of this process has waited for it (so a
// loaded machine that reaches the run's open late still meets the lock),
// at most 30 s.
class TShortLock {
public:
    TShortLock(const std::string& file, int holdMs)
    {
        std::future<void> locked = locked_.get_future();
        thread_ = std::thread([this, file, holdMs] {
            const std::uint64_t waitsBefore = db::BusyWaits();
            db::TConnection cn;
            try {
                cn.SetDatabase(file);
                cn.Open();
                cn.ExecSQL("BEGIN EXCLUSIVE");
            } catch (...) {
                locked_.set_exception(std::current_exception());
                return;
            }
            locked_.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            for (int i = 0; i < 3000 && db::BusyWaits() == waitsBefore; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cn.Rollback();
        });
        locked.get();
    }
    ~TShortLock() { thread_.join(); }
    TShortLock(const TShortLock&) = delete;
    TShortLock& operator=(const TShortLock&) = delete;

private:
    std::promise<void> locked_;
    std::thread thread_;
};

// The window shows with the rows in place, then the other program locks
// file and holds the lock until the program has ended: the close (and the
// data modules' closing of their connections) meets it. The program ends
// whole, with status 0.
void CloseUnderTheLock(const Installation& installation, const std::string& database, const std::string& rows)
{
    const std::string file = installation.root + "Databases/" + database;
    AddRows(file, rows);
    TUserAtTheBox boxes;
    db::TConnection other;
    other.SetDatabase(file);
    other.Open();
    bool locked = false;
    const int status = RunProgram([&] {
        EndAfterAWhile(60000);
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        RunFor(200);
        other.ExecSQL("BEGIN EXCLUSIVE");
        locked = true;
        form->Close();
    });
    EXPECT_TRUE(locked);
    EXPECT_EQ(status, 0);
    // Still the other program's lock: nobody let it go under it.
    EXPECT_TRUE(other.InTransaction());
    other.Rollback();
}

TEST(ProgramCloseLocks, ClosingWhilePhotometryIsLockedEndsTheProgramWhole)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    CloseUnderTheLock(installation, "photometry.sdb",
                      "INSERT INTO phsess (ID, SessName) VALUES (1, 'A'), (2, 'B');"
                      "INSERT INTO phobs (ID, ObsID) VALUES (1, 1), (1, 2), (2, 1);");
}

TEST(ProgramCloseLocks, ClosingWhileDoubleStarsIsLockedEndsTheProgramWhole)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    CloseUnderTheLock(installation, "doublestars.sdb",
                      "INSERT INTO doubleshead (RefName) VALUES ('STF 1234 AB'), ('BU 1');");
}

// Whether one of texts says the database is locked.
bool SaysLocked(const std::vector<std::string>& texts)
{
    for (const std::string& t : texts)
        if (t.find("locked") != std::string::npos) return true;
    return false;
}

// The session's first photometry run meets another program's short lock on
// photometry.sdb, whose sessions the window shows: it waits for the lock to
// go and imports the pair.
TEST(ProgramCloseLocks, TheSessionsFirstImportWaitsForAShortLock)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    const std::string file = installation.root + "Databases/photometry.sdb";
    AddRows(file, "INSERT INTO phsess (ID, SessName) VALUES (1, 'A'), (2, 'B');"
                  "INSERT INTO phobs (ID, ObsID) VALUES (1, 1), (1, 2), (2, 1);");
    const std::string v10Photometry = installation.tmp.MakeDir("home/VXL/V12Exports/Photometry");
    for (const char* name : {"2024-03-11_Var_SESS.ini", "2024-03-11_Var_OBS.ini"})
        fs::copy_file(std::string(VXL_FIXTURES_DIR) + "/v10/Photometry/" + name, v10Photometry + "/" + name);
    TUserAtTheBox boxes;
    std::uint64_t runWaits = 0;
    bool ran = false;
    const int status = RunProgram([&] {
        EndAfterAWhile(60000);
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        TImportEngine& engine = form->Engine();
        engine.V12Path = installation.root + "Databases/";
        engine.V10.V10Photometry = v10Photometry;
        ASSERT_TRUE(engine.Routines.PhSessObs);
        const std::uint64_t waitsBefore = db::BusyWaits();
        {
            const TShortLock lock(file, 500);
            ran = engine.Routines.PhSessObs(engine, TImportMeter::CoreFiles);
        }
        runWaits = db::BusyWaits() - waitsBefore;
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ran);
    EXPECT_GT(runWaits, 0u) << "the run did not wait for the lock";
    EXPECT_FALSE(SaysLocked(boxes.texts)) << ::testing::PrintToString(boxes.texts);
    db::TConnection cn;
    cn.SetDatabase(file);
    cn.Open();
    EXPECT_GT(cn.ExecSQLScalar("SELECT count(*) FROM phsess").AsInteger(), 2) << "nothing was imported";
}

// The cameras run meets another program's short lock on photometry.sdb as
// it opens it: it waits for the lock to go (the user then picks no file).
TEST(ProgramCloseLocks, TheCamerasRunWaitsForAShortLock)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    const std::string file = installation.root + "Databases/photometry.sdb";
    installation.tmp.MakeDir("home/VXL/V12Exports/Equipment");
    std::vector<std::string> texts;
    int fileDialogs = 0;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) -> ui::TMessageReply {
        if (r.Kind == ui::TDialogKind::dkOpenFile) {
            ++fileDialogs;
            return ui::TMessageReply(ui::mrCancel);
        }
        texts.push_back(r.Msg);
        if (r.Buttons.contains(ui::TMsgDlgBtn::mbYes)) return ui::TMessageReply(ui::mrYes);
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    std::uint64_t runWaits = 0;
    const int status = RunProgram([&] {
        EndAfterAWhile(60000);
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        form->flxV12Path->SetText(installation.root + "Databases/");
        const std::uint64_t waitsBefore = db::BusyWaits();
        {
            const TShortLock lock(file, 500);
            form->HandleProcessEquipment(form->btnProcessCameras);
        }
        runWaits = db::BusyWaits() - waitsBefore;
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileDialogs, 1) << "the run stopped before the files were asked for: "
                              << ::testing::PrintToString(texts);
    EXPECT_GT(runWaits, 0u) << "the run did not wait for the lock";
    EXPECT_FALSE(SaysLocked(texts)) << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace vxl::testing
