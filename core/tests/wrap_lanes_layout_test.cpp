#include "fake_layout_tree.hpp"

#include <zub/core/layout/lanes_layout.hpp>
#include <zub/core/layout/wrap_layout.hpp>

#include <gtest/gtest.h>

using namespace zub::core;
using zub::core::testing::FakeLayoutTree;

namespace {

LayoutRef wrap(
    double spacing, double line_spacing = 0, uint8_t line_alignment = 0, WrapMode mode = WrapMode::Wrap)
{
    return std::make_shared<WrapLayout>(WrapLayout::Config { spacing, line_spacing, line_alignment, mode });
}

LayoutTraits expanding(double weight = 1)
{
    LayoutTraits t;
    t.expand_width = true;
    t.weight = weight;
    return t;
}

Rect rect_of(FakeLayoutTree& tree, NodeId node)
{
    return tree.node(node).local_rect.value_or(Rect { -1, -1, -1, -1 });
}

struct LineCase {
    const char* name;
    double width;
    double spacing;
    std::vector<double> widths;
    std::vector<WrapLine> lines;
};

TEST(WrapLayout, LineBreaking)
{
    LineCase cases[] = {
        { "third child wraps", 100, 10, { 40, 40, 40 }, { { 0, 2, 10 }, { 2, 3, 10 } } },
        { "0.5 tolerance keeps one line", 90, 10, { 40, 40.4 }, { { 0, 2, 10 } } },
        { "just past the tolerance", 90, 10, { 40, 40.6 }, { { 0, 1, 10 }, { 1, 2, 10 } } },
        { "too wide child sits alone", 50, 10, { 20, 80, 20 }, { { 0, 1, 10 }, { 1, 2, 10 }, { 2, 3, 10 } } },
        { "no children", 50, 10, {}, {} },
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto w = tree.add(wrap(c.spacing));
        std::vector<NodeId> children;
        for (double width : c.widths)
            children.push_back(tree.fixed(w, width, 10));
        // A bare host for wrap_lines: measure through the tree by wrapping it in a one-off layout.
        struct Probe final : Layout {
            const LineCase& c;
            std::vector<WrapLine>* out;
            Probe(const LineCase& c, std::vector<WrapLine>* out)
                : c(c)
                , out(out)
            {
            }
            Size measure(LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal&) override
            {
                *out = wrap_lines(WrapMode::Wrap, host, children, c.spacing, c.width).lines;
                return {};
            }
            void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override { }
        };
        std::vector<WrapLine> lines;
        tree.node(w).layout = std::make_shared<Probe>(c, &lines);
        tree.measure(w, {});
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(WrapLayout, ExpandingChildrenGrowToFillTheirLine)
{
    FakeLayoutTree tree;
    auto w = tree.add(wrap(10, 5));
    auto grow = tree.flexible(w, 50, 10, expanding());
    auto plain = tree.fixed(w, 50, 10);
    auto next_line = tree.fixed(w, 190, 30);
    tree.layout_root(w, 200, 100);
    EXPECT_EQ(rect_of(tree, grow), (Rect { 0, 0, 140, 10 }));
    EXPECT_EQ(axes(tree.node(grow).native_proposals.back()), axes({ 140.0, std::nullopt }));
    EXPECT_EQ(rect_of(tree, plain), (Rect { 150, 0, 50, 10 }));
    EXPECT_EQ(rect_of(tree, next_line), (Rect { 0, 15, 190, 30 }));
    EXPECT_EQ(tree.measure(w, { 200.0, std::nullopt }), (Size { 200, 45 }));
}

TEST(WrapLayout, GrowthSharesByWeightAndSkipsSpacers)
{
    FakeLayoutTree tree;
    auto w = tree.add(wrap(0));
    auto one = tree.flexible(w, 10, 10, expanding(1));
    auto three = tree.flexible(w, 10, 10, expanding(3));
    LayoutTraits spacer = expanding(5);
    spacer.is_spacer = true;
    auto gap = tree.fixed(w, 0, 0, spacer);
    tree.layout_root(w, 100, 20);
    // Free width 80: 20 to weight 1, 60 to weight 3, nothing to the spacer.
    EXPECT_EQ(rect_of(tree, one).width, 30);
    EXPECT_EQ(rect_of(tree, three).width, 70);
    EXPECT_EQ(rect_of(tree, gap).width, 0);
}

TEST(WrapLayout, LineWithoutExpandingChildrenKeepsFreeSpaceAtTheEnd)
{
    FakeLayoutTree tree;
    auto w = tree.add(wrap(10, 0, 2));
    auto a = tree.fixed(w, 30, 10);
    auto b = tree.fixed(w, 30, 20);
    tree.layout_root(w, 200, 50);
    EXPECT_EQ(rect_of(tree, a), (Rect { 0, 10, 30, 10 })) << "bottom of its line";
    EXPECT_EQ(rect_of(tree, b), (Rect { 40, 0, 30, 20 }));
}

TEST(WrapLayout, MeasuredSizes)
{
    FakeLayoutTree tree;
    auto w = tree.add(wrap(10, 4));
    tree.fixed(w, 30, 10);
    tree.fixed(w, 40, 12);
    EXPECT_EQ(tree.measure(w, { 500.0, std::nullopt }), (Size { 500, 12 }))
        << "always the full offered width";
    EXPECT_EQ(tree.measure(w, {}), (Size { 80, 12 })) << "single line without a width";
    EXPECT_EQ(tree.measure(w, { 50.0, std::nullopt }), (Size { 50, 26 }));
    auto empty = tree.add(wrap(10));
    EXPECT_EQ(tree.measure(empty, { 500.0, std::nullopt }), (Size { 0, 0 }));
}

TEST(WrapLayout, RightToLeftFillsLinesFromTheRight)
{
    FakeLayoutTree tree;
    tree.right_to_left = true;
    auto w = tree.add(wrap(10));
    auto a = tree.fixed(w, 30, 10);
    auto b = tree.fixed(w, 30, 10);
    tree.layout_root(w, 200, 10);
    EXPECT_EQ(rect_of(tree, a).x, 170);
    EXPECT_EQ(rect_of(tree, b).x, 130);
}

TEST(EvenColumns, ColumnCountAndWidth)
{
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<double> widths;
        bool one_expands;
        size_t columns;
        double column_width;
    } cases[] = {
        { "three columns", 220, { 60, 40, 20, 10 }, false, 3, 60 },
        { "expanding child widens the columns", 220, { 60, 40, 20, 10 }, true, 3, 200.0 / 3 },
        { "too wide child gives one column cut to the width", 200, { 300, 10 }, false, 1, 200 },
        { "no width: one line of all", std::nullopt, { 60, 40, 20 }, false, 3, 60 },
        { "zero-width children: one column each", 100, { 0, 0, 0 }, false, 3, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto w = tree.add(wrap(10, 0, 0, WrapMode::EvenColumns));
        std::vector<NodeId> children;
        for (size_t i = 0; i < c.widths.size(); ++i)
            children.push_back(tree.flexible(
                w, c.widths[i], 10 + i, i == 1 && c.one_expands ? expanding() : LayoutTraits {}));
        Size measured = tree.measure(w, { c.width, std::nullopt });
        tree.layout_root(w, c.width.value_or(measured.width), measured.height);
        for (size_t i = 0; i < children.size(); ++i) {
            Rect r = rect_of(tree, children[i]);
            EXPECT_NEAR(r.width, c.column_width, 1e-9) << i;
            EXPECT_NEAR(r.x, static_cast<double>(i % c.columns) * (c.column_width + 10), 1e-9) << i;
        }
        if (!c.width) {
            double n = static_cast<double>(c.widths.size());
            EXPECT_EQ(measured.width, n * c.column_width + (n - 1) * 10);
        }
    }
}

LayoutRef lanes(
    double min_width, uint64_t max_lanes, double lane_spacing, double item_spacing = 0, bool balanced = true)
{
    return std::make_shared<LanesLayout>(
        LanesLayout::Config { min_width, max_lanes, lane_spacing, item_spacing, balanced });
}

TEST(LanesLayout, LaneCountFollowsTheWidth)
{
    struct Case {
        const char* name;
        double min_width;
        uint64_t max_lanes;
        size_t children;
        double width;
        size_t lanes;
        double lane_width;
    } cases[] = {
        { "three lanes of 160", 150, 4, 6, 500, 3, 160 },
        { "narrow width gives one lane", 150, 4, 3, 100, 1, 100 },
        { "two children use two of three lanes", 150, 3, 2, 500, 2, 245 },
        { "no minimum: max lanes", 0, 4, 8, 430, 4, 100 },
        { "zero max lanes counts as one", 0, 0, 3, 300, 1, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto l = tree.add(lanes(c.min_width, c.max_lanes, 10, 0, false));
        std::vector<NodeId> children;
        for (size_t i = 0; i < c.children; ++i)
            children.push_back(tree.fixed(l, 999, 20));
        tree.layout_root(l, c.width, 500);
        for (size_t i = 0; i < c.children; ++i) {
            Rect r = rect_of(tree, children[i]);
            EXPECT_DOUBLE_EQ(r.width, c.lane_width) << i;
            EXPECT_DOUBLE_EQ(r.x, static_cast<double>(i % c.lanes) * (c.lane_width + 10)) << i;
        }
    }
}

TEST(LanesLayout, BalancedLanePrefersEarlierLanesOnNearTies)
{
    struct Case {
        const char* name;
        std::vector<double> first_heights;
        double expected_x;
    } cases[] = {
        { "99.6 is within 0.5 of 100", { 100, 99.6, 120 }, 0 },
        { "99.4 is lower by more than 0.5", { 100, 99.4 }, 110 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto l = tree.add(lanes(0, c.first_heights.size(), 10));
        for (double h : c.first_heights)
            tree.fixed(l, 100, h);
        auto next = tree.fixed(l, 100, 10);
        double width = static_cast<double>(c.first_heights.size()) * 110 - 10;
        tree.layout_root(l, width, 500);
        EXPECT_EQ(rect_of(tree, next).x, c.expected_x);
    }
}

TEST(LanesLayout, UnbalancedLanesTakeChildrenInTurn)
{
    FakeLayoutTree tree;
    auto l = tree.add(lanes(0, 2, 0, 5, false));
    auto a = tree.fixed(l, 1, 100);
    auto b = tree.fixed(l, 1, 10);
    auto c = tree.fixed(l, 1, 10);
    auto d = tree.fixed(l, 1, 10);
    tree.layout_root(l, 200, 500);
    EXPECT_EQ(rect_of(tree, a), (Rect { 0, 0, 100, 100 }));
    EXPECT_EQ(rect_of(tree, b), (Rect { 100, 0, 100, 10 })) << "first item of a lane at y = 0";
    EXPECT_EQ(rect_of(tree, c), (Rect { 0, 105, 100, 10 })) << "lane 0 although it is taller";
    EXPECT_EQ(rect_of(tree, d), (Rect { 100, 15, 100, 10 }));
    EXPECT_EQ(tree.measure(l, { 200.0, std::nullopt }), (Size { 200, 115 }));
}

TEST(LanesLayout, MeasuredSizes)
{
    FakeLayoutTree tree;
    auto l = tree.add(lanes(120, 3, 8));
    for (int i = 0; i < 5; ++i)
        tree.fixed(l, 1, 10);
    EXPECT_EQ(tree.measure(l, {}).width, 3 * 120 + 2 * 8);
    auto empty = tree.add(lanes(120, 3, 8));
    EXPECT_EQ(tree.measure(empty, { 333.0, std::nullopt }), (Size { 333, 0 }));
    EXPECT_EQ(tree.measure(empty, {}), (Size { 0, 0 }));
}

TEST(LanesLayout, RightToLeftPutsTheFirstLaneOnTheRight)
{
    FakeLayoutTree tree;
    tree.right_to_left = true;
    auto l = tree.add(lanes(0, 2, 10));
    auto a = tree.fixed(l, 1, 10);
    tree.fixed(l, 1, 10);
    tree.layout_root(l, 210, 100);
    EXPECT_EQ(rect_of(tree, a).x, 110);
}

}
