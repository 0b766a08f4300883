/*
 * Runs CopyFileKeepDate on real files and checks both of its outcomes: on success the target has
 * the source's bytes, modification time and permission bits, on failure the result code fits and
 * no target is left. The fixture gives each test its own temporary directory. Write creates a file
 * there and returns its bytes, which the test later compares with what Read gets back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/file_copy.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

class CopyFileKeepDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, and afterwards it holds the real directory name.
        std::string pattern = ::testing::TempDir() + "copyXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, std::size_t size)
    {
        std::string content(size, '\0');
        // The pattern repeats every 26 bytes, and 4096 is not a multiple of 26 (remainder 14), so
        // a dropped, repeated or swapped block changes the content.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + (i * 7) % 26);
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a test copies it.
        std::ofstream(dir + name, std::ios::binary) << content;
        return content;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(dir + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static struct stat Stat(const std::string& path)
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st;
    }

    std::string dir;
};

TEST_F(CopyFileKeepDateTest, CopiesContentDateAndMode)
{
    // Around the 4096-byte block: a file of exactly one block reads a second,
    // empty block before it completes.
    for (std::size_t size : {0, 1, 4095, 4096, 4097, 8192, 10000}) {
        const auto content = Write("source.dat", size);
        ::chmod((dir + "source.dat").c_str(), 0640);
        // utimes takes the access time first and the modification time second. They differ so that
        // copying the wrong one shows; 250000 microseconds read back as 250000000 nanoseconds.
        const struct timeval times[2] = {{1500000000, 0}, {1600000000, 250000}};
        ASSERT_EQ(::utimes((dir + "source.dat").c_str(), times), 0);

        ASSERT_EQ(CopyFileKeepDate(dir + "source.dat", dir + "target.dat"), CopyOk) << size;
        EXPECT_EQ(Read("target.dat"), content);
        const auto target = Stat(dir + "target.dat");
        EXPECT_EQ(target.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(target.st_mtim.tv_nsec, 250000000);
        EXPECT_EQ(target.st_mode & 07777, 0640u);
    }
}

TEST_F(CopyFileKeepDateTest, ReplacesAnExistingTarget)
{
    // The old target is longer than the source: without truncation, 8990 old bytes would remain
    // behind the 10 new ones.
    Write("target.dat", 9000);
    const auto content = Write("source.dat", 10);
    EXPECT_EQ(CopyFileKeepDate(dir + "source.dat", dir + "target.dat"), CopyOk);
    EXPECT_EQ(Read("target.dat"), content);
}

TEST_F(CopyFileKeepDateTest, FailuresLeaveNoTarget)
{
    Write("source.dat", 100);
    fs::create_directory(dir + "folder");
    struct Case {
        std::string source, target;
        std::int32_t result;
    };
    const Case cases[] = {
        {dir + "missing.dat", dir + "target.dat", CopySourceUnreadable},
        {dir + "folder", dir + "target.dat", CopySourceUnreadable},
        {dir + "source.dat", dir + "no/such/folder/target.dat", CopyTargetNotCreated},
        {dir + "source.dat", dir + "folder", CopyTargetNotCreated},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CopyFileKeepDate(c.source, c.target), c.result) << c.source << " -> " << c.target;
        EXPECT_FALSE(fs::exists(dir + "target.dat"));
    }
    // The failed copy onto a directory must not remove that directory while cleaning up.
    EXPECT_TRUE(fs::is_directory(dir + "folder"));
}

TEST_F(CopyFileKeepDateTest, CopyOntoItselfKeepsTheFile)
{
    const auto content = Write("source.dat", 5000);
    // The link is a second name for the same file, so comparing the two path strings would not
    // notice it. Opening it as a truncated target would empty the source.
    fs::create_symlink(dir + "source.dat", dir + "link.dat");
    EXPECT_EQ(CopyFileKeepDate(dir + "source.dat", dir + "source.dat"), CopyTargetNotCreated);
    EXPECT_EQ(CopyFileKeepDate(dir + "source.dat", dir + "link.dat"), CopyTargetNotCreated);
    EXPECT_EQ(Read("source.dat"), content);
}

TEST_F(CopyFileKeepDateTest, WriteFailureDeletesThePartialTarget)
{
    Write("source.dat", 20000);
    // A file-size limit makes the writes fail part way; done in a child so
    // that the limit stays there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The 20000 bytes pass the limit of 6000 in the second 4096-byte block. With SIGXFSZ
        // ignored, the write returns an error instead of killing the child.
        const struct rlimit limit = {6000, 6000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(CopyFileKeepDate(dir + "source.dat", dir + "target.dat"));
    }
    // The child hands the copy's result over as its exit status, which is meaningful only if it
    // exited normally.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), CopyWriteError);
    EXPECT_FALSE(fs::exists(dir + "target.dat"));
}

}  // namespace
}  // namespace vxl
