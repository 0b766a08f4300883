/*
 * Pins down how an entry field's colour pairs and border lines behave: what counts as default,
 * which setter calls raise the change event, what Assign carries over and which properties are
 * stored. Several tests walk one object through a series of changes, so an expected counter or
 * colour includes what earlier calls left behind. Handlers that count events stand in for the
 * control that would repaint.
 */
#include <gtest/gtest.h>

#include "controls/entry/color_pairs.h"

namespace vxl {
namespace {

using namespace ui;

// Covers the starting colours of the three pairs, then the error pair's change event, then Assign
// to a second set that starts from the defaults.
TEST(ColorPairs, DefaultsUseDefaultAndChangeEvents)
{
    TOvcEfColors colors;
    struct Pair {
        const TOvcColors& pair;
        TColor text;
        TColor back;
    };
    for (const Pair& p : {Pair{colors.Disabled(), clGrayText, clWindow}, Pair{colors.Error(), clBlack, clRed},
                          Pair{colors.Highlight(), clHighlightText, clHighlight}}) {
        EXPECT_EQ(p.pair.TextColor(), p.text);
        EXPECT_EQ(p.pair.BackColor(), p.back);
        EXPECT_TRUE(p.pair.UseDefault());
    }

    TOvcColors& error = colors.Error();
    int events = 0;
    error.OnColorChange = [&](TComponent*) { ++events; };
    // The events member is the running total after the step, not the number the step itself adds.
    struct Step {
        const char* what;
        void (*apply)(TOvcColors&);
        int events;
        bool useDefault;
        TColor back;
    };
    // The error pair starts as black on red. Setting red again reports nothing, yellow makes the
    // total 1, and going back to the default restores red and makes it 2. The last step adds
    // three: blue, white and black.
    const Step steps[] = {
        {"red again", [](TOvcColors& c) { c.SetBackColor(clRed); }, 0, true, clRed},
        {"yellow", [](TOvcColors& c) { c.SetBackColor(clYellow); }, 1, false, clYellow},
        {"use default", [](TOvcColors& c) { c.SetUseDefault(true); }, 2, true, clRed},
        {"text to default while back differs", [](TOvcColors& c) {
             c.SetBackColor(clBlue);
             // Blue has already cleared the flag, so this call changes nothing and adds no event.
             c.SetUseDefault(false);
             c.SetTextColor(clWhite);
             // The text is back at its default here, but the pair stays non-default because the
             // background is still blue.
             c.SetTextColor(clBlack);
         }, 5, false, clBlue},
    };
    for (const Step& s : steps) {
        s.apply(error);
        EXPECT_EQ(events, s.events) << s.what;
        EXPECT_EQ(error.UseDefault(), s.useDefault) << s.what;
        EXPECT_EQ(error.BackColor(), s.back) << s.what;
    }

    // Assign copies through the setters: only the changed colour reports.
    TOvcEfColors copy;
    int copyEvents = 0;
    copy.Error().OnColorChange = [&](TComponent*) { ++copyEvents; };
    copy.Assign(colors);
    EXPECT_EQ(copy.Error().BackColor(), clBlue);
    EXPECT_EQ(copy.Error().TextColor(), clBlack);
    // The copy starts as black on red and the source is black on blue, so the background is the
    // one change.
    EXPECT_EQ(copyEvents, 1);
    EXPECT_FALSE(copy.Error().UseDefault());
    // The dotted name reaches through the owner's Error property to the colour inside the pair.
    EXPECT_EQ(GetOrdProp(colors, "Error.BackColor"), static_cast<std::int64_t>(clBlue));
}

// Assigning the entry field's colours copies each pair from its own
// counterpart, text and background in their places.
TEST(ColorPairs, AssignCopiesEachPairFromItsCounterpart)
{
    TOvcEfColors source;
    // Six different colours, so a swapped pair, or text swapped with background, shows up as a
    // mismatch.
    source.Disabled().SetTextColor(clMaroon);
    source.Disabled().SetBackColor(clSilver);
    source.Error().SetTextColor(clWhite);
    source.Error().SetBackColor(clPurple);
    source.Highlight().SetTextColor(clYellow);
    source.Highlight().SetBackColor(clNavy);
    TOvcEfColors copy;
    // Assign receives the source through its base type, as it would from code that knows nothing
    // about colour pairs.
    const TPersistent& any = source;
    copy.Assign(any);
    struct Pair {
        const char* name;
        const TOvcColors& pair;
        TColor text;
        TColor back;
    };
    for (const Pair& p : {Pair{"Disabled", copy.Disabled(), clMaroon, clSilver},
                          Pair{"Error", copy.Error(), clWhite, clPurple},
                          Pair{"Highlight", copy.Highlight(), clYellow, clNavy}}) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.pair.TextColor(), p.text);
        EXPECT_EQ(p.pair.BackColor(), p.back);
        EXPECT_FALSE(p.pair.UseDefault());
    }
}

