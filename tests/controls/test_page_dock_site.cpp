// The page control as a dock site: forms docked into it get pages of their
// own, and leave again by drag or double-click.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/component_watch.h"
#include "platform/ui/docking.h"
#include "tests/controls/tab_test_support.h"

namespace vxl {
namespace {

using testing::ProcessEvents;
using testing::TPageForm;
using ui::testing::SendMouse;

// A dock-site page control with two pages of its own and a form to dock.
struct DockFixture : TPageForm {
    // Declared in the derived fixture, so it is destroyed before the members of TPageForm. A
    // client still docked at the end of a test therefore goes before the form and page control
    // that hold it.
    ui::TOwned<ui::TForm> client;

    explicit DockFixture(const std::string& caption = "Star chart") : TPageForm(400, 300, {"Convert", "Review"})
    {
        pages->SetDockSite(true);
        form->Show();
        // Made with a null owner, so this pointer is what frees the form. It is left hidden: each
        // test decides whether to call Show before docking, because that decides whether the new
        // tab is visible.
        client = ui::MakeOwned<ui::TForm>(nullptr);
        client->SetCaption(caption);
        client->SetBounds(500, 100, 200, 150);
        ProcessEvents();
    }
    // A point on the tab of page, in the page control's client coordinates.
    QPoint TabPoint(const TRzTabSheet* page) const
    {
        // Hit-tests the top 40 rows from left to right and returns the first point on the tab. The
        // check for TabIndex() >= 0 matters because a hidden tab has index -1, which must not
        // match a position off the tabs.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < pages->Width(); ++x)
                if (pages->TabAtPos(x, y) == page->TabIndex() && page->TabIndex() >= 0) return {x, y};
        // A non-fatal failure: the caller carries on with the point (0, 0), so later expectations
        // may fail as a result of this one.
        ADD_FAILURE() << "no tab for " << page->Caption();
        return {};
    }
    // A docked form's page is appended, so this finds it right after docking. It needs at least
    // one page, since a count of 0 would ask for index -1.
    TRzTabSheet* LastPage() const { return pages->Pages(pages->PageCount() - 1); }
};

TEST(PageDockSite, DockedFormGetsAPageNamedUpToTheLineBreakAndFollowsItsText)
{
    DockFixture f("Star chart\r\nsecond line");
    f.client->Show();
    ASSERT_TRUE(ui::ManualDock(f.client.get(), f.pages));

    ASSERT_EQ(f.pages->PageCount(), 3);
    TRzTabSheet* page = f.LastPage();
    EXPECT_EQ(page->Caption(), "Star chart");
    EXPECT_TRUE(page->TabVisible());
    EXPECT_EQ(f.pages->ActivePage(), page);
    EXPECT_EQ(f.client->Parent(), page);
    EXPECT_EQ(f.client->Align(), ui::TAlign::alClient);
    EXPECT_EQ(ui::HostDockSite(f.client.get()), f.pages);
    EXPECT_EQ(f.pages->DockedClientOf(page), f.client.get());
    // Not a second time while it sits there.
    EXPECT_FALSE(ui::ManualDock(f.client.get(), f.pages));
    EXPECT_EQ(f.pages->PageCount(), 3);

    // The client stays docked throughout, so each new caption must reach the tab by itself. The
    // text is cut at the first CR or LF: "Log\nmore" gives "Log", and "\rAll" breaks at position 0
    // and gives an empty caption.
    for (const auto& [text, tab] : std::vector<std::pair<std::string, std::string>>{
             {"Log", "Log"}, {"Log\nmore", "Log"}, {"\rAll", ""}, {"Plain text", "Plain text"}}) {
        f.client->SetCaption(text);
        EXPECT_EQ(page->Caption(), tab) << text;
    }
}

TEST(PageDockSite, HiddenControlGetsAHiddenTabAndTheActivePageStays)
{
    DockFixture f;
    f.pages->SetActivePage(f.sheets[1]);
    // The client has not been shown here, unlike in the test above, so docking succeeds but must
    // not activate the new page.
    ASSERT_TRUE(ui::ManualDock(f.client.get(), f.pages));

    TRzTabSheet* page = f.LastPage();
    EXPECT_FALSE(page->TabVisible());
    EXPECT_EQ(page->TabIndex(), -1);
    EXPECT_EQ(f.pages->ActivePage(), f.sheets[1]);

    f.client->Show();
    EXPECT_TRUE(page->TabVisible());
    f.client->Hide();
    EXPECT_FALSE(page->TabVisible());
}

TEST(PageDockSite, UndockingTheActivePageSelectsTheNextPageBeforeFreeingItsOwn)
{
    DockFixture f;
    f.client->Show();
    ASSERT_TRUE(ui::ManualDock(f.client.get(), f.pages));
    TRzTabSheet* page = f.LastPage();
    ASSERT_EQ(f.pages->ActivePage(), page);

    // The page is freed by the undocking below, so its pointer can't be used afterwards; the watch
    // answers whether it still exists.
    const ui::TComponentWatch watch(page);
    std::vector<bool> pageAliveAtChange;
    // Collecting into a vector checks two things at once: OnChange fires exactly once, and the old
    // page is still alive when it does.
    f.pages->OnChange = [&](ui::TComponent*) { pageAliveAtChange.push_back(watch.Alive()); };
    // A null site takes the control out of its dock and leaves it a window of its own.
    ASSERT_TRUE(ui::ManualDock(f.client.get(), nullptr));

    EXPECT_EQ(pageAliveAtChange, std::vector<bool>{true});
    EXPECT_FALSE(watch.Alive());
    EXPECT_EQ(f.pages->PageCount(), 2);
    EXPECT_EQ(f.pages->ActivePage(), f.sheets[0]);  // the next page, wrapping round
    EXPECT_EQ(f.client->Parent(), nullptr);
    EXPECT_EQ(ui::HostDockSite(f.client.get()), nullptr);
    EXPECT_TRUE(f.client->Widget()->isWindow());
    EXPECT_EQ(f.client->Align(), ui::TAlign::alNone);
}

TEST(PageDockSite, DoubleClickOnTheTabUndocksOnlyWhenAllowed)
{
    for (const bool allowed : {true, false}) {
        // A new fixture for each round, since the first round leaves the client undocked.
        DockFixture f;
        f.client->Show();
        ASSERT_TRUE(ui::ManualDock(f.client.get(), f.pages));
        f.pages->SetDblClickUndocks(allowed);
        ui::testing::MouseDoubleClick(f.pages->Widget(), f.TabPoint(f.LastPage()));
        EXPECT_EQ(ui::HostDockSite(f.client.get()) == nullptr, allowed) << allowed;
        EXPECT_EQ(f.pages->PageCount(), allowed ? 2 : 3) << allowed;
        EXPECT_FALSE(ui::DockDragPending());
    }
}

TEST(PageDockSite, DraggingTheTabPastTheThresholdMovesTheControlToAnotherSite)
{
    DockFixture f;
    f.client->Show();
    ASSERT_TRUE(ui::ManualDock(f.client.get(), f.pages));
    // A second dock site beside the first on the same form.
    f.form->SetBounds(20, 20, 800, 300);
    // The form is widened to 800 so that this site, spanning x from 420 to 720, fits beside the
    // first.
    auto* other = new TRzPageControl(f.form.get());
    other->SetParent(f.form.get());
    other->SetBounds(420, 0, 300, 200);
    other->SetDockSite(true);
    ProcessEvents();

    QWidget* w = f.pages->Widget();
    const QPoint tab = f.TabPoint(f.LastPage());
    // Released within the threshold: no drag, the control stays.
    SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, tab);
    // One pixel short of the threshold, the largest horizontal move that must still count as a
    // click.
    SendMouse(w, QEvent::MouseMove, Qt::LeftButton, tab + QPoint(ui::DefaultDragThreshold - 1, 0));
    EXPECT_FALSE(ui::DockDragging());
    SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, tab + QPoint(ui::DefaultDragThreshold - 1, 0));
    EXPECT_EQ(ui::HostDockSite(f.client.get()), f.pages);
    EXPECT_FALSE(ui::DockDragPending());

