// The folders a test reads from and writes to, named once for the whole
// build in tests/support/test_paths.cpp. Every test source sees this header
// first (the build force-includes it), so a test writes
// std::string(VXL_FIXTURES_DIR) + "/..." as before, while its own object file
// no longer holds the path of the checkout: the same source compiles to the
// same object in any clone, and the compiler cache serves it from there.
#pragma once

namespace vxl::test_paths {

extern const char kFixturesDir[];  // tests/fixtures of the source tree
extern const char kSourceDir[];    // the top of the source tree
extern const char kBinaryDir[];    // the top of the build tree

}  // namespace vxl::test_paths

#define VXL_FIXTURES_DIR (::vxl::test_paths::kFixturesDir)
#define VXL_SOURCE_DIR (::vxl::test_paths::kSourceDir)
#define VXL_BINARY_DIR (::vxl::test_paths::kBinaryDir)
