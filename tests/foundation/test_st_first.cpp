#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "foundation/st_first.h"
#include "platform/os/named_mutex.h"

namespace vxl {
namespace {

class FirstInstanceTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseFirstInstanceMarker(); }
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
    const auto other = os::CreateNamedMutex("PREVINST:" + title);
    ASSERT_TRUE(other && other->Owned());
    CreateFirstInstanceMarker(title);
    EXPECT_FALSE(IsFirstInstance());
}

TEST_F(FirstInstanceTest, LongWindowTextIsCut)
{
    CreateFirstInstanceMarker(title + std::string(600, 'x'));
    EXPECT_EQ(FirstInstanceMutexName().size(), std::string("PREVINST:").size() + 512);
}

}  // namespace
}  // namespace vxl
