/*
 * Checks how button, check box and combo box controls turn clicks, keys and tooltip events into
 * state changes and handler calls. A test places controls on the fixture's form, drives them
 * through their properties or through events sent to the Qt widgets behind them, then compares the
 * resulting state. Where handlers matter, it compares a whole record of the calls, so an extra
 * call fails just like a missing one. The combo box tests share a derived fixture whose four
 * handlers write to one log.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QHelpEvent>

#include <string>
#include <vector>

#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::StdControlTest;
using testing::KeyClick;
using testing::MouseClick;
using testing::PlaceOn;

TEST_F(StdControlTest, ModalFormClosesWithTheResultOfTheButtonTheDialogKeysClick)
{
    auto* accept = PlaceOn<TButton>(form.get(), "btnAcceptAll", Bounds(10, 200, 90, 25));
    accept->SetCaption("Accept All");
    accept->SetDefault(true);
    accept->SetModalResult(mrOk);
    auto* change = PlaceOn<TButton>(form.get(), "btnChange", Bounds(110, 200, 90, 25));
    change->SetCaption("Change");
    change->SetCancel(true);
    change->SetModalResult(mrCancel);
    auto* other = PlaceOn<TCheckBox>(form.get(), "ckbxOther", Bounds(10, 10, 90, 20));
    std::vector<std::string> clicks;
    accept->OnClick = [&](TComponent*) { clicks.push_back("accept"); };
    change->OnClick = [&](TComponent*) { clicks.push_back("change"); };

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        TModalResult result;
        const char* clicked;
    };
    // Ctrl+Enter does not click the default button, so the modal result is still mrNone after it.
    // The Escape that follows clicks the cancel button, hence mrCancel and "change" in the third
    // row.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, mrOk, "accept"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, mrCancel, "change"},
        {"Ctrl+Enter, then Escape", Qt::Key_Return, Qt::ControlModifier, mrCancel, "change"},
    };
    for (const Case& c : cases) {
        clicks.clear();
        // The check box is neither the default nor the cancel button, so with the focus there a
        // button is clicked only if the dialog key is passed on to it.
        form->SetActiveControl(other);
        testing::WhenModalShows([&](QWidget*) {
            QWidget* focus = other->HostedWidget();
            KeyClick(focus, c.key, c.key == Qt::Key_Escape ? "\x1b" : "\r", c.mods);
            // A key that closes nothing leaves the form open: Escape ends it.
            if (form->ModalResult() == mrNone) KeyClick(focus, Qt::Key_Escape, "\x1b");
        });
        EXPECT_EQ(form->ShowModal(), c.result) << c.name;
        EXPECT_EQ(clicks, std::vector<std::string>{c.clicked}) << c.name;
    }
}

TEST_F(StdControlTest, ButtonClickedByMouseSpaceOrAcceleratorFiresOnClickOnce)
{
    auto* b = PlaceOn<TButton>(form.get(), "btnRun", Bounds(10, 10, 90, 25));
    b->SetCaption("&Run");
    auto* box = PlaceOn<TCheckBox>(form.get(), "ckbxX", Bounds(10, 50, 90, 20));
    Show();
    int clicks = 0;
    b->OnClick = [&](TComponent*) { ++clicks; };
    MouseClick(b->HostedWidget(), Qt::LeftButton, {20, 10});
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(b->SetFocus());
    KeyClick(b->HostedWidget(), Qt::Key_Space, " ");
    EXPECT_EQ(clicks, 2);
    // With the focus on the check box, Alt+R can reach the button only through the R marked in
    // "&Run". The accelerator also moves the focus to the button, as Focused() confirms below.
    ASSERT_TRUE(box->SetFocus());
    KeyClick(box->HostedWidget(), Qt::Key_R, "r", Qt::AltModifier);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(b->Focused());
    // The caption shows its access key, but Qt keeps no shortcut of its own.
    auto* qb = static_cast<QAbstractButton*>(b->HostedWidget());
    EXPECT_EQ(qb->text().toStdString(), "&Run");
    EXPECT_TRUE(qb->shortcut().isEmpty());
}

TEST_F(StdControlTest, CheckBoxClickAndSpaceToggleCheckedAndFireOnClickOnce)
{
    auto* box = PlaceOn<TCheckBox>(form.get(), "ckbxMarkProcessed", Bounds(10, 10, 120, 20));
    box->SetCaption("Mark Processed");
    box->SetHint("Appends \"P\" to base file name\rsecond line");
    box->SetShowHint(true);
    Show();
    std::vector<bool> seen;
    box->OnClick = [&](TComponent* sender) { seen.push_back(static_cast<TCheckBox*>(sender)->Checked()); };

    MouseClick(box->HostedWidget(), Qt::LeftButton, {6, 10});
    EXPECT_EQ(seen, std::vector<bool>{true});
    ASSERT_TRUE(box->SetFocus());
    KeyClick(box->HostedWidget(), Qt::Key_Space, " ");
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // The program's changes fire it too, but only when something changes.
    box->SetChecked(false);
    box->SetChecked(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(static_cast<QAbstractButton*>(box->HostedWidget())->isChecked());
    // The carriage return in the hint has become a line feed by the time Qt holds it as the
    // tooltip.
    EXPECT_EQ(box->Widget()->toolTip().toStdString(), "Appends \"P\" to base file name\nsecond line");
    EXPECT_EQ(GetOrdProp(*box, "Checked"), 1);
}

class ComboBoxTest : public StdControlTest {
protected:
    void SetUp() override
    {
        StdControlTest::SetUp();
        combo = PlaceOn<TComboBox>(form.get(), "cmbxStyle", Bounds(10, 10, 150, 23));
        combo->SetStyle(TComboBoxStyle::csDropDownList);
        // With sorting on, the names end up as CopperDark 0, Fusion 1 and Windows 2, whatever the
        // order of the Add() calls. The indices in the tests count on this.
        combo->SetSorted(true);
        for (const char* s : {"Windows", "CopperDark", "Fusion"}) combo->Items().Add(s);
        combo->OnSelect = [this](TComponent*) { log.push_back("select " + combo->Text()); };
        combo->OnChange = [this](TComponent*) { log.push_back("change " + combo->Text()); };
        combo->OnDropDown = [this](TComponent*) { log.push_back("dropdown"); };
        combo->OnCloseUp = [this](TComponent*) { log.push_back("closeup"); };
        Show();
        ASSERT_TRUE(combo->SetFocus());
    }
    TComboBox* combo = nullptr;
    std::vector<std::string> log;
};

TEST_F(ComboBoxTest, SortedEntriesAndTheProgramsChoicesFireNothing)
{
    EXPECT_EQ(combo->Items().Text(), "CopperDark\nFusion\nWindows\n");
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->Text(), "Windows");
    EXPECT_EQ(static_cast<QComboBox*>(combo->HostedWidget())->currentText().toStdString(), "Windows");
    // Adding an entry before the chosen one keeps that entry chosen.
    combo->Items().Add("Aqua");
    EXPECT_EQ(combo->ItemIndex(), 3);
    // Aqua now sorts first, so the order is Aqua, CopperDark, Fusion, Windows and Fusion is at 2,
    // no longer at 1.
    combo->SetText("Fusion");
    EXPECT_EQ(combo->ItemIndex(), 2);
    // In this list-only style a text that matches no entry clears the choice, and Text() becomes
    // empty instead of keeping the words.
    combo->SetText("none of them");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->ItemIndex(), -1);
    SetOrdProp(*combo, "ItemIndex", 1);
    EXPECT_EQ(combo->Text(), "CopperDark");
    EXPECT_TRUE(log.empty());
}

TEST_F(ComboBoxTest, ChoosingOpeningAndClosingFireTheirEvents)
{
    // Setting the index fires nothing, so the log holds just the Down key's step from 0 to 1. With
    // both handlers set, that step calls OnSelect and not OnChange.
    combo->SetItemIndex(0);
    KeyClick(combo->HostedWidget(), Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"select Fusion"});
    log.clear();
    combo->SetDroppedDown(true);
    EXPECT_TRUE(combo->DroppedDown());
    combo->SetDroppedDown(false);
    EXPECT_EQ(log, (std::vector<std::string>{"dropdown", "closeup"}));
    // Without OnSelect a choice fires OnChange.
    combo->OnSelect = nullptr;
    log.clear();
    KeyClick(combo->HostedWidget(), Qt::Key_Down);
    EXPECT_EQ(log, std::vector<std::string>{"change Windows"});
}

TEST_F(ComboBoxTest, DropDownStyleTakesTypedTextAndFiresOnChange)
{
    combo->SetStyle(TComboBoxStyle::csDropDown);
    auto* box = static_cast<QComboBox*>(combo->HostedWidget());
    ASSERT_TRUE(box->isEditable());
    // The edit text is set on the Qt widget, as typing would change it. "Fus" is merely the start
    // of an entry and chooses none; the full "Fusion" matches entry 1. Both edits fire OnChange
    // even though OnSelect is set.
    box->setEditText("Fus");
    EXPECT_EQ(combo->Text(), "Fus");
    EXPECT_EQ(combo->ItemIndex(), -1);
    box->setEditText("Fusion");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"change Fus", "change Fusion"}));
}

}  // namespace
}  // namespace vxl::ui

namespace vxl::ui {
namespace {

TEST_F(StdControlTest, AControlsHintStaysUpForTheApplicationsHidePause)
{
    auto* box = testing::PlaceOn<TCheckBox>(form.get(), "ckbxHinted", Bounds(10, 10, 120, 20));
    box->SetHint("Path to root\rsecond line");
    box->SetShowHint(true);
    Show();
    // The pause is a setting of the application, not of the form, so it is put back at the end to
    // keep later tests from running with 1200.
    const int saved = Application().HintHidePause;
    // Two values in turn show that the pause is read when the tooltip event arrives: the hint is
    // not set again between them.
    for (int pause : {5000, 1200}) {
        Application().HintHidePause = pause;
        QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), box->Widget()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box->Widget(), &e);
        EXPECT_EQ(box->Widget()->toolTipDuration(), pause);
    }
    Application().HintHidePause = saved;
}

}  // namespace
}  // namespace vxl::ui
