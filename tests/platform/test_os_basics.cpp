/*
 * Checks the tick counters, the path of the running program and the named mutex against the real
 * system. The mutex tests create one name repeatedly, in this process and in a forked child, and
 * look at who owns it and when it becomes free again. Mutex names carry the process id, since a
 * lock is visible to other processes as well.
 */
#include "platform/os/clock.h"
#include "platform/os/named_mutex.h"
#include "platform/os/program_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vxl::os;

namespace {

// A mutex name of this test process, so parallel test runs do not meet.
std::string uniqueName(const char* what)
{
    return std::string("PREVINST:Carryover test ") + what + " " + std::to_string(::getpid());
}

}  // namespace

TEST(Clock, TickCountIsMonotonicMilliseconds)
{
    const std::uint64_t a = GetTickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t b = GetTickCount64();
    // The lower bound is one below the sleep to leave room for rounding. A count that ran
    // backwards would wrap to a huge unsigned difference, which the upper bound rejects.
    EXPECT_GE(b - a, 19u);
    EXPECT_LT(b - a, 5000u);
    // The 32-bit count is the low half of the 64-bit one.
    const std::uint32_t t32 = GetTickCount();
    const std::uint64_t t64 = GetTickCount64();
    // t64 is read after t32, so the difference is the short time between the calls, even if the
    // low half wraps in between.
    EXPECT_LE(static_cast<std::uint32_t>(static_cast<std::uint32_t>(t64) - t32), 1000u);
    // Differences in 32-bit arithmetic survive a wrap.
    const std::uint32_t before = 0xFFFFFFF0u;
    // The sum wraps to 0x10, and 0x10 - 0xFFFFFFF0 is 0x20 again modulo 2^32.
    const std::uint32_t after = before + 0x20u;
    EXPECT_EQ(after - before, 0x20u);
}

TEST(ProgramFile, NamesThisTestProgram)
{
    const std::string exe = ProgramFileName();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    // Ties the test to the name of its executable: renaming the build target means changing this
    // string.
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_platform");
    EXPECT_EQ(ProgramFileDir(), exe.substr(0, exe.rfind('/') + 1));
    EXPECT_EQ(::access(exe.c_str(), X_OK), 0);
}

TEST(NamedMutex, FirstCreatorOwnsIt)
{
    std::string error;
    auto m = CreateNamedMutex(uniqueName("first"), &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_FALSE(m->AlreadyExisted());
    EXPECT_TRUE(m->Owned());
}

TEST(NamedMutex, HeldTwiceReportsAlreadyExisted)
{
    const std::string name = uniqueName("twice");
    auto first = CreateNamedMutex(name);
    ASSERT_NE(first, nullptr);
    // A name that is already held still gives an object, not null; only its flags tell that
    // somebody else owns the lock.
    auto second = CreateNamedMutex(name);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->AlreadyExisted());
    EXPECT_FALSE(second->Owned());
    EXPECT_EQ(second->LockFileName(), first->LockFileName());

    first.reset();  // released on destruction
    auto third = CreateNamedMutex(name);
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->AlreadyExisted());
    third->Release();
    EXPECT_FALSE(third->Owned());
    // Release frees the name although the object third still exists.
    EXPECT_FALSE(CreateNamedMutex(name)->AlreadyExisted());
}

TEST(NamedMutex, HeldByAnotherProcessReportsAlreadyExisted)
{
    const std::string name = uniqueName("process");
    // ready carries the child's result to the parent, done tells the child that it may end.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit runs no destructors, so this lock is still held when the child ends.
        auto m = CreateNamedMutex(name);
        const char ok = (m && !m->AlreadyExisted()) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(done[0], &c, 1);  // hold until the parent has looked
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    auto m = CreateNamedMutex(name);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->AlreadyExisted());
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The holder ended: the system released its lock.
    auto again = CreateNamedMutex(name);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->AlreadyExisted());
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(NamedMutex, NamesAreMadeSafeWithoutCollisions)
{
    struct Case {
        const char* name;
        const char* file;
    };
    // A replaced character becomes an underscore and its two hex digits: ':' is 3A, a space 20.
    // The underscore itself becomes _5F, which keeps "a b" and "a_20b" apart.
    for (const auto& c : {Case{"PREVINST:Carryover", "PREVINST_3ACarryover.lock"}, Case{"a b", "a_20b.lock"},
                          Case{"a_20b", "a_5F20b.lock"}, Case{"../x", ".._2Fx.lock"},
                          Case{"Global\\M", "Global_5CM.lock"}})
        EXPECT_EQ(NamedMutexFileName(c.name), c.file) << c.name;
    const std::string longName(600, 'n');
    const std::string file = NamedMutexFileName(longName);
    EXPECT_LE(file.size(), 210u);
    // Names that differ only after 600 characters need different files, so cutting the name off
    // would not do.
    EXPECT_NE(file, NamedMutexFileName(longName + "x"));
    EXPECT_FALSE(NamedMutexFolder().empty());
}
