// The application's commands in a real application window: the menu bar GTK shows (labels and
// accelerators), its actions chosen through GTK, check marks read back through a check button
// bound to the same action, and accelerators typed on a display of the test's own.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <adwaita.h>

#include <vitrello/app_config.hpp>
#include <vitrello/commands.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/pieces/standard_menus.hpp>
#include <zub/preferences/file.hpp>
#include <zub/preferences/preference.hpp>
#include <zub/preferences/settings.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/testing/support.hpp>

#include "gtk_tree_fixture.hpp"
#include "private_gdk_display.hpp"

extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace vitrello::test {
namespace {

    using namespace zub::gtk;
    using namespace zub::gtk::test;
    using zub::preferences::PreferenceFile;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using zub::testing::ScopedEnv;
    using zub::testing::TempDir;

    constexpr uint8_t DATES = 1;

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

    class CommandsGtk : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            zub::log::init_logging();
            ASSERT_TRUE(gtk_init_check()) << "no display";
            adw_init();
            zub::reactive::glib::install_host();
            zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
            zub::localization::install_localization("en", app_catalog());
        }
        void SetUp() override
        {
            if (m_own_display) {
                ASSERT_TRUE(m_own_display->display()) << "no private X server";
                m_shared_display = gdk_display_get_default();
                gdk_display_manager_set_default_display(gdk_display_manager_get(), m_own_display->display());
            }
            zub::log::set_max_level(zub::log::Level::Warn);
            zub::preferences::detail::forget_cached_signals();
            zub::localization::set_locale("en");
            std::string id
                = "dev.corvanel.CommandsGtk.p" + std::to_string(getpid()) + "r" + std::to_string(++round);
            application = adw_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
            ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
            g_application_set_default(G_APPLICATION(application));
            parts = create_app_window(GTK_APPLICATION(application), "Commands", 480, 320);
            zub::core::install_tree(make_gtk_tree(parts.content, 480, 320));
            install_event_sink(core_event_sink());
            gtk_window_present(GTK_WINDOW(parts.window));
            ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(parts.window); }));
            window_scope = Scope::new_child_of(zub::reactive::root_scope());
            install_page_routes(
                PageRoutes { [](uint8_t ordinal) -> std::string {
                                return ordinal == DATES ? "dates" : ordinal == ABOUT_PAGE ? "about" : "";
                            },
                    {} });
            // Menu actions run outside the window's scope: the target is found from the root (the
            // window is no registered window of the core here).
            page = Signal<uint8_t>::create_in(DATES, zub::reactive::root_scope());
            provide_command_target(zub::reactive::root_scope(), CommandTarget { page, std::nullopt });
            // The menus are the application's, built in the root scope as the shell does.
            zub::pieces::install_standard_menus(
                zub::reactive::with_scope(zub::reactive::root_scope(), [] { return application_menus(); }));
            settle();
        }
        void TearDown() override
        {
            if (std::optional<ScopeKey> held = zub::pieces::standard_menus_slot().scope())
                Scope::dispose(*held);
            Scope::dispose(window_scope);
            install_page_routes({});
            zub::core::install_menu_bar({});
            zub::localization::set_locale("en");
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
        void use_own_display() { m_own_display.emplace(); }

        void settle()
        {
            zub::reactive::drain_effects();
            run_pending();
            zub::reactive::drain_effects();
        }
        std::vector<ModelItem> menu_bar_items()
        {
            std::vector<ModelItem> out;
            GtkWidget* bar = find_child(parts.window, GTK_TYPE_POPOVER_MENU_BAR);
            EXPECT_TRUE(bar) << "no menu bar in the window";
            if (bar)
                flatten(gtk_popover_menu_bar_get_menu_model(GTK_POPOVER_MENU_BAR(bar)), out);
            return out;
        }
        bool find_label(const std::string& label)
        {
            for (const ModelItem& found : menu_bar_items())
                if (found.label == label)
                    return true;
            return false;
        }
        ModelItem item(const std::string& label)
        {
            for (const ModelItem& found : menu_bar_items())
                if (found.label == label)
                    return found;
            ADD_FAILURE() << "no menu item " << label;
            return {};
        }
        // A check button of the window bound to the action: GTK shows the action's state in it.
        GtkWidget* check_for(const std::string& action)
        {
            GtkWidget* check = gtk_check_button_new();
            gtk_actionable_set_action_name(GTK_ACTIONABLE(check), action.c_str());
            gtk_box_append(GTK_BOX(gtk_widget_get_parent(parts.header_bar)), check);
            run_pending();
            return check;
        }
        void choose(const std::string& label)
        {
            ModelItem entry = item(label);
            ASSERT_FALSE(entry.action.empty()) << label;
            EXPECT_TRUE(gtk_widget_activate_action(parts.content, entry.action.c_str(), nullptr)) << label;
            settle();
        }

        TempDir dir;
        ScopedEnv prefs_dir { "ZUB_PREFS_DIR", dir.path().string() };
        ScopedEnv app_id { "ZUB_APP_ID", "test.commands_gtk" };
        ScopedEnv theme { "ZUB_THEME", std::nullopt };
        std::optional<PrivateGdkDisplay> m_own_display;
        GdkDisplay* m_shared_display { nullptr };
        static inline int round = 0;
        AdwApplication* application { nullptr };
        zub::gtk::AppWindowParts parts;
        ScopeKey window_scope;
        Signal<uint8_t> page = Signal<uint8_t>::create(0);
    };

    TEST_F(CommandsGtk, TheMenuBarShowsTheCommandsWithTheirAccelerators)
    {
        std::vector<std::string> labels;
        for (const ModelItem& entry : menu_bar_items())
            if (!entry.label.empty())
                labels.push_back(entry.label);
        using Labels = std::vector<std::string>;
        Labels wanted { "View", "Appearance", "Light", "Follow the system", "Dark", "Toggle pseudo-locale",
            "Star page", "Save screenshot…", "Script", "Record", "Play script", "Clear recording" };
        auto at = labels.begin();
        for (const std::string& label : wanted) {
            at = std::find(at, labels.end(), label);
            EXPECT_NE(at, labels.end()) << label << " missing or out of order";
        }
        struct Case {
            const char* label;
            const char* accel;
        };
        const Case cases[] = {
            { "Light", "<Primary><Alt>1" },
            { "Follow the system", "<Primary><Alt>2" },
            { "Dark", "<Primary><Alt>3" },
            { "Toggle pseudo-locale", "<Primary><Shift>x" },
            { "Star page", "<Primary>d" },
            { "Save screenshot…", "<Primary><Alt>s" },
            { "Record", "<Primary><Shift>r" },
            { "Play script", "<Primary><Shift>p" },
            { "Clear recording", "<Primary><Shift>k" },
        };
        for (const Case& c : cases) {
            ModelItem entry = item(c.label);
            EXPECT_EQ(entry.accel, c.accel) << c.label;
            gchar** accels
                = gtk_application_get_accels_for_action(GTK_APPLICATION(application), entry.action.c_str());
            ASSERT_TRUE(accels && accels[0]) << c.label << " has no accelerator in the application";
            // GTK gives the accelerator back in its own spelling ("<Control>" for "<Primary>").
            guint key = 0, wanted_key = 0;
            GdkModifierType mods {}, wanted_mods {};
            ASSERT_TRUE(gtk_accelerator_parse(accels[0], &key, &mods)) << accels[0];
            ASSERT_TRUE(gtk_accelerator_parse(c.accel, &wanted_key, &wanted_mods));
            EXPECT_EQ(key, wanted_key) << c.label;
            EXPECT_EQ(mods, wanted_mods) << c.label << ": " << accels[0];
            g_strfreev(accels);
        }
        GtkWidget* play = gtk_button_new();
        gtk_actionable_set_action_name(GTK_ACTIONABLE(play), item("Play script").action.c_str());
        gtk_box_append(GTK_BOX(gtk_widget_get_parent(parts.header_bar)), play);
        run_pending();
        EXPECT_FALSE(gtk_widget_is_sensitive(play)) << "no script to play: GTK greys Play";
    }

    TEST_F(CommandsGtk, ChoosingTheItemsWritesThePreferencesAndMovesTheCheckMarks)
    {
        GtkWidget* dark = check_for(item("Dark").action);
        GtkWidget* system = check_for(item("Follow the system").action);
        EXPECT_FALSE(gtk_check_button_get_active(GTK_CHECK_BUTTON(dark)));
        EXPECT_TRUE(gtk_check_button_get_active(GTK_CHECK_BUTTON(system)));

        choose("Dark");
        EXPECT_EQ(PreferenceFile::get("zub.appearance"), "dark");
        EXPECT_TRUE(run_until([&] {
            settle();
            return gtk_check_button_get_active(GTK_CHECK_BUTTON(check_for(item("Dark").action)));
        })) << "Dark is checked once the preference holds it";
        EXPECT_FALSE(
            gtk_check_button_get_active(GTK_CHECK_BUTTON(check_for(item("Follow the system").action))));

        choose("Follow the system");
        EXPECT_EQ(PreferenceFile::get("zub.appearance"), std::nullopt)
            << "system, the default, removes the line";
        EXPECT_EQ(uint8_t(zub::preferences::APPEARANCE_PREFERENCE.signal().get_untracked()), 2);

        choose("Star page");
        EXPECT_EQ(PreferenceFile::get("vitrello.starred"), "dates");
        EXPECT_TRUE(run_until([&] {
            settle();
            return gtk_check_button_get_active(GTK_CHECK_BUTTON(check_for(item("Remove star").action)));
        })) << "the star item is retitled and checked";

        // The pseudo-locale retitles every item: the toggle is found again by its accelerator.
        auto pseudo = [&] {
            for (const ModelItem& found : menu_bar_items())
                if (found.accel == "<Primary><Shift>x")
                    return found.action;
            return std::string();
        };
        EXPECT_FALSE(gtk_check_button_get_active(GTK_CHECK_BUTTON(check_for(pseudo()))));
        choose("Toggle pseudo-locale");
        EXPECT_EQ(zub::localization::current_locale(), "en-XA");
        EXPECT_FALSE(find_label("Toggle pseudo-locale")) << "the titles follow the pseudo-locale";
        EXPECT_TRUE(run_until([&] {
            settle();
            return gtk_check_button_get_active(GTK_CHECK_BUTTON(check_for(pseudo())));
        })) << "the toggle is checked under the pseudo-locale";
        EXPECT_TRUE(gtk_widget_activate_action(parts.content, pseudo().c_str(), nullptr));
        settle();
        EXPECT_EQ(zub::localization::current_locale(), "en");
        EXPECT_TRUE(find_label("Toggle pseudo-locale"));
    }

    class CommandsGtkTyped : public CommandsGtk {
    protected:
        void SetUp() override
        {
            use_own_display();
            CommandsGtk::SetUp();
        }
        // Types `keys` on the window's own display until `done` (nothing gives the window the
        // keyboard without a window manager, so the test does).
        template <class Done> bool type_until(const std::string& keys, Done done)
        {
            GdkDisplay* display = gtk_widget_get_display(parts.window);
            if (std::string_view(G_OBJECT_TYPE_NAME(display)) != "GdkX11Display")
                return false;
            std::string xid
                = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(parts.window))));
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                m_own_display->xdotool({ "windowfocus", xid });
                m_own_display->xdotool({ "key", "--window", xid, keys });
                run_until([&] {
                    settle();
                    return done();
                });
            }
            return done();
        }
    };

    TEST_F(CommandsGtkTyped, TheAcceleratorsReachTheCommands)
    {
        if (std::string_view(G_OBJECT_TYPE_NAME(gtk_widget_get_display(parts.window))) != "GdkX11Display")
            GTEST_SKIP() << "key presses are synthesised on X11 only";
        EXPECT_TRUE(type_until("ctrl+d", [] { return PreferenceFile::get("vitrello.starred") == "dates"; }))
            << "ctrl+d stars the page shown";
        page.set(NO_PAGE);
        settle();
        EXPECT_TRUE(type_until("ctrl+d", [] {
            return PreferenceFile::get("vitrello.starred") == "dates,about";
        })) << "with no page shown the star goes to About";
        EXPECT_TRUE(type_until("ctrl+alt+3", [] { return PreferenceFile::get("zub.appearance") == "dark"; }))
            << "ctrl+alt+3 chooses Dark";
    }

}
}
