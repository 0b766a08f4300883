// Page controls rendered offscreen, and the pages'
// own behaviour: events, focus, timers, lifetime and Enabled.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/color_math.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/mouse.h"
#include "platform/ui/render.h"
#include "tests/controls/tab_test_support.h"
#include "tests/support/paint_counter.h"
#include "tests/platform/ui_keys_support.h"

namespace vxl {
namespace {

using testing::ProcessEvents;
using testing::SaveForLook;
using testing::TPageForm;
using ui::ColorToRGB;
using ui::PixelColor;
using ui::testing::SendMouse;

// System colours such as clBtnFace are resolved to real RGB values first; only then does taking a
// channel make sense. One channel is enough to follow a fade between two colours.
int Red(TColor c) { return ui::GetRValue(ColorToRGB(c)); }

// A line edit of the form on parent.
ui::testing::TestLineEdit* NewEdit(TPageForm& f, ui::TWinControl* parent, TRect bounds = {0, 0, 60, 20})
{
    // The form goes in as the constructor argument and the parent is set separately, so an edit
    // may sit on a page or on the form itself. Callers get a raw pointer and do not delete it.
    auto* e = new ui::testing::TestLineEdit(f.form.get());
    e->SetParent(parent);
    e->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return e;
}

// Two nested page controls: the outer one with bold current tab filling
// 738 x 574, a round-corner one on its first page.
struct NestedPages : TPageForm {
    // The inner page control lies on the outer one's first page, so it is on view only while that
    // page is active.
    TRzPageControl* inner = nullptr;
    std::vector<TRzTabSheet*> innerSheets;

