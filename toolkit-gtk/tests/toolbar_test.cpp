// Toolbar items in a window's header bar, through the backend's toolbar hooks: where items go,
// what their widgets report, how state changes reach them and when the bar's boxes come and go.

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <adwaita.h>

#include <zub/core/menus/toolbar.hpp>
#include <zub/gtk/menus/toolbar.hpp>
#include <zub/gtk/windows/window_chrome.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::BarItem;
    using zub::core::BarItemUpdate;
    using zub::core::BarOp;
    using zub::core::EventKind;
    using zub::core::NativeEvent;

    // The toolbar actions in the log; each must have gone to the window root.
    std::vector<zub::core::payload::Toolbar> toolbar_actions(const EventLog& log)
    {
        std::vector<zub::core::payload::Toolbar> found;
        for (const auto& [key, event] : log.events)
            if (const auto* t = event.as<zub::core::payload::Toolbar>();
                t && event.kind == EventKind::ToolbarAction) {
                EXPECT_EQ(key, zub::core::WINDOW_ROOT_KEY);
                found.push_back(*t);
            }
        return found;
    }

    BarItem item(std::string id, uint8_t placement, zub::core::BarItemState state = zub::core::BarButton {},
        uint64_t action = 0)
    {
        BarItem i;
        i.id = id;
        i.title = "Title " + id;
        i.placement = placement;
        i.state = std::move(state);
        i.action = action;
        return i;
    }

    class Toolbar : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            zub::log::init_logging();
            ASSERT_TRUE(gtk_init_check()) << "no display";
            adw_init();
        }
        void SetUp() override
        {
            zub::log::set_max_level(zub::log::Level::Warn);
            window = adw_window_new();
            content = new_fixed_container();
            header_bar = adw_header_bar_new();
            build_window_chrome(window, content, header_bar, 0);
            view = adopt_widget(content);
            log = record_events();
            gtk_window_present(GTK_WINDOW(window));
            run_pending();
        }
        void TearDown() override
        {
            remove_toolbar_record(window);
            view.reset();
            gtk_window_destroy(GTK_WINDOW(window));
            run_pending();
            install_event_sink(nullptr);
        }
        bool set(const std::vector<BarOp>& ops) { return toolkit.set_native_toolbar_items(view, ops); }
        bool update(const BarItemUpdate& change) { return toolkit.update_native_toolbar_item(view, change); }
        GtkWidget* widget(const std::string& id) { return toolbar_item_widget(window, id); }

        // The ids of a box's children, in order.
        std::string ids_in(GtkWidget* box)
        {
            std::string out;
            for (GtkWidget* child = gtk_widget_get_first_child(box); child;
                 child = gtk_widget_get_next_sibling(child)) {
                std::string id = "?";
                for (const BarItem& i : toolbar_items(window).value_or(std::vector<BarItem> {}))
                    if (widget(i.id) == child)
                        id = i.id;
                out += out.empty() ? id : " " + id;
            }
            return out;
        }
        std::string start_ids() { return ids_in(toolbar_boxes(window)->first); }
        std::string end_ids() { return ids_in(toolbar_boxes(window)->second); }
        std::string stored_ids()
        {
            std::string out;
            for (const BarItem& i : toolbar_items(window).value_or(std::vector<BarItem> {}))
                out += out.empty() ? i.id : " " + i.id;
            return out;
        }

        GtkToolkit toolkit;
        GtkWidget* window { nullptr };
        GtkWidget* content { nullptr };
        GtkWidget* header_bar { nullptr };
        zub::core::NativeView view;
        std::shared_ptr<EventLog> log;
    };

    TEST_F(Toolbar, ItemsGoToTheBoxOfTheirPlacementAfterTheNearestEarlierItemOfTheirGroup)
    {
        struct Step {
            const char* name;
            std::vector<BarOp> ops;
            const char* stored;
            const char* start;
            const char* end;
        };
        const Step steps[] = {
            { "placements 1 and 2 lead, 0 and 3 trail",
                { BarOp::place(item("a", 0), 0), BarOp::place(item("b", 1), 1), BarOp::place(item("c", 2), 2),
                    BarOp::place(item("d", 3), 3) },
                "a b c d", "b c", "a d" },
            { "index 0 goes first in its box", { BarOp::place(item("e", 1), 0) }, "e a b c d", "e b c",
                "a d" },
            { "no earlier item of its group: first, even behind items of the other group",
                { BarOp::place(item("f", 0), 1) }, "e f a b c d", "e b c", "f a d" },
            { "an index past the end appends after the last item of its group",
                { BarOp::place(item("g", 2), 40) }, "e f a b c d g", "e b c g", "f a d" },
            { "a placement past the named ones trails", { BarOp::place(item("h", 9), 3) }, "e f a h b c d g",
                "e b c g", "f a h d" },
            { "removal takes the item and its widget; an unknown id changes nothing",
                { BarOp::remove("b"), BarOp::remove("nothing") }, "e f a h c d g", "e c g", "f a h d" },
        };
        for (const Step& step : steps) {
            ASSERT_TRUE(set(step.ops)) << step.name;
            EXPECT_EQ(stored_ids(), step.stored) << step.name;
            EXPECT_EQ(start_ids(), step.start) << step.name;
            EXPECT_EQ(end_ids(), step.end) << step.name;
        }
    }

    TEST_F(Toolbar, TheBoxesArePackedOnceAndGoWithTheLastItem)
    {
        ASSERT_TRUE(set({ BarOp::place(item("a", 1), 0) }));
        auto boxes = toolbar_boxes(window);
        ASSERT_TRUE(boxes);
        GtkWidget* start = GTK_WIDGET(g_object_ref(boxes->first));
        GtkWidget* end = GTK_WIDGET(g_object_ref(boxes->second));
        EXPECT_EQ(gtk_widget_get_ancestor(start, ADW_TYPE_HEADER_BAR), header_bar);
        EXPECT_EQ(gtk_widget_get_ancestor(end, ADW_TYPE_HEADER_BAR), header_bar);
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(start)), GTK_ORIENTATION_HORIZONTAL);
        EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(start)), 6);
        EXPECT_EQ(gtk_widget_get_valign(end), GTK_ALIGN_CENTER);

        ASSERT_TRUE(set({ BarOp::place(item("b", 0), 1) }));
        EXPECT_EQ(toolbar_boxes(window)->first, start) << "later lists reuse the boxes";

        ASSERT_TRUE(set({ BarOp::remove("a"), BarOp::remove("b") }));
        EXPECT_FALSE(toolbar_record_exists(window)) << "an empty toolbar has no record";
        EXPECT_FALSE(gtk_widget_get_ancestor(start, ADW_TYPE_HEADER_BAR));
        EXPECT_FALSE(gtk_widget_get_ancestor(end, ADW_TYPE_HEADER_BAR));
        EXPECT_FALSE(update(BarItemUpdate::set_enabled("a", false))) << "no record, no update";

        ASSERT_TRUE(set({ BarOp::place(item("c", 1), 0) }));
        ASSERT_TRUE(toolbar_boxes(window));
        EXPECT_NE(toolbar_boxes(window)->first, start) << "a new list packs new boxes";
        EXPECT_EQ(gtk_widget_get_ancestor(toolbar_boxes(window)->first, ADW_TYPE_HEADER_BAR), header_bar);
        g_object_unref(start);
        g_object_unref(end);
    }

    TEST_F(Toolbar, AWidgetWithoutAHeaderBarWindowTakesNoItems)
    {
        GtkWidget* plain = gtk_window_new();
        GtkWidget* inside = new_fixed_container();
        gtk_window_set_child(GTK_WINDOW(plain), inside);
        zub::core::NativeView in_plain = adopt_widget(inside);
        EXPECT_FALSE(toolkit.set_native_toolbar_items(in_plain, { BarOp::place(item("a", 0), 0) }));
        EXPECT_FALSE(toolbar_record_exists(plain));
        zub::core::NativeView loose = adopt_widget(new_fixed_container());
        EXPECT_FALSE(toolkit.set_native_toolbar_items(loose, { BarOp::place(item("a", 0), 0) }));
        EXPECT_FALSE(toolkit.update_native_toolbar_item(loose, BarItemUpdate::set_enabled("a", false)));
        in_plain.reset();
        gtk_window_destroy(GTK_WINDOW(plain));
        run_pending();
    }

    TEST_F(Toolbar, ButtonsAndTogglesReportForTheirNativeIdOnlyWithAHandler)
    {
        BarItem with_icon = item("add", 0, zub::core::BarButton {}, 31);
        with_icon.symbol = zub::core::Symbol::builtin(0);
        with_icon.tooltip = "Add a row";
        BarItem undrawable = item("text", 0, zub::core::BarButton {}, 0);
        undrawable.symbol = zub::core::Symbol::builtin(53);
        BarItem toggle = item("bold", 1, zub::core::BarToggle { true }, 32);
        toggle.enabled = false;
        ASSERT_TRUE(
            set({ BarOp::place(with_icon, 0), BarOp::place(undrawable, 1), BarOp::place(toggle, 2) }));

        GtkWidget* add = widget("add");
        ASSERT_TRUE(GTK_IS_BUTTON(add));
        EXPECT_TRUE(GTK_IS_IMAGE(gtk_button_get_child(GTK_BUTTON(add))))
            << "a drawable symbol shows as a picture";
        EXPECT_STREQ(gtk_widget_get_tooltip_text(add), "Add a row");
        EXPECT_TRUE(gtk_widget_has_css_class(add, "flat"));
        GtkWidget* text = widget("text");
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(text)), "Title text")
            << "a symbol without a drawing shows the title";
        EXPECT_STREQ(gtk_widget_get_tooltip_text(text), "Title text")
            << "without a tooltip the title is the tooltip";

        g_signal_emit_by_name(add, "clicked");
        g_signal_emit_by_name(text, "clicked");
        ASSERT_EQ(log->events.size(), 1u) << "a button without a handler reports nothing";
        EXPECT_EQ(log->events[0].second, NativeEvent::menu_action(31));

        GtkWidget* bold = widget("bold");
        ASSERT_TRUE(GTK_IS_TOGGLE_BUTTON(bold));
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(bold)));
        EXPECT_FALSE(gtk_widget_get_sensitive(bold));
        log->events.clear();
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(bold), FALSE);
        std::vector<zub::core::payload::Toolbar> actions = toolbar_actions(*log);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0], (zub::core::payload::Toolbar { 2, "", false, 0, 32 }));
    }

    TEST_F(Toolbar, SearchFieldsReportTypingAndEnterOnlyWithAHandler)
    {
        ASSERT_TRUE(set({ BarOp::place(item("find", 0, zub::core::BarSearch { "ab", "Search", {} }, 40), 0),
            BarOp::place(item("mute", 0, zub::core::BarSearch {}, 0), 1) }));
        GtkWidget* find = widget("find");
        ASSERT_TRUE(GTK_IS_SEARCH_ENTRY(find));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(find)), "ab");
        EXPECT_EQ(gtk_editable_get_max_width_chars(GTK_EDITABLE(find)), 24);
        gchar* placeholder = nullptr;
        g_object_get(find, "placeholder-text", &placeholder, nullptr);
        EXPECT_STREQ(placeholder, "Search");
        g_free(placeholder);
        EXPECT_TRUE(log->events.empty()) << "the initial text is not reported";

        // Each change of the text posts one text action (GTK replaces a text in two changes).
        int user_changes = 0;
        gulong counter = g_signal_connect(find, "changed",
            G_CALLBACK(+[](GtkEditable*, gpointer data) { ++*static_cast<int*>(data); }), &user_changes);
        gtk_editable_set_text(GTK_EDITABLE(find), "abc");
        g_signal_handler_disconnect(find, counter);
        g_signal_emit_by_name(find, "activate");
        std::vector<zub::core::payload::Toolbar> actions = toolbar_actions(*log);
        ASSERT_GE(user_changes, 1);
        ASSERT_EQ(actions.size(), size_t(user_changes) + 1);
        for (int n = 0; n < user_changes; ++n)
            EXPECT_EQ(actions[size_t(n)].kind, 0) << "change " << n;
        EXPECT_EQ(
            actions[size_t(user_changes) - 1], (zub::core::payload::Toolbar { 0, "abc", false, 0, 40 }));
        EXPECT_EQ(actions.back(), (zub::core::payload::Toolbar { 1, "abc", false, 0, 40 }))
            << "Enter submits once";

        log->events.clear();
        GtkWidget* mute = widget("mute");
        gtk_editable_set_text(GTK_EDITABLE(mute), "typed");
        g_signal_emit_by_name(mute, "activate");
        EXPECT_TRUE(log->events.empty()) << "a field without a handler reports nothing";

        // The core's own text: set once, quietly, and not at all when it is already shown.
        ASSERT_TRUE(update(BarItemUpdate::set_text("find", "core text")));
        EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(find)), "core text");
        gulong counted = 0;
        int changes = 0;
        counted = g_signal_connect(find, "changed",
            G_CALLBACK(+[](GtkEditable*, gpointer data) { ++*static_cast<int*>(data); }), &changes);
        ASSERT_TRUE(update(BarItemUpdate::set_text("find", "core text")));
        EXPECT_EQ(changes, 0) << "the same text leaves the field alone";
        g_signal_handler_disconnect(find, counted);
        ASSERT_TRUE(update(BarItemUpdate::set_placeholder("find", "Filter")));
        g_object_get(find, "placeholder-text", &placeholder, nullptr);
        EXPECT_STREQ(placeholder, "Filter");
        g_free(placeholder);
        EXPECT_TRUE(toolbar_actions(*log).empty()) << "the core's changes are not echoed";
        const auto stored = toolbar_items(window);
        ASSERT_TRUE(stored);
        EXPECT_EQ(std::get<zub::core::BarSearch>((*stored)[0].state).text, "core text")
            << "the stored item follows";
    }

    TEST_F(Toolbar, ASegmentedItemReportsOnlyTheSegmentThatBecameActive)
    {
        zub::core::BarSegmented segments {
            { { "List", std::nullopt }, { "Grid", std::nullopt }, { "Cards", std::nullopt } }, 1
        };
        zub::core::BarSegmented outside = segments;
        outside.selected = 7;
        ASSERT_TRUE(set({ BarOp::place(item("view", 0, segments, 50), 0),
            BarOp::place(item("none", 0, outside, 51), 1) }));
        auto buttons = [&](const std::string& id) {
            std::vector<GtkToggleButton*> found;
            for (GtkWidget* child = gtk_widget_get_first_child(widget(id)); child;
                 child = gtk_widget_get_next_sibling(child))
                found.push_back(GTK_TOGGLE_BUTTON(child));
            return found;
        };
        auto active = [&](const std::string& id) {
            std::string out;
            for (GtkToggleButton* button : buttons(id))
                out += gtk_toggle_button_get_active(button) ? "1" : "0";
            return out;
        };
        ASSERT_EQ(buttons("view").size(), 3u);
        EXPECT_TRUE(gtk_widget_has_css_class(widget("view"), "linked"));
        EXPECT_EQ(active("view"), "010");
        EXPECT_EQ(active("none"), "000") << "a selection past the segments shows none active";

        gtk_toggle_button_set_active(buttons("view")[2], TRUE);
        EXPECT_EQ(active("view"), "001") << "the segments are one group";
        std::vector<zub::core::payload::Toolbar> actions = toolbar_actions(*log);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0], (zub::core::payload::Toolbar { 3, "", false, 2, 50 }));

        log->events.clear();
        ASSERT_TRUE(update(BarItemUpdate::set_selected("view", 0)));
        EXPECT_EQ(active("view"), "100");
        ASSERT_TRUE(update(BarItemUpdate::set_selected("view", 9)));
        EXPECT_EQ(active("view"), "000") << "a selection past the segments clears them all";
        EXPECT_TRUE(toolbar_actions(*log).empty()) << "the core's selection is not echoed";
    }

    TEST_F(Toolbar, UpdatesChangeOnlyWidgetsOfTheirKind)
    {
        BarItem picture = item("add", 0, zub::core::BarButton {}, 60);
        picture.symbol = zub::core::Symbol::builtin(0);
        ASSERT_TRUE(set({ BarOp::place(item("go", 0, zub::core::BarButton {}, 61), 0),
            BarOp::place(picture, 1), BarOp::place(item("on", 0, zub::core::BarToggle { false }, 62), 2),
            BarOp::place(item("note", 0, zub::core::BarLabel {}), 3),
            BarOp::place(item("sep", 0, zub::core::BarSeparator {}), 4) }));
        EXPECT_TRUE(GTK_IS_LABEL(widget("note")));
        EXPECT_TRUE(gtk_widget_has_css_class(widget("note"), "dim-label"));
        EXPECT_TRUE(GTK_IS_SEPARATOR(widget("sep")));
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(widget("sep"))), GTK_ORIENTATION_VERTICAL);

        ASSERT_TRUE(update(BarItemUpdate::set_title("go", "Go now", std::nullopt)));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget("go"))), "Go now");
        EXPECT_STREQ(gtk_widget_get_tooltip_text(widget("go")), "Go now") << "no tooltip: the title";
        ASSERT_TRUE(update(BarItemUpdate::set_title("add", "Add more", std::string("Adds a row"))));
        EXPECT_TRUE(GTK_IS_IMAGE(gtk_button_get_child(GTK_BUTTON(widget("add"))))) << "the picture stays";
        EXPECT_STREQ(gtk_widget_get_tooltip_text(widget("add")), "Adds a row");

        ASSERT_TRUE(update(BarItemUpdate::set_on("on", true)));
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget("on"))));
        ASSERT_TRUE(update(BarItemUpdate::set_on("go", true))) << "a plain button is no toggle: untouched";
        ASSERT_TRUE(update(BarItemUpdate::set_enabled("on", false)));
        EXPECT_FALSE(gtk_widget_get_sensitive(widget("on")));
        ASSERT_TRUE(update(BarItemUpdate::set_text("note", "ignored")));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget("note"))), "Title note");
        EXPECT_TRUE(update(BarItemUpdate::set_enabled("unknown", false))) << "a record without that item";
        EXPECT_TRUE(toolbar_actions(*log).empty()) << "no update is echoed";
        EXPECT_TRUE(std::get<zub::core::BarToggle>((*toolbar_items(window))[2].state).on);
    }

    TEST_F(Toolbar, AMenuItemIsAMenuButtonWithTheMenusActions)
    {
        zub::core::MenuEntry share;
        share.title = "Share";
        share.action = 70;
        ASSERT_TRUE(set({ BarOp::place(
            item("more", 0, zub::core::BarMenu { { zub::core::MenuItem::item(share) } }), 0) }));
        GtkWidget* button = widget("more");
        ASSERT_TRUE(GTK_IS_MENU_BUTTON(button));
        GMenuModel* model = gtk_menu_button_get_menu_model(GTK_MENU_BUTTON(button));
        ASSERT_TRUE(model);
        EXPECT_EQ(g_menu_model_get_n_items(model), 1);
        EXPECT_STREQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(button)), "Title more");
        gtk_widget_activate_action(button, "zubmenu.a70", nullptr);
        ASSERT_EQ(log->events.size(), 1u);
        EXPECT_EQ(log->events[0].second, NativeEvent::menu_action(70));
    }

    TEST_F(Toolbar, AWindowThatGoesTakesItsRecordAlong)
    {
        ASSERT_TRUE(set({ BarOp::place(item("a", 1), 0) }));
        GtkWidget* start = GTK_WIDGET(g_object_ref(toolbar_boxes(window)->first));
        GtkWidget* gone = window;
        view.reset();
        gtk_window_destroy(GTK_WINDOW(window));
        run_pending();
        EXPECT_FALSE(toolbar_record_exists(gone)) << "forgotten with the window";
        window = adw_window_new(); // for TearDown
        EXPECT_FALSE(gtk_widget_get_ancestor(start, ADW_TYPE_HEADER_BAR));
        g_object_unref(start);
    }

    // The core's tree hands a window root's bar to the backend: the root's widget finds its
    // window's header bar.
    class ToolbarThroughTheTree : public GtkTreeFixture { };

    TEST_F(ToolbarThroughTheTree, TheRootsWindowShowsTheItems)
    {
        NodeId root = *zub::core::current_root();
        auto set = [&](const std::vector<BarOp>& ops) {
            return zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return tree.set_toolbar_items(root, ops); });
        };
        EXPECT_FALSE(set({ BarOp::place(item("a", 1), 0) })) << "a window without a header bar";

        // The same content, now in a window with a header bar.
        g_object_ref(content);
        gtk_window_set_child(GTK_WINDOW(window), nullptr);
        GtkWidget* framed = adw_window_new();
        GtkWidget* header_bar = adw_header_bar_new();
        build_window_chrome(framed, content, header_bar, 0);
        g_object_unref(content);
        ASSERT_TRUE(set({ BarOp::place(item("a", 1), 0), BarOp::place(item("b", 0), 1) }));
        ASSERT_TRUE(toolbar_boxes(framed));
        EXPECT_EQ(gtk_widget_get_ancestor(toolbar_boxes(framed)->first, ADW_TYPE_HEADER_BAR), header_bar);
        GtkWidget* a = toolbar_item_widget(framed, "a");
        ASSERT_TRUE(a);
        EXPECT_EQ(gtk_widget_get_parent(a), toolbar_boxes(framed)->first);
        EXPECT_TRUE(zub::core::with_tree([&](zub::core::NativeTree& tree) {
            return tree.update_toolbar_item(root, BarItemUpdate::set_enabled("a", false));
        }));
        EXPECT_FALSE(gtk_widget_get_sensitive(a));

        // Put the content back for the fixture's teardown.
        g_object_ref(content);
        GtkWidget* frame = gtk_widget_get_parent(content);
        if (GTK_IS_BOX(frame))
            gtk_box_remove(GTK_BOX(frame), content);
        ASSERT_FALSE(gtk_widget_get_parent(content));
        gtk_window_set_child(GTK_WINDOW(window), content);
        g_object_unref(content);
        remove_toolbar_record(framed);
        gtk_window_destroy(GTK_WINDOW(framed));
        run_pending();
    }

}
}
