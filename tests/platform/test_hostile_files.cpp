// Files a reader must survive: text that is mostly UTF-8 with stray bytes,
// FIFOs, sockets, devices and links to them, files too large to read, and
// files whose identity must be known to mark exactly what was read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text_file.h"
#include "tests/platform/child_process_support.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl::rtl {
namespace {

using testing::ScratchFolder;
using testing::WriteBytes;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
    std::size_t legacyBytes;
};

class DecodeMixed : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeMixed, KeepsUtf8AndReadsOnlyStrayBytesAsWindows1252)
{
    const DecodeCase& c = GetParam();
    TDecodeInfo info;
    EXPECT_EQ(DecodeText(c.bytes, &info), c.text);
    EXPECT_EQ(info.Windows1252Bytes, c.legacyBytes);
    EXPECT_TRUE(IsValidUtf8(DecodeText(c.bytes)));
}

INSTANTIATE_TEST_SUITE_P(
    Text, DecodeMixed,
    ::testing::Values(
        DecodeCase{"CleanUtf8", "J\xC3\xBCrgen", "J\xC3\xBCrgen", 0},
        // One stray byte no longer turns "Jürgen" into "JÃ¼rgen".
        DecodeCase{"Utf8WithOneStrayByte", "J\xC3\xBCrgen \xE9t\xE9", "J\xC3\xBCrgen \xC3\xA9t\xC3\xA9", 2},
        DecodeCase{"BomThenStrayByte", "\xEF\xBB\xBFJ\xC3\xBCrgen \x80", "J\xC3\xBCrgen \xE2\x82\xAC", 1},
        DecodeCase{"PlainWindows1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC", 2},
        DecodeCase{"SequenceCutAtTheEnd", "ab\xC3", "ab\xC3\x83", 1},
        DecodeCase{"Overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF", 2},
        DecodeCase{"Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", 3},
        DecodeCase{"UndefinedCode", "\x81", "\xEF\xBF\xBD", 1},
        DecodeCase{"Empty", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeMixed, Utf16ByteOrderMarkStillSelectsUtf16)
{
    TDecodeInfo info;
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE" "a\0\xE9\0", 6), &info), "a\xC3\xA9");
    EXPECT_TRUE(info.Utf16);
    EXPECT_EQ(info.Windows1252Bytes, 0u);
}

// The check reads plain ASCII eight bytes at a time: a stray byte, a
// sequence or a cut-off sequence at every place around those blocks is seen.
TEST(DecodeMixed, Utf8CheckSeesEveryByteAroundItsAsciiBlocks)
{
    struct Piece {
        const char* bytes;
        bool valid;
    };
    for (const Piece& p : {Piece{"\xC3\xA9", true}, Piece{"\xE2\x82\xAC", true}, Piece{"\xFF", false},
                           Piece{"\xC3", false}, Piece{"\xE2\x82", false}, Piece{"\x80", false}}) {
        for (std::size_t at = 0; at <= 20; ++at) {
            for (std::size_t after : {std::size_t(0), std::size_t(1), std::size_t(9)}) {
                const std::string text = std::string(at, 'a') + p.bytes + std::string(after, 'b');
                // A cut-off sequence followed by ASCII is as wrong as one at the end.
                EXPECT_EQ(IsValidUtf8(text), p.valid) << "at " << at << ", " << after << " after";
            }
        }
    }
    EXPECT_TRUE(IsValidUtf8(std::string(64, 'x')));
}

// Reading a special file must fail at once with a line that says what the
// file is. Each read runs in a child under a time limit: before the change
// opening a FIFO waited for a writer and /dev/zero read without end.
struct SpecialCase {
    const char* name;
    std::string (*make)(const ScratchFolder&);
    const char* what;
};

std::string MakeFifo(const ScratchFolder& s)
{
    const std::string p = s / "X_SESS.ini";
    if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    return p;
}

std::string MakeLinkToDevice(const ScratchFolder& s)
{
    const std::string p = s / "X_SESS.ini";
    if (::symlink("/dev/zero", p.c_str()) != 0) throw std::runtime_error("symlink");
    return p;
}

std::string MakeSocket(const ScratchFolder& s)
{
    const std::string p = s / "X_SESS.ini";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, p.c_str(), sizeof a.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    ::listen(fd, 1);
    return p;  // the socket stays open while the test runs
}

class SpecialFile : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFile, IsRefusedAtOnceAndNotListed)
{
    ScratchFolder s;
    const std::string path = GetParam().make(s);
    const std::string what = GetParam().what;
    const auto r = vxl::testing::RunInChild(
        [&] {
            try {
                ReadTextFile(path);
            } catch (const EInOutError& e) {
                const std::string m = e.what();
                return m.find(path) != std::string::npos && m.find(what) != std::string::npos ? 0 : 2;
            }
            return 1;
        },
        std::chrono::seconds(10));
    EXPECT_FALSE(r.TimedOut) << "reading " << GetParam().name << " blocked";
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(FindFiles(s.Path(), "*SESS*.ini").empty());
    ASSERT_EQ(FindEntries(s.Path(), "*SESS*.ini").size(), 1u);
    EXPECT_FALSE(FindEntries(s.Path(), "*SESS*.ini")[0].IsRegular);
}

INSTANTIATE_TEST_SUITE_P(Reading, SpecialFile,
                         ::testing::Values(SpecialCase{"Fifo", MakeFifo, "a FIFO"},
                                           SpecialCase{"LinkToDevice", MakeLinkToDevice, "a device"},
                                           SpecialCase{"Socket", MakeSocket, "X_SESS.ini"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileFiles, TextAboveTheSizeLimitIsRefusedUnread)
{
    ScratchFolder s;
    const std::string p = s / "big_SESS.ini";
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, MaxTextFileSize + 1), 0);  // sparse: no disk used
    ::close(fd);
    try {
        ReadTextFile(p);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("more than the 256 MB"), std::string::npos) << e.what();
    }
}

