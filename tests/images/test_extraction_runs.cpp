// Extractor runs: the protocol with a fake extractor (arguments, working
// folder, missing and failing programs, time-out, abort), and real runs of
// the installation's extractor on synthetic star fields.

#include "extraction_test_support.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// An image on disk and loaded, an extractor folder, a component linked to
// both. Folder and file names hold blanks, quotes and ';'.
struct RunFixture {
    TempFolder root;
    std::string extractorDir = root.MakeDir("Programs/ex tract; \"it\"");
    std::string imagePath = root.MakeDir("im ages 'a'; b") + "field \"one\"; x.fits";
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    ui::TOwned<TImageStars> stars = ui::MakeOwned<TImageStars>(nullptr, 0.0);
    RunLog log;

    RunFixture()
    {
        StarFieldSpec spec;
        spec.Width = spec.Height = 64;
        EXPECT_TRUE(WriteStarFieldFits(MakeStarField(spec, {}), spec, imagePath));
        image->SetFileName(imagePath);
        EXPECT_TRUE(image->ImageLoaded());
        stars->SetCCDImage(image.get());
        stars->SetExtractEXE(extractorDir + "Extract.exe");
        log.Attach(*stars);
    }
    void Fake(const std::string& body) { WriteFakeExtractor(stars->ExtractEXE(), body); }
    bool RunToEnd(const std::string& setup = "SEARCH.SEX")
    {
        stars->ExtractStars(setup);
        return PumpUntil([this] { return !stars->Extracting(); });
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(extractorDir + name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& e : log.errors) codes.push_back(e.first);
        return codes;
    }
};

// No live process of the group is left (a zombie whose parent is the
// container's first process may stay unreaped; it runs nothing).
bool GroupGone(pid_t pgid)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0, group = 0;
        rest >> state >> ppid >> group;
        if (group == pgid && state != 'Z' && state != 'X') return false;
    }
    return true;
}

const char* const kOneStar = "printf '%13d%8s   %8s %8s %3s\\r\\n' 1 12.5 30.25 -7.5 0 > STAR.DAT";

TEST(ExtractionProtocol, ArgumentsAndWorkingFolder)
{
    RunFixture f;
    f.Fake(kOneStar);
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(f.Read("args.txt"), f.imagePath + "\n-c\n" + f.extractorDir + "SEARCH.SEX\n");
    EXPECT_TRUE(f.log.errors.empty());
    EXPECT_EQ(f.log.ends, 1);
    ASSERT_EQ(f.stars->Stars().size(), 1u);
    EXPECT_EQ(double{f.stars->Stars()[0].X}, 11.5);
    EXPECT_EQ(double{f.stars->Stars()[0].Y}, 29.25);
    EXPECT_EQ(f.stars->StarDataFile(), f.extractorDir + "STAR.DAT");
    EXPECT_NE(f.stars->SpawnHandle(), 0u);

    // Without a setup file: the image alone.
    ASSERT_TRUE(f.RunToEnd(""));
    EXPECT_EQ(f.Read("args.txt"), f.imagePath + "\n");
}

struct OutcomeCase {
    const char* name;
    std::string body;
    bool executable;
    std::vector<int> codes;
    int ends;
    std::size_t stars;
    // The start of the last report's text; empty: the table's text.
    std::string text = {};
};

void CheckOutcomes(const std::vector<OutcomeCase>& cases)
{
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.Fake(c.body);
        if (!c.executable) ::chmod(f.stars->ExtractEXE().c_str(), 0644);
        // Stars of an earlier image never survive a new run.
        f.stars->Stars() = {TStarData{}, TStarData{}};
        ASSERT_TRUE(f.RunToEnd());
        EXPECT_EQ(f.Codes(), c.codes);
        EXPECT_EQ(f.log.ends, c.ends);
        EXPECT_EQ(f.stars->Stars().size(), c.stars);
        EXPECT_EQ(f.stars->LastError(), c.codes.empty() ? 0 : c.codes.back());
        if (!c.codes.empty() && !f.log.errors.empty()) {
            if (c.text.empty())
                EXPECT_EQ(f.log.errors.back().second, ExtractErrorText(c.codes.back()));
            else
                EXPECT_EQ(f.log.errors.back().second.rfind(c.text, 0), 0u) << f.log.errors.back().second;
            EXPECT_TRUE(f.stars->StarDataFile().empty());
        }
    }
}

