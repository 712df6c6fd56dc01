// diff_entry_keys on shuffled key sequences: 1 %, 10 % and 100 % of the keys displaced, at 10,000
// and 100,000 keys, so that the growth from one size to the other shows. Shuffles past the
// incremental limit answer a reload; the cost of finding that out is what is measured there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

#include <zub/core/lists/list_ops.hpp>

namespace {

std::vector<uint64_t> shuffled(const std::vector<uint64_t>& keys, int64_t percent)
{
    std::mt19937_64 random(42);
    std::vector<uint64_t> out = keys;
    size_t displaced = keys.size() * size_t(percent) / 100;
    if (percent == 100) {
        std::shuffle(out.begin(), out.end(), random);
        return out;
    }
    for (size_t i = 0; i < displaced / 2; ++i)
        std::swap(out[random() % out.size()], out[random() % out.size()]);
    return out;
}

void diff_shuffled(benchmark::State& state)
{
    std::vector<uint64_t> old_keys(size_t(state.range(0)));
    std::iota(old_keys.begin(), old_keys.end(), 1);
    std::vector<uint64_t> new_keys = shuffled(old_keys, state.range(1));
    bool incremental = false;
    for (auto _ : state) {
        auto ops = zub::core::diff_entry_keys(old_keys, new_keys);
        incremental = ops.has_value();
        benchmark::DoNotOptimize(ops);
    }
    state.counters["incremental"] = incremental ? 1 : 0;
    state.SetComplexityN(state.range(0));
}

void diff_appended(benchmark::State& state)
{
    std::vector<uint64_t> old_keys(size_t(state.range(0)));
    std::iota(old_keys.begin(), old_keys.end(), 1);
    std::vector<uint64_t> new_keys = old_keys;
    for (uint64_t i = 0; i < 100; ++i)
        new_keys.push_back(old_keys.size() + 1 + i);
    for (auto _ : state)
        benchmark::DoNotOptimize(zub::core::diff_entry_keys(old_keys, new_keys));
}

}

BENCHMARK(diff_shuffled)->ArgsProduct({ { 10000, 100000 }, { 1, 10, 100 } })->Unit(benchmark::kMicrosecond);
BENCHMARK(diff_appended)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
