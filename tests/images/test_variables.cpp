// Variable-star candidates: their statistics and lists.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../app/temp_folder.h"
#include "images/imagesets/image_data.h"
#include "images/imagesets/variables.h"
#include "image_set_expect.h"
#include "image_set_test_support.h"
#include "platform/rtl/exceptions.h"

namespace vxl {
namespace {

// Builds a measured star whose position in its own image lies 1 px and 2 px off its position in
// the first image, so a test notices when the two pairs of coordinates are swapped. The defaults
// put the star at the origin with a comparison average of 0.
TDataStar Obs(double inst, double comp = 0, double x1 = 0, double y1 = 0, double t = 0, const char* image = "a.fit")
{
    TDataStar s;
    s.CurrentImageX = x1 + 1;
    s.CurrentImageY = y1 + 2;
    s.Image1X = x1;
    s.Image1Y = y1;
    s.ImageDateTime = t;
    s.InstMag = inst;
    s.CompAvg = comp;
    s.DiffMag = 55;  // never taken: the difference is computed
    s.ImageName = image;
    return s;
}

// The comparison average stays at its default of 0, so the computed difference InstMag - CompAvg
// is the given number itself: 0.5 - 0 = 0.5. NaN passes through the subtraction in the same way.
TVariable WithDiffMags(const std::vector<double>& mags)
{
    TVariable v;
    for (double m : mags) v.AddObservation(Obs(m));
    return v;
}

// The difference is -7.25 - (-9.5) = 2.25. These values are exact in binary, so plain equality is
// enough here.
TEST(Variable, ObservationTakesTheStarWithItsDifferentialMagnitude)
{
    TVariable v;
    EXPECT_EQ(v.ChartIndex, -1);
    EXPECT_EQ(v.Amplitude, 0);
    v.AddObservation(Obs(-7.25, -9.5, 100, 200, 2461000.5, "/n/f1.fit"));
    TVariableStar o;
    ASSERT_TRUE(v.GetObservation(0, o));
    EXPECT_EQ(o.DiffMag, 2.25);
    EXPECT_EQ(o.CompAvg, -9.5);
    EXPECT_EQ(o.CurrentImageX, 101);
    EXPECT_EQ(o.Image1Y, 200);
    EXPECT_EQ(o.ImageDateTime, 2461000.5);
    EXPECT_EQ(o.ImageName, "/n/f1.fit");
    // The 123 is a marker: a read past the end must return false and leave the caller's record
    // alone. The same marked record is then offered to SetObservation at 1 and -1, and neither
    // index may change the single stored observation.
    o.InstMag = 123;
    EXPECT_FALSE(v.GetObservation(1, o));
    EXPECT_EQ(o.InstMag, 123);
    v.SetObservation(1, o);
    v.SetObservation(-1, o);
    EXPECT_EQ(v.DataList[0].InstMag, -7.25);
}

// The cut goes toward zero and does not round: 1.23459 gives 1.2345 and -1.23459 gives -1.2345,
// where rounding would give 1.2346 and -1.2346. The deviation divides by n - 1: for -1 and -2 the
// squares add up to 0.5, divided by 1, and the root 0.70710... is cut to 0.7071. An empty list and
// a single observation both yield a deviation of 0.
TEST(Variable, MeanAndScatterAreCutToFourDecimals)
{
    struct Case {
        std::vector<double> mags;
        double mean, sd;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{1.23459}, 1.2345, 0},
        {{-1.23459}, -1.2345, 0},
        // mean 0.25, sample deviation 0.125
        {{0.125, 0.25, 0.375}, 0.25, 0.125},
        // mean 1/3, deviation sqrt(1/3) = 0.57735...
        {{0, 0, 1}, 0.3333, 0.5773},
        {{-1, -2}, -1.5, 0.7071},
    };
    // The results are cut decimals that binary cannot hold exactly, so they are compared within
    // 1e-12, far finer than the fourth decimal under test.
    for (const Case& c : cases) {
        TVariable v = WithDiffMags(c.mags);
        v.FindMeanAndStdDev();
        EXPECT_NEAR(v.MeanMag, c.mean, 1e-12) << c.mags.size();
        EXPECT_NEAR(v.MeanMagSD, c.sd, 1e-12) << c.mags.size();
    }
}

TEST(Variable, AmplitudeFromFaintestAndBrightest)
{
    TVariable v = WithDiffMags({0.5, 1.75, -0.25, 1.0});
    // FindAmplitude also reorders DataList, from the largest magnitude (the faintest) down to the
    // smallest. Here the range is 1.75 - (-0.25) = 2.0. Code that needs the observations in time
    // order has to call SortByDate afterwards.
    v.FindAmplitude();
    EXPECT_EQ(v.Amplitude, 2.0);
    EXPECT_EQ(v.MaxMag, 1.75);
    EXPECT_EQ(v.MinMag, -0.25);
    std::vector<double> order;
    for (const TVariableStar& o : v.DataList) order.push_back(o.DiffMag);
    EXPECT_EQ(order, (std::vector<double>{1.75, 1.0, 0.5, -0.25}));

    // One call drops the faintest and the brightest observation, leaving 1.0 and 0.5 of the four.
    // A second call finds only two left and keeps both, so filtering again cannot empty this list.
    v.FilterHighLow();
    order.clear();
    for (const TVariableStar& o : v.DataList) order.push_back(o.DiffMag);
    EXPECT_EQ(order, (std::vector<double>{1.0, 0.5}));
    v.FilterHighLow();
    EXPECT_EQ(v.ObservationCount(), 2);

    // One observation has no range. The amplitude becomes -1, which differs from a true range of
    // 0, and MaxMag and MinMag keep what they held, shown by the markers 9 and 8.
    TVariable one = WithDiffMags({0.7});
    one.MaxMag = 9;
    one.MinMag = 8;
    one.FindAmplitude();
    EXPECT_EQ(one.Amplitude, -1);
    EXPECT_EQ(one.MaxMag, 9);
    EXPECT_EQ(one.MinMag, 8);
}

// A difference that is no number (a failed measurement) sorts after every
// number, and the range comes from the numbers alone; with no number at all
// there is no range, and NaN passes no amplitude test.
TEST(Variable, MagnitudeThatIsNoNumberSortsLastAndStaysOutOfTheRange)
{
    const double nan = std::nan("");
    // NaN is unequal even to itself, so a plain comparison would fail where NaN is the expected
    // result. This helper accepts NaN against NaN and otherwise asks for exact equality.
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    struct Case {
        std::vector<double> mags, order;
        double max, min, amplitude;
    };
    // With {nan, 1} the only number is both maximum and minimum, so the amplitude is 0 and not the
    // -1 of a list with one observation: the -1 depends on the count of observations, not on the
    // count of numbers. With NaN alone, all three results are NaN.
    const Case cases[] = {
        {{1, nan, 2, 0.5}, {2, 1, 0.5, nan}, 2, 0.5, 1.5},
        {{nan, -0.25, nan, 1.75}, {1.75, -0.25, nan, nan}, 1.75, -0.25, 2.0},
        {{nan, 1}, {1, nan}, 1, 1, 0},
        {{nan, nan}, {nan, nan}, nan, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.mags));
        TVariable v = WithDiffMags(c.mags);
        v.FindAmplitude();
        ASSERT_EQ(v.DataList.size(), c.order.size());
        for (std::size_t i = 0; i < c.order.size(); ++i)
            EXPECT_TRUE(same(v.DataList[i].DiffMag, c.order[i])) << i << ": " << v.DataList[i].DiffMag;
        EXPECT_TRUE(same(v.MaxMag, c.max)) << v.MaxMag;
        EXPECT_TRUE(same(v.MinMag, c.min)) << v.MinMag;
        EXPECT_TRUE(same(v.Amplitude, c.amplitude)) << v.Amplitude;
    }
}

