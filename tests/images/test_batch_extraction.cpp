// Batch star extraction: a shifted sequence of synthetic frames through the
// installation's extractor, and the failures, aborts and numbered copies
// with a fake extractor that hands each image a star file the test wrote.
#include <algorithm>
#include <cmath>

#include "extraction_test_support.h"
#include "image_set_expect.h"
#include "image_set_test_support.h"
#include "images/imagesets/image_data.h"
#include "platform/rtl/paths.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// Runs whole batches against real files in a temporary folder and compares the error lines,
// progress values, messages, saved copies and image records they leave. A BatchFixture wires one
// TImageStars to an image, an error list and three recording callbacks. A test first writes
// images, and star files where the fake extractor is to succeed, then calls BatchProcess or
// BatchProcessDATFiles and reads the recorded lists. Expected copy names and times come from the
// same minute given to Image(), through FrameJD, so the minute ties an image to its copy. The
// onMessage and onProgress hooks let a test interfere in the middle of a batch.
constexpr double kUTDays = 0.25;
// Every image is exposed this long; its time is the middle of the exposure.
constexpr double kExposure = 30;

// The fake extractor: the star file of an image is "<image name>.dat" in
// its folder; an image without one fails (exit 3, no star file).
const char* const kPickStarFile = "base=${1##*/}; base=${base%.fits}\n"
                                  "[ -f \"$base.dat\" ] || exit 3\n"
                                  "cp -- \"$base.dat\" STAR.DAT";

// The date-time of the middle of an exposure started 2024-03-01 22:<minute>:00,
// as the images carry it, and its Julian date less the UT offset.
double FrameDateTime(int minute) { return 45352 + (22 * 60 + minute + kExposure / 120) / 1440.0; }
// The UT offset of a quarter day is subtracted once here. For minute 10 the middle of the exposure
// is 1330.25 minutes into the day, 45352.923785, which gives 2460371.173785.
double FrameJD(int minute) { return FrameDateTime(minute) + 2415018.5 - kUTDays; }
std::string DateObs(int minute)
{
    // The minute is padded to two digits, so 5 becomes 22:05:00; it has to stay in 0 to 59 for the
    // text to be a valid time.
    char text[32];
    std::snprintf(text, sizeof text, "2024-03-01T22:%02d:00", minute);
    return text;
}

// One star line of a star file as the extractor writes it.
std::string StarLine(double x, double y, double mag, int flag = 0)
{
    // Columns have fixed widths and the line ends in CR LF, so files built from this must be
    // written in binary mode to keep their bytes. The leading number is 1 on every line; tests
    // tell stars apart by position and magnitude.
    char line[64];
    std::snprintf(line, sizeof line, "%13d%8.3f   %8.3f %8.4f %3d\r\n", 1, x, y, mag, flag);
    return line;
}

// State for one batch test. Members are built in the order declared, so root must come before the
// folders made in it, and image before the constructor hands its pointer to stars. The callbacks
// capture this, so a fixture must stay where it was built and not be copied or moved.
struct BatchFixture {
    TempFolder root;
    std::string extractorDir = root.MakeDir("Extract");
    std::string imageDir = root.MakeDir("images");
    std::string saveDir = root.MakeDir("save");
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    ui::TOwned<TImageStars> stars = ui::MakeOwned<TImageStars>(nullptr, kUTDays);
    rtl::TStringList errors;
    std::vector<double> progress;
    std::vector<std::string> messages;
    std::vector<int> reported;
    TImageDataList records;
    // Position and name expected in the records: 150.25 comes back as ImageRA, 20.5 as ImageDC and
    // M67 as ImageObjName.
    TObjInfoRec object{150.25, 20.5, "M67", 0};
    std::function<void(const std::string&)> onMessage;
    std::function<void(double)> onProgress;

