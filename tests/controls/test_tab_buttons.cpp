/*
 * Drives the small buttons of a tab control (a two-way scroller, two close buttons and a menu
 * button) with Qt mouse events and checks what they fire, which state they keep and which pixels
 * they paint. The buttons are built on a FakeTabControl whose public fields, such as sequence,
 * orientation, colours and the tabs in view, are set directly, so a test can put the buttons in a
 * given situation without a real layout. Handlers set on a button record its clicks, and the
 * records are compared after the release. Repeats run on a manual clock, and popups are usually
 * caught by a handler instead of being shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/panels/tab_buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/mouse.h"
#include "platform/ui/render.h"
#include "platform/ui/test_support.h"
#include "tests/controls/tab_control_fake.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::FakeTabControl;
using ui::PixelColor;
using ui::RenderControl;
using ui::testing::SendMouse;
using enum TRzTabOrientation;
using enum TRzTabSequence;
using enum TRzTabScrollerBtn;

// Coordinates are the control's own and may lie outside it: x 40 on a scroller 31 wide is a
// pointer dragged off the button.
void Press(ui::TControl* c, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    SendMouse(c->Widget(), QEvent::MouseButtonPress, b, QPoint(x, y));
}
// By default the move carries the left button, as in a drag; a plain hover has to pass
// Qt::NoButton.
void Move(ui::TControl* c, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    SendMouse(c->Widget(), QEvent::MouseMove, b, QPoint(x, y));
}
void Release(ui::TControl* c, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    SendMouse(c->Widget(), QEvent::MouseButtonRelease, b, QPoint(x, y));
}
void Enter(ui::TControl* c)
{
    // The event takes the position in the widget, in the window and on the screen, so only the
    // last one is converted with ClientToScreen.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(c->ClientToScreen({1, 1}).X, c->ClientToScreen({1, 1}).Y));
    QApplication::sendEvent(c->Widget(), &e);
}

// Counts the watched components as they are freed.
class FreeLog : public ui::TComponent {
public:
    FreeLog() : ui::TComponent(nullptr) {}
    // Registers this log with the component, so that the component's end arrives in Notification.
    // The log has to outlive what it watches, or be asked before it goes.
    void Watch(ui::TComponent* c) { FreeNotification(c); }
    int freed = 0;

protected:
    void Notification(ui::TComponent* component, ui::TOperation operation) override
    {
        ui::TComponent::Notification(component, operation);
        // The log owns no components itself, so an opRemove here comes from a watched one; freed
        // grows by one for each.
        if (operation == ui::TOperation::opRemove) ++freed;
    }
};

// Gives each test a shown form with a fake tab control on it. The form is the owner of the tab
// control, which in turn owns the buttons from Make, so resetting the form frees the whole tree
// and leaves tabs and the button pointers dangling.
class TabButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because widgets cannot be made before the application object exists.
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(40, 30, 320, 200);
        tabs = new FakeTabControl(form.get());
        tabs->SetParent(form.get());
        tabs->SetBounds(10, 10, 300, 180);
        form->Show();
        // Lets the events queued by Show run before a test sends its own mouse events.
        QApplication::processEvents();
    }
    // The mouse capture is shared by the whole program, so a test that ends with a button pressed
    // must not leave it to the next test.
    void TearDown() override { ui::ReleaseCapture(); }

    template <class T>
    T* Make(int left, int top, int width, int height)
    {
        // The tab control is passed as the owner and then set as the parent: the first decides who
        // frees the button, the second where it is shown. Tests therefore do not delete what Make
        // returns.
        T* button = ui::Construct<T>(tabs);
        button->SetParent(tabs);
        button->SetBounds(left, top, width, height);
        return button;
    }

    ui::TOwned<ui::TForm> form;
    FakeTabControl* tabs = nullptr;
};

TEST_F(TabButtonTest, ButtonsBelongToATabControl)
{
    // The owner is checked in the constructor: a form is refused just as a null owner is, since
    // neither is a tab control.
    EXPECT_THROW(ui::Construct<TRzTabScroller>(form.get()), ERzTabControlError);
    EXPECT_THROW(ui::Construct<TRzTabMenuButton>(nullptr), ERzTabControlError);
    auto* scroller = Make<TRzTabScroller>(0, 0, 31, 16);
    EXPECT_EQ(&scroller->TabControl(), tabs);
    EXPECT_EQ(scroller->FrameColor(), ui::clBtnShadow);
    // Reads the property by its name as well, so the registered property and the C++ getter must
    // agree.
    EXPECT_EQ(ui::GetOrdProp(*scroller, "FrameColor"), ui::clBtnShadow);
    EXPECT_EQ(ui::GetOrdProp(*scroller, "Orientation"), static_cast<int>(TOrientation::orHorizontal));
    EXPECT_EQ(ui::GetOrdProp(*Make<TRzActiveTabCloseButton>(0, 0, 15, 13), "FrameColor"), ui::clBtnShadow);
}

// With a width of 31 the frame columns are 0, 15 and 30. The left half paints inside columns 1 to
// 14 and the right half inside 16 to 29, while column 15 serves as the right edge of one and the
// left edge of the other.
TEST_F(TabButtonTest, ScrollerHalvesShareTheirMiddleColumnAndShowTheirLimits)
{
    tabs->AddTab("a");
    tabs->AddTab("b");
    auto* scroller = Make<TRzTabScroller>(5, 5, 31, 16);
    scroller->SetFrameColor(ui::clBlack);
    // The first tab is in view: the left half cannot scroll.
    const QImage image = RenderControl(*scroller);
    // The frame and the disabled face are not painted in their plain colours but 30 lighter, so
    // the expected values go through LightenColor too.
    const TColor frame = LightenColor(ui::clBlack, 30);
    const TColor disabled = LightenColor(ui::clBtnShadow, 30);
    for (const int x : {0, 15, 30}) EXPECT_EQ(PixelColor(image, x, 1), frame) << x;
    for (const int x : {1, 8, 14}) EXPECT_EQ(PixelColor(image, x, 1), disabled) << x;
    // The right half: a gradient from the light to the dark button colour.
    for (const int x : {16, 22, 29}) {
        // Rows 1 and 14 are the first and last rows inside the frame of a button 16 high, where
        // the gradient has its pure end colours: the face 20 lighter at the top and 20 darker at
        // the bottom.
        EXPECT_EQ(PixelColor(image, x, 1), ui::ColorToRGB(LightenColor(ui::clBtnFace, 20))) << x;
        EXPECT_EQ(PixelColor(image, x, 14), ui::ColorToRGB(DarkenColor(ui::clBtnFace, 20))) << x;
    }
    // The tab control's own colour for disabled buttons wins.
    tabs->buttonColorDisabled = ui::clYellow;
    // Yellow is expected exactly as set; the lightening by 30 applies to the fallback colour, not
    // to this one.
    EXPECT_EQ(PixelColor(RenderControl(*scroller), 8, 1), ui::clYellow);
}

TEST_F(TabButtonTest, ScrollerLimitsFollowSequenceAndOrientation)
{
    struct Case {
        TRzTabSequence sequence;
        TRzTabOrientation orientation;
        int firstInView;
        bool lastInView;
        bool downLeftLimit, upRightLimit;
    };
    // In the standard sequence with tabs at the top, the first tab in view limits the down-left
    // half and the last one the up-right half. Tabs at the right swap the two, and so does the
    // reverse sequence; together the swaps cancel out. With firstInView 0 and the last tab out of
    // view, toRight gives false and true, tsReverse gives false and true, and both at once give
    // true and false again.
    const std::vector<Case> cases = {
        {tsStandard, toTop, 0, true, true, true},     {tsStandard, toTop, 2, false, false, false},
        {tsStandard, toTop, 0, false, true, false},   {tsStandard, toBottom, 1, true, false, true},
        {tsStandard, toLeft, 0, false, true, false},  {tsStandard, toRight, 0, false, false, true},
        {tsReverse, toTop, 0, false, false, true},    {tsReverse, toRight, 0, false, true, false},
    };
    tabs->AddTab("a");
    tabs->AddTab("b");
    tabs->AddTab("c", false);  // hidden: the last visible tab is b
    auto* scroller = Make<TRzTabScroller>(0, 0, 31, 16);
    for (const auto& c : cases) {
        tabs->sequence = c.sequence;
        tabs->orientation = c.orientation;
        tabs->firstInView = c.firstInView;
        // Index 1 is b, the last visible tab. The set {2} holds just the hidden tab c, which must
        // not count as the end of the row.
        tabs->inView = c.lastInView ? std::set<int>{1} : std::set<int>{2};
        EXPECT_EQ(scroller->AtLimit(sbDownLeft), c.downLeftLimit) << &c - cases.data();
        EXPECT_EQ(scroller->AtLimit(sbUpRight), c.upRightLimit) << &c - cases.data();
    }
    // Without visible tabs there is nothing further.
    tabs->tabs.Clear();
    // An index other than 0 keeps the rule for the first tab out of play, so the answer has to
    // come from the missing last tab.
    tabs->firstInView = 3;
    tabs->sequence = tsStandard;
    tabs->orientation = toTop;
    EXPECT_TRUE(scroller->AtLimit(sbUpRight));
}

// A press only takes the capture and remembers the half; the handler runs at the release, and only
// if the pointer is then over that same half. Leaving and coming back in between does not cancel
// the click.
TEST_F(TabButtonTest, ScrollerClicksAtReleaseWhileThePointerIsOnThePressedHalf)
{
    auto* scroller = Make<TRzTabScroller>(5, 5, 31, 16);
    std::vector<std::string> clicks;
    scroller->OnDownLeftClick = [&](ui::TComponent*) { clicks.push_back("left"); };
    scroller->OnUpRightClick = [&](ui::TComponent*) { clicks.push_back("right"); };

    // The left half is at its limit; a click still fires.
    Press(scroller, 3, 8);
    EXPECT_TRUE(scroller->Down());
    EXPECT_EQ(ui::GetCaptureControl(), scroller);
    Release(scroller, 3, 8);
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
    EXPECT_FALSE(scroller->Pressed());
    EXPECT_EQ(clicks, std::vector<std::string>{"left"});

    struct Case {
        std::vector<ui::TPoint> moves;
        std::vector<std::string> clicks;
    };
    // Each press is at x 20, in the right half of a scroller 31 by 16. Pixel (30, 15) is the last
    // one still inside, and a release on the left half fires neither handler.
    const std::vector<Case> cases = {
        {{{40, 8}}, {}},                   // off the control
        {{{5, 8}}, {}},                    // onto the other half
        {{{40, 8}, {20, 8}}, {"right"}},   // off and back
        {{{30, 15}}, {"right"}},           // the last column and row
    };
    for (const auto& c : cases) {
        clicks.clear();
        Press(scroller, 20, 8);
        EXPECT_EQ(scroller->Current(), sbUpRight);
        for (const auto& p : c.moves) Move(scroller, p.X, p.Y);
        // Releases where the last move ended, so each case needs at least one move.
        Release(scroller, c.moves.back().X, c.moves.back().Y);
        EXPECT_EQ(clicks, c.clicks) << &c - cases.data();
    }

    // Vertical: the upper half scrolls up.
    scroller->SetOrientation(TOrientation::orVertical);
    scroller->SetBounds(5, 5, 16, 31);
    clicks.clear();
    Press(scroller, 8, 3);
    Release(scroller, 8, 3);
    Press(scroller, 8, 25);
    Release(scroller, 8, 25);
    // The upper half calls OnUpRightClick and the lower half OnDownLeftClick, so the order differs
    // from a horizontal scroller, where the first half is the down-left one.
    EXPECT_EQ(clicks, (std::vector<std::string>{"right", "left"}));
}

TEST_F(TabButtonTest, AHeldScrollerButtonRepeatsAfter400MsThenEvery100Ms)
{
    // Time stands still between the Advance calls, which makes the exact times below repeatable.
    ui::testing::TManualClock clock;
    auto* scroller = Make<TRzTabScroller>(5, 5, 31, 16);
    const std::uint64_t start = clock.Now();
    std::vector<std::uint64_t> clicks;
    scroller->OnUpRightClick = [&](ui::TComponent*) { clicks.push_back(clock.Now() - start); };
    Press(scroller, 20, 8);
    clock.Advance(399);
    EXPECT_TRUE(clicks.empty());
    // Brings the clock from 399 to 1000 in one step. The first tick is due at 400 and six more
    // follow at steps of 100, so seven clicks are expected, each with its own time.
    clock.Advance(601);
    EXPECT_EQ(clicks, (std::vector<std::uint64_t>{400, 500, 600, 700, 800, 900, 1000}));
    Release(scroller, 20, 8);
    EXPECT_EQ(clicks.size(), 8u) << "once more at the release";
    EXPECT_EQ(clicks.back(), 1000u);
    clock.Advance(1000);
    EXPECT_EQ(clicks.size(), 8u) << "the repeat stopped";

    // Off the button, or without the capture, the ticks do not click.
    clicks.clear();
    Press(scroller, 20, 8);
    Move(scroller, 40, 8);
    // The timer keeps running while the pointer is off the button: the ticks at 400, 500 and 600
    // pass without a click. Once the pointer is back, the tick at 700 clicks without a new wait of
    // 400.
    clock.Advance(600);
    EXPECT_TRUE(clicks.empty());
    Move(scroller, 20, 8);
    clock.Advance(100);
    EXPECT_EQ(clicks.size(), 1u);
    // Another control takes the capture while the pointer is still over the button, so three more
    // ticks pass without a click.
    ui::SetCaptureControl(tabs);
    clock.Advance(300);
    EXPECT_EQ(clicks.size(), 1u);
    ui::ReleaseCapture();
    Release(scroller, 20, 8);
    // Losing the capture silenced the ticks but did not end the press, so the release still counts
    // as a click.
    EXPECT_EQ(clicks.size(), 2u);
}

// An exception from the handler during a repeat must not escape into the event loop. It is
// reported once and the timer is turned off; otherwise the same failure would come back every 100
// ms while the button is held.
TEST_F(TabButtonTest, AFailingRepeatStopsAndIsReported)
{
    ui::testing::TManualClock clock;
    ui::testing::CaughtExceptions caught;
    auto* scroller = Make<TRzTabScroller>(5, 5, 31, 16);
    int clicks = 0;
    scroller->OnDownLeftClick = [&](ui::TComponent*) {
        ++clicks;
        throw std::runtime_error("cannot scroll");
    };
    Press(scroller, 3, 8);
    clock.Advance(1000);
    // Without the stop there would be seven calls by now, at 400, 500 and so on up to 1000.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(caught.messages, std::vector<std::string>{"cannot scroll"});
    ASSERT_NE(scroller->RepeatTimer(), nullptr);
    EXPECT_FALSE(scroller->RepeatTimer()->Enabled());
    // Still pressed: the release clicks (and fails) once more, inside the
    // boundary of the mouse handler.
    Release(scroller, 3, 8);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(caught.messages.size(), 2u);
}

// The button is 16 wide, so x 30 is off it. Moving there clears Down while the button keeps the
// capture, which is how it still receives the release and can let go.
TEST_F(TabButtonTest, CloseButtonClosesOnlyWhenReleasedOnIt)
{
    auto* close = Make<TRzTabControlCloseButton>(250, 5, 16, 16);
    int closes = 0;
    close->OnClose = [&](ui::TComponent*) { ++closes; };
    Press(close, 8, 8);
    EXPECT_EQ(ui::GetCaptureControl(), close);
    Move(close, 30, 8);
    EXPECT_FALSE(close->Down());
    Release(close, 30, 8);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);

    // This button also closes on a right click, unlike the close button on the active tab.
    Press(close, 8, 8, Qt::RightButton);
    Release(close, 8, 8, Qt::RightButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(TabButtonTest, ActiveTabCloseButtonTakesTheLeftButtonOnly)
{
    auto* close = Make<TRzActiveTabCloseButton>(50, 5, 15, 13);
    int closes = 0;
    close->OnClose = [&](ui::TComponent*) { ++closes; };
    Press(close, 5, 5, Qt::RightButton);
    EXPECT_FALSE(close->Pressed());
    Release(close, 5, 5, Qt::RightButton);
    Press(close, 5, 5);
    Move(close, 40, 5);
    Release(close, 40, 5);
    // Covers both attempts above: the right press was never taken, so its release does nothing,
    // and the left press was released outside a button 15 wide.
    EXPECT_EQ(closes, 0);
    Press(close, 5, 5);
    Release(close, 5, 5);
    EXPECT_EQ(closes, 1);
}

// Whether any pixel of the image has the colour.
bool Shows(const QImage& image, TColor color)
{
    // Pixels hold real colours, so the wanted colour is resolved first; a system colour such as
    // clBtnShadow would not match as it stands.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (PixelColor(image, x, y) == ui::ColorToRGB(color)) return true;
    return false;
}

// The image is rendered on white, so a white corner pixel means that the button painted nothing
// there and only its glyph is visible.
TEST_F(TabButtonTest, ActiveTabCloseButtonShowsItsFaceOnlyUnderThePointer)
{
    auto* close = Make<TRzActiveTabCloseButton>(50, 5, 15, 13);
    close->SetFrameColor(ui::clGreen);
    QImage image = RenderControl(*close, ui::clWhite);
    EXPECT_TRUE(Shows(image, ui::clGreen)) << "the glyph in the frame colour";
    EXPECT_EQ(PixelColor(image, 0, 0), ui::clWhite) << "no face";

    // Once the tab control has a symbol colour, it replaces the frame colour in the glyph, and no
    // green pixel may remain.
    tabs->buttonSymbolColor = ui::clRed;
    image = RenderControl(*close, ui::clWhite);
    EXPECT_TRUE(Shows(image, ui::clRed));
    EXPECT_FALSE(Shows(image, ui::clGreen));

    // The symbol colour is still red here, so a blue glyph shows that the highlight bar colour
    // takes precedence under the pointer. The frame keeps its exact green, where the scroller
    // lightens its own frame.
    tabs->colors.SetHighlightBar(ui::clBlue);
    Enter(close);
    EXPECT_TRUE(close->MouseOverButton());
    image = RenderControl(*close, ui::clWhite);
    EXPECT_EQ(PixelColor(image, 0, 0), ui::clGreen) << "the face, framed in the frame colour itself";
    EXPECT_TRUE(Shows(image, ui::clBlue)) << "the glyph in the highlight bar colour";
}

// Whether a pixel of the columns left to right (inclusive) has the colour.
bool ShowsIn(const QImage& image, int left, int right, TColor color)
{
    // The range is not clipped to the image, so left and right must be columns it has.
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x <= right; ++x)
            if (PixelColor(image, x, y) == ui::ColorToRGB(color)) return true;
    return false;
}

TEST_F(TabButtonTest, GlyphsTakeTheTabControlsSymbolColoursElseTheClassicOnes)
{
    tabs->AddTab("a");
    tabs->AddTab("b");
    // A flat face keeps the shades of a gradient out of the search for glyph colours.
    tabs->useGradients = false;
    // The scroller's left half is at its limit (disabled), its right half not.
    auto* scroller = Make<TRzTabScroller>(5, 5, 31, 16);
    auto* close = Make<TRzTabControlCloseButton>(250, 5, 16, 16);
    auto* menu = Make<TRzTabMenuButton>(270, 5, 15, 15);
    struct Case {
        const char* name;
        TColor face, symbol, symbolDisabled;
        TColor arrow, arrowDisabled, cross;  // cross clNone: not looked at
    };
    // A symbol colour of clNone means that the tab control sets none: the arrows are then black,
    // or cl3DDkShadow where the face is black and a black arrow would vanish. Disabled arrows take
    // clBtnShadow on both faces.
    const Case cases[] = {
        {"classic", ui::clBtnFace, ui::clNone, ui::clNone, ui::clBlack, ui::clBtnShadow, ui::clBlack},
        {"classic on a black face", ui::clBlack, ui::clNone, ui::clNone, ui::cl3DDkShadow, ui::clBtnShadow,
         ui::clNone},
        {"the tab control's", ui::clBtnFace, ui::clRed, ui::clYellow, ui::clRed, ui::clYellow, ui::clRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs->buttonColor = c.face;
        tabs->buttonSymbolColor = c.symbol;
        tabs->buttonSymbolColorDisabled = c.symbolDisabled;
        const QImage scrolled = RenderControl(*scroller);
        // The columns leave out the frame at 0, 15 and 30, so each half is searched on its own and
        // the arrow of one cannot satisfy the check of the other.
        EXPECT_TRUE(ShowsIn(scrolled, 1, 14, c.arrowDisabled));
        EXPECT_FALSE(ShowsIn(scrolled, 1, 14, c.arrow));
        EXPECT_TRUE(ShowsIn(scrolled, 17, 29, c.arrow));
        EXPECT_FALSE(ShowsIn(scrolled, 17, 29, c.arrowDisabled));
        EXPECT_TRUE(Shows(RenderControl(*menu), c.arrow));
        if (c.cross != ui::clNone) {
            EXPECT_TRUE(Shows(RenderControl(*close), c.cross));
        }
    }
}

TEST_F(TabButtonTest, AMoveOverAButtonNotMarkedHoveredFindsItUnderTheCursor)
{
    auto* close = Make<TRzTabControlCloseButton>(250, 5, 16, 16);
    int enters = 0;
    close->OnMouseEnter = [&](ui::TComponent*) { ++enters; };
    const TColor plain = PixelColor(RenderControl(*close), 8, 2);
    // No enter event is sent. The button asks where the cursor is, so the cursor itself must be
    // moved there besides sending the move event.
    ui::SetCursorPos(close->ClientToScreen({8, 8}));
    Move(close, 8, 8, Qt::NoButton);
    EXPECT_TRUE(close->MouseOverButton());
    EXPECT_EQ(enters, 1);
    const TColor hot = PixelColor(RenderControl(*close), 8, 2);
    EXPECT_NE(hot, plain);
    // Pixel (8, 2) lies on the face above the glyph. Its light shade is 20 above clBtnFace, and
    // the hover adds another 30 to that result.
    EXPECT_EQ(hot, ui::ColorToRGB(LightenColor(LightenColor(ui::clBtnFace, 20), 30)));

    // After a click the pointer is looked for again: it has left.
    ui::SetCursorPos(form->ClientToScreen({2, 2}));
    Press(close, 8, 8);
    Release(close, 8, 8);
    EXPECT_FALSE(close->MouseOverButton());
}

// Records popups instead of showing them.
class Popups {
public:
    Popups()
    {
        // The handler captures this object, so it may not stay installed longer than the object
        // lives; the destructor puts the previous one back. The alignment is copied at each popup
        // because the same menu is shown again with other settings.
        previous_ = ui::SetPopupHandler([this](ui::TPopupMenu& menu, ui::TPoint at) {
            points.push_back(at);
            alignments.push_back(menu.Alignment());
        });
    }
    ~Popups() { ui::SetPopupHandler(std::move(previous_)); }
    std::vector<ui::TPoint> points;
    std::vector<ui::TPopupAlignment> alignments;

private:
    ui::TPopupHandler previous_;
};

// Tabs 1 and 2 share the caption a, so the tag and not the caption tells which tab an item stands
// for. Sorted, the two keep their tab order. The hidden tab 3 is left out, yet d keeps its index
// 4.
TEST_F(TabButtonTest, MenuListsTheVisibleTabsSortedWithTheirIndexesAsTags)
{
    Popups popups;
    tabs->AddTab("b");
    tabs->AddTab("a");
    tabs->AddTab("a");
    tabs->AddTab("c", false);
    const int d = tabs->AddTab("d", true, false);
    tabs->tabs.Items(d).ImageIndex = 1;
    // Both indexes are set on a disabled tab: its menu item must show 3, the disabled picture, and
    // not 1.
    tabs->tabs.Items(d).DisabledIndex = 3;
    tabs->tabs.Items(0).ImageIndex = 5;
    tabs->tabs.Items(0).Hint = "first";
    tabs->tabIndex = 2;
    auto* button = Make<TRzTabMenuButton>(270, 5, 16, 16);
    int displays = 0;
    button->OnDisplayMenu = [&](ui::TComponent*) { ++displays; };

    struct Expected {
        std::string caption;
        int tag;
        bool enabled, checked;
        int image;
    };
    auto check = [&](const std::vector<Expected>& expected) {
        ui::TPopupMenu& menu = button->Menu();
        // A failed ASSERT leaves only this lambda, before items that do not exist are read; the
        // test itself goes on.
        ASSERT_EQ(menu.Count(), static_cast<int>(expected.size()));
        EXPECT_EQ(menu.ComponentCount(), menu.Count()) << "the items of the last menu are gone";
        for (int i = 0; i < menu.Count(); ++i) {
            const ui::TMenuItem* item = menu.Items(i);
            EXPECT_EQ(item->Caption(), expected[i].caption) << i;
            EXPECT_EQ(item->Tag(), expected[i].tag) << i;
            EXPECT_EQ(item->Enabled(), expected[i].enabled) << i;
            EXPECT_EQ(item->Checked(), expected[i].checked) << i;
            EXPECT_EQ(item->ImageIndex(), expected[i].image) << i;
        }
    };
    button->DisplayMenu();
    check({{"a", 1, true, false, -1}, {"a", 2, true, true, -1}, {"b", 0, true, false, 5}, {"d", 4, false, false, 3}});
    EXPECT_EQ(button->Menu().Items(2)->Hint(), "first");
    EXPECT_EQ(displays, 1);
    EXPECT_EQ(popups.points.size(), 1u);

    tabs->sortTabMenu = false;
    button->DisplayMenu();
    check({{"b", 0, true, false, 5}, {"a", 1, true, false, -1}, {"a", 2, true, true, -1}, {"d", 4, false, false, 3}});

    // Choosing an item selects its tab.
    button->Menu().Items(1)->Click();
    EXPECT_EQ(tabs->selections, std::vector<int>{1});

    // A release on the button drops the menu.
    Press(button, 8, 8);
    Release(button, 8, 8);
    // Two popups came from DisplayMenu and the third from the release.
    EXPECT_EQ(popups.points.size(), 3u);
}

TEST_F(TabButtonTest, MenuDropsAwayFromTheTabs)
{
    Popups popups;
    // Width and height differ so that a mix-up of the two shows in the expected points.
    auto* button = Make<TRzTabMenuButton>(270, 5, 16, 18);
    struct Case {
        TRzTabOrientation orientation;
        TRzTabSequence sequence;
        ui::TPoint at;
        ui::TPopupAlignment alignment;
    };
    using enum ui::TPopupAlignment;
    // For tabs at the top the menu starts at y 18, below the button; for tabs at the left it
    // starts at x 16, beside it. At the right, paRight at x 0 makes it extend to the left. The
    // sequence changes the result only for tabs at the top or bottom.
    const std::vector<Case> cases = {
        {toTop, tsStandard, {15, 18}, paRight},   {toTop, tsReverse, {0, 18}, paLeft},
        {toLeft, tsStandard, {16, 0}, paLeft},    {toLeft, tsReverse, {16, 0}, paLeft},
        {toBottom, tsStandard, {16, 0}, paRight}, {toBottom, tsReverse, {0, 0}, paLeft},
        {toRight, tsStandard, {0, 0}, paRight},   {toRight, tsReverse, {0, 0}, paRight},
    };
    for (const auto& c : cases) {
        tabs->orientation = c.orientation;
        tabs->sequence = c.sequence;
        button->DisplayMenu();
        EXPECT_EQ(popups.points.back(), button->ClientToScreen(c.at)) << &c - cases.data();
        EXPECT_EQ(popups.alignments.back(), c.alignment) << &c - cases.data();
    }
}

TEST_F(TabButtonTest, MenuButtonFreedBeforeItsForm)
{
    Popups popups;
    tabs->AddTab("a");
    auto* button = Make<TRzTabMenuButton>(270, 5, 16, 16);
    button->DisplayMenu();
    ui::TComponent::Free(button);
    // The button has left its owner's list, and its menu has not stayed behind there, so the
    // form's end below does not free either a second time.
    EXPECT_EQ(tabs->ComponentCount(), 0);
    form.reset();
}

TEST_F(TabButtonTest, MenuButtonFreedWithItsForm)
{
    tabs->AddTab("a");
    tabs->AddTab("b");
    auto* button = Make<TRzTabMenuButton>(270, 5, 16, 16);
    // Shown for real (the second time the menu is filled afresh), then
    // everything goes at once: the button, its menu, the menu's items and
    // the popup on the screen.
    button->DisplayMenu();
    button->DisplayMenu();
    ASSERT_EQ(button->Menu().Count(), 2);
    // A QPointer becomes null when its widget is deleted, so it can be asked after the form is
    // gone.
    QPointer<QWidget> popup = QApplication::activePopupWidget();
    EXPECT_FALSE(popup.isNull()) << "the menu is on the screen";
    FreeLog log;
    log.Watch(button);
    log.Watch(&button->Menu());
    for (int i = 0; i < button->Menu().Count(); ++i) log.Watch(button->Menu().Items(i));
    form.reset();
    // The button, its menu and the two items, each reported once.
    EXPECT_EQ(log.freed, 4);
    // The popup is hidden at once and deleted by the event loop.
    if (!popup.isNull()) {
        EXPECT_FALSE(popup->isVisible());
    }
    // A widget given to deleteLater goes only when its DeferredDelete event is handled, so that
    // event is delivered here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull()) << "the popup went with its menu";
}

TEST_F(TabButtonTest, MenuButtonArrowPointsAwayFromTheTabs)
{
    auto* button = Make<TRzTabMenuButton>(270, 5, 15, 15);
    tabs->buttonSymbolColor = ui::clRed;
    struct Case {
        TRzTabOrientation orientation;
        ui::TPoint tip;    // the arrow's single pixel
        ui::TPoint base;   // an end of its widest line
    };
    // Compact arrows are 3 lines of 1, 3, 5 pixels, centred at (7, 7).
    const std::vector<Case> cases = {
        {toTop, {7, 8}, {5, 6}}, {toBottom, {7, 5}, {5, 7}}, {toLeft, {8, 7}, {6, 5}}, {toRight, {5, 7}, {7, 5}},
    };
    // For toTop the lines of 5, 3 and 1 pixels lie on rows 6, 7 and 8, so both (5, 6) and (7, 8)
    // are red. An arrow pointing up would have 3 pixels on row 6, from x 6 to 8, and would miss
    // both points.
    for (const auto& c : cases) {
        tabs->orientation = c.orientation;
        const QImage image = RenderControl(*button);
        EXPECT_EQ(PixelColor(image, c.tip.X, c.tip.Y), ui::clRed) << static_cast<int>(c.orientation);
        EXPECT_EQ(PixelColor(image, c.base.X, c.base.Y), ui::clRed) << static_cast<int>(c.orientation);
    }
}

TEST_F(TabButtonTest, GlyphsKeepTheDensityOfTheControlNotTheScreens)
{
    auto* close = Make<TRzTabControlCloseButton>(250, 5, 24, 24);
    auto* scroller = Make<TRzTabScroller>(180, 5, 40, 24);
    tabs->buttonSymbolColor = ui::clRed;
    const QImage close96 = RenderControl(*close);
    const QImage scroller96 = RenderControl(*scroller);
    // The screen's density changing after the controls were made scales no
    // glyph: the buttons' pixels are still meant for 96 per inch.
    ui::Screen().SetPixelsPerInch(192);
    const QImage closeLater = RenderControl(*close);
    const QImage scrollerLater = RenderControl(*scroller);
    ui::Screen().SetPixelsPerInch(0);
    EXPECT_EQ(close->CurrentPPI(), 96);
    // Compares the whole images, so a glyph that is larger or moved by one pixel fails.
    EXPECT_TRUE(closeLater == close96);
    EXPECT_TRUE(scrollerLater == scroller96);
}

}  // namespace
}  // namespace vxl