    NestedPages() : TPageForm(738, 574, {" Convert ", " Review "})
    {
        form->Font().SetName("Segoe UI");
        form->Font().SetHeight(-13);
        pages->SetBoldCurrentTab(true);
        inner = new TRzPageControl(form.get());
        inner->SetParent(sheets[0]);
        // These bounds are relative to the page. To find the inner control in a picture of the
        // form, a test adds the page's own Left and Top to 200 and 150.
        inner->SetBounds(200, 150, 320, 220);
        inner->SetTabStyle(TRzTabStyle::tsRoundCorners);
        inner->SetBoldCurrentTab(true);
        for (const char* c : {"CorvaneExports", "Astrometry"}) {
            auto* s = new TRzTabSheet(form.get());
            s->SetCaption(c);
            s->SetPageControl(inner);
            innerSheets.push_back(s);
        }
        inner->SetActivePage(innerSheets[0]);
        form->Show();
        // Lets the work queued by showing the form finish, so that tab and card rectangles can be
        // read straight after construction.
        ProcessEvents();
    }
};

// Probes what both page controls show: unselected tabs fading from clWindow
// to clBtnFace, the current tab and the card solid in the control's colour,
// outlines in clBtnShadow, and the card frame open under the current tab.
void ExpectTabLook(TRzPageControl* pc, const QImage& img, int dx, int dy)
{
    // dx and dy give the control's position in the picture, because its rectangles are in its own
    // coordinates. The probes take for granted that tab 0 is the current one and that tab 1 is in
    // view.
    const TColor face = ColorToRGB(ui::clBtnFace);
    const TColor shadow = ColorToRGB(ui::clBtnShadow);
    const TRect cur = pc->TabClientRect(0);
    const TRect other = pc->TabClientRect(1);
    const TRect card = pc->CardRect(0);
    const int mid = (other.Left + other.Right) / 2 + 10;
    // The outline takes the tab's top row, so the fade is read one row further down, where it must
    // still be almost as light as clWindow. A few steps of tolerance allow for how the gradient is
    // divided over the height.
    EXPECT_GE(Red(PixelColor(img, dx + mid, dy + other.Top + 1)), 253);
    EXPECT_NEAR(Red(PixelColor(img, dx + mid, dy + other.Bottom - 1)), Red(face), 3);
    // Compares two rows inside the tab as well, so that a flat fill or a fade running upwards
    // cannot pass.
    EXPECT_GT(Red(PixelColor(img, dx + mid, dy + other.Top + 4)), Red(PixelColor(img, dx + mid, dy + other.Bottom - 3)));
    EXPECT_EQ(PixelColor(img, dx + cur.Left + 3, dy + cur.Top + 4), face);
    EXPECT_EQ(PixelColor(img, dx + card.Left + 20, dy + card.Bottom - 20), face);
    // Outlines: the card's left side and its top beside the tabs.
    EXPECT_EQ(PixelColor(img, dx + card.Left, dy + card.Top + 30), shadow);
    EXPECT_EQ(PixelColor(img, dx + card.Right - 40, dy + card.Top), shadow);
    EXPECT_EQ(PixelColor(img, dx + mid, dy + other.Top), shadow);
    // Open under the current tab, closed under the other.
    EXPECT_EQ(PixelColor(img, dx + (cur.Left + cur.Right) / 2, dy + card.Top), face);
    // In this same row the current tab's column has the face colour. Together the two probes prove
    // that the gap in the frame belongs to the current tab only.
    EXPECT_EQ(PixelColor(img, dx + mid, dy + card.Top), shadow);
}

TEST(PageControlLook, NestedPageControlsDrawTheirTabsAndCards)
{
    NestedPages m;
    const QImage img = ui::RenderControl(*m.form);
    SaveForLook(img, "main_pages");
    testing::SaveZoomForLook(img, QRect(0, 0, 200, 40), 4, "main_pages_tabs");
    testing::SaveZoomForLook(img, QRect(195, 145, 260, 40), 4, "inner_pages_tabs");
    // The fixed dimension has to agree with the height of a tab that is not selected, which is the
    // one measured here.
    EXPECT_EQ(m.pages->FixedDimension(), m.pages->TabClientRect(1).Height());
    {
        SCOPED_TRACE("outer");
        ExpectTabLook(m.pages, img, 0, 0);
    }
    {
        SCOPED_TRACE("round corners");
        // The page's position is added because the inner control was placed relative to it; the
        // outer control needs no offset, as it starts at the form's origin.
        ExpectTabLook(m.inner, img, 200 + m.sheets[0]->Left(), 150 + m.sheets[0]->Top());
        // Round corners: the corner pixel itself stays the page's.
        const TRect cur = m.inner->TabClientRect(0);
        // On a square tab this pixel would belong to the outline and be clBtnShadow.
        EXPECT_EQ(PixelColor(img, 200 + m.sheets[0]->Left() + cur.Left, 150 + m.sheets[0]->Top() + cur.Top),
                  ColorToRGB(ui::clBtnFace));
    }
}

TEST(PageControlLook, CardShadowBlendsTheParentsPixels)
{
    TPageForm f(300, 200, {"One", "Two"});
    // A strong colour found nowhere else in the picture, so a shadow blended with the control's
    // background instead of the form's pixels gives a different result.
    const TColor parent = ui::RGB(200, 220, 120);
    f.form->SetColor(parent);
    // Setting it by hand stops the background from following the form's colour. Otherwise the area
    // beside the tabs would take the form's colour and the last probe could not tell the two
    // apart.
    f.pages->SetBackgroundColor(ui::clBtnFace);
    f.form->Show();
    ProcessEvents();
    const QImage img = ui::RenderControl(*f.form);
    testing::SaveZoomForLook(img, QRect(250, 150, 50, 50), 6, "shadow");
    const TRect card = f.pages->CardRect(0);
    const int y = card.Top + 40;
    // From the edge outwards come the outline at Right - 2, the stronger shadow at Right - 1 and
    // the weaker one at Right. Since Right is exclusive, the last of these lies just outside the
    // card's rectangle.
    EXPECT_EQ(PixelColor(img, card.Right - 2, y), ColorToRGB(ui::clBtnShadow));
    EXPECT_EQ(PixelColor(img, card.Right - 1, y), ui::BlendColors(ui::clBlack, parent, 30));
    EXPECT_EQ(PixelColor(img, card.Right, y), ui::BlendColors(ui::clBlack, parent, 15));
    EXPECT_EQ(PixelColor(img, 100, card.Bottom - 1), ui::BlendColors(ui::clBlack, parent, 30));
    EXPECT_EQ(PixelColor(img, 100, card.Bottom), ui::BlendColors(ui::clBlack, parent, 15));
    // Beside the tabs the control's own background.
    EXPECT_EQ(PixelColor(img, 290, 3), ColorToRGB(ui::clBtnFace));
}

TEST(PageControlLook, TheCardLiesOppositeTheTabsInEveryOrientation)
{
    using enum TRzTabOrientation;
    struct Case {
        TRzTabOrientation orientation;
        const char* name;
    };
    for (const Case c : {Case{toTop, "top"}, Case{toLeft, "left"}, Case{toBottom, "bottom"}, Case{toRight, "right"}}) {
        SCOPED_TRACE(c.name);
        TPageForm f(300, 200, {"One", "Two", "Three"});
        f.pages->SetTabOrientation(c.orientation);
        // Tabs at the sides get upright captions; with tabs at the top or bottom the text
        // orientation is left at its default.
        if (c.orientation == toLeft || c.orientation == toRight) f.pages->SetTextOrientation(TOrientation::orVertical);
        // The page gets a colour of its own, so the probe in the middle of the card proves that
        // the page is drawn there and not just the card's fill.
        f.sheets[0]->SetColor(ui::RGB(250, 240, 200));
        f.form->Show();
        ProcessEvents();
        const QImage img = ui::RenderControl(*f.form);
        SaveForLook(img, std::string("orientation_") + c.name);
        const TRect tab = f.pages->TabClientRect(0);
        const TRect card = f.pages->CardRect(0);
        const TRect inner = f.pages->InnerClientRect();
        // Each case checks two edges: the tab touches the card without gap or overlap, and the
        // card reaches the opposite side of the client area. A card laid out for the wrong side
        // fails at least one of them.
        switch (c.orientation) {
        case toTop: EXPECT_EQ(tab.Bottom, card.Top); EXPECT_EQ(card.Bottom, inner.Bottom); break;
        case toBottom: EXPECT_EQ(tab.Top, card.Bottom); EXPECT_EQ(card.Top, inner.Top); break;
        case toLeft: EXPECT_EQ(tab.Right, card.Left); EXPECT_EQ(card.Right, inner.Right); break;
        case toRight: EXPECT_EQ(tab.Left, card.Right); EXPECT_EQ(card.Left, inner.Left); break;
        }
        // The card shows the active page; the far end of the tab band the
        // control's background.
        EXPECT_EQ(PixelColor(img, (card.Left + card.Right) / 2, (card.Top + card.Bottom) / 2), ui::RGB(250, 240, 200));
        // Picks a point in the band beyond the last tab of a 300 x 200 control. On the left the
        // free end is at the top, (3, 10), while on the right it is at the bottom, (296, 190).
        const TPoint far = c.orientation == toTop      ? TPoint{290, 3}
                           : c.orientation == toBottom ? TPoint{290, 196}
                           : c.orientation == toLeft   ? TPoint{3, 10}
                                                       : TPoint{296, 190};
        EXPECT_EQ(PixelColor(img, far.X, far.Y), ColorToRGB(ui::clBtnFace));
    }
}

TEST(PageControlLook, SeveralRowsPutTheSelectedRowNextToTheCard)
{
    TPageForm f(220, 200, {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta"});
    f.pages->SetMultiLine(true);
    f.form->Show();
    ProcessEvents();
    // If all seven captions fitted in one row, the checks below would prove nothing, so the test
    // stops here in that case.
    ASSERT_GE(f.pages->RowExtent(), 2);
    const int last = f.pages->PageCount() - 1;
    f.pages->SetActivePageIndex(last);
    ProcessEvents();
    const QImage img = ui::RenderControl(*f.form);
    SaveForLook(img, "rows");
    // Row 0 is the row that touches the card. Selecting the last tab brings its row there and
    // pushes the first tab, which was selected before, out to row 1.
    EXPECT_EQ(f.pages->TabData().Items(last).Row, 0);
    EXPECT_EQ(f.pages->TabClientRect(last).Bottom, f.pages->CardRect(0).Top);
    EXPECT_EQ(f.pages->TabData().Items(0).Row, 1);
}

// --- Events ------------------------------------------------------------------

class PageEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = std::make_unique<TPageForm>(400, 300, std::initializer_list<const char*>{"&First", "&Second", "&Third"});
        // Key tests need real keyboard focus, so the form has to be active and not merely visible.
        // The handlers are connected afterwards, which keeps events from showing the form out of
        // the log.
        ASSERT_TRUE(ui::testing::ShowAndActivate(f->form.get()));
        ProcessEvents();
        pc = f->pages;
        pc->OnMouseDown = [this](ui::TComponent*, ui::TMouseButton, ui::TShiftState, int, int) {
            log.push_back("mousedown");
        };
        pc->OnChanging = [this](ui::TComponent*, int index, bool& allow) {
            log.push_back("changing " + std::to_string(index));
            // Writes the answer in both directions, so one handler serves for allowed and for
            // refused changes; a test only sets veto.
            allow = !veto;
        };
        pc->OnChange = [this](ui::TComponent*) { log.push_back("change"); };
        pc->OnPageChange = [this](ui::TComponent*) { log.push_back("pagechange"); };
        pc->OnTabClick = [this](ui::TComponent*) { log.push_back("tabclick"); };
    }
    void ClickTab(int index)
    {
        // Aims at the middle of the tab, three pixels above its lower edge. The rectangle is read
        // anew for each click, as the layout may have changed since the last one.
        const TRect r = pc->TabClientRect(index);
        ui::testing::MouseClick(pc->Widget(), Qt::LeftButton, QPoint((r.Left + r.Right) / 2, r.Bottom - 3));
    }
    // A key for the widget with the focus.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The receiver is looked up at the moment of the key press, and Qt returns null when
        // nothing has the focus. Tests therefore assert a successful SetFocus before the first
        // key.
        ui::testing::KeyClick(QApplication::focusWidget(), key, {}, mods);
    }

