#include "content_size.hpp"

#include <memory>
#include <optional>
#include <utility>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/containers.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/window_escape.hpp>
#include <zub/process/ffi_guard.hpp>

#include "containers/piece_covers.hpp"

namespace zub::gtk {

using zub::core::NativeEvent;

namespace {
    struct ContentWatch {
        WeakWidget content;
        uint64_t root_key { 0 };
        std::pair<int, int> reported;
        GdkFrameClock* clock { nullptr };
        gulong handler { 0 };
    };

    // After each frame the allocation is final: a size that differs from the last one reported is
    // the content area's new size.
    void frame_painted(GdkFrameClock*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* watch = static_cast<ContentWatch*>(data);
            GtkWidget* content = watch->content.get();
            if (!content)
                return;
            std::pair<int, int> size { gtk_widget_get_width(content), gtk_widget_get_height(content) };
            g_object_unref(content);
            if (size.first <= 0 || size.second <= 0 || size == watch->reported)
                return;
            watch->reported = size;
            emit_native_event(watch->root_key,
                NativeEvent { zub::core::EventKind::WindowResized,
                    zub::core::payload::Point { double(size.first), double(size.second) } });
            lay_out_covers(size.first, size.second);
        });
    }

    void stop_watching(ContentWatch& watch)
    {
        if (watch.clock && watch.handler)
            g_signal_handler_disconnect(watch.clock, watch.handler);
        if (watch.clock)
            g_object_unref(watch.clock);
        watch.clock = nullptr;
        watch.handler = 0;
    }

    void content_realized(GtkWidget* content, gpointer data)
    {
        auto* watch = static_cast<ContentWatch*>(data);
        stop_watching(*watch);
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(content)) {
            watch->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
            watch->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(frame_painted), watch);
        }
    }

    void content_unrealized(GtkWidget*, gpointer data) { stop_watching(*static_cast<ContentWatch*>(data)); }
}

void watch_content_size(GtkWidget* content, uint64_t root_key, int width, int height)
{
    if (!content)
        return;
    auto* watch = new ContentWatch { WeakWidget(content), root_key, { width, height }, nullptr, 0 };
    g_signal_connect(content, "realize", G_CALLBACK(content_realized), watch);
    g_signal_connect(content, "unrealize", G_CALLBACK(content_unrealized), watch);
    // The watch goes with the content.
    g_object_weak_ref(
        G_OBJECT(content),
        [](gpointer data, GObject*) {
            auto* gone = static_cast<ContentWatch*>(data);
            stop_watching(*gone);
            delete gone;
        },
        watch);
    if (gtk_widget_get_realized(content))
        content_realized(content, watch);
}

void lay_out_covers(int width, int height)
{
    ContainerRegistries& registries = container_registries();
    for (auto [cover, node_key] : shown_covers()) {
        CoverPlacement place = cover_placement(height, registries.sheet_covers.contains(widget_key(cover)));
        GtkWidget* parent = gtk_widget_get_parent(cover);
        if (parent && GTK_IS_FIXED(parent))
            gtk_fixed_move(GTK_FIXED(parent), cover, 0, place.y);
        gtk_widget_set_size_request(cover, width, place.height);
        g_object_unref(cover);
        emit_native_event(node_key, NativeEvent::resized(double(width), double(place.height)));
    }
}

}