    // Past it and dropped on the other site.
    const QPoint drop(500, 100);
    // The same tab point serves again because the first gesture changed nothing. The drop point is
    // in the client coordinates of f.pages, as w receives all the events, even those beyond its
    // edge.
    SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, tab);
    SendMouse(w, QEvent::MouseMove, Qt::LeftButton, drop);
    EXPECT_TRUE(ui::DockDragging());
    SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, drop);
    EXPECT_EQ(ui::HostDockSite(f.client.get()), other);
    EXPECT_EQ(f.pages->PageCount(), 2);
    ASSERT_EQ(other->PageCount(), 1);
    EXPECT_EQ(other->Pages(0)->Caption(), "Star chart");
    EXPECT_EQ(f.client->Parent(), other->Pages(0));
}

TEST(PageDockSite, AControlFreedWhileDockedLeavesTheSiteSound)
{
    DockFixture f;
    f.client->Show();
    ASSERT_TRUE(ui::ManualDock(f.client.get(), f.pages));
    f.client.reset();
    // Neither the client list nor the lookup by page may still return the freed form.
    EXPECT_TRUE(f.pages->DockClients().empty());
    EXPECT_EQ(f.pages->DockedClientOf(f.LastPage()), nullptr);
}

TEST(PageDockSite, OnlyADockSiteTakesControlsIn)
{
    DockFixture f;
    // The fixture has turned docking on, so it is turned off here. The refusal must come before
    // any page is added or the parent changes.
    f.pages->SetDockSite(false);
    EXPECT_FALSE(ui::ManualDock(f.client.get(), f.pages));
    EXPECT_EQ(f.pages->PageCount(), 2);
    EXPECT_EQ(f.client->Parent(), nullptr);
}

}  // namespace
}  // namespace vxl
