// The preferences file is re-read for every operation and rewritten for every change; these
// measure what that costs for a file of the size the application keeps (about a hundred entries).

#include <zub/preferences/file.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using zub::preferences::PreferenceFile;

class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zub-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
        ::setenv("ZUB_PREFS_DIR", m_path.c_str(), 1);
        ::setenv("ZUB_APP_ID", "bench.app", 1);
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_path;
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