    std::unique_ptr<TPageForm> f;
    // Shorthand for f->pages. It belongs to the form and goes with f, so it must not be used after
    // that.
    TRzPageControl* pc = nullptr;
    std::vector<std::string> log;
    bool veto = false;
};

TEST_F(PageEventsTest, ClicksFireTheirEventsInOrder)
{
    ClickTab(1);
    // OnChanging comes before the change so that it can still refuse; the other notices follow
    // once the new page is in place, with the click itself last.
    EXPECT_EQ(log, (std::vector<std::string>{"mousedown", "changing 1", "change", "pagechange", "tabclick"}));
    EXPECT_EQ(pc->ActivePage(), f->sheets[1]);
    EXPECT_TRUE(f->sheets[1]->Visible());
    EXPECT_FALSE(f->sheets[0]->Visible());
    log.clear();
    ClickTab(1);
    // A click on the tab that is already current asks nothing and changes nothing, but it still
    // counts as a click.
    EXPECT_EQ(log, (std::vector<std::string>{"mousedown", "tabclick"}));
    log.clear();
    veto = true;
    ClickTab(2);
    // A refusal ends the sequence at once: even OnTabClick stays away, and tab and page are as
    // before.
    EXPECT_EQ(log, (std::vector<std::string>{"mousedown", "changing 2"}));
    EXPECT_EQ(pc->TabIndex(), 1);
    EXPECT_EQ(pc->ActivePage(), f->sheets[1]);
}

TEST_F(PageEventsTest, ArrowsSkipDisabledTabsAndWrap)
{
    ASSERT_TRUE(pc->SetFocus());
    f->sheets[1]->SetTabEnabled(false);
    ProcessEvents();
    log.clear();
    Key(Qt::Key_Right);
    // The key takes the same path as a click apart from the mouse event, so handlers of OnTabClick
    // also run for keyboard users. Index 2 is asked about straight away; the disabled tab 1 is
    // never offered.
    EXPECT_EQ(log, (std::vector<std::string>{"changing 2", "change", "pagechange", "tabclick"}));
    EXPECT_EQ(pc->ActivePage(), f->sheets[2]);
    log.clear();
    Key(Qt::Key_Right);
    // Going right from tab 2, the last one, wraps to 0, and going left from 0 wraps back to 2.
    // Home and End reach the same two ends directly.
    EXPECT_EQ(pc->TabIndex(), 0);
    EXPECT_EQ(log.front(), "changing 0");
    Key(Qt::Key_Left);
    EXPECT_EQ(pc->TabIndex(), 2);
    Key(Qt::Key_Home);
    EXPECT_EQ(pc->TabIndex(), 0);
    Key(Qt::Key_End);
    EXPECT_EQ(pc->TabIndex(), 2);
}

TEST_F(PageEventsTest, CtrlTabStepsPagesOnlyFromInsideThePageControl)
{
    auto* outside = NewEdit(*f, f->form.get(), ui::Bounds(0, 0, 40, 20));
    auto* onPage = NewEdit(*f, f->sheets[0], ui::Bounds(10, 10, 80, 20));
    // Moves the page control down by 30 to make room for the edit at the top of the form, which
    // has to be outside it.
    pc->SetBounds(0, 30, 400, 270);
    ProcessEvents();

    ASSERT_TRUE(outside->SetFocus());
    Key(Qt::Key_Tab, Qt::ControlModifier);
    // The key was pressed in an edit that is on the form but not in the page control, so the page
    // must not change.
    EXPECT_EQ(pc->ActivePageIndex(), 0);

    ASSERT_TRUE(onPage->SetFocus());
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pc->ActivePageIndex(), 1);

    // The page change has hidden the edit that had the focus, so the focus is put on the page
    // control before the next key.
    ASSERT_TRUE(pc->SetFocus());
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // Qt delivers Shift+Tab as a key of its own, Key_Backtab, and not as Key_Tab with a modifier.
    // From page 0 the step back wraps to page 2.
    Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pc->ActivePageIndex(), 2);
}

TEST_F(PageEventsTest, AnAcceleratorSelectsItsTab)
{
    ASSERT_TRUE(pc->SetFocus());
    // The letter comes from the ampersand in the caption: "&Third" answers to Alt+T. The selection
    // ends with the same click event as one made with the mouse.
    ui::testing::KeyClick(pc->Widget(), Qt::Key_T, "t", Qt::AltModifier);
    EXPECT_EQ(pc->ActivePage(), f->sheets[2]);
    EXPECT_EQ(log.back(), "tabclick");
    f->sheets[1]->SetTabEnabled(false);
    ui::testing::KeyClick(pc->Widget(), Qt::Key_S, "s", Qt::AltModifier);
    // Alt+S belongs to the second tab, now disabled, so the key selects nothing and the third page
    // stays.
    EXPECT_EQ(pc->ActivePage(), f->sheets[2]);
}

TEST_F(PageEventsTest, AnEditThatKeepsTheFocusBlocksThePageChange)
{
    auto* edit = NewEdit(*f, f->sheets[0], ui::Bounds(10, 10, 80, 20));
    ProcessEvents();
    ASSERT_TRUE(edit->SetFocus());
    // The edit takes the focus back whenever it is about to lose it, as an edit with invalid input
    // might do.
    edit->OnExit = [edit](ui::TComponent*) { edit->SetFocus(); };
    log.clear();
    ClickTab(1);
    EXPECT_EQ(pc->TabIndex(), 0);
    EXPECT_EQ(pc->ActivePage(), f->sheets[0]);
    EXPECT_TRUE(edit->Focused());
    // The change was asked about and allowed, yet no change event follows: it is given up because
    // the focus did not leave the old page.
    EXPECT_EQ(log, (std::vector<std::string>{"mousedown", "changing 1"}));

    // Freeing the active page clears the page control's link to it even
    // though the focus refuses to leave it.
    ui::TComponent::Free(f->sheets[0]);
    // The freed page is taken out of the list as well, so that no dangling pointer stays behind in
    // it.
    f->sheets.erase(f->sheets.begin());
    // No other page is chosen in its place; the control is left with two pages and none of them
    // active.
    EXPECT_EQ(pc->ActivePage(), nullptr);
    EXPECT_EQ(pc->PageCount(), 2);
}

TEST_F(PageEventsTest, AFocusedTabWithOnlyAnImageStillShowsTheFocus)
{
    // The edit's parent is the form, so focusing it takes the focus away from the page control
    // altogether and gives a picture to compare with.
    auto* edit = NewEdit(*f, f->form.get(), ui::Bounds(10, 270, 80, 20));
    // Without a caption there is no text for a focus mark to surround, so the tab has to show the
    // focus some other way.
    f->sheets[0]->SetCaption("");
    ProcessEvents();
    const TRect tab = pc->TabClientRect(0);
    ASSERT_TRUE(edit->SetFocus());
    const QImage away = ui::RenderControl(*pc);
    ASSERT_TRUE(pc->SetFocus());
    const QImage focused = ui::RenderControl(*pc);
    SaveForLook(focused, "image_only_tab_focused");
    int changed = 0;
    for (int y = 0; y < away.height(); ++y)
        for (int x = 0; x < away.width(); ++x)
            if (away.pixel(x, y) != focused.pixel(x, y)) {
                ++changed;
                // Every pixel that differs must lie in the current tab. This catches a focus mark
                // that spills over to the card or a neighbour, while the final count catches one
                // that is missing.
                EXPECT_TRUE(tab.Contains(ui::Point(x, y))) << x << "," << y;
            }
    EXPECT_GT(changed, 0);
}

