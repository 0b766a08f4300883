// The one object that holds the paths of this checkout and build (given by
// the build as VXL_TEST_*_PATH); see test_paths.h.
#include "tests/support/test_paths.h"

namespace vxl::test_paths {

const char kFixturesDir[] = VXL_TEST_FIXTURES_PATH;
const char kSourceDir[] = VXL_TEST_SOURCE_PATH;
const char kBinaryDir[] = VXL_TEST_BINARY_PATH;

}  // namespace vxl::test_paths
