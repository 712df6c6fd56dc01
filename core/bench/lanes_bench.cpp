// A masonry page of 1,000 tiles of mixed heights laid out by the node tree with the headless
// toolkit: dealt into the shortest lane (balanced) and into the lanes in turn (round robin), from
// cold (every measurement invalidated) at a width of six lanes. The counters give the lane count
// and the height of the tallest lane, which balancing keeps down.

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/layout/lanes_layout.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/native_tree.hpp>

#include <benchmark/benchmark.h>

using namespace zub::core;

namespace {

constexpr int TILES = 1000;

struct LanesPage {
    std::unique_ptr<NativeTree> tree;
    NodeId lanes;
};

LanesPage build_page(bool balanced)
{
    LanesPage page;
    page.tree = make_headless_tree(1200, 800);
    LanesLayout::Config config;
    config.min_lane_width = 180;
    config.max_lanes = 8;
    config.lane_spacing = 12;
    config.item_spacing = 12;
    config.balanced = balanced;
    NewNode lanes;
    lanes.kind = "zub.container";
    lanes.layout = std::make_shared<LanesLayout>(config);
    lanes.traits.expand_width = true;
    page.lanes = page.tree->create_node(std::move(lanes));
    page.tree->append_child(page.tree->root(), page.lanes);
    for (int i = 0; i < TILES; ++i) {
        NewNode tile;
        tile.kind = "zub.label";
        tile.create_native = true;
        tile.layout = std::make_shared<NativeSizeLayout>();
        NodeId id = page.tree->create_node(std::move(tile));
        // Heights from 40 to 199 in an order with no short period, as photos and notes give.
        HeadlessToolkit::widget(page.tree->node(id)->native_view).natural
            = Size { 180, 40.0 + double((i * 37 + (i / 7) * 11) % 160) };
        page.tree->append_child(page.lanes, id);
    }
    return page;
}

void lay_out_lanes(benchmark::State& state, bool balanced)
{
    LanesPage page = build_page(balanced);
    for (auto _ : state) {
        page.tree->invalidate_all_layout();
        page.tree->request_layout();
        page.tree->flush_layout();
    }
    // The tiles of one row of lanes share a top edge at 0: their count is the lane count.
    const Node* lanes = page.tree->node(page.lanes);
    int lane_count = 0;
    for (NodeId tile : lanes->children)
        if (const Node* node = page.tree->node(tile); node->frame && node->frame->y == 0.0)
            ++lane_count;
    state.counters["tiles"] = TILES;
    state.counters["lanes"] = lane_count;
    state.counters["tallest_lane"] = lanes->frame ? lanes->frame->height : 0.0;
}

void BM_Lanes1000TilesBalanced(benchmark::State& state) { lay_out_lanes(state, true); }
void BM_Lanes1000TilesRoundRobin(benchmark::State& state) { lay_out_lanes(state, false); }

BENCHMARK(BM_Lanes1000TilesBalanced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lanes1000TilesRoundRobin)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
