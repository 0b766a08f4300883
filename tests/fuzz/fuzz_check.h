#pragma once
// The one way a fuzz target reports a broken property: a line naming the
// target and the property, then abort, which libFuzzer and the corpus
// replay both take as a failure.
#include <cstdio>
#include <cstdlib>

namespace vxl::fuzz {

inline void Check(bool ok, const char* target, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

}  // namespace vxl::fuzz
