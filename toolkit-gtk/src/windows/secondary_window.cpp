#include <zub/gtk/windows/secondary_window.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <adwaita.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/process/ffi_guard.hpp>

#include "window_shell.hpp"

namespace zub::gtk {

using zub::core::EventKind;
using zub::core::NativeEvent;

namespace {
    // One open window. The window owns its structure; the record holds no reference, and the
    // window's "destroy" takes the record away.
    struct SecondaryWindow {
        uint64_t node_key { 0 };
        GtkWidget* window { nullptr };
        GtkWidget* content { nullptr };
        GtkWidget* header_bar { nullptr };
        std::optional<std::pair<int, int>> reported;
    };

    std::vector<std::shared_ptr<SecondaryWindow>>& windows()
    {
        thread_local std::vector<std::shared_ptr<SecondaryWindow>> list;
        return list;
    }

    std::shared_ptr<SecondaryWindow> find_by_window(GtkWidget* window)
    {
        for (const auto& entry : windows())
            if (entry->window == window)
                return entry;
        return nullptr;
    }

    std::shared_ptr<SecondaryWindow> find_by_content(GtkWidget* content)
    {
        for (const auto& entry : windows())
            if (entry->content == content)
                return entry;
        return nullptr;
    }

    gboolean close_requested(GtkWindow* window, gpointer)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<SecondaryWindow> entry = find_by_window(GTK_WIDGET(window)))
                emit_native_event(entry->node_key, NativeEvent::close_requested());
        });
        return FALSE; // the window always closes
    }

    void activity_changed(GObject* window, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<SecondaryWindow> entry = find_by_window(GTK_WIDGET(window))) {
                bool active = gtk_window_is_active(GTK_WINDOW(window));
                emit_native_event(entry->node_key,
                    NativeEvent { EventKind::WindowActive, zub::core::payload::Byte { uint8_t(active) } });
            }
        });
    }

    // The content is the window's size less its frame and its header bar when it shows one; a new
    // size reaches the root node once the notification that found it is over.
    void size_changed(GObject* window, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<SecondaryWindow> entry = find_by_window(GTK_WIDGET(window));
            if (!entry)
                return;
            int width = 0, height = 0;
            gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
            if (entry->header_bar) {
                int header = 0;
                gtk_widget_measure(
                    entry->header_bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &header, nullptr, nullptr);
                height -= header < 1 ? FALLBACK_HEADER_HEIGHT : header;
            }
            WindowSize frame = window_frame_size(GTK_WIDGET(window));
            width -= frame.width;
            height -= frame.height;
            std::pair<int, int> size { width, height };
            if (width <= 0 || height <= 0 || entry->reported == size)
                return;
            entry->reported = size;
            uint64_t key = entry->node_key;
            defer_job([key, width, height] {
                emit_native_event(key,
                    NativeEvent { EventKind::WindowResized,
                        zub::core::payload::Point { double(width), double(height) } });
            });
        });
    }

    void destroyed(GtkWidget* window, gpointer)
    {
        std::erase_if(windows(),
            [&](const std::shared_ptr<SecondaryWindow>& entry) { return entry->window == window; });
    }
}

zub::core::NativeView open_secondary_window(
    uint64_t node_key, const zub::core::WindowDescription& description)
{
    GApplication* application = g_application_get_default();
    if (!application || !GTK_IS_APPLICATION(application))
        return nullptr;
    AppWindowParts parts = create_app_window(GTK_APPLICATION(application), std::string(description.title),
        description.width, description.height, description.chrome);
    auto entry = std::make_shared<SecondaryWindow>();
    entry->node_key = node_key;
    entry->window = parts.window;
    entry->content = parts.content;
    entry->header_bar = parts.header_bar;
    entry->reported = std::make_pair(saturate_to_i32(description.width), saturate_to_i32(description.height));
    windows().push_back(entry);
    g_signal_connect(parts.window, "close-request", G_CALLBACK(close_requested), nullptr);
    g_signal_connect(parts.window, "notify::is-active", G_CALLBACK(activity_changed), nullptr);
    g_signal_connect(parts.window, "notify::default-width", G_CALLBACK(size_changed), nullptr);
    g_signal_connect(parts.window, "notify::default-height", G_CALLBACK(size_changed), nullptr);
    g_signal_connect(parts.window, "destroy", G_CALLBACK(destroyed), nullptr);
    watch_window_state(parts.window, node_key);
    // The core holds the content; the window keeps its own structure alive until it is closed.
    zub::core::NativeView content = adopt_widget(parts.content);
    if (!description.hidden)
        gtk_window_present(GTK_WINDOW(parts.window));
    return content;
}

GtkWidget* secondary_window_of(GtkWidget* content)
{
    std::shared_ptr<SecondaryWindow> entry = find_by_content(content);
    return entry ? entry->window : nullptr;
}

bool close_secondary_window(GtkWidget* content)
{
    GtkWidget* window = secondary_window_of(content);
    if (!window)
        return false;
    gtk_window_close(GTK_WINDOW(window));
    return true;
}

bool present_secondary_window(GtkWidget* content)
{
    GtkWidget* window = secondary_window_of(content);
    if (!window)
        return false;
    gtk_window_present(GTK_WINDOW(window));
    return true;
}

std::optional<uint64_t> secondary_window_node(GtkWidget* window)
{
    std::shared_ptr<SecondaryWindow> entry = window ? find_by_window(window) : nullptr;
    return entry ? std::optional<uint64_t>(entry->node_key) : std::nullopt;
}

size_t secondary_window_count() { return windows().size(); }

GtkWidget* active_secondary_window()
{
    for (const auto& entry : windows())
        if (gtk_window_is_active(GTK_WINDOW(entry->window)))
            return entry->window;
    return nullptr;
}

}
