// The please-wait window on a manual clock: the count down from 240 and its
// stop at 0, the count up, the restart, and the window freeing itself.
#include <gtest/gtest.h>

#include "catalogs/please_wait.h"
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

TEST(PleaseWait, ClosingFreesTheWindow) {
    Waiting w;
    w.form->ActivatePleaseWait();
    w.form->Close();
    ui::Application().ProcessMessages();
    EXPECT_EQ(frmPleaseWait, nullptr);
}

}  // namespace
}  // namespace vxl
