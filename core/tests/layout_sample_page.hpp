#pragma once

// A page of about 2,000 nodes as the gallery builds them: a scrolling column holding cards of nested
// stacks, a 50 × 20 grid and rows of wrapped chips. Shared by the incremental-layout test and the
// layout benchmark.

#include "fake_layout_tree.hpp"

#include <zub/core/layout/grid_layout.hpp>
#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/layout/wrap_layout.hpp>

namespace zub::core::testing {

struct SamplePage {
    NodeId root;
    NodeId content;
    // A text leaf in the middle card, to change, and that card.
    NodeId leaf;
    NodeId card;
    NodeId grid;
    NodeId first_wrap;
};

// Text that wraps: 7 units per character, lines of the given height.
inline std::function<Size(SizeProposal)> sample_text_size(double chars, double line_height)
{
    return [chars, line_height](SizeProposal p) {
        double ideal = chars * 7.0;
        double w = p.width ? std::min(*p.width, ideal) : ideal;
        double lines = w > 0 ? std::ceil(ideal / w) : 1;
        return Size { w, line_height * lines };
    };
}

inline NodeId sample_text(FakeLayoutTree& tree, NodeId parent, double chars)
{
    return tree.leaf(parent, sample_text_size(chars, 17.0), {},
        [](double, double) { return std::optional<double>(13.0); });
}

inline SamplePage build_sample_page(FakeLayoutTree& tree)
{
    using A = StackAxis;
    SamplePage page {};
    page.root = tree.add(std::make_shared<ScrollLayout>(Insets { 12, 16, 12, 16 }, ScrollAxis::Vertical));
    page.content = tree.add(
        std::make_shared<StackLayout>(StackLayout::Config { 8, CrossAlignment::Start, A::Vertical }), {},
        page.root);

    LayoutTraits spacer;
    spacer.is_spacer = true;
    auto cards = tree.add(
        std::make_shared<StackLayout>(StackLayout::Config { 6, CrossAlignment::Start, A::Vertical }), {},
        page.content);
    for (int card = 0; card < 28; ++card) {
        auto inset = tree.add(std::make_shared<InsetLayout>(Insets { 8, 12, 8, 12 }), {}, cards);
        auto row = tree.add(
            std::make_shared<StackLayout>(StackLayout::Config { 4, CrossAlignment::Baseline, A::Horizontal }),
            {}, inset);
        auto texts = tree.add(
            std::make_shared<StackLayout>(StackLayout::Config { 2, CrossAlignment::Start, A::Vertical }), {},
            row);
        for (int line = 0; line < 3; ++line) {
            NodeId text = sample_text(tree, texts, 10 + (card * 7 + line * 3) % 23);
            if (card == 14 && line == 1) {
                page.leaf = text;
                page.card = inset;
            }
        }
        tree.fixed(row, 0, 0, spacer);
        auto buttons = tree.add(
            std::make_shared<StackLayout>(StackLayout::Config { 4, CrossAlignment::Centre, A::Horizontal }),
            {}, row);
        for (int b = 0; b < 4; ++b)
            tree.fixed(buttons, 28, 28);
    }

    page.grid = tree.add(std::make_shared<GridLayout>(GridLayout::Config { 4, 6, 3 }), {}, page.content);
    LayoutTraits grid_row;
    grid_row.is_grid_row = true;
    for (int r = 0; r < 50; ++r) {
        auto row = tree.add(std::make_shared<RootLayout>(), grid_row, page.grid);
        for (int c = 0; c < 20; ++c)
            sample_text(tree, row, 2 + (r + c) % 5);
    }

    LayoutTraits chip;
    chip.expand_width = true;
    for (int w = 0; w < 10; ++w) {
        auto wrap = tree.add(
            std::make_shared<WrapLayout>(WrapLayout::Config { 6, 6, 1, WrapMode::Wrap }), {}, page.content);
        if (w == 0)
            page.first_wrap = wrap;
        for (int c = 0; c < 60; ++c) {
            if (c % 7 == 0)
                tree.flexible(wrap, 40 + (c % 5) * 9, 24, chip);
            else
                tree.fixed(wrap, 40 + (c * 13 + w) % 50, 24);
        }
    }
    return page;
}

// Gives the leaf new text metrics and marks it (and its ancestors) for layout.
inline void change_sample_leaf(FakeLayoutTree& tree, NodeId leaf, double chars, double line_height)
{
    tree.node(leaf).native = sample_text_size(chars, line_height);
    tree.mark_needs_layout(leaf);
}

}