TEST_F(PageEventsTest, FocusFollowsThePage)
{
    auto* first = NewEdit(*f, f->sheets[0]);
    auto* second = NewEdit(*f, f->sheets[1]);
    second->SetTabStop(true);
    ProcessEvents();
    ASSERT_TRUE(first->SetFocus());
    // The page is changed from code, without click or key. The focus was in an edit that
    // disappears with its page, so it has to move to the edit on the new one.
    pc->SetActivePage(f->sheets[1]);
    EXPECT_TRUE(second->Focused());
}

// --- Paint, timers and lifetime ----------------------------------------------

TEST(PageControlPaint, PaintingNeverAsksOnChanging)
{
    TPageForm f(300, 200, {"One", "Two"});
    f.form->Show();
    ProcessEvents();
    int asked = 0;
    f.pages->OnChanging = [&asked](ui::TComponent*, int, bool&) { ++asked; };
    // The current tab can no longer be chosen: the next layout moves on.
    f.pages->Tabs().Items(0).Enabled = false;
    f.pages->SetCalcNeeded(true);
    ui::RenderControl(*f.pages);
    // Two paints in a row with a stale layout. Handlers may run any code, so they must not be
    // called from within a paint; the question waits until events are processed.
    f.pages->Repaint();
    EXPECT_EQ(asked, 0);
    ProcessEvents();
    // Asked once although the control was painted twice. The handler leaves its answer untouched
    // and the tab still changes, so the answer starts out as yes.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.pages->TabIndex(), 1);
}

TEST(PageControlPaint, AnExceptionWhilePaintingIsReportedAndNothingIsCopied)
{
    TPageForm f(300, 200, {"One", "Two"});
    f.form->Show();
    ProcessEvents();
    ui::testing::CaughtExceptions caught;
    f.pages->OnPaintCardBackground = [](ui::TComponent*, ui::TCanvas& c, int, const TRect& r, bool&) {
        c.Brush().Color = ui::clRed;
        c.FillRect(r);
        // Thrown after the red has been drawn, so there is unfinished drawing that could leak into
        // the result.
        throw std::runtime_error("card failed");
    };
    // Lime fills the picture beforehand, which makes every pixel the control did not deliver
    // recognisable.
    const QImage img = ui::RenderControl(*f.pages, ui::clLime);
    // Reported once the paint has returned.
    EXPECT_TRUE(caught.messages.empty());
    // Removed before events are processed, since another paint would throw again and add a second
    // message.
    f.pages->OnPaintCardBackground = nullptr;
    ProcessEvents();
    ASSERT_EQ(caught.messages, std::vector<std::string>{"card failed"});
    // Beside the tabs: neither the background nor the red card.
    EXPECT_EQ(PixelColor(img, 290, 3), ui::clLime);
}

TEST(PageControlTimers, HoverTimerEndsHotTrackingOffTheTabs)
{
    TPageForm f(300, 200, {"One", "Two"});
    f.form->Show();
    ProcessEvents();
    ui::testing::TManualClock clock;
    const TRect r = f.pages->TabClientRect(1);
    const QPoint over((r.Left + r.Right) / 2, r.Bottom - 3);
    // The cursor is moved along with the mouse message because the two are read by different code:
    // the message starts the hot tracking, and the timer later looks at the real cursor position.
    ui::SetCursorPos(f.pages->ClientToScreen({over.x(), over.y()}));
    SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::NoButton, over);
    EXPECT_EQ(f.pages->HotTrackIndex(), 1);
    // Ticks at 60, 120 and 180 ms find the pointer on the tab.
    clock.Advance(180);
    EXPECT_EQ(f.pages->HotTrackIndex(), 1);
    // The pointer leaves without a mouse message; the tick at 240 ms sees it.
    ui::SetCursorPos(f.pages->ClientToScreen({150, 150}));
    clock.Advance(59);
    EXPECT_EQ(f.pages->HotTrackIndex(), 1);
    clock.Advance(1);
    EXPECT_EQ(f.pages->HotTrackIndex(), -1);
    // With no tab hot there is nothing left to watch, so the timer has to stop itself instead of
    // ticking on.
    EXPECT_FALSE(f.pages->HoverTimer()->Enabled());
}

// Hot tracking repaints the tab band when the hot tab changes, and only then:
// moves along one tab, or over the empty part of the band with no tab hot,
// paint nothing.
TEST(PageControlTimers, HotTrackingRepaintsOnlyWhenTheHotTabChanges)
{
    TPageForm f(300, 200, {"One", "Two"});
    f.form->Show();
    ProcessEvents();
    ASSERT_TRUE(f.pages->HotTrack());
    ui::testing::TManualClock clock;
    const TRect one = f.pages->TabClientRect(0);
    const TRect two = f.pages->TabClientRect(1);
    const int y = two.Bottom - 3;
    std::vector<int> pastTheLast;
    // Many positions along the free part of the band, one every 5 pixels, so a repaint for each
    // move would be noticed.
    for (int x = two.Right + 2; x < 290; x += 5) pastTheLast.push_back(x);
    const struct {
        const char* what;
        std::vector<int> xs;
        int hot;
        // The steps build on each other: whether a repaint is due depends on the tab left hot by
        // the step before. Reordering them changes the expected values.
        bool repainted;
    } steps[] = {
        {"along the empty band", pastTheLast, -1, false},
        {"onto the last tab", {(two.Left + two.Right) / 2}, 1, true},
        {"along that tab", {(two.Left + two.Right) / 2 - 4, (two.Left + two.Right) / 2 + 4}, 1, false},
        {"onto the first tab", {(one.Left + one.Right) / 2}, 0, true},
        {"past the last tab", {two.Right + 4}, -1, true},
        {"on along the empty band", pastTheLast, -1, false},
    };
    vxl::testing::PaintCounter paints(f.pages->Widget());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Reset for each step, so a paint is charged to the move that caused it.
        paints.count = 0;
        for (const int x : step.xs) {
            ui::SetCursorPos(f.pages->ClientToScreen({x, y}));
            SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::NoButton, {x, y});
            // A repaint may only be queued by the move. Processing events here carries it out
            // while this step is still being counted.
            ProcessEvents();
        }
        EXPECT_EQ(f.pages->HotTrackIndex(), step.hot);
        if (step.repainted) {
            EXPECT_GT(paints.count, 0);
        } else {
            EXPECT_EQ(paints.count, 0);
        }
    }
}

