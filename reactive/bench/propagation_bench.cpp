// The usual reactivity shapes. One benchmark iteration is one propagation: the write (or the
// batch of writes) at the head plus the drain that runs the effects below it. The peer script in
// peers/ runs the same shapes on JavaScript libraries and prints the ratios.
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/memo.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <array>
#include <vector>

using namespace zub::reactive;

namespace {

// ZUB_BENCH_ITERATIONS=n runs every benchmark for exactly n iterations, so that instruction
// counts (valgrind --tool=callgrind) of two runs can be compared per iteration.
void fixed_iterations(benchmark::internal::Benchmark* bench)
{
    if (const char* count = std::getenv("ZUB_BENCH_ITERATIONS"))
        bench->Iterations(std::strtoll(count, nullptr, 10));
}

// A child scope that is current for the benchmark's setup and disposed at the end.
class BenchScope {
public:
    BenchScope()
        : m_key(Scope::new_child_of(root_scope()))
    {
        restore_owner(m_key);
    }
    ~BenchScope()
    {
        restore_owner(root_scope());
        Scope::dispose(m_key);
    }

private:
    ScopeKey m_key;
};

template <class F> void effect(F f) { Effect::create_in_phase(std::move(f), 1); }

void deep_propagation(benchmark::State& state)
{
    BenchScope scope;
    auto head = Signal<int>::create(0);
    Memo<int> current = Memo<int>::create([head] { return head.get(); });
    for (int i = 0; i < 50; ++i) {
        Memo<int> previous = current;
        current = Memo<int>::create([previous] { return previous.get() + 1; });
    }
    int calls = 0;
    effect([current, &calls] {
        benchmark::DoNotOptimize(current.get());
        ++calls;
    });
    int i = 0;
    for (auto _ : state) {
        head.set(++i);
        drain_effects();
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(deep_propagation)->Name("deep_propagation")->Apply(fixed_iterations);

void broad_propagation(benchmark::State& state)
{
    BenchScope scope;
    auto head = Signal<int>::create(0);
    int calls = 0;
    for (int i = 0; i < 1000; ++i) {
        auto current = Memo<int>::create([head, i] { return head.get() + i; });
        auto current2 = Memo<int>::create([current] { return current.get() + 1; });
        effect([current2, &calls] {
            benchmark::DoNotOptimize(current2.get());
            ++calls;
        });
    }
    int i = 0;
    for (auto _ : state) {
        head.set(++i);
        drain_effects();
    }
}
BENCHMARK(broad_propagation)->Name("broad_propagation")->Apply(fixed_iterations);

void diamond(benchmark::State& state)
{
    BenchScope scope;
    auto head = Signal<int>::create(0);
    std::vector<Memo<int>> sides;
    for (int i = 0; i < 5; ++i)
        sides.push_back(Memo<int>::create([head] { return head.get() + 1; }));
    auto sum = Memo<int>::create([sides] {
        int total = 0;
        for (const auto& side : sides)
            total += side.get();
        return total;
    });
    effect([sum] { benchmark::DoNotOptimize(sum.get()); });
    int i = 0;
    for (auto _ : state) {
        head.set(++i);
        drain_effects();
    }
}
BENCHMARK(diamond)->Name("diamond")->Apply(fixed_iterations);

void triangle(benchmark::State& state)
{
    BenchScope scope;
    auto head = Signal<int>::create(0);
    std::vector<Memo<int>> list;
    Memo<int> current = Memo<int>::create([head] { return head.get(); });
    list.push_back(current);
    for (int i = 1; i < 10; ++i) {
        Memo<int> previous = current;
        current = Memo<int>::create([previous] { return previous.get() + 1; });
        list.push_back(current);
    }
    auto sum = Memo<int>::create([list] {
        int total = 0;
        for (const auto& item : list)
            total += item.get();
        return total;
    });
    effect([sum] { benchmark::DoNotOptimize(sum.get()); });
    int i = 0;
    for (auto _ : state) {
        head.set(++i);
        drain_effects();
    }
}
BENCHMARK(triangle)->Name("triangle")->Apply(fixed_iterations);

void mux(benchmark::State& state)
{
    BenchScope scope;
    std::vector<Signal<int>> heads;
    for (int i = 0; i < 100; ++i)
        heads.push_back(Signal<int>::create(i));
    auto muxed = Memo<std::vector<int>>::create([heads] {
        std::vector<int> values;
        values.reserve(heads.size());
        for (const auto& head : heads)
            values.push_back(head.get());
        return values;
    });
    for (size_t i = 0; i < heads.size(); ++i) {
        auto split = Memo<int>::create(
            [muxed, i] { return muxed.with([i](const std::vector<int>& v) { return v[i]; }); });
        auto plus = Memo<int>::create([split] { return split.get() + 1; });
        effect([plus] { benchmark::DoNotOptimize(plus.get()); });
    }
    int i = 0;
    for (auto _ : state) {
        ++i;
        heads[size_t(i % 100)].set(i);
        drain_effects();
    }
}
BENCHMARK(mux)->Name("mux")->Apply(fixed_iterations);

void repeated_observers(benchmark::State& state)
{
    BenchScope scope;
    auto head = Signal<int>::create(0);
    auto current = Memo<int>::create([head] {
        int total = 0;
        for (int i = 0; i < 30; ++i)
            total += head.get();
        return total;
    });
    effect([current] { benchmark::DoNotOptimize(current.get()); });
    int i = 0;
    for (auto _ : state) {
        head.set(++i);
        drain_effects();
    }
}
BENCHMARK(repeated_observers)->Name("repeated_observers")->Apply(fixed_iterations);

void unstable(benchmark::State& state)
{
    BenchScope scope;
    auto head = Signal<int>::create(0);
    auto doubled = Memo<int>::create([head] { return head.get() * 2; });
    auto inverse = Memo<int>::create([head] { return -head.get(); });
    auto current = Memo<int>::create([head, doubled, inverse] {
        int total = 0;
        for (int i = 0; i < 20; ++i)
            total += head.get() % 2 ? doubled.get() : inverse.get();
        return total;
    });
    effect([current] { benchmark::DoNotOptimize(current.get()); });
    int i = 0;
    for (auto _ : state) {
        head.set(++i);
        drain_effects();
    }
}
BENCHMARK(unstable)->Name("unstable")->Apply(fixed_iterations);

int busy()
{
    int a = 0;
    for (int i = 0; i < 100; ++i) {
        a++;
        benchmark::DoNotOptimize(a);
    }
    return a;
}

void avoidable_propagation(benchmark::State& state)
{
    BenchScope scope;
    auto head = Signal<int>::create(0);
    auto c1 = Memo<int>::create([head] { return head.get(); });
    auto c2 = Memo<int>::create([c1] {
        c1.get();
        return 0;
    });
    auto c3 = Memo<int>::create([c2] {
        busy();
        return c2.get() + 1;
    });
    auto c4 = Memo<int>::create([c3] { return c3.get() + 2; });
    auto c5 = Memo<int>::create([c4] { return c4.get() + 3; });
    effect([c5] {
        benchmark::DoNotOptimize(c5.get());
        busy();
    });
    int i = 0;
    for (auto _ : state) {
        head.set(++i);
        drain_effects();
    }
}
BENCHMARK(avoidable_propagation)->Name("avoidable_propagation")->Apply(fixed_iterations);

void cellx(benchmark::State& state)
{
    BenchScope scope;
    struct Layer {
        Signal<int> p1, p2, p3, p4;
    };
    auto s1 = Signal<int>::create(1), s2 = Signal<int>::create(2), s3 = Signal<int>::create(3),
         s4 = Signal<int>::create(4);
    std::array<Memo<int>, 4> layer {
        Memo<int>::create([s1] { return s1.get(); }),
        Memo<int>::create([s2] { return s2.get(); }),
        Memo<int>::create([s3] { return s3.get(); }),
        Memo<int>::create([s4] { return s4.get(); }),
    };
    for (int i = 0; i < 1000; ++i) {
        auto m = layer;
        layer = {
            Memo<int>::create([m] { return m[1].get(); }),
            Memo<int>::create([m] { return m[0].get() - m[2].get(); }),
            Memo<int>::create([m] { return m[1].get() + m[3].get(); }),
            Memo<int>::create([m] { return m[2].get(); }),
        };
        for (const auto& cell : layer)
            effect([cell] { benchmark::DoNotOptimize(cell.get()); });
    }
    int flip = 0;
    for (auto _ : state) {
        flip ^= 1;
        batch([&] {
            s1.set(flip ? 4 : 1);
            s2.set(flip ? 3 : 2);
            s3.set(flip ? 2 : 3);
            s4.set(flip ? 1 : 4);
        });
        for (const auto& cell : layer)
            benchmark::DoNotOptimize(cell.get());
    }
}
BENCHMARK(cellx)->Name("cellx_1000")->Apply(fixed_iterations);

// A batch of 100 writes, one to each of 100 signals: each signal has a memo and an effect below
// it, and one more effect reads the sum of all of them, so that it runs once per batch.
void batch_100_writes(benchmark::State& state)
{
    BenchScope scope;
    std::vector<Signal<int>> heads;
    for (int i = 0; i < 100; ++i) {
        auto head = Signal<int>::create(i);
        heads.push_back(head);
        auto plus = Memo<int>::create([head] { return head.get() + 1; });
        effect([plus] { benchmark::DoNotOptimize(plus.get()); });
    }
    auto sum = Memo<int>::create([heads] {
        int total = 0;
        for (const Signal<int>& head : heads)
            total += head.get();
        return total;
    });
    int calls = 0;
    effect([sum, &calls] {
        benchmark::DoNotOptimize(sum.get());
        ++calls;
    });
    int i = 0;
    for (auto _ : state) {
        ++i;
        batch([&] {
            for (const Signal<int>& head : heads)
                head.set(i);
        });
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(batch_100_writes)->Name("batch_100_writes")->Apply(fixed_iterations);

}

BENCHMARK_MAIN();
