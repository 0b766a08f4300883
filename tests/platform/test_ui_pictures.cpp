/*
 * Checks the picture classes by drawing on small bitmaps and reading pixels back. Image lists are
 * covered from cutting and masking bitmaps to telling registered change links; then come PNG
 * resources looked up by name, and a picture holder that loads, copies and saves files. Filled and
 * Spot make the source bitmaps, and DrawnAt draws a list's picture on green, so a green result
 * means that nothing opaque was drawn there. Failed loads are expected to raise and to keep the
 * earlier picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/image_list.h"
#include "platform/ui/picture.h"
#include "platform/ui/resources.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::TestApp;

// A bitmap of w x h pixels filled with colour, with an optional 2 x 2 spot
// of another colour at (sx, sy).
std::unique_ptr<TBitmap> Filled(int w, int h, TColor colour)
{
    auto b = std::make_unique<TBitmap>(w, h);
    b->Canvas().Brush().Color = colour;
    b->Canvas().FillRect(Rect(0, 0, w, h));
    return b;
}

void Spot(TBitmap& b, int x, int y, TColor colour)
{
    // The canvas brush keeps this colour afterwards, so a caller that goes on filling has to set
    // its own first.
    b.Canvas().Brush().Color = colour;
    b.Canvas().FillRect(Rect(x, y, x + 2, y + 2));
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // What picture index of the list looks like drawn on green.
    TColor DrawnAt(const TCustomImageList& list, int index, int x, int y, bool enabled = true)
    {
        // A fresh target for each call, so nothing drawn earlier can show in the result.
        TBitmap target(list.Width(), list.Height());
        target.Canvas().Brush().Color = clLime;
        target.Canvas().FillRect(Rect(0, 0, list.Width(), list.Height()));
        list.Draw(target.Canvas(), 0, 0, index, enabled);
        return target.Canvas().Pixel(x, y);
    }
};

TEST_F(PictureTest, AnImageListCutsBitmapsIntoPicturesOfItsSize)
{
    auto list = MakeOwned<TImageList>(nullptr);
    list->SetSize(8, 8);
    // Three pictures side by side, told apart by their colours.
    auto strip = Filled(24, 8, clRed);
    // The spot begins at x = 8, so it falls on the top left corner of picture 1; the rest of that
    // picture stays red.
    Spot(*strip, 8, 0, clBlue);
    strip->Canvas().Brush().Color = clYellow;
    strip->Canvas().FillRect(Rect(16, 0, 24, 8));
    // Add returns the index of the first picture it made, not their number: 24 / 8 gives pictures
    // 0 to 2, and the next bitmap gets 3. A width of 7 holds no whole picture, hence -1 and an
    // unchanged count.
    EXPECT_EQ(list->Add(*strip, nullptr), 0);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Add(*Filled(8, 8, clNavy), nullptr), 3);
    EXPECT_EQ(list->Add(*Filled(7, 8, clNavy), nullptr), -1);  // narrower than a picture
    EXPECT_EQ(list->Count(), 4);

    EXPECT_EQ(DrawnAt(*list, 0, 0, 0), clRed);
    EXPECT_EQ(DrawnAt(*list, 1, 0, 0), clBlue);
    EXPECT_EQ(DrawnAt(*list, 1, 3, 3), clRed);
    EXPECT_EQ(DrawnAt(*list, 2, 7, 7), clYellow);
    EXPECT_EQ(DrawnAt(*list, 3, 4, 4), clNavy);
    EXPECT_EQ(DrawnAt(*list, 4, 4, 4), clLime);   // no such picture
    EXPECT_EQ(DrawnAt(*list, -1, 4, 4), clLime);

    // A lower picture is filled with transparent pixels; a taller one cut.
    const int low = list->Add(*Filled(8, 4, clRed), nullptr);
    // Row 3 is the last of the four rows the bitmap had; row 4 is the first one added as
    // transparent.
    EXPECT_EQ(DrawnAt(*list, low, 0, 3), clRed);
    EXPECT_EQ(DrawnAt(*list, low, 0, 4), clLime);
    TBitmap copy;
    list->GetBitmap(low, copy);
    EXPECT_EQ(copy.Width(), 8);
    EXPECT_EQ(copy.Height(), 8);

    // Later pictures move down by one, so the yellow one goes from index 2 to 1.
    list->Delete(1);
    EXPECT_EQ(DrawnAt(*list, 1, 7, 7), clYellow);
    // A new picture size empties the list, so indexes kept from before are no longer valid.
    list->SetSize(16, 16);
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(PictureTest, MaskedPicturesLeaveOutTheirBackground)
{
    auto list = MakeOwned<TImageList>(nullptr);
    list->SetSize(8, 8);
    auto pic = Filled(8, 8, clFuchsia);
    Spot(*pic, 3, 3, clBlue);
    const int keyed = list->AddMasked(*pic, clFuchsia);
    // White in a mask leaves a pixel out and black keeps it, so of the all red picture only the
    // spot from (3, 3) to (4, 4) is drawn.
    auto mask = Filled(8, 8, clWhite);
    Spot(*mask, 3, 3, clBlack);
    const int masked = list->Add(*Filled(8, 8, clRed), mask.get());
    for (int index : {keyed, masked}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(DrawnAt(*list, index, 0, 0), clLime);
        EXPECT_EQ(DrawnAt(*list, index, 7, 7), clLime);
        EXPECT_NE(DrawnAt(*list, index, 4, 4), clLime);
    }
    // Disabled pictures are grey and let the background through.
    const TColor faded = DrawnAt(*list, keyed, 4, 4, false);
    EXPECT_NE(faded, clBlue);
    // A plain grey has equal red and green parts; more green than red shows that the target comes
    // through.
    EXPECT_GT(GetGValue(faded), GetRValue(faded));
    EXPECT_EQ(DrawnAt(*list, keyed, 0, 0, false), clLime);
}

TEST_F(PictureTest, ChangeLinksFollowTheListAndTheirOwners)
{
    auto list = MakeOwned<TImageList>(nullptr);
    std::vector<std::string> seen;
    TChangeLink first;
    first.OnChange = [&](TComponent* sender) { seen.push_back(sender == list.get() ? "first" : "?"); };
    list->RegisterChanges(&first);
    EXPECT_EQ(first.Sender(), list.get());
    {
        // This link goes away at the end of the block without an explicit unregister and has to
        // take itself off the list, or the Clear below would call a handler that is gone.
        TChangeLink second;
        second.OnChange = [&](TComponent*) { seen.push_back("second"); };
        list->RegisterChanges(&second);
        list->Add(*Filled(16, 16, clRed), nullptr);
    }
    list->Clear();
    list->Clear();  // nothing left to change
    // Add tells both links in the order they registered, the first Clear tells the one that is
    // left, and the second Clear tells nobody.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "first"}));

    // A link may unregister while it is told.
    first.OnChange = [&](TComponent*) { list->UnRegisterChanges(&first); };
    // The handler takes its link away while the list is still telling its links, so the list has
    // to cope with the set changing under it.
    list->Add(*Filled(16, 16, clRed), nullptr);
    EXPECT_EQ(first.Sender(), nullptr);

    // A list going first leaves its links without a sender.
    TChangeLink last;
    list->RegisterChanges(&last);
    list.reset();
    EXPECT_EQ(last.Sender(), nullptr);
}

TEST_F(PictureTest, PngResourcesAreFoundByNameAndKeepTheirAlpha)
{
    ASSERT_TRUE(FindResource("test_swatch").has_value());
    ASSERT_TRUE(FindResource("TEST_SWATCH").has_value());
    // One letter short: case is ignored, but the whole name has to match.
    EXPECT_FALSE(FindResource("TEST_SWATC").has_value());

    TBitmap b;
    b.LoadFromResourceName("Test_Swatch");
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(b.AlphaFormat(), TAlphaFormat::afDefined);
    TBitmap target(4, 2);
    // Drawing blends with the target's white, so the table holds blended colours: blue at half
    // opacity over white keeps about 255 * 0.5 = 127 of red and green.
    target.Canvas().Draw(0, 0, b);
    const struct {
        int x, y;
        TColor colour;
    } pixels[] = {
        {0, 0, clRed}, {1, 0, clLime}, {2, 0, RGB(127, 127, 255)}, {3, 0, clWhite},
        {0, 1, clWhite}, {1, 1, clBlack}, {2, 1, clYellow}, {3, 1, clAqua},
    };
    for (const auto& p : pixels) {
        const TColor got = target.Canvas().Pixel(p.x, p.y);
        // One step of tolerance allows for rounding in the blend.
        EXPECT_NEAR(GetRValue(got), GetRValue(p.colour), 1) << p.x << "," << p.y;
        EXPECT_NEAR(GetGValue(got), GetGValue(p.colour), 1) << p.x << "," << p.y;
        EXPECT_NEAR(GetBValue(got), GetBValue(p.colour), 1) << p.x << "," << p.y;
    }

    EXPECT_THROW(b.LoadFromResourceName("NO_SUCH_PICTURE"), EResNotFound);
    static const unsigned char notPng[] = {'n', 'o', 't', ' ', 'P', 'N', 'G'};
    // The array is static, so its seven bytes stay valid after this test, when the name is still
    // registered.
    RegisterResource("TEST_NOT_PNG", notPng, sizeof notPng);
    EXPECT_THROW(b.LoadFromResourceName("test_not_png"), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 4);  // unchanged
}

TEST_F(PictureTest, APictureHolderLoadsCopiesAndSaves)
{
    const std::string fixture = std::string(VXL_FIXTURES_DIR) + "/png_resources/Test_Swatch.png";
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 0);
    picture.LoadFromFile(fixture);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.Height(), 2);

    // A copy is independent of its source.
    TPicture copy;
    copy.Assign(picture);
    // The source is changed after the copy was made; the copy's pixel would turn blue too if both
    // shared one bitmap.
    picture.Bitmap().Canvas().SetPixel(0, 0, clBlue);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(copy.Graphic()->Canvas().Pixel(0, 0), clRed);

    // Failures keep what was held.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "vxl_picture_test";
    std::filesystem::create_directories(dir);
    const std::string text = (dir / "not_a_picture.png").string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is loaded.
    std::ofstream(text) << "plain text";
    EXPECT_THROW(copy.LoadFromFile(text), EInvalidGraphic);
    // A file that cannot be read raises another type than one with the wrong content, so callers
    // can tell them apart.
    EXPECT_THROW(copy.LoadFromFile((dir / "missing.png").string()), rtl::EInOutError);
    EXPECT_EQ(copy.Width(), 4);

    // Saved and read back: the same pixels, alpha included.
    const std::string saved = (dir / "saved.png").string();
    copy.SaveToFile(saved);
    TPicture back;
    back.LoadFromFile(saved);
    EXPECT_EQ(back.Graphic()->Image(), copy.Graphic()->Image());
    TPicture empty;
    // This check comes before the call to Bitmap() below, which gives the holder a graphic.
    EXPECT_THROW(empty.SaveToFile(saved), rtl::EInOutError);
    // Asking for the bitmap of an empty holder gives an empty one.
    EXPECT_TRUE(empty.Bitmap().Empty());
    EXPECT_NE(empty.Graphic(), nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vxl::ui