// A single row of more tabs than fit, so it scrolls.
struct ScrollingPages : TPageForm {
    // Counts scroll steps through OnScrolledTabs. A test that puts its own handler there, as the
    // one for failing ticks does, leaves this counter standing still.
    int scrolled = 0;
    ScrollingPages() : TPageForm(220, 150, {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"})
    {
        pages->OnScrolledTabs = [this](ui::TComponent*) { ++scrolled; };
        form->Show();
        ProcessEvents();
    }
};

TEST(PageControlLook, ButtonsSitAtTheEndOfTheRow)
{
    ScrollingPages f;
    f.pages->SetShowCloseButton(true);
    f.pages->SetShowMenuButton(true);
    f.pages->SetShowCloseButtonOnActiveTab(true);
    ProcessEvents();
    const QImage img = ui::RenderControl(*f.form);
    testing::SaveZoomForLook(img, QRect(0, 0, 220, 40), 4, "buttons");
    const TRect band = f.pages->TabAreaRect();
    const TRect close = f.pages->CloseButton()->BoundsRect();
    const TRect menu = f.pages->MenuButton()->BoundsRect();
    const TRect scroller = f.pages->Scroller()->BoundsRect();
    // The buttons are lined up from the right end: close button, menu button, then scroller, with
    // two pixels between neighbours. Each position depends on the one to its right, so a changed
    // width moves everything further left.
    EXPECT_EQ(close.Right, band.Right - 1);
    EXPECT_EQ(menu.Right, close.Left - 2);
    EXPECT_EQ(scroller.Right, menu.Left - 2);
    EXPECT_LE(close.Bottom, band.Bottom);
    // No tab in view reaches under the buttons.
    for (int i = 0; i < f.pages->TabData().Count(); ++i) {
        // Tabs scrolled out of view may have rectangles anywhere, so only those in view are held
        // to the limit.
        if (f.pages->TabIndexInView(i)) {
            EXPECT_LE(f.pages->TabClientRect(i).Right, scroller.Left) << i;
        }
    }
    EXPECT_TRUE(f.pages->ActiveTabCloseButton()->Visible());
    const TRect tab = f.pages->TabClientRect(0);
    const TRect onTab = f.pages->ActiveTabCloseButton()->BoundsRect();
    // All four comparisons are strict, so the button may not even touch the tab's edge.
    EXPECT_TRUE(onTab.Left > tab.Left && onTab.Right < tab.Right && onTab.Top > tab.Top && onTab.Bottom < tab.Bottom);
}

TEST(PageControlTimers, AHeldScrollerButtonRepeats)
{
    ScrollingPages f;
    // The scroller is used only when the tabs do not fit, so this confirms that the captions
    // really are too wide before it is fetched.
    ASSERT_TRUE(f.pages->ScrollerNeeded());
    TRzTabScroller* scroller = f.pages->Scroller();
    ASSERT_NE(scroller, nullptr);
    ASSERT_TRUE(scroller->Visible());
    ui::testing::TManualClock clock;
    // Four pixels from the right edge, which is on the button that scrolls towards the later tabs.
    const QPoint right(scroller->Width() - 4, scroller->Height() / 2);
    ui::SetCursorPos(scroller->ClientToScreen({right.x(), right.y()}));
    SendMouse(scroller->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, right);
    clock.Advance(399);
    // Pressing alone does not scroll yet. The first step comes after 400 ms, checked from both
    // sides: none at 399, one at 400.
    EXPECT_EQ(f.scrolled, 0);
    clock.Advance(1);
    EXPECT_EQ(f.scrolled, 1);
    EXPECT_EQ(f.pages->FirstInView(), 1);
    clock.Advance(200);
    // After the first step the button repeats every 100 ms, so 200 ms more bring the steps at 500
    // and 600 and a total of 3.
    EXPECT_EQ(f.scrolled, 3);
    SendMouse(scroller->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, right);
    // Letting go counts as the click and scrolls once more, from 3 to 4, even after repeats.
    EXPECT_EQ(f.scrolled, 4);
    // The press may have captured the mouse; giving it back keeps later tests from sending their
    // mouse input to this scroller.
    ui::ReleaseCapture();
}

TEST(PageControlTimers, ADraggedTabHeldOutsideScrollsUntilTheDragIsCancelled)
{
    ScrollingPages f;
    f.pages->SetAllowTabDragging(true);
    ui::testing::TManualClock clock;
    const TRect r = f.pages->TabClientRect(1);
    const QPoint on((r.Left + r.Right) / 2, r.Bottom - 3);
    SendMouse(f.pages->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, on);
    // A press alone is no drag yet; a move of a few pixels with the button held starts it.
    SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::LeftButton, on + QPoint(3, 0));
    ASSERT_TRUE(f.pages->Dragging());
    // Ten pixels beyond the right edge. As with hovering, the cursor is moved too, so that it
    // agrees with the message.
    ui::SetCursorPos(f.pages->ClientToScreen({f.pages->Width() + 10, 5}));
    SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::LeftButton, QPoint(f.pages->Width() + 10, 5));
    clock.Advance(399);
    EXPECT_EQ(f.scrolled, 0);
    clock.Advance(1);
    EXPECT_EQ(f.scrolled, 1);
    EXPECT_EQ(f.pages->FirstInView(), 1);
    clock.Advance(300);
    // The first scroll comes at 400 ms and the second by 700, a slower pace than the scroller's
    // own buttons.
    EXPECT_EQ(f.scrolled, 2);
    ui::testing::KeyClick(f.pages->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(f.pages->Dragging());
    clock.Advance(1000);
    // A full second without another scroll shows that Escape ended the scrolling and not just the
    // drag mark.
    EXPECT_EQ(f.scrolled, 2);
    EXPECT_FALSE(f.pages->ScrollTimer()->Enabled());
}

TEST(PageControlTimers, AFailingScrollTickStopsItsTimer)
{
    ScrollingPages f;
    f.pages->SetAllowTabDragging(true);
    // Replaces the fixture's counting handler, so here the evidence is the reported messages and
    // not f.scrolled.
    f.pages->OnScrolledTabs = [](ui::TComponent*) { throw std::runtime_error("scroll failed"); };
    ui::testing::CaughtExceptions caught;
    ui::testing::TManualClock clock;
    const TRect r = f.pages->TabClientRect(1);
    SendMouse(f.pages->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(r.Left + 8, r.Bottom - 3));
    SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::LeftButton, QPoint(r.Left + 12, r.Bottom - 3));
    ui::SetCursorPos(f.pages->ClientToScreen({-10, 5}));
    SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::LeftButton, QPoint(-10, 5));
    // Long enough for several ticks, since the first comes after 400 ms. A timer that kept running
    // would report the same error again and again; exactly one message proves that it stopped at
    // the first.
    clock.Advance(2000);
    EXPECT_EQ(caught.messages, std::vector<std::string>{"scroll failed"});
    EXPECT_FALSE(f.pages->ScrollTimer()->Enabled());
    // The failed tick stops the timer but does not end the drag, so the test has to do that
    // itself.
    f.pages->CancelDrag();
}