    // Pass false to leave the extractor folder without a script, for a test that installs the real
    // program there itself.
    explicit BatchFixture(bool fake = true)
    {
        stars->SetCCDImage(image.get());
        // A floor of 99 cuts nothing that matters here, so the dropping of unmeasured magnitudes
        // such as 95 is seen on its own. RecordsFromStarFiles sets -3 to test the floor itself.
        stars->SetSearchFloor(99);
        stars->SetErrorList(&errors);
        stars->SetExtractEXE(extractorDir + "Extract.exe");
        // The message is recorded before the hook runs, so a hook that aborts the batch still
        // leaves the message that triggered it in the list.
        stars->OnBatchFile = [this](TEventSender, const std::string& msg) {
            messages.push_back(msg);
            if (onMessage) onMessage(msg);
        };
        stars->OnBatchProgress = [this](TEventSender, double percent) {
            progress.push_back(percent);
            if (onProgress) onProgress(percent);
        };
        // Only the code is kept. Tests compare it with the error lines because several failures
        // write a line without raising this event, and a missing star file raises it without a
        // line.
        stars->OnSpawnError = [this](TEventSender, std::uint16_t code, const std::string&) {
            reported.push_back(code);
        };
        if (fake) WriteFakeExtractor(stars->ExtractEXE(), kPickStarFile);
    }
    // A small blank image taken at 22:<minute>.
    std::string Image(const std::string& name, int minute)
    {
        // The star list is empty, so whatever stars a record ends up with come from the star file
        // and not from the pixels. Width and height differ, which would show the two being
        // swapped.
        StarFieldSpec spec;
        spec.Width = 64;
        spec.Height = 48;
        spec.Exposure = kExposure;
        spec.DateObs = DateObs(minute);
        const std::string path = imageDir + name + ".fits";
        EXPECT_TRUE(WriteStarFieldFits(MakeStarField(spec, {}), spec, path));
        return path;
    }
    // The star file the fake extractor hands out for image name.
    void StarFile(const std::string& name, const std::string& lines)
    {
        // The name has no folder or extension and must equal the image's, since the script strips
        // both: images/good1.fits looks for good1.dat. Leaving this call out is how a test makes
        // the run of an image fail.
        std::ofstream(extractorDir + name + ".dat", std::ios::binary) << lines;
    }
    std::vector<std::string> Errors() const
    {
        // Copied into a vector so that a whole list can be compared, order included, in one
        // expectation.
        std::vector<std::string> out;
        for (int i = 0; i < errors.Count(); ++i) out.push_back(errors[i]);
        return out;
    }
    std::vector<std::string> BatchNames() const
    {
        // File names without their folder, in the order BatchFiles holds them, which is by name
        // and not the order in which the images were processed.
        std::vector<std::string> out;
        for (const TExtractBatchFilesRec& r : stars->BatchFiles()) out.push_back(rtl::ExtractFileName(r.DATFile));
        return out;
    }
    std::string CopyName(int minute, int counter) const
    {
        // Six decimals of a day are about a tenth of a second, so images a minute apart get
        // different names. Minute 30 with counter 3 gives M67_2460371.187674_003.DAT.
        char name[64];
        std::snprintf(name, sizeof name, "M67_%.6f_%03d.DAT", FrameJD(minute), counter);
        return name;
    }
};

rtl::TStringList Names(const std::vector<std::string>& files)
{
    // Order and duplicates are kept; the batch sees the files exactly as the test listed them.
    rtl::TStringList list;
    for (const std::string& f : files) list.Add(f);
    return list;
}

// The measured stars of a record are every star of the extraction with
// |mag| < 90, brightest first; its pattern stars the first 20 of them; all
// carry the record's time and name.
void CheckStarLists(const TImageData& record)
{
    const auto& measured = record.DataStarList.StarList;
    const auto& pattern = record.ConstellationList.StarList;
    // Checked before the loop because pattern is indexed by the same i. 23 measured stars need 20
    // pattern stars, 5 need 5. A failed assertion leaves this helper but not the calling test.
    ASSERT_EQ(pattern.size(), std::min<std::size_t>(measured.size(), 20));
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const TDataStar& m = measured[i];
        EXPECT_LT(std::fabs(Num(m.InstMag)), 90);
        if (i > 0) {
            // Smaller magnitudes are brighter, so the list must not decrease; equal neighbours are
            // allowed.
            EXPECT_LE(Num(measured[i - 1].InstMag), Num(m.InstMag));
        }
        EXPECT_EQ(Num(m.ImageDateTime), record.ImageDateTime);
        EXPECT_EQ(m.ImageName.str(), record.ImageName);
        EXPECT_EQ(Num(m.DiffMag), 0);
        // From the 21st star on there is no pattern star to compare, but the checks above still
        // apply.
        if (i >= pattern.size()) continue;
        const TConstellationStar& p = pattern[i];
        EXPECT_EQ(p.CurrentImageX, Num(m.CurrentImageX));
        EXPECT_EQ(p.CurrentImageY, Num(m.CurrentImageY));
        EXPECT_EQ(p.InstMag, Num(m.InstMag));
        EXPECT_EQ(p.Flag, m.Flag);
        EXPECT_EQ(p.ImageDateTime, record.ImageDateTime);
        EXPECT_EQ(p.ImageName, record.ImageName);
    }
}

// ---------------------------------------------------------------- a real sequence

struct Frame {
    // One image of the sequence: where it was written, its minute for the expected time, its shift
    // in pixels, and the stars as they lie in this shifted frame, which is what the extraction is
    // compared with.
    std::string path;
    int minute;
    double dx, dy;
    std::vector<TruthStar> truth;
};

