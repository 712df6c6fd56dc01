#include <algorithm>

#include "gtk_tree_fixture.hpp"

#include <zub/core/menus/menu.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/gtk/menus/menus.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::MenuEntry;
    using zub::core::MenuItem;
    using zub::core::Shortcut;

    TEST(MenuAccelerators, ShortcutsBecomeGtkAcceleratorStrings)
    {
        struct Case {
            Shortcut shortcut;
            const char* want;
        };
        const Case cases[] = {
            { { "S", true, true, false, false }, "<Primary><Shift>s" },
            { { ",", true, false, false, false }, "<Primary>comma" },
            { { "Backspace", true, false, false, false }, "<Primary>Delete" },
            { { "Delete", false, false, false, false }, "Delete" },
            { { "Enter", false, false, false, false }, "Return" },
            { { "Return", false, true, false, false }, "<Shift>Return" },
            { { "Space", false, false, true, false }, "<Alt>space" },
            { { "7", false, false, false, true }, "<Control>7" },
            { { "F5", true, true, true, true }, "<Primary><Shift><Alt><Control>F5" },
            { { "\u00e9", true, false, false, false }, "<Primary>eacute" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(shortcut_accelerator(c.shortcut), c.want) << c.shortcut.key;
    }

    MenuEntry entry(std::string title, uint64_t action, uint8_t check = 2, uint8_t role = 255)
    {
        MenuEntry e;
        e.title = std::move(title);
        e.action = action;
        e.check = check;
        e.role = role;
        return e;
    }

    std::string attribute(GMenuModel* model, int index, const char* name)
    {
        gchar* value = nullptr;
        if (!g_menu_model_get_item_attribute(model, index, name, "s", &value))
            return "";
        std::string out = value;
        g_free(value);
        return out;
    }
    GMenuModel* section(GMenuModel* model, int index)
    {
        return g_menu_model_get_item_link(model, index, G_MENU_LINK_SECTION);
    }

    TEST(MenuModels, SeparatorsMakeSectionsAndEntriesTheirActions)
    {
        MenuEntry off = entry("Off", 9);
        off.enabled = false;
        MenuEntry saved = entry("Save", 11);
        saved.shortcut = Shortcut { "S", true, false, false, false };
        std::vector<MenuItem> items {
            MenuItem::item(entry("", 0, 2, 1)),
            MenuItem::separator(),
            MenuItem::separator(),
            MenuItem::item(entry("Bold", 7, 1)),
            MenuItem::item(off),
            MenuItem::item(entry("About", 0, 2, 7)),
            MenuItem::submenu("More", { MenuItem::item(saved) }),
            MenuItem::separator(),
        };
        GSimpleActionGroup* group = g_simple_action_group_new();
        GMenu* menu = build_menu_model(items, group);
        GMenuModel* model = G_MENU_MODEL(menu);
        ASSERT_EQ(g_menu_model_get_n_items(model), 2) << "consecutive and trailing separators collapse";

        GMenuModel* first = section(model, 0);
        ASSERT_EQ(g_menu_model_get_n_items(first), 1);
        EXPECT_EQ(attribute(first, 0, "label"), "Copy")
            << "a standard command without a title takes its label";
        EXPECT_EQ(attribute(first, 0, "action"), "clipboard.copy");

        GMenuModel* second = section(model, 1);
        ASSERT_EQ(g_menu_model_get_n_items(second), 3)
            << "a role without a GTK action and without handler is left out";
        EXPECT_EQ(attribute(second, 0, "action"), "zubmenu.a7");
        EXPECT_EQ(attribute(second, 1, "action"), "zubmenu.a9");
        GMenuModel* more = g_menu_model_get_item_link(second, 2, G_MENU_LINK_SUBMENU);
        ASSERT_TRUE(more);
        EXPECT_EQ(attribute(second, 2, "label"), "More");
        GMenuModel* inner = section(more, 0);
        ASSERT_TRUE(inner);
        EXPECT_EQ(attribute(inner, 0, "action"), "zubmenu.a11");
        EXPECT_EQ(attribute(inner, 0, "accel"), "<Primary>s");

        GActionGroup* actions = G_ACTION_GROUP(group);
        GVariant* state = g_action_group_get_action_state(actions, "a7");
        ASSERT_TRUE(state) << "a checkable entry has a boolean state";
        EXPECT_TRUE(g_variant_get_boolean(state));
        g_variant_unref(state);
        EXPECT_FALSE(g_action_group_get_action_state(actions, "a11")) << "a plain entry has none";
        EXPECT_TRUE(g_action_group_get_action_enabled(actions, "a7"));
        EXPECT_FALSE(g_action_group_get_action_enabled(actions, "a9"));
        EXPECT_FALSE(g_action_group_has_action(actions, "a0"));

        g_object_unref(more);
        g_object_unref(inner);
        g_object_unref(first);
        g_object_unref(second);
        g_object_unref(menu);
        g_object_unref(group);
    }

    TEST(MenuModels, ThePreferencesHandlerIsFoundDepthFirst)
    {
        std::vector<MenuItem> items {
            MenuItem::item(entry("Preferences", 0, 2, 9)),
            MenuItem::submenu("App", { MenuItem::item(entry("Settings", 21, 2, 9)) }),
            MenuItem::item(entry("Later", 22, 2, 9)),
        };
        EXPECT_EQ(find_preferences_handler(items), std::optional<uint64_t>(21));
        EXPECT_EQ(find_preferences_handler({ MenuItem::item(entry("Quit", 3, 2, 8)) }), std::nullopt);
    }

    std::vector<GtkWidget*> popovers_of(GtkWidget* widget)
    {
        std::vector<GtkWidget*> found;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER_MENU(child))
                found.push_back(child);
        return found;
    }

    class Menus : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            surface = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
            zub::core::with_tree([](zub::core::NativeTree& tree) {
                tree.request_layout();
                tree.flush_layout();
            });
            run_pending();
        }
        zub::core::MenuBuilder builder(std::string name, std::vector<MenuItem> items)
        {
            return std::make_shared<const std::function<std::vector<MenuItem>(double, double)>>(
                [this, name, items](double x, double y) {
                    asked.push_back(name + " " + std::to_string(x) + "," + std::to_string(y));
                    return items;
                });
        }
        void attach(zub::core::MenuBuilder menu)
        {
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.context_menu_fn(surface, menu); });
        }
        uint64_t action(std::string name)
        {
            return zub::core::register_menu_action([this, name] { ran.push_back(name); });
        }

        NodeId surface {};
        std::vector<std::string> asked;
        std::vector<std::string> ran;
    };

    TEST_F(Menus, ASecondaryPressOpensTheBuiltMenuAtThePointer)
    {
        uint64_t copy = action("copy");
        attach(builder("first", { MenuItem::item(entry("Copy", copy)) }));
        GtkWidget* widget = widget_for(surface);
        EXPECT_TRUE(gtk_widget_get_can_target(widget));
        std::vector<GtkEventController*> clicks = controllers_on(widget, GTK_TYPE_GESTURE_CLICK);
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(clicks[0])), guint(GDK_BUTTON_SECONDARY));
        ASSERT_EQ(controllers_on(widget, GTK_TYPE_GESTURE_LONG_PRESS).size(), 1u);

        g_signal_emit_by_name(clicks[0], "pressed", 1, 12.7, 30.2);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "first 12.700000,30.200000");
        std::vector<GtkWidget*> popovers = popovers_of(widget);
        ASSERT_EQ(popovers.size(), 1u);
        GdkRectangle rect {};
        ASSERT_TRUE(gtk_popover_get_pointing_to(GTK_POPOVER(popovers[0]), &rect));
        EXPECT_EQ(rect.x, 12);
        EXPECT_EQ(rect.y, 30);
        EXPECT_EQ(rect.width, 1);
        EXPECT_EQ(rect.height, 1);
        EXPECT_FALSE(gtk_popover_get_has_arrow(GTK_POPOVER(popovers[0])));

        // The menu's action (in the group on the widget) sends the menu-action event, whose
        // handler runs in the core. The popover is held: another test's pointer grab on the shared
        // display may close and release it early.
        GtkWidget* popover = GTK_WIDGET(g_object_ref(popovers[0]));
        gtk_widget_activate_action(widget, ("zubmenu.a" + std::to_string(copy)).c_str(), nullptr);
        run_pending();
        EXPECT_EQ(ran, (std::vector<std::string> { "copy" }));

        run_pending();
        gtk_popover_popdown(GTK_POPOVER(popover));
        run_pending();
        EXPECT_TRUE(popovers_of(widget).empty()) << "a closed menu is released";
        EXPECT_FALSE(gtk_widget_get_parent(popover));
        g_object_unref(popover);
        zub::core::remove_menu_action(copy);
    }

    TEST_F(Menus, ANewBuilderReplacesTheOldOneWithoutMoreGesturesAndAnEmptyMenuShowsNothing)
    {
        attach(builder("first", { MenuItem::item(entry("Copy", 5)) }));
        attach(builder("second", {}));
        GtkWidget* widget = widget_for(surface);
        EXPECT_EQ(controllers_on(widget, GTK_TYPE_GESTURE_CLICK).size(), 1u);
        EXPECT_EQ(controllers_on(widget, GTK_TYPE_GESTURE_LONG_PRESS).size(), 1u);
        g_signal_emit_by_name(controllers_on(widget, GTK_TYPE_GESTURE_LONG_PRESS)[0], "pressed", 3.0, 4.0);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "second 3.000000,4.000000");
        EXPECT_TRUE(popovers_of(widget).empty());
    }

    TEST_F(Menus, AButtonMenuOpensBelowTheButtonInsteadOfTapping)
    {
        zub::spec::ButtonProps props;
        props.title = "More";
        NodeId more = append(*zub::core::current_root(), "zub.button", props);
        std::vector<uint64_t> tapped;
        zub::core::on_node_event(more, [&](const zub::core::NativeEvent& event) {
            if (event.kind == zub::core::EventKind::Tap)
                tapped.push_back(1);
        });
        zub::core::MenuBuilder menu = builder("button", { MenuItem::item(entry("Share", 8)) });
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.set_button_menu(more, menu); });
        GtkWidget* widget = widget_for(more);
        g_signal_emit_by_name(widget, "clicked");
        EXPECT_EQ(asked.size(), 1u);
        // Read at once: the tests share one display, and a pointer grab held by another test's
        // popover makes GTK close this one again on a later turn.
        std::vector<GtkWidget*> popovers = popovers_of(widget);
        ASSERT_EQ(popovers.size(), 1u);
        EXPECT_EQ(gtk_popover_get_position(GTK_POPOVER(popovers[0])), GTK_POS_BOTTOM);
        GdkRectangle rect {};
        ASSERT_TRUE(gtk_popover_get_pointing_to(GTK_POPOVER(popovers[0]), &rect));
        EXPECT_EQ(rect.width, std::max(1, gtk_widget_get_width(widget))) << "it points at the whole button";
        run_pending();
        EXPECT_TRUE(tapped.empty());
    }

}
}
