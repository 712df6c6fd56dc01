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

    // A style update with only the named fields set.
    TextStyle style_update(uint16_t line_limit, uint8_t first = 255, uint8_t second = 255, uint8_t flag = 0)
    {
        TextStyle update;
        update.line_limit = line_limit;
        update.style = first;
        update.design = second;
        update.flag = flag;
        return update;
    }

    TEST_F(WidgetTweaksTest, TextStylesMergeFieldByFieldAndOnlySetStylesAreReported)
    {
        struct Step {
            const char* name;
            TextStyle update;
            TextStyle expected;
        };
        const Step steps[] = {
            { "the flag alone sets only the flag", style_update(0, 255, 255, 1),
                style_update(0, 255, 255, 1) },
            { "a line limit of 400 sets only the limit", style_update(400), style_update(400, 255, 255, 1) },
            { "the first code", style_update(0, 3), style_update(400, 3, 255, 1) },
            { "the second code", style_update(0, 255, 7), style_update(400, 3, 7, 1) },
            { "unset fields and a clear flag change nothing", style_update(0), style_update(400, 3, 7, 1) },
            { "each set field replaces its own", style_update(2, 5, 255), style_update(2, 5, 7, 1) },
        };
        NodeId label = make("zub.label", true);
        EXPECT_FALSE(tree->text_style_of(label)) << "a label starts with nothing set";
        for (const Step& step : steps) {
            tree->set_text_style(label, step.update);
            EXPECT_EQ(tree->node(label)->text_style, step.expected) << step.name;
            EXPECT_EQ(tree->text_style_of(label), step.expected) << step.name;
        }

        NodeId marked = make("zub.layout", false);
        NodeId source = make("zub.layout", false);
        tree->node_mut(source)->text_style.inherited = 1;
        tree->inherit_text_style(marked, source);
        EXPECT_EQ(tree->node(marked)->text_style.inherited, 1);
        EXPECT_FALSE(tree->text_style_of(marked)) << "the inherited mark alone is no text style";

        tree->remove_node(label);
        tree->set_text_style(label, style_update(9));
        EXPECT_FALSE(tree->text_style_of(label)) << "a stale node has none";
    }

    TEST_F(WidgetTweaksTest, ATextStyleReachesTheLabelDownTheChainOfOnlyChildren)
    {
        NodeId plain = child(tree->root(), "zub.label", true);
        NodeId wrapper = child(tree->root(), "zub.layout", false);
        NodeId card = child(wrapper, "zub.container", true);
        NodeId wrapped = child(card, "zub.label", true);
        NodeId pair = child(tree->root(), "zub.layout", false);
        NodeId first = child(pair, "zub.label", true);
        child(pair, "zub.label", true);
        NodeId field = child(tree->root(), "zub.text_field", true);
        tree->measure_node(wrapped, {});
        ASSERT_FALSE(tree->node(wrapped)->needs_measure);
        toolkit->clear_calls();

        tree->set_text_style(plain, style_update(2));
        ASSERT_TRUE(widget_of(plain).text_style);
        EXPECT_EQ(widget_of(plain).text_style->line_limit, 2);

        // Through a layout node and a widget of another kind to the label; the style handed over
        // is the outer node's, and the label's own record is left as it was.
        tree->set_text_style(wrapper, style_update(3, 4));
        ASSERT_TRUE(widget_of(wrapped).text_style);
        EXPECT_EQ(*widget_of(wrapped).text_style, style_update(3, 4));
        EXPECT_FALSE(widget_of(card).text_style);
        EXPECT_FALSE(tree->text_style_of(wrapped));
        EXPECT_TRUE(tree->node(wrapped)->needs_measure) << "the label is measured again";

        EXPECT_EQ(toolkit->count("apply_text_style"), 2u);
        tree->set_text_style(wrapper, style_update(3, 4));
        tree->set_text_style(wrapper, style_update(0, 255, 9, 1));
        EXPECT_EQ(toolkit->count("apply_text_style"), 2u)
            << "the same values, the second code and the flag change nothing shown";
        tree->set_text_style(wrapper, style_update(5));
        EXPECT_EQ(widget_of(wrapped).text_style->line_limit, 5);
        EXPECT_EQ(widget_of(wrapped).text_style->design, 9);

        tree->set_text_style(pair, style_update(1));
        tree->set_text_style(field, style_update(1));
        EXPECT_FALSE(widget_of(first).text_style) << "two children: no label is the node's own";
        EXPECT_FALSE(widget_of(field).text_style) << "a text field is no label";
        EXPECT_EQ(tree->node(pair)->text_style.line_limit, 1) << "the node keeps its style all the same";
        EXPECT_EQ(toolkit->count("apply_text_style"), 3u);
    }

    TEST_F(WidgetTweaksTest, TheTextStyleInEffectIsTheFirstSetDownOnlyChildren)
    {
        NodeId outer = child(tree->root(), "zub.layout", false);
        NodeId middle = child(outer, "zub.layout", false);
        NodeId label = child(middle, "zub.label", true);
        NodeId pair = child(tree->root(), "zub.layout", false);
        NodeId left = child(pair, "zub.label", true);
        child(pair, "zub.label", true);

        EXPECT_EQ(with_tree_text_style_of(outer), TextStyle {}) << "nothing set: the default style";
        tree->set_text_style(label, style_update(2, 4));
        tree->set_text_style(middle, style_update(0, 3));
        EXPECT_EQ(with_tree_text_style_of(outer), style_update(0, 3)) << "the nearest set style wins";
        EXPECT_EQ(with_tree_text_style_of(label), style_update(2, 4));
        tree->set_text_style(left, style_update(0, 1));
        EXPECT_EQ(with_tree_text_style_of(pair), TextStyle {}) << "the walk stops at two children";
        tree->remove_node(outer);
        EXPECT_EQ(with_tree_text_style_of(outer), TextStyle {}) << "a stale node: the default style";
    }

}
}
