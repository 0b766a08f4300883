#include <gtest/gtest.h>

#include "controls/panels/dock_sites.h"
#include "controls/panels/panel.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

using ui::PixelColor;

class PanelDockSiteTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        panel = new TRzPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBorderOuter(TFrameStyleEx::fsNone);
        panel->SetDockSite(true);
        client = new ui::TCustomControl(form.get());
        client->SetCaption("Docked");
        client->SetParent(panel);
    }
    TRzPanel* panel = nullptr;
    ui::TCustomControl* client = nullptr;
};

TEST_F(PanelDockSiteTest, GrabberOnTheLeftOfABottomPanelWithATurnedCaption)
{
    panel->SetAlign(ui::TAlign::alBottom);
    panel->SetHeight(120);
    ASSERT_NE(panel->DockManager(), nullptr);
    panel->DockManager()->InsertControl(client);
    EXPECT_EQ(client->BoundsRect(), ui::Rect(14, 0, panel->Width(), 120));
    const QImage img = Look(*panel, "panel_dock_bottom");
    const ui::TColor grabber = ui::ColorToRGB(ui::clInactiveCaption);
    EXPECT_EQ(PixelColor(img, 1, 100), grabber);
    // The caption runs up the grabber: ink in a column, none in a row.
    int ink = 0;
    for (int y = 20; y < 117; ++y)
        for (int x = 0; x < 14; ++x) ink += PixelColor(img, x, y) != grabber;
    EXPECT_GT(ink, 20);
    int wide = 0;
    for (int x = 0; x < 14; ++x) wide += PixelColor(img, x, 60) != grabber;
    EXPECT_LT(wide, 10);
}

TEST_F(PanelDockSiteTest, GrabberOnTopOfAClientPanel)
{
    panel->SetAlign(ui::TAlign::alClient);
    panel->DockManager()->InsertControl(client);
    EXPECT_EQ(client->Top(), 14);
    EXPECT_EQ(client->Left(), 0);
    const QImage img = Look(*panel, "panel_dock_client");
    EXPECT_EQ(PixelColor(img, panel->Width() / 2, 1), ui::ColorToRGB(ui::clInactiveCaption));
    panel->DockManager()->RemoveControl(client);
    panel->SetDockSite(false);
    EXPECT_EQ(panel->DockManager(), nullptr);
}

}  // namespace
}  // namespace vxl