// Three frames of one field of 40 stars, shifted by up to 50 pixels.
std::vector<Frame> WriteSequence(const std::string& folder)
{
    StarFieldSpec base;
    base.Width = base.Height = 256;
    base.Exposure = kExposure;
    base.Seed = 37;
    // Drawn once, outside the loop, so that all frames show the same stars and differ by their
    // shift.
    const std::vector<SkyStar> field = RandomStarList(base, 40, 8e3, 5e5);
    std::vector<Frame> frames = {{"", 10, 0, 0, {}}, {"", 12, 23.4, -11.7, {}}, {"", 15, -48.2, 35.9, {}}};
    for (std::size_t k = 0; k < frames.size(); ++k) {
        Frame& f = frames[k];
        StarFieldSpec spec = base;
        // Seeds 37, 38 and 39: each frame is generated with its own.
        spec.Seed = base.Seed + k;
        spec.DateObs = DateObs(f.minute);
        const StarField stars = MakeStarField(spec, ShiftStarList(base, field, f.dx, f.dy));
        f.truth = stars.Stars;
        // The blank in the name is deliberate input: the path has to reach the extractor as one
        // argument.
        f.path = folder + "frame " + std::to_string(k) + ".fits";
        EXPECT_TRUE(WriteStarFieldFits(stars, spec, f.path));
    }
    return frames;
}

// Three batches on the same images: one through the extractor, one rebuilding the records from its
// copies, and one that meets those copies in the save folder. The later steps depend on what the
// first one left there.
TEST(BatchExtraction, ShiftedSequenceThroughTheExtractor)
{
    BatchFixture f(false);
    // A missing extractor makes the test fail here instead of skipping it.
    ASSERT_FALSE(InstallRealExtractor(f.extractorDir).empty());
    const std::vector<Frame> frames = WriteSequence(f.imageDir);

    ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir, f.object,
                                      Names({frames[0].path, frames[1].path, frames[2].path}), f.records, false));
    EXPECT_TRUE(f.Errors().empty());
    // Progress is reported before each file as the rounded share already done, 0, 33.3 and 66.7
    // percent, and goes back to 0 at the end.
    EXPECT_EQ(f.progress, (std::vector<double>{0, 33, 67, 0}));
    // Two messages for each of the three files, Starting and Copying to, and the closing one.
    ASSERT_EQ(f.messages.size(), 7u);
    EXPECT_EQ(f.messages[0], "Starting: frame 0.fits (1/3)");
    EXPECT_EQ(f.messages[1], "Copying to: " + f.saveDir + "M67_2460371.173785_001.DAT");
    EXPECT_EQ(f.messages[6], "Batch process finished");
    EXPECT_EQ(f.BatchNames(), (std::vector<std::string>{f.CopyName(10, 1), f.CopyName(12, 1), f.CopyName(15, 1)}));

    ASSERT_EQ(f.records.Count(), 3);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(frames[k].path);
        const TImageData& r = *f.records.GetImageData(static_cast<std::int32_t>(k));
        EXPECT_EQ(f.stars->BatchFiles()[k].IMGFile, frames[k].path);
        EXPECT_EQ(r.ImageName, frames[k].path);
        // The tolerance is in days, a little under a millisecond.
        EXPECT_NEAR(r.ImageDateTime, FrameJD(frames[k].minute), 1e-8);
        EXPECT_EQ(r.ImageObjName, "M67");
        EXPECT_EQ(r.ImageRA, 150.25);
        EXPECT_EQ(r.ImageDC, 20.5);
        EXPECT_EQ(r.ImageExposure, kExposure);
        EXPECT_EQ(r.ImageWidth, 256);
        EXPECT_EQ(r.ImageHeight, 256);
        EXPECT_GT(r.DataStarList.Count(), 20);
        CheckStarLists(r);
        // Every clear star of the frame is measured where the frame shows it.
        for (const TruthStar& t : frames[k].truth) {
            // Faint stars and those within 8 pixels of an edge may be missed or measured badly, so
            // they are not demanded. With pixels 0 to 255, 247 is as far from the right edge as 8
            // is from the left.
            if (t.SNR < 50 || t.X < 8 || t.Y < 8 || t.X > 247 || t.Y > 247) continue;
            const bool found = std::any_of(r.DataStarList.StarList.begin(), r.DataStarList.StarList.end(),
                                           [&](const TDataStar& s) {
                                               // Half a pixel is close enough to show that neither
                                               // the shift nor the count-from-1 positions of the
                                               // star file have slipped.
                                               return std::hypot(s.CurrentImageX - t.X, s.CurrentImageY - t.Y) < 0.5;
                                           });
            EXPECT_TRUE(found) << t.X << ", " << t.Y;
        }
    }

    // The copies give the same records again, without the extractor.
    std::vector<TExtractBatchFilesRec> pairs = f.stars->BatchFiles();
    // The list will hold bare pointers into pairs, so pairs must not grow or go away while the
    // list is used. It is a copy because a batch of star files fills BatchFiles afresh.
    rtl::TStringList datList;
    // Taken by reference, so that the address is that of the element and not of a loop variable.
    // The batch finds its files through the object; the string plays no part.
    for (TExtractBatchFilesRec& p : pairs) datList.AddObject("ignored", &p);
    TImageDataList rebuilt;
    // Drops the seven messages of the first batch, so the check below sees those of the second
    // alone.
    f.messages.clear();
    ASSERT_TRUE(f.stars->BatchProcessDATFiles("", f.object, datList, rebuilt));
    ExpectSameImages(f.records, rebuilt);
    // No Starting or Copying to lines: nothing is extracted and nothing copied.
    EXPECT_EQ(f.messages, std::vector<std::string>{"Batch process finished"});

    // A second batch into the same folder, the list in another order and the
    // images' own date-times: new copies beside the first, in name order.
    TImageDataList second;
    // The last argument, true, puts the image's own date-time into the records. The copy names
    // still carry the Julian date, and their counter moves to 2 because 001 is taken.
    ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir, f.object, Names({frames[2].path, frames[1].path}), second,
                                      true));
    EXPECT_EQ(f.BatchNames(), (std::vector<std::string>{f.CopyName(12, 2), f.CopyName(15, 2)}));
    ASSERT_EQ(second.Count(), 2);
    // Records follow the list, minute 15 first, while BatchFiles above is sorted by name with
    // minute 12 first. Code that pairs the two by index would mix up images here.
    EXPECT_NEAR(second.GetImageData(0)->ImageDateTime, FrameDateTime(15), 1e-8);
    EXPECT_NEAR(second.GetImageData(1)->ImageDateTime, FrameDateTime(12), 1e-8);
    for (int minute : {12, 15})
        EXPECT_EQ(f.root.Read("save/" + f.CopyName(minute, 2)), f.root.Read("save/" + f.CopyName(minute, 1)));
}

