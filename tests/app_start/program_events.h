#pragma once
// What the cases of the program's own start do as the user does, and the
// fixtures they share: the event loop run for a while or until something
// holds, a pick from a combo's list, a key, the user answering a box, and a
// session table with a damaged row. For the cases of tests/app_start only
// (RunProgram made the application object).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/carryover_form.h"
#include "platform/db/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/test_support.h"

namespace vxl::testing {

// Never wait forever should something not arrive (after ms milliseconds).
inline void EndAfterAWhile(int ms = 30000)
{
    QTimer::singleShot(ms, [] { ui::Application().Terminate(); });
}

// The program's main window once it is active, with the Review page shown;
// null when the main form is not the program's.
inline TfrmCarryover* ShowReviewPage()
{
    auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
    if (!form) return nullptr;
    ui::testing::WaitForActivation(form);
    form->nbkMain->SetActivePage(form->tsReview);
    return form;
}

// Lets the event loop run until done() holds or a few seconds have passed.
template <class F>
inline void RunUntil(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) ui::Application().ProcessMessages();
}

// Lets the event loop run for ms milliseconds.
inline void RunFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) ui::Application().ProcessMessages();
}

// The user picks the entry text from combo's list.
inline void Choose(ui::TComboBox* combo, const std::string& text)
{
    const int i = combo->Items().IndexOf(text);
    ASSERT_GE(i, 0) << text;
    auto* box = static_cast<QComboBox*>(combo->HostedWidget());
    box->setCurrentIndex(i);
    emit box->activated(i);
}

// The user presses and lets go key k (typing text) in widget.
inline void PressKey(QWidget* widget, int k, const QString& text = {})
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, k, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &e);
    }
}

// The user at a box: the box stays up while the user reads it (the event
// loop runs meanwhile, as under a real modal box), then OK. The box is
// modal: a click on the window while one is up does nothing.
class TUserAtTheBox {
public:
    explicit TUserAtTheBox(int readMs = 0)
        : seam_([this, readMs](const ui::TMessageRequest& r) {
              texts.push_back(r.Msg);
              ++up_;
              RunFor(readMs);
              --up_;
              return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
          })
    {
    }
    bool BoxUp() const { return up_ > 0; }
    std::vector<std::string> texts;

private:
    int up_ = 0;
    ui::TScopedMessageDlgHandler seam_;
};

// Thirty photometry sessions whose second keeps a long note on overflow
// pages; the first of those pages is damaged (its link to the next page
// points far beyond the file's end). Counting the rows and reading every
// other row works; reading the second raises "database disk image is
// malformed".
inline void DamageTheSecondSession(const std::string& file)
{
    constexpr int kPageSize = 4096;
    std::int64_t page = 0;
    {
        db::TConnection cn;
        cn.SetDatabase(file);
        cn.Open();
        cn.ExecSQL("PRAGMA page_size = " + std::to_string(kPageSize));
        cn.ExecSQL("VACUUM");
        cn.ExecBatch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)"
                     " INSERT INTO phsess (ID, SessName, Notes)"
                     " SELECT i, 'Session ' || i, CASE i WHEN 2 THEN printf('%.*c', 20000, 'x') END FROM n;");
        ASSERT_EQ(cn.ExecSQLScalar("PRAGMA page_size").AsInteger(), kPageSize);
        page = cn.ExecSQLScalar("SELECT pageno FROM dbstat WHERE name = 'phsess' AND pagetype = 'overflow'"
                                " ORDER BY path LIMIT 1")
                   .AsInteger();
        ASSERT_GT(page, 1);
    }
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((page - 1) * kPageSize);
    const char link[4] = {'\x7F', '\xFF', '\xFF', '\xF0'};
    f.write(link, sizeof link);
    ASSERT_TRUE(f.good());
}

}  // namespace vxl::testing
