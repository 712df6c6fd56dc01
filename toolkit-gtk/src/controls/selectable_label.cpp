#include "widget_updates.hpp"

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>

// Labels whose text the user can select: the selection is reported to the node as byte offsets
// after each input that may have changed it, once GTK has settled (an idle check).
namespace zub::gtk {

namespace {
    constexpr int SELECTION_CHECK_PRIORITY = 200;

    void schedule_selection_check(GtkWidget* label)
    {
        if (!toolkit_state().selectable_labels.contains(widget_key(label)))
            return;
        auto* ref = new GWeakRef;
        g_weak_ref_init(ref, label);
        g_idle_add_full(
            SELECTION_CHECK_PRIORITY,
            [](gpointer data) -> gboolean {
                zub::process::ffi_guard([&] {
                    if (auto* widget
                        = static_cast<GtkWidget*>(g_weak_ref_get(static_cast<GWeakRef*>(data)))) {
                        check_label_selection(widget);
                        g_object_unref(widget);
                    }
                });
                return G_SOURCE_REMOVE;
            },
            ref,
            [](gpointer data) {
                g_weak_ref_clear(static_cast<GWeakRef*>(data));
                delete static_cast<GWeakRef*>(data);
            });
    }

    gboolean input_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer)
    {
        zub::process::ffi_guard([&] {
            switch (gdk_event_get_event_type(event)) {
            case GDK_MOTION_NOTIFY:
            case GDK_BUTTON_PRESS:
            case GDK_BUTTON_RELEASE:
            case GDK_KEY_PRESS:
            case GDK_KEY_RELEASE:
            case GDK_TOUCH_BEGIN:
            case GDK_TOUCH_UPDATE:
            case GDK_TOUCH_END: {
                GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
                if (GTK_IS_LABEL(widget))
                    schedule_selection_check(widget);
                break;
            }
            default:
                break;
            }
        });
        return GDK_EVENT_PROPAGATE;
    }

    void label_notified(GObject* label, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([&] { schedule_selection_check(GTK_WIDGET(label)); });
    }
    void cursor_moved(GtkLabel* label, GtkMovementStep, gint, gboolean, gpointer)
    {
        zub::process::ffi_guard([&] { schedule_selection_check(GTK_WIDGET(label)); });
    }
}

void make_label_selectable(GtkWidget* label, uint64_t node_key)
{
    toolkit_state().selectable_labels.insert(widget_key(label), SelectableLabel { node_key, std::nullopt });
    // Selecting takes the pointer: a selectable label is a pointer target.
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_widget_set_can_target(label, TRUE);
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    g_signal_connect(legacy, "event", G_CALLBACK(input_event), nullptr);
    gtk_widget_add_controller(label, legacy);
    g_signal_connect(label, "notify::has-focus", G_CALLBACK(label_notified), nullptr);
    g_signal_connect(label, "notify::label", G_CALLBACK(label_notified), nullptr);
    g_signal_connect(label, "move-cursor", G_CALLBACK(cursor_moved), nullptr);
}

void check_label_selection(GtkWidget* label)
{
    ToolkitState& state = toolkit_state();
    std::optional<SelectableLabel> record = state.selectable_labels.get(widget_key(label));
    if (!record || !GTK_IS_LABEL(label))
        return;
    const char* text = gtk_label_get_text(GTK_LABEL(label));
    int start = 0, end = 0;
    std::optional<std::pair<uint64_t, uint64_t>> selection;
    if (gtk_label_get_selection_bounds(GTK_LABEL(label), &start, &end)) {
        glong length = g_utf8_strlen(text, -1);
        glong low = std::clamp<glong>(std::min(start, end), 0, length);
        glong high = std::clamp<glong>(std::max(start, end), 0, length);
        uint64_t low_byte = uint64_t(g_utf8_offset_to_pointer(text, low) - text);
        uint64_t high_byte = uint64_t(g_utf8_offset_to_pointer(text, high) - text);
        if (low_byte < high_byte)
            selection = std::make_pair(low_byte, high_byte);
    }
    if (selection == record->reported)
        return;
    if (!selection && !record->reported)
        return;
    state.selectable_labels.with_mut(widget_key(label), [&](SelectableLabel& r) { r.reported = selection; });
    auto [from, to] = selection.value_or(std::make_pair(uint64_t(0), uint64_t(0)));
    emit_native_event(record->node_key,
        zub::core::NativeEvent {
            zub::core::EventKind::TextSelection, zub::core::payload::Range { from, to } });
}

}
