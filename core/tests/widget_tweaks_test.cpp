#include "test_support.hpp"

#include <zub/core/input/cursor.hpp>
#include <zub/testing/support.hpp>

namespace zub::core::testing {
namespace {

    constexpr const char* SELECTABLE_WARNING
        = "`.selectable()` rebuilt this widget as a different native class";
    constexpr const char* MENU_WARNING = "context_menu_fn on a subtree with no native view — menu dropped";

    class WidgetTweaksTest : public TreeTest {
    protected:
        NodeId child(NodeId parent, std::string_view kind, bool native)
        {
            NodeId n = make(kind, native);
            tree->append_child(parent, n);
            return n;
        }
        MenuBuilder builder(std::string title)
        {
            return std::make_shared<const std::function<std::vector<MenuItem>(double, double)>>(
                [title](double, double) {
                    MenuEntry entry;
                    entry.title = title;
                    return std::vector { MenuItem::item(std::move(entry)) };
                });
        }
    };

    TEST(CursorTest, ShapesAreNamedInTheirOrderAndCustomNamesCompareByText)
    {
        struct Case {
            CursorShape shape;
            const char* name;
        };
        const Case cases[] = {
            { CursorShape::Default, "default" },
            { CursorShape::Pointer, "pointer" },
            { CursorShape::VerticalText, "vertical-text" },
            { CursorShape::NotAllowed, "not-allowed" },
            { CursorShape::ContextMenu, "context-menu" },
            { CursorShape::None, "none" },
            { CursorShape::NeswResize, "nesw-resize" },
            { CursorShape::RowResize, "row-resize" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(Cursor::named(c.shape).name(), c.name) << int(c.shape);
        EXPECT_EQ(int(CursorShape::RowResize) + 1, int(CURSOR_SHAPE_COUNT));
        EXPECT_EQ(Cursor::custom("hand"), Cursor::custom("hand"));
        EXPECT_NE(Cursor::custom("hand"), Cursor::custom("grab"));
        EXPECT_NE(Cursor::custom("grab"), Cursor::named(CursorShape::Grab))
            << "a custom name is not the shape";
        EXPECT_TRUE(Cursor {}.is_default());
        EXPECT_FALSE(Cursor::custom("default").is_default());
    }

    TEST_F(WidgetTweaksTest, CursorGoesToTheNativeViewFoundDownSingleChildren)
    {
        NodeId label = child(tree->root(), "zub.label", true);
        NodeId wrapper = child(tree->root(), "zub.container", false);
        NodeId inner = child(wrapper, "zub.label", true);
        NodeId pair = child(tree->root(), "zub.container", false);
        child(pair, "zub.label", true);
        child(pair, "zub.label", true);

        tree->set_cursor(label, Cursor::named(CursorShape::Pointer));
        tree->set_cursor(wrapper, Cursor::custom("zoom-hand"));
        ASSERT_TRUE(widget_of(label).cursor);
        EXPECT_EQ(widget_of(label).cursor->name(), "pointer");
        ASSERT_TRUE(widget_of(inner).cursor);
        EXPECT_EQ(widget_of(inner).cursor->name(), "zoom-hand");

        tree->set_cursor(label, Cursor::named(CursorShape::Default));
        EXPECT_FALSE(widget_of(label).cursor) << "default shows the enclosing widget's cursor";

        toolkit->clear_calls();
        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        tree->set_cursor(pair, Cursor::custom("lost")); // two children: no single native view
        NodeId gone = child(tree->root(), "zub.label", true);
        tree->remove_node(gone);
        tree->set_cursor(gone, Cursor::named(CursorShape::Text));
        EXPECT_EQ(toolkit->count("set_widget_cursor"), 0u);
        EXPECT_EQ(capture.text(), "") << "a dropped cursor is not worth a warning";
    }

    TEST_F(WidgetTweaksTest, SelectableChangesTheWidgetInPlaceWithoutWarning)
    {
        NodeId label = child(tree->root(), "zub.label", true);
        NodeId layout = child(tree->root(), "zub.container", false);
        tree->mark_tweaked(label);
        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        tree->set_selectable(label, true);
        tree->set_selectable(layout, true); // no widget of its own: ignored
        EXPECT_TRUE(widget_of(label).selectable);
        EXPECT_EQ(toolkit->count("set_label_selectable"), 1u);
        EXPECT_EQ(capture.count(SELECTABLE_WARNING), 0u);
    }

    TEST_F(WidgetTweaksTest, ARebuiltWidgetWarnsOnlyAfterATweakAndKeepsTheTooltip)
    {
        toolkit->rebuild_on_selectable = true;
        NodeId plain = child(tree->root(), "zub.label", true);
        NodeId tweaked = child(tree->root(), "zub.label", true);
        tree->set_tooltip(tweaked, "Copy me");
        tree->mark_tweaked(tweaked);
        EXPECT_EQ(tree->node(tweaked)->tweaked, 1);
        EXPECT_EQ(tree->node(plain)->tweaked, 0);

        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        tree->set_selectable(plain, true);
        EXPECT_EQ(capture.count(SELECTABLE_WARNING), 0u);
        tree->set_selectable(tweaked, true);
        tree->set_selectable(tweaked, false);
        EXPECT_EQ(capture.count(SELECTABLE_WARNING), 2u) << "once per rebuilding call";

        HeadlessWidget& rebuilt = widget_of(tweaked);
        EXPECT_EQ(rebuilt.rebuilds, 2u) << "the node holds the latest replacement";
        EXPECT_EQ(rebuilt.tooltip, "Copy me");
        EXPECT_FALSE(rebuilt.selectable);
        EXPECT_TRUE(widget_of(plain).selectable);
        EXPECT_EQ(tree->node(tweaked)->tweaked, 1) << "the mark is never cleared";
    }

    TEST_F(WidgetTweaksTest, ContextMenuGoesToTheFirstTopmostWidgetAndIsRecordedUnderBoth)
    {
        NodeId box = child(tree->root(), "zub.container", false);
        NodeId empty = child(box, "zub.container", false);
        NodeId holder = child(box, "zub.container", false);
        NodeId first = child(holder, "zub.label", true);
        child(holder, "zub.label", true);
        (void)empty;

        tree->context_menu_fn(box, builder("Copy"));
        EXPECT_EQ(toolkit->calls.back(), (ToolkitCall { "attach_context_menu", first.key() }));
        ASSERT_TRUE(widget_of(first).context_menu);
        std::vector<MenuItem> items = (*widget_of(first).context_menu)(3.0, 4.0);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].entry()->title, "Copy");
        EXPECT_TRUE(tree->context_menu_of(box));
        EXPECT_TRUE(tree->context_menu_of(first));
        EXPECT_FALSE(tree->context_menu_of(holder));

        // A widget of its own takes the menu directly, replacing the earlier one.
        tree->context_menu_fn(first, builder("Paste"));
        EXPECT_EQ((*widget_of(first).context_menu)(0, 0)[0].entry()->title, "Paste");

        tree->remove_node(box);
        EXPECT_EQ(tree->side_entries(box), 0u);
        EXPECT_EQ(tree->side_entries(first), 0u);
    }

    TEST_F(WidgetTweaksTest, ContextMenuOnASubtreeWithoutWidgetsWarnsAndStoresNothing)
    {
        NodeId box = child(tree->root(), "zub.container", false);
        child(box, "zub.container", false);
        NodeId gone = child(tree->root(), "zub.label", true);
        tree->remove_node(gone);
        toolkit->clear_calls();

        zub::testing::StderrCapture capture;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        tree->context_menu_fn(box, builder("Copy"));
        tree->context_menu_fn(gone, builder("Copy"));
        EXPECT_EQ(capture.count(MENU_WARNING), 2u);
        EXPECT_FALSE(tree->context_menu_of(box));
        EXPECT_FALSE(tree->context_menu_of(gone));
        EXPECT_EQ(toolkit->count("attach_context_menu"), 0u);
    }

}
}
