// One case of each outcome, for check_test_main.sh, which selects them one
// by one and reads the exit status that the test programs' shared entry
// (test_main.cpp) gives: a pass, a failure, a case that skips itself and a
// disabled case. Built with that entry, and never registered with ctest
// itself.
#include <gtest/gtest.h>

TEST(Probe, Passes) { SUCCEED(); }

TEST(Probe, Fails) { ADD_FAILURE() << "fails on purpose"; }

TEST(Probe, SkipsItself) { GTEST_SKIP() << "skips on purpose"; }

TEST(Probe, DISABLED_Waits) { SUCCEED(); }
