#include "panel_fixture.hpp"

#include <zub/core/windows/windows.hpp>
#include <zub/gtk/windows/dialog_windows.hpp>
#include <zub/gtk/windows/preferences_dialogs.hpp>

namespace zub::piece_settings {
namespace {

    using namespace zub::piece_settings::test;
    using zub::core::NodeId;

    // The settings presented in a window opened as a preferences host of a running application:
    // the panel finds the host's dialog by the window's id and fills it.
    class PreferencesHost : public PanelFixture {
    protected:
        void SetUp() override
        {
            PanelFixture::SetUp();
            static int round = 0;
            std::string id
                = "org.zub.PreferencesHostTest.p" + std::to_string(getpid()) + "r" + std::to_string(++round);
            application = adw_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
            ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
            g_application_set_default(G_APPLICATION(application));
            gtk_application_add_window(GTK_APPLICATION(application), GTK_WINDOW(window));
        }
        void TearDown() override
        {
            g_application_set_default(nullptr);
            gtk_application_remove_window(GTK_APPLICATION(application), GTK_WINDOW(window));
            while (GList* windows = gtk_application_get_windows(GTK_APPLICATION(application)))
                gtk_window_destroy(GTK_WINDOW(windows->data));
            run_pending();
            g_object_unref(application);
            PanelFixture::TearDown();
        }
        AdwApplication* application { nullptr };
    };

    TEST_F(PreferencesHost, ThePanelOfAPreferencesWindowFillsItsDialog)
    {
        zub::core::WindowConfig config;
        config.title = "Preferences";
        config.width = 480;
        config.height = 560;
        config.style = zub::gtk::PREFERENCES_HOST_MODE;
        config.window_key = "zub.preferences";
        NodeId window_root;
        NodeId root = zub::core::WindowRegistry::open(config, [&](NodeId parent) {
            window_root = parent;
            ShellProps props;
            props.pages = { page("appearance", { group(next_settings_id(), { action_row(21, "Theme") }) }),
                page("language", { group(next_settings_id(), { action_row(22, "Language") }) }) };
            props.visible_page = "language";
            props.window_id = parent.key();
            panel = append(parent, PANEL_KIND, std::move(props));
            zub::core::with_tree_call(&zub::core::NativeTree::add_event_handler, panel, handler);
        });
        ASSERT_EQ(root, window_root);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();

        GtkWidget* dialog = zub::gtk::preferences_dialog_for_window(root.key());
        ASSERT_TRUE(ADW_IS_PREFERENCES_WINDOW(dialog));
        EXPECT_TRUE(gtk_widget_get_visible(dialog)) << "presented on its parent";
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Preferences");
        std::shared_ptr<SettingsPanelState> shell = state();
        ASSERT_TRUE(shell);
        EXPECT_FALSE(shell->embedded()) << "the pages went into the dialog";
        EXPECT_STREQ(
            adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(dialog)), "language");
        GtkWidget* theme = shell->action_rows.at(21).get();
        EXPECT_EQ(gtk_widget_get_ancestor(theme, ADW_TYPE_PREFERENCES_WINDOW), dialog);

        g_signal_emit_by_name(theme, "activated");
        run_pending();
        EXPECT_EQ(handler->seen, std::vector<std::string> { "zub-piece-settings:row=21" });

        // Done closes the dialog, and with it the window's root.
        EXPECT_EQ(zub::core::WindowRegistry::find_by_key("zub.preferences"), std::optional<NodeId>(root));
        zub::core::WindowRegistry::close(root);
        run_pending();
        EXPECT_EQ(zub::core::WindowRegistry::find_by_key("zub.preferences"), std::nullopt);
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root));
        EXPECT_EQ(zub::gtk::dialog_window_count(), 0u);
        g_object_unref(dialog);
    }

}
}
