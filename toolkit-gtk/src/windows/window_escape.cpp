#include <zub/gtk/windows/window_escape.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/process/ffi_guard.hpp>

namespace zub::gtk {

namespace {
    struct ShownCover {
        std::unique_ptr<GWeakRef> widget;
        uint64_t node_key { 0 };
        bool escape { false };
    };

    std::vector<ShownCover>& covers()
    {
        thread_local std::vector<ShownCover> stack;
        return stack;
    }

    bool refers_to(const ShownCover& cover, GtkWidget* widget)
    {
        GObject* held = static_cast<GObject*>(g_weak_ref_get(cover.widget.get()));
        bool same = held == G_OBJECT(widget);
        if (held)
            g_object_unref(held);
        return same;
    }

    // Covers whose widget went away without being removed leave the stack.
    void drop_gone()
    {
        std::vector<ShownCover>& stack = covers();
        std::erase_if(stack, [](const ShownCover& cover) {
            GObject* held = static_cast<GObject*>(g_weak_ref_get(cover.widget.get()));
            if (!held) {
                g_weak_ref_clear(cover.widget.get());
                return true;
            }
            g_object_unref(held);
            return false;
        });
    }

    gboolean key_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer)
    {
        bool taken = false;
        zub::process::ffi_guard([&] { taken = escape_to_cover(keyval, state); });
        return taken;
    }
}

void push_shown_cover(GtkWidget* cover, uint64_t node_key, bool escape_dismissable)
{
    remove_shown_cover(cover);
    ShownCover entry;
    entry.widget = std::make_unique<GWeakRef>();
    g_weak_ref_init(entry.widget.get(), cover);
    entry.node_key = node_key;
    entry.escape = escape_dismissable;
    covers().push_back(std::move(entry));
}

void remove_shown_cover(GtkWidget* cover)
{
    std::erase_if(covers(), [cover](const ShownCover& entry) {
        if (!refers_to(entry, cover))
            return false;
        g_weak_ref_clear(entry.widget.get());
        return true;
    });
    drop_gone();
}

std::optional<uint64_t> topmost_cover_node()
{
    drop_gone();
    if (covers().empty())
        return std::nullopt;
    return covers().back().node_key;
}

std::vector<std::pair<GtkWidget*, uint64_t>> shown_covers()
{
    std::vector<std::pair<GtkWidget*, uint64_t>> out;
    for (const ShownCover& cover : covers())
        if (GObject* held = static_cast<GObject*>(g_weak_ref_get(cover.widget.get())))
            out.emplace_back(GTK_WIDGET(held), cover.node_key);
    return out;
}

bool escape_to_cover(guint keyval, GdkModifierType)
{
    if (keyval != GDK_KEY_Escape)
        return false;
    drop_gone();
    if (covers().empty() || !covers().back().escape)
        return false;
    emit_native_event(covers().back().node_key, zub::core::NativeEvent::system_back());
    return true;
}

void install_window_escape(GtkWidget* window)
{
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    // A window has capture-phase key controllers of its own: the name tells this one apart.
    gtk_event_controller_set_name(keys, WINDOW_ESCAPE_CONTROLLER);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(key_pressed), nullptr);
    gtk_widget_add_controller(window, keys);
}

}
