#pragma once
// A sandbox for tests of the main window: a private home folder (HOME) and
// an installation made in a temporary folder: "IniFiles/", the version 12
// databases built from schema/ with a few "mpcorb" rows, the OpenSSL links
// of the Programs folder (tools/link-ssl-libs), the small planetary file of
// the fixtures in the common folder, and a copy of the version 10 fixture
// tree. The current folder is the installation root, so the window's start
// finds it. Every question and message goes through the dialog seam: the
// sandbox records each request and answers from queues (OK, "Accept All"
// and Yes when a queue is empty). The directory globals, HOME, the current
// folder and the style are put back afterwards.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/ui/carryover_form.h"
#include "foundation/global_vars.h"
#include "foundation/root_dirs.h"
#include "platform/db/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/style_manager.h"
#include "platform/ui/test_support.h"
#include "tests/app/temp_folder.h"
#include "tests/app/test_photometry_import_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::testing {

// The main window with the application's end replaced by a count, so a
// failed start leaves the test program running.
class TTestCarryover : public TfrmCarryover {
public:
    using TfrmCarryover::TfrmCarryover;
    int Terminations = 0;

protected:
    void TerminateApplication() override { ++Terminations; }
};

class MainWindowSandbox {
public:
    // With an installation (and its OpenSSL links when withSSL), or with
    // none: a home folder only, the start outside any installation.
    explicit MainWindowSandbox(bool withInstallation = true, bool withSSL = true)
    {
        namespace fs = std::filesystem;
        ui::testing::TestApp();
        savedCwd_ = fs::current_path();
        const char* h = std::getenv("HOME");
        savedHome_ = h ? h : "";
        for (const TRootDirKey& k : RootDirKeys()) {
            savedGlobals_.push_back(*k.Global);
            k.Global->clear();
        }
        ::setenv("HOME", tmp.MakeDir("home").c_str(), 1);
        start = tmp.MakeDir("start");
        if (withInstallation) {
            root = tmp.MakeDir("VXLv12");
            tmp.MakeDir("VXLv12/IniFiles");
            databases = tmp.MakeDir("VXLv12/Databases");
            CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", databases);
            {
                db::TConnection ast;
                ast.SetDatabase(databases + "asteroids.sdb");
                ast.Open();
                phot_test::InsertMPCOrbRows(ast);
            }
            tmp.MakeDir("VXLv12/Common");
            fs::copy_file(phot_test::FixturePath("import/PJ2000.DAT"), root + "Common/PJ2000.DAT");
            if (withSSL) {
                const std::string script = std::string(VXL_SOURCE_DIR) + "/tools/link-ssl-libs";
                EXPECT_EQ(std::system(("\"" + script + "\" \"" + root + "Programs\"").c_str()), 0);
            }
            start = root;
        }
        v10 = tmp.MakeDir("data") + "V12Exports/";
        fs::copy(phot_test::FixturePath("v10"), v10, fs::copy_options::recursive);
        fs::current_path(start);
        seam_ = std::make_unique<ui::TScopedMessageDlgHandler>(
            [this](const ui::TMessageRequest& r) { return Answer(r); });
    }

    ~MainWindowSandbox()
    {
        CloseWindow();
        seam_.reset();
        ui::TStyleManager::TrySetStyle("Windows");
        ui::testing::UseTestLook();
        std::size_t i = 0;
        for (const TRootDirKey& k : RootDirKeys()) *k.Global = savedGlobals_[i++];
        ::setenv("HOME", savedHome_.c_str(), 1);
        std::error_code ec;
        std::filesystem::current_path(savedCwd_, ec);
    }
    MainWindowSandbox(const MainWindowSandbox&) = delete;
    MainWindowSandbox& operator=(const MainWindowSandbox&) = delete;

    // Makes the window (its start runs at once).
    TTestCarryover& OpenWindow()
    {
        CloseWindow();
        window_.reset(ui::Construct<TTestCarryover>(nullptr));
        return *window_;
    }
    TTestCarryover* Window() const { return window_.get(); }
    // Closes the window as the user would, then frees it. False when it
    // refused to close (it stays open).
    bool CloseWindow()
    {
        if (!window_) return true;
        if (window_->Visible()) {
            window_->Close();
            if (window_->Visible()) return false;
        } else if (!window_->CloseQuery()) {
            return false;
        }
        window_.reset();
        return true;
    }