// ---------------------------------------------------------------- the fake extractor

// 23 stars of magnitudes -12.0 to -1.0, brightest last in the file, one of
// them flagged, and three the extractor could not measure (99, -99, 95).
std::string TwentyThreeStars()
{
    std::string lines;
    // Star i has magnitude -12.0 + 0.5 * i and lies at x = 10 + i. Written from 22 down to 0, the
    // file is in reverse order of brightness, so a record must be sorted to pass, and star i then
    // ends up at index i.
    for (int i = 22; i >= 0; --i) lines += StarLine(10 + i, 5 + i, -12.0 + 0.5 * i, i == 4 ? 2 : 0);
    lines += StarLine(40, 40, 99) + StarLine(41, 41, -99) + StarLine(42, 42, 95);
    return lines;
}

// Five files, two of them good. A failure costs its own file and nothing else, and the batch still
// returns true.
TEST(BatchExtraction, EachFailureHasItsLineAndTheBatchGoesOn)
{
    BatchFixture f;
    // good1 is listed first but has the later minute, 30 against 20, so list order and name order
    // differ in the checks.
    const std::string good1 = f.Image("good1", 30), fails = f.Image("fails", 31), empty = f.Image("empty", 33),
                      good2 = f.Image("good2", 20), missing = f.imageDir + "missing.fits";
    f.StarFile("good1", TwentyThreeStars());
    f.StarFile("good2", TwentyThreeStars());
    f.StarFile("empty", "no star here\r\n");
    // A copy of an earlier batch and a folder stand on the first two names.
    std::ofstream(f.saveDir + f.CopyName(30, 1)) << "earlier";
    // A folder blocks a name just as a file does, so good1 has to move on to counter 3.
    std::filesystem::create_directory(f.saveDir + f.CopyName(30, 2));

    ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir, f.object, Names({good1, fails, missing, empty, good2}),
                                      f.records, false));
    // The wording, with its spacing and colons, is compared exactly and differs between kinds of
    // failure. The script's exit code 3 appears as 254.
    EXPECT_EQ(f.Errors(), (std::vector<std::string>{"Batch error (254) :" + fails, "Batch error: (1): " + missing,
                                                     "Batch error (no stars): " + empty}));
    // Only the failed run raises the event; the missing image and the one without stars have just
    // their lines.
    EXPECT_EQ(f.reported, std::vector<int>{254});
    EXPECT_EQ(f.root.Read("save/" + f.CopyName(30, 1)), "earlier");
    EXPECT_EQ(f.BatchNames(), (std::vector<std::string>{f.CopyName(20, 1), f.CopyName(30, 3)}));
    EXPECT_EQ(f.stars->BatchFiles()[0].IMGFile, good2);
    // Failed files count as done too: five files give steps of 20.
    EXPECT_EQ(f.progress, (std::vector<double>{0, 20, 40, 60, 80, 0}));

    ASSERT_EQ(f.records.Count(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        const TImageData& r = *f.records.GetImageData(i);
        CheckStarLists(r);
        ASSERT_EQ(r.DataStarList.Count(), 23);
        EXPECT_EQ(Num(r.DataStarList.StarList[0].InstMag), -12.0);
        EXPECT_EQ(Num(r.DataStarList.StarList[22].InstMag), -1.0);
        // File positions count from 1.
        EXPECT_EQ(r.ConstellationList.StarList[0].CurrentImageX, 9);
        // The 20th and last pattern star: -12.0 + 0.5 * 19 = -2.5.
        EXPECT_EQ(r.ConstellationList.StarList[19].InstMag, -2.5);
        // The flagged star is i = 4 with magnitude -10.0, so the flag has followed it through the
        // sorting.
        EXPECT_EQ(r.ConstellationList.StarList[4].Flag, 2);
        EXPECT_EQ(r.ImageWidth, 64);
        EXPECT_EQ(r.ImageHeight, 48);
        EXPECT_EQ(r.ImageExposure, kExposure);
    }
    EXPECT_EQ(f.records.GetImageData(0)->ImageName, good1);
    EXPECT_EQ(f.records.GetImageData(1)->ImageName, good2);
}

