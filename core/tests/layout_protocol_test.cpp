#include "fake_layout_tree.hpp"

#include <zub/core/layout_host_rules.hpp>
#include <zub/core/stack_layout.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace zub::core;
using zub::core::testing::FakeLayoutTree;

namespace {

TEST(LayoutProtocol, MeasureKeyTable)
{
    struct Case {
        const char* name;
        std::optional<double> axis;
        uint64_t key;
    } cases[] = {
        { "unspecified", std::nullopt, UINT64_MAX },
        { "12.34 rounds down", 12.34, 123 },
        { "12.33 shares its key", 12.33, 123 },
        { "12.36 rounds up", 12.36, 124 },
        { "half away from zero", 0.05, 1 },
        { "zero", 0.0, 0 },
        { "negative is 0", -5.0, 0 },
        { "NaN is 0", NAN, 0 },
        { "huge saturates", 1e300, UINT64_MAX },
        { "infinity saturates", INFINITY, UINT64_MAX },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(measure_key(c.axis), c.key);
    }
}

TEST(LayoutProtocol, MeasureCacheKeepsFourAnswersAndEmptiesOnTheFifth)
{
    MeasureCache cache;
    cache.store({ 12.34, std::nullopt }, { 1, 1 });
    EXPECT_EQ(cache.find({ 12.33, std::nullopt }), (Size { 1, 1 }));
    EXPECT_FALSE(cache.find({ 12.36, std::nullopt }));
    EXPECT_FALSE(cache.find({ 12.34, 0.0 })) << "an unspecified height differs from height 0";
    cache.store({ 20.0, std::nullopt }, { 2, 2 });
    cache.store({ 30.0, std::nullopt }, { 3, 3 });
    cache.store({ 40.0, std::nullopt }, { 4, 4 });
    EXPECT_EQ(cache.size(), 4u);
    cache.store({ 50.0, std::nullopt }, { 5, 5 });
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_FALSE(cache.find({ 12.34, std::nullopt }));
    EXPECT_EQ(cache.find({ 50.0, std::nullopt }), (Size { 5, 5 }));
}

TEST(LayoutProtocol, HostCacheAsksTheLayoutOncePerTenth)
{
    FakeLayoutTree tree;
    auto leaf = tree.flexible(0, 10, 10);
    tree.measure(leaf, { 100.04, std::nullopt });
    tree.measure(leaf, { 100.0, std::nullopt });
    EXPECT_EQ(tree.node(leaf).layout_measures, 1);
    tree.measure(leaf, { 100.06, std::nullopt });
    EXPECT_EQ(tree.node(leaf).layout_measures, 2);
    tree.mark_needs_layout(leaf);
    tree.measure(leaf, { 100.0, std::nullopt });
    EXPECT_EQ(tree.node(leaf).layout_measures, 3);
}

TEST(LayoutProtocol, RightToLeftMirrorsRects)
{
    EXPECT_EQ(mirrored_rect({ 10, 5, 30, 20 }, 200), (Rect { 160, 5, 30, 20 }));
    EXPECT_EQ(mirrored_rect({ 0, 0, 200, 1 }, 200), (Rect { 0, 0, 200, 1 }));

    FakeLayoutTree tree;
    tree.right_to_left = true;
    auto row = tree.add(std::make_shared<StackLayout>(StackLayout::Config { 0, CrossAlignment::Start, StackAxis::Horizontal }));
    auto pad = tree.fixed(row, 10, 5);
    auto child = tree.fixed(row, 30, 5);
    tree.layout_root(row, 200, 50);
    EXPECT_EQ(*tree.node(pad).local_rect, (Rect { 190, 0, 10, 5 }));
    EXPECT_EQ(*tree.node(child).local_rect, (Rect { 160, 0, 30, 5 }));
}

TEST(LayoutProtocol, RevealingTheTrailingEnd)
{
    struct Case {
        const char* name;
        bool rtl;
        double width, content;
        std::optional<double> previous;
        bool reveals;
    } cases[] = {
        { "first overflow", true, 100, 200, std::nullopt, true },
        { "grew past the width", true, 100, 200, 100.5, true },
        { "already overflowing", true, 100, 300, 200, false },
        { "within tolerance", true, 100, 100.5, std::nullopt, false },
        { "left to right never", false, 100, 200, std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reveals_trailing_end(c.rtl, c.width, c.content, c.previous), c.reveals);
    }
}

TEST(LayoutProtocol, BaselineKeyTruncates)
{
    EXPECT_EQ(baseline_key(12.9, 30.2), (BaselineKey { 12, 30 }));
    EXPECT_EQ(baseline_key(-3, NAN), (BaselineKey { 0, 0 }));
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
        Size measure_child(LayoutNode, SizeProposal) override { return {}; }
        void place_child(LayoutNode, Rect) override { }
        void place_child_unmirrored(LayoutNode, Rect) override { }
        LayoutTraits child_traits(LayoutNode n) override { return tree.exists(n) ? tree.node(n).traits : LayoutTraits {}; }
        std::vector<LayoutNode> child_children(LayoutNode n) override
        {
            return tree.exists(n) ? tree.node(n).children : std::vector<LayoutNode> {};
        }
        Size measure_own_native(SizeProposal) override { return {}; }
        std::optional<double> child_baseline(LayoutNode, double, double) override { return std::nullopt; }
        void set_content_size(double, double) override { }
        double scrollbar_thickness(bool) override { return 0; }
        void report_overflow(double) override { }
    } host(tree);

    const auto& children = tree.node(root).children;
    EXPECT_EQ(flatten_children(host, children), (std::vector<LayoutNode> { a, b, c, d, e }));
    EXPECT_EQ(flatten_grid_cells(host, children), (std::vector<LayoutNode> { a, b, c, d, kept, e }));

    // A group that contains itself is walked once instead of forever.
    tree.node(g3).children.push_back(g1);
    EXPECT_EQ(flatten_children(host, children), (std::vector<LayoutNode> { a, b, c, d, e }));

    // A missing node counts as an ordinary child with default traits.
    std::vector<LayoutNode> with_missing { 999, a };
    EXPECT_EQ(flatten_children(host, with_missing), (std::vector<LayoutNode> { 999, a }));
}

TEST(LayoutProtocol, MissingChildrenAreHarmless)
{
    FakeLayoutTree tree;
    auto row = tree.add(std::make_shared<StackLayout>(StackLayout::Config { 5, CrossAlignment::Start, StackAxis::Horizontal }));
    auto a = tree.fixed(row, 10, 10);
    tree.node(row).children.push_back(4242);
    EXPECT_EQ(tree.measure(row, {}), (Size { 15, 10 }));
    tree.layout_root(row, 100, 10);
    EXPECT_EQ(*tree.node(a).local_rect, (Rect { 0, 0, 10, 10 }));
}

}
