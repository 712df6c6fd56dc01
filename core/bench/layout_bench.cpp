// Layout of a 2,000-node page (cards of nested stacks, a 50 × 20 grid, rows of wrapped chips) through
// the built-in layouts, hosted by the test tree that caches measurements the way the node tree does:
// once from cold (every cache empty) and once after one text leaf changes size.

#include "../tests/layout_sample_page.hpp"

#include <benchmark/benchmark.h>

using namespace zub::core;
using namespace zub::core::testing;

namespace {

void BM_LayoutPageCold(benchmark::State& state)
{
    FakeLayoutTree tree;
    SamplePage page = build_sample_page(tree);
    int measures = 0;
    for (auto _ : state) {
        tree.invalidate_all();
        tree.reset_counters();
        tree.layout_root(page.root, 1000, 700);
        measures = tree.total_layout_measures();
        benchmark::DoNotOptimize(tree.node(page.grid).frame);
    }
    state.counters["nodes"] = static_cast<double>(tree.size());
    state.counters["measures_per_pass"] = measures;
}
BENCHMARK(BM_LayoutPageCold)->Unit(benchmark::kMicrosecond);

void BM_LayoutPageAfterOneLeafChange(benchmark::State& state)
{
    FakeLayoutTree tree;
    SamplePage page = build_sample_page(tree);
    tree.layout_root(page.root, 1000, 700);
    int measures = 0;
    bool tall = false;
    for (auto _ : state) {
        tall = !tall;
        change_sample_leaf(tree, page.leaf, 20, tall ? 24 : 17);
        tree.reset_counters();
        tree.layout_root(page.root, 1000, 700);
        measures = tree.total_layout_measures();
        benchmark::DoNotOptimize(tree.node(page.grid).frame);
    }
    state.counters["nodes"] = static_cast<double>(tree.size());
    state.counters["measures_per_pass"] = measures;
}
BENCHMARK(BM_LayoutPageAfterOneLeafChange)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