TEST(PageControlDrag, ADroppedTabMovesItsPageBesideTheHiddenOnes)
{
    TPageForm f(400, 200, {"A", "B", "C", "D"});
    f.pages->SetAllowTabDragging(true);
    f.sheets[1]->SetTabVisible(false);
    f.pages->SetActivePage(f.sheets[3]);
    f.form->Show();
    ProcessEvents();
    // With B hidden the tabs are A, C and D, so page 3 is tab 2. From here on tab and page numbers
    // differ, which is what this test depends on.
    ASSERT_EQ(f.pages->TabIndex(), 2);
    std::vector<std::pair<int, int>> moves;
    f.pages->OnTabOrderChange = [&moves](ui::TComponent*, int from, int to) { moves.emplace_back(from, to); };
    const TRect d = f.pages->TabClientRect(2);
    const TRect c = f.pages->TabClientRect(1);
    SendMouse(f.pages->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(d.Left + 10, d.Bottom - 3));
    SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::LeftButton, QPoint(d.Left + 12, d.Bottom - 3));
    // Six pixels into the tab of C, near its left edge, so the drop is meant to go before C. The
    // indicator must then stand at tab 1.
    SendMouse(f.pages->Widget(), QEvent::MouseMove, Qt::LeftButton, QPoint(c.Left + 6, c.Bottom - 3));
    EXPECT_TRUE(f.pages->MoveTabIndicatorVisible());
    EXPECT_EQ(f.pages->LastDragOverRect(), f.pages->MoveIndicatorRect(1));
    SendMouse(f.pages->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(c.Left + 6, c.Bottom - 3));
    EXPECT_FALSE(f.pages->Dragging());
    // The tab of C is page 2: D takes its place, behind the hidden B.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 2}}));
    // The order is now A, B, D, C. The event reported page numbers, from 3 to 2, although the drag
    // went from tab 2 to tab 1.
    EXPECT_EQ(f.pages->Pages(2), f.sheets[3]);
    EXPECT_EQ(f.pages->Pages(1), f.sheets[1]);
}

class PageLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = std::make_unique<TPageForm>(400, 200, std::initializer_list<const char*>{"A", "B", "C", "D"});
        f->form->Show();
        ProcessEvents();
    }
    std::unique_ptr<TPageForm> f;
};

TEST_F(PageLifetimeTest, PagesHearWhenTheyAreShownOrHiddenWithWhatEnclosesThem)
{
    // A page control on page A, with pages X and Y.
    auto* inner = new TRzPageControl(f->form.get());
    inner->SetParent(f->sheets[0]);
    inner->SetBounds(10, 10, 200, 120);
    std::vector<TRzTabSheet*> innerSheets;
    for (const char* c : {"X", "Y"}) {
        auto* s = new TRzTabSheet(f->form.get());
        s->SetCaption(c);
        s->SetPageControl(inner);
        innerSheets.push_back(s);
    }
    inner->SetActivePage(innerSheets[0]);
    ProcessEvents();
    std::vector<std::string> log;
    // The page is captured by value and the log by reference, so each handler knows its own page
    // while all write to one list in the order of the calls.
    auto watch = [&log](TRzTabSheet* s) {
        s->OnShow = [&log, s](ui::TComponent*) { log.push_back("show " + s->Caption()); };
        s->OnHide = [&log, s](ui::TComponent*) { log.push_back("hide " + s->Caption()); };
    };
    for (TRzTabSheet* s : f->sheets) watch(s);
    // Y is watched too, although it is never the inner active page: any mention of it in the log
    // would make a comparison fail.
    for (TRzTabSheet* s : innerSheets) watch(s);
    using L = std::vector<std::string>;

    // Changing the page: the new page shows, then the old one hides, and
    // the page shown inside the old one hides with it (an inner page hears
    // before the page around it).
    f->pages->SetActivePage(f->sheets[1]);
    EXPECT_EQ(log, (L{"show B", "hide A", "hide X"}));
    log.clear();
    f->pages->SetActivePage(f->sheets[0]);
    EXPECT_EQ(log, (L{"show X", "show A", "hide B"}));
    log.clear();
    // The form hidden and shown again.
    f->form->SetVisible(false);
    EXPECT_EQ(log, (L{"hide X", "hide A"}));
    log.clear();
    f->form->Show();
    ProcessEvents();
    EXPECT_EQ(log, (L{"show X", "show A"}));
    log.clear();
    // An enclosing page control hidden: the pages inside it are no longer
    // showing. A handler's exception goes no further than the page.
    std::vector<std::string> reported;
    // The handler refers to a local list, so it has to be taken off again below before that list
    // goes out of scope.
    ui::Application().OnException = [&reported](ui::TComponent*, const std::string& m) { reported.push_back(m); };
    // This replaces the logging handler of X, which is why the log further down holds only A while
    // the error is found in the reported list.
    innerSheets[0]->OnHide = [](ui::TComponent*) { throw std::runtime_error("handler failed"); };
    f->pages->SetVisible(false);
    ui::Application().OnException = nullptr;
    EXPECT_EQ(log, (L{"hide A"}));
    EXPECT_EQ(reported, (L{"handler failed"}));
    EXPECT_FALSE(innerSheets[0]->Showing());
}

TEST_F(PageLifetimeTest, TheControlsOwnHintComesBackAfterATabsHint)
{
    f->pages->SetTabHints(true);
    f->sheets[1]->SetHint("Page B");
    // Takes the new hint into the tabs' data and lays them out at once, so the rectangles read
    // below are already valid.
    f->pages->RecalcTabs();
    f->pages->LayoutIfNeeded();
    auto hover = [this](int x, int y) {
        ui::SetCursorPos(f->pages->ClientToScreen({x, y}));
        ui::testing::SendMouse(f->pages->Widget(), QEvent::MouseMove, Qt::NoButton, QPoint(x, y));
    };
    const TRect tab = f->pages->TabClientRect(1);
    const QPoint onTab((tab.Left + tab.Right) / 2, tab.Bottom - 3);
    // The empty end of the tab band shows no hint, also before the pointer
    // ever crossed a tab.
    f->pages->SetHint("Own");
    const TRect band = f->pages->TabAreaRect();
    // Makes sure that ten pixels from the band's end really is empty, beyond the fourth and last
    // tab.
    ASSERT_GT(band.Right - 10, f->pages->TabClientRect(3).Right);
    hover(band.Right - 10, tab.Bottom - 3);
    EXPECT_EQ(f->pages->HotTrackIndex(), -1);
    EXPECT_EQ(f->pages->Hint(), "");
    hover(200, 150);
    EXPECT_EQ(f->pages->Hint(), "Own");
    // Set in code and through the published property, after the control
    // was made.
    for (const std::string hint : {"Set in code", "Set as property"}) {
        if (hint == "Set in code") f->pages->SetHint(hint);
        else ui::SetPropValue(*f->pages, "Hint", hint);
        hover(onTab.x(), onTab.y());
        EXPECT_EQ(f->pages->HotTrackIndex(), 1);
        // The tab's data must still hold the page's hint while the control shows it; a mix-up of
        // the two stores would surface here.
        EXPECT_EQ(f->pages->TabData().Items(1).Hint, "Page B");
        EXPECT_EQ(f->pages->Hint(), "Page B");
        hover(200, 150);  // on the card, off the tabs
        EXPECT_EQ(f->pages->Hint(), hint);
    }
}

TEST_F(PageLifetimeTest, RemovingOrFreeingTheActivePageLeavesNoLinkToIt)
{
    int pageChanges = 0;
    f->pages->OnPageChange = [&pageChanges](ui::TComponent*) { ++pageChanges; };
    f->pages->SetActivePage(f->sheets[1]);
    // Choosing the page above may itself have raised the event, so counting starts again just
    // before the removal.
    pageChanges = 0;
    f->sheets[1]->SetPageControl(nullptr);
    // Taking the active page out selects no neighbour, unlike closing its tab. The event fires
    // once, to tell that no page is active now.
    EXPECT_EQ(f->pages->ActivePage(), nullptr);
    EXPECT_EQ(f->pages->PageCount(), 3);
    EXPECT_EQ(pageChanges, 1);

    f->pages->SetActivePage(f->sheets[2]);
    ui::TComponent::Free(f->sheets[2]);
    EXPECT_EQ(f->pages->ActivePage(), nullptr);
    EXPECT_EQ(f->pages->PageCount(), 2);
    // Painting and event handling with no active page would bring out a pointer to the freed page
    // that was still in use somewhere.
    ui::RenderControl(*f->pages);
    ProcessEvents();
}