TEST(BorderLines, SettersReportChangesOnlyAndAssignCopiesEveryLine)
{
    TOvcBorders borders;
    int changes = 0;
    TOvcBorder& left = borders.LeftBorder();
    left.OnChange = [&](TComponent*) { ++changes; };
    EXPECT_FALSE(left.Enabled());
    EXPECT_EQ(left.PenColor(), clBlack);
    EXPECT_EQ(left.PenStyle(), TPenStyle::psSolid);
    EXPECT_EQ(left.PenWidth(), 2);
    // Widths below 1 are ignored: the pen keeps its 2 and no change is reported, so the total of 1
    // below comes from the first switch to red alone.
    left.SetPenWidth(0);
    left.SetPenWidth(-1);
    EXPECT_EQ(left.PenWidth(), 2);
    left.SetPenColor(clRed);
    left.SetPenColor(clRed);
    EXPECT_EQ(changes, 1);

    TOvcBorders source;
    source.TopBorder().SetEnabled(true);
    source.TopBorder().SetPenColor(clBlue);
    source.TopBorder().SetPenStyle(TPenStyle::psDot);
    source.TopBorder().SetPenWidth(3);
    int topChanges = 0;
    borders.TopBorder().OnChange = [&](TComponent*) { ++topChanges; };
    borders.Assign(source);
    EXPECT_TRUE(borders.TopBorder().Enabled());
    EXPECT_EQ(borders.TopBorder().PenColor(), clBlue);
    EXPECT_EQ(borders.TopBorder().PenStyle(), TPenStyle::psDot);
    EXPECT_EQ(borders.TopBorder().PenWidth(), 3);
    // One event for each of the four properties, as each differs from what the top line had
    // before.
    EXPECT_EQ(topChanges, 4);
    // The left line went back to black like the source's.
    EXPECT_EQ(borders.LeftBorder().PenColor(), clBlack);
    // The second event is red turning black; the left line's other properties already matched the
    // source, so they stay silent.
    EXPECT_EQ(changes, 2);
}

TEST(ColorPairs, UseDefaultIsSettableButNeverStored)
{
    // The constructor's two colours are the pair's defaults, text first, and the ones UseDefault
    // goes back to.
    TOvcColors pair(clBlack, clWhite);
    pair.SetBackColor(clRed);
    EXPECT_FALSE(pair.UseDefault());
    EXPECT_FALSE(IsStoredProp(pair, "UseDefault"));
    EXPECT_TRUE(IsStoredProp(pair, "BackColor"));
    // Writing through the property system has the same effect as the setter: white replaces the
    // red set above.
    SetOrdProp(pair, "UseDefault", 1);
    EXPECT_TRUE(pair.UseDefault());
    EXPECT_EQ(pair.BackColor(), clWhite);
}

TEST(BorderLines, ALineThatIsOffKeepsOnlyEnabled)
{
    TOvcBorder line;
    // The same line is switched off and then on. Enabled is stored both times, while the four
    // details are stored just when the line is on.
    for (bool enabled : {false, true}) {
        line.SetEnabled(enabled);
        EXPECT_TRUE(IsStoredProp(line, "Enabled"));
        for (const char* name : {"BorderStyle", "PenColor", "PenStyle", "PenWidth"})
            EXPECT_EQ(IsStoredProp(line, name), enabled) << name;
    }
}

}  // namespace
}  // namespace vxl
