/*
 * Checks how a program finds out whether it is the first running instance. A marker made from the
 * window title holds a named mutex, and the instance is the first only if nobody held that name
 * before. The marker is shared by the whole process, so the fixture releases it after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "foundation/st_first.h"
#include "platform/os/named_mutex.h"

namespace vxl {
namespace {

class FirstInstanceTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseFirstInstanceMarker(); }
    // Mutex names reach across processes; the process id keeps test runs at the same time apart.
    const std::string title = "Marker test " + std::to_string(::getpid());
};

TEST_F(FirstInstanceTest, FirstHolderIsTheFirstInstance)
{
    CreateFirstInstanceMarker(title);
    EXPECT_EQ(FirstInstanceMutexName(), "PREVINST:" + title);
    EXPECT_TRUE(IsFirstInstance());
    ReleaseFirstInstanceMarker();
    EXPECT_FALSE(IsFirstInstance());
}

TEST_F(FirstInstanceTest, AnotherHolderMakesItNotTheFirst)
{
    // The other holder must exist before the marker is made and stay alive until the check.
    const auto other = os::CreateNamedMutex("PREVINST:" + title);
    ASSERT_TRUE(other && other->Owned());
    CreateFirstInstanceMarker(title);
    EXPECT_FALSE(IsFirstInstance());
}

TEST_F(FirstInstanceTest, LongWindowTextIsCut)
{
    CreateFirstInstanceMarker(title + std::string(600, 'x'));
    // The limit of 512 applies to the title alone, so the name has 9 + 512 = 521 characters.
    EXPECT_EQ(FirstInstanceMutexName().size(), std::string("PREVINST:").size() + 512);
}

TEST_F(FirstInstanceTest, AMutexThatCannotBeMadeLeavesNoMarkerAndTheProgramGoesOn)
{
    // A private runtime folder whose lock folder name is taken by a file:
    // no lock file can be made there.
    std::string runtime = ::testing::TempDir() + "firstXXXXXX";
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards saved only tells
    // whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string blocker = runtime + "/carryover-locks";
    std::ofstream(blocker) << "not a folder";
    std::string why;
    // Proves that the blocker works before the marker is tried under the same conditions.
    ASSERT_EQ(os::CreateNamedMutex("PREVINST:" + title, &why), nullptr);

    EXPECT_NO_THROW(CreateFirstInstanceMarker(title));
    EXPECT_EQ(FirstInstanceMutexName(), "PREVINST:" + title);
    EXPECT_FALSE(IsFirstInstance());

    // The marker holds no lock: once lock files can be made again, the next
    // holder of the name is the first.
    std::filesystem::remove(blocker);
    const auto next = os::CreateNamedMutex("PREVINST:" + title, &why);
    ASSERT_NE(next, nullptr) << why;
    EXPECT_FALSE(next->AlreadyExisted());
    EXPECT_NO_THROW(ReleaseFirstInstanceMarker());

    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace vxl
