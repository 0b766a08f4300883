// The please-wait window on a manual clock: the count down from 240 and its
// stop at 0, the count up, the restart, the texts shown whole, and the
// window freeing itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "catalogs/please_wait.h"
#include "platform/ui/canvas.h"
#include "platform/ui/render.h"
#include "platform/ui/test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

struct Waiting {
    ui::testing::TManualClock clock;
    TfrmPleaseWait* form;
    Waiting() {
        ui::testing::TestApp();
        form = ui::Construct<TfrmPleaseWait>(nullptr);
    }
    ~Waiting() {
        if (frmPleaseWait == form) ui::TComponent::Free(form);
    }
    std::string Shown() const { return form->Label3->Caption(); }
};

TEST(PleaseWait, CountsDownFrom240AndStopsAt0) {
    Waiting w;
    EXPECT_EQ(frmPleaseWait, w.form);
    EXPECT_EQ(w.form->Caption(), "Extracting Star Data");
    EXPECT_EQ(w.form->Label1->Caption(), "Extracting Star Data from Image");
    EXPECT_EQ(w.Shown(), "Time out: ");
    EXPECT_EQ(w.form->FTime, 240);
    EXPECT_FALSE(w.form->CountUp);
    // The timer runs from creation, before the window is shown.
    w.clock.Advance(1000);
    EXPECT_EQ(w.Shown(), "Time out: 239s");
    w.clock.Advance(239 * 1000);
    EXPECT_EQ(w.Shown(), "Time out: 0s");
    EXPECT_FALSE(w.form->Timer1->Enabled());
    w.clock.Advance(5000);
    EXPECT_EQ(w.Shown(), "Time out: 0s");
    EXPECT_EQ(w.form->FTime, 0);

    // Activating restarts the count-down, even after it stopped.
    w.form->ActivatePleaseWait();
    EXPECT_TRUE(w.form->Timer1->Enabled());
    EXPECT_EQ(w.form->FTime, 240);
    w.clock.Advance(1000);
    EXPECT_EQ(w.Shown(), "Time out: 239s");
    w.form->DeactivatePleaseWait();
    EXPECT_FALSE(w.form->Timer1->Enabled());
    EXPECT_FALSE(w.form->Visible());
    EXPECT_EQ(w.form->FTime, 240);
}

TEST(PleaseWait, CountsUpWithoutLimit) {
    Waiting w;
    w.form->CountUp = true;
    w.form->FTime = 0;
    w.clock.Advance(1000);
    EXPECT_EQ(w.Shown(), "Elapsed Time: 1s");
    w.clock.Advance(400 * 1000);
    EXPECT_EQ(w.Shown(), "Elapsed Time: 401s");
    EXPECT_TRUE(w.form->Timer1->Enabled());
    w.form->ActivatePleaseWait();
    EXPECT_EQ(w.form->FTime, 0);
    w.form->DeactivatePleaseWait();
}

// The rectangle a label's text takes, wrapped at the label's width in its
// font, as the label draws it.
ui::TRect Measured(const ui::TLabel& label) {
    ui::TCanvas measure;
    measure.Font().Assign(label.Font());
    ui::TRect r = ui::Rect(0, 0, label.Width(), 0);
    measure.DrawText(label.Caption(), r, ui::DT_CALCRECT | ui::DT_WORDBREAK | ui::DT_CENTER | ui::DT_EXPANDTABS);
    return r;
}

// Every text is shown whole: each label holds its wrapped text, the labels
// do not run into each other and the window holds them, with the stored
// texts as soon as the window is made (the wait line takes two lines) and
// once activated, and with a longer one its user puts in before showing it.
TEST(PleaseWait, EveryTextIsShownWhole) {
    struct Case {
        const char* name;
        std::string label2;
        bool activated;
    } cases[] = {
        {"made", "", false},
        {"stored", "", true},
        {"user's", "Please wait while the stars of the image are matched against the catalog", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Waiting w;
        if (!c.label2.empty()) w.form->Label2->SetCaption(c.label2);
        if (c.activated) w.form->ActivatePleaseWait();
        const ui::TLabel* labels[] = {w.form->Label1, w.form->Label2, w.form->Label3};
        int below = 0;
        for (const ui::TLabel* l : labels) {
            SCOPED_TRACE(l->Name());
            const ui::TRect text = Measured(*l);
            EXPECT_LE(text.Width(), l->Width());
            EXPECT_LE(text.Height(), l->Height());
            EXPECT_GE(l->Top(), below);
            below = l->Top() + l->Height();
            EXPECT_GE(l->Left(), 0);
            EXPECT_LE(l->Left() + l->Width(), w.form->ClientWidth());
        }
        EXPECT_LE(below, w.form->ClientHeight());
        if (const char* dir = std::getenv("VXL_SCREENSHOT_DIR"); dir && *dir)
            ui::RenderControl(*w.form).save(QString::fromStdString(std::string(dir) + "/please_wait_" + c.name + ".png"));
        w.form->DeactivatePleaseWait();
    }
}

TEST(PleaseWait, ClosingFreesTheWindow) {
    Waiting w;
    w.form->ActivatePleaseWait();
    w.form->Close();
    ui::Application().ProcessMessages();
    EXPECT_EQ(frmPleaseWait, nullptr);
}

}  // namespace
}  // namespace vxl
