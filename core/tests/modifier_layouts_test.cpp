#include "fake_layout_tree.hpp"

#include <zub/core/layout/modifier_layouts.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace zub::core;
using zub::core::testing::FakeLayoutTree;

namespace {

Rect rect_of(FakeLayoutTree& tree, NodeId node)
{
    return tree.node(node).local_rect.value_or(Rect { -1, -1, -1, -1 });
}

NodeId text(FakeLayoutTree& tree, NodeId parent, double w, double h, double baseline)
{
    return tree.leaf(
        parent,
        [w, h](SizeProposal p) {
            return Size { p.width ? std::min(*p.width, w) : w, h };
        },
        {}, [baseline](double, double) { return std::optional<double>(baseline); });
}

TEST(ModifierLayouts, Insets)
{
    FakeLayoutTree tree;
    auto wrapper = tree.add(std::make_shared<InsetLayout>(Insets { 8, 12, 8, 12 }));
    auto child = text(tree, wrapper, 100, 20, 15);
    EXPECT_EQ(tree.measure(wrapper, {}), (Size { 124, 36 }));
    tree.measure(wrapper, { 50.0, 10.0 });
    EXPECT_EQ(axes(tree.node(child).native_proposals.back()), axes({ 26.0, 0.0 }));
    tree.layout_root(wrapper, 124, 36);
    EXPECT_EQ(rect_of(tree, child), (Rect { 12, 8, 100, 20 }));
    EXPECT_EQ(tree.baseline(wrapper, 124, 36), 23.0);
    auto empty = tree.add(std::make_shared<InsetLayout>(Insets { 1, 2, 3, 4 }));
    EXPECT_EQ(tree.measure(empty, { 100.0, 100.0 }), (Size { 6, 4 }));
}

TEST(ModifierLayouts, Align)
{
    struct Case {
        const char* name;
        uint8_t alignment;
        double child_w, child_h;
        Rect expected;
    } cases[] = {
        { "bottom trailing", 8, 50, 20, { 150, 80, 50, 20 } },
        { "centre", 4, 50, 20, { 75, 40, 50, 20 } },
        { "top leading", 0, 50, 20, { 0, 0, 50, 20 } },
        { "larger than the bounds sits at 0", 8, 300, 20, { 0, 80, 300, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto wrapper = tree.add(std::make_shared<AlignLayout>(c.alignment));
        auto child = tree.fixed(wrapper, c.child_w, c.child_h);
        tree.layout_root(wrapper, 200, 100);
        EXPECT_EQ(rect_of(tree, child), c.expected);
    }
    FakeLayoutTree tree;
    auto wrapper = tree.add(std::make_shared<AlignLayout>(7));
    text(tree, wrapper, 50, 20, 15);
    EXPECT_EQ(tree.baseline(wrapper, 200, 100), 95.0);
}

TEST(ModifierLayouts, MaxAndMinWidth)
{
    FakeLayoutTree tree;
    auto max = tree.add(std::make_shared<MaxWidthLayout>(300));
    auto wide = tree.flexible(max, 500, 20);
    EXPECT_EQ(tree.measure(max, {}), (Size { 300, 20 }));
    EXPECT_EQ(axes(tree.node(wide).native_proposals.back()), axes({ 300.0, std::nullopt }));
    EXPECT_EQ(tree.measure(max, { 1000.0, std::nullopt }).width, 300);
    EXPECT_EQ(tree.measure(max, { 120.0, std::nullopt }).width, 120);
    tree.layout_root(max, 800, 20);
    EXPECT_EQ(rect_of(tree, wide), (Rect { 0, 0, 300, 20 }));

    auto nan_max = tree.add(std::make_shared<MaxWidthLayout>(NAN));
    tree.flexible(nan_max, 50, 20);
    EXPECT_EQ(tree.measure(nan_max, { 120.0, std::nullopt }).width, 120) << "NaN yields the other operand";

    auto min = tree.add(std::make_shared<MinWidthLayout>(44));
    EXPECT_EQ(tree.measure(min, {}), (Size { 44, 0 }));
    auto narrow = tree.fixed(min, 20, 10);
    EXPECT_EQ(tree.measure(min, { 30.0, std::nullopt }).width, 44);
    tree.layout_root(min, 30, 10);
    EXPECT_EQ(rect_of(tree, narrow), (Rect { 0, 0, 44, 10 }));
}

TEST(ModifierLayouts, MinHeight)
{
    FakeLayoutTree tree;
    auto min = tree.add(std::make_shared<MinHeightLayout>(44));
    EXPECT_EQ(tree.measure(min, {}), (Size { 0, 44 }));
    auto child = tree.fixed(min, 20, 10);
    EXPECT_EQ(tree.measure(min, {}), (Size { 20, 44 }));
    tree.layout_root(min, 100, 30);
    EXPECT_EQ(rect_of(tree, child), (Rect { 0, 0, 20, 44 }));
}

TEST(ModifierLayouts, AspectRatio)
{
    struct Case {
        const char* name;
        SizeProposal proposal;
        Size expected;
    } cases[] = {
        { "square offer", { 100.0, 100.0 }, { 100, 50 } },
        { "wide offer", { 300.0, 100.0 }, { 200, 100 } },
        { "only width", { 80.0, std::nullopt }, { 80, 40 } },
        { "only height", { std::nullopt, 30.0 }, { 60, 30 } },
        { "neither: the native size", {}, { 7, 9 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto box = tree.add(std::make_shared<AspectLayout>(2.0));
        tree.node(box).native = [](SizeProposal) { return Size { 7, 9 }; };
        auto child = tree.fixed(box, 1, 1);
        EXPECT_EQ(tree.measure(box, c.proposal), c.expected);
        EXPECT_EQ(tree.node(child).layout_measures, 0) << "children are not measured";
    }
    FakeLayoutTree tree;
    auto box = tree.add(std::make_shared<AspectLayout>(2.0));
    auto a = tree.fixed(box, 1, 1);
    auto b = tree.fixed(box, 1, 1);
    tree.layout_root(box, 80, 40);
    EXPECT_EQ(rect_of(tree, a), (Rect { 0, 0, 80, 40 }));
    EXPECT_EQ(rect_of(tree, b), (Rect { 0, 0, 80, 40 }));
}

TEST(ModifierLayouts, ExpandAndFill)
{
    FakeLayoutTree tree;
    auto expand = tree.add(std::make_shared<ExpandLayout>(true, false));
    auto child = tree.fixed(expand, 50, 20);
    EXPECT_EQ(tree.measure(expand, { 200.0, 300.0 }), (Size { 200, 20 }));
    EXPECT_EQ(tree.measure(expand, {}), (Size { 50, 20 }));
    tree.layout_root(expand, 200, 300);
    EXPECT_EQ(rect_of(tree, child), (Rect { 0, 0, 200, 20 }));

    auto fill = tree.add(std::make_shared<FillLayout>());
    auto filled = tree.fixed(fill, 50, 20);
    tree.place(fill, { 0, 0, 120, 70 });
    EXPECT_EQ(rect_of(tree, filled), (Rect { 0, 0, 120, 70 }));
    EXPECT_EQ(tree.node(filled).layout_measures, 0) << "placed without measuring";
}

TEST(ModifierLayouts, FixedFrame)
{
    FakeLayoutTree tree;
    auto frame = tree.add(std::make_shared<FixedFrameLayout>(120.0, std::nullopt));
    auto child = tree.flexible(frame, 10, 33);
    for (std::optional<double> width :
        { std::optional<double>(), std::optional<double>(40.0), std::optional<double>(900.0) }) {
        EXPECT_EQ(tree.measure(frame, { width, std::nullopt }), (Size { 120, 33 }));
        EXPECT_EQ(axes(tree.node(child).native_proposals.back()), axes({ 120.0, std::nullopt }));
    }
    tree.layout_root(frame, 120, 33);
    EXPECT_EQ(rect_of(tree, child), (Rect { 0, 0, 120, 33 }));
    auto empty = tree.add(std::make_shared<FixedFrameLayout>(std::nullopt, 10.0));
    EXPECT_EQ(tree.measure(empty, { 55.0, std::nullopt }), (Size { 0, 10 }));
}

TEST(ModifierLayouts, ReservedSize)
{
    FakeLayoutTree tree;
    auto wrapper = tree.add(std::make_shared<ReservedSizeLayout>());
    auto content = tree.fixed(wrapper, 80, 20);
    EXPECT_EQ(tree.measure(wrapper, {}), (Size { 80, 20 }));
    auto label = tree.fixed(wrapper, 120, 18);
    EXPECT_EQ(tree.measure(wrapper, {}), (Size { 120, 20 }));
    tree.layout_root(wrapper, 120, 20);
    EXPECT_EQ(rect_of(tree, content), (Rect { 0, 0, 120, 20 }));
    EXPECT_EQ(rect_of(tree, label), (Rect { 0, 0, 0, 0 }));
}

TEST(ModifierLayouts, RightToLeftMovesANarrowChildToTheTrailingSide)
{
    FakeLayoutTree tree;
    tree.right_to_left = true;
    auto max = tree.add(std::make_shared<MaxWidthLayout>(100));
    auto child = tree.flexible(max, 500, 20);
    tree.layout_root(max, 300, 20);
    EXPECT_EQ(rect_of(tree, child), (Rect { 200, 0, 100, 20 }));
}

}
