// Errors raised while the program's windows paint or show a page, under the
// program's own start (RunProgram and its error box): the box opens once the
// paint or the show event has returned, once per error, and a control whose
// paint failed is painted again after the box.
//
// RunProgram makes and ends the program's one application object: each
// case of this program runs in a process of its own (program_installation.h).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui/carryover_form.h"
#include "app/ui/program_start.h"
#include "app/ui/review_page.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "tests/app_start/program_installation.h"

namespace vxl::testing {
namespace {

// Never wait forever should something not arrive.
void EndAfterAWhile()
{
    QTimer::singleShot(30000, [] { ui::Application().Terminate(); });
}

// Lets the event loop run until done() holds or a few seconds have passed.
template <class F>
void RunUntil(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) ui::Application().ProcessMessages();
}

// A control whose first paint raises, and every paint while raiseAgain
// holds; it counts the paints that drew.
class TFirstPaintFails : public ui::TCustomControl {
public:
    using ui::TCustomControl::TCustomControl;
    int paints = 0;
    int drawn = 0;
    bool raiseAgain = false;

    // Qt is inside the control's paint event.
    bool InPaintEvent() const { return Widget()->testAttribute(Qt::WA_WState_InPaintEvent); }

protected:
    void Paint() override
    {
        if (++paints == 1 || raiseAgain) throw std::runtime_error("Canvas does not allow drawing");
        ++drawn;
        Canvas().Brush().Color = ui::clRed;
        Canvas().FillRect(ui::Rect(0, 0, Width(), Height()));
    }
};

// What the dialog seam saw of one box.
struct TBoxSeen {
    std::string text;
    bool inside = false;  // inside the paint or the show event
};

TEST(ProgramPaintErrors, APaintsErrorShowsItsBoxAfterThePaintAndTheControlIsPaintedAgain)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TFirstPaintFails* control = nullptr;
    std::vector<TBoxSeen> boxes;
    int drawnWhenTheBoxWent = -1;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        const bool inPaint = control && control->InPaintEvent();
        boxes.push_back({r.Msg, inPaint});
        // While the box is up the control is uncovered and painted again,
        // and the same error comes back: it is the error the box is about.
        if (control && !inPaint) {
            control->raiseAgain = true;
            control->Repaint();
            control->raiseAgain = false;
            drawnWhenTheBoxWent = control->drawn;
        }
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    int drawn = 0;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        ui::TCustomForm* form = ui::Application().MainForm();
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        control = ui::Construct<TFirstPaintFails>(form);
        control->SetParent(form);
        control->SetBounds(8, 8, 40, 20);
        control->Invalidate();
        RunUntil([&] { return !boxes.empty() && control->drawn > 0; });
        drawn = control->drawn;
        form->Close();
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Canvas does not allow drawing");
    EXPECT_FALSE(boxes[0].inside) << "the box opened inside the paint";
    EXPECT_EQ(drawnWhenTheBoxWent, 0);
    EXPECT_GT(drawn, 0) << "the control was not painted again after the box";
}

TEST(ProgramPaintErrors, AnErrorReopeningTheReviewTableShowsItsBoxAfterTheShowEvent)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    bool inShow = false;
    std::vector<TBoxSeen> boxes;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        boxes.push_back({r.Msg, inShow});
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    bool pageShown = false;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        ASSERT_FALSE(page.CurrentDB.empty());
        // The shown table has gone from the database since it was opened:
        // coming back to the page cannot open it again.
        page.cmbxTables->Items().Add("zz_dropped");
        page.cmbxTables->SetItemIndex(page.cmbxTables->Items().IndexOf("zz_dropped"));
        page.GenericTable().Close();
        inShow = true;
        form->nbkMain->SetActivePage(form->tsReview);
        inShow = false;
        pageShown = page.Showing();
        RunUntil([&] { return !boxes.empty(); });
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(pageShown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("zz_dropped"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(boxes[0].inside) << "the box opened inside the page's show event";
}

// The Review page's grid reads its rows as it draws them. While another
// program holds the database's lock no row can be read: the grid's error
// gets one box, after the paint, and once the lock has gone (while the box
// shows) the rows are read again and shown.
TEST(ProgramPaintErrors, AnUnreadableRowOfTheReviewTableShowsItsBoxAfterThePaintAndIsReadAgain)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    QWidget* viewport = nullptr;
    db::TConnection other;
    bool locked = false;
    std::vector<TBoxSeen> boxes;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        boxes.push_back({r.Msg, viewport && viewport->testAttribute(Qt::WA_WState_InPaintEvent)});
        if (locked) other.ExecSQL("COMMIT");
        locked = false;
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    std::vector<std::string> shown;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        TReviewPage& page = *form->ReviewPage;
        db::TTable& table = page.GenericTable();
        ASSERT_EQ(table.TableName(), "mpcorb");
        other.SetDatabase(table.Connection()->Database());
        other.Open();
        other.ExecSQL("INSERT INTO mpcorb (Number, Name) VALUES (1, 'Ceres'), (2, 'Pallas'), (3, 'Juno')");
        // The page's connection waits ten seconds for a lock; the case not.
        table.Connection()->SetBusyTimeout(0);
        form->nbkMain->SetActivePage(form->tsReview);
        viewport = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget())->viewport();
        table.Refresh();
        other.ExecSQL("BEGIN EXCLUSIVE");
        locked = true;
        viewport->update();
        RunUntil([&] { return !boxes.empty() && !locked && page.dbgrdGeneric->RowCount() == 3; });
        for (int row = 0; row < page.dbgrdGeneric->RowCount(); ++row)
            shown.push_back(page.dbgrdGeneric->CellText(row, 1));
        form->Close();
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("database is locked"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(boxes[0].inside) << "the box opened inside the grid's paint";
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Ceres", "Juno", "Pallas"}));
}

}  // namespace
}  // namespace vxl::testing