TEST(Variable, ObservationFoundByPositionToSixDecimals)
{
    TVariable v;
    v.AddObservation(Obs(0, 0, 10.0000004, 20.5));
    v.SortByDate();
    EXPECT_TRUE(v.FindObservation(Obs(0, 0, 10.0000001, 20.5000009)));
    EXPECT_FALSE(v.FindObservation(Obs(0, 0, 10.000001, 20.5)));
    EXPECT_FALSE(v.FindObservation(Obs(0, 0, 10, 20.499999)));
}

// The candidates are handed over as unique_ptr, so the list holds the only owner and a pointer
// from GetVariable must not be used after its candidate is deleted or the list is cleared.
TEST(VariableList, OwnsItsCandidatesAndClears)
{
    TVariableList list;
    for (const char* name : {"VAR000001", "VAR000002"}) {
        auto v = std::make_unique<TVariable>();
        v->Name = name;
        list.AddVariable(std::move(v));
    }
    // The stars go in with X = 5 first and X = 2 second, so index 0 holds X = 2 only if the sort
    // has run. Index 2 is one past the end for stars and candidates alike: the one call returns
    // false, the other nullptr.
    list.AddObservation(Obs(1, 0, 5, 5));
    list.AddObservation(Obs(1, 0, 2, 7));
    list.SortDataStarsByXY();
    TDataStar s;
    ASSERT_TRUE(list.GetDataStar(0, s));
    EXPECT_EQ(double{s.Image1X}, 2);
    EXPECT_FALSE(list.GetDataStar(2, s));
    EXPECT_EQ(list.GetVariable(2), nullptr);
    // Deleting at -1 has no effect. Deleting at 0 moves the second candidate down to index 0, so
    // indexes taken before a deletion no longer fit.
    list.DeleteVariable(-1);
    list.DeleteVariable(0);
    ASSERT_EQ(list.VariableCount(), 1);
    EXPECT_EQ(list.GetVariable(0)->Name, "VAR000002");
    list.ReferenceImage = "ref.fit";
    list.Clear();
    EXPECT_EQ(list.VariableCount(), 0);
    EXPECT_TRUE(list.StarsList.empty());
    EXPECT_EQ(list.ReferenceImage, "");
}

