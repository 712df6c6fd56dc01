// The preferences file is re-read for every operation and rewritten for every change; these
// measure what that costs for a file of the size the application keeps (about a hundred entries).

#include <zub/preferences/file.hpp>

#include <benchmark/benchmark.h>

#include <zub/testing/support.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using zub::preferences::PreferenceFile;

// A private preferences folder, and an application id of the benchmark's own.
struct PrivateFolder {
    zub::testing::TempDir dir;
    zub::testing::ScopedEnv prefs { "ZUB_PREFS_DIR", dir.path().string() };
    zub::testing::ScopedEnv app { "ZUB_APP_ID", "bench.app" };
};

PreferenceFile hundred_entries()
{
    PreferenceFile file;
    for (int i = 0; i < 100; ++i)
        file.entries["vitrello.bench.key" + std::to_string(i)]
            = "value = " + std::to_string(i) + "\nwith a line break";
    return file;
}

void BM_Get(benchmark::State& state)
{
    PrivateFolder folder;
    PreferenceFile::save(hundred_entries());
    for (auto _ : state)
        benchmark::DoNotOptimize(PreferenceFile::get("vitrello.bench.key50"));
}
BENCHMARK(BM_Get);

void BM_Set(benchmark::State& state)
{
    PrivateFolder folder;
    PreferenceFile::save(hundred_entries());
    uint64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PreferenceFile::set("vitrello.bench.key50", std::to_string(n++)));
}
BENCHMARK(BM_Set);

void BM_ParseAndSerialize(benchmark::State& state)
{
    const std::string text = hundred_entries().serialize();
    for (auto _ : state)
        benchmark::DoNotOptimize(PreferenceFile::parse(text).serialize());
}
BENCHMARK(BM_ParseAndSerialize);

}

BENCHMARK_MAIN();