// Uses the overload that takes no record list. It words its errors in its own way, and since it
// builds no records, an image without stars is no failure: its star file is copied as it is.
TEST(BatchExtraction, WithoutRecordsTheLinesDifferAndStarlessImagesAreCopied)
{
    BatchFixture f;
    const std::string good = f.Image("good", 30), fails = f.Image("fails", 31), empty = f.Image("empty", 33),
                      missing = f.imageDir + "missing.fits";
    f.StarFile("good", TwentyThreeStars());
    f.StarFile("empty", "no star here\r\n");
    ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir, f.object, Names({empty, fails, missing, good}), false));
    EXPECT_EQ(f.Errors(),
              (std::vector<std::string>{"Batch error: (254) " + fails, "Batch error (not loaded): " + missing}));
    // In name order, so the starless image, listed first, comes second.
    EXPECT_EQ(f.BatchNames(), (std::vector<std::string>{f.CopyName(30, 1), f.CopyName(33, 1)}));
    EXPECT_EQ(f.stars->BatchFiles()[1].IMGFile, empty);
    EXPECT_EQ(f.root.Read("save/" + f.CopyName(33, 1)), "no star here\r\n");
}

// One row of the table below. The code in reported must also be what LastError returns, so the
// list may not be empty.
struct AbortOnErrorCase {
    const char* name;
    bool records;
    bool missingSaveDir;
    bool firstMissing;
    std::vector<std::string> lines;  // with the first file's path appended
    std::vector<int> reported;
};

// With AbortOnError set, the first failure makes the batch return false, and its code goes to
// OnSpawnError and LastError. That includes codes 1 and 2, which raise no event when the batch is
// allowed to go on.
TEST(BatchExtraction, AbortOnErrorEndsAtTheFirstFailure)
{
    const std::vector<AbortOnErrorCase> cases = {
        {"not loaded", true, false, true, {"Batch error: (1): "}, {1}},
        {"not loaded, no records", false, false, true, {"Batch error (not loaded): "}, {1}},
        {"extractor failed", true, false, false, {"Batch error (254) :"}, {254}},
        {"copy failed", true, true, false, {"Batch error (2): "}, {2}},
        {"copy failed, no records", false, true, false, {"Batch error (2): "}, {2}},
    };
    for (const AbortOnErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        BatchFixture f;
        f.stars->SetAbortOnError(true);
        const std::string first = c.firstMissing ? f.imageDir + "gone.fits" : f.Image("first", 10);
        const std::string second = f.Image("second", 11);
        // Only the copy cases get this star file, since the run must succeed before copying can
        // fail. Without it the extractor fails with 254. The second image is complete in every
        // case, so any trace of it would mean the batch went on.
        if (c.missingSaveDir) f.StarFile("first", TwentyThreeStars());
        f.StarFile("second", TwentyThreeStars());
        const std::string saveDir = c.missingSaveDir ? f.saveDir + "not there/" : f.saveDir;
        const rtl::TStringList files = Names({first, second});
        const bool result = c.records ? f.stars->BatchProcess("M67", saveDir, f.object, files, f.records, false)
                                      : f.stars->BatchProcess("M67", saveDir, f.object, files, false);
        EXPECT_FALSE(result);
        std::vector<std::string> lines;
        for (const std::string& l : c.lines) lines.push_back(l + first);
        EXPECT_EQ(f.Errors(), lines);
        EXPECT_EQ(f.reported, c.reported);
        EXPECT_EQ(f.stars->LastError(), c.reported.back());
        EXPECT_TRUE(f.stars->BatchFiles().empty());
        EXPECT_EQ(f.records.Count(), 0);
        // The second file must not even be announced.
        EXPECT_TRUE(std::none_of(f.messages.begin(), f.messages.end(),
                                 [](const std::string& m) { return m.find("second") != std::string::npos; }));
        // A failed copy leaves nothing under the name it was to take.
        EXPECT_FALSE(f.root.Exists("save/not there"));
    }
}