// ------------------------------------------------------ the variables file

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are on platforms that translate line ends. The offsets
    // computed from the result depend on that.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the function returns. Truncation matters because the damage test writes one path
    // again and again with contents of different lengths.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The type of the value decides how many bytes are overwritten, so callers spell it out, as in
// std::int32_t{-1}. memcpy works at offsets that are not aligned for T. Nothing checks the range:
// at + sizeof value must lie within the string.
template <class T>
void Poke(std::string& bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Two candidates with names that a fixed slot could never hold, and two
// images with every kind of star.
struct StoredSet {
    // The counts built here are part of the expected file layout: two candidates with 2 and 3
    // observations, and two images with one pattern star, two measured stars and one comparison
    // star each. Adding a record means changing the size sums in the tests that read the file's
    // bytes.
    TVariableList vars;
    TImageDataList images;

    StoredSet()
    {
        vars.ReferenceImage = "/nights/2026-12-12/M 67 \"ref\" ü.fits";
        const char* names[] = {"VAR000001", "Ein sehr langer Name für einen Stern, länger als acht Bytes"};
        for (int i = 0; i < 2; ++i) {
            auto v = std::make_unique<TVariable>();
            v->Name = names[i];
            v->Amplitude = 0.3125 + i;
            v->ChartIndex = 17 + i;
            v->CompAvg = -9.25;
            v->RA = 132.8451;
            v->DC = 11.8;
            v->MaxMag = 1.5;
            v->MinMag = 1.1875;
            v->MeanMag = 1.3;
            v->MeanMagSD = 0.1234;
            // Candidate i gets i + 2 observations, 2 for the first and 3 for the second, which
            // makes 5 in all. The one at k = 1 names the second image, so both image names occur
            // in more than one record.
            for (int k = 0; k <= i + 1; ++k)
                v->AddObservation(Obs(-8.0 - 0.125 * k, -9.25, 100.5 + k, 200.25, 2461000.5 + k,
                                      k == 1 ? "/nights/frame_ä_002.fits" : "/nights/frame_001.fits"));
            vars.AddVariable(std::move(v));
        }
        for (int i = 0; i < 2; ++i) {
            auto img = std::make_unique<TImageData>();
            img->ImageName = i == 0 ? "/nights/frame_001.fits" : "/nights/frame_ä_002.fits";
            img->ImageObjName = i == 0 ? "(3200) Phaethon" : "";
            img->ImageDateTime = 2461000.5 + i;
            img->ImageExposure = 45.5;
            img->ImageWidth = 3072;
            img->ImageHeight = 2048;
            img->ImageRA = 132.8451;
            img->ImageDC = -11.8;
            img->CompStarSum = -9.25 - i;
            img->CompStarCount = 1;
            TConstellationStar c;
            c.AngleNextPoint = 271.5;
            c.CurrentImageX = 10.5;
            c.CurrentImageY = 20.25;
            c.DeltaNextX = -3;
            c.DeltaNextY = 4;
            c.Image1X = 11.5;
            c.Image1Y = 21.25;
            c.ImageDateTime = img->ImageDateTime;
            c.ImageName = img->ImageName + " pattern";
            c.Flag = 2;
            c.DiffMag = 0.5;
            c.InstMag = -10.75;
            img->AddConstellationStar(c);
            // The first measured star carries a name that differs from its image's name, the
            // second carries the image's own. A reader that filled in the image's name for every
            // star would fail on the first.
            TDataStar d = Obs(-10.75, -9.25, 11.5, 21.25, img->ImageDateTime, "frame.fits");
            d.Flag = 3;
            d.DiffMag = 0.25;
            img->AddDataStar(d);
            d.ImageName = img->ImageName;
            img->AddDataStar(d);
            img->AddCompStar(TCompStar{{300.5, 400.25}, -9.25 - i});
            images.AddImage(std::move(img));
        }
    }
};

// StoredSet saved to a file of a private folder.
struct SavedSet : StoredSet {
    // The order matters: the base class fills the lists first, then dir is made, then fn is
    // derived from dir, and only then does the constructor body save. Declaring fn before dir
    // would use the folder before it exists.
    testing::TempFolder dir;
    std::string fn = dir.Path("night.var");
    SavedSet() { vars.SaveVariablesToFile(fn, images); }
};

// The numbers are compared exactly, not within a tolerance, because saving and loading must give
// back the same doubles. The second half then pins the layout of the bytes.
TEST(VariablesFile, RoundTripsEveryValueAndEveryName)
{
    SavedSet set;
    const std::string& fn = set.fn;
    TVariableList back;
    TImageDataList images;
    back.LoadVariablesFromFile(fn, images);
    EXPECT_EQ(back.ReferenceImage, set.vars.ReferenceImage);
    ASSERT_EQ(back.VariableCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TVariable& x = *set.vars.Variables[i];
        const TVariable& y = *back.Variables[i];
        EXPECT_EQ(y.Name, x.Name);
        EXPECT_EQ(y.Amplitude, x.Amplitude);
        EXPECT_EQ(y.ChartIndex, x.ChartIndex);
        EXPECT_EQ(y.CompAvg, x.CompAvg);
        EXPECT_EQ(y.RA, x.RA);
        EXPECT_EQ(y.DC, x.DC);
        EXPECT_EQ(y.MaxMag, x.MaxMag);
        EXPECT_EQ(y.MinMag, x.MinMag);
        EXPECT_EQ(y.MeanMag, x.MeanMag);
        EXPECT_EQ(y.MeanMagSD, x.MeanMagSD);
        EXPECT_EQ(y.DataList, x.DataList);
    }
    testing::ExpectSameImages(images, set.images);

    // The texts are stored once each; the records keep their sizes.
    const std::string bytes = ReadBytes(fn);
    // The sum is a 16-byte header, 80 bytes for each candidate, 72 for each observation, and for
    // each image 100 bytes plus 92 for the pattern star, 324 for each measured star and 24 for the
    // comparison star. That is 16 + 160 + 360 + 2 * 864 = 2264, the offset where the texts must
    // begin.
    std::size_t records = 16 + 2 * 80 + 5 * 72 + 2 * (100 + 92 + 2 * 324 + 24);
    std::uint32_t tableAt = 0;
    // The file ends in 16 bytes: an 8-byte tag, the 4-byte offset of the text table and a 4-byte
    // version. The offset therefore sits 8 bytes before the end.
    std::memcpy(&tableAt, bytes.data() + bytes.size() - 8, 4);
    EXPECT_EQ(tableAt, records);
    EXPECT_EQ(bytes.substr(bytes.size() - 16, 8), "VXVARTXT");
    // A text is referred to by two 32-bit numbers, its start and its length. For the first
    // candidate they lie at 64 and 68 within its record, after the 16-byte header. The start
    // counts from the beginning of the table, not of the file, so tableAt is added.
    std::uint32_t nameAt = 0, nameLength = 0;
    std::memcpy(&nameAt, bytes.data() + 16 + 64, 4);
    std::memcpy(&nameLength, bytes.data() + 16 + 68, 4);
    EXPECT_EQ(bytes.substr(tableAt + nameAt, nameLength), "VAR000001");
}

// The images alone do not make a file: the set still holds two of them when its candidates are
// cleared.
TEST(VariablesFile, NoCandidatesWritesNoFile)
{
    testing::TempFolder dir;
    StoredSet set;
    set.vars.Clear();
    set.vars.SaveVariablesToFile(dir.Path("none.var"), set.images);
    EXPECT_FALSE(dir.Exists("none.var"));
}

// Saving does not create the missing folder; the failure reaches the caller as an exception.
TEST(VariablesFile, UnwritableFileRaisesAnInputOutputError)
{
    testing::TempFolder dir;
    StoredSet set;
    EXPECT_THROW(set.vars.SaveVariablesToFile(dir.Path("missing/night.var"), set.images), rtl::EInOutError);
}

// The list starts with one candidate and one star, and ends with the 2 candidates of the file and
// no stars. The images start with one and end with 1 + 2 = 3, so a caller who wants only the
// file's images must clear them first.
TEST(VariablesFile, LoadingReplacesTheCandidatesAndAppendsTheImages)
{
    SavedSet set;
    const std::string& fn = set.fn;
    TVariableList back;
    back.AddVariable(std::make_unique<TVariable>());
    back.StarsList.push_back(Obs(1));
    TImageDataList images;
    images.AddImage(std::make_unique<TImageData>());
    back.LoadVariablesFromFile(fn, images);
    EXPECT_EQ(back.VariableCount(), 2);
    EXPECT_TRUE(back.StarsList.empty());
    EXPECT_EQ(images.Count(), 3);
}

// A file that is not whole is refused with a message naming it, and what
// was loaded before stays as it was.
TEST(VariablesFile, DamagedFilesAreRefusedWhole)
{
    SavedSet set;
    const testing::TempFolder& dir = set.dir;
    const std::string& good = set.fn;
    const std::string bytes = ReadBytes(good);
    // The first image record follows the header and both candidates, each directly followed by its
    // own observations: 16 + 80 + 144 + 80 + 216 = 536.
    const std::size_t firstImage = 16 + 80 + 2 * 72 + 80 + 3 * 72;
    const std::size_t tagAt = bytes.size() - 16;

    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    // Cut at every byte, from the empty file to one byte short (in the
    // header, in a variable, in an observation, in the images, in the texts).
    std::vector<std::string> cutNames;
    // The names are all stored before any pointer to them is taken. If one loop did both, a
    // growing cutNames could move its strings and leave earlier c_str() pointers dangling.
    for (std::size_t n = 0; n < bytes.size(); ++n) cutNames.push_back("cut to " + std::to_string(n) + " bytes");
    for (std::size_t n = 0; n < bytes.size(); ++n)
        cases.push_back({cutNames[n].c_str(), bytes.substr(0, n), "not a variables file"});
    ASSERT_GT(bytes.size(), firstImage + 100) << "the saved set has an image record to cut";
    cases.push_back({"foreign", "SIMPLE  =                    T / a FITS file" + std::string(200, ' '),
                     "not a variables file"});
    // Returns a copy of the good file with a single value overwritten, so each case differs from a
    // valid file in one place only.
    auto patched = [&](std::size_t at, auto value) {
        std::string b = bytes;
        Poke(b, at, value);
        return b;
    };
    cases.push_back({"variables beyond the size", patched(0, std::int32_t{1000000}), "count of variables"});
    cases.push_back({"images beyond the size", patched(4, std::int32_t{0x7fffffff}), "count of images"});
    cases.push_back({"negative variables", patched(0, std::int32_t{-1}), "negative count"});
    // The count of observations lies 20 bytes into a candidate's record. An image record begins
    // with its three star counts: pattern stars at 0, comparison stars at 4 and measured stars at
    // 8.
    cases.push_back({"observations beyond the size", patched(16 + 20, std::int32_t{50000000}), "observations"});
    cases.push_back({"pattern stars beyond the size", patched(firstImage, std::int32_t{1000}), "pattern stars"});
    cases.push_back({"measured stars beyond the size", patched(firstImage + 8, std::int32_t{0x7fffffff}),
                     "measured stars"});
    cases.push_back({"negative comparison stars", patched(firstImage + 4, std::int32_t{-5}), "negative count"});
    // The count is plausible in itself, but the second image's records are then left over between
    // the last record read and the text table. Only the check that the two meet can find this.
    cases.push_back({"one image too few", patched(4, std::int32_t{1}), "do not end where"});
    cases.push_back({"name outside the table", patched(16 + 64, std::uint32_t{0xfffffff0}), "outside its text table"});
    cases.push_back({"table offset beyond the tag", patched(tagAt + 8, std::uint32_t(bytes.size())),
                     "text table lies outside"});
    cases.push_back({"unknown version", patched(tagAt + 12, std::uint32_t{2}), "version (2)"});

    for (const Case& c : cases) {
        const std::string fn = dir.Path("bad.var");
        WriteBytes(fn, c.bytes);
        TVariableList vars;
        // The good file is loaded anew for each case, and it appends two more images to set.images
        // every time. That is why the count is taken after this load and compared with itself
        // instead of a fixed number.
        vars.LoadVariablesFromFile(good, set.images);
        const int imagesBefore = set.images.Count();
        try {
            vars.LoadVariablesFromFile(fn, set.images);
            ADD_FAILURE() << c.what << ": read";
        } catch (const rtl::EInOutError& e) {
            EXPECT_NE(e.Message().find(fn), std::string::npos) << c.what << ": " << e.Message();
            EXPECT_NE(e.Message().find(c.reason), std::string::npos) << c.what << ": " << e.Message();
        }
        EXPECT_EQ(vars.VariableCount(), 2) << c.what;
        EXPECT_EQ(vars.GetVariable(1)->Name, set.vars.GetVariable(1)->Name) << c.what;
        EXPECT_EQ(set.images.Count(), imagesBefore) << c.what;
    }
    TVariableList vars;
    EXPECT_THROW(vars.LoadVariablesFromFile(dir.Path("missing.var"), set.images), rtl::EInOutError);
}

// ------------------------------------------------------ the search

// Frames of a field of stable stars shifted by up to 50 px; star 5 is
// 0.3 mag fainter in every second frame; stars 0 to 2 are the comparisons.
testing::ImageSequenceSpec VariableSpec(std::size_t Frames)
{
    // Frames may be at most 8, the number of shifts listed; a larger value would read past the
    // array. The first shift is zero, so positions in the first frame equal those of the field.
    testing::ImageSequenceSpec spec;
    spec.Field = testing::MakeSequenceField(30, spec.Width, spec.Height, 60, 5);
    const TCompPos shifts[] = {{0, 0}, {12.5, -8}, {-30, 22.25}, {48, 3}, {-7.5, -49}, {20, 20}, {-2, 35}, {33, -12}};
    spec.Offsets.assign(shifts, shifts + Frames);
    spec.VariableIndex = 5;
    spec.VariableAmplitude = 0.3;
    return spec;
}

// The image set is kept beside the candidates so that a test can call FindVariables on the same
// frames a second time.
struct SearchResult {
    TVariableList vars;
    std::unique_ptr<TImageDataList> set;
};

// The candidates in r.vars are not cleared here, so a list filled beforehand is extended by the
// search. The final true asks for a real search instead of a refresh.
void Search(SearchResult& r, const testing::ImageSequenceSpec& spec, double MinAmp, double MinSD, double MaxSD,
            double MinPercent)
{
    r.set = testing::MakeImageSequence(spec);
    r.set->FindVariables(&r.vars, nullptr, nullptr, MinAmp, MinSD, MaxSD, MinPercent,
                         testing::SequenceCompPositions(spec, {0, 1, 2}), nullptr, nullptr, true);
}

TEST(VariableSearch, FindsTheInjectedVariableWithOneObservationPerLaterFrame)
{
    for (std::size_t frames : {3, 6, 8}) {
        const testing::ImageSequenceSpec spec = VariableSpec(frames);
        SearchResult r;
        Search(r, spec, 0.2, 0.05, 1.0, 50);
        ASSERT_EQ(r.vars.VariableCount(), 1) << frames;
        TVariable& v = *r.vars.GetVariable(0);
        EXPECT_EQ(v.Name, "VAR000001");
        EXPECT_NEAR(v.Amplitude, 0.3, 0.05);
        v.SortByDate();
        ASSERT_EQ(v.ObservationCount(), int(frames) - 1);
        // The first frame yields no observation, so after sorting by date index f - 1 belongs to
        // frame f. Image1X and Image1Y match the field in spite of the shifts because they are
        // positions in the first frame. The star is faint in frames 1, 3, 5 and so on; measured
        // against frame 1, odd frames differ by 0 and even ones by -0.3.
        for (std::size_t f = 1; f < frames; ++f) {
            const TVariableStar& o = v.DataList[f - 1];
            EXPECT_EQ(o.ImageName, testing::SequenceFrameName(spec, f));
            EXPECT_NEAR(o.Image1X, spec.Field[5].X, 0.1);
            EXPECT_NEAR(o.Image1Y, spec.Field[5].Y, 0.1);
            EXPECT_NEAR(o.DiffMag - v.DataList[0].DiffMag, f % 2 == 1 ? 0 : -0.3, 1e-9) << frames << " " << f;
        }
    }
}

// Constant stars have no scatter and no range; the variable (range 0.3,
// sample deviation 0.164) passes on either test alone.
TEST(VariableSearch, CandidatesPassOnScatterOrRange)
{
    struct Case {
        double minAmp, minSD, maxSD;
        int found;
    };
    const Case cases[] = {
        {0.2, 0.05, 1.0, 1},   // both
        {0.25, 0.5, 1.0, 1},   // range alone
        {0.5, 0.1, 1.0, 1},    // scatter alone
        {0.5, 0.2, 1.0, 0},    // scatter too small
        {0.5, 0.05, 0.1, 0},   // scatter too large
        {0.0, 0.5, 1.0, 30},   // every star reaches a range of 0
    };
    // Six frames give five observations, three faint and two bright. Their mean lies 0.18 above
    // the bright level, the squares add up to 3 * 0.0144 + 2 * 0.0324 = 0.108, and the root of
    // 0.108 / 4 is 0.164. That lies between 0.1 and 1.0, but below a minimum of 0.2 and above a
    // maximum of 0.1. In the last case all 30 stars pass because the range limit is inclusive.
    for (const Case& c : cases) {
        SearchResult r;
        Search(r, VariableSpec(6), c.minAmp, c.minSD, c.maxSD, 50);
        EXPECT_EQ(r.vars.VariableCount(), c.found) << c.minAmp << " " << c.minSD << " " << c.maxSD;
    }
}

// A star seen in all four frames gives three observations: 75 percent.
TEST(VariableSearch, PercentCountsTheFramesAfterTheFirst)
{
    // Three observations are divided by all four frames, and the limit is inclusive: 75 passes and
    // 76 does not. Dividing by the three later frames would give 100 percent and let both pass.
    // The minimum range of 0 keeps the other tests from rejecting a star.
    for (const auto& [minPercent, some] : {std::pair{75.0, true}, std::pair{76.0, false}}) {
        SearchResult r;
        Search(r, VariableSpec(4), 0, 0, 1, minPercent);
        EXPECT_EQ(r.vars.VariableCount() > 0, some) << minPercent;
        for (const auto& v : r.vars.Variables) EXPECT_EQ(v->ObservationCount(), 3);
    }
}

// The three candidates put in first have no names, so the number 4 can come only from the count of
// the list, not from the names already in it.
TEST(VariableSearch, NamesContinueFromTheListsCount)
{
    SearchResult r;
    for (int i = 0; i < 3; ++i) r.vars.AddVariable(std::make_unique<TVariable>());
    Search(r, VariableSpec(6), 0.2, 0.05, 1.0, 50);
    ASSERT_EQ(r.vars.VariableCount(), 4);
    EXPECT_EQ(r.vars.GetVariable(3)->Name, "VAR000004");
}

// Stars seen in the second of two frames only, one of them inside the edge
// margin: a lone star is a candidate of one observation.
TEST(VariableSearch, LoneStarsAndTheEdgeMargin)
{
    testing::ImageSequenceSpec spec = VariableSpec(2);
    // Both shifts are set to zero, so a star has the same coordinates in both frames and the edge
    // positions below need no conversion.
    spec.Offsets = {{0, 0}, {0, 0}};
    auto set = testing::MakeImageSequence(spec);
    TImageData& second = *set->Images[1];
    const double comp = -9.0;
    TDataStar lone = second.DataStarList.StarList.front();
    // The pairs test both ends of the margin: 10.0 and 1014.0 are still inside, 9.9 and 1014.1 are
    // outside. The limits themselves therefore count as inside.
    for (const auto& [x, y] : {std::pair{10.0, 500.0}, std::pair{9.9, 700.0}, std::pair{500.0, 1014.0},
                               std::pair{500.0, 1014.1}}) {
        lone.CurrentImageX = x;
        lone.CurrentImageY = y;
        // This magnitude also serves as a label. It is carried over unchanged, so the exact
        // comparison further down picks out the added stars from those of the field.
        lone.InstMag = comp + 1.23456;
        second.AddDataStar(lone);
    }
    TVariableList vars;
    // A single observation has amplitude -1, which cannot reach the minimum of 99. Its scatter of
    // 0 lies within the limits 0 to 0, so every star passes on scatter alone.
    set->FindVariables(&vars, nullptr, nullptr, 99, 0, 0, 0, testing::SequenceCompPositions(spec, {0, 1, 2}),
                       nullptr, nullptr, true);
    std::vector<std::pair<double, double>> lones;
    for (const auto& v : vars.Variables) {
        ASSERT_EQ(v->ObservationCount(), 1);
        EXPECT_EQ(v->Amplitude, -1);
        EXPECT_EQ(v->MeanMagSD, 0);
        const TVariableStar& o = v->DataList[0];
        if (o.InstMag == comp + 1.23456) {
            lones.emplace_back(o.CurrentImageX, o.CurrentImageY);
            // The mean of one observation is its own difference cut to four decimals; a difference
            // of 1.23456 would give 1.2345.
            EXPECT_NEAR(v->MeanMag, std::trunc(o.DiffMag * 10000) / 10000, 1e-12);
        }
    }
    EXPECT_EQ(lones, (std::vector<std::pair<double, double>>{{10.0, 500.0}, {500.0, 1014.0}}));
}

// Without ReCompute the listed candidates get their differential
// magnitudes again from the comparison stars; nothing is searched.
TEST(VariableSearch, RefreshRestoresTheDifferentialMagnitudes)
{
    const testing::ImageSequenceSpec spec = VariableSpec(6);
    SearchResult r;
    Search(r, spec, 0.2, 0.05, 1.0, 50);
    ASSERT_EQ(r.vars.VariableCount(), 1);
    // This reference is used again after the refresh, so the test also relies on the list keeping
    // the same candidate object and not replacing it.
    TVariable& v = *r.vars.GetVariable(0);
    v.SortByDate();
    const std::vector<TVariableStar> before = v.DataList;
    const double amplitude = v.Amplitude;
    // Both values are spoiled on purpose: if the refresh did nothing, the 42 and the 0 would
    // remain and the comparison with the saved copy would fail.
    for (TVariableStar& o : v.DataList) {
        o.DiffMag = 42;
        o.CompAvg = 0;
    }
    r.set->FindVariables(&r.vars, nullptr, nullptr, 0.2, 0.05, 1.0, 50,
                         testing::SequenceCompPositions(spec, {0, 1, 2}), nullptr, nullptr, false);
    ASSERT_EQ(r.vars.VariableCount(), 1);
    // The refresh may leave the observations in another order, as FindAmplitude does when it sorts
    // by magnitude. Sorting by date again makes index i mean the same observation in both lists.
    v.SortByDate();
    ASSERT_EQ(v.DataList.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(v.DataList[i].DiffMag, before[i].DiffMag, 1e-9) << i;
        EXPECT_NEAR(v.DataList[i].CompAvg, before[i].CompAvg, 1e-9) << i;
    }
    EXPECT_NEAR(v.Amplitude, amplitude, 1e-9);
}

}  // namespace
}  // namespace vxl
