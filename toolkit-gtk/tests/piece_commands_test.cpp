// Commands, menus and toolbar items built by pieces, shown by the GTK backend in a real application
// window: the header bar's item widgets, the menu bar's GMenu model and its actions, and the
// application's accelerators, used as a user would.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <adwaita.h>

#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/gtk/containers/nav_host.hpp>
#include <zub/gtk/menus/menus.hpp>
#include <zub/gtk/menus/toolbar.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/command.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/pieces/standard_menus.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/testing/processes.hpp>

#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"
#include "private_gdk_display.hpp"

// The X11 window of a surface. Declared here: the X11 header's macros clash with names of the
// tests built in the same unit.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace zub::gtk::piece_commands {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;
    using pieces::Command;
    using pieces::ElementKey;
    using pieces::ToolbarItem;
    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::localization::LocalizedString;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;

    // Keeps every event the backend emits and hands it on to the core.
    struct CommandEventLog final : CoreEventSink {
        std::shared_ptr<CoreEventSink> core = core_event_sink();
        EventLog seen;
        void deliver(uint64_t key, NativeEvent event) override
        {
            seen.deliver(key, event);
            core->deliver(key, std::move(event));
        }
    };

    // One menu item of a model, flattened: its label, action and accelerator.
    struct ModelItem {
        std::string label;
        std::string action;
        std::string accel;
    };

    std::string attribute(GMenuModel* model, int index, const char* name)
    {
        gchar* value = nullptr;
        if (!g_menu_model_get_item_attribute(model, index, name, "s", &value))
            return "";
        std::string out = value;
        g_free(value);
        return out;
    }

    void flatten(GMenuModel* model, std::vector<ModelItem>& out)
    {
        for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
            out.push_back({ attribute(model, i, "label"), attribute(model, i, "action"),
                attribute(model, i, "accel") });
            for (const char* link : { G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU })
                if (GMenuModel* inner = g_menu_model_get_item_link(model, i, link)) {
                    flatten(inner, out);
                    g_object_unref(inner);
                }
        }
    }

    std::optional<ModelItem> find_label(const std::vector<ModelItem>& items, const std::string& label)
    {
        for (const ModelItem& item : items)
            if (item.label == label)
                return item;
        return std::nullopt;
    }

    GtkWidget* find_child(GtkWidget* widget, GType type)
    {
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child)) {
            if (G_TYPE_CHECK_INSTANCE_TYPE(child, type))
                return child;
            if (GtkWidget* found = find_child(child, type))
                return found;
        }
        return nullptr;
    }

    std::string action_name(uint64_t id)
    {
        return std::string(MENU_ACTION_PREFIX) + ".a" + std::to_string(id);
    }

    class PieceCommands : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            zub::log::init_logging();
            ASSERT_TRUE(gtk_init_check()) << "no display";
            adw_init();
            zub::reactive::glib::install_host();
            zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
        }
        void SetUp() override
        {
            if (m_own_display) {
                ASSERT_TRUE(m_own_display->display()) << "no private X server";
                m_shared_display = gdk_display_get_default();
                gdk_display_manager_set_default_display(gdk_display_manager_get(), m_own_display->display());
            }
            zub::log::set_max_level(zub::log::Level::Warn);
            locale_before = zub::localization::locale_signal().get_untracked();
            zub::localization::set_locale("en");
            std::string id
                = "org.zub.PieceCommands.p" + std::to_string(getpid()) + "r" + std::to_string(++round);
            application = adw_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
            ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
            g_application_set_default(G_APPLICATION(application));
            parts = create_app_window(GTK_APPLICATION(application), "Commands", 480, 320);
            zub::core::install_tree(make_gtk_tree(parts.content, 480, 320));
            install_event_sink(log);
            gtk_window_present(GTK_WINDOW(parts.window));
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(parts.window); }));
            page = Scope::new_child_of(zub::reactive::root_scope());
        }
        void TearDown() override
        {
            Scope::dispose(page);
            if (slot.scope())
                Scope::dispose(*slot.scope());
            zub::core::set_undo_handler({});
            // The core remembers the installed menu bar per thread, and skips an install of the
            // same shape: the next test's window must get its menu bar anew.
            zub::core::install_menu_bar({});
            zub::localization::set_locale(locale_before);
            zub::reactive::drain_effects();
            run_pending();
            install_event_sink(nullptr);
            zub::core::install_tree(nullptr);
            g_application_set_default(nullptr);
            while (GList* windows = gtk_application_get_windows(GTK_APPLICATION(application)))
                gtk_window_destroy(GTK_WINDOW(windows->data));
            g_object_unref(application);
            run_pending();
            if (m_shared_display)
                gdk_display_manager_set_default_display(gdk_display_manager_get(), m_shared_display);
        }

        // The window goes on an X server of the test's own: keys typed there meet no other test's
        // window. Called before SetUp. GTK keeps objects on a display it showed a window on after
        // the display is closed, and polls its connection: a server stopped at the end of the test
        // would end the process at its next main-loop turn ("Fatal IO error"), so the server lives
        // until the process exits, as in the pointer tests.
        void use_own_display()
        {
            static PrivateGdkDisplay server(PrivateGdkDisplay::AtEnd::KeepOpen);
            m_own_display = &server;
        }
        const PrivateGdkDisplay* own_display() const { return m_own_display; }

        uint64_t mount(std::vector<ToolbarItem> items)
        {
            uint64_t id = zub::reactive::with_scope(page, [&] {
                return pieces::Toolbar::mount(
                    zub::core::current_toolbar_owner(), pieces::ToolbarItems(std::move(items)));
            });
            settle();
            return id;
        }
        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
        }
        // Activates the widget as the keyboard does; a button reports its click once GTK's short
        // press animation is over, so the wait is for `done`.
        template <class Done> void activate(GtkWidget* widget, Done done)
        {
            ASSERT_TRUE(gtk_widget_activate(widget));
            EXPECT_TRUE(run_until(done)) << "the activation was never reported";
            settle();
        }
        template <class P> NodeId append(NodeId parent, std::string_view kind, P props)
        {
            PropsValue boxed = PropsValue::make(std::move(props));
            zub::core::NewNode node;
            node.kind = kind;
            node.props = &boxed;
            node.layout = std::make_shared<zub::core::PlainContainerLayout>();
            node.create_native = true;
            return zub::core::append_new_node(parent, std::move(node));
        }
        GtkWidget* widget_for(NodeId node)
        {
            return zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return widget_of(tree.node(node)->native_view); });
        }
        GtkWidget* item_widget(const std::string& id) { return toolbar_item_widget(parts.window, id); }
        size_t toolbar_actions() const { return log->seen.count(EventKind::ToolbarAction); }

        // The menu bar's model as GTK shows it, flattened.
        std::vector<ModelItem> menu_bar_items()
        {
            std::vector<ModelItem> out;
            GtkWidget* bar = find_child(parts.window, GTK_TYPE_POPOVER_MENU_BAR);
            EXPECT_TRUE(bar) << "no menu bar in the window";
            if (bar)
                flatten(gtk_popover_menu_bar_get_menu_model(GTK_POPOVER_MENU_BAR(bar)), out);
            return out;
        }
        void install_menus(pieces::MenuItemsSource items)
        {
            zub::reactive::with_scope(page, [&] {
                slot.replace(std::move(items), [](std::vector<zub::core::MenuItem> entries) {
                    zub::core::install_menu_bar(std::move(entries));
                });
            });
            settle();
        }
        // A button of the window bound to the action, as a menu item is: GTK makes it insensitive
        // while the action is disabled.
        GtkWidget* actionable(const std::string& action)
        {
            GtkWidget* button = gtk_button_new_with_label(action.c_str());
            gtk_actionable_set_action_name(GTK_ACTIONABLE(button), action.c_str());
            gtk_box_append(GTK_BOX(gtk_widget_get_parent(parts.header_bar)), button);
            run_pending();
            return button;
        }

        const PrivateGdkDisplay* m_own_display { nullptr };
        GdkDisplay* m_shared_display { nullptr };
        static inline int round = 0;
        std::string locale_before;
        AdwApplication* application { nullptr };
        AppWindowParts parts;
        std::shared_ptr<CommandEventLog> log { std::make_shared<CommandEventLog>() };
        ScopeKey page;
        pieces::EffectSlot slot;
    };

    TEST_F(PieceCommands, ToolbarItemsShowAtBothEndsOfTheHeaderBarAndAClickReachesTheCommandOnce)
    {
        int saved = 0, went_back = 0;
        Command save = zub::reactive::with_scope(
            page, [&] { return Command(ElementKey::fixed("cmd.save"), "Save", [&] { ++saved; }); });
        std::vector<ToolbarItem> items;
        items.push_back(ToolbarItem::from_command(save));
        ToolbarItem back = ToolbarItem::button("back", "Back").on_action([&] { ++went_back; });
        back.placement = 1;
        items.push_back(std::move(back));
        mount(std::move(items));

        GtkWidget* save_button = item_widget("cmd.save");
        GtkWidget* back_button = item_widget("back");
        ASSERT_TRUE(save_button);
        ASSERT_TRUE(back_button);
        auto boxes = toolbar_boxes(parts.window);
        ASSERT_TRUE(boxes);
        EXPECT_EQ(gtk_widget_get_parent(back_button), boxes->first) << "a leading item sits at the start";
        EXPECT_EQ(gtk_widget_get_parent(save_button), boxes->second) << "the others at the end";
        EXPECT_EQ(gtk_widget_get_ancestor(save_button, ADW_TYPE_HEADER_BAR), parts.header_bar);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(save_button)), "Save");

        activate(save_button, [&] { return saved > 0; });
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(went_back, 0);
        activate(back_button, [&] { return went_back > 0; });
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(went_back, 1);
    }

    TEST_F(PieceCommands, AToggleItemFollowsItsSignalBothWaysWithoutEcho)
    {
        Signal<bool> shown = Signal<bool>::create_in(false, page);
        int actions = 0;
        std::vector<ToolbarItem> items;
        ToolbarItem toggle
            = ToolbarItem("shown", pieces::toolbar_kind::SignalToggle { shown }).with_title("Shown");
        toggle.action = std::make_shared<const std::function<void()>>([&] { ++actions; });
        items.push_back(std::move(toggle));
        mount(std::move(items));
        GtkWidget* widget = item_widget("shown");
        ASSERT_TRUE(widget && GTK_IS_TOGGLE_BUTTON(widget));
        EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)));

        activate(widget, [&] { return toolbar_actions() > 0; });
        EXPECT_TRUE(shown.get_untracked()) << "a click sets the signal";
        EXPECT_EQ(actions, 1);
        EXPECT_EQ(toolbar_actions(), 1u) << "one report for one click, none echoed back";
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)));

        shown.set(false);
        settle();
        EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)))
            << "the signal reaches the widget";
        EXPECT_EQ(toolbar_actions(), 1u) << "the core's change is not reported as the user's";
        EXPECT_EQ(actions, 1);
        EXPECT_EQ(item_widget("shown"), widget) << "changed in place";
    }

    TEST_F(PieceCommands, ALocaleChangeRetitlesItemsAndMenuEntriesInPlace)
    {
        std::vector<ToolbarItem> items;
        ToolbarItem cut = ToolbarItem::button("cut", LocalizedString("zub_cut")).on_action([] {});
        cut.placement = 1;
        items.push_back(std::move(cut));
        items.push_back(
            ToolbarItem::button("copy", "Copy").with_tooltip(LocalizedString("zub_copy")).on_action([] {}));
        items.push_back(ToolbarItem::button("fixed", "Fixed").on_action([] {}));
        mount(std::move(items));
        std::vector<pieces::MenuItem> menu;
        pieces::MenuItem edit("Edit");
        pieces::MenuItem paste("");
        paste.role = zub::core::menu_role::Paste;
        edit.children = std::vector<pieces::MenuItem> {};
        edit.children->push_back(std::move(paste));
        edit.children->push_back(pieces::MenuItem(LocalizedString("zub_select_all")).with_action([] {}));
        menu.push_back(std::move(edit));
        install_menus(std::move(menu));
        EXPECT_TRUE(find_label(menu_bar_items(), "Paste"));
        EXPECT_TRUE(find_label(menu_bar_items(), "Select All"));

        GtkWidget* cut_widget = item_widget("cut");
        GtkWidget* copy_widget = item_widget("copy");
        GtkWidget* fixed_widget = item_widget("fixed");
        ASSERT_TRUE(cut_widget && copy_widget && fixed_widget);
        zub::localization::set_locale("de");
        settle();
        EXPECT_EQ(item_widget("cut"), cut_widget) << "no item is rebuilt";
        EXPECT_EQ(item_widget("copy"), copy_widget);
        EXPECT_EQ(item_widget("fixed"), fixed_widget);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(cut_widget)), "Ausschneiden");
        EXPECT_STREQ(gtk_widget_get_tooltip_text(copy_widget), "Kopieren");
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(fixed_widget)), "Fixed");
        std::vector<ModelItem> entries = menu_bar_items();
        EXPECT_TRUE(find_label(entries, "Einfügen")) << "the role's title in the new locale";
        EXPECT_TRUE(find_label(entries, "Alles auswählen"));
        EXPECT_FALSE(find_label(entries, "Paste"));
    }

    class PieceCommandsTyped : public PieceCommands {
    protected:
        void SetUp() override
        {
            use_own_display();
            PieceCommands::SetUp();
        }
    };

    TEST_F(PieceCommandsTyped, AMenuOfCommandsBecomesGtkMenusActionsAndAccelerators)
    {
        int saved = 0, locked_runs = 0, undone = 0, redone = 0;
        zub::core::set_undo_handler([&](uint8_t command) { ++(command == 0 ? undone : redone); });
        auto [save, locked] = zub::reactive::with_scope(page, [&] {
            return std::make_pair(Command(ElementKey::fixed("cmd.save"), "Save", [&] { ++saved; })
                                      .with_shortcut(zub::core::Shortcut { "s", true, false, false, false }),
                Command(ElementKey::fixed("cmd.locked"), "Locked", [&] { ++locked_runs; }).enabled([] {
                    return false;
                }));
        });
        std::vector<pieces::MenuItem> menu;
        pieces::MenuItem file("File");
        file.children = std::vector<pieces::MenuItem> {};
        file.children->push_back(pieces::MenuItem::from_command(save));
        file.children->push_back(pieces::MenuItem::from_command(locked));
        pieces::MenuItem undo("");
        undo.role = zub::core::menu_role::Undo;
        file.children->push_back(std::move(undo));
        pieces::MenuItem quit("");
        quit.role = zub::core::menu_role::Quit;
        file.children->push_back(std::move(quit));
        menu.push_back(std::move(file));
        install_menus(std::move(menu));

        std::vector<ModelItem> entries = menu_bar_items();
        std::optional<ModelItem> save_item = find_label(entries, "Save");
        std::optional<ModelItem> locked_item = find_label(entries, "Locked");
        std::optional<ModelItem> undo_item = find_label(entries, "Undo");
        std::optional<ModelItem> quit_item = find_label(entries, "Quit");
        ASSERT_TRUE(save_item && locked_item && undo_item && quit_item);
        EXPECT_EQ(save_item->accel, "<Primary>s");
        EXPECT_EQ(undo_item->action, action_name(zub::core::undo_action_id(0)));
        EXPECT_EQ(undo_item->accel, "<Primary>z");
        EXPECT_EQ(quit_item->action, "app.quit") << "a role without a handler takes GTK's own action";
        ASSERT_EQ(save_item->action.rfind("zubmenu.a", 0), 0u) << save_item->action;

        EXPECT_TRUE(gtk_widget_activate_action(parts.content, save_item->action.c_str(), nullptr));
        settle();
        EXPECT_EQ(saved, 1) << "choosing the entry performs the command once";

        GtkWidget* locked_button = actionable(locked_item->action);
        GtkWidget* save_button = actionable(save_item->action);
        EXPECT_FALSE(gtk_widget_get_sensitive(locked_button) && gtk_widget_is_sensitive(locked_button))
            << "a disabled command greys what shows its action";
        EXPECT_TRUE(gtk_widget_is_sensitive(save_button));
        gtk_widget_activate_action(parts.content, locked_item->action.c_str(), nullptr);
        settle();
        EXPECT_EQ(locked_runs, 0) << "and its action does nothing";

        // The accelerator, from a key press typed on the window's own display. Without a window
        // manager nothing gives the window the keyboard: the test does, and types again while the
        // press was not taken (a window can be mapped before it takes keys).
        GdkDisplay* display = gtk_widget_get_display(parts.window);
        ASSERT_EQ(display, own_display()->display());
        if (std::string_view(G_OBJECT_TYPE_NAME(display)) != "GdkX11Display")
            GTEST_SKIP() << "key presses are synthesised on X11 only";
        std::string xid
            = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(parts.window))));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (undone == 0 && std::chrono::steady_clock::now() < deadline) {
            own_display()->xdotool({ "windowfocus", xid });
            own_display()->xdotool({ "key", "--window", xid, "ctrl+z" });
            run_until([&] { return undone > 0; });
        }
        EXPECT_GE(undone, 1) << "ctrl+z reaches the undo handler through the Undo entry's accelerator";
        EXPECT_EQ(redone, 0) << "as undo, never as redo";
    }

    TEST_F(PieceCommands, TheStandardMenusEffectShowsTheApplicationsMenusAmongTheStandardOnes)
    {
        // The thread's slot outlives the test: its effect goes with the test, however it ends.
        struct DisposeMenus {
            ~DisposeMenus()
            {
                if (std::optional<ScopeKey> held = pieces::standard_menus_slot().scope())
                    Scope::dispose(*held);
            }
        } dispose_menus;
        Signal<std::string> title = Signal<std::string>::create_in("Tools", page);
        int ran = 0;
        pieces::install_standard_menus(
            std::make_shared<const std::function<std::vector<pieces::MenuItem>()>>([title, &ran] {
                pieces::MenuItem tools(title.get());
                tools.children = std::vector<pieces::MenuItem> { pieces::MenuItem("Run").with_action(
                    [&ran] { ++ran; }) };
                return std::vector<pieces::MenuItem> { std::move(tools) };
            }));
        settle();
        // The labels the menu bar shows, depth first (sections carry none).
        auto labels = [this] {
            std::vector<std::string> out;
            for (const ModelItem& item : menu_bar_items())
                if (!item.label.empty())
                    out.push_back(item.label);
            return out;
        };
        using Labels = std::vector<std::string>;
        EXPECT_EQ(labels(),
            (Labels { "Edit", "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "View", "Tools", "Run",
                "Help" }));

        std::optional<ModelItem> run = find_label(menu_bar_items(), "Run");
        ASSERT_TRUE(run);
        EXPECT_TRUE(gtk_widget_activate_action(parts.content, run->action.c_str(), nullptr));
        settle();
        EXPECT_EQ(ran, 1) << "choosing the application's entry runs its action";

        // The bar follows what the menus read, and the locale.
        title.set("Extras");
        settle();
        EXPECT_EQ(labels(),
            (Labels { "Edit", "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "View", "Extras", "Run",
                "Help" }));
        zub::localization::set_locale("de");
        settle();
        Labels german = labels();
        for (const char* title : { "Bearbeiten", "Darstellung", "Extras", "Hilfe" })
            EXPECT_NE(std::find(german.begin(), german.end(), title), german.end()) << title;
        EXPECT_EQ(std::find(german.begin(), german.end(), "Edit"), german.end());
    }

    TEST_F(PieceCommands, ACommandWhoseOwnerIsGoneIsInertInEveryForm)
    {
        ScopeKey owner = Scope::new_child_of(page);
        int performed = 0;
        Command star = zub::reactive::with_scope(
            owner, [&] { return Command(ElementKey::fixed("cmd.star"), "Star", [&] { ++performed; }); });
        std::vector<ToolbarItem> items;
        items.push_back(ToolbarItem::from_command(star));
        mount(std::move(items));
        std::vector<pieces::MenuItem> menu;
        pieces::MenuItem app("App");
        app.children = std::vector<pieces::MenuItem> {};
        app.children->push_back(pieces::MenuItem::from_command(star));
        menu.push_back(std::move(app));
        install_menus(std::move(menu));
        NodeId button = zub::reactive::with_scope(page, [&] {
            return pieces::build_piece(
                pieces::boxed(pieces::Button::from_command(star)), *zub::core::current_root());
        });
        settle();
        GtkWidget* button_widget = zub::core::with_tree(
            [&](zub::core::NativeTree& tree) { return widget_of(tree.node(button)->native_view); });
        GtkWidget* item = item_widget("cmd.star");
        std::optional<ModelItem> entry = find_label(menu_bar_items(), "Star");
        ASSERT_TRUE(button_widget && item && entry);
        EXPECT_EQ(zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.element_id(button); }),
            std::optional<std::string>("cmd.star"));

        activate(item, [&] { return performed > 0; });
        EXPECT_TRUE(gtk_widget_activate_action(parts.content, entry->action.c_str(), nullptr));
        settle();
        g_signal_emit_by_name(button_widget, "clicked");
        settle();
        EXPECT_EQ(performed, 3) << "live, every form performs it";

        Scope::dispose(owner);
        settle();
        EXPECT_FALSE(gtk_widget_get_sensitive(item)) << "the toolbar item is disabled";
        EXPECT_FALSE(gtk_widget_get_sensitive(button_widget)) << "the button is disabled";
        std::vector<ModelItem> after = menu_bar_items();
        std::optional<ModelItem> blank;
        for (const ModelItem& m : after)
            if (m.action.rfind("zubmenu.a", 0) == 0)
                blank = m;
        ASSERT_TRUE(blank) << "the entry is still there";
        EXPECT_EQ(blank->label, "") << "with an empty title";
        GtkWidget* menu_button = actionable(blank->action);
        EXPECT_FALSE(gtk_widget_is_sensitive(menu_button)) << "and greyed";

        // Forced past GTK's own sensitivity checks, nothing performs it either.
        g_signal_emit_by_name(item, "clicked");
        settle();
        g_signal_emit_by_name(button_widget, "clicked");
        settle();
        gtk_widget_activate_action(parts.content, blank->action.c_str(), nullptr);
        gtk_widget_activate_action(parts.content, entry->action.c_str(), nullptr);
        settle();
        EXPECT_EQ(performed, 3);
    }

    TEST_F(PieceCommands, TheSidebarToggleLeadsTheHeaderBarAndShowsAndHidesTheSidebar)
    {
        NodeId host
            = append(*zub::core::current_root(), "zub.nav", zub::spec::NavProps { std::nullopt, true, 0 });
        append(host, "zub.nav_page", zub::spec::NavPageProps { "Sidebar", 0 });
        settle();
        std::shared_ptr<NavHost> record = nav_host(widget_for(host));
        ASSERT_TRUE(record && record->split);
        std::vector<ToolbarItem> items;
        items.push_back(pieces::toolbar::sidebar_toggle_item(host));
        mount(std::move(items));
        GtkWidget* toggle = item_widget("zub::sidebar_toggle");
        ASSERT_TRUE(toggle);
        EXPECT_EQ(gtk_widget_get_parent(toggle), toolbar_boxes(parts.window)->first) << "it leads the bar";
        EXPECT_STREQ(gtk_widget_get_tooltip_text(toggle), "Toggle Sidebar");
        EXPECT_FALSE(record->split->sidebar_hidden);

        activate(toggle, [&] { return record->split->sidebar_hidden; });
        EXPECT_FALSE(gtk_widget_get_visible(record->split->cells[0].get())) << "a click hides the sidebar";
        activate(toggle, [&] { return !record->split->sidebar_hidden; });
        EXPECT_TRUE(gtk_widget_get_visible(record->split->cells[0].get())) << "and the next brings it back";
    }

}
}
