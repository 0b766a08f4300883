/*
 * Checks TStVersionInfo against the numbers of the build header, then on files that are missing,
 * hold no version data or have been deleted. A new object refers to the running program, and
 * SetFileName points it elsewhere for the reads that follow. Failures arrive as
 * EStVersionInfoError, whose code and message ExpectVersionError compares.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "build_version.h"
#include "foundation/st_errors.h"
#include "foundation/st_version_info.h"
#include "platform/os/program_file.h"

namespace vxl {
namespace {

template <class F>
void ExpectVersionError(F&& f, std::int32_t code)
{
    try {
        f();
        ADD_FAILURE() << "nothing raised, expected code " << code;
    } catch (const EStVersionInfoError& e) {
        EXPECT_EQ(e.ErrorCode, code);
        EXPECT_EQ(e.Message(), StMessageForCode(code));
    }
}

// The file version text the build writes.
std::string BuildFileVersion()
{
    return std::to_string(VXL_VERSION_MAJOR) + "." + std::to_string(VXL_VERSION_MINOR) + "." +
           std::to_string(VXL_VERSION_PATCH) + "." + std::to_string(VXL_VERSION_BUILD);
}

TEST(StVersionInfo, ReadsTheBuildVersionOfTheProgram)
{
    TStVersionInfo info;
    EXPECT_EQ(info.FileName(), os::ProgramFileName());
    EXPECT_EQ(info.FileVersion(), BuildFileVersion());
    EXPECT_EQ(info.ProductVersion(), VXL_VERSION_TEXT);
    EXPECT_EQ(info.FileVerMajor(), VXL_VERSION_MAJOR);
    EXPECT_EQ(info.FileVerMinor(), VXL_VERSION_MINOR);
    // The names shift here: the third number, the patch, is read as Build, and the fourth, the
    // build, as Release.
    EXPECT_EQ(info.FileVerBuild(), VXL_VERSION_PATCH);
    EXPECT_EQ(info.FileVerRelease(), VXL_VERSION_BUILD);
    // Major fills the high 16 bits and minor the low 16, so 12.3 would give 0x000C0003.
    EXPECT_EQ(info.FileMajorVersion(), (std::uint32_t{VXL_VERSION_MAJOR} << 16) | VXL_VERSION_MINOR);
    EXPECT_EQ(info.ProductVerMajor(), VXL_VERSION_MAJOR);
    EXPECT_DOUBLE_EQ(info.FileVersionFloat(), VXL_VERSION_MAJOR + VXL_VERSION_MINOR / 10.0);
    EXPECT_EQ(info.LegalTrademark(), "");
    EXPECT_EQ(info.LanguageCount(), 1);
    EXPECT_EQ(info.TranslationValue() & 0xFFFF, 0x0409);
    // The exact date depends on when the program was built, so only a plausible range is tested.
    EXPECT_GT(info.FileDate(), rtl::EncodeDate(2020, 1, 1));
    EXPECT_LE(info.FileDate(), rtl::Now() + 1);
}

TEST(StVersionInfo, VersionTextAsNumber)
{
    struct Case {
        const char* text;
        double value;
    };
    // Only the first two numbers count, so "12.34.5" gives 12.34. Text that starts with a letter
    // or a number of four or five digits yields 0 rather than an error.
    const Case cases[] = {
        {"12.0.3.8", 12.0}, {"2.5", 2.5}, {"1234.5.6", 0}, {"", 0},   {"7", 7},
        {"12.34.5", 12.34}, {"1.2.3.4.5", 1.2}, {"v1.2.3", 0}, {"12345.6.7", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StVersionTextToFloat(c.text), c.value) << c.text;
}

// A failed lookup comes first, before anything is loaded: the readers
// after it still load the whole resource.
TEST(StVersionInfo, KeyLookup)
{
    TStVersionInfo info;
    ExpectVersionError([&] { info.GetKeyValue("NoSuchKey"); }, 134);
    // The LegalTrademark reader returns an empty text for this same program, but asking by key
    // raises 134.
    ExpectVersionError([&] { info.GetKeyValue("LegalTrademarks"); }, 134);
    EXPECT_EQ(info.FileVersion(), BuildFileVersion());
    EXPECT_DOUBLE_EQ(info.FileVersionFloat(), VXL_VERSION_MAJOR + VXL_VERSION_MINOR / 10.0);
    // The standard key is spelled FileVersion, so this lookup must ignore case.
    EXPECT_EQ(info.GetKeyValue("fileversion"), BuildFileVersion());
}

TEST(StVersionInfo, OtherFilesAndMissingFiles)
{
    std::string name = ::testing::TempDir() + "versionXXXXXX";
    // mkstemp writes the final name over the X characters, so it needs the string's own buffer. It
    // creates an empty file, which therefore holds no version data.
    const int fd = ::mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ::close(fd);

    TStVersionInfo info;
    const std::string own = info.FileName();
    ExpectVersionError([&] { info.SetFileName(name + ".missing"); }, 73);
    // A rejected name leaves the previous one in place.
    EXPECT_EQ(info.FileName(), own);

    // A file without version information fails at each read, not once only.
    info.SetFileName(name);
    ExpectVersionError([&] { info.FileVersion(); }, 100);
    ExpectVersionError([&] { info.FileVerMajor(); }, 100);

    // Gone after it was chosen: it can no longer be read.
    ::unlink(name.c_str());
    ExpectVersionError([&] { info.FileDate(); }, 101);

    // An empty name goes back to the program's own file, and reading works again after the earlier
    // failures.
    info.SetFileName("");
    EXPECT_EQ(info.FileName(), own);
    EXPECT_FALSE(info.FileVersion().empty());
}

}  // namespace
}  // namespace vxl
