// Making and dropping nodes: what a page build and every list row pay. One benchmark iteration
// creates the nodes of a shape and disposes them again. The memory shapes count the heap that
// 100,000 live nodes take (mallinfo2, on a fresh thread so that its runtime starts empty) and
// report it per node; the peer script in peers/ runs the same shapes on JavaScript libraries.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <malloc.h>

#include <thread>

using namespace zub::reactive;

namespace {

// ZUB_BENCH_ITERATIONS=n runs every benchmark for exactly n iterations, so that instruction
// counts (valgrind --tool=callgrind) of two runs can be compared per iteration.
void fixed_iterations(benchmark::internal::Benchmark* bench)
{
    if (const char* count = std::getenv("ZUB_BENCH_ITERATIONS"))
        bench->Iterations(std::strtoll(count, nullptr, 10));
}

template <class F> void effect(F f) { Effect::create_in_phase(std::move(f), 1); }

// Runs `build` with a new child scope of the root current, then disposes the scope.
template <class F> void in_disposed_scope(F&& build)
{
    ScopeKey scope = Scope::new_child_of(root_scope());
    restore_owner(scope);
    build();
    restore_owner(root_scope());
    Scope::dispose(scope);
}

void create_signals(benchmark::State& state)
{
    for (auto _ : state) {
        in_disposed_scope([] {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(Signal<int>::create(i));
        });
    }
}
BENCHMARK(create_signals)->Name("create_1000_signals")->Apply(fixed_iterations);

// Each pair is a memo reading one shared head signal and an effect reading the memo.
void make_pair(const Signal<int>& head, int i)
{
    auto memo = Memo<int>::create([head, i] { return head.get() + i; });
    effect([memo] { benchmark::DoNotOptimize(memo.get()); });
}

void create_memo_effect_pairs(benchmark::State& state)
{
    auto head = Signal<int>::create(0);
    for (auto _ : state) {
        in_disposed_scope([&] {
            for (int i = 0; i < 1000; ++i)
                make_pair(head, i);
        });
    }
}
BENCHMARK(create_memo_effect_pairs)->Name("create_1000_memo_effect_pairs")->Apply(fixed_iterations);

// A scope holding 100 signals, 100 memos (each reading one signal) and 100 effects (each reading
// one memo), disposed as a unit: one list row.
void scope_of_100_each(benchmark::State& state)
{
    for (auto _ : state) {
        in_disposed_scope([] {
            for (int i = 0; i < 100; ++i) {
                auto signal = Signal<int>::create(i);
                auto memo = Memo<int>::create([signal] { return signal.get() + 1; });
                effect([memo] { benchmark::DoNotOptimize(memo.get()); });
            }
        });
    }
}
BENCHMARK(scope_of_100_each)->Name("scope_of_100_each")->Apply(fixed_iterations);

size_t heap_in_use()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap bytes per node of `count` live nodes made by `make`, counted on a fresh thread (a new
// runtime: nothing is left over from earlier shapes) and released afterwards.
template <class Setup, class Make> double bytes_per_node(int count, Setup setup, Make make)
{
    double result = 0;
    std::thread measure([&] {
        ScopeKey scope = Scope::new_child_of(root_scope());
        restore_owner(scope);
        auto context = setup();
        size_t before = heap_in_use();
        for (int i = 0; i < count; ++i)
            make(context, i);
        size_t after = heap_in_use();
        result = double(after - before) / count;
        restore_owner(root_scope());
        Scope::dispose(scope);
    });
    measure.join();
    return result;
}

constexpr int MEMORY_NODES = 100000;

void memory_signals(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state) {
        bytes = bytes_per_node(
            MEMORY_NODES, [] { return 0; },
            [](int, int i) { benchmark::DoNotOptimize(Signal<int>::create(i)); });
    }
    state.counters["bytes_per_node"] = bytes;
}
BENCHMARK(memory_signals)->Name("memory_100000_signals")->Iterations(1);

void memory_pairs(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state) {
        bytes = bytes_per_node(
            MEMORY_NODES, [] { return Signal<int>::create(0); },
            [](const Signal<int>& head, int i) { make_pair(head, i); });
    }
    state.counters["bytes_per_node"] = bytes;
}
BENCHMARK(memory_pairs)->Name("memory_100000_memo_effect_pairs")->Iterations(1);

}

int main(int argc, char** argv)
{
    // One arena for every thread, so that mallinfo2 (which reports the main arena) sees the
    // measuring threads' allocations.
    mallopt(M_ARENA_MAX, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