// Here the batch goes on and returns true, although nothing could be copied. A file whose copy
// fails gives no record, even though its stars were extracted. The same image is listed twice to
// show that each attempt gets its own line.
TEST(BatchExtraction, CopyFailureWithoutAbortOnErrorRecordsNothing)
{
    BatchFixture f;
    const std::string image = f.Image("one", 10);
    f.StarFile("one", TwentyThreeStars());
    ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir + "not there", f.object, Names({image, image}), f.records,
                                      false));
    // The folder was passed without a closing slash. Simply joined to the file name it would point
    // into the existing save folder, where the copy would succeed, so error 2 also shows that the
    // separator is added.
    EXPECT_EQ(f.Errors(), (std::vector<std::string>{"Batch error (2): " + image, "Batch error (2): " + image}));
    EXPECT_TRUE(f.reported.empty());
    EXPECT_EQ(f.stars->LastError(), 0);
    EXPECT_TRUE(f.stars->BatchFiles().empty());
    EXPECT_EQ(f.records.Count(), 0);
}

// One way of aborting a two-file batch: when the abort is set, which image fails, and what must be
// left.
struct AbortCase {
    const char* name;
    bool records;
    // AbortBatch is set when a message beginning with this, or this progress
    // ("progress N"), is seen.
    std::string trigger;
    // The image ("a" or "b") that has no star file, so its run fails.
    std::string failing;
    // "{a}" and "{b}" stand for the images' paths.
    std::vector<std::string> lines;
    // With two files, 50 percent comes before the second one, so one file is kept. An abort while
    // the first is being copied keeps 0: that file is not counted as done.
    std::size_t kept;  // pairs and records of the files done before
};

// SetAbortBatch is called from inside the batch's own callbacks and takes effect at the batch's
// next check, so what is kept and which lines appear depend on the moment. A run that fails while
// the abort is set has its failure line as well.
TEST(BatchExtraction, AbortBetweenFilesKeepsWhatWasDone)
{
    const std::vector<AbortCase> cases = {
        {"at the second file's progress", true, "progress 50", "", {"User aborted batch processing"}, 1},
        {"while the first file is copied", true, "Copying to", "", {"User aborted batch processing"}, 0},
        {"while the first file runs and fails", true, "Starting: a.fits (1/2)", "a", {"Batch error (254) :{a}"}, 0},
        {"while the first file runs and fails, no records", false, "Starting: a.fits (1/2)", "a",
         {"Batch error: (254) {a}", "User aborted batch procssing"}, 0},
        {"while the last file runs and fails", true, "Starting: b.fits (2/2)", "b",
         {"Batch error (254) :{b}", "User aborted batch processing"}, 1},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.name);
        BatchFixture f;
        const std::string a = f.Image("a", 10), b = f.Image("b", 11);
        // An empty failing name matches neither image, so both star files are written.
        if (c.failing != "a") f.StarFile("a", TwentyThreeStars());
        if (c.failing != "b") f.StarFile("b", TwentyThreeStars());
        f.onMessage = [&](const std::string& m) {
            // Tests for a beginning, not for any occurrence. A "progress N" trigger matches no
            // message, so each case is set off by one of the two hooks.
            if (m.rfind(c.trigger, 0) == 0) f.stars->SetAbortBatch(true);
        };
        f.onProgress = [&](double p) {
            // The cast drops the decimals, so 50.0 becomes "progress 50" and not "progress
            // 50.000000".
            if (c.trigger == "progress " + std::to_string(static_cast<int>(p))) f.stars->SetAbortBatch(true);
        };
        const rtl::TStringList files = Names({a, b});
        const bool result = c.records ? f.stars->BatchProcess("M67", f.saveDir, f.object, files, f.records, false)
                                      : f.stars->BatchProcess("M67", f.saveDir, f.object, files, false);
        EXPECT_FALSE(result);
        std::vector<std::string> lines;
        for (std::string l : c.lines) {
            // The paths are known only once the fixture's folder exists, hence the placeholders.
            // The loop takes each line by value, so the table is left unchanged.
            if (const auto at = l.find("{a}"); at != std::string::npos) l.replace(at, 3, a);
            if (const auto at = l.find("{b}"); at != std::string::npos) l.replace(at, 3, b);
            lines.push_back(l);
        }
        EXPECT_EQ(f.Errors(), lines);
        EXPECT_EQ(f.stars->BatchFiles().size(), c.kept);
        if (c.records) {
            EXPECT_EQ(f.records.Count(), static_cast<std::int32_t>(c.kept));
        }
        EXPECT_EQ(std::count(f.messages.begin(), f.messages.end(), "Batch process finished"), 0);
        // Batch mode is still on after an abort, as it is after a normal end.
        EXPECT_TRUE(f.stars->BatchMode());
    }
}

