#include "gtk_tree_fixture.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include <adwaita.h>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/windows/dialog_windows.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/gtk/windows/preferences_dialogs.hpp>
#include <zub/gtk/windows/secondary_window.hpp>

#include "windows/window_shell.hpp"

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
        // When set, every event goes on to it (the core's sink) after it was written down.
        std::shared_ptr<CoreEventSink> next;
        void deliver(uint64_t key, NativeEvent event) override
        {
            std::string line = std::to_string(key) + " " + std::to_string(int(event.kind));
            if (const auto* byte = event.as<zub::core::payload::Byte>())
                line += " " + std::to_string(int(byte->value));
            seen.push_back(line);
            if (next)
                next->deliver(key, std::move(event));
        }
    };

    std::string event_line(uint64_t key, EventKind kind, std::optional<int> byte = std::nullopt)
    {
        std::string line = std::to_string(key) + " " + std::to_string(int(kind));
        if (byte)
            line += " " + std::to_string(*byte);
        return line;
    }

    // The natural height of the first header bar inside the widget (0 without one).
    int header_height_in(GtkWidget* widget)
    {
        if (ADW_IS_HEADER_BAR(widget)) {
            int natural = 0;
            gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
            return natural;
        }
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (int height = header_height_in(child))
                return height;
        return 0;
    }

    // The dialog's default size less its window frame: what its content gets.
    std::pair<int, int> content_size_of(GtkWidget* dialog)
    {
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(dialog), &width, &height);
        WindowSize frame = window_frame_size(dialog);
        return { width - frame.width, height - frame.height };
    }

    bool has_label_with_text(GtkWidget* widget, const char* text)
    {
        if (GTK_IS_LABEL(widget) && std::string(gtk_label_get_text(GTK_LABEL(widget))) == text)
            return true;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            if (has_label_with_text(child, text))
                return true;
        return false;
    }

    class DialogWindowTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            adw_init();
            static int round = 0;
            std::string id
                = "org.zub.DialogWindowTest.p" + std::to_string(getpid()) + "r" + std::to_string(++round);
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
        void adopt_main_window()
        {
            gtk_application_add_window(GTK_APPLICATION(application), GTK_WINDOW(window));
        }

        NodeId open_preferences_host_window(const char* title, double width, double height)
        {
            return open_styled_window(PREFERENCES_HOST_MODE, title, width, height);
        }
        NodeId open_styled_window(uint8_t style, const char* title, double width, double height,
            zub::core::WindowContent content = {})
        {
            zub::core::WindowConfig config;
            config.title = title;
            config.width = width;
            config.height = height;
            config.style = style;
            return zub::core::WindowRegistry::open(config, std::move(content));
        }
        void send_window_command(NodeId root, const zub::core::WindowCommand& command)
        {
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.set_window_state(root, command); });
        }
        void present(NodeId root)
        {
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.present_window(root); });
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
        auto [width, height] = content_size_of(dialog);
        EXPECT_EQ(width, 640) << "the window's frame comes on top of the content's width";
        EXPECT_GT(height, 300) << "the dialog's header comes on top of the content";
        int header_height = height - 300;

        set_dialog_window_size(widget_for(root), 700, 200);
        EXPECT_EQ(content_size_of(dialog), std::make_pair(700, 200 + header_height));
        set_dialog_window_title(widget_for(root), "Settings");
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Settings");

        EXPECT_EQ(preferences_dialog_for(root.key() + 1), nullptr) << "no host with that root";
        g_object_unref(dialog);
        g_object_unref(again);
        g_object_unref(filed);

        zub::core::WindowRegistry::close(root);
        run_pending();
        EXPECT_EQ(dialog_window_count(), 0u);
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root))
            << "the dialog's closing removed the window's root";
        EXPECT_EQ(preferences_dialog_for_window(root.key()), nullptr);
    }

    TEST_F(DialogWindowTest, ClosingTellsTheDialogsRootThenItsParentThenCloses)
    {
        NodeId parent = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        ASSERT_EQ(secondary_window_count(), 1u);
        NodeId root = open_preferences_host_window("Preferences", 400, 300);
        GtkWidget* dialog = preferences_dialog_for(root.key());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog))),
            secondary_window_of(widget_for(parent)));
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
        EXPECT_EQ(sink->seen, std::vector<std::string> { event_line(root.key(), EventKind::CloseRequested) })
            << "never active, so no activity to report";

        install_event_sink(core_event_sink());
        zub::core::WindowRegistry::remove(root);
        run_pending();
    }

    TEST_F(DialogWindowTest, WithoutAParentADialogStyledWindowOpensOnItsOwnAtAFixedSize)
    {
        // The fixture's window is not the application's, so no window can be the parent.
        for (uint8_t style : { PREFERENCES_HOST_MODE, DIALOG_WINDOW_MODE }) {
            SCOPED_TRACE(int(style));
            NodeId root = open_styled_window(style, "Preferences", 400, 300);
            EXPECT_EQ(dialog_window_count(), 0u);
            ASSERT_EQ(secondary_window_count(), 1u);
            GtkWidget* opened = secondary_window_of(widget_for(root));
            ASSERT_TRUE(GTK_IS_WINDOW(opened));
            EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(opened)));
            EXPECT_EQ(preferences_dialog_for(root.key()), nullptr) << "not a preferences host";
            EXPECT_EQ(dialog_of_window(widget_for(root)), nullptr) << "no dialog either";
            zub::core::WindowRegistry::remove(root);
            run_pending();
        }

        NodeId regular = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(secondary_window_of(widget_for(regular)))));
        zub::core::WindowRegistry::remove(regular);
        run_pending();

        g_application_set_default(nullptr);
        zub::core::WindowDescription description;
        description.mode = PREFERENCES_HOST_MODE;
        EXPECT_FALSE(open_preferences_host(9, description)) << "no application, no host";
        description.mode = DIALOG_WINDOW_MODE;
        EXPECT_FALSE(open_dialog_window(9, description)) << "no application, no dialog window";
        EXPECT_EQ(dialog_window_count(), 0u);
    }

    TEST_F(DialogWindowTest, WithNoWindowShownADialogAttachesToTheMainWindowButToNoOtherHiddenWindow)
    {
        struct Case {
            const char* name;
            bool main_window;
        };
        const Case cases[] = {
            { "the hidden main window is the parent", true },
            { "a hidden window that is not the main window is none", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Built and never presented: no window of the application is shown or active.
            AppWindowParts hidden = create_app_window(GTK_APPLICATION(application), "Hidden", 500, 400);
            if (c.main_window)
                watch_window_state(hidden.window, std::nullopt);
            ASSERT_FALSE(gtk_widget_get_visible(hidden.window));
            for (uint8_t style : { PREFERENCES_HOST_MODE, DIALOG_WINDOW_MODE }) {
                SCOPED_TRACE(int(style));
                NodeId root = open_styled_window(style, "Dialog", 400, 300);
                EXPECT_EQ(dialog_window_count(), c.main_window ? 1u : 0u);
                GtkWidget* dialog = style == DIALOG_WINDOW_MODE ? dialog_of_window(widget_for(root))
                                                                : preferences_dialog_for(root.key());
                if (c.main_window) {
                    ASSERT_TRUE(dialog);
                    EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog))), hidden.window);
                } else {
                    EXPECT_EQ(dialog, nullptr);
                    EXPECT_TRUE(secondary_window_of(widget_for(root)))
                        << "a top-level window of its own instead";
                }
                if (dialog && style == PREFERENCES_HOST_MODE)
                    g_object_unref(dialog);
                zub::core::WindowRegistry::close(root);
                zub::core::WindowRegistry::remove(root);
                run_pending();
                EXPECT_EQ(dialog_window_count(), 0u);
            }
            gtk_window_destroy(GTK_WINDOW(hidden.window));
            run_pending();
        }
    }

    TEST_F(DialogWindowTest, APlainDialogWindowIsAModalWindowOnItsParentAroundItsContent)
    {
        adopt_main_window();
        NodeId label_node;
        NodeId root = open_styled_window(DIALOG_WINDOW_MODE, "Rename", 400, 300, [&](NodeId parent) {
            label_node = append(parent, "zub.label", zub::spec::LabelProps { "Inside the dialog" });
        });
        EXPECT_EQ(dialog_window_count(), 1u);
        EXPECT_EQ(secondary_window_count(), 0u) << "no top-level window of its own";
        GtkWidget* content = widget_for(root);
        GtkWidget* dialog = dialog_of_window(content);
        ASSERT_TRUE(ADW_IS_WINDOW(dialog)) << "the dialog is made when the window opens";
        EXPECT_FALSE(ADW_IS_PREFERENCES_WINDOW(dialog));
        EXPECT_EQ(preferences_dialog_for(root.key()), nullptr) << "a plain dialog is no preferences host";
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Rename");
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window));
        EXPECT_EQ(gtk_widget_get_root(widget_for(label_node)), GTK_ROOT(dialog))
            << "the content is in the dialog";

        // The content sits in a host cell inside a toast overlay, below the header bar.
        GtkWidget* cell = gtk_widget_get_parent(content);
        ASSERT_TRUE(is_cell(cell));
        GtkWidget* overlay = gtk_widget_get_parent(cell);
        ASSERT_TRUE(ADW_IS_TOAST_OVERLAY(overlay));
        GtkWidget* box = gtk_widget_get_parent(overlay);
        ASSERT_TRUE(GTK_IS_BOX(box));
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(box)), GTK_ORIENTATION_VERTICAL);
        EXPECT_TRUE(ADW_IS_HEADER_BAR(gtk_widget_get_first_child(box)));
        EXPECT_EQ(gtk_widget_get_last_child(box), overlay);

        auto sink = std::make_shared<RecordingSink>();
        sink->next = core_event_sink();
        install_event_sink(sink);
        EXPECT_FALSE(gtk_widget_get_visible(dialog)) << "presented once the loop is idle";
        run_pending();
        EXPECT_TRUE(gtk_widget_get_visible(dialog));

        // 400 × 300 asks for at least 640 wide, and the header bar comes on top of the height.
        int header = header_height_in(dialog);
        int expected_header = header <= 0 ? FALLBACK_HEADER_HEIGHT : header;
        EXPECT_EQ(content_size_of(dialog), std::make_pair(640, 300 + expected_header));

        // Every allocation of the cell tells the core the size it lays the root out at.
        auto laid_out = [&] {
            std::optional<zub::core::Size> size
                = zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.content_size(root); });
            return size && size->width == 640 && size->height == 300;
        };
        EXPECT_TRUE(run_until(laid_out)) << "the core lays the dialog's root out at the cell's size";
        EXPECT_EQ(gtk_widget_get_width(cell), 640);
        EXPECT_EQ(gtk_widget_get_height(cell), 300);
        EXPECT_GE(std::count(
                      sink->seen.begin(), sink->seen.end(), event_line(root.key(), EventKind::WindowResized)),
            1);

        install_event_sink(core_event_sink());
        zub::core::WindowRegistry::close(root);
        run_pending();
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root));
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, label_node));
    }

    TEST_F(DialogWindowTest, ClosingAPlainDialogTellsItsRootThenARegisteredParentThenCloses)
    {
        struct Case {
            const char* name;
            // Opens the parent window; gives the window and the node its activity goes to.
            std::function<std::pair<GtkWidget*, std::optional<uint64_t>>()> open_parent;
        };
        std::optional<NodeId> secondary;
        const Case cases[] = {
            { "a secondary window of the core",
                [&]() -> std::pair<GtkWidget*, std::optional<uint64_t>> {
                    secondary = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
                    return { secondary_window_of(widget_for(*secondary)), secondary->key() };
                } },
            { "the main window, whose events go to the window root",
                [&]() -> std::pair<GtkWidget*, std::optional<uint64_t>> {
                    AppWindowParts parts = create_app_window(GTK_APPLICATION(application), "Main", 500, 400);
                    watch_window_state(parts.window, std::nullopt);
                    gtk_window_present(GTK_WINDOW(parts.window));
                    return { parts.window, zub::core::WINDOW_ROOT_KEY };
                } },
            { "a window the backend keeps no record of",
                [&]() -> std::pair<GtkWidget*, std::optional<uint64_t>> {
                    GtkWidget* plain = gtk_application_window_new(GTK_APPLICATION(application));
                    gtk_window_present(GTK_WINDOW(plain));
                    return { plain, std::nullopt };
                } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            secondary.reset();
            auto [parent_window, parent_key] = c.open_parent();
            ASSERT_TRUE(parent_window);
            NodeId root = open_styled_window(DIALOG_WINDOW_MODE, "Dialog", 400, 300);
            GtkWidget* dialog = dialog_of_window(widget_for(root));
            ASSERT_TRUE(dialog);
            EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(dialog))), parent_window);
            g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
            run_pending();

            auto sink = std::make_shared<RecordingSink>();
            sink->next = core_event_sink();
            install_event_sink(sink);
            zub::core::WindowRegistry::close(root);
            std::vector<std::string> expected { event_line(root.key(), EventKind::WindowActive, 0) };
            if (parent_key)
                expected.push_back(event_line(*parent_key, EventKind::WindowActive, 1));
            expected.push_back(event_line(root.key(), EventKind::CloseRequested));
            EXPECT_EQ(sink->seen, expected);
            EXPECT_EQ(dialog_window_count(), 0u);
            run_pending();
            EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root))
                << "the close removed the window's root";
            EXPECT_EQ(dialog, nullptr) << "the closed dialog is gone";
            if (dialog)
                g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));

            install_event_sink(core_event_sink());
            if (secondary)
                zub::core::WindowRegistry::remove(*secondary);
            else
                gtk_window_destroy(GTK_WINDOW(parent_window));
            run_pending();
        }
    }

    TEST_F(DialogWindowTest, APlainDialogClosedBeforeItWasShownOnlyTellsItsClosingOnceTheCallIsOver)
    {
        adopt_main_window();
        NodeId root = open_styled_window(DIALOG_WINDOW_MODE, "Dialog", 400, 300);
        GtkWidget* content = widget_for(root);
        GtkWidget* dialog = dialog_of_window(content);
        ASSERT_TRUE(dialog);
        g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));

        auto sink = std::make_shared<RecordingSink>();
        sink->next = core_event_sink();
        install_event_sink(sink);
        zub::core::WindowRegistry::close(root);
        EXPECT_TRUE(sink->seen.empty()) << "told from an idle callback";
        EXPECT_EQ(dialog_window_count(), 0u);
        EXPECT_EQ(dialog, nullptr) << "the unshown dialog is gone at once";
        EXPECT_FALSE(close_dialog_window(content)) << "closed only once";

        run_pending();
        EXPECT_EQ(sink->seen, std::vector<std::string> { event_line(root.key(), EventKind::CloseRequested) })
            << "never active, so no activity to report";
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root));
        if (dialog)
            g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
        install_event_sink(core_event_sink());
    }

    TEST_F(DialogWindowTest, APlainDialogIsPresentedResizedAndRetitled)
    {
        adopt_main_window();
        NodeId root = open_styled_window(DIALOG_WINDOW_MODE, "Dialog", 400, 300);
        GtkWidget* content = widget_for(root);
        GtkWidget* dialog = dialog_of_window(content);
        ASSERT_TRUE(dialog);

        // Before its presentation a size is kept for it and a present leaves it to the idle job.
        send_window_command(
            root, zub::core::WindowCommand::set_frame(std::nullopt, zub::core::Size { 700, 200 }));
        present(root);
        EXPECT_FALSE(gtk_widget_get_visible(dialog));
        run_pending();
        ASSERT_TRUE(gtk_widget_get_visible(dialog));
        int header = header_height_in(dialog);
        int expected_header = header <= 0 ? FALLBACK_HEADER_HEIGHT : header;
        EXPECT_EQ(content_size_of(dialog), std::make_pair(700, 200 + expected_header));

        struct Case {
            const char* name;
            zub::core::WindowCommand command;
            std::pair<int, int> content;
        };
        const Case cases[] = {
            { "a narrow size keeps 640",
                zub::core::WindowCommand::set_frame(std::nullopt, zub::core::Size { 500, 250 }),
                { 640, 250 + expected_header } },
            { "the origin means nothing to a dialog",
                zub::core::WindowCommand::set_frame(
                    zub::core::WindowOrigin { 30, 40 }, zub::core::Size { 800, 420.5 }),
                { 800, 421 + expected_header } },
            { "a frame without a size keeps the size",
                zub::core::WindowCommand::set_frame(zub::core::WindowOrigin { 1, 2 }, std::nullopt),
                { 800, 421 + expected_header } },
        };
        for (const Case& c : cases) {
            send_window_command(root, c.command);
            run_pending();
            EXPECT_EQ(content_size_of(dialog), c.content) << c.name;
        }

        EXPECT_TRUE(set_dialog_window_title(content, "Renamed"));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Renamed");

        // A presented dialog that was hidden comes back on present.
        gtk_widget_set_visible(dialog, FALSE);
        present(root);
        EXPECT_TRUE(gtk_widget_get_visible(dialog));

        zub::core::WindowRegistry::close(root);
        run_pending();
        EXPECT_EQ(dialog_window_count(), 0u);
        EXPECT_FALSE(set_dialog_window_size(content, 900, 900)) << "a closed dialog takes no size";
    }

    TEST_F(DialogWindowTest, ReleasingTheRootOfADialogHostedWindowTakesItsDialogAlongSilently)
    {
        adopt_main_window();
        struct Case {
            const char* name;
            uint8_t style;
            bool presented;
        };
        const Case cases[] = {
            { "a shown plain dialog", DIALOG_WINDOW_MODE, true },
            { "a plain dialog not shown yet", DIALOG_WINDOW_MODE, false },
            { "a shown preferences dialog", PREFERENCES_HOST_MODE, true },
            { "a preferences host that never made its dialog", PREFERENCES_HOST_MODE, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId root = open_styled_window(c.style, "Dialog", 400, 300);
            GtkWidget* content = widget_for(root);
            GtkWidget* dialog = nullptr;
            if (c.style == DIALOG_WINDOW_MODE) {
                dialog = dialog_of_window(content);
            } else if (c.presented) {
                dialog = preferences_dialog_for(root.key());
                g_object_unref(dialog);
            }
            if (dialog)
                g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
            if (c.presented)
                run_pending();

            auto sink = std::make_shared<RecordingSink>();
            sink->next = core_event_sink();
            install_event_sink(sink);
            zub::core::WindowRegistry::remove(root);
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
            EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root));
            EXPECT_EQ(dialog_window_count(), 0u) << "no record is left behind";
            EXPECT_EQ(dialog, nullptr) << "the dialog went with the root";
            EXPECT_EQ(std::count_if(sink->seen.begin(), sink->seen.end(),
                          [&](const std::string& line) {
                              return line.rfind(std::to_string(root.key()) + " ", 0) == 0;
                          }),
                0)
                << "the core let go of the window itself";
            if (dialog)
                g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
            install_event_sink(core_event_sink());
        }
    }

    TEST_F(DialogWindowTest, AToastFromADialogHostedWindowShowsInItsDialog)
    {
        adopt_main_window();
        AppWindowParts other = create_app_window(GTK_APPLICATION(application), "Main", 500, 400);
        gtk_window_present(GTK_WINDOW(other.window));
        struct Case {
            const char* name;
            uint8_t style;
            bool from_root; // else from a label inside the window
        };
        const Case cases[] = {
            { "a label inside a plain dialog", DIALOG_WINDOW_MODE, false },
            { "the root of a plain dialog", DIALOG_WINDOW_MODE, true },
            { "the root of a preferences host", PREFERENCES_HOST_MODE, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId label_node;
            NodeId root = open_styled_window(c.style, "Dialog", 400, 300, [&](NodeId parent) {
                label_node = append(parent, "zub.label", zub::spec::LabelProps { "Saved?" });
            });
            GtkWidget* dialog = nullptr;
            if (c.style == PREFERENCES_HOST_MODE) {
                dialog = preferences_dialog_for(root.key());
                g_object_unref(dialog); // the record keeps it
            } else {
                dialog = dialog_of_window(widget_for(root));
            }
            ASSERT_TRUE(dialog);
            run_pending();

            zub::core::with_tree_call(
                &zub::core::NativeTree::show_toast, c.from_root ? root : label_node, "Saved the file");
            EXPECT_TRUE(has_label_with_text(dialog, "Saved the file")) << "the toast is in the dialog";
            EXPECT_FALSE(has_label_with_text(other.toast_overlay, "Saved the file"))
                << "not in another window's";
            if (c.style == DIALOG_WINDOW_MODE) {
                GtkWidget* overlay = gtk_widget_get_parent(gtk_widget_get_parent(widget_for(root)));
                ASSERT_TRUE(ADW_IS_TOAST_OVERLAY(overlay));
                EXPECT_TRUE(has_label_with_text(overlay, "Saved the file"))
                    << "in the overlay around the content";
            }

            zub::core::WindowRegistry::close(root);
            run_pending();
        }
        gtk_window_destroy(GTK_WINDOW(other.window));
        run_pending();
    }

}
}
