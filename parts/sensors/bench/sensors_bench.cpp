#include <zub/sensors/sensors.hpp>

#include <benchmark/benchmark.h>
#include <zub/reactive/host.hpp>
#include <zub/testing/job_thread.hpp>

#include <atomic>
#include <chrono>

// 100,000 readings from a source through the hub, the dispatcher and a forwarder that posts each
// delivery to the UI thread, against the same number of jobs posted straight through the
// MainPoster. The "ratio" counter is the direct time over the hub's time (above 1: the hub is
// faster, because readings overtaken while a delivery runs are coalesced).
namespace {

constexpr uint64_t READINGS = 100000;

using zub::testing::JobThread;
using zub::testing::spin_until;

double direct_seconds(bool lockstep)
{
    std::atomic<uint64_t> seen { 0 };
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 1; i <= READINGS; ++i) {
        zub::reactive::post_to_main([&seen, i] { seen.store(i, std::memory_order_release); });
        if (lockstep)
            spin_until(seen, i);
    }
    spin_until(seen, READINGS);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double hub_seconds(bool lockstep, uint64_t& delivered)
{
    auto hub = zub::sensors::SensorHub::create();
    std::atomic<uint64_t> seen { 0 };
    std::atomic<uint64_t> calls { 0 };
    auto stream = zub::sensors::subscribe(hub, 0, 0, [&](const zub::sensors::Reading& reading) {
        ++calls;
        zub::reactive::post_to_main(
            [&seen, value = reading[0]] { seen.store(value, std::memory_order_release); });
    });
    const size_t slot = zub::sensors::slot_index(0, 0);
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 1; i <= READINGS; ++i) {
        hub->store_reading(slot, { i, i, i });
        if (lockstep)
            spin_until(seen, i);
    }
    spin_until(seen, READINGS);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    delivered = calls.load();
    return seconds;
}

// Argument 0: the source stores as fast as it can (the hub coalesces). Argument 1: lockstep, each
// reading (or job) waits until the UI thread has run the one before, so every reading is delivered.
void sensor_readings_vs_direct_posts(benchmark::State& state)
{
    const bool lockstep = state.range(0) != 0;
    JobThread::as_main();
    double direct = 0;
    double through_hub = 0;
    uint64_t delivered = 0;
    for (auto _ : state) {
        direct += direct_seconds(lockstep);
        through_hub += hub_seconds(lockstep, delivered);
    }
    const double runs = double(state.iterations());
    state.counters["direct_us"] = direct / runs * 1e6;
    state.counters["hub_us"] = through_hub / runs * 1e6;
    state.counters["ratio"] = direct / through_hub;
    state.counters["deliveries"] = double(delivered);
}

}

BENCHMARK(sensor_readings_vs_direct_posts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