// A run that cannot start has its error line and records nothing, and no
// star of another image is taken for it.
TEST(BatchExtraction, StartFailuresLeaveNoStaleStars)
{
    {
        SCOPED_TRACE("the extractor stops being runnable before the second file");
        BatchFixture f;
        const std::string a = f.Image("a", 10), b = f.Image("b", 11);
        f.StarFile("a", TwentyThreeStars());
        f.StarFile("b", TwentyThreeStars());
        f.onMessage = [&](const std::string& m) {
            // Taking away the execute bit when b is announced lets a run normally and makes the
            // start for b fail with 13, permission denied.
            if (m.rfind("Starting: b.fits", 0) == 0) ::chmod(f.stars->ExtractEXE().c_str(), 0644);
        };
        ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir, f.object, Names({a, b}), f.records, false));
        EXPECT_EQ(f.Errors(), std::vector<std::string>{"Batch error (13) :" + b});
        EXPECT_EQ(f.reported, std::vector<int>{13});
        EXPECT_EQ(f.records.Count(), 1);
        EXPECT_EQ(f.BatchNames(), std::vector<std::string>{f.CopyName(10, 1)});
        // The 23 stars of a must be cleared, or they could be recorded as those of b.
        EXPECT_TRUE(f.stars->Stars().empty());
    }
    {
        SCOPED_TRACE("the extractor is gone; an old star file stays where it was");
        BatchFixture f;
        const std::string a = f.Image("a", 10);
        // Two stale sources are planted, a full star file in the extractor's folder and three
        // stars in memory. Neither may be taken for image a when the extractor cannot start.
        std::ofstream(f.extractorDir + "STAR.DAT", std::ios::binary) << TwentyThreeStars();
        f.stars->Stars().resize(3);
        std::filesystem::remove(f.stars->ExtractEXE());
        ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir, f.object, Names({a}), f.records, false));
        EXPECT_EQ(f.Errors(), std::vector<std::string>{"Batch error (4) :" + a});
        EXPECT_EQ(f.records.Count(), 0);
        EXPECT_TRUE(f.stars->Stars().empty());
    }
    {
        SCOPED_TRACE("a run of another image is still going when the batch starts");
        BatchFixture f;
        // Replaces the script from the constructor. The pause keeps the run of the other image
        // going until the batch begins.
        WriteFakeExtractor(f.stars->ExtractEXE(), std::string("sleep 0.3\n") + kPickStarFile);
        const std::string other = f.Image("other", 5), a = f.Image("a", 10);
        f.StarFile("other", StarLine(3, 3, -5));
        f.StarFile("a", TwentyThreeStars());
        f.image->SetFileName(other);
        f.stars->ExtractStars("SEARCH.SEX");
        // If the first run had already ended, the rest would pass without testing the overlap.
        ASSERT_TRUE(f.stars->Extracting());
        ASSERT_TRUE(f.stars->BatchProcess("M67", f.saveDir, f.object, Names({a}), f.records, false));
        ASSERT_EQ(f.records.Count(), 1);
        // The other image's star file has a single star, so 23 shows that the record comes from
        // a's own run; the size of the copy shows the same for the saved file.
        EXPECT_EQ(f.records.GetImageData(0)->DataStarList.Count(), 23);
        EXPECT_EQ(f.root.Read("save/" + f.CopyName(10, 1)).size(), TwentyThreeStars().size());
    }
}

// All three entry points accept an empty list and return true. Progress shows a single 0, not one
// at the start and another at the end.
TEST(BatchExtraction, EmptyListFinishesAtOnce)
{
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        BatchFixture f;
        const rtl::TStringList none;
        const bool result = form == 0   ? f.stars->BatchProcess("M67", f.saveDir, f.object, none, f.records, false)
                            : form == 1 ? f.stars->BatchProcess("M67", f.saveDir, f.object, none, false)
                                        : f.stars->BatchProcessDATFiles("M67", f.object, none, f.records);
        EXPECT_TRUE(result);
        EXPECT_EQ(f.progress, std::vector<double>{0});
        EXPECT_EQ(f.messages, std::vector<std::string>{"Batch process finished"});
        EXPECT_TRUE(f.Errors().empty());
        EXPECT_TRUE(f.stars->BatchMode());
    }
}

// ---------------------------------------------------------------- star files of an earlier batch

