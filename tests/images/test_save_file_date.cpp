// The file date of an image after a save: the modification date of the
// file the image is named after once the save is over, whatever the format
// saved; a FITS save renames the image and dates its file when asked.
#include <filesystem>
#include <string>

#include "image_test_support.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/paths.h"

namespace vxl {
namespace {

using namespace vxl::testing;

double Age(const std::string& path)
{
    double age = -1;
    EXPECT_TRUE(rtl::FileAge(path, age)) << path;
    return age;
}

// Date-times of the file system come back within a millisecond.
constexpr double kSameDate = 1e-8;

TEST(SaveFileDate, FollowsTheFileTheImageIsNamedAfter)
{
    TempFolder tmp;
    ImageFixture f;
    const double d1 = rtl::EncodeDateTime(2019, 4, 1, 10, 0, 0, 0);
    const double d2 = rtl::EncodeDateTime(2021, 5, 6, 7, 8, 9, 0);
    const double d3 = rtl::EncodeDateTime(2022, 2, 3, 4, 5, 6, 0);
    std::int32_t error = 0;

    // Copied, so that the copy's date can be set.
    const std::string first = tmp.Path("first.fits");
    std::filesystem::copy_file(FitsFixture("read_i16.fits"), first);
    ASSERT_TRUE(rtl::FileSetDate(first, d1));
    f.image->SetFileName(first);
    ASSERT_TRUE(f.image->ImageLoaded());

    {
        SCOPED_TRACE("a FITS save under a new name, dated");
        ASSERT_TRUE(f.image->SaveImage(first, tmp.Path("second.fits"), TSaveFormat::sfAsFITS, error, d2));
        EXPECT_EQ(f.image->FileName(), tmp.Path("second.fits"));
        EXPECT_NEAR(Age(tmp.Path("second.fits")), d2, kSameDate);
        EXPECT_NEAR(f.image->FileDate(), d2, kSameDate);
        EXPECT_NEAR(Age(first), d1, kSameDate);
    }
    {
        SCOPED_TRACE("a FITS save without a date: the file keeps the time it was written");
        ASSERT_TRUE(f.image->SaveImage("", tmp.Path("third.fits"), TSaveFormat::sfAsFITS, error, 0));
        const double written = Age(tmp.Path("third.fits"));
        EXPECT_GT(written, d2);
        EXPECT_NEAR(f.image->FileDate(), written, kSameDate);
    }
    {
        SCOPED_TRACE("a picture: the image keeps its name, the date is its FITS file's");
        ASSERT_TRUE(rtl::FileSetDate(tmp.Path("third.fits"), d3));
        ASSERT_TRUE(f.image->SaveImage("", tmp.Path("pic.png"), TSaveFormat::sfAsPNG, error, d1));
        EXPECT_EQ(f.image->FileName(), tmp.Path("third.fits"));
        EXPECT_NEAR(f.image->FileDate(), d3, kSameDate);
        EXPECT_GT(Age(tmp.Path("pic.png")), d3);  // a picture is not dated
    }
    {
        SCOPED_TRACE("an unknown format or a failed save still reads the date again");
        ASSERT_TRUE(rtl::FileSetDate(tmp.Path("third.fits"), d1));
        EXPECT_FALSE(f.image->SaveImage("", tmp.Path("x.fits"), TSaveFormat::sfFITSDirect, error, d2));
        EXPECT_EQ(error, -1);
        EXPECT_NEAR(f.image->FileDate(), d1, kSameDate);
        ASSERT_TRUE(rtl::FileSetDate(tmp.Path("third.fits"), d2));
        EXPECT_FALSE(f.image->SaveImage("", tmp.Path("no folder/x.fits"), TSaveFormat::sfAsFITS, error, d3));
        EXPECT_EQ(f.image->FileName(), tmp.Path("third.fits"));
        EXPECT_NEAR(f.image->FileDate(), d2, kSameDate);
    }
    {
        SCOPED_TRACE("the named file gone: the date stays as it was");
        std::filesystem::remove(tmp.Path("third.fits"));
        ASSERT_TRUE(f.image->SaveImage("", tmp.Path("pic2.png"), TSaveFormat::sfAsPNG, error, 0));
        EXPECT_NEAR(f.image->FileDate(), d2, kSameDate);
    }
}

// An image made in memory has no file to date until a FITS save names one.
TEST(SaveFileDate, ANewImageIsDatedByItsFirstFitsSave)
{
    TempFolder tmp;
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(4, 4, 16));
    std::int32_t error = 0;
    ASSERT_TRUE(f.image->SaveImage("", tmp.Path("new.png"), TSaveFormat::sfAsPNG, error, 0));
    EXPECT_EQ(f.image->FileDate(), -1);
    const double d = rtl::EncodeDateTime(2020, 8, 9, 10, 11, 12, 0);
    ASSERT_TRUE(f.image->SaveImage("", tmp.Path("new.fits"), TSaveFormat::sfAsFITS, error, d));
    EXPECT_NEAR(f.image->FileDate(), d, kSameDate);
}

}  // namespace
}  // namespace vxl
