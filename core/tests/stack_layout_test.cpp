#include "fake_layout_tree.hpp"

#include <zub/core/layout/stack_layout.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace zub::core;
using zub::core::testing::FakeLayoutTree;

namespace {

LayoutRef row(double spacing = 0, CrossAlignment alignment = CrossAlignment::Start)
{
    return std::make_shared<StackLayout>(StackLayout::Config { spacing, alignment, StackAxis::Horizontal });
}

LayoutRef column(double spacing = 0, CrossAlignment alignment = CrossAlignment::Start)
{
    return std::make_shared<StackLayout>(StackLayout::Config { spacing, alignment, StackAxis::Vertical });
}

LayoutTraits spacer()
{
    LayoutTraits t;
    t.is_spacer = true;
    return t;
}

LayoutTraits expanding_width(double weight = 0)
{
    LayoutTraits t;
    t.expand_width = true;
    t.weight = weight;
    return t;
}

LayoutTraits expanding_height()
{
    LayoutTraits t;
    t.expand_height = true;
    return t;
}

Rect rect_of(FakeLayoutTree& tree, NodeId node)
{
    return tree.node(node).local_rect.value_or(Rect { -1, -1, -1, -1 });
}

TEST(StackLayout, RowWidthIsChildrenPlusGaps)
{
    FakeLayoutTree tree;
    auto r = tree.add(row(8));
    tree.fixed(r, 50, 10);
    tree.fixed(r, 30, 20);
    EXPECT_EQ(tree.measure(r, {}), (Size { 88, 20 }));
    auto empty = tree.add(row(8));
    EXPECT_EQ(tree.measure(empty, { 100, 100 }), (Size { 0, 0 }));
}

TEST(StackLayout, FlexibleChildrenShareFreeSpaceByWeight)
{
    FakeLayoutTree tree;
    auto r = tree.add(row());
    auto fixed = tree.fixed(r, 50, 10);
    auto gap = tree.fixed(r, 0, 0, spacer());
    auto grow = tree.flexible(r, 5, 10, expanding_width(3));
    tree.layout_root(r, 200, 40);
    EXPECT_EQ(rect_of(tree, fixed), (Rect { 0, 0, 50, 10 }));
    EXPECT_EQ(rect_of(tree, gap), (Rect { 50, 0, 37.5, 0 }));
    EXPECT_EQ(rect_of(tree, grow), (Rect { 87.5, 0, 112.5, 40 }));
    EXPECT_EQ(axes(tree.node(grow).native_proposals.back()), axes({ 112.5, 40.0 }));
    EXPECT_TRUE(tree.node(gap).native_proposals.empty()) << "spacers are never measured";
}

TEST(StackLayout, WeightsNotAboveZeroCountAsOne)
{
    struct Case {
        const char* name;
        double first, second;
        double first_width;
    } cases[] = {
        { "zero and one", 0, 1, 50 },
        { "NaN and one", NAN, 1, 50 },
        { "negative and three", -4, 3, 25 },
        { "one and three", 1, 3, 25 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto r = tree.add(row());
        auto a = tree.flexible(r, 0, 10, expanding_width(c.first));
        auto b = tree.flexible(r, 0, 10, expanding_width(c.second));
        tree.layout_root(r, 100, 10);
        EXPECT_DOUBLE_EQ(rect_of(tree, a).width, c.first_width);
        EXPECT_DOUBLE_EQ(rect_of(tree, b).width, 100 - c.first_width);
    }
}

TEST(StackLayout, CompressionShrinksLaterChildrenFirst)
{
    FakeLayoutTree tree;
    auto r = tree.add(row());
    auto a = tree.shrinking(r, 80, 10);
    auto b = tree.shrinking(r, 80, 10);
    auto c = tree.shrinking(r, 80, 10);
    tree.layout_root(r, 100, 10);
    EXPECT_EQ(rect_of(tree, a), (Rect { 0, 0, 80, 10 }));
    EXPECT_EQ(rect_of(tree, b), (Rect { 80, 0, 20, 10 }));
    EXPECT_EQ(tree.node(b).native_proposals.back().width, 20.0);
    EXPECT_EQ(rect_of(tree, c).width, 0);
    // Unspecified main axis: nothing compresses.
    EXPECT_EQ(tree.measure(r, {}).width, 240);
}

TEST(StackLayout, MeasuredMainAxis)
{
    struct Case {
        const char* name;
        bool with_spacer;
        std::optional<double> offered;
        double width;
    } cases[] = {
        { "spacer takes the offered width", true, 300, 300 },
        { "spacer without an offer", true, std::nullopt, 120 },
        { "no flexible child keeps its content", false, 300, 120 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto r = tree.add(row());
        tree.fixed(r, 120, 10);
        if (c.with_spacer)
            tree.fixed(r, 0, 0, spacer());
        EXPECT_EQ(tree.measure(r, { c.offered, std::nullopt }).width, c.width);
    }
}

TEST(StackLayout, CrossExpandingChildTakesTheOfferedHeight)
{
    FakeLayoutTree tree;
    auto r = tree.add(row());
    tree.fixed(r, 10, 80);
    tree.fixed(r, 10, 20, expanding_height());
    EXPECT_EQ(tree.measure(r, { std::nullopt, 50.0 }).height, 50) << "the offer holds even below the content";
    EXPECT_EQ(tree.measure(r, {}).height, 80);
    auto plain = tree.add(row());
    tree.fixed(plain, 10, 80);
    EXPECT_EQ(tree.measure(plain, { std::nullopt, 50.0 }).height, 80);
}

NodeId text(FakeLayoutTree& tree, NodeId parent, double w, double h, double baseline)
{
    return tree.leaf(
        parent,
        [w, h](SizeProposal) {
            return Size { w, h };
        },
        {}, [baseline](double, double) { return std::optional<double>(baseline); });
}

TEST(StackLayout, BaselineAlignedRow)
{
    FakeLayoutTree tree;
    auto r = tree.add(row(0, CrossAlignment::Baseline));
    auto a = text(tree, r, 10, 16, 12);
    auto b = text(tree, r, 10, 30, 20);
    auto plain = tree.fixed(r, 10, 10);
    EXPECT_EQ(tree.measure(r, {}).height, 30);
    tree.layout_root(r, 30, 30);
    EXPECT_EQ(rect_of(tree, a).y, 8);
    EXPECT_EQ(rect_of(tree, b).y, 0);
    EXPECT_EQ(rect_of(tree, plain).y, 10) << "a child without a baseline is centred";
    EXPECT_EQ(tree.baseline(r, 30, 30), 20.0);

    // Ascent and descent from different children make the row taller than any child.
    auto tall = tree.add(row(0, CrossAlignment::Baseline));
    text(tree, tall, 10, 30, 25);
    text(tree, tall, 10, 30, 5);
    EXPECT_EQ(tree.measure(tall, {}).height, 50);
}

TEST(StackLayout, RowBaselineFollowsTheFirstChildThatHasOne)
{
    struct Case {
        const char* name;
        CrossAlignment alignment;
        double baseline;
    } cases[] = {
        { "start", CrossAlignment::Start, 12 },
        { "centre", CrossAlignment::Centre, 12 + 17 },
        { "end", CrossAlignment::End, 12 + 34 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto r = tree.add(row(0, c.alignment));
        tree.fixed(r, 10, 50);
        text(tree, r, 10, 16, 12);
        EXPECT_EQ(tree.baseline(r, 100, 50), c.baseline);
    }
}

TEST(StackLayout, ColumnBaselineAddsTheHeightsAbove)
{
    FakeLayoutTree tree;
    auto c = tree.add(column(10));
    tree.fixed(c, 10, 15);
    tree.fixed(c, 10, 25);
    text(tree, c, 10, 20, 14);
    EXPECT_EQ(tree.baseline(c, 100, 200), 15 + 10 + 25 + 10 + 14.0);
    auto none = tree.add(column(10));
    tree.fixed(none, 10, 15);
    EXPECT_FALSE(tree.baseline(none, 100, 200));
}

TEST(StackLayout, OverflowIsReportedOncePerPlacement)
{
    struct Case {
        const char* name;
        double space;
        size_t reports;
    } cases[] = {
        { "longer by more than 0.5", 99.4, 1 },
        { "longer by exactly 0.5", 99.5, 0 },
        { "fits", 200, 0 },
        { "space of 0.5 or less", 0.5, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto col = tree.add(column());
        tree.fixed(col, 10, 60);
        tree.fixed(col, 10, 40);
        tree.layout_root(col, 10, c.space);
        ASSERT_EQ(tree.node(col).overflow_reports.size(), c.reports);
        if (c.reports) {
            EXPECT_EQ(tree.node(col).overflow_reports[0], 100);
        }
    }
}

TEST(StackLayout, ColumnCrossAlignment)
{
    struct Case {
        const char* name;
        CrossAlignment alignment;
        double x;
    } cases[] = {
        { "start", CrossAlignment::Start, 0 },
        { "centre", CrossAlignment::Centre, 35 },
        { "end", CrossAlignment::End, 70 },
        { "baseline counts as centre", CrossAlignment::Baseline, 35 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto col = tree.add(column(4, c.alignment));
        auto a = tree.fixed(col, 30, 10);
        auto wide = tree.fixed(col, 150, 10);
        tree.layout_root(col, 100, 100);
        EXPECT_EQ(rect_of(tree, a), (Rect { c.x, 0, 30, 10 }));
        EXPECT_EQ(rect_of(tree, wide).x, 0) << "never negative";
        EXPECT_EQ(rect_of(tree, wide).y, 14);
    }
}

TEST(StackLayout, RemainingHeightGoesToLaterChildrenInTurn)
{
    FakeLayoutTree tree;
    auto col = tree.add(column(10));
    tree.fixed(col, 10, 50);
    LayoutTraits remaining;
    remaining.takes_remaining_height = true;
    auto first = tree.shrinking(col, 10, 100, remaining);
    auto second = tree.flexible(col, 10, 100, remaining);
    tree.layout_root(col, 10, 200);
    // 200 − 50 − 2 gaps = 130 for the first; it takes 100, leaving 30 for the second.
    EXPECT_EQ(axes(tree.node(first).native_proposals.back()), axes({ 10.0, 130.0 }));
    EXPECT_EQ(rect_of(tree, first), (Rect { 0, 60, 10, 100 }));
    EXPECT_EQ(rect_of(tree, second), (Rect { 0, 170, 10, 30 }));
    // A row ignores the flag and measures the child as fixed.
    auto r = tree.add(row());
    auto in_row = tree.flexible(r, 25, 100, remaining);
    tree.measure(r, { 300.0, 40.0 });
    EXPECT_EQ(axes(tree.node(in_row).native_proposals.back()), axes({ std::nullopt, 40.0 }));
}

TEST(StackLayout, TransparentGroupsJoinTheStack)
{
    FakeLayoutTree tree;
    auto r = tree.add(row(10));
    tree.fixed(r, 20, 10);
    LayoutTraits group;
    group.is_transparent = true;
    auto g = tree.add(row(500), group, r);
    auto inner = tree.fixed(g, 30, 10);
    tree.layout_root(r, 200, 10);
    EXPECT_EQ(rect_of(tree, inner), (Rect { 30, 0, 30, 10 }));
    EXPECT_EQ(tree.measure(r, {}).width, 60);
}

TEST(LayersLayout, SizesAndAlignment)
{
    FakeLayoutTree tree;
    auto layers = tree.add(std::make_shared<LayersLayout>(LayersLayout::Config { false, 4 }));
    auto big = tree.fixed(layers, 40, 40);
    auto small = tree.fixed(layers, 10, 60);
    EXPECT_EQ(tree.measure(layers, {}), (Size { 40, 60 }));
    tree.layout_root(layers, 20, 20);
    EXPECT_EQ(rect_of(tree, big), (Rect { -10, -10, 40, 40 }));
    EXPECT_EQ(rect_of(tree, small), (Rect { 5, -20, 10, 60 }));

    auto first = tree.add(std::make_shared<LayersLayout>(LayersLayout::Config { true, 8 }));
    auto a = tree.fixed(first, 10, 10);
    tree.fixed(first, 90, 90);
    EXPECT_EQ(tree.measure(first, {}), (Size { 10, 10 }));
    tree.layout_root(first, 50, 30);
    EXPECT_EQ(rect_of(tree, a), (Rect { 40, 20, 10, 10 }));
    auto none = tree.add(std::make_shared<LayersLayout>(LayersLayout::Config { true, 0 }));
    EXPECT_EQ(tree.measure(none, { 10.0, 10.0 }), (Size { 0, 0 }));
}

}
