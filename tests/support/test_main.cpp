// The entry of every test program: GoogleTest's run, with an exit status
// that says more than "no case failed". A case that skipped itself, or a
// disabled case the run selected, did not test what its name says: the
// program then ends with kSkippedStatus (ctest's SKIP_RETURN_CODE), so ctest
// reports it as not run instead of passed. A run that executed no case
// fails, unless it is one shard of a program whose cases all fell to the
// other shards. A failure always wins over a skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The status of a run that no case failed but some case did not run; the
// same number as VXL_TEST_SKIPPED_STATUS in cmake/vxl.cmake.
constexpr int kSkippedStatus = 77;

// Whether the cases of this program are split over several processes.
bool Sharded()
{
    const char* total = std::getenv("GTEST_TOTAL_SHARDS");
    return total && std::atoi(total) > 1;
}

// The cases of this run that skipped themselves, and the disabled cases it
// selected but did not run, one per line.
std::string CasesNotRun(const ::testing::UnitTest& unit)
{
    std::string out;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            const char* why = nullptr;
            if (info.should_run() && info.result()->Skipped())
                why = "skipped";
            else if (info.is_reportable() && !info.should_run())
                why = "disabled";
            if (why) out += std::string("  ") + suite.name() + "." + info.name() + " (" + why + ")\n";
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (result != 0 || unit.Failed()) return 1;
    if (GTEST_FLAG_GET(list_tests)) return 0;  // listed, nothing was to run
    // A disabled case that the run was asked to run as well
    // (--gtest_also_run_disabled_tests) ran, and is judged as any other.
    if (const std::string notRun = CasesNotRun(unit); !notRun.empty()) {
        std::printf("NOT RUN: these cases did not test anything, so this run does not pass:\n%s", notRun.c_str());
        return kSkippedStatus;
    }
    if (unit.test_to_run_count() == 0 && !(Sharded() && unit.total_test_count() > 0)) {
        std::printf("FAILED: no case ran (the program has %d)\n", unit.total_test_count());
        return 1;
    }
    return 0;
}
