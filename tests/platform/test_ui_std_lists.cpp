#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/memo.h"
#include "platform/ui/std_lists.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::PlaceOn;
using testing::StdControlTest;

// An entry's object that records its own end, and cries out when freed twice.
struct Tracked {
    Tracked(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    ~Tracked() { log.push_back(name); }
    std::string name;
    std::vector<std::string>& log;
};

class CheckListTest : public StdControlTest {
protected:
    void SetUp() override
    {
        StdControlTest::SetUp();
        list = PlaceOn<TCheckListBox>(form.get(), "cklstAstrometry", Bounds(10, 10, 200, 150));
    }
    int Add(const std::string& name) { return list->AddObject(name, std::make_unique<Tracked>(name, freed)); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const std::string& s : list->Items()) out.push_back(s);
        return out;
    }
    std::vector<bool> Ticks() const
    {
        std::vector<bool> out;
        for (int i = 0; i < list->Count(); ++i) out.push_back(list->Checked(i));
        return out;
    }
    QWidget* Viewport() { return static_cast<QAbstractScrollArea*>(list->HostedWidget())->viewport(); }
    // Control coordinates to the viewport's.
    QPoint At(int x, int y) { return Viewport()->mapFrom(list->Widget(), QPoint(x, y)); }

    std::vector<std::string> freed;
    TCheckListBox* list = nullptr;
};

TEST_F(CheckListTest, RemovingEntriesFreesTheirObjectsOnce)
{
    for (const char* n : {"A_AST", "B_AST", "C_AST", "D_AST"}) Add(n);
    EXPECT_EQ(static_cast<Tracked*>(list->Items().Objects(2))->name, "C_AST");

    list->Items().Delete(1);
    EXPECT_EQ(freed, (std::vector<std::string>{"B_AST"}));

    // Replacing an entry's object frees the one it held.
    auto* d = list->Items().Objects(2);
    list->Items().SetObjects(2, nullptr);
    EXPECT_EQ(freed, (std::vector<std::string>{"B_AST", "D_AST"}));
    EXPECT_EQ(list->Items().IndexOfObject(d), -1);

    // A moved entry keeps its object.
    list->Items().Move(0, 1);
    EXPECT_EQ(freed.size(), 2U);

    list->Items().Clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"B_AST", "D_AST", "A_AST", "C_AST"}));

    // What the list holds when it goes is freed with it.
    Add("E_AST");
    Add("F_AST");
    form.reset();
    EXPECT_EQ(freed.size(), 6U);
}

TEST_F(CheckListTest, AnObjectSharedByTwoEntriesIsFreedWhenTheLastGoes)
{
    Add("first");
    list->Items().AddObject("again", list->Items().Objects(0));
    list->Items().Delete(0);
    EXPECT_TRUE(freed.empty());
    list->Items().Delete(0);
    EXPECT_EQ(freed, (std::vector<std::string>{"first"}));
}

TEST_F(CheckListTest, TicksFollowTheirEntries)
{
    for (const char* n : {"a", "b", "c", "d"}) Add(n);
    list->SetChecked(1, true);
    list->SetChecked(3, true);
    list->Items().Insert(0, "new");
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true, false, true}));
    list->Items().Delete(2);
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false, true}));
    list->Items().Exchange(0, 3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"d", "a", "c", "new"}));
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, false, false, false}));
    EXPECT_THROW(list->Checked(4), rtl::EListError);
    EXPECT_THROW(list->SetChecked(-1, true), rtl::EListError);
}

TEST_F(CheckListTest, TheBoxAndSpaceTickWhileTheTextOnlySelects)
{
    for (const char* n : {"a", "b", "c"}) Add(n);
    Show();
    const TRect r1 = list->ItemRect(1);
    const int mid = (r1.Top + r1.Bottom) / 2;

    // A click on the text selects the entry (one at a time) without ticking it.
    testing::MouseClick(Viewport(), Qt::LeftButton, At(100, mid));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));

    testing::MouseClick(Viewport(), Qt::LeftButton, At(r1.Left + 8, mid));
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false}));

    const TRect r2 = list->ItemRect(2);
    testing::MouseClick(Viewport(), Qt::LeftButton, At(100, (r2.Top + r2.Bottom) / 2));
    EXPECT_EQ(list->ItemIndex(), 2);
    testing::KeyClick(list->HostedWidget(), Qt::Key_Space, " ");
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, true}));
    testing::KeyClick(list->HostedWidget(), Qt::Key_Space, " ");
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false}));
}