TEST(HostileFiles, IdentityIsThatOfTheFileReadAndChangesWhenReplaced)
{
    ScratchFolder s;
    const std::string p = s / "a.ini";
    WriteBytes(p, "[S]\nk=1\n");
    TFileIdentity read, now;
    ReadTextFile(p, nullptr, &read);
    ASSERT_TRUE(read.Valid());
    ASSERT_TRUE(GetFileIdentity(p, now));
    EXPECT_EQ(now, read);

    WriteBytes(s / "b.ini", "[S]\nk=2\n");
    ASSERT_EQ(::rename((s / "b.ini").c_str(), p.c_str()), 0);
    ASSERT_TRUE(GetFileIdentity(p, now));
    EXPECT_FALSE(now == read);
    EXPECT_FALSE(GetFileIdentity(s / "missing.ini", now));
}

TEST(HostileFiles, AFileRewrittenInPlaceWithItsTimeSetBackHasANewIdentity)
{
    // cp -p and touch -r leave the size and the modification time as they
    // were; only the change time tells the rewrite.
    ScratchFolder s;
    const std::string p = s / "a.ini";
    WriteBytes(p, "[S]\nk=1\n");
    TFileIdentity read, now;
    ReadTextFile(p, nullptr, &read);
    // A rename alone keeps the file: its change time is all that may differ.
    ASSERT_EQ(::rename(p.c_str(), (s / "b.ini").c_str()), 0);
    ASSERT_TRUE(GetFileIdentity(s / "b.ini", now));
    EXPECT_TRUE(now.SameExceptChangeTime(read));
    ASSERT_EQ(::rename((s / "b.ini").c_str(), p.c_str()), 0);
    ASSERT_TRUE(GetFileIdentity(p, read));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    ::usleep(30000);  // past the file system's clock tick
    const int fd = ::open(p.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "[S]\nk=2\n", 8, 0), 8);
    ::close(fd);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    ASSERT_TRUE(GetFileIdentity(p, now));
    EXPECT_EQ(now.Size, read.Size);
    EXPECT_EQ(now.MTimeNs, read.MTimeNs);
    EXPECT_FALSE(now == read);
}

TEST(HostileFiles, MissingFileRaisesWithTheCauseInsteadOfReadingEmpty)
{
    try {
        ReadTextFile("/nonexistent-dir/X_SESS.ini");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace vxl::rtl
