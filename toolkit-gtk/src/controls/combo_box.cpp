#include <string>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/toolkit/widget_ref.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/native_controls.hpp>

#include "native_controls.hpp"

// The combo box of "zub.piece.combobox" nodes: an editable entry with a list of suggestions. Typing
// and picking a suggestion both reach the node as the entry's new text.
namespace zub::gtk {

namespace {
    struct ComboRecord {
        WidgetRef combo;
        WidgetRef entry;
        UpdateGuard guard;
    };

    void entry_changed(GtkEditable* entry, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* link = static_cast<ControlLink*>(data);
            if (*link->guard)
                return;
            emit_native_event(
                link->node_key, zub::core::NativeEvent::text_changed(gtk_editable_get_text(entry)));
        });
    }

    void append_items(GtkComboBoxText* combo, const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
            gtk_combo_box_text_append_text(combo, item.c_str());
    }

    GtkWidget* create_combo_box(const zub::core::PropsValue& props, uint64_t node_key)
    {
        const auto& combo_props = require_props<zub::spec::ComboProps>(props, "ComboProps");
        GtkWidget* combo = gtk_combo_box_text_new_with_entry();
        append_items(GTK_COMBO_BOX_TEXT(combo), combo_props.items);
        GtkWidget* entry = gtk_combo_box_get_child(GTK_COMBO_BOX(combo));
        // Without its entry the box still shows its items, but there is nothing to report or update.
        if (!entry || !GTK_IS_ENTRY(entry))
            return combo;
        if (!combo_props.placeholder.empty())
            gtk_entry_set_placeholder_text(GTK_ENTRY(entry), combo_props.placeholder.c_str());
        if (!combo_props.text.empty())
            gtk_editable_set_text(GTK_EDITABLE(entry), combo_props.text.c_str());
        UpdateGuard guard = new_update_guard();
        connect_owned(entry, "changed", G_CALLBACK(entry_changed), new ControlLink { guard, node_key });
        control_registry<ComboRecord>().insert(
            widget_key(combo), ComboRecord { WidgetRef(combo), WidgetRef(entry), guard });
        return combo;
    }

    void update_combo_box(GtkWidget* widget, const zub::core::PropsValue& value)
    {
        const auto* update = value.get<zub::spec::ComboUpdate>();
        if (!update)
            return;
        std::optional<ComboRecord> record = control_registry<ComboRecord>().get(widget_key(widget));
        if (!record)
            return;
        GtkEditable* entry = GTK_EDITABLE(record->entry.get());
        if (const auto* text = std::get_if<zub::spec::ComboUpdate::Text>(&update->change)) {
            if (text->text == gtk_editable_get_text(entry))
                return;
            GuardRaised raised(record->guard);
            gtk_editable_set_text(entry, text->text.c_str());
            return;
        }
        // A new list never changes what the user typed, though GTK empties and fills the model.
        const auto& items = std::get<zub::spec::ComboUpdate::Items>(update->change);
        std::string typed = gtk_editable_get_text(entry);
        GuardRaised raised(record->guard);
        GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(record->combo.get());
        gtk_combo_box_text_remove_all(combo);
        append_items(combo, items.items);
        if (typed != gtk_editable_get_text(entry))
            gtk_editable_set_text(entry, typed.c_str());
    }

    RendererEntry combo_box_renderer()
    {
        return { zub::spec::COMBO_BOX_KIND, &create_combo_box, &update_combo_box, &measure_text_control,
            &release_control<ComboRecord> };
    }
}

static const RendererRegistration combo_box_registration { &combo_box_renderer };

}
