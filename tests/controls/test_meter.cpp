/*
 * Renders a meter into images and reads single pixels to pin down where its used and unused parts,
 * frame, pictures and percent text land. A fixture puts the meter on a borderless form; the
 * drawing tests set properties, call Draw and probe places whose colours tell the parts apart. The
 * order of draws within a test matters, since a column the meter leaves alone keeps what an
 * earlier draw put there. Repainting is checked by counting Paint calls. The text tests scan the
 * inside of the bar, because the exact glyph shapes are not known in advance.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

#include "controls/entry/meter.h"
#include "platform/ui/forms.h"
#include "platform/ui/render.h"
#include "tests/controls/picture_dump.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::PixelColor;

// Counts paints by overriding Paint and then handing on to the real one, so the meter still looks
// and behaves as usual while a test watches how often it draws.
class CountingMeter : public TOvcMeter {
public:
    using TOvcMeter::TOvcMeter;
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        TOvcMeter::Paint();
    }
};

class MeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the form, because Qt allows no widget without
        // one.
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 320, 200);
        // The fixture holds only a raw pointer and never deletes the meter, so it must not be
        // touched once TearDown has reset the form.
        meter = new CountingMeter(form.get());
        meter->SetParent(form.get());
        meter->SetBounds(10, 10, 200, 24);
    }
    void TearDown() override { form.reset(); }

    QImage Draw() { return ui::RenderControl(*meter); }

    ui::TOwned<ui::TForm> form;
    CountingMeter* meter = nullptr;
};

TEST_F(MeterTest, DefaultsAndBarLengths)
{
    EXPECT_EQ(meter->Width(), 200);
    EXPECT_EQ(meter->Height(), 24);
    EXPECT_EQ(meter->Percent(), 33);
    EXPECT_EQ(meter->ValueString(), "33%");
    EXPECT_EQ(ui::GetOrdProp(*meter, "UnusedColor"), ui::clWindow);
    // InvertPercent starts switched on. The test for inverted text relies on this: it turns on
    // ShowPercent alone, while the plain text test has to switch inversion off.
    EXPECT_EQ(ui::GetOrdProp(*meter, "InvertPercent"), 1);

    meter->SetUsedColor(ui::clYellow);
    meter->SetUnusedColor(ui::clAqua);
    // First a full bar, so that the column left alone at 33 % shows it.
    meter->SetPercent(100);
    QImage full = Draw();
    EXPECT_EQ(PixelColor(full, 66, 10), ui::clYellow);
    EXPECT_EQ(PixelColor(full, 197, 10), ui::clYellow);

    meter->SetPercent(33);
    QImage img = Draw();
    testing::KeepPicture(img, "meter_33");
    for (int y : {2, 11, 21}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(PixelColor(img, 2, y), ui::clYellow);
        EXPECT_EQ(PixelColor(img, 65, y), ui::clYellow);
        EXPECT_EQ(PixelColor(img, 66, y), ui::clYellow) << "column 66 keeps what it had";
        EXPECT_EQ(PixelColor(img, 67, y), ui::clAqua);
        EXPECT_EQ(PixelColor(img, 197, y), ui::clAqua);
    }
    // The three-dimensional frame: shadow and black rings at the top left,
    // highlight at the bottom right (the inner ring at x 198).
    EXPECT_EQ(PixelColor(img, 0, 5), ui::ColorToRGB(ui::clBtnShadow));
    EXPECT_EQ(PixelColor(img, 1, 5), ui::clBlack);
    EXPECT_EQ(PixelColor(img, 198, 5), ui::ColorToRGB(ui::clBtnHighlight));
    EXPECT_EQ(PixelColor(img, 199, 5), ui::ColorToRGB(ui::clBtnHighlight));

    // Columns known to lie in each part for one percent. They need not touch: at 2 % column 3 is
    // used and 5 is unused, and nothing is claimed about column 4.
    struct Case {
        int percent;
        int lastUsed;    // -1: no used part
        int firstUnused; // -1: no unused part
    };
    // Besides both ends of the range, the cases go past them: -5 must look like an empty bar and
    // 150 like a full one. At 1 % the used part is still too short to colour even the first
    // column, 2.
    for (const Case c : {Case{1, -1, 2}, Case{2, 3, 5}, Case{99, 194, 196}, Case{100, 197, -1}, Case{-5, -1, 2},
                         Case{150, 197, -1}}) {
        SCOPED_TRACE(c.percent);
        meter->SetPercent(c.percent);
        img = Draw();
        if (c.lastUsed < 0) {
            EXPECT_EQ(PixelColor(img, 2, 10), ui::clAqua);
        } else {
            EXPECT_EQ(PixelColor(img, 2, 10), ui::clYellow);
            EXPECT_EQ(PixelColor(img, c.lastUsed, 10), ui::clYellow);
        }
        if (c.firstUnused >= 0) {
            EXPECT_EQ(PixelColor(img, c.firstUnused, 10), ui::clAqua);
            EXPECT_EQ(PixelColor(img, 197, 10), ui::clAqua);
        }
    }
    // The property keeps the number it was given, here 150 from the last case. Only the text and
    // the drawing are limited to 0..100, so code that reads Percent can meet values outside that
    // range.
    EXPECT_EQ(meter->Percent(), 150);
    EXPECT_EQ(meter->ValueString(), "100%");
    meter->SetPercent(-5);
    EXPECT_EQ(meter->ValueString(), "0%");
}

TEST_F(MeterTest, VerticalBarsFillFromTheBottom)
{
    meter->SetUsedColor(ui::clYellow);
    meter->SetUnusedColor(ui::clAqua);
    meter->SetOrientation(TMeterOrientation::moVertical);
    // Turning the meter swaps its sides, 200 x 24 becoming 24 x 200, as long as no used picture is
    // set.
    EXPECT_EQ(meter->Width(), 24);
    EXPECT_EQ(meter->Height(), 200);
    // 33 % of the bar: the unused fill ends one row below n measured from
    // the control's top edge, whatever the frame; the used fill starts at
    // R.Top + n - 1 under it.
    struct Case {
        TMeterBorderStyle border;
        bool ctl3D;
        int firstUnused, lastUnused, lastUsed;
    };
    for (const Case c : {Case{TMeterBorderStyle::bsSingle, true, 2, 131, 197},
                         Case{TMeterBorderStyle::bsSingle, false, 1, 133, 198},
                         Case{TMeterBorderStyle::bsNone, true, 0, 134, 199}}) {
        // Doubling the border and adding the flag gives each pairing its own number, so a failure
        // names its case.
        SCOPED_TRACE(static_cast<int>(c.border) * 2 + c.ctl3D);
        meter->SetBorderStyle(c.border);
        meter->SetCtl3D(c.ctl3D);
        const QImage img = Draw();
        // The frame is equally thick on every side, so firstUnused serves both as the first column
        // and as the first row of the bar.
        for (int x : {c.firstUnused, 11, 21}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(PixelColor(img, x, c.firstUnused), ui::clAqua);
            EXPECT_EQ(PixelColor(img, x, c.lastUnused), ui::clAqua);
            EXPECT_EQ(PixelColor(img, x, c.lastUnused + 1), ui::clYellow);
            EXPECT_EQ(PixelColor(img, x, c.lastUsed), ui::clYellow);
        }
    }
}

// A picture of two colours, split across its width (horizontal) or its
// height (vertical) at `split` pixels.
void TwoColours(ui::TBitmap& picture, bool across, int split, ui::TColor first, ui::TColor second)
{
    ui::TCanvas& c = picture.Canvas();
    c.Brush().Style = ui::TBrushStyle::bsSolid;
    // The whole picture is painted in the second colour first, then the leading part is covered
    // with the first, so no gap can show at the split.
    c.Brush().Color = second;
    c.FillRect(ui::Rect(0, 0, picture.Width(), picture.Height()));
    c.Brush().Color = first;
    c.FillRect(across ? ui::Rect(0, 0, split, picture.Height()) : ui::Rect(0, 0, picture.Width(), split));
}

TEST_F(MeterTest, PicturesCoverTheBarInPlaceOfTheColours)
{
    // Horizontal, 33 % of 197: the used part shows the picture's left
    // round(100 * 65 / 197) = 33 columns, stretched over x 2..66; the
    // unused picture is stretched whole over the bar beneath it.
    ui::TBitmap used(100, 10), unused(100, 10);
    // The split at 34 lies just past the 33 columns that may show. Were the whole picture squeezed
    // into x 2..66, blue would begin near 2 + 0.34 * 65 = 24 and column 60 would be blue.
    TwoColours(used, true, 34, ui::clRed, ui::clBlue);
    TwoColours(unused, true, 50, ui::clWhite, ui::clGreen);
    meter->SetUsedImage(used);
    meter->SetUnusedImage(unused);
    QImage img = Draw();
    for (int y : {2, 11, 21}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(PixelColor(img, 3, y), ui::clRed);
        EXPECT_EQ(PixelColor(img, 60, y), ui::clRed) << "the used picture's left part only";
        EXPECT_EQ(PixelColor(img, 80, y), ui::clWhite);
        EXPECT_EQ(PixelColor(img, 190, y), ui::clGreen) << "the whole unused picture";
    }

    // Vertical (a used picture keeps the size): the used picture is
    // stretched whole over the bar, and the unused part at the top shows
    // the unused picture's top round(100 * 131 / 197 - 1) = 65 rows.
    meter->SetOrientation(TMeterOrientation::moVertical);
    EXPECT_EQ(meter->Width(), 200);
    EXPECT_EQ(meter->Height(), 24);
    // With a used picture set the sides were not swapped, so the upright shape has to be given by
    // hand.
    meter->SetBounds(10, 10, 24, 200);
    ui::TBitmap usedUp(10, 100), unusedUp(10, 100);
    TwoColours(usedUp, false, 50, ui::clRed, ui::clBlue);
    // Again one step past the visible 65 rows. If all 100 rows were squeezed into the unused part,
    // y 2..131, white would begin near 2 + 0.66 * 130 = 88 and row 125 would fail.
    TwoColours(unusedUp, false, 66, ui::clGreen, ui::clWhite);
    meter->SetUsedImage(usedUp);
    meter->SetUnusedImage(unusedUp);
    img = Draw();
    for (int x : {2, 11, 20}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(PixelColor(img, x, 3), ui::clGreen);
        EXPECT_EQ(PixelColor(img, x, 125), ui::clGreen) << "the unused picture's top part only";
        // If the used picture were stretched over the used part alone, its red half would reach to
        // about row 164, and this row would be red.
        EXPECT_EQ(PixelColor(img, x, 140), ui::clBlue) << "the lower half of the whole used picture";
        EXPECT_EQ(PixelColor(img, x, 195), ui::clBlue);
    }
}

TEST_F(MeterTest, SettingThePresentValueDoesNothing)
{
    form->Show();
    // Handles the messages that showing the form queued before the percent is changed.
    ui::Application().ProcessMessages();
    meter->SetPercent(42);
    // A snapshot to compare with after the second call, so paints caused by showing the form do
    // not disturb the comparison.
    const int paints = meter->Paints;
    EXPECT_GE(paints, 1) << "a new percent repaints at once";
    EXPECT_EQ(meter->ValueString(), "42%");
    meter->SetPercent(42);
    EXPECT_EQ(meter->Paints, paints);
    EXPECT_EQ(meter->ValueString(), "42%");
}

// The pixels inside the bar that differ from both fills: the text.
struct TextBox {
    // The start values lie beyond any real column or row, so the first text pixel replaces all
    // four. They are set together, which is why Empty need look at one of them only.
    int left = 10000, top = 10000, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

TextBox FindText(const QImage& img, ui::TColor a, ui::TColor b)
{
    TextBox box;
    // The scan stays inside the frame and stops at column 197 even on a wider meter. Centred text
    // on the 285 wide one lies around column 143, well within it.
    for (int y = 2; y < 21; ++y)
        for (int x = 2; x < 198; ++x) {
            const ui::TColor c = PixelColor(img, x, y);
            if (c == a || c == b) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

TEST_F(MeterTest, InvertedTextShowsTheInverseOfTheBar)
{
    meter->SetUsedColor(ui::clYellow);
    // White instead of aqua makes the inverse black, so every shade between them is a pure grey
    // that is easy to recognise.
    meter->SetUnusedColor(ui::clWhite);
    meter->SetShowPercent(true);
    meter->Font().SetName("Lucida Console");
    meter->Font().SetHeight(-13);
    meter->Font().SetStyle({ui::TFontStyle::fsBold});

    // Text pixels are the inverse of the bar, shaded at the glyphs' edges:
    // from yellow to blue over the used part, from white to black over the
    // unused part; nothing else appears.
    auto yellowToBlue = [](ui::TColor c) {
        const int r = ui::GetRValue(c), g = ui::GetGValue(c), b = ui::GetBValue(c);
        // Yellow (255, 255, 0) and blue (0, 0, 255) both give r + b = 255, and so does a half-way
        // shade such as (128, 128, 127). The 2 leaves room for rounding; white gives 510 and
        // fails.
        return r == g && std::abs(r + b - 255) <= 2;
    };
    auto whiteToBlack = [](ui::TColor c) {
        return ui::GetRValue(c) == ui::GetGValue(c) && ui::GetGValue(c) == ui::GetBValue(c);
    };
    struct Case {
        int percent;
        bool (*shade)(ui::TColor);
        ui::TColor full;
    };
    // Full and empty bars have one fill each, so a single shade test covers every pixel. The unary
    // plus turns the lambdas into the plain function pointers that Case holds.
    for (const Case c : {Case{100, +yellowToBlue, ui::clBlue}, Case{0, +whiteToBlack, ui::clBlack}}) {
        SCOPED_TRACE(c.percent);
        meter->SetPercent(c.percent);
        const QImage img = Draw();
        testing::KeepPicture(img, "meter_inverted_" + std::to_string(c.percent));
        int fullPixels = 0;
        int strayPixels = 0;
        for (int y = 2; y < 21; ++y)
            for (int x = 2; x < 198; ++x) {
                const ui::TColor p = PixelColor(img, x, y);
                if (p == c.full) ++fullPixels;
                if (!c.shade(p)) ++strayPixels;
            }
        // Without this check a meter that draws no text at all would pass, since a bare fill has
        // no stray pixels either.
        EXPECT_GT(fullPixels, 0);
        EXPECT_EQ(strayPixels, 0);
    }
}

TEST_F(MeterTest, PlainPercentIsCentredInTheBar)
{
    meter->SetBounds(10, 10, 285, 24);
    meter->SetUsedColor(ui::clYellow);
    meter->SetUnusedColor(ui::clAqua);
    meter->SetShowPercent(true);
    meter->SetInvertPercent(false);
    meter->Font().SetName("Lucida Console");
    meter->Font().SetHeight(-13);
    meter->Font().SetStyle({ui::TFontStyle::fsBold});
    // The text colour must differ from both fills, or FindText would take the glyphs for bar.
    meter->Font().SetColor(ui::clBlack);
    for (int percent : {0, 37, 100}) {
        SCOPED_TRACE(percent);
        meter->SetPercent(percent);
        const QImage img = Draw();
        testing::KeepPicture(img, "meter_plain_" + std::to_string(percent));
        const TextBox box = FindText(img, ui::clYellow, ui::clAqua);
        ASSERT_FALSE(box.Empty());
        // R = (2, 2, 283, 22): W = 282, H = 21, centre 2 + 141, 2 + 10.5.
        const double cx = (box.left + box.right + 1) / 2.0;
        const double cy = (box.top + box.bottom + 1) / 2.0;
        EXPECT_NEAR(cx, 143.0, 3.0);
        EXPECT_NEAR(cy, 12.5, 3.0);
        EXPECT_GT(box.right - box.left, 12) << "the text is readable, not a dot";
    }
}

}  // namespace
}  // namespace vxl
