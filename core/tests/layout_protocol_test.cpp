#include "fake_layout_tree.hpp"

#include <zub/core/layout/stack_layout.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace zub::core;
using zub::core::testing::FakeLayoutTree;

namespace {

TEST(LayoutProtocol, RightToLeftMirrorsRects)
{
    FakeLayoutTree tree;
    tree.right_to_left = true;
    auto row = tree.add(std::make_shared<StackLayout>(
        StackLayout::Config { 0, CrossAlignment::Start, StackAxis::Horizontal }));
    auto pad = tree.fixed(row, 10, 5);
    auto child = tree.fixed(row, 30, 5);
    tree.layout_root(row, 200, 50);
    EXPECT_EQ(*tree.node(pad).local_rect, (Rect { 190, 0, 10, 5 }));
    EXPECT_EQ(*tree.node(child).local_rect, (Rect { 160, 0, 30, 5 }));
}

TEST(LayoutProtocol, CountsFromLengths)
{
    EXPECT_EQ(count_from_length(3.99), 3u);
    EXPECT_EQ(count_from_length(-1), 0u);
    EXPECT_EQ(count_from_length(NAN), 0u);
    EXPECT_EQ(count_from_length(1e30), UINT64_MAX);
}

TEST(LayoutProtocol, AlignmentFactors)
{
    double h[] = { 0, 0.5, 1, 0, 0.5, 1, 0, 0.5, 1 };
    double v[] = { 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1 };
    for (uint8_t i = 0; i < 9; ++i) {
        EXPECT_EQ(horizontal_factor(i), h[i]) << int(i);
        EXPECT_EQ(vertical_factor(i), v[i]) << int(i);
    }
    EXPECT_EQ(horizontal_factor(255), 0.0);
}

TEST(LayoutProtocol, NumericConventions)
{
    EXPECT_EQ(max_length(NAN, 3), 3);
    EXPECT_EQ(max_length(3, NAN), 3);
    EXPECT_EQ(free_space(-2), 0);
    EXPECT_EQ(free_space(NAN), 0);
    EXPECT_EQ(effective_weight(0), 1);
    EXPECT_EQ(effective_weight(-2), 1);
    EXPECT_EQ(effective_weight(NAN), 1);
    EXPECT_EQ(effective_weight(2.5), 2.5);
}

LayoutTraits transparent(bool keeps_empty = false)
{
    LayoutTraits t;
    t.is_transparent = true;
    t.keeps_empty_cell = keeps_empty;
    return t;
}

TEST(LayoutProtocol, FlatteningTransparentGroups)
{
    FakeLayoutTree tree;
    auto root = tree.add(std::make_shared<RootLayout>());
    auto a = tree.fixed(root, 1, 1);
    auto g1 = tree.add(std::make_shared<RootLayout>(), transparent(), root);
    auto b = tree.fixed(g1, 1, 1);
    auto g2 = tree.add(std::make_shared<RootLayout>(), transparent(), g1);
    auto g3 = tree.add(std::make_shared<RootLayout>(), transparent(), g2);
    auto c = tree.fixed(g3, 1, 1);
    auto d = tree.fixed(g2, 1, 1);
    auto empty = tree.add(std::make_shared<RootLayout>(), transparent(), root);
    auto kept = tree.add(std::make_shared<RootLayout>(), transparent(true), root);
    auto e = tree.fixed(root, 1, 1);
    (void)empty;

    struct Host final : LayoutHost {
        FakeLayoutTree& tree;
        explicit Host(FakeLayoutTree& t)
            : tree(t)
        {
        }
        Size measure_child(NodeId, const SizeProposal&) override { return {}; }
        void place_child(NodeId, const Rect&) override { }
        void place_child_unmirrored(NodeId, const Rect&) override { }
        LayoutTraits child_traits(NodeId n) override
        {
            return tree.exists(n) ? tree.node(n).traits : LayoutTraits {};
        }
        std::vector<NodeId> child_children(NodeId n) override
        {
            return tree.exists(n) ? tree.node(n).children : std::vector<NodeId> {};
        }
        Size measure_own_native(const SizeProposal&) override { return {}; }
        std::optional<double> child_baseline(NodeId, double, double) override { return std::nullopt; }
        void set_content_size(double, double) override { }
        double scrollbar_thickness(bool) override { return 0; }
        void report_overflow(double) override { }
    } host(tree);

    const auto& children = tree.node(root).children;
    EXPECT_EQ(flatten_children(host, children), (std::vector<NodeId> { a, b, c, d, e }));
    EXPECT_EQ(flatten_grid_cells(host, children), (std::vector<NodeId> { a, b, c, d, kept, e }));

    // A group that contains itself is walked once instead of forever.
    tree.node(g3).children.push_back(g1);
    EXPECT_EQ(flatten_children(host, children), (std::vector<NodeId> { a, b, c, d, e }));

    // A missing node counts as an ordinary child with default traits.
    std::vector<NodeId> with_missing { NodeId { 999, 1 }, a };
    EXPECT_EQ(flatten_children(host, with_missing), (std::vector<NodeId> { NodeId { 999, 1 }, a }));
}

TEST(LayoutProtocol, MissingChildrenAreHarmless)
{
    FakeLayoutTree tree;
    auto row = tree.add(std::make_shared<StackLayout>(
        StackLayout::Config { 5, CrossAlignment::Start, StackAxis::Horizontal }));
    auto a = tree.fixed(row, 10, 10);
    tree.node(row).children.push_back(NodeId { 4242, 1 });
    EXPECT_EQ(tree.measure(row, {}), (Size { 15, 10 }));
    tree.layout_root(row, 100, 10);
    EXPECT_EQ(*tree.node(a).local_rect, (Rect { 0, 0, 10, 10 }));
}

}