TEST_F(PageLifetimeTest, ClosingTheActiveTabFreesItsPageAndSelectsItsNeighbour)
{
    // The page is about to be freed, so its raw pointer could not be asked afterwards. The watch
    // can still tell whether it is alive.
    ui::TComponentWatch closed(f->sheets[2]);
    f->pages->CloseActiveTab();
    f->pages->SetActivePage(f->sheets[2]);
    f->pages->CloseActiveTab();
    EXPECT_TRUE(closed.Alive()) << "without an OnClose handler nothing closes";
    f->pages->OnClose = [](ui::TComponent*, bool& allow) { allow = true; };
    f->pages->CloseActiveTab();
    EXPECT_FALSE(closed.Alive());
    // Closing tab 2 selects the one before it, tab 1, although D followed. Closing the first tab
    // has no predecessor, so the next page moves up and is active as tab 0.
    EXPECT_EQ(f->pages->TabIndex(), 1);
    EXPECT_EQ(f->pages->ActivePage(), f->sheets[1]);
    f->pages->SetActivePage(f->sheets[0]);
    f->pages->CloseActiveTab();
    EXPECT_EQ(f->pages->TabIndex(), 0);
    EXPECT_EQ(f->pages->ActivePage(), f->sheets[1]);
}

TEST_F(PageLifetimeTest, FreeingThePageControlKeepsThePages)
{
    f->pages->SetShowMenuButton(true);
    f->pages->SetShowCloseButton(true);
    f->sheets[0]->SetParent(f->form.get());
    ui::TComponent::Free(f->pages);
    // The page is read after the control has gone, so it must have outlived it, and its link back
    // has to be cleared.
    EXPECT_EQ(f->sheets[0]->PageControl(), nullptr);
    // The form is destroyed within the test, so that taking down the pages left without their
    // control is part of what is tried.
    f->form.reset();
}