    // --- the dialog seam
    std::vector<ui::TMessageRequest> requests;
    std::deque<ui::TMessageReply> answers;
    // Runs when the request comes, before it is answered.
    std::function<void(const ui::TMessageRequest&)> onRequest;

    static std::string KindName(ui::TMsgDlgType type)
    {
        switch (type) {
        case ui::TMsgDlgType::mtWarning: return "warning";
        case ui::TMsgDlgType::mtError: return "error";
        case ui::TMsgDlgType::mtInformation: return "information";
        case ui::TMsgDlgType::mtConfirmation: return "question";
        case ui::TMsgDlgType::mtCustom: return "plain";
        }
        return "?";
    }
    // The texts of the message boxes, "kind: text" in order (kinds: error,
    // warning, information, question, plain).
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& r : requests)
            if (r.Kind == ui::TDialogKind::dkMessage)
                out.push_back(KindName(r.DlgType) + ": " + r.Msg);
        return out;
    }
    // The requests of the program's own windows with that title.
    std::vector<ui::TMessageRequest> Forms(const std::string& title) const
    {
        std::vector<ui::TMessageRequest> out;
        for (const auto& r : requests)
            if (r.Kind == ui::TDialogKind::dkForm && r.Title == title) out.push_back(r);
        return out;
    }

    std::string LogsDir() const { return root + "Logs/"; }
    std::string FormsDir() const { return root + "IniFiles/Forms/"; }
    std::string PhotometryDir() const { return v10 + "Photometry/"; }
    std::unique_ptr<db::TConnection> Open(const std::string& file) const
    {
        auto cn = std::make_unique<db::TConnection>();
        cn->SetDatabase(databases + file);
        cn->Open();
        return cn;
    }

    TempFolder tmp;
    std::string start, root, databases, v10;

private:
    ui::TMessageReply Answer(const ui::TMessageRequest& r)
    {
        requests.push_back(r);
        if (onRequest) onRequest(r);
        if (!answers.empty()) {
            ui::TMessageReply a = answers.front();
            answers.pop_front();
            return a;
        }
        if (r.Kind == ui::TDialogKind::dkFolder || r.Kind == ui::TDialogKind::dkOpenFile ||
            r.Kind == ui::TDialogKind::dkSaveFile)
            return ui::mrCancel;
        return ui::ModalResultOf(r.DefaultButton);
    }

    std::filesystem::path savedCwd_;
    std::string savedHome_;
    std::vector<std::string> savedGlobals_;
    std::unique_ptr<ui::TScopedMessageDlgHandler> seam_;
    ui::TOwned<TTestCarryover> window_;
};

// Types text into an edit of a shown window as the user would, after
// emptying it.
inline void TypeInto(TO32FlexEdit& edit, const std::string& text)
{
    ASSERT_TRUE(edit.SetFocus());
    QWidget* w = edit.HostedWidget();
    ui::testing::KeyClick(w, Qt::Key_A, {}, Qt::ControlModifier);
    ui::testing::KeyClick(w, Qt::Key_Delete);
    for (char ch : text) {
        const QChar q(ch);
        ui::testing::KeyClick(w, q.toUpper().unicode(), QString(q));
    }
}

// Runs Act once from inside the run that Start begins (Start returns when
// the run has ended), at the first turn of the event queue at which Ready
// holds. True when Act ran.
inline bool DuringRun(TTestCarryover& w, const std::function<bool()>& Ready, const std::function<void()>& Act,
                      const std::function<void()>& Start)
{
    auto state = std::make_shared<int>(0);  // 0 waiting, 1 acted, 2 over
    std::function<void()> poll;
    poll = [&, state] {
        if (*state != 0) return;
        if (!Ready()) {
            ui::PostCall(&w, poll);
            return;
        }
        *state = 1;
        Act();
    };
    ui::PostCall(&w, poll);
    Start();
    const bool acted = *state == 1;
    *state = 2;
    return acted;
}

}  // namespace vxl::testing
