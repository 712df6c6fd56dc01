#include <zub/piece_settings/slots.hpp>

#include <adwaita.h>

#include <string>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/piece_settings/shell_props.hpp>
#include <zub/piece_settings/slot_host.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/panic.hpp>

#include "settings_gtk_state.hpp"

namespace zub::piece_settings {

SettingsGtkState& settings_gtk_state()
{
    // Left to the process's end: widgets are not unreferenced while the thread tears down.
    thread_local auto* state = new SettingsGtkState;
    return *state;
}

uint64_t next_settings_id() { return ++settings_gtk_state().last_slot_id; }

namespace {

    GtkWidget* slot_create(const zub::core::PropsValue& props, uint64_t)
    {
        const auto* slot = props.get<SlotProps>();
        if (!slot)
            zub::panic("zub renderer: props are not SlotProps");
        GtkWidget* widget = gtk_fixed_new();
        if (slot->mode == SlotMode::Hidden) {
            gtk_widget_set_visible(widget, FALSE);
            gtk_widget_set_can_target(widget, FALSE);
            gtk_widget_set_can_focus(widget, FALSE);
        }
        SettingsGtkState& state = settings_gtk_state();
        g_object_ref(widget);
        auto [it, inserted] = state.slot_widgets.try_emplace(slot->slot_id, widget);
        if (!inserted) {
            GtkWidget* earlier = std::exchange(it->second, widget);
            state.slot_ids.erase(earlier);
            g_object_unref(earlier);
        }
        state.slot_ids.insert_or_assign(widget, slot->slot_id);
        return widget;
    }

    void slot_update(GtkWidget*, const zub::core::PropsValue&) { }

    zub::core::Size slot_measure(GtkWidget*, const zub::core::SizeProposal& proposal)
    {
        return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
    }

    void slot_release(GtkWidget* widget)
    {
        SettingsGtkState& state = settings_gtk_state();
        auto it = state.slot_ids.find(widget);
        if (it == state.slot_ids.end())
            return;
        uint64_t slot_id = it->second;
        state.slot_ids.erase(it);
        auto held = state.slot_widgets.find(slot_id);
        if (held != state.slot_widgets.end() && held->second == widget) {
            state.slot_widgets.erase(held);
            g_object_unref(widget);
        }
    }

    struct FillEvent {
        uint64_t slot_id;
        uint64_t panel_key;
    };

    gboolean send_fill_event(gpointer data)
    {
        zub::process::ffi_guard([&] {
            const auto* fill = static_cast<const FillEvent*>(data);
            zub::gtk::emit_native_event(fill->panel_key,
                zub::core::NativeEvent::named(
                    std::string(SETTINGS_FILL_EVENT), std::to_string(fill->slot_id), 0.0));
        });
        return G_SOURCE_REMOVE;
    }

}

zub::gtk::RendererEntry settings_slot_renderer()
{
    return { SLOT_KIND, &slot_create, &slot_update, &slot_measure, &slot_release };
}

static const zub::gtk::RendererRegistration slot_registration { &settings_slot_renderer };

GtkWidget* slot_widget(uint64_t slot_id)
{
    SettingsGtkState& state = settings_gtk_state();
    auto it = state.slot_widgets.find(slot_id);
    return it == state.slot_widgets.end() ? nullptr : it->second;
}

std::optional<double> reported_slot_width(uint64_t slot_id)
{
    SettingsGtkState& state = settings_gtk_state();
    auto it = state.slot_widths.find(slot_id);
    if (it == state.slot_widths.end())
        return std::nullopt;
    return it->second;
}

void forget_slot_width(uint64_t slot_id) { settings_gtk_state().slot_widths.erase(slot_id); }

bool place_slot(SlotPlacement& placement, GtkWidget* panel, uint64_t panel_key)
{
    GtkWidget* widget = slot_widget(placement.slot_id);
    if (!widget || !panel || gtk_widget_get_parent(widget) != panel || !placement.target)
        return true;
    gtk_fixed_remove(GTK_FIXED(panel), widget);
    GtkWidget* target = placement.target.get();
    if (placement.kind == SlotPlacement::Kind::Host) {
        gtk_widget_set_parent(widget, target);
        uint64_t slot_id = placement.slot_id;
        set_slot_host_on_allocate(
            target, [slot_id, panel_key](int width) { report_slot_width(slot_id, panel_key, width); });
    } else {
        gtk_widget_set_valign(widget, GTK_ALIGN_CENTER);
        adw_action_row_add_suffix(ADW_ACTION_ROW(target), widget);
    }
    return false;
}

void report_slot_width(uint64_t slot_id, uint64_t panel_key, int width)
{
    double value = double(width);
    auto [it, inserted] = settings_gtk_state().slot_widths.try_emplace(slot_id, value);
    if (!inserted) {
        if (it->second == value)
            return;
        it->second = value;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, send_fill_event, new FillEvent { slot_id, panel_key },
        [](gpointer data) { delete static_cast<FillEvent*>(data); });
}

}
