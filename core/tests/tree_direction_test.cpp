#include <zub/core/environment/launch_env.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/testing/support.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    class TreeDirectionTest : public TreeTest {
    protected:
        void SetUp() override
        {
            TreeTest::SetUp();
            set_right_to_left(false);
        }
        void TearDown() override
        {
            set_right_to_left(false);
            TreeTest::TearDown();
        }
        NodeId attach(NodeId parent, std::string_view kind, bool native)
        {
            NodeId id = make(kind, native);
            tree->append_child(parent, id);
            return id;
        }
        // A list with one bound cell holding a label; answers the cell node.
        NodeId list_with_cell(NodeId parent, std::string_view kind)
        {
            NodeId list = attach(parent, kind, true);
            NativeView widget = HeadlessToolkit::make_cell_widget();
            cells.push_back(widget);
            std::optional<CellBinding> cell;
            if (node_kind_of(kind) == NodeKind::List) {
                tree->mount_list(list, ListSpec {});
                cell = tree->create_list_cell(list, widget, CellKind::Row, 1);
                tree->list_register_cell(list, cell_handle(widget.get()), cell->node, {}, CellKind::Row, 1);
            } else {
                tree->mount_tree(list, TreeSource {});
                cell = tree->create_tree_cell(list, widget);
                tree->tree_register_cell(list, cell_handle(widget.get()), cell->node, {});
            }
            return cell->node;
        }
        std::vector<NativeView> cells;
    };

    TEST_F(TreeDirectionTest, RightToLeftReachesEveryWidgetBelowIncludingCellsAndIsUndoneByInherit)
    {
        NodeId box = attach(tree->root(), "zub.container", true);
        NodeId layout = attach(box, "zub.layout", false);
        NodeId label = attach(layout, "zub.label", true);
        NodeId list_cell = list_with_cell(box, "zub.list");
        NodeId outline_cell = list_with_cell(layout, "zub.tree");
        NodeId outside = attach(tree->root(), "zub.label", true);

        tree->set_layout_direction(box, LayoutDirection::RightToLeft);
        for (NodeId id : { box, label, list_cell, outline_cell })
            EXPECT_EQ(widget_of(id).right_to_left, true) << id.to_string();
        EXPECT_FALSE(widget_of(outside).right_to_left.has_value());
        EXPECT_TRUE(tree->layout_direction(list_cell));
        EXPECT_TRUE(tree->layout_direction(outline_cell));
        EXPECT_FALSE(tree->layout_direction(outside));
        EXPECT_TRUE(tree->needs_layout());

        tree->set_layout_direction(box, LayoutDirection::Inherit);
        for (NodeId id : { box, label, list_cell, outline_cell })
            EXPECT_EQ(widget_of(id).right_to_left, false) << id.to_string();
        EXPECT_EQ(tree->applied_direction_count(), 0u);
    }

    TEST_F(TreeDirectionTest, UnchangedSettingsDoNothing)
    {
        NodeId box = attach(tree->root(), "zub.container", true);
        tree->set_layout_direction(box, LayoutDirection::Inherit); // nothing to drop
        tree->set_layout_direction(box, LayoutDirection::RightToLeft);
        tree->flush_layout();
        toolkit->clear_calls();
        tree->set_layout_direction(box, LayoutDirection::RightToLeft);
        EXPECT_EQ(toolkit->count("set_widget_direction"), 0u);
        EXPECT_FALSE(tree->needs_layout());
    }

    TEST_F(TreeDirectionTest, TheLocaleDefaultNeedsNoWalk)
    {
        NodeId label = attach(tree->root(), "zub.label", true);
        EXPECT_FALSE(tree->layout_direction(label));
        set_right_to_left(true);
        EXPECT_TRUE(tree->layout_direction(label));
        // A left-to-right island in a right-to-left locale is recorded as applied.
        tree->set_layout_direction(label, LayoutDirection::LeftToRight);
        EXPECT_EQ(widget_of(label).right_to_left, false);
        EXPECT_EQ(tree->applied_direction_count(), 1u);
    }

    TEST_F(TreeDirectionTest, PlacementMirrorsChildrenOfARightToLeftSubtree)
    {
        NodeId row = attach(tree->root(), "zub.container", true);
        NodeId child = attach(row, "zub.label", true);
        tree->node_mut(row)->layout = std::make_shared<InsetLayout>(Insets { 0, 10, 0, 30 });
        tree->place_node(row, Rect { 0, 0, 200, 50 }, false, 0, 0);
        EXPECT_EQ(widget_of(child).frame->x, 10.0);
        tree->set_layout_direction(row, LayoutDirection::RightToLeft);
        tree->place_node(row, Rect { 0, 0, 200, 50 }, false, 0, 0);
        // Mirrored within the row: x becomes width − x − child width.
        EXPECT_EQ(widget_of(child).frame->x, 200.0 - 10.0 - widget_of(child).frame->width);
        EXPECT_NE(widget_of(child).frame->x, 10.0);
    }

    TEST_F(TreeDirectionTest, RebuiltWidgetsWarnAfterATweakAndKeepTheTooltip)
    {
        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        NodeId label = attach(tree->root(), "zub.label", true);
        NodeId field = attach(tree->root(), "zub.text_field", true);
        tree->set_tooltip(label, "Hint");
        tree->node_mut(field)->frame = Rect { 0, 0, 10, 10 };

        tree->set_selectable(label, true); // changed in place: no warning even when tweaked
        tree->mark_tweaked(label);
        tree->set_selectable(label, true);
        toolkit->rebuild_on_selectable = true;
        toolkit->rebuild_widgets = true;
        tree->set_selectable(label, true);
        tree->set_secure(field, TextEntryOptions { false, 0, true, false, 0 });
        capture.restore();

        EXPECT_EQ(capture.count("`.selectable()` rebuilt this widget"), 1u);
        EXPECT_EQ(capture.count("`.secure()` rebuilt"), 0u); // the field was not tweaked
        EXPECT_EQ(widget_of(label).rebuilds, 1u);
        EXPECT_EQ(widget_of(label).tooltip, "Hint");
        EXPECT_EQ(widget_of(field).kind, "replacement");
        EXPECT_FALSE(tree->frame(field).has_value());
    }

    TEST_F(TreeDirectionTest, AnEntryChangedInPlaceKeepsItsFrame)
    {
        NodeId field = attach(tree->root(), "zub.text_field", true);
        tree->node_mut(field)->frame = Rect { 0, 0, 10, 10 };
        tree->mark_tweaked(field);
        tree->set_secure(field, TextEntryOptions { true, 8, true, false, 1 });
        EXPECT_TRUE(tree->frame(field).has_value());
        EXPECT_EQ(widget_of(field).kind, "zub.text_field");
    }

    TEST_F(TreeDirectionTest, CursorsAndDragRegionsFindTheWidgetDownASingleChildChain)
    {
        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        NodeId wrapper = attach(tree->root(), "zub.layout", false);
        NodeId inner = attach(wrapper, "zub.label", true);
        NodeId pair = attach(tree->root(), "zub.layout", false);
        attach(pair, "zub.label", true);
        attach(pair, "zub.label", true);

        tree->set_cursor(wrapper, Cursor::named(CursorShape::Grab));
        EXPECT_TRUE(widget_of(inner).cursor == Cursor::named(CursorShape::Grab));
        tree->set_cursor(wrapper, Cursor::custom("my-hand"));
        EXPECT_TRUE(widget_of(inner).cursor == Cursor::custom("my-hand"));
        tree->set_cursor(pair, Cursor::custom("my-hand")); // dropped silently

        tree->window_drag_region(wrapper, true);
        tree->window_drag_region(pair, true);
        capture.restore();
        EXPECT_TRUE(widget_of(inner).drag_region);
        EXPECT_EQ(capture.count("window_drag_region found no native view under the target node"), 1u);
    }

    TEST_F(TreeDirectionTest, CursorNames)
    {
        EXPECT_TRUE(Cursor {}.is_default());
        EXPECT_EQ(Cursor {}.name(), "default");
        EXPECT_EQ(Cursor::named(CursorShape::Pointer).name(), "pointer");
        EXPECT_EQ(Cursor::named(CursorShape::RowResize).name(), "row-resize");
        EXPECT_EQ(Cursor::custom("zoom-out").name(), "zoom-out");
        EXPECT_FALSE(Cursor::custom("zoom-out").is_default());
    }

    TEST_F(TreeDirectionTest, Appearance)
    {
        EXPECT_FALSE(tree->is_dark());
        toolkit->dark = true;
        EXPECT_TRUE(tree->is_dark());
        tree->set_color_scheme(ColorScheme::Dark);
        tree->set_color_scheme(ColorScheme::System);
        EXPECT_EQ(
            toolkit->color_schemes, (std::vector<ColorScheme> { ColorScheme::Dark, ColorScheme::System }));
    }

}
}