TEST(ExtractionProtocol, RunsThatLeaveNoStars)
{
    CheckOutcomes({
        {"no star file, success", "exit 0", true, {7}, 1, 0},
        {"empty star file", ": > STAR.DAT", true, {8}, 1, 0},
        {"program that cannot start", "", false, {13}, 0, 0},
        // A failed extractor's star file is never taken for its result.
        {"no star file, failing exit", "exit 3", true, {254}, 1, 0,
         "Extractor error 254: The extractor ended with status 3"},
        {"a star file, failing exit", std::string(kOneStar) + "; exit 3", true, {254}, 1, 0,
         "Extractor error 254: The extractor ended with status 3"},
        {"a star file, then killed", std::string(kOneStar) + "; kill -KILL $$", true, {254}, 1, 0,
         "Extractor error 254: The extractor ended with status 137"},
    });
}

// The star file of an earlier run that stays would be read as this run's
// stars whenever the extractor leaves none: the run is refused before the
// extractor starts, the file is left as it is and the user told what to do.
TEST(ExtractionProtocol, AnEarlierStarFileThatCannotBeRemovedStopsTheRun)
{
    struct Case {
        const char* name;
        bool readOnlyFolder;  // else a folder stands under the star file's name
        const char* body;
    };
    const Case cases[] = {
        {"a folder by that name, the extractor leaving nothing", false, "exit 0"},
        {"a folder by that name, the extractor failing", false, "exit 3"},
        {"a read-only extractor folder, the extractor leaving nothing", true, "exit 0"},
        {"a read-only extractor folder, the extractor failing", true, "exit 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.Fake(c.body);
        const std::string starFile = f.extractorDir + "STAR.DAT";
        if (c.readOnlyFolder) {
            // The stars of the image before.
            const std::string earlier = "            1    12.5      30.25     -7.5   0\r\n";
            std::ofstream(starFile) << earlier;
            ::chmod(f.extractorDir.c_str(), 0555);
        } else {
            std::filesystem::create_directories(starFile + "/kept");
        }
        {
            PermissionsBind asAnyUser;
            if (!asAnyUser.Active()) GTEST_SKIP() << "file permissions cannot be made to bind here";
            f.stars->ExtractStars("SEARCH.SEX");
        }
        ASSERT_TRUE(PumpUntil([&] { return !f.stars->Extracting(); }));
        PumpUntil([] { return false; }, 0.2);
        ::chmod(f.extractorDir.c_str(), 0755);
        EXPECT_EQ(f.Codes(), std::vector<int>{kExtractStartFailure});
        ASSERT_FALSE(f.log.errors.empty());
        EXPECT_EQ(f.log.errors[0].second, "Extractor error 255: The star file of an earlier run could not be removed (" +
                                              starFile + "). Remove it and extract again.");
        EXPECT_EQ(f.log.ends, 0);
        EXPECT_TRUE(f.stars->Stars().empty());
        EXPECT_TRUE(f.stars->StarDataFile().empty());
        EXPECT_FALSE(std::filesystem::exists(f.extractorDir + "args.txt")) << "the extractor was started";
        EXPECT_TRUE(std::filesystem::exists(starFile));
    }
}

TEST(ExtractionProtocol, UnreadableLinesAreSkipped)
{
    CheckOutcomes({
        {"among stars", "{ echo junk; echo; printf '%13d%8s   %8s %8s %3s\\n' 1 12.5 30.25 -7.5 0; } > STAR.DAT", true,
         {}, 1, 1},
        {"only unreadable lines", "printf 'x\\ny\\n' > STAR.DAT", true, {}, 1, 0},
    });
}

TEST(ExtractionProtocol, NothingStartsWithoutImageOrProgram)
{
    {
        RunFixture f;
        f.stars->SetExtractEXE(f.extractorDir + "missing.exe");
        f.stars->ExtractStars("SEARCH.SEX");
        EXPECT_FALSE(f.stars->Extracting());
        EXPECT_EQ(f.Codes(), std::vector<int>{4});
        EXPECT_EQ(f.log.errors[0].second, "Batch Error: EXTRACT.EXE program not found");
    }
    {
        RunFixture f;
        f.Fake(kOneStar);
        f.stars->SetCCDImage(nullptr);
        f.stars->ExtractStars("SEARCH.SEX");
        EXPECT_EQ(f.Codes(), std::vector<int>{3});
        f.stars->SetCCDImage(f.image.get());
        f.image->ClearImage();
        f.stars->ExtractStars("SEARCH.SEX");
        EXPECT_EQ(f.Codes(), (std::vector<int>{3, 3}));
        EXPECT_FALSE(f.root.Exists("Programs/ex tract; \"it\"/args.txt"));
    }
}

TEST(ExtractionProtocol, SecondStartDuringARunDoesNothing)
{
    RunFixture f;
    f.Fake(std::string("sleep 0.3; ") + kOneStar);
    f.stars->ExtractStars("SEARCH.SEX");
    ASSERT_TRUE(f.stars->Extracting());
    const TStProcessHandle first = f.stars->SpawnHandle();
    f.stars->ExtractStars("OTHER.SEX");
    EXPECT_EQ(f.stars->SpawnHandle(), first);
    ASSERT_TRUE(PumpUntil([&] { return !f.stars->Extracting(); }));
    EXPECT_TRUE(f.log.errors.empty());
    EXPECT_EQ(f.log.ends, 1);
    EXPECT_EQ(f.stars->Stars().size(), 1u);
}

TEST(ExtractionProtocol, TimeOutEndsTheWholeProcessGroup)
{
    RunFixture f;
    f.Fake("sleep 30 & sleep 30");
    f.stars->SetTimeout(1);
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(f.log.timeouts, 1);
    EXPECT_EQ(f.log.ends, 0);
    EXPECT_TRUE(f.log.errors.empty());
    EXPECT_EQ(f.stars->LastError(), 9);
    EXPECT_TRUE(f.stars->StarDataFile().empty());
    const pid_t pgid = std::stoi(f.Read("pgid.txt"));
    // A killed process ends when it next runs, which on a busy machine can
    // be a moment after the kill.
    EXPECT_TRUE(PumpUntil([&] { return GroupGone(pgid); }, 5));
}

TEST(ExtractionProtocol, AbortReportsTwiceAndEndsTheProgram)
{
    RunFixture f;
    f.Fake("sleep 30 & sleep 30");
    f.stars->ExtractStars("SEARCH.SEX");
    ASSERT_TRUE(PumpUntil([&] { return !f.Read("pgid.txt").empty(); }));
    const pid_t pgid = std::stoi(f.Read("pgid.txt"));
    f.stars->SetAbortWait(true);
    // Reported at once; the cancelled wait's completion (which the abort's
    // own pump may already run) reports it once more.
    ASSERT_FALSE(f.log.errors.empty());
    EXPECT_EQ(f.log.errors[0], std::make_pair(10, std::string("Batch Error: User aborted")));
    ASSERT_TRUE(PumpUntil([&] { return f.log.ends == 1; }));
    EXPECT_EQ(f.Codes(), (std::vector<int>{10, 10}));
    EXPECT_EQ(f.stars->LastError(), 10);
    EXPECT_FALSE(f.stars->Extracting());
    EXPECT_TRUE(PumpUntil([&] { return GroupGone(pgid); }, 5));
}

// A copy takes the settings and the results, never the run: it is idle, and
// its abort ends nothing of the source's.
TEST(ExtractionProtocol, ACopyDuringARunIsIdleAndItsAbortLeavesTheRun)
{
    RunFixture f;
    f.Fake(std::string("sleep 0.4; ") + kOneStar);
    f.stars->ExtractStars("SEARCH.SEX");
    ASSERT_TRUE(f.stars->Extracting());
    ASSERT_NE(f.stars->SpawnHandle(), 0u);

    ui::TOwned<TImageStars> copy = ui::MakeOwned<TImageStars>(nullptr, 0.0);
    RunLog copyLog;
    copyLog.Attach(*copy);
    copy->Assign(f.stars.get());
    EXPECT_EQ(copy->CCDImage(), f.image.get());
    EXPECT_FALSE(copy->Extracting());
    EXPECT_EQ(copy->SpawnHandle(), 0u);
    copy->SetAbortWait(true);
    EXPECT_EQ(copyLog.errors, (std::vector<std::pair<int, std::string>>{{10, "Batch Error: User aborted"}}));

    ASSERT_TRUE(PumpUntil([&] { return !f.stars->Extracting(); }));
    EXPECT_TRUE(f.log.errors.empty());
    EXPECT_EQ(f.log.ends, 1);
    EXPECT_EQ(f.stars->Stars().size(), 1u);
}

TEST(ExtractionProtocol, ComponentFreedDuringARunHearsNothing)
{
    RunFixture f;
    f.Fake(std::string("sleep 0.2; ") + kOneStar);
    f.stars->ExtractStars("SEARCH.SEX");
    ASSERT_TRUE(f.stars->Extracting());
    f.stars.reset();
    // The completion arrives for a launcher whose component is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(f.log.ends, 0);
}

}  // namespace
}  // namespace vxl
