// The same kind of 2,000-node page laid out by the node tree itself with the headless toolkit, so the
// figure includes the tree's measure cache, frame bookkeeping and native frame updates: from cold
// (every measurement invalidated) and after one label changes size.

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/layout/grid_layout.hpp>
#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/layout/wrap_layout.hpp>
#include <zub/core/tree/native_tree.hpp>

#include <benchmark/benchmark.h>

using namespace zub::core;

namespace {

struct TreePage {
    std::unique_ptr<NativeTree> tree;
    HeadlessToolkit* toolkit { nullptr };
    NodeId leaf;
    size_t nodes { 0 };
};

NodeId add(TreePage& page, NodeId parent, LayoutRef layout, LayoutTraits traits = {})
{
    NewNode spec;
    spec.kind = "zub.layout";
    spec.layout = std::move(layout);
    spec.traits = traits;
    NodeId id = page.tree->create_node(std::move(spec));
    page.tree->append_child(parent, id);
    ++page.nodes;
    return id;
}

NodeId label(TreePage& page, NodeId parent, Size natural, LayoutTraits traits = {})
{
    NewNode spec;
    spec.kind = "zub.label";
    spec.create_native = true;
    spec.layout = std::make_shared<NativeSizeLayout>();
    spec.traits = traits;
    NodeId id = page.tree->create_node(std::move(spec));
    HeadlessToolkit::widget(page.tree->node(id)->native_view).natural = natural;
    HeadlessToolkit::widget(page.tree->node(id)->native_view).baseline = natural.height * 0.75;
    page.tree->append_child(parent, id);
    ++page.nodes;
    return id;
}

TreePage build_page()
{
    TreePage page;
    page.tree = make_headless_tree(1000, 700);
    page.toolkit = &headless_toolkit(*page.tree);
    using A = StackAxis;
    NodeId root = page.tree->root();
    NodeId scroll
        = add(page, root, std::make_shared<ScrollLayout>(Insets { 12, 16, 12, 16 }, ScrollAxis::Vertical));
    NodeId content = add(page, scroll,
        std::make_shared<StackLayout>(StackLayout::Config { 8, CrossAlignment::Start, A::Vertical }));
    LayoutTraits spacer;
    spacer.is_spacer = true;
    NodeId cards = add(page, content,
        std::make_shared<StackLayout>(StackLayout::Config { 6, CrossAlignment::Start, A::Vertical }));
    for (int card = 0; card < 28; ++card) {
        NodeId inset = add(page, cards, std::make_shared<InsetLayout>(Insets { 8, 12, 8, 12 }));
        NodeId row = add(page, inset,
            std::make_shared<StackLayout>(
                StackLayout::Config { 4, CrossAlignment::Baseline, A::Horizontal }));
        NodeId texts = add(page, row,
            std::make_shared<StackLayout>(StackLayout::Config { 2, CrossAlignment::Start, A::Vertical }));
        for (int line = 0; line < 3; ++line) {
            NodeId text = label(page, texts, { 7.0 * (10 + (card * 7 + line * 3) % 23), 17 });
            if (card == 14 && line == 1)
                page.leaf = text;
        }
        add(page, row, std::make_shared<RootLayout>(), spacer);
        NodeId buttons = add(page, row,
            std::make_shared<StackLayout>(StackLayout::Config { 4, CrossAlignment::Centre, A::Horizontal }));
        for (int b = 0; b < 4; ++b)
            label(page, buttons, { 28, 28 });
    }
    NodeId grid = add(page, content, std::make_shared<GridLayout>(GridLayout::Config { 4, 6, 3 }));
    LayoutTraits grid_row;
    grid_row.is_grid_row = true;
    for (int r = 0; r < 50; ++r) {
        NodeId row = add(page, grid, std::make_shared<RootLayout>(), grid_row);
        for (int c = 0; c < 20; ++c)
            label(page, row, { 7.0 * (2 + (r + c) % 5), 17 });
    }
    LayoutTraits chip;
    chip.expand_width = true;
    for (int w = 0; w < 10; ++w) {
        NodeId wrap = add(
            page, content, std::make_shared<WrapLayout>(WrapLayout::Config { 6, 6, 1, WrapMode::Wrap }));
        for (int c = 0; c < 60; ++c)
            label(page, wrap, { 40.0 + (c * 13 + w) % 50, 24 }, c % 7 == 0 ? chip : LayoutTraits {});
    }
    return page;
}

void BM_TreeLayoutPageCold(benchmark::State& state)
{
    TreePage page = build_page();
    size_t measures = 0;
    for (auto _ : state) {
        page.tree->invalidate_all_layout();
        page.tree->request_layout();
        page.toolkit->clear_calls();
        page.tree->flush_layout();
        measures = page.toolkit->count("native_measure");
    }
    state.counters["nodes"] = static_cast<double>(page.nodes);
    state.counters["native_measures_per_pass"] = static_cast<double>(measures);
}
BENCHMARK(BM_TreeLayoutPageCold)->Unit(benchmark::kMicrosecond);

void BM_TreeLayoutPageAfterOneLeafChange(benchmark::State& state)
{
    TreePage page = build_page();
    page.tree->request_layout();
    page.tree->flush_layout();
    size_t measures = 0;
    bool wide = false;
    HeadlessWidget& leaf = HeadlessToolkit::widget(page.tree->node(page.leaf)->native_view);
    for (auto _ : state) {
        wide = !wide;
        leaf.natural = { wide ? 140.0 : 91.0, wide ? 24.0 : 17.0 };
        page.tree->invalidate_layout(page.leaf);
        page.toolkit->clear_calls();
        page.tree->flush_layout();
        measures = page.toolkit->count("native_measure");
    }
    state.counters["nodes"] = static_cast<double>(page.nodes);
    state.counters["native_measures_per_pass"] = static_cast<double>(measures);
}
BENCHMARK(BM_TreeLayoutPageAfterOneLeafChange)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
