#include "fake_layout_tree.hpp"

#include <zub/core/layout/grid_layout.hpp>

#include <gtest/gtest.h>

using namespace zub::core;
using zub::core::testing::FakeLayoutTree;

namespace {

Rect rect_of(FakeLayoutTree& tree, NodeId node)
{
    return tree.node(node).local_rect.value_or(Rect { -1, -1, -1, -1 });
}

struct Grid {
    FakeLayoutTree tree;
    NodeId grid;

    explicit Grid(GridLayout::Config config = { 0, 10, 0 })
    {
        grid = tree.add(std::make_shared<GridLayout>(config));
    }
    NodeId row(uint8_t row_alignment = no_alignment)
    {
        LayoutTraits t;
        t.is_grid_row = true;
        t.row_alignment = row_alignment;
        return tree.add(std::make_shared<RootLayout>(), t, grid);
    }
    static LayoutTraits span(uint16_t columns, bool expand = false)
    {
        LayoutTraits t;
        t.column_span = columns;
        t.expand_width = expand;
        return t;
    }
    static LayoutTraits expand_width()
    {
        LayoutTraits t;
        t.expand_width = true;
        return t;
    }
    static LayoutTraits expand_height()
    {
        LayoutTraits t;
        t.expand_height = true;
        return t;
    }
};

TEST(GridLayout, FullWidthItemsSpanEveryColumn)
{
    Grid g;
    auto header = g.tree.flexible(g.grid, 30, 12);
    auto r1 = g.row();
    auto a = g.tree.fixed(r1, 50, 10);
    auto b = g.tree.fixed(r1, 70, 10);
    auto r2 = g.row();
    g.tree.fixed(r2, 40, 10);
    g.tree.fixed(r2, 20, 10);
    EXPECT_EQ(g.tree.measure(g.grid, {}), (Size { 130, 32 }));
    g.tree.layout_root(g.grid, 130, 32);
    EXPECT_EQ(axes(g.tree.node(header).native_proposals.back()), axes({ 130.0, std::nullopt }));
    EXPECT_EQ(rect_of(g.tree, header), (Rect { 0, 0, 130, 12 }));
    EXPECT_EQ(rect_of(g.tree, a), (Rect { 0, 12, 50, 10 }));
    EXPECT_EQ(rect_of(g.tree, b), (Rect { 60, 12, 70, 10 }));
}

TEST(GridLayout, ShortRowsLeaveTrailingColumnsEmpty)
{
    Grid g;
    auto r1 = g.row();
    g.tree.fixed(r1, 10, 10);
    g.tree.fixed(r1, 10, 10);
    auto r2 = g.row();
    g.tree.fixed(r2, 10, 10);
    g.tree.fixed(r2, 10, 10);
    auto third = g.tree.fixed(r2, 30, 10);
    EXPECT_EQ(g.tree.measure(g.grid, {}).width, 10 + 10 + 30 + 2 * 10);
    g.tree.layout_root(g.grid, 70, 20);
    EXPECT_EQ(rect_of(g.tree, third).x, 40);
}

TEST(GridLayout, SpanningCellsWidenColumnsOnlyWhenTheyDoNotFit)
{
    struct Case {
        const char* name;
        double spanning_width;
        bool second_fills;
        double first, second;
    } cases[] = {
        { "fits: ignored", 100, false, 50, 40 },
        { "excess shared by both", 150, false, 75, 65 },
        { "excess goes to the fill column", 150, true, 50, 90 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        auto r1 = g.row();
        auto a = g.tree.fixed(r1, 50, 10);
        auto b = g.tree.fixed(r1, 40, 10, c.second_fills ? Grid::expand_width() : LayoutTraits {});
        auto r2 = g.row();
        g.tree.fixed(r2, c.spanning_width, 10, Grid::span(2));
        Size size = g.tree.measure(g.grid, {});
        g.tree.layout_root(g.grid, size.width, size.height);
        EXPECT_EQ(rect_of(g.tree, a).x, 0);
        EXPECT_EQ(rect_of(g.tree, b).x, c.first + 10);
        EXPECT_EQ(size.width, c.first + c.second + 10);
    }
}

TEST(GridLayout, FillColumnsTakeTheOfferedWidth)
{
    Grid g;
    auto r1 = g.row();
    auto a = g.tree.fixed(r1, 100, 10);
    auto b = g.tree.flexible(r1, 80, 10, Grid::expand_width());
    auto r2 = g.row();
    g.tree.fixed(r2, 60, 10);
    EXPECT_EQ(g.tree.measure(g.grid, { 400.0, std::nullopt }).width, 400);
    EXPECT_EQ(g.tree.measure(g.grid, {}).width, 190) << "fill column keeps its own width";
    g.tree.layout_root(g.grid, 400, 20);
    EXPECT_EQ(rect_of(g.tree, a), (Rect { 0, 0, 100, 10 }));
    EXPECT_EQ(rect_of(g.tree, b), (Rect { 110, 0, 290, 10 }));
}

TEST(GridLayout, ExpandingSpanningCellMakesItsColumnsFill)
{
    Grid g;
    auto r1 = g.row();
    auto a = g.tree.fixed(r1, 30, 10);
    g.tree.fixed(r1, 30, 10);
    auto r2 = g.row();
    auto wide = g.tree.flexible(r2, 10, 10, Grid::span(2, true));
    g.tree.layout_root(g.grid, 210, 20);
    EXPECT_EQ(rect_of(g.tree, wide), (Rect { 0, 10, 210, 10 }));
    EXPECT_EQ(rect_of(g.tree, a).width, 30);
    EXPECT_EQ(g.tree.measure(g.grid, { 210.0, std::nullopt }).width, 210);
}

TEST(GridLayout, FillRowsShareExtraHeight)
{
    struct Case {
        const char* name;
        int fill_rows;
        double first_height, second_height;
    } cases[] = {
        { "no fill row", 0, 10, 10 },
        { "one fill row takes it all", 1, 90, 10 },
        { "two fill rows split it", 2, 50, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        auto r1 = g.row();
        auto a = g.tree.flexible(r1, 10, 10, c.fill_rows >= 1 ? Grid::expand_height() : LayoutTraits {});
        auto r2 = g.row();
        auto b = g.tree.flexible(r2, 10, 10, c.fill_rows >= 2 ? Grid::expand_height() : LayoutTraits {});
        g.tree.layout_root(g.grid, 10, 100);
        EXPECT_EQ(rect_of(g.tree, a).height, c.first_height);
        EXPECT_EQ(rect_of(g.tree, b).y, c.first_height);
        EXPECT_EQ(rect_of(g.tree, b).height, c.second_height);
    }
}

TEST(GridLayout, ZeroSpanAndSpacerCells)
{
    Grid g;
    auto r1 = g.row();
    LayoutTraits spacer;
    spacer.is_spacer = true;
    auto gap = g.tree.fixed(r1, 500, 500, spacer);
    auto a = g.tree.fixed(r1, 20, 10, Grid::span(0));
    auto r2 = g.row();
    g.tree.fixed(r2, 40, 10);
    g.tree.fixed(r2, 20, 10);
    g.tree.layout_root(g.grid, 70, 20);
    EXPECT_EQ(rect_of(g.tree, a).x, 50) << "the spacer keeps column 0";
    EXPECT_FALSE(g.tree.node(gap).local_rect) << "spacers are not placed";
    EXPECT_TRUE(g.tree.node(gap).native_proposals.empty()) << "nor measured";
}

TEST(GridLayout, CellAndRowAlignment)
{
    Grid g({ 0, 0, 0 });
    auto r1 = g.row();
    g.tree.fixed(r1, 100, 50);
    LayoutTraits corner;
    corner.cell_alignment = 8;
    auto small = g.tree.fixed(r1, 20, 10, corner);
    g.tree.fixed(r1, 100, 10);
    auto r2 = g.row(2);
    g.tree.fixed(r2, 100, 40);
    auto bottom = g.tree.fixed(r2, 80, 10);
    LayoutTraits centred;
    centred.cell_alignment = 4;
    auto middle = g.tree.fixed(r2, 20, 10, centred);
    g.tree.layout_root(g.grid, 300, 90);
    // Columns 100, 80 and 100 wide.
    EXPECT_EQ(rect_of(g.tree, small), (Rect { 160, 40, 20, 10 }));
    EXPECT_EQ(rect_of(g.tree, bottom), (Rect { 100, 80, 80, 10 }));
    EXPECT_EQ(rect_of(g.tree, middle), (Rect { 220, 65, 20, 10 }));
}

TEST(GridLayout, GridAlignmentAppliesToCellsWithoutTheirOwn)
{
    Grid g({ 0, 0, 4 });
    auto r1 = g.row();
    g.tree.fixed(r1, 100, 30);
    auto r2 = g.row();
    auto cell = g.tree.fixed(r2, 40, 10);
    auto header = g.tree.fixed(g.grid, 20, 10);
    g.tree.layout_root(g.grid, 100, 50);
    EXPECT_EQ(rect_of(g.tree, cell), (Rect { 30, 30, 40, 10 }));
    EXPECT_EQ(rect_of(g.tree, header), (Rect { 40, 40, 20, 10 }));
}

TEST(GridLayout, EmptyTransparentCellKeepsItsColumn)
{
    Grid g;
    auto r1 = g.row();
    LayoutTraits keep;
    keep.is_transparent = true;
    keep.keeps_empty_cell = true;
    g.tree.add(std::make_shared<RootLayout>(), keep, r1);
    auto a = g.tree.fixed(r1, 20, 10);
    auto r2 = g.row();
    g.tree.fixed(r2, 30, 10);
    g.tree.fixed(r2, 20, 10);
    g.tree.layout_root(g.grid, 60, 20);
    EXPECT_EQ(rect_of(g.tree, a).x, 40);
    EXPECT_EQ(
        g.tree.measure(g.tree.add(std::make_shared<GridLayout>(GridLayout::Config {})), {}), (Size { 0, 0 }));
}

TEST(GridLayout, RowSpacingAndRightToLeft)
{
    Grid g({ 5, 10, 0 });
    g.tree.right_to_left = true;
    auto r1 = g.row();
    auto a = g.tree.fixed(r1, 30, 10);
    auto r2 = g.row();
    auto b = g.tree.fixed(r2, 30, 10);
    EXPECT_EQ(g.tree.measure(g.grid, {}).height, 25);
    g.tree.layout_root(g.grid, 100, 25);
    EXPECT_EQ(rect_of(g.tree, a), (Rect { 70, 0, 30, 10 }));
    EXPECT_EQ(rect_of(g.tree, b), (Rect { 70, 15, 30, 10 }));
}

}
