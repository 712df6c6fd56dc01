#include <zub/gtk/application/application.hpp>

#include <cstdlib>

#include <gio/gio.h>

#include <zub/reactive/log.hpp>

// The id an application gets from its configured name.
#include <zub/process/identity.hpp>

namespace zub::gtk {

namespace {

    bool valid_application_id(const char* value)
    {
        return *value != '\0' && g_utf8_validate(value, -1, nullptr) && g_application_id_is_valid(value);
    }

    void warn_invalid(std::string_view what, const char* value, const std::string& used)
    {
        // The text is not echoed raw: it may hold bytes that are not text.
        gchar* shown = g_strescape(value, nullptr);
        zub::log::warn(
            "zub_toolkit_gtk", "{} \"{}\" is not a valid application id; using {}", what, shown, used);
        g_free(shown);
    }

}

std::string application_id(const std::optional<std::string>& own_id, const std::optional<std::string>& name)
{
    std::string fallback = name ? zub::process::app_id_from_name(*name) : std::string(GENERIC_APPLICATION_ID);
    if (own_id) {
        if (valid_application_id(own_id->c_str()))
            fallback = *own_id;
        else
            warn_invalid("the application's own id", own_id->c_str(), fallback);
    }
    const char* value = std::getenv("ZUB_APP_ID");
    if (!value)
        return fallback;
    if (!valid_application_id(value)) {
        warn_invalid("ZUB_APP_ID", value, fallback);
        return fallback;
    }
    return value;
}

}

#include <zub/core/environment/urls.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/application/startup.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/process/ffi_guard.hpp>

#include <adwaita.h>

#include "windows/window_shell.hpp"

namespace zub::gtk {

std::vector<std::string> application_arguments(const std::vector<std::string>& documents)
{
    std::vector<std::string> args { "zub" };
    if (!documents.empty()) {
        args.push_back("--");
        args.insert(args.end(), documents.begin(), documents.end());
    }
    return args;
}

namespace {
    struct Activation {
        bool done { false };
        ApplicationConfig config;
        std::function<void(const MountRequest&)> mount;
    };

    // Closing the main window ends the application unless it is held; a held application keeps
    // running and the core learns that its main window went. The window closes either way, also
    // after a contained failure.
    gboolean main_window_close_requested(GtkWindow*, gpointer application)
    {
        zub::process::ffi_guard([&] {
            if (application_is_held(G_APPLICATION(application)))
                emit_native_event(zub::core::WINDOW_ROOT_KEY, zub::core::NativeEvent::close_requested());
            else
                g_application_quit(G_APPLICATION(application));
        });
        return FALSE;
    }

    void activate_main_window(GApplication* application, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* activation = static_cast<Activation*>(data);
            if (activation->done)
                return;
            activation->done = true;
            ApplicationConfig config = std::move(activation->config);
            auto mount = std::move(activation->mount);
            AppWindowParts parts = create_app_window(
                GTK_APPLICATION(application), config.title, config.width, config.height, config.chrome);
            watch_window_state(parts.window, std::nullopt);
            g_signal_connect(
                parts.window, "close-request", G_CALLBACK(main_window_close_requested), application);
            if (mount)
                mount(MountRequest {
                    GTK_APPLICATION(application), parts.content, config.width, config.height });
            gtk_window_present(GTK_WINDOW(parts.window));
        });
    }

    void open_files(GApplication* application, GFile** files, gint count, const gchar*, gpointer)
    {
        zub::process::ffi_guard([&] {
            std::vector<std::string> uris;
            for (gint i = 0; i < count; ++i) {
                gchar* uri = g_file_get_uri(files[i]);
                uris.emplace_back(uri ? uri : "");
                g_free(uri);
            }
            std::string listed = "[";
            for (size_t i = 0; i < uris.size(); ++i)
                listed += (i ? ", \"" : "\"") + uris[i] + "\"";
            listed += "]";
            zub::log::debug("zub_toolkit_gtk", "gtk: open request {}", listed);
            zub::core::deliver_open_files(std::move(uris));
            g_application_activate(application);
        });
    }

    void starting_up(GApplication*, gpointer)
    {
        zub::process::ffi_guard([] { prepare_application_startup(); });
    }

    void shutting_down(GApplication*, gpointer)
    {
        zub::process::ffi_guard(
            [] { emit_native_event(zub::core::WINDOW_ROOT_KEY, zub::core::NativeEvent::lifecycle(7)); });
    }

    void quit_activated(GSimpleAction*, GVariant*, gpointer application)
    {
        zub::process::ffi_guard([&] { g_application_quit(G_APPLICATION(application)); });
    }
}

void run_gtk_application(ApplicationConfig config, std::function<void(const MountRequest&)> mount,
    std::vector<std::string> documents)
{
    std::string id = application_id(config.app_id, config.name);
    AdwApplication* app = adw_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(app, "startup", G_CALLBACK(starting_up), nullptr);
    g_signal_connect(app, "open", G_CALLBACK(open_files), nullptr);
    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    g_signal_connect(quit, "activate", G_CALLBACK(quit_activated), app);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quit));
    const char* accels[] = { "<Primary>q", nullptr };
    gtk_application_set_accels_for_action(GTK_APPLICATION(app), "app.quit", accels);
    g_signal_connect(app, "shutdown", G_CALLBACK(shutting_down), nullptr);
    auto* activation = new Activation { false, std::move(config), std::move(mount) };
    connect_owned(app, "activate", G_CALLBACK(activate_main_window), activation);

    std::vector<std::string> args = application_arguments(documents);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    g_application_run(G_APPLICATION(app), int(args.size()), argv.data());
    // The run is over, but GTK keeps the application's windows as toplevels of the process: a
    // later run (or anything reading the process's windows) would still find them.
    while (GList* windows = gtk_application_get_windows(GTK_APPLICATION(app)))
        gtk_window_destroy(GTK_WINDOW(windows->data));
    g_object_unref(quit);
    g_object_unref(app);
}

}
