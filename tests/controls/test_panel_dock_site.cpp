// The panel as a dock site: docked controls lie beside or below their
// grabbers, and leave by drag or by the grabber's close glyph.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <functional>

#include "controls/panels/dock_sites.h"
#include "controls/panels/panel.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/docking.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

using ui::PixelColor;
using ui::testing::SendMouse;

// Counts its paints and gathers the regions they painted, so a test sees
// whether and where it was invalidated.
class PaintCountingPanel : public TRzPanel {
public:
    // Members are built before the constructor body runs, so regions_ can be installed here. Qt
    // drops an event filter by itself when the filter object is destroyed.
    explicit PaintCountingPanel(ui::TComponent* owner) : TRzPanel(owner) { Widget()->installEventFilter(&regions_); }
    int paints = 0;
    QRegion painted() const { return regions_.painted; }
    // Clears both records together, so that the count and the region describe the same stretch of
    // time.
    void forget() { paints = 0, regions_.painted = QRegion(); }

protected:
    void Paint() override
    {
        ++paints;
        TRzPanel::Paint();
    }

private:
    struct Regions : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Adds to the region, so several paint events between two calls of forget() count as
            // one painted area. Returning false below lets the event go on to the panel, which
            // would otherwise not paint at all.
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } regions_;
};

// Gives each test a shown form with a frameless dock site panel on it and one client that is not
// docked yet. Tests choose the panel's alignment themselves, because that decides where the
// grabbers lie.
class PanelDockSiteTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        panel = new PaintCountingPanel(form.get());
        panel->SetParent(form.get());
        // Without a frame the dock area begins at the panel's edge, so the expected rectangles
        // need no border offset.
        panel->SetBorderOuter(TFrameStyleEx::fsNone);
        panel->SetDockSite(true);
        client = NewClient("Docked");
        form->Show();
        QApplication::processEvents();
    }
    // The form owns the control, but it gets no parent here: docking gives it one. Its 60 x 40
    // size is replaced by the dock layout.
    ui::TCustomControl* NewClient(const std::string& caption)
    {
        auto* c = new ui::TCustomControl(form.get());
        c->SetCaption(caption);
        c->SetBounds(0, 0, 60, 40);
        c->SetVisible(true);
        return c;
    }
    // Sends whichever mouse event the type names, moves and releases included, at a point in panel
    // coordinates.
    void Press(QEvent::Type type, QPoint at) { SendMouse(panel->Widget(), type, Qt::LeftButton, at); }

    PaintCountingPanel* panel = nullptr;
    ui::TCustomControl* client = nullptr;
};

