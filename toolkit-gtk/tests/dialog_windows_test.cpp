#include "gtk_tree_fixture.hpp"

#include <cmath>
#include <limits>

#include <adwaita.h>

#include <zub/core/windows.hpp>
#include <zub/gtk/dialog_windows.hpp>
#include <zub/gtk/preferences_dialogs.hpp>
#include <zub/gtk/secondary_window.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;

    TEST(DialogSize, TheWidthIsAtLeast640AndTheHeaderComesOnTopOfTheHeight)
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr int int_max = std::numeric_limits<int>::max();
        struct Case {
            const char* name;
            double width, height;
            std::optional<int> header;
            std::pair<int, int> expected;
        };
        const Case cases[] = {
            { "small content, measured header", 400, 300, 47, { 640, 347 } },
            { "a header measuring 0 counts 47", 400, 300, 0, { 640, 347 } },
            { "a negative header counts 47", 400, 300, -3, { 640, 347 } },
            { "no header bar counts nothing", 400, 300, std::nullopt, { 640, 300 } },
            { "wide content keeps its width", 800, 500, 50, { 800, 550 } },
            { "halves round away from zero", 700.5, 300.5, 47, { 701, 348 } },
            { "just under a half rounds down", 700.49, 300.49, 47, { 700, 347 } },
            { "exactly 640 stays 640", 640, 0, 47, { 640, 47 } },
            { "NaN width gives 640, NaN height the header alone", nan, nan, 47, { 640, 47 } },
            { "huge sizes stay in 32 bits", 1e12, 1e12, 47, { int_max, int_max } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(dialog_size_for(c.width, c.height, c.header), c.expected) << c.name;
    }

    struct RecordingSink final : CoreEventSink {
        std::vector<std::string> seen;
        void deliver(uint64_t key, NativeEvent event) override
        {
            std::string line = std::to_string(key) + " " + std::to_string(int(event.kind));
            if (const auto* byte = event.as<zub::core::payload::Byte>())
                line += " " + std::to_string(int(byte->value));
            seen.push_back(line);
        }
    };

    class DialogWindowTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            adw_init();
            static int round = 0;
            std::string id = "org.zub.DialogWindowTest.p" + std::to_string(getpid()) + "r" + std::to_string(++round);
            application = adw_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
            ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
            g_application_set_default(G_APPLICATION(application));
        }
        void TearDown() override
        {
            g_application_set_default(nullptr);
            while (GList* windows = gtk_application_get_windows(GTK_APPLICATION(application))) {
                if (windows->data == window) {
                    gtk_application_remove_window(GTK_APPLICATION(application), GTK_WINDOW(window));
                    continue;
                }
                gtk_window_destroy(GTK_WINDOW(windows->data));
            }
            run_pending();
            g_object_unref(application);
            GtkTreeFixture::TearDown();
        }
        // The fixture's window becomes a window of the application, so a dialog can attach to it.
        void adopt_main_window() { gtk_application_add_window(GTK_APPLICATION(application), GTK_WINDOW(window)); }

        NodeId open_preferences_host_window(const char* title, double width, double height)
        {
            zub::core::WindowConfig config;
            config.title = title;
            config.width = width;
            config.height = height;
            config.style = PREFERENCES_HOST_MODE;
            return zub::core::WindowRegistry::open(config, {});
        }

        AdwApplication* application { nullptr };
    };

    TEST_F(DialogWindowTest, APreferencesHostMakesItsDialogOnTheFirstRequestAndPresentsItOnItsParent)
    {
        adopt_main_window();
        NodeId root = open_preferences_host_window("Preferences", 400, 300);
        EXPECT_EQ(dialog_window_count(), 1u);
        EXPECT_EQ(secondary_window_count(), 0u) << "no top-level window of its own";
        run_pending();
        EXPECT_EQ(g_list_length(gtk_application_get_windows(GTK_APPLICATION(application))), 1u)
            << "no dialog before it is asked for";

        GtkWidget* dialog = preferences_dialog_for(root.key());
        ASSERT_TRUE(ADW_IS_PREFERENCES_WINDOW(dialog));
        GtkWidget* again = preferences_dialog_for(root.key());
        EXPECT_EQ(again, dialog) << "asking twice gives the same dialog";
        GtkWidget* filed = preferences_dialog_for_window(root.key());
        EXPECT_EQ(filed, dialog) << "renderers find it by the window's id";
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Preferences");
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window));
        EXPECT_FALSE(gtk_widget_get_visible(dialog)) << "presented once the loop is idle";

        run_pending();
        EXPECT_TRUE(gtk_widget_get_visible(dialog));
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(dialog), &width, &height);
        EXPECT_EQ(width, 640);
        EXPECT_GT(height, 300) << "the dialog's header comes on top of the content";
        int header_height = height - 300;

        set_dialog_window_size(widget_for(root), 700, 200);
        gtk_window_get_default_size(GTK_WINDOW(dialog), &width, &height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(700, 200 + header_height));
        set_dialog_window_title(widget_for(root), "Settings");
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Settings");

        EXPECT_EQ(preferences_dialog_for(root.key() + 1), nullptr) << "no host with that root";
        g_object_unref(dialog);
        g_object_unref(again);
        g_object_unref(filed);

        zub::core::WindowRegistry::close(root);
        run_pending();
        EXPECT_EQ(dialog_window_count(), 0u);
        EXPECT_FALSE(zub::core::with_tree_contains(root)) << "the dialog's closing removed the window's root";
        EXPECT_EQ(preferences_dialog_for_window(root.key()), nullptr);
    }

    TEST_F(DialogWindowTest, ClosingTellsTheDialogsRootThenItsParentThenCloses)
    {
        NodeId parent = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        ASSERT_EQ(secondary_window_count(), 1u);
        NodeId root = open_preferences_host_window("Preferences", 400, 300);
        GtkWidget* dialog = preferences_dialog_for(root.key());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog))), secondary_window_of(widget_for(parent)));
        run_pending();

        auto sink = std::make_shared<RecordingSink>();
        install_event_sink(sink);
        gtk_window_close(GTK_WINDOW(dialog));
        std::vector<std::string> expected {
            std::to_string(root.key()) + " " + std::to_string(int(EventKind::WindowActive)) + " 0",
            std::to_string(parent.key()) + " " + std::to_string(int(EventKind::WindowActive)) + " 1",
            std::to_string(root.key()) + " " + std::to_string(int(EventKind::CloseRequested)),
        };
        EXPECT_EQ(sink->seen, expected);
        EXPECT_EQ(dialog_window_count(), 0u);
        g_object_unref(dialog);

        install_event_sink(core_event_sink());
        zub::core::WindowRegistry::remove(root);
        zub::core::WindowRegistry::remove(parent);
        run_pending();
    }

    TEST_F(DialogWindowTest, AHostClosedBeforeItsDialogWasShownClosesOnceTheCallIsOver)
    {
        adopt_main_window();
        NodeId root = open_preferences_host_window("Preferences", 400, 300);
        auto sink = std::make_shared<RecordingSink>();
        install_event_sink(sink);
        EXPECT_TRUE(close_dialog_window(widget_for(root)));
        EXPECT_TRUE(sink->seen.empty()) << "told from an idle callback";
        EXPECT_EQ(dialog_window_count(), 0u);
        EXPECT_EQ(preferences_dialog_for(root.key()), nullptr) << "a closed host makes no dialog";
        EXPECT_FALSE(close_dialog_window(widget_for(root))) << "closed only once";
        run_pending();
        EXPECT_EQ(sink->seen.size(), 2u) << "no parent window the core knows: activity 0, then the close";
        EXPECT_EQ(sink->seen.back(), std::to_string(root.key()) + " " + std::to_string(int(EventKind::CloseRequested)));

        install_event_sink(core_event_sink());
        zub::core::WindowRegistry::remove(root);
        run_pending();
    }

    TEST_F(DialogWindowTest, WithoutAParentThePreferencesWindowOpensOnItsOwnAtAFixedSize)
    {
        // The fixture's window is not the application's, so no window can be the parent.
        NodeId root = open_preferences_host_window("Preferences", 400, 300);
        EXPECT_EQ(dialog_window_count(), 0u);
        ASSERT_EQ(secondary_window_count(), 1u);
        GtkWidget* opened = secondary_window_of(widget_for(root));
        ASSERT_TRUE(GTK_IS_WINDOW(opened));
        EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(opened)));
        EXPECT_EQ(preferences_dialog_for(root.key()), nullptr) << "not a preferences host";

        NodeId regular = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(secondary_window_of(widget_for(regular)))));
        zub::core::WindowRegistry::remove(root);
        zub::core::WindowRegistry::remove(regular);
        run_pending();

        g_application_set_default(nullptr);
        zub::core::WindowDescription description;
        description.mode = PREFERENCES_HOST_MODE;
        EXPECT_FALSE(open_preferences_host(9, description)) << "no application, no host";
    }

}
}
