#include "fake_layout_tree.hpp"

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/layout/sheet_chrome.hpp>
#include <zub/reactive/panic.hpp>

#include <gtest/gtest.h>

using namespace zub::core;
using zub::core::testing::FakeLayoutTree;

namespace {

Rect rect_of(FakeLayoutTree& tree, NodeId node)
{
    return tree.node(node).local_rect.value_or(Rect { -1, -1, -1, -1 });
}

TEST(NodeLayouts, TreeCellCentresAndCuts)
{
    struct Case {
        const char* name;
        double child_height;
        Rect expected;
    } cases[] = {
        { "short child is centred", 24, { 0, 8, 100, 24 } },
        { "tall child is cut to the cell", 60, { 0, 0, 100, 40 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto cell = tree.add(std::make_shared<TreeCellLayout>());
        auto child = tree.fixed(cell, 100, c.child_height);
        tree.layout_root(cell, 100, 40);
        EXPECT_EQ(rect_of(tree, child), c.expected);
    }
}

TEST(NodeLayouts, ListCell)
{
    struct Case {
        const char* name;
        double content_height;
        Rect expected;
    } cases[] = {
        { "fits inside the insets", 20, { 12, 12, 276, 20 } },
        { "too tall: centred in the row", 60, { 12, 0, 276, 44 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto cell = tree.add(std::make_shared<ListCellLayout>(ListCellInsets { { 8, 12, 8, 12 }, 44 }));
        auto content = tree.fixed(cell, 50, c.content_height);
        tree.layout_root(cell, 300, 44);
        EXPECT_EQ(rect_of(tree, content), c.expected);
        EXPECT_EQ(axes(tree.node(content).native_proposals.back()), axes({ 276.0, std::nullopt }));
    }
    FakeLayoutTree tree;
    auto cell = tree.add(std::make_shared<ListCellLayout>(ListCellInsets { { 8, 12, 8, 12 }, 44 }));
    auto content = tree.fixed(cell, 50, 20);
    EXPECT_EQ(tree.measure(cell, {}), (Size { 74, 44 })) << "minimum height";
    tree.node(content).native = [](SizeProposal) { return Size { 50, 40 }; };
    tree.mark_needs_layout(content);
    EXPECT_EQ(tree.measure(cell, { 300.0, std::nullopt }), (Size { 74, 56 }));
}

TEST(NodeLayouts, FlushRowIsSeenUpToEightNodesDown)
{
    struct Case {
        const char* name;
        int depth;
        bool flush;
    } cases[] = {
        { "the content itself", 1, true },
        { "three levels down", 3, true },
        { "eight levels down", 8, true },
        { "nine levels down is not seen", 9, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto cell = tree.add(std::make_shared<ListCellLayout>(ListCellInsets { { 8, 12, 8, 12 }, 44 }));
        NodeId parent = cell;
        for (int level = 1; level < c.depth; ++level)
            parent = tree.add(std::make_shared<RootLayout>(), {}, parent);
        LayoutTraits flush;
        flush.flush_row = true;
        tree.fixed(parent, 50, 20, flush);
        Size size = tree.measure(cell, {});
        EXPECT_EQ(size, c.flush ? (Size { 74, 20 }) : (Size { 74, 44 }));
    }
    // A node with two children stops the search.
    FakeLayoutTree tree;
    auto cell = tree.add(std::make_shared<ListCellLayout>(ListCellInsets { { 8, 12, 8, 12 }, 44 }));
    auto fork = tree.add(std::make_shared<RootLayout>(), {}, cell);
    LayoutTraits flush;
    flush.flush_row = true;
    tree.fixed(fork, 50, 20, flush);
    tree.fixed(fork, 50, 20);
    EXPECT_EQ(tree.measure(cell, {}), (Size { 74, 44 }));
}

TEST(NodeLayouts, VerticalScroll)
{
    struct Case {
        const char* name;
        double content_height;
        Rect expected;
        Size content_size;
    } cases[] = {
        { "long content", 1000, { 0, 0, 200, 1000 }, { 200, 1000 } },
        { "short content fills the viewport", 100, { 0, 0, 200, 300 }, { 200, 300 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto scroll = tree.add(std::make_shared<ScrollLayout>(Insets {}, ScrollAxis::Vertical));
        auto content = tree.flexible(scroll, 200, c.content_height);
        tree.layout_root(scroll, 200, 300);
        EXPECT_EQ(rect_of(tree, content), c.expected);
        EXPECT_EQ(tree.node(scroll).content_size, c.content_size);
    }
}

TEST(NodeLayouts, ScrollInsetsAndClassicScrollBars)
{
    FakeLayoutTree tree;
    tree.scrollbar = 15;
    auto scroll = tree.add(std::make_shared<ScrollLayout>(Insets { 5, 10, 5, 10 }, ScrollAxis::Vertical));
    auto content = tree.flexible(scroll, 50, 1000);
    tree.layout_root(scroll, 200, 300);
    EXPECT_EQ(axes(tree.node(content).native_proposals.back()), axes({ 165.0, std::nullopt }));
    EXPECT_EQ(rect_of(tree, content), (Rect { 10, 5, 165, 1000 }));
    EXPECT_EQ(tree.node(scroll).content_size, (Size { 185, 1010 }));
}

TEST(NodeLayouts, HorizontalScroll)
{
    FakeLayoutTree tree;
    auto scroll = tree.add(std::make_shared<ScrollLayout>(Insets { 0, 4, 0, 6 }, ScrollAxis::Horizontal));
    auto content = tree.flexible(scroll, 500, 40);
    EXPECT_EQ(tree.measure(scroll, { std::nullopt, 40.0 }), (Size { 510, 40 }));
    tree.layout_root(scroll, 200, 40);
    EXPECT_EQ(rect_of(tree, content), (Rect { 4, 0, 500, 40 }));
    EXPECT_EQ(tree.node(scroll).content_size, (Size { 510, 40 }));
    auto empty = tree.add(std::make_shared<ScrollLayout>(Insets { 1, 2, 3, 4 }, ScrollAxis::Vertical));
    EXPECT_EQ(tree.measure(empty, {}), (Size { 6, 4 }));
}

TEST(NodeLayouts, Sidebar)
{
    struct Case {
        const char* name;
        uint8_t mode;
        bool inspector_visible;
        double sidebar, inspector, detail;
    } cases[] = {
        { "side by side", 0, true, 240, 300, 459 },
        { "side by side, inspector hidden", 0, false, 240, 300, 759 },
        { "every child full width", 1, true, 1000, 1000, 1000 },
        { "sidebar and inspector keep widths", 2, true, 240, 300, 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        tree.right_to_left = true;
        auto state = sidebar_layout_state_new();
        auto nav = tree.add(std::make_shared<SidebarLayout>(state));
        auto sidebar = tree.fixed(nav, 1, 1);
        auto detail = tree.fixed(nav, 1, 1);
        auto inspector = tree.fixed(nav, 1, 1);
        auto reported = tree.fixed(nav, 1, 1);
        state->split_mode = c.mode;
        state->sidebar_node = sidebar;
        state->inspector_node = inspector;
        state->inspector_visible = c.inspector_visible;
        state->reported_sizes[reported] = { 33, 44 };
        tree.place(nav, { 0, 0, 1000, 700 });
        EXPECT_EQ(rect_of(tree, sidebar), (Rect { 0, 0, c.sidebar, 700 })) << "never mirrored";
        EXPECT_EQ(rect_of(tree, inspector), (Rect { 0, 0, c.inspector, 700 }));
        EXPECT_EQ(rect_of(tree, detail), (Rect { 0, 0, c.detail, 700 }));
        EXPECT_EQ(rect_of(tree, reported), (Rect { 0, 0, 33, 44 }));
    }
}

TEST(NodeLayouts, SplitPanes)
{
    struct Case {
        const char* name;
        double fraction;
        bool stacked;
        double first, second;
    } cases[] = {
        { "halves are floored", 0.5, false, 150, 150 },
        { "fraction above 1 counts as 1", 1.3, false, 301, 0 },
        { "negative counts as 0", -2, false, 0, 301 },
        { "NaN splits evenly", NAN, false, 150, 150 },
        { "stacked splits the height", 0.25, true, 50, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto state = std::make_shared<SplitLayoutState>();
        state->fraction = c.fraction;
        state->stacked = c.stacked;
        auto split = tree.add(std::make_shared<SplitLayout>(state));
        auto a = tree.fixed(split, 1, 1);
        auto b = tree.fixed(split, 1, 1);
        tree.place(split, { 0, 0, 301, 201 });
        EXPECT_EQ(c.stacked ? rect_of(tree, a).height : rect_of(tree, a).width, c.first);
        EXPECT_EQ(c.stacked ? rect_of(tree, b).height : rect_of(tree, b).width, c.second);
    }
}

TEST(NodeLayouts, ReportedSize)
{
    FakeLayoutTree tree;
    auto cell = std::make_shared<ReportedSizeCell>();
    auto node = tree.add(std::make_shared<ReportedSizeLayout>(cell));
    auto child = tree.fixed(node, 1, 1);
    tree.place(node, { 0, 0, 500, 500 });
    EXPECT_FALSE(tree.node(child).local_rect) << "nothing placed while empty";
    cell->set(Size { 320, 200 });
    tree.place(node, { 0, 0, 500, 500 });
    EXPECT_EQ(rect_of(tree, child), (Rect { 0, 0, 320, 200 }));
    cell->update([&](std::optional<Size>&) {
        EXPECT_THROW(tree.place(node, { 0, 0, 500, 500 }), zub::Panic);
    });
    try {
        cell->update([&](std::optional<Size>&) { tree.place(node, { 0, 0, 1, 1 }); });
        ADD_FAILURE();
    } catch (const zub::Panic& panic) {
        EXPECT_EQ(panic.message(), "already mutably borrowed");
    }
    EXPECT_EQ(cell->get(), (Size { 320, 200 })) << "the borrow ends with the write";
}

TEST(NodeLayouts, NativeSize)
{
    FakeLayoutTree tree;
    auto leaf = tree.leaf(NodeId::null(), [](SizeProposal p) { return Size { p.width.value_or(10), 5 }; });
    EXPECT_EQ(tree.measure(leaf, { 42.0, std::nullopt }), (Size { 42, 5 }));
}

TEST(SheetChrome, PanelPlacement)
{
    struct Case {
        const char* name;
        double width, height;
        bool large;
        Rect panel;
    } cases[] = {
        { "normal window", 1000, 700, false, { 180, 40, 640, 620 } },
        { "small window", 500, 400, false, { 20, 40, 460, 320 } },
        { "smaller than the smallest sheet", 300, 250, false, { 0, 0, 300, 250 } },
        { "large sheet", 1400, 1000, true, { 180, 60, 1040, 880 } },
        { "odd free space rounds down", 681, 700, false, { 20, 40, 640, 620 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLayoutTree tree;
        auto frame = tree.add(std::make_shared<SheetLayout>(c.large));
        auto scrim = tree.add(std::make_shared<FullBoundsLayout>(), {}, frame);
        auto panel = tree.add(std::make_shared<FullBoundsLayout>(), {}, frame);
        auto content = tree.fixed(panel, 10, 10);
        auto extra = tree.fixed(frame, 10, 10);
        EXPECT_EQ(tree.measure(frame, { c.width, c.height }), (Size { c.width, c.height }));
        tree.place(frame, { 0, 0, c.width, c.height });
        EXPECT_EQ(rect_of(tree, scrim), (Rect { 0, 0, c.width, c.height }));
        EXPECT_EQ(rect_of(tree, panel), c.panel);
        EXPECT_EQ(rect_of(tree, content), (Rect { 0, 0, c.panel.width, c.panel.height }));
        EXPECT_FALSE(tree.node(extra).local_rect) << "further children are not placed";
    }
    FakeLayoutTree tree;
    auto full = tree.add(std::make_shared<FullBoundsLayout>());
    EXPECT_EQ(tree.measure(full, { std::nullopt, 30.0 }), (Size { 0, 30 }));
}

}
