#include <zub/network_status/network_status.hpp>

#include <benchmark/benchmark.h>

// One whole reading of this machine: the interface list, and the metered query when a link is up.
static void network_status_call(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zub::network_status::network_status());
}
BENCHMARK(network_status_call)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