TEST_F(PageLifetimeTest, APagesVisibleIsNotWritable)
{
    // Every way of writing it: the page's own setter, a base pointer, Show
    // and Hide, and the published property. The active page stays shown,
    // the others hidden.
    struct Case {
        // Names the route in a failure message; the function beside it performs the write.
        const char* name;
        std::function<void(TRzTabSheet*, bool)> write;
    };
    const Case cases[] = {
        {"setter", [](TRzTabSheet* p, bool v) { p->SetVisible(v); }},
        {"base pointer", [](TRzTabSheet* p, bool v) { static_cast<ui::TControl*>(p)->SetVisible(v); }},
        {"Show or Hide", [](TRzTabSheet* p, bool v) { v ? p->Show() : p->Hide(); }},
        {"property", [](TRzTabSheet* p, bool v) { ui::SetOrdProp(*p, "Visible", v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 1 is hidden and page 0 is active, so each write asks for the opposite of the
        // present state. After each route both states are checked again, as an exception alone
        // would not prove that nothing had changed.
        EXPECT_THROW(c.write(f->sheets[1], true), ERzTabControlError);
        EXPECT_THROW(c.write(f->sheets[0], false), ERzTabControlError);
        EXPECT_FALSE(f->sheets[1]->Visible());
        EXPECT_TRUE(f->sheets[0]->Visible());
        EXPECT_TRUE(f->sheets[0]->Showing());
        EXPECT_EQ(f->pages->ActivePage(), f->sheets[0]);
    }
    // Four pages have the indexes 0 to 3, so 4 is the first one out of range. The refused move
    // leaves the page where it was.
    EXPECT_THROW(f->sheets[2]->SetPageIndex(4), ERzTabControlError);
    EXPECT_EQ(f->sheets[2]->PageIndex(), 2);
}

TEST_F(PageLifetimeTest, PageIndexAndCaptionAreSetThroughTheirProperties)
{
    std::vector<std::pair<int, int>> moves;
    f->pages->OnTabOrderChange = [&moves](ui::TComponent*, int from, int to) { moves.emplace_back(from, to); };
    ui::SetOrdProp(*f->sheets[3], "PageIndex", 1);
    // D moves from the end to the second place, giving A, D, B, C. The tab data has to follow the
    // pages, which is checked through the caption at tab 1.
    EXPECT_EQ(f->pages->Pages(1), f->sheets[3]);
    EXPECT_EQ(ui::GetOrdProp(*f->sheets[3], "PageIndex"), 1);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(f->pages->TabData().Items(1).Caption, "D");
    EXPECT_FALSE(ui::IsStoredProp(*f->sheets[3], "PageIndex")) << "pages are kept in page order";
    EXPECT_THROW(ui::SetOrdProp(*f->sheets[3], "PageIndex", 4), ERzTabControlError);

    ui::SetStrProp(*f->sheets[3], "Caption", "Fourth");
    EXPECT_EQ(f->sheets[3]->Caption(), "Fourth");
    // A new caption has to arrive in the tab's data as well, at the place the page has moved to.
    EXPECT_EQ(f->pages->TabData().Items(1).Caption, "Fourth");
}

TEST_F(PageLifetimeTest, EnabledOffAndOnRestoresThePagesControlsButNotThoseDisabledOnTheirOwn)
{
    auto* on = NewEdit(*f, f->sheets[0]);
    auto* off = NewEdit(*f, f->sheets[0]);
    // Switched off on its own, before the page control is, so there are two separate reasons for
    // it to be disabled.
    off->SetEnabled(false);
    f->pages->SetEnabled(false);
    EXPECT_FALSE(on->Widget()->isEnabled());
    // Qt's isEnabled reports the effective state, including that of the parents, so both edits
    // read as disabled here for different reasons.
    EXPECT_FALSE(off->Widget()->isEnabled());
    EXPECT_FALSE(on->CanFocus());
    f->pages->SetEnabled(true);
    EXPECT_TRUE(on->Widget()->isEnabled());
    // Only the reason coming from the page control has gone; the edit's own setting must survive
    // the round trip.
    EXPECT_FALSE(off->Widget()->isEnabled());
    EXPECT_TRUE(on->CanFocus() || !on->Visible());
}

TEST_F(PageLifetimeTest, HiddenTabsMapPagesToTabs)
{
    f->sheets[1]->SetTabVisible(false);
    EXPECT_EQ(f->pages->TabData().Count(), 3);
    EXPECT_EQ(f->sheets[2]->TabIndex(), 1);
    // The hidden page keeps its place among the pages but has no tab, which is expressed by -1.
    // Pages after it move up one tab: C is page 2 and tab 1.
    EXPECT_EQ(f->sheets[1]->TabIndex(), -1);
    EXPECT_EQ(f->pages->PageForTab(1), f->sheets[2]);
    // Forwards from A the search passes over the hidden B and finds C; backwards it wraps around
    // to D.
    EXPECT_EQ(f->pages->FindNextPage(f->sheets[0], true, true), f->sheets[2]);
    EXPECT_EQ(f->pages->FindNextPage(f->sheets[0], false, true), f->sheets[3]);

    int changing = 0;
    f->pages->OnChanging = [&changing](ui::TComponent*, int, bool&) { ++changing; };
    f->pages->SetActivePage(f->sheets[1]);
    EXPECT_EQ(f->pages->ActivePage(), f->sheets[1]);
    // A page without a tab can still be made active from code. There is no tab number to ask
    // about, so OnChanging is not called.
    EXPECT_EQ(f->pages->TabIndex(), -1);
    EXPECT_EQ(changing, 0);
    f->pages->SetActivePageIndex(-1);
    // An index of -1 does not clear the active page; the request is ignored.
    EXPECT_EQ(f->pages->ActivePage(), f->sheets[1]);
}

TEST_F(PageLifetimeTest, HidingATabBeforeTheActivePageRenumbersItsTab)
{
    f->pages->SetActivePage(f->sheets[2]);
    std::vector<std::string> log;
    f->pages->OnChanging = [&log](ui::TComponent*, int i, bool&) { log.push_back("changing " + std::to_string(i)); };
    f->pages->OnChange = [&log](ui::TComponent*) { log.push_back("change"); };
    f->pages->OnPageChange = [&log](ui::TComponent*) { log.push_back("pagechange"); };
    f->sheets[0]->SetTabVisible(false);
    EXPECT_EQ(f->pages->TabIndex(), 1);
    EXPECT_EQ(f->pages->ActivePage(), f->sheets[2]);
    // The page is the same as before, but its tab number goes from 2 to 1. That counts as a
    // change, so handlers must be prepared for these events without a new page.
    EXPECT_EQ(log, (std::vector<std::string>{"changing 1", "change", "pagechange"}));
}

TEST_F(PageLifetimeTest, APageColourOfItsOwnTurnsColouredTabsOn)
{
    // Set in code, or through the published property as a window
    // description sets it.
    struct Case {
        const char* name;
        std::function<void(TRzTabSheet*, TColor)> set;
    };
    const Case cases[] = {
        {"setter", [](TRzTabSheet* p, TColor c) { p->SetColor(c); }},
        {"property", [](TRzTabSheet* p, TColor c) { ui::SetOrdProp(*p, "Color", c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(f->sheets[1], ui::clYellow);
        EXPECT_TRUE(f->pages->UseColoredTabs());
        EXPECT_EQ(f->pages->TabData().Items(1).Color, ui::clYellow);
        // Switching coloured tabs off gives every page the control's colour again. It also undoes
        // the first case, so the second starts from the same state.
        f->pages->SetUseColoredTabs(false);
        for (TRzTabSheet* s : f->sheets) EXPECT_EQ(s->Color(), f->pages->Color());
        EXPECT_EQ(f->pages->TabData().Items(1).Color, f->pages->Color());
    }
}

TEST(PageControlProperties, TheBackgroundFollowsTheParentsColourWhateverTheControlsOwn)
{
    TPageForm f(300, 150, {"A"});
    EXPECT_EQ(f.pages->BackgroundColor(), ui::clBtnFace);
    // A colour of the control's own does not stop the background following.
    f.pages->SetColor(ui::clWindow);
    f.form->SetColor(ui::clTeal);
    EXPECT_EQ(f.pages->BackgroundColor(), ui::clTeal);
    EXPECT_TRUE(f.pages->ParentBackgroundColor());
    EXPECT_EQ(f.pages->Color(), ui::clWindow);
    // A new parent lends its colour, even one equal to the control's own.
    auto* panel = new ui::TCustomControl(f.form.get());
    panel->SetParent(f.form.get());
    // Coloured before it becomes the parent, so the new background can only come from the change
    // of parent and not from a later colour notice.
    panel->SetColor(ui::clWindow);
    f.pages->SetParent(panel);
    EXPECT_EQ(f.pages->BackgroundColor(), ui::clWindow);
    // A background set by hand stays.
    f.pages->SetBackgroundColor(ui::clMaroon);
    EXPECT_FALSE(f.pages->ParentBackgroundColor());
    panel->SetColor(ui::clNavy);
    EXPECT_EQ(f.pages->BackgroundColor(), ui::clMaroon);
}

TEST(PageControlLoading, TheDefaultPageIsShownWithoutEvents)
{
    ui::testing::TestApp();
    auto form = ui::MakeOwned<ui::TForm>(nullptr);
    auto* pc = new TRzPageControl(form.get());
    pc->SetParent(form.get());
    std::vector<TRzTabSheet*> sheets;
    for (const char* c : {"A", "B", "C"}) {
        sheets.push_back(new TRzTabSheet(form.get()));
        sheets.back()->SetCaption(c);
        sheets.back()->SetPageControl(pc);
    }
    int events = 0;
    // Connected before loading begins, so any event raised while the values are set or when
    // loading ends is counted.
    pc->OnChanging = [&events](ui::TComponent*, int, bool&) { ++events; };
    pc->OnChange = [&events](ui::TComponent*) { ++events; };
    pc->OnPageChange = [&events](ui::TComponent*) { ++events; };
    form->BeginLoading();
    // Three settings that contradict each other: tab 2, page 0 and default page 1. While loading
    // they are only noted, and at EndLoading the default page wins.
    pc->SetTabIndex(2);
    pc->SetActivePage(sheets[0]);
    pc->SetActivePageDefault(sheets[1]);
    form->EndLoading();
    EXPECT_EQ(pc->ActivePage(), sheets[1]);
    EXPECT_EQ(pc->TabIndex(), 1);
    EXPECT_TRUE(sheets[1]->Visible());
    EXPECT_FALSE(sheets[0]->Visible());
    EXPECT_EQ(events, 0);
    // The default page going clears the reference to it.
    ui::TComponent::Free(sheets[1]);
    EXPECT_EQ(pc->ActivePageDefault(), nullptr);
}

TEST(PageControlProperties, TabAndTextColoursArePublishedSubObjects)
{
    NestedPages m;
    // The dot leads from the control's property to one inside its sub-object; the getter in the
    // next line shows that the same object was changed.
    ui::SetOrdProp(*m.pages, "TabColors.Shadow", ui::clRed);
    EXPECT_EQ(m.pages->TabColors().Shadow(), ui::clRed);
    // Writing the sub-object takes its colours; the object stays the control's.
    const TRzTabColors* own = &m.inner->TabColors();
    ui::SetObjectProp(*m.inner, "TabColors", ui::GetObjectProp(*m.pages, "TabColors"));
    EXPECT_EQ(&m.inner->TabColors(), own);
    EXPECT_EQ(m.inner->TabColors().Shadow(), ui::clRed);
    // Colours of another kind are refused.
    EXPECT_ANY_THROW(ui::SetObjectProp(*m.inner, "TextColors", ui::GetObjectProp(*m.pages, "TabColors")));
    // The refused assignment must leave the text colours at their defaults.
    EXPECT_EQ(ui::GetOrdProp(*m.inner, "TextColors.Disabled"), ui::clGrayText);
}

}  // namespace
}  // namespace vxl
