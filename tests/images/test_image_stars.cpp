// The star-extraction component without a program: reading the star file,
// the sorts, the setup-file rewrite, quoting and the error texts.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include <sys/stat.h>

#include "foundation/global_vars.h"
#include "foundation/st_errors.h"
#include "foundation/st_spawn.h"
#include "image_test_support.h"
#include "images/extraction/image_stars.h"
#include "star_field.h"

namespace vxl {
namespace {

using testing::TempFolder;

// Binary mode keeps carriage returns and byte order marks as they lie on disk, which the file
// comparisons below depend on. A file that cannot be opened gives an empty string, not a failure.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One star file line in the extractor's columns: X in 14-21, Y in 25-32,
// magnitude in 34-41, flags in 43-45.
std::string StarLine(const std::string& x, const std::string& y, const std::string& mag, const std::string& flag)
{
    // The widths are minimums: a text longer than its field is not cut but pushes the later fields
    // out of their columns, so X, Y and the magnitude must stay within 8 characters and the flag
    // within 3. A line then takes 45 characters and the ending zero.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%13d%8s   %8s %8s %3s", 1, x.c_str(), y.c_str(), mag.c_str(), flag.c_str());
    return buf;
}

// One star extraction in a temporary folder of its own, with the errors it reports gathered in a
// list. The error handler holds the fixture's address, so a fixture must not be copied or moved
// once built.
struct StarsFixture {
    TempFolder folder;
    ui::TOwned<TImageStars> stars = ui::MakeOwned<TImageStars>(nullptr, 0.0);
    std::vector<std::pair<int, std::string>> errors;