TEST_F(CheckListTest, ATickedEntryShowsItsMark)
{
    for (const char* n : {"a", "b"}) Add(n);
    list->SetChecked(0, true);
    Show();
    const QImage shot = testing::Render(list->Widget());
    auto darkIn = [&](const TRect& item) {
        int dark = 0;
        for (int y = item.Top; y < item.Bottom; ++y)
            for (int x = item.Left + 2; x < item.Left + 15; ++x)
                if (testing::PixelAt(shot, x, y) == clBlack) ++dark;
        return dark;
    };
    EXPECT_GT(darkIn(list->ItemRect(0)), 6);
    EXPECT_EQ(darkIn(list->ItemRect(1)), 0);
}

TEST_F(StdControlTest, PlainListBoxHoldsItsItems)
{
    auto* list = PlaceOn<TListBox>(form.get(), "lbFiles", Bounds(0, 0, 120, 100));
    list->Items().SetText("one\ntwo\n");
    list->SetItemIndex(1);
    EXPECT_EQ(list->ClassName(), "TListBox");
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->ItemIndex(), 1);
}

// A list given more items than fit while its form is hidden, its window
// made already: once shown its scroll bar shows, and a click on the bar's
// lower arrow scrolls by a row.
TEST_F(StdControlTest, AListFilledBeforeItIsShownScrollsWithItsBar)
{
    auto* list = PlaceOn<TListBox>(form.get(), "lbFiles", Bounds(0, 0, 120, 60));
    QScrollBar* bar = static_cast<QAbstractScrollArea*>(list->HostedWidget())->verticalScrollBar();
    for (int i = 0; i < 20; ++i) list->Items().Add("item " + std::to_string(i));
    Show();
    ASSERT_TRUE(bar->isVisible());
    testing::MouseClick(bar, Qt::LeftButton, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_EQ(list->TopIndex(), 1);
}

// The options confirmation: a read-only memo with 10-pixel text margins,
// anchored on four sides, between a title and two buttons.
class ConfirmMemoTest : public StdControlTest {
protected:
    void SetUp() override
    {
        StdControlTest::SetUp();
        form->SetBounds(0, 0, 464, 261);
        memo = PlaceOn<TMemo>(form.get(), "Memo1", Bounds(8, 40, 448, 170));
        memo->SetReadOnly(true);
        memo->SetScrollBars(TScrollStyle::ssVertical);
        memo->SetMargins(10, 10);
        memo->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
        auto* accept = PlaceOn<TButton>(form.get(), "btnAccept", Bounds(100, 222, 100, 28));
        accept->SetText("Accept All");
        accept->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akBottom});
        std::string text;
        // Lines long enough to wrap at the narrower width.
        for (int i = 1; i <= 30; ++i) text += "Option " + std::to_string(i) + " = " + std::string(60, 'W') + "\n";
        memo->Lines().SetText(text);
    }
    // The first and last columns of the memo holding text pixels (-1 when none).
    std::pair<int, int> InkColumns()
    {
        const QImage shot = testing::Render(memo->Widget());
        const int bar = memo->Editor()->verticalScrollBar()->width();
        int first = -1;
        int last = -1;
        for (int x = 2; x < shot.width() - 2 - bar; ++x)  // inside the frame
            for (int y = 4; y < 40; ++y)
                if ((testing::PixelAt(shot, x, y) & 0xFF) < 128) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
    TMemo* memo = nullptr;
};

TEST_F(ConfirmMemoTest, KeepsItsMarginsAndGrowsWithTheForm)
{
    Show();
    EXPECT_EQ(memo->Editor()->textCursor().position(), 0);
    const auto [first, last] = InkColumns();
    // Frame, margin, then the editor's own few pixels of spacing.
    EXPECT_GE(first, 2 + 10);
    EXPECT_LE(first, 2 + 10 + 6);

    form->SetBounds(0, 0, 600, 400);
    EXPECT_EQ(memo->Left(), 8);
    EXPECT_EQ(memo->Top(), 40);
    EXPECT_EQ(memo->Width(), 448 + 136);
    EXPECT_EQ(memo->Height(), 170 + 139);
    const auto [first2, last2] = InkColumns();
    EXPECT_EQ(first2, first);
    // The text is drawn clear of the right margin, before the scroll bar.
    const int bar = memo->Editor()->verticalScrollBar()->width();
    EXPECT_LE(last, 448 - 2 - bar - 10);
    EXPECT_LE(last2, memo->Width() - 2 - bar - 10);
    EXPECT_EQ(memo->Editor()->textCursor().position(), 0);
}

TEST_F(ConfirmMemoTest, IsReadOnly)
{
    Show();
    const std::string before = memo->Lines().Text();
    memo->SetFocus();
    testing::KeyClick(memo->Editor(), Qt::Key_X, "x");
    testing::KeyClick(memo->Editor(), Qt::Key_Delete);
    EXPECT_EQ(memo->Lines().Text(), before);
    EXPECT_FALSE(memo->Modified());
}

}  // namespace
}  // namespace vxl::ui
