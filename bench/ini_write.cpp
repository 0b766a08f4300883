// links: platform
// New keys written one by one into one section of an INI document (a result
// file's star list) against a bare baseline: the same lines appended to a
// string with a hash set of the names. Writing n keys should grow like n.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/rtl/ini_file.h"

namespace {

std::vector<std::string> Names(std::size_t n)
{
    std::vector<std::string> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) v.push_back("STAR" + std::to_string(i * 7919 % 1000003));
    return v;
}

void BM_IniNewKeys(benchmark::State& state)
{
    const auto names = Names(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto ini = vxl::rtl::TMemIniFile::FromText("[STARS]\n");
        for (const std::string& name : names) ini->WriteString("STARS", name, "Y|a|b|1|2|3|4|0|0|5|6|7");
        benchmark::DoNotOptimize(ini.get());
    }
    state.SetComplexityN(state.range(0));
}

void BM_BareLines(benchmark::State& state)
{
    const auto names = Names(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string text = "[STARS]\n";
        std::unordered_set<std::string> seen;
        for (const std::string& name : names)
            if (seen.insert(name).second) text += name + "=Y|a|b|1|2|3|4|0|0|5|6|7\n";
        benchmark::DoNotOptimize(text.data());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_IniNewKeys)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_BareLines)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