    StarsFixture()
    {
        // No program is put at this path. It ties the component to the temporary folder: the setup
        // tests pass bare names such as SEARCH.SEX to ModifySEXFile and expect the file in this
        // folder to change.
        stars->SetExtractEXE(folder.Path("Extract.exe"));
        stars->OnSpawnError = [this](TEventSender, std::uint16_t code, const std::string& text) {
            errors.emplace_back(code, text);
        };
    }
    // The path is set on each call because reading a missing file clears it. The search floor and
    // the flag filter act during the read, so a test sets them on the component before calling
    // this.
    void Read(const std::string& text)
    {
        folder.Write("STAR.DAT", text);
        stars->SetStarDataFile(folder.Path("STAR.DAT"));
        stars->ReadStarData();
    }
};

TEST(ImageStarsRead, FieldsByColumn)
{
    // Star files count pixels from 1 and the list counts from 0, so a coordinate loses 1 and is
    // then rounded to four decimals: 12.34567 becomes 11.34567 and then 11.3457, and 7.00004
    // becomes 6.0. Magnitudes are rounded without the shift: -1.23456 becomes -1.2346.
    struct Case {
        const char* name;
        std::string line;
        // False for a line that yields no star; the numbers after it are then unused. The line too
        // short for Y is 20 blanks and a 5, so it ends at column 21, where X ends, and has nothing
        // in the columns of Y.
        bool kept;
        double x, y, mag;
        // A blank flag and 00 both count as 0, and the text 10 is expected as 1. A flag that is no
        // number drops the whole star instead of counting as 0.
        int flag;
    } cases[] = {
        {"first pixel is 0", StarLine("1.0", "1.0", "-5.0", "0"), true, 0.0, 0.0, -5.0, 0},
        {"four decimals kept", StarLine("12.34567", "7.00004", "-1.23456", "0"), true, 11.3457, 6.0, -1.2346, 0},
        {"blank flag is 0", StarLine("5", "6", "-2", ""), true, 4, 5, -2, 0},
        {"double zero flag", StarLine("5", "6", "-2", "00"), true, 4, 5, -2, 0},
        {"flag 10 reads 1", StarLine("5", "6", "-2", "10"), true, 4, 5, -2, 1},
        {"flag 3", StarLine("5", "6", "-2", "3"), true, 4, 5, -2, 3},
        {"flag not a number", StarLine("5", "6", "-2", "x"), false, 0, 0, 0, 0},
        {"X not a number", StarLine("abc", "6", "-2", "0"), false, 0, 0, 0, 0},
        {"comma decimal", StarLine("5,5", "6", "-2", "0"), false, 0, 0, 0, 0},
        {"line too short for Y", std::string(20, ' ') + "5", false, 0, 0, 0, 0},
        {"nan magnitude", StarLine("5", "6", "nan", "0"), false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarsFixture f;
        f.Read(c.line + "\n");
        // A line that cannot be read is skipped and does not make the run fail.
        EXPECT_EQ(f.stars->LastError(), 0);
        ASSERT_EQ(f.stars->Stars().size(), c.kept ? 1u : 0u);
        if (!c.kept) continue;
        const TStarData s = f.stars->Stars()[0];
        // The tolerance is far below the four decimals kept, so a value left unrounded would fail:
        // 11.34567 is about 0.00003 away from 11.3457.
        EXPECT_NEAR(double{s.X}, c.x, 1e-9);
        EXPECT_NEAR(double{s.Y}, c.y, 1e-9);
        EXPECT_NEAR(double{s.Mag}, c.mag, 1e-9);
        // The line has no sky position, so a star fresh from the file carries -1 and 0 here.
        EXPECT_EQ(double{s.RA}, -1.0);
        EXPECT_EQ(double{s.DC}, 0.0);
        EXPECT_EQ(std::int32_t{s.Flag}, c.flag);
    }
}

TEST(ImageStarsRead, FloorAndFlagFilters)
{
    // The magnitudes lie on the limits and just beside them: 0.0 is exactly the default floor and
    // 0.0001 the next step fainter. The star at 0.0 also carries flag 2, so the flag filter has
    // something to drop that the floor lets through.
    const std::string text = StarLine("1", "1", "-3.0", "0") + "\n" + StarLine("2", "2", "0.0", "2") + "\n" +
                             StarLine("3", "3", "0.0001", "0") + "\n" + StarLine("4", "4", "99.0", "0") + "\n";
    struct Case {
        const char* name;
        // The faintest magnitude kept, the limit itself included: floor 0 keeps 0.0 but not
        // 0.0001, and floor 99 keeps 99.0. Brighter stars have smaller numbers, so a floor of -10
        // drops even the star at -3.0.
        double floor;
        bool zeroOnly;
        std::vector<double> mags;
    } cases[] = {
        {"default floor keeps 0 and brighter", 0, false, {-3.0, 0.0}},
        {"zero flags only", 0, true, {-3.0}},
        {"floor 99 keeps the failed magnitude", 99, false, {-3.0, 0.0, 0.0001, 99.0}},
        {"floor below every star", -10, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarsFixture f;
        f.stars->SetSearchFloor(c.floor);
        f.stars->SetZeroFlagOnly(c.zeroOnly);
        f.Read(text);
        // Filtering out every star is a good run with an empty list. That differs from an empty
        // file, which gives error 8.
        EXPECT_EQ(f.stars->LastError(), 0);
        std::vector<double> mags;
        for (const TStarData& s : f.stars->Stars()) mags.push_back(double{s.Mag});
        EXPECT_EQ(mags, c.mags);
        EXPECT_TRUE(f.errors.empty());
    }
}

TEST(ImageStarsRead, NumbersBeyondTheSortKeysSortToTheirEnds)
{
    // Finite, but past what the sort keys hold (a fault of the sanitizers'
    // build before): such stars come first or last, the others in order.
    StarsFixture f;
    // The floor must lie above 1e300, or the faintest star would be filtered out before it could
    // be sorted.
    f.stars->SetSearchFloor(1e301);
    f.Read(StarLine("5", "6", "-2e300", "0") + "\n" + StarLine("1e300", "6", "-5", "0") + "\n" +
           StarLine("5", "-1e300", "1e300", "0") + "\n" + StarLine("5", "6", "-1e300", "0") + "\n" +
           StarLine("7", "8", "-6", "0") + "\n");
    std::vector<double> mags;
    for (const TStarData& s : f.stars->Stars()) mags.push_back(double{s.Mag});
    ASSERT_EQ(mags.size(), 5u);
    // The stars at -2e300 and -1e300 are both past the range of the key, so nothing is asked about
    // their order, just that the two come before the rest.
    EXPECT_LT(mags[0], -1e299);
    EXPECT_LT(mags[1], -1e299);
    EXPECT_EQ(std::vector<double>(mags.begin() + 2, mags.end()), (std::vector<double>{-6, -5, 1e300}));
    f.stars->SortStarsByXY();
    // Three stars share X 4 after the shift from 5, so Y decides and the one at -1e300 leads. The
    // 1 taken off is lost in rounding at this size; it is written out to show the shift from
    // 1-based pixels.
    EXPECT_EQ(double{f.stars->Stars().front().Y}, -1e300 - 1);
    EXPECT_EQ(double{f.stars->Stars().back().X}, 1e300 - 1);
}

TEST(ImageStarsRead, AByteOrderMarkStartingALineIsNoPartOfIt)
{
    // Star files joined together: the second piece's mark starts a line.
    const std::string mark = "\xEF\xBB\xBF";
    StarsFixture f;
    // Two marks in a row make six extra bytes. Left in place they would move every field of the
    // second line out of its columns.
    f.Read(StarLine("1", "2", "-3", "0") + "\n" + mark + mark + StarLine("4", "5", "-6", "0") + "\n");
    ASSERT_EQ(f.stars->Stars().size(), 2u);
    const std::vector<TStarData> first = f.stars->Stars();
    // The second line comes first because -6 is brighter than -3, and its X of 4 has become 3.
    EXPECT_EQ(double{first[0].X}, 3.0);
    EXPECT_EQ(double{first[0].Mag}, -6.0);
    EXPECT_EQ(ReadAll(f.folder.Path("STAR.DAT")),
              StarLine("4", "5", "-6", "0") + "\r\n" + StarLine("1", "2", "-3", "0") + "\r\n");
    // The rewritten file has no marks and is already sorted, so a second read must give the very
    // same list.
    f.stars->ReadStarData();
    EXPECT_EQ(f.stars->Stars(), first);
}

TEST(ImageStarsRead, FileLeftBrightestFirstWithUnreadableLinesLast)
{
    StarsFixture f;
    f.stars->SetSearchFloor(-100);  // every star filtered out: the file is still sorted
    // Stars c and a agree to four decimals and differ in the fifth, yet c is expected first as the
    // brighter one: the order in the file must not rest on the rounded magnitude. The two junk
    // lines have no magnitude and keep their own order at the end.
    const std::string a = StarLine("1", "1", "-1.00000", "0"), b = StarLine("2", "2", "-7.50000", "0"),
                      c = StarLine("3", "3", "-1.00001", "0"), junk1 = "garbage line", junk2 = "# comment";
    // One line ends in CR LF and the others in LF alone. The rewritten file is expected to end
    // each line in CR LF, without doubling the CR that was there.
    f.Read(a + "\n" + junk1 + "\n" + b + "\r\n" + junk2 + "\n" + c + "\n");
    EXPECT_TRUE(f.stars->Stars().empty());
    EXPECT_EQ(f.stars->LastError(), 0);
    EXPECT_EQ(ReadAll(f.folder.Path("STAR.DAT")),
              b + "\r\n" + c + "\r\n" + a + "\r\n" + junk1 + "\r\n" + junk2 + "\r\n");
}

TEST(ImageStarsRead, MissingAndEmptyFiles)
{
    {
        StarsFixture f;
        f.stars->SetStarDataFile(f.folder.Path("STAR.DAT"));
        // A leftover star from an earlier run, so the check for an empty list shows that the
        // failed read cleared it.
        f.stars->Stars().push_back(TStarData{});
        f.stars->ReadStarData();
        EXPECT_EQ(f.stars->LastError(), 7);
        EXPECT_TRUE(f.stars->Stars().empty());
        // The path is dropped with the failure, so it has to be set again before another read.
        EXPECT_TRUE(f.stars->StarDataFile().empty());
        ASSERT_EQ(f.errors.size(), 1u);
        EXPECT_EQ(f.errors[0], std::make_pair(7, std::string("Batch Error: STAR.DAT file does not exist")));
    }
    {
        StarsFixture f;
        // The file exists but holds no bytes, which is told apart from a missing file by code 8
        // instead of 7.
        f.Read("");
        EXPECT_EQ(f.stars->LastError(), 8);
        ASSERT_EQ(f.errors.size(), 1u);
        EXPECT_EQ(f.errors[0].second, "Batch Error: No stars in STAR.DAT file");
    }
    {
        // Only unreadable lines: no stars, no failure.
        StarsFixture f;
        f.Read("x\ny\n");
        EXPECT_EQ(f.stars->LastError(), 0);
        EXPECT_TRUE(f.stars->Stars().empty());
        EXPECT_TRUE(f.errors.empty());
    }
    for (const char* kind : {"fifo", "oversized"}) {
        // Present but unreadable: a failed run with its reason, and no
        // exception out of the completion handler.
        SCOPED_TRACE(kind);
        StarsFixture f;
        const std::string path = f.folder.Path("STAR.DAT");
        if (std::string(kind) == "fifo") {
            // Opening a FIFO for plain reading waits until a writer appears, and none does here.
            // The reader has to refuse it without such a wait, or the test hangs.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            // The temporary stream closes the file at the end of this statement, before the size
            // is changed.
            std::ofstream(path).put('x');
            // Resizing gives a length of 300 MiB, or 314,572,800 bytes, without the test writing
            // that much data.
            std::filesystem::resize_file(path, (std::uintmax_t{300} << 20));
        }
        f.stars->SetStarDataFile(path);
        f.stars->Stars().push_back(TStarData{});
        EXPECT_NO_THROW(f.stars->ReadStarData());
        EXPECT_EQ(f.stars->LastError(), 7);
        EXPECT_TRUE(f.stars->Stars().empty());
        ASSERT_EQ(f.errors.size(), 1u);
        // Just the start is compared, since the reason after it differs between the two kinds.
        EXPECT_EQ(f.errors[0].second.rfind("Batch Error: STAR.DAT file could not be read: ", 0), 0u);
    }
}

// Fields not set here keep their defaults; a test that needs a flag sets it afterwards.
TStarData Star(double x, double y, double mag)
{
    TStarData s;
    s.X = x;
    s.Y = y;
    s.Mag = mag;
    return s;
}

TEST(ImageStarsSort, OrdersAndTies)
{
    StarsFixture f;
    auto& v = f.stars->Stars();
    // The magnitudes -2.0 and -2.00004 are equal when rounded to four decimals, so the checks by
    // magnitude look at the first and last star and leave the middle two open.
    v = {Star(5, 1, -1.0), Star(1, 9, -3.0), Star(1.0002, 2, -2.0), Star(0.5, 0, -2.00004)};

    f.stars->SortStarsByMag();
    EXPECT_EQ(double{v[0].Mag}, -3.0);
    EXPECT_EQ(double{v[3].Mag}, -1.0);

    f.stars->SortStarsByFaintest();
    EXPECT_EQ(double{v[0].Mag}, -1.0);
    EXPECT_EQ(double{v[3].Mag}, -3.0);

    // X 1.0 and 1.0002 have one key: Y decides.
    f.stars->SortStarsByXY();
    std::vector<std::pair<double, double>> xy;
    for (const TStarData& s : v) xy.emplace_back(double{s.X}, double{s.Y});
    // (1.0002, 2) comes before (1, 9) although its X is larger: with equal keys for X, 2 is less
    // than 9.
    EXPECT_EQ(xy, (std::vector<std::pair<double, double>>{{0.5, 0}, {1.0002, 2}, {1, 9}, {5, 1}}));
}

TEST(ImageStarsSort, ManyNearlyEqualKeysSortConsistently)
{
    // Magnitudes a few hundred-thousandths apart: a comparer that calls
    // "rounds to zero" equal is no ordering; the sorted result must still be
    // ordered by the rounded key.
    StarsFixture f;
    auto& v = f.stars->Stars();
    // Since 101 is prime, i * 37 modulo 101 visits each remainder from 0 to 100 in a scattered
    // order, about five times over 500 stars. The magnitudes run from -5.0 to -4.997 in steps of
    // 0.00003, so about three steps share one key of 0.0001.
    for (int i = 0; i < 500; ++i) v.push_back(Star(i, 0, -5.0 + ((i * 37) % 101) * 0.00003));
    f.stars->SortStarsByMag();
    // Comparing neighbours is enough to prove the whole order. It uses the rounded key because
    // stars with the same key may stand in either order.
    for (std::size_t i = 1; i < v.size(); ++i)
        EXPECT_LE(std::nearbyint(v[i - 1].Mag * 10000), std::nearbyint(v[i].Mag * 10000)) << i;
}

TEST(ImageStarsSort, EmptyRaisesAndCursorIsRestored)
{
    StarsFixture f;
    // Gives the cursor a known value, so the check at the end can tell whether sorting left it
    // changed.
    ui::Screen().SetCursor(ui::crDefault);
    for (auto sort : {&TImageStars::SortStarsByMag, &TImageStars::SortStarsByFaintest, &TImageStars::SortStarsByXY}) {
        try {
            (f.stars.get()->*sort)();
            ADD_FAILURE() << "no exception";
        } catch (const EStSortError& e) {
            // An empty list is an error for all three sorts, so a caller has to check the size
            // first or catch this.
            EXPECT_EQ(e.ErrorCode, StCodeBadSize);
        }
    }
    f.stars->Stars() = {Star(1, 1, 1)};
    f.stars->SortStarsByMag();
    // By now three sorts have raised an error and one has succeeded.
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

TEST(ImageStarsSort, ExcludeNonZeroFlagsKeepsOrder)
{
    StarsFixture f;
    auto& v = f.stars->Stars();
    v = {Star(1, 0, 0), Star(2, 0, 0), Star(3, 0, 0)};
    v[1].Flag = 4;
    f.stars->ExcludeNonZeroFlags();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(double{v[0].X}, 1);
    EXPECT_EQ(double{v[1].X}, 3);
}

TEST(ImageStarsSetup, RewritesTabAndBlankSeparatedLines)
{
    struct Case {
        const char* name;
        // The line as it stands before the rewrite. A key must start the line, in either letter
        // case, to be recognised: a leading blank or # leaves the line alone, while the longer
        // word DETECT_THRESHOLD is still rewritten.
        std::string in;
        // A shorter value is padded to keep the comment in its column: 1.500 becomes 2.00 and one
        // blank. With blanks as separators, 1.5 and 12 blanks become 2.00 and 11. Apertures are
        // the exception: 14 replaces the whole old list without padding. At least one blank is
        // left before a comment, so 1.5#x becomes 2.00 #x.
        std::string out;
    } cases[] = {
        {"tab form padded", "DETECT_THRESH\t1.500\t# sigmas", "DETECT_THRESH\t2.00 \t# sigmas"},
        {"tab form longer value", "DETECT_THRESH\t1.5\t# sigmas", "DETECT_THRESH\t2.00\t# sigmas"},
        {"lower-case key", "detect_thresh\t1.500\tc", "detect_thresh\t2.00 \tc"},
        {"longer word", "DETECT_THRESHOLD\t1.500\tc", "DETECT_THRESHOLD\t2.00 \tc"},
        {"analysis", "ANALYSIS_THRESH\t9.99999\t#", "ANALYSIS_THRESH\t3.25   \t#"},
        {"aperture unpadded", "PHOT_APERTURES\t10.0000\t# px", "PHOT_APERTURES\t14\t# px"},
        {"seeing", "SEEING_FWHM\t1.2345\t# arcsec", "SEEING_FWHM\t2.5   \t# arcsec"},
        {"blank separated with comment", "DETECT_THRESH    1.5            # <sigmas> or <threshold>,<ZP>",
         "DETECT_THRESH    2.00           # <sigmas> or <threshold>,<ZP>"},
        {"blank separated, no comment", "SEEING_FWHM 1.2", "SEEING_FWHM 2.5"},
        {"aperture list", "PHOT_APERTURES   5, 10        # diameters",
         "PHOT_APERTURES   14        # diameters"},
        {"one tab then a comment", "DETECT_THRESH\t1.5 # sigmas", "DETECT_THRESH\t2.00 # sigmas"},
        {"comment right after the value", "DETECT_THRESH 1.5#x", "DETECT_THRESH 2.00 #x"},
        {"key alone", "DETECT_THRESH", "DETECT_THRESH 2.00"},
        {"commented key untouched", "#DETECT_THRESH 1.5", "#DETECT_THRESH 1.5"},
        {"indented key untouched", " DETECT_THRESH 1.5", " DETECT_THRESH 1.5"},
        {"other key untouched", "BACK_SIZE\t64\t# mesh", "BACK_SIZE\t64\t# mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarsFixture f;
        // The line before the key shows that other lines survive, and that this file keeps its LF
        // line ends, unlike the star file.
        f.folder.Write("SEARCH.SEX", "# head\n" + c.in + "\n");
        // The values 2.0, 3.25, 14 and 2.5 go to the detection threshold, analysis threshold,
        // aperture and seeing lines. The 1.7 is expected in none of the lines.
        ASSERT_TRUE(f.stars->ModifySEXFile("SEARCH.SEX", 2.0, 3.25, 14, 1.7, 2.5));
        EXPECT_EQ(ReadAll(f.folder.Path("SEARCH.SEX")), "# head\n" + c.out + "\n");
    }
    StarsFixture f;
    EXPECT_FALSE(f.stars->ModifySEXFile("NONE.SEX", 2, 2, 10, 1, 2));
    // A missing setup file gives false and must not be created by the attempt.
    EXPECT_FALSE(f.folder.Exists("NONE.SEX"));
}

TEST(ImageStarsSetup, RewrittenFileIsReadBySourceExtractor)
{
    // source-extractor's own dump ("-d") is blank separated: after the
    // rewrite it still reads, with the new values.
    StarsFixture f;
    // Needs source-extractor on the search path. The folder stands in single quotes for the shell,
    // so its name must not contain one.
    ASSERT_EQ(std::system(("cd '" + f.folder.Dir() + "' && source-extractor -d > default.sex 2>/dev/null").c_str()), 0);
    ASSERT_TRUE(f.stars->ModifySEXFile("default.sex", 4.5, 3.5, 12, 1, 3.25));
    const std::string text = ReadAll(f.folder.Path("default.sex"));
    EXPECT_NE(text.find("DETECT_THRESH    4.50 "), std::string::npos) << text;
    EXPECT_NE(text.find("# <sigmas>"), std::string::npos);
    EXPECT_NE(text.find("PHOT_APERTURES   12 "), std::string::npos) << text;
    // Seeing is written with one decimal, and 3.25 goes up to 3.3. A plain printf would usually
    // give 3.2 here, since it rounds an exact half to the even digit.
    EXPECT_NE(text.find("SEEING_FWHM      3.3"), std::string::npos) << text;
    // The program still takes the file (a value it cannot read stops it).
    testing::StarFieldSpec spec;
    // A small image without stars is enough, as the exit status is what counts and not the
    // catalogue.
    spec.Width = spec.Height = 64;
    const testing::StarField field = testing::MakeStarField(spec, {});
    ASSERT_TRUE(testing::WriteStarFieldFits(field, spec, f.folder.Path("sky.fits")));
    EXPECT_EQ(std::system(("cd '" + f.folder.Dir() +
                           "' && source-extractor sky.fits -c default.sex -CATALOG_NAME cat.txt -FILTER N "
                           "-PARAMETERS_NAME /usr/share/source-extractor/default.param -VERBOSE_TYPE QUIET")
                              .c_str()),
              0);
}

TEST(ImageStarsLaunch, QuotedArgumentsSplitBackExactly)
{
    const std::string args[] = {
        "/plain/path.fits", "/with blanks/a b.fits", "/q\"uote/x.fits", "/semi;colon/$HOME.fits",
        "/back\\slash\\", "/back\\\"mixed\\\\\"", "", "tab\there", "'single'"};
    for (const std::string& a : args) {
        SCOPED_TRACE(a);
        // The argument stands on both sides of -c, so quoting that swallows or splits what follows
        // it shows up as a wrong number of parts. An empty argument must still come back as a part
        // of its own.
        const std::vector<std::string> parts = SplitCommandLine(QuoteCommandArgument(a) + " -c " + QuoteCommandArgument(a));
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0], a);
        EXPECT_EQ(parts[1], "-c");
        EXPECT_EQ(parts[2], a);
    }
}

TEST(ImageStarsErrors, TableTextsAndBoundedSystemTexts)
{
    EXPECT_EQ(ExtractErrorText(0), "Success");
    EXPECT_EQ(ExtractErrorText(9), "Batch Error: Timout while extracting stars from image");
    EXPECT_EQ(ExtractErrorText(10), "Batch Error: User aborted");
    // Codes past the component's own table take the operating system's text; 13 is the usual
    // number for denied permission.
    EXPECT_EQ(ExtractErrorText(13), "Extractor error 13: Permission denied");
    // The system's wording for an unknown number varies, so just the start is compared. 65535 is
    // the largest code the 16-bit error handler can be given.
    EXPECT_EQ(ExtractErrorText(-1).rfind("Extractor error -1: ", 0), 0u);
    EXPECT_EQ(ExtractErrorText(65535).rfind("Extractor error 65535: ", 0), 0u);
}

TEST(ImageStarsComponent, DefaultsAssignAndImageLink)
{
    ui::TOwned<ui::TComponent> owner = ui::MakeOwned<ui::TComponent>(nullptr);
    auto* image = ui::Construct<TCCDImage>(owner.get(), 0.0);
    auto* a = ui::Construct<TImageStars>(owner.get(), 0.25);
    EXPECT_EQ(a->Timeout(), 240);
    EXPECT_EQ(a->ExtractThreshold(), 2.0);
    EXPECT_TRUE(a->ShowWaitForm());
    EXPECT_EQ(a->SearchFloor(), 0.0);
    EXPECT_EQ(a->UTDays(), 0.25);
    EXPECT_EQ(a->ExtractEXE(), VXLProgramsExtractFile);
    // The image was in the owner before this component was made, and that alone does not link it.
    EXPECT_EQ(a->CCDImage(), nullptr);

    a->SetCCDImage(image);
    a->SetTimeout(30);
    // A negative timeout leaves the earlier 30 in place, which the copies below then show.
    a->SetTimeout(-5);  // ignored
    a->SetSearchFloor(12);
    a->SetZeroFlagOnly(true);
    a->Stars() = {Star(1, 2, 3)};
    // The same copy as a star extraction and through the framework's
    // persistent copy, as generic code holding a base reference calls it.
    struct Road {
        const char* name;
        // The first argument is the destination and the second the source.
        std::function<void(TImageStars&, const TImageStars&)> assign;
    };
    std::vector<TImageStars*> copies;
    for (const Road& road :
         {Road{"typed", [](TImageStars& d, const TImageStars& s) { d.Assign(&s); }},
          Road{"as a persistent", [](TImageStars& d, const TImageStars& s) {
                   // Both casts are needed to call the framework's copy through base references;
                   // without them the typed version would be in reach.
                   static_cast<ui::TPersistent&>(d).Assign(static_cast<const ui::TPersistent&>(s));
               }}}) {
        SCOPED_TRACE(road.name);
        auto* b = ui::Construct<TImageStars>(owner.get(), 0.5);
        copies.push_back(b);
        road.assign(*b, *a);
        EXPECT_EQ(b->CCDImage(), image);
        EXPECT_EQ(b->Timeout(), 30);
        EXPECT_EQ(b->SearchFloor(), 12);
        // Set to true in the source, so this shows that the flag filter is not copied. The same
        // goes for the time of 0.5 given to the constructor, which the copy keeps.
        EXPECT_FALSE(b->ZeroFlagOnly());
        EXPECT_EQ(b->UTDays(), 0.5);
        EXPECT_EQ(b->Stars(), a->Stars());
        // Not a star extraction: nothing changes, nothing is raised.
        b->Assign(image);
        EXPECT_NO_THROW(static_cast<ui::TPersistent&>(*b).Assign(*image));
        EXPECT_EQ(b->Timeout(), 30);
        EXPECT_EQ(b->CCDImage(), image);
    }

    // The image going unlinks it from all of them.
    ui::TComponent::Free(image);
    // The owner still holds the star extractions, so they outlive the image and must not keep a
    // pointer to it.
    EXPECT_EQ(a->CCDImage(), nullptr);
    for (TImageStars* b : copies) EXPECT_EQ(b->CCDImage(), nullptr);
}

// An image that joins the owner while no image is linked becomes the image,
// whether made with the owner or inserted later; one linked is never
// replaced.
TEST(ImageStarsComponent, AnImageJoiningTheOwnerIsLinked)
{
    struct Road {
        const char* name;
        // Makes a new image, brings it into the given owner and returns it; the owner then frees
        // it.
        std::function<TCCDImage*(ui::TComponent*)> join;
    };
    for (const Road& road : {Road{"made with the owner", [](ui::TComponent* o) { return ui::Construct<TCCDImage>(o, 0.0); }},
                             Road{"inserted later", [](ui::TComponent* o) {
                                      auto* image = ui::Construct<TCCDImage>(nullptr, 0.0);
                                      o->InsertComponent(image);
                                      return image;
                                  }}}) {
        SCOPED_TRACE(road.name);
        ui::TOwned<ui::TComponent> owner = ui::MakeOwned<ui::TComponent>(nullptr);
        auto* stars = ui::Construct<TImageStars>(owner.get(), 0.0);
        ui::Construct<ui::TComponent>(owner.get());  // not an image
        EXPECT_EQ(stars->CCDImage(), nullptr);
        TCCDImage* image = road.join(owner.get());
        EXPECT_EQ(stars->CCDImage(), image);
        // This second image stays in the owner unlinked, since the first is still there.
        road.join(owner.get());
        EXPECT_EQ(stars->CCDImage(), image);
        ui::TComponent::Free(image);
        // Freeing the linked image does not fall back on the second one already in the owner. A
        // link is made when an image joins, which the next step shows.
        EXPECT_EQ(stars->CCDImage(), nullptr);
        TCCDImage* next = road.join(owner.get());
        EXPECT_EQ(stars->CCDImage(), next);
    }
}

}  // namespace
}  // namespace vxl
