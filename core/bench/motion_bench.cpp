// Animated values stepped frame by frame on the headless backend: 10,000 concurrent tweens and
// 1,000 springs, each a choreography run with its own frame callback on one window, driven by the
// headless toolkit's ticks through the tree's frame host. Reports the time per value per frame.

#include <benchmark/benchmark.h>

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/motion/motion.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>

using namespace zub::core;

namespace {

struct Scene {
    HeadlessToolkit* toolkit { nullptr };
    std::vector<Animated<double>> values;
    std::vector<AnimationHandleRef> runs;

    Scene(int tweens, int springs)
    {
        auto tree = make_headless_tree(800, 600);
        toolkit = &headless_toolkit(*tree);
        install_tree(std::move(tree));
        install_frame_host(tree_frame_host());
        for (int i = 0; i < tweens; ++i) {
            auto a = Animated<double>::create(0.0);
            values.push_back(a);
            // Long enough never to finish while the benchmark runs.
            runs.push_back(run(MotionNode::step(
                std::make_shared<TweenStep<double>>(Easing::bezier(0.42, 0, 0.58, 1), a, 1000.0 + i, 1e9))));
        }
        for (int i = 0; i < springs; ++i) {
            auto a = Animated<double>::create(0.0);
            values.push_back(a);
            // Undamped: it oscillates and never comes to rest.
            runs.push_back(run(MotionNode::spring(a, 100.0 + i, SpringParams { 40, 0, 1 })));
        }
        toolkit->tick(); // the first frame of every run has dt 0
    }
    ~Scene()
    {
        for (auto& r : runs)
            r->cancel();
        runs.clear();
        install_tree(nullptr);
    }
};

void report(benchmark::State& state, size_t values)
{
    state.counters["values"] = double(values);
    state.counters["per_value_per_frame"] = benchmark::Counter(
        double(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TenThousandTweensAndOneThousandSprings(benchmark::State& state)
{
    Scene scene(10000, 1000);
    for (auto _ : state)
        scene.toolkit->tick();
    report(state, scene.values.size());
}
BENCHMARK(BM_TenThousandTweensAndOneThousandSprings)->Unit(benchmark::kMillisecond);

void BM_TenThousandTweens(benchmark::State& state)
{
    Scene scene(10000, 0);
    for (auto _ : state)
        scene.toolkit->tick();
    report(state, scene.values.size());
}
BENCHMARK(BM_TenThousandTweens)->Unit(benchmark::kMillisecond);

void BM_OneThousandSprings(benchmark::State& state)
{
    Scene scene(0, 1000);
    for (auto _ : state)
        scene.toolkit->tick();
    report(state, scene.values.size());
}
BENCHMARK(BM_OneThousandSprings)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
