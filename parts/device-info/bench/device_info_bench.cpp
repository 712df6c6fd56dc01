#include <zub/device_info/device_info.hpp>

#include <benchmark/benchmark.h>

// One reading of this machine's system description and of its battery.
static void device_info_system(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zub::device_info::system());
}
BENCHMARK(device_info_system)->Unit(benchmark::kMicrosecond);

static void device_info_battery(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zub::device_info::battery());
}
BENCHMARK(device_info_battery)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
