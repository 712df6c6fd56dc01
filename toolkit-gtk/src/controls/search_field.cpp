#include <memory>
#include <string>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/toolkit/widget_ref.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/native_controls.hpp>

#include "native_controls.hpp"

// The search field of "zub.piece.searchfield" nodes: a GtkSearchEntry whose edits reach the node as
// text changes.
namespace zub::gtk {

namespace {
    // GTK reports an edit of a search entry after its typing delay, so a text the program set
    // is reported after the guard is down again. The field therefore also remembers the last text
    // the node knows (the one it sent or was given) and reports only a text that differs from it.
    struct SearchLink {
        UpdateGuard guard;
        std::shared_ptr<std::string> known;
        uint64_t node_key { 0 };
    };

    struct SearchRecord {
        WidgetRef entry;
        UpdateGuard guard;
        std::shared_ptr<std::string> known;
    };

    void search_changed(GtkSearchEntry* entry, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* link = static_cast<SearchLink*>(data);
            if (*link->guard)
                return;
            std::string text = gtk_editable_get_text(GTK_EDITABLE(entry));
            if (text == *link->known)
                return;
            *link->known = text;
            emit_native_event(link->node_key, zub::core::NativeEvent::text_changed(std::move(text)));
        });
    }

    GtkWidget* create_search_field(const zub::core::PropsValue& props, uint64_t node_key)
    {
        const auto& search = require_props<zub::spec::SearchProps>(props, "SearchProps");
        GtkWidget* entry = gtk_search_entry_new();
        if (!search.placeholder.empty())
            g_object_set(entry, "placeholder-text", search.placeholder.c_str(), nullptr);
        if (!search.text.empty())
            gtk_editable_set_text(GTK_EDITABLE(entry), search.text.c_str());
        UpdateGuard guard = new_update_guard();
        auto known = std::make_shared<std::string>(search.text);
        connect_owned(
            entry, "search-changed", G_CALLBACK(search_changed), new SearchLink { guard, known, node_key });
        control_registry<SearchRecord>().insert(
            widget_key(entry), SearchRecord { WidgetRef(entry), guard, known });
        return entry;
    }

    void update_search_field(GtkWidget* widget, const zub::core::PropsValue& value)
    {
        const auto* text = value.get<std::string>();
        if (!text)
            return;
        std::optional<SearchRecord> record = control_registry<SearchRecord>().get(widget_key(widget));
        if (!record)
            return;
        GtkEditable* entry = GTK_EDITABLE(record->entry.get());
        // The user's own typing coming back: the caret and the selection stay where they are.
        if (*text == gtk_editable_get_text(entry))
            return;
        *record->known = *text;
        GuardRaised raised(record->guard);
        gtk_editable_set_text(entry, text->c_str());
    }

    RendererEntry search_field_renderer()
    {
        return { zub::spec::SEARCH_FIELD_KIND, &create_search_field, &update_search_field,
            &measure_text_control, &release_control<SearchRecord> };
    }
}

static const RendererRegistration search_field_registration { &search_field_renderer };

}
