#include <zub/core/tree/accessors.hpp>
#include <zub/testing/support.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    MenuItem command(std::string title, std::optional<std::string> id = std::nullopt)
    {
        MenuEntry entry;
        entry.title = std::move(title);
        entry.id = std::move(id);
        return MenuItem::item(std::move(entry));
    }

    std::vector<std::string> titles(const std::vector<MenuItem>& items)
    {
        std::vector<std::string> out;
        for (const MenuItem& item : items)
            out.push_back(item.entry() ? item.entry()->title : item.sub() ? item.sub()->title : "-");
        return out;
    }

    std::vector<std::string> provided(std::optional<MenuBuilder> builder)
    {
        if (!builder)
            return { "<none>" };
        return titles((**builder)(0, 0));
    }

    BarItem bar_item(std::string id, std::string title)
    {
        BarItem item;
        item.id = std::move(id);
        item.title = std::move(title);
        return item;
    }

    class NodeChromeTest : public TreeTest {
    protected:
        NodeId attach(NodeId parent, std::string_view kind, bool native)
        {
            NodeId id = make(kind, native);
            tree->append_child(parent, id);
            return id;
        }
    };

    TEST_F(NodeChromeTest, ContextMenuGoesToTheFirstWidgetOfAViewlessSubtreeAndIsRecordedUnderBoth)
    {
        NodeId layout = attach(tree->root(), "zub.layout", false);
        NodeId empty = attach(layout, "zub.layout", false);
        NodeId inner = attach(layout, "zub.layout", false);
        NodeId button = attach(inner, "zub.button", true);
        (void)empty;
        tree->context_menu(layout, { command("Copy", "edit:copy"), command("Paste", "edit:paste") });

        ASSERT_TRUE(widget_of(button).context_menu);
        EXPECT_EQ(
            titles((*widget_of(button).context_menu)(0, 0)), (std::vector<std::string> { "Copy", "Paste" }));
        EXPECT_EQ(provided(tree->menu_provider(layout)), (std::vector<std::string> { "Copy", "Paste" }));
        EXPECT_EQ(provided(tree->menu_provider(button)), (std::vector<std::string> { "Copy", "Paste" }));
        EXPECT_EQ(tree->element_ids(), std::vector<std::string> { "edit" });
    }

    TEST_F(NodeChromeTest, MenusOnASubtreeWithoutWidgetsWarnOnceAndStoreNothing)
    {
        NodeId layout = attach(tree->root(), "zub.layout", false);
        attach(layout, "zub.spacer", false);
        struct Case {
            const char* name;
            std::function<void()> attach_menu;
            const char* warning;
        };
        std::vector<Case> cases {
            { "items", [&] { tree->context_menu(layout, { command("Open", "file:open") }); },
                "context_menu on a subtree with no native view — menu dropped" },
            { "builder",
                [&] {
                    tree->context_menu_fn(layout, make_menu_builder([] { return std::vector<MenuItem> {}; }));
                },
                "context_menu_fn on a subtree with no native view — menu dropped" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::StderrCapture capture;
            zub::log::init_logging();
            zub::log::set_max_level(zub::log::Level::Warn);
            c.attach_menu();
            capture.restore();
            EXPECT_EQ(capture.count(c.warning), 1u);
            EXPECT_FALSE(tree->menu_provider(layout).has_value());
            EXPECT_TRUE(tree->element_ids().empty());
            EXPECT_EQ(toolkit->count("attach_context_menu"), 0u);
        }
    }

    TEST_F(NodeChromeTest, MenuProviderTakesTheNearestMenuAndAButtonMenuFirst)
    {
        NodeId grandparent = attach(tree->root(), "zub.container", true);
        NodeId parent = attach(grandparent, "zub.button", true);
        NodeId child = attach(parent, "zub.label", true);
        tree->context_menu(grandparent, { command("Context") });
        tree->set_button_menu(
            parent, make_menu_builder([] { return std::vector<MenuItem> { command("Button") }; }));

        EXPECT_EQ(provided(tree->menu_provider(child)), std::vector<std::string> { "Button" });
        EXPECT_EQ(provided(tree->menu_provider(grandparent)), std::vector<std::string> { "Context" });
        EXPECT_TRUE(widget_of(parent).has_popup);

        // A button menu on the same node as a context menu wins as well.
        tree->context_menu(parent, { command("Other") });
        EXPECT_EQ(provided(tree->menu_provider(parent)), std::vector<std::string> { "Button" });
        EXPECT_EQ(provided(tree->menu_provider(tree->root())), std::vector<std::string> { "<none>" });
    }

    TEST_F(NodeChromeTest, AFixedContextMenuIsProvidedAsACopy)
    {
        NodeId row = attach(tree->root(), "zub.container", true);
        tree->context_menu(row, { command("First") });
        std::optional<MenuBuilder> before = tree->menu_provider(row);
        tree->context_menu(row, { command("Second") });
        EXPECT_EQ(provided(before), std::vector<std::string> { "First" });
        EXPECT_EQ(provided(tree->menu_provider(row)), std::vector<std::string> { "Second" });
    }

    TEST_F(NodeChromeTest, AButtonMenuOnAnotherWidgetIsFoundButNotWired)
    {
        NodeId label = attach(tree->root(), "zub.label", true);
        tree->set_button_menu(
            label, make_menu_builder([] { return std::vector<MenuItem> { command("Only") }; }));
        EXPECT_FALSE(widget_of(label).button_menu.has_value());
        EXPECT_FALSE(widget_of(label).has_popup);
        EXPECT_EQ(provided(tree->menu_provider(label)), std::vector<std::string> { "Only" });
    }

    TEST_F(NodeChromeTest, DropTargetsAreRecordedWithoutAWidgetAndReplaced)
    {
        NodeId layout = attach(tree->root(), "zub.layout", false);
        auto first = std::make_shared<int>(1);
        auto second = std::make_shared<int>(2);
        tree->set_drop_target(
            layout, DropTargetRecord { { "text/plain" }, PieceValue { first, &typeid(int) } });
        ASSERT_TRUE(tree->drop_target(layout).has_value());
        EXPECT_EQ(tree->drop_target(layout)->content_types, std::vector<std::string> { "text/plain" });
        EXPECT_EQ(toolkit->count("set_native_drop_target"), 0u);
        EXPECT_EQ(first.use_count(), 2);

        tree->set_drop_target(
            layout, DropTargetRecord { { "image/png" }, PieceValue { second, &typeid(int) } });
        EXPECT_EQ(first.use_count(), 1);
        EXPECT_EQ(tree->drop_target(layout)->content_types, std::vector<std::string> { "image/png" });

        NodeId box = attach(tree->root(), "zub.container", true);
        tree->set_drop_target(box, DropTargetRecord { { "text/uri-list" }, {} });
        ASSERT_TRUE(widget_of(box).drop_target.has_value());
        EXPECT_EQ(widget_of(box).drop_target->content_types, std::vector<std::string> { "text/uri-list" });

        tree->remove_node(layout);
        EXPECT_EQ(second.use_count(), 1);
        EXPECT_FALSE(tree->drop_target(layout).has_value());
    }

    TEST_F(NodeChromeTest, DragSourcesNeedTheNodesOwnWidget)
    {
        NodeId layout = attach(tree->root(), "zub.layout", false);
        NodeId label = attach(layout, "zub.label", true);
        auto provider = std::make_shared<int>(0);
        tree->set_drag_source(layout, PieceValue { provider, &typeid(int) });
        EXPECT_FALSE(widget_of(label).drag_source);
        EXPECT_EQ(provider.use_count(), 1);
        tree->set_drag_source(label, PieceValue { provider, &typeid(int) });
        EXPECT_TRUE(widget_of(label).drag_source);
    }

    TEST_F(NodeChromeTest, IndexValues)
    {
        NodeId stack = attach(tree->root(), "zub.container", true);
        struct Case {
            bool has;
            int64_t value;
            int64_t index;
            double number;
        };
        for (Case c : { Case { true, 3, 3, 3.0 }, Case { false, 7, -1, -1.0 }, Case { true, 0, 0, 0.0 } }) {
            tree->set_index_value(stack, c.has, c.value);
            EXPECT_EQ(tree->piece_props(stack)->selected_index, c.index);
            EXPECT_EQ(tree->piece_props(stack)->number, c.number);
        }
    }

    TEST_F(NodeChromeTest, ReleasingABoxedCallableDestroysItsStateWithoutCallingIt)
    {
        auto captured = std::make_shared<int>(0);
        bool called = false;
        NativeTree& table = *tree;
        table.release_boxed([state = captured, &called] { called = true; });
        EXPECT_FALSE(called);
        EXPECT_EQ(captured.use_count(), 1) << "the callable's capture is gone";
        table.release_boxed({}); // an empty callable is nothing to release
        EXPECT_FALSE(called);
    }

    TEST_F(NodeChromeTest, MenuBarIdsJoinTheCatalogueOncePerBaseIncludingSubmenus)
    {
        MenuBarUpdate update;
        update.items
            = { MenuItem::submenu("File", { command("Open", "file:open"), command("Close", "file:close") }),
                  MenuItem::submenu("View",
                      { MenuItem::submenu("Zoom", { command("In", "zoom:in") }), MenuItem::separator() }),
                  command("Untagged") };
        tree->set_menu_bar(update);
        EXPECT_EQ(tree->element_ids(), (std::vector<std::string> { "file", "zoom" }));
        ASSERT_EQ(toolkit->menu_bars.size(), 1u);
        EXPECT_EQ(
            titles(toolkit->menu_bars[0].items), (std::vector<std::string> { "File", "View", "Untagged" }));
    }

    TEST_F(NodeChromeTest, PlacedToolbarItemsJoinTheCatalogueEvenWithoutABar)
    {
        NodeId window = tree->root();
        EXPECT_TRUE(tree->set_toolbar_items(window,
            { BarOp::place(bar_item("bar:add", "Add"), 0), BarOp::place(bar_item("", "Note"), 1),
                BarOp::remove("old:x") }));
        EXPECT_EQ(tree->element_ids(), std::vector<std::string> { "bar" });

        toolkit->bars_accept = false;
        EXPECT_FALSE(tree->set_toolbar_items(window, { BarOp::place(bar_item("tools:x", "X"), 0) }));
        EXPECT_EQ(tree->element_ids(), (std::vector<std::string> { "bar", "tools" }));

        NodeId gone = make("zub.label", true);
        tree->append_child(window, gone);
        tree->remove_node(gone);
        EXPECT_FALSE(tree->set_toolbar_items(gone, { BarOp::place(bar_item("stale:x", "X"), 0) }));
        EXPECT_EQ(tree->element_ids(), (std::vector<std::string> { "bar", "tools" }));
    }

    TEST_F(NodeChromeTest, ToastsFindTheWidgetDownASingleChildChain)
    {
        NodeId wrapper = attach(tree->root(), "zub.layout", false);
        NodeId label = attach(wrapper, "zub.label", true);
        with_tree_call(&NativeTree::show_toast, wrapper, "Saved");
        NodeId lone = attach(tree->root(), "zub.layout", false);
        with_tree_call(&NativeTree::show_toast, lone, "Lost");
        ASSERT_EQ(toolkit->toasts.size(), 1u);
        EXPECT_EQ(toolkit->toasts[0], (std::pair<uint64_t, std::string> { label.key(), "Saved" }));
    }

    TEST_F(NodeChromeTest, RemovingANodeDropsItsMenusAndTargets)
    {
        NodeId box = attach(tree->root(), "zub.button", true);
        tree->context_menu(box, { command("A") });
        tree->set_button_menu(box, make_menu_builder([] { return std::vector<MenuItem> {}; }));
        tree->set_drop_target(box, DropTargetRecord {});
        EXPECT_GT(tree->side_entries(box), 0u);
        tree->remove_node(box);
        EXPECT_EQ(tree->side_entries(box), 0u);
    }

}
}
