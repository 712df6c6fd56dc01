// 100,000 readings through the sensor hub, its dispatcher thread "zub-sensors" and the device
// page's forwarder into the live card's sample signal on the UI thread ("hub_us"), against the
// same jobs, writing the same samples into the same signal, posted straight through the main
// poster ("direct_us"). The two sides take turns in runs of 1,000 readings, so that on a shared
// machine both meet the same load; "ratio" is the direct time over the hub's.
// Argument 1: lockstep, every reading waits until the UI thread has run the job of the one before,
// so that every reading is delivered. Argument 0: the source stores as fast as it can and the hub
// passes on the newest reading once a delivery ends ("deliveries" counts the calls).
// Also the time of one network_status call and of one device information reading (the system and
// the battery) on this machine's own files.

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <future>
#include <optional>

#include <vitrello/pages/live_sensors.hpp>
#include <vitrello/pages/sensor_forwarder.hpp>
#include <zub/device_info/device_info.hpp>
#include <zub/network_status/network_status.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/sensors/sensors.hpp>
#include <zub/testing/job_thread.hpp>

namespace {

using vitrello::pages::system::SensorForwarder;
using vitrello::pages::system::SensorSample;
using zub::reactive::NodeKey;
using zub::testing::JobThread;
using SampleSignal = zub::reactive::Signal<std::optional<SensorSample>>;

constexpr uint64_t READINGS = 100000;
constexpr uint64_t RUN = 1000;
constexpr uint64_t GENERATION = 1;

zub::sensors::Reading reading_of(uint64_t i)
{
    const double value = double(i);
    return { std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(-value),
        std::bit_cast<uint64_t>(value / 2) };
}

void wait_for_jobs(const JobThread& ui, uint64_t count)
{
    while (ui.jobs_run() < count)
        std::this_thread::yield();
}

// The sample signal, made on the UI thread (whose runtime owns it).
NodeKey sample_signal()
{
    std::promise<NodeKey> made;
    auto key = made.get_future();
    zub::reactive::post_to_main(
        [&made] { made.set_value(SampleSignal::create(std::optional<SensorSample>()).key()); });
    return key.get();
}

double direct_run(JobThread& ui, NodeKey target, uint64_t first, bool lockstep)
{
    const uint64_t base = ui.jobs_run();
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < RUN; ++i) {
        SensorSample sample { GENERATION, vitrello::pages::system::axes_of(reading_of(first + i)) };
        zub::reactive::post_to_main(
            [target, sample] { SampleSignal(target, std::source_location::current()).set_posted(sample); });
        if (lockstep)
            wait_for_jobs(ui, base + i + 1);
    }
    wait_for_jobs(ui, base + RUN);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the source's side sees of the deliveries: how many there were and the last reading's number.
struct Deliveries {
    std::atomic<uint64_t> calls { 0 };
    std::atomic<uint64_t> last { 0 };
};

double hub_run(JobThread& ui, zub::sensors::SensorHub& hub, Deliveries& seen, uint64_t first, bool lockstep)
{
    const size_t slot = zub::sensors::slot_index(0, 0);
    const uint64_t base = ui.jobs_run();
    const uint64_t calls_before = seen.calls.load();
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < RUN; ++i) {
        hub.store_reading(slot, reading_of(first + i));
        if (lockstep)
            wait_for_jobs(ui, base + i + 1);
    }
    const uint64_t last = first + RUN - 1;
    while (seen.last.load(std::memory_order_acquire) != last)
        std::this_thread::yield();
    wait_for_jobs(ui, base + (seen.calls.load() - calls_before));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void sensor_readings_through_the_forwarder_vs_direct_posts(benchmark::State& state)
{
    const bool lockstep = state.range(0) != 0;
    JobThread& ui = JobThread::as_main();
    const NodeKey target = sample_signal();
    double direct = 0;
    double through_hub = 0;
    uint64_t delivered = 0;
    for (auto _ : state) {
        auto hub = zub::sensors::SensorHub::create();
        Deliveries seen;
        const SensorForwarder forward { target, GENERATION };
        auto stream
            = zub::sensors::subscribe(hub, 0, 0, [&seen, forward](const zub::sensors::Reading& reading) {
                  seen.calls.fetch_add(1, std::memory_order_relaxed);
                  forward(reading);
                  seen.last.store(uint64_t(std::bit_cast<double>(reading[0])), std::memory_order_release);
              });
        for (uint64_t first = 1; first <= READINGS; first += RUN) {
            direct += direct_run(ui, target, first, lockstep);
            through_hub += hub_run(ui, *hub, seen, first, lockstep);
        }
        delivered = seen.calls.load();
    }
    const double runs = double(state.iterations());
    state.counters["direct_us"] = direct / runs * 1e6;
    state.counters["hub_us"] = through_hub / runs * 1e6;
    state.counters["ratio"] = direct / through_hub;
    state.counters["deliveries"] = double(delivered);
}

void network_status_call(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zub::network_status::network_status());
}

void device_info_call(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(zub::device_info::system());
        benchmark::DoNotOptimize(zub::device_info::battery());
    }
}

}

BENCHMARK(sensor_readings_through_the_forwarder_vs_direct_posts)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(network_status_call)->Unit(benchmark::kMicrosecond);
BENCHMARK(device_info_call)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