TEST_F(PanelDockSiteTest, DockedControlsLieBesideOrBelowTheirGrabbers)
{
    // A grabber takes 14 pixels. On the bottom panel two clients share the width of 420 in halves
    // of 210, so they cover 14 to 210 and 224 to 420. On the client panel they share the height of
    // 120 in halves of 60, so they cover 14 to 60 and 74 to 120.
    struct Case {
        ui::TAlign align;
        ui::TRect first, second;  // of two docked clients, on a 420 x 120 panel
    };
    for (const Case& c : {Case{ui::TAlign::alBottom, ui::Rect(14, 0, 210, 120), ui::Rect(224, 0, 420, 120)},
                          Case{ui::TAlign::alClient, ui::Rect(0, 14, 420, 60), ui::Rect(0, 74, 420, 120)}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        // The alignment is lifted first, so that SetBounds decides the size and not the layout of
        // the previous case.
        panel->SetAlign(ui::TAlign::alNone);
        panel->SetBounds(0, 0, 420, 120);
        panel->SetAlign(c.align);
        // An alClient panel takes its size from the form, so the form itself must be 420 x 120 for
        // the rectangles to hold.
        if (c.align == ui::TAlign::alClient) form->SetBounds(0, 0, 420, 120);
        ASSERT_TRUE(ui::ManualDock(client, panel));
        EXPECT_EQ(client->Parent(), panel);
        EXPECT_EQ(ui::HostDockSite(client), panel);
        // A client alone keeps its grabber offset and reaches to the far edges, for example 14, 0,
        // 420, 120 on the bottom panel.
        EXPECT_EQ(client->BoundsRect(), ui::Rect(c.first.Left, c.first.Top, 420, 120));

        ui::TCustomControl* second = NewClient("Second");
        ASSERT_TRUE(ui::ManualDock(second, panel));
        EXPECT_EQ(client->BoundsRect(), c.first);
        EXPECT_EQ(second->BoundsRect(), c.second);

        // A hidden client gives its strip up.
        second->Hide();
        EXPECT_EQ(client->BoundsRect(), ui::Rect(c.first.Left, c.first.Top, 420, 120));
        second->Show();
        // Docking to a null site undocks the control, and the remaining client takes the whole
        // area again.
        ASSERT_TRUE(ui::ManualDock(second, nullptr));
        EXPECT_NE(second->Parent(), panel);
        EXPECT_EQ(client->BoundsRect(), ui::Rect(c.first.Left, c.first.Top, 420, 120));
        // The panel has to be empty before the next case, or that case's first client would have
        // to share the area.
        ASSERT_TRUE(ui::ManualDock(client, nullptr));
        EXPECT_TRUE(panel->DockClients().empty());
    }
}

TEST_F(PanelDockSiteTest, BottomPanelDrawsItsGrabberOnTheLeftWithATurnedCaption)
{
    panel->SetAlign(ui::TAlign::alBottom);
    panel->SetHeight(120);
    ASSERT_TRUE(ui::ManualDock(client, panel));
    const QImage img = Look(*panel, "panel_dock_bottom");
    const ui::TColor grabber = ui::ColorToRGB(ui::clInactiveCaption);
    EXPECT_EQ(PixelColor(img, 1, 100), grabber);
    // The caption runs up the grabber: ink in a column, little in a row.
    int ink = 0;
    // Starts at 20 to stay clear of the close glyph, which is looked for in rows 1 to 11.
    for (int y = 20; y < 117; ++y)
        for (int x = 0; x < 14; ++x) ink += PixelColor(img, x, y) != grabber;
    EXPECT_GT(ink, 20);
    // Row 60 crosses the 14 pixels of the grabber; at most 9 of them may differ from its colour.
    int wide = 0;
    for (int x = 0; x < 14; ++x) wide += PixelColor(img, x, 60) != grabber;
    EXPECT_LT(wide, 10);
    // The close glyph sits at the grabber's top.
    int glyph = 0;
    for (int y = 1; y < 12; ++y)
        for (int x = 1; x < 12; ++x) glyph += PixelColor(img, x, y) != grabber;
    EXPECT_GT(glyph, 4);
}

TEST_F(PanelDockSiteTest, ClientPanelDrawsItsGrabberOnTopAndNoneWithoutCaptions)
{
    panel->SetAlign(ui::TAlign::alClient);
    ASSERT_TRUE(ui::ManualDock(client, panel));
    // Halfway along the top edge the pixel lies in the grabber but far from the close glyph at its
    // right end.
    const int x = panel->Width() / 2;
    EXPECT_EQ(PixelColor(Look(*panel, "panel_dock_client"), x, 1), ui::ColorToRGB(ui::clInactiveCaption));
    panel->SetShowDockClientCaptions(false);
    EXPECT_NE(PixelColor(Look(*panel, "panel_dock_client_bare"), x, 1), ui::ColorToRGB(ui::clInactiveCaption));
}

TEST_F(PanelDockSiteTest, CloseGlyphUndocksOnlyWhenReleasedOverIt)
{
    panel->SetAlign(ui::TAlign::alClient);
    ASSERT_TRUE(ui::ManualDock(client, panel));
    // The grabber is 14 pixels high and runs along the top, so this point lies in its right end,
    // where the close glyph is.
    const QPoint glyph(panel->Width() - 8, 6);
    // Pressed on the glyph, released on the caption: nothing.
    Press(QEvent::MouseButtonPress, glyph);
    Press(QEvent::MouseButtonRelease, QPoint(20, 6));
    EXPECT_EQ(ui::HostDockSite(client), panel);
    // Pressed on the caption, released on the glyph: nothing either.
    Press(QEvent::MouseButtonPress, QPoint(20, 6));
    Press(QEvent::MouseButtonRelease, glyph);
    EXPECT_EQ(ui::HostDockSite(client), panel);

    // Only the pair of press and release on the glyph undocks; the client then has no dock site
    // and another parent.
    Press(QEvent::MouseButtonPress, glyph);
    Press(QEvent::MouseButtonRelease, glyph);
    EXPECT_EQ(ui::HostDockSite(client), nullptr);
    EXPECT_NE(client->Parent(), panel);
    EXPECT_TRUE(panel->DockClients().empty());
}

TEST_F(PanelDockSiteTest, DraggingAGrabberPastTheThresholdMovesItsControl)
{
    panel->SetAlign(ui::TAlign::alTop);
    panel->SetHeight(100);
    auto* other = new TRzPanel(form.get());
    other->SetParent(form.get());
    other->SetBorderOuter(TFrameStyleEx::fsNone);
    other->SetAlign(ui::TAlign::alBottom);
    other->SetHeight(100);
    other->SetDockSite(true);
    ASSERT_TRUE(ui::ManualDock(client, panel));
    // Lets pending layout and paint events through before positions are turned into screen
    // coordinates.
    QApplication::processEvents();

    // On a top panel the grabber stands left of the client: x 6 is inside its 14 pixels, and y 60
    // is well below the close glyph.
    const QPoint grabber(6, 60);
    // One pixel short of the threshold. The press must not become a drag, and the release must
    // leave no pending drag behind.
    const QPoint near = grabber + QPoint(ui::DefaultDragThreshold - 1, 0);
    Press(QEvent::MouseButtonPress, grabber);
    Press(QEvent::MouseMove, near);
    EXPECT_FALSE(ui::DockDragging());
    Press(QEvent::MouseButtonRelease, near);
    EXPECT_EQ(ui::HostDockSite(client), panel);
    EXPECT_FALSE(ui::DockDragPending());

    // Dropped on the other panel, in panel coordinates.
    const ui::TPoint dropScreen = other->ClientToScreen({100, 50});
    // The events still go to the panel that was pressed, so the drop point is converted to its
    // coordinates, although it lies outside its bounds.
    const ui::TPoint drop = panel->ScreenToClient(dropScreen);
    Press(QEvent::MouseButtonPress, grabber);
    // A single move goes far past the threshold, which is enough to start the drag.
    Press(QEvent::MouseMove, QPoint(drop.X, drop.Y));
    EXPECT_TRUE(ui::DockDragging());
    Press(QEvent::MouseButtonRelease, QPoint(drop.X, drop.Y));
    EXPECT_EQ(ui::HostDockSite(client), other);
    EXPECT_EQ(client->Parent(), other);
    EXPECT_TRUE(panel->DockClients().empty());
    // Beside the other panel's grabber.
    EXPECT_EQ(client->BoundsRect(), ui::Rect(14, 0, other->Width(), 100));
}

TEST_F(PanelDockSiteTest, ControlFreedWhileDockedLeavesThePanelSound)
{
    panel->SetAlign(ui::TAlign::alClient);
    ui::TCustomControl* second = NewClient("Second");
    ASSERT_TRUE(ui::ManualDock(client, panel));
    ASSERT_TRUE(ui::ManualDock(second, panel));
    ui::TComponent::Free(client);
    // Freeing a docked control must take it off the panel's list, or the layout and painting below
    // would reach a destroyed object.
    EXPECT_EQ(panel->DockClients().size(), 1u);
    panel->Realign();
    EXPECT_EQ(second->BoundsRect(), ui::Rect(0, 14, panel->Width(), panel->Height()));
    Look(*panel, "panel_dock_freed");
    // The grabber where the freed control was is gone with it.
    bool onClose = true;
    // With two stacked clients the second grabber began at half the height. The remaining client
    // now fills the panel, so this point falls inside it and no grabber answers.
    EXPECT_EQ(panel->DockManager()->ClientAtGrabber(5, panel->Height() / 2 + 5, onClose), nullptr);
    EXPECT_EQ(panel->DockManager()->ClientAtGrabber(5, 5, onClose), second);
}

TEST_F(PanelDockSiteTest, PressingOrFocusingADockedControlRepaintsTheGrabbers)
{
    panel->SetAlign(ui::TAlign::alTop);
    panel->SetHeight(100);
    ui::TCustomControl* second = NewClient("Second");
    ASSERT_TRUE(ui::ManualDock(client, panel));
    ASSERT_TRUE(ui::ManualDock(second, panel));
    auto* outside = new ui::TCustomControl(form.get());
    outside->SetParent(form.get());
    outside->SetBounds(0, 200, 60, 40);
    // Works off the paints already waiting before the records are cleared, so that what is counted
    // afterwards comes from the tested action.
    auto settled = [this] {
        QApplication::processEvents();
        panel->forget();
    };
    // A client's grabber lies left of it on a top panel. A client that
    // repaints itself also paints the panel under it, never its grabber.
    auto grabber = [this](ui::TControl* c) {
        const int size = panel->DockManager()->GrabberSize();
        return QRect(c->Left() - size, c->Top(), size, c->Height());
    };
    auto press = [](ui::TControl* c) {
        SendMouse(c->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
        SendMouse(c->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
    };
    // Nothing of the panel's is touched: no repaint.
    settled();
    press(outside);
    QApplication::processEvents();
    EXPECT_EQ(panel->paints, 0);

    struct Case {
        const char* name;
        std::function<void()> act;
        ui::TControl* touched;  // whose grabber shows the change
    };
    // The cases run in this order on the same controls and build on each other: focus goes to the
    // client, then outside, and from there back to the client.
    for (const Case& c : {Case{"pressed", [&] { press(second); }, second},
                          Case{"pressed again", [&] { press(second); }, second},
                          Case{"focused", [&] { client->SetFocus(); }, client},
                          Case{"focus left", [&] { outside->SetFocus(); }, client},
                          // From outside the panel: nothing docked loses it.
                          Case{"focus entered",
                               [&] {
                                   ASSERT_TRUE(outside->Focused());
                                   client->SetFocus();
                               },
                               client}}) {
        SCOPED_TRACE(c.name);
        settled();
        c.act();
        QApplication::processEvents();
        EXPECT_GT(panel->paints, 0);
        const QRect g = grabber(c.touched);
        // The intersection equals the grabber only if its whole area was painted; a partly painted
        // grabber fails.
        EXPECT_EQ(panel->painted().intersected(g), QRegion(g)) << "the grabber is painted again";
    }
}

TEST_F(PanelDockSiteTest, OnlyADockSitePanelTakesControlsIn)
{
    panel->SetDockSite(false);
    // A panel that is no dock site has no dock manager, and the refused control keeps its null
    // parent.
    EXPECT_EQ(panel->DockManager(), nullptr);
    EXPECT_FALSE(ui::ManualDock(client, panel));
    EXPECT_EQ(client->Parent(), nullptr);
}

}  // namespace
}  // namespace vxl