TEST(BatchExtraction, RecordsFromStarFiles)
{
    BatchFixture f;
    // Only magnitudes of -3 or brighter pass, which empties b.DAT: -2.5 is too faint and 99 is
    // unmeasured.
    f.stars->SetSearchFloor(-3);
    const std::string a = f.Image("a", 40), b = f.Image("b", 41), c = f.Image("c", 42), d = f.Image("d", 43);
    const auto dat = [&](const std::string& name, const std::string& lines) {
        // No lines means that no file is written, only its path returned; gone.DAT is made this
        // way.
        return lines.empty() ? f.saveDir + name : f.root.Write("save/" + name, lines);
    };
    std::string five;
    // Magnitudes -4 to -8, brightest last.
    for (int i = 0; i < 5; ++i) five += StarLine(20 + i, 30 - i, -4.0 - i);
    std::vector<TExtractBatchFilesRec> entries = {
        {dat("Z_d.DAT", TwentyThreeStars()), d},
        // Every star fainter than the search floor.
        {dat("b.DAT", StarLine(5, 5, -2.5) + StarLine(6, 6, 99)), b},
        {dat("gone.DAT", ""), c},
        {dat("x.DAT", five), f.imageDir + "no image.fits"},
        {dat("a.DAT", five), a},
    };
    rtl::TStringList list;
    for (TExtractBatchFilesRec& e : entries) list.AddObject("", &e);
    // An entry without an object is skipped without a line, but it still counts towards progress.
    list.AddObject("an entry without files", nullptr);

    ASSERT_TRUE(f.stars->BatchProcessDATFiles("unused", f.object, list, f.records));
    // Of the bad entries only the one without usable stars has a line. The missing star file is
    // reported through the event with code 7, and the missing image leaves no trace.
    EXPECT_EQ(f.Errors(), std::vector<std::string>{"Batch error (no stars): " + b});
    EXPECT_EQ(f.reported, std::vector<int>{7});
    // Sorted without regard to case, since by byte value Z_d.DAT would come first. b.DAT and
    // gone.DAT are listed although they gave no record; x.DAT, whose image is missing, is not.
    EXPECT_EQ(f.BatchNames(), (std::vector<std::string>{"a.DAT", "b.DAT", "gone.DAT", "Z_d.DAT"}));
    // Six entries, the empty one included, give steps of 16.7 percent, rounded.
    EXPECT_EQ(f.progress, (std::vector<double>{0, 17, 33, 50, 67, 83, 0}));
    ASSERT_EQ(f.records.Count(), 2);

    const TImageData& fromD = *f.records.GetImageData(0);
    EXPECT_EQ(fromD.ImageName, d);
    EXPECT_NEAR(fromD.ImageDateTime, FrameJD(43), 1e-8);
    CheckStarLists(fromD);
    // The floor itself is included: -12.0 + 0.5 * 18 = -3.0 is the 19th star.
    EXPECT_EQ(fromD.DataStarList.Count(), 19);  // -12.0 to -3.0
    // Fewer than 20 stars: all of them are pattern stars.
    const TImageData& fromA = *f.records.GetImageData(1);
    CheckStarLists(fromA);
    EXPECT_EQ(fromA.ConstellationList.Count(), 5);
    EXPECT_EQ(fromA.ConstellationList.StarList[0].InstMag, -8);
    // The name comes from the object record; the "unused" passed as first argument does not
    // appear.
    EXPECT_EQ(fromA.ImageObjName, "M67");
}

// An abort seen during the last entry ends the batch like one during any
// other: False, no closing message and no progress back to 0, what was done
// kept; a batch of star files adds no line for it.
TEST(BatchExtraction, RecordsFromStarFilesAbortedDuringTheLastEntry)
{
    struct Case {
        const char* what;
        bool starFile;     // the last entry's star file exists
        bool image;        // and its image
        bool abortOnError; // the abort comes from the star file's failure report, else at the last progress
        // Pairs expected in BatchFiles. The third case has 2 because the pair of the last entry is
        // already listed when its star file is found missing; an abort at the progress step comes
        // before that.
        std::size_t pairs;
    };
    const Case cases[] = {
        {"at the last entry's progress", true, true, false, 1},
        {"at the last entry's progress, its image missing", true, false, false, 1},
        {"when the last entry's star file is reported missing", false, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchFixture f;
        std::string five;
        for (int i = 0; i < 5; ++i) five += StarLine(20 + i, 30 - i, -4.0 - i);
        const std::string a = f.Image("a", 40);
        const std::string b = c.image ? f.Image("b", 41) : f.imageDir + "b.fits";
        std::vector<TExtractBatchFilesRec> entries = {
            {f.root.Write("save/a.DAT", five), a},
            {c.starFile ? f.root.Write("save/b.DAT", five) : f.saveDir + "b.DAT", b},
        };
        rtl::TStringList list;
        for (TExtractBatchFilesRec& e : entries) list.AddObject("", &e);
        if (c.abortOnError) {
            // This replaces the fixture's handler instead of adding to it, so it has to record the
            // code itself.
            f.stars->OnSpawnError = [&](TEventSender, std::uint16_t code, const std::string&) {
                f.reported.push_back(code);
                f.stars->SetAbortBatch(true);
            };
        } else {
            f.onProgress = [&](double p) {
                // With two entries, 50 is reported just before the last one, and the value is
                // exact, so comparing with == works.
                if (p == 50) f.stars->SetAbortBatch(true);
            };
        }
        EXPECT_FALSE(f.stars->BatchProcessDATFiles("unused", f.object, list, f.records));
        EXPECT_EQ(f.progress, (std::vector<double>{0, 50}));
        EXPECT_EQ(std::count(f.messages.begin(), f.messages.end(), "Batch process finished"), 0);
        EXPECT_TRUE(f.Errors().empty());
        EXPECT_EQ(f.reported, c.abortOnError ? std::vector<int>{7} : std::vector<int>{});
        EXPECT_EQ(f.stars->BatchFiles().size(), c.pairs);
        // The first entry's record survives in every case, and the last entry gives none, even
        // where its star file and image are both present.
        ASSERT_EQ(f.records.Count(), 1);
        EXPECT_EQ(f.records.GetImageData(0)->ImageName, a);
    }
}

}  // namespace
}  // namespace vxl
