#include <zub/gtk/menus/toolbar.hpp>

#include <algorithm>

#include <adwaita.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/menus/menus.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/widget_registry.hpp>

#include "controls/widget_updates.hpp"

namespace zub::gtk {

using zub::core::BarItem;
using zub::core::BarItemUpdate;
using zub::core::BarOp;

namespace {
    // What an item's signal handler needs: the item's native id, the toolbar's flag and, for a
    // segment, its position.
    struct ItemSignal {
        uint64_t action { 0 };
        std::shared_ptr<bool> programmatic;
        uint64_t index { 0 };
    };

    void connect_item(gpointer instance, const char* signal, GCallback handler, ItemSignal data)
    {
        connect_owned(instance, signal, handler, new ItemSignal(std::move(data)));
    }
    const ItemSignal& signal_of(gpointer data) { return *static_cast<const ItemSignal*>(data); }
    bool quiet(const ItemSignal& signal) { return signal.programmatic && *signal.programmatic; }

    void post_toolbar_action(
        const ItemSignal& signal, uint8_t kind, std::string text, bool flag, uint64_t index)
    {
        emit_native_event(zub::core::WINDOW_ROOT_KEY,
            zub::core::NativeEvent { zub::core::EventKind::ToolbarAction,
                zub::core::payload::Toolbar { kind, std::move(text), flag, index, signal.action } });
    }

    void button_clicked(GtkButton*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            emit_native_event(
                zub::core::WINDOW_ROOT_KEY, zub::core::NativeEvent::menu_action(signal_of(data).action));
        });
    }
    void toggle_toggled(GtkToggleButton* toggle, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const ItemSignal& signal = signal_of(data);
            if (!quiet(signal))
                post_toolbar_action(signal, 2, {}, gtk_toggle_button_get_active(toggle), 0);
        });
    }
    void segment_toggled(GtkToggleButton* toggle, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const ItemSignal& signal = signal_of(data);
            // The segment left behind reports nothing: one selection, one action.
            if (!quiet(signal) && gtk_toggle_button_get_active(toggle))
                post_toolbar_action(signal, 3, {}, false, signal.index);
        });
    }
    void search_changed(GtkEditable* entry, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const ItemSignal& signal = signal_of(data);
            if (!quiet(signal))
                post_toolbar_action(signal, 0, gtk_editable_get_text(entry), false, 0);
        });
    }
    void search_activated(GtkSearchEntry* entry, gpointer data)
    {
        zub::process::ffi_guard([&] {
            post_toolbar_action(signal_of(data), 1, gtk_editable_get_text(GTK_EDITABLE(entry)), false, 0);
        });
    }

    // The picture of an item (a themed icon or a drawn built-in symbol), or none when it has none
    // or it cannot be shown.
    GtkWidget* picture(const std::optional<zub::core::Symbol>& symbol)
    {
        if (!symbol)
            return nullptr;
        zub::spec::ButtonIcon icon = std::holds_alternative<uint8_t>(symbol->value)
            ? zub::spec::ButtonIcon(std::get<uint8_t>(symbol->value))
            : zub::spec::ButtonIcon(std::get<std::string>(symbol->value));
        return button_icon_image(icon, zub::spec::Rgba {});
    }

    // The face of a button: the picture, else the title.
    void set_face(GtkWidget* button, const std::string& title, const std::optional<zub::core::Symbol>& symbol)
    {
        if (GtkWidget* image = picture(symbol))
            gtk_button_set_child(GTK_BUTTON(button), image);
        else
            gtk_button_set_label(GTK_BUTTON(button), title.c_str());
    }

    void set_tooltip_and_name(
        GtkWidget* widget, const std::string& title, const std::optional<std::string>& tooltip)
    {
        gtk_widget_set_tooltip_text(widget, tooltip ? tooltip->c_str() : title.c_str());
        gtk_accessible_update_property(
            GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);
    }

    GtkWidget* build_segmented(const BarItem& item, const zub::core::BarSegmented& segmented,
        const std::shared_ptr<bool>& programmatic)
    {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_add_css_class(box, "linked");
        GtkToggleButton* first = nullptr;
        for (uint64_t index = 0; index < segmented.options.size(); ++index) {
            const zub::core::BarSegment& segment = segmented.options[index];
            GtkWidget* button = gtk_toggle_button_new();
            set_face(button, segment.label, segment.symbol);
            gtk_widget_set_tooltip_text(button, segment.label.c_str());
            gtk_widget_set_sensitive(button, item.enabled);
            gtk_widget_add_css_class(button, "flat");
            if (first)
                gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(button), first);
            else
                first = GTK_TOGGLE_BUTTON(button);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), index == segmented.selected);
            if (item.action != 0)
                connect_item(button, "toggled", G_CALLBACK(segment_toggled),
                    ItemSignal { item.action, programmatic, index });
            gtk_box_append(GTK_BOX(box), button);
        }
        return box;
    }

    // The kinds of item by their widget.
    GtkWidget* build_widget(const BarItem& item, const std::shared_ptr<bool>& programmatic)
    {
        using zub::core::BarItemKind;
        switch (item.kind()) {
        case BarItemKind::Button:
        case BarItemKind::Toggle: {
            bool toggle = item.kind() == BarItemKind::Toggle;
            GtkWidget* button = toggle ? gtk_toggle_button_new() : gtk_button_new();
            set_face(button, item.title, item.symbol);
            gtk_widget_add_css_class(button, "flat");
            set_tooltip_and_name(button, item.title, item.tooltip);
            gtk_widget_set_sensitive(button, item.enabled);
            if (toggle)
                gtk_toggle_button_set_active(
                    GTK_TOGGLE_BUTTON(button), std::get<zub::core::BarToggle>(item.state).on);
            if (item.action != 0)
                connect_item(button, toggle ? "toggled" : "clicked",
                    toggle ? G_CALLBACK(toggle_toggled) : G_CALLBACK(button_clicked),
                    ItemSignal { item.action, programmatic, 0 });
            return button;
        }
        case BarItemKind::Menu: {
            GtkWidget* button = gtk_menu_button_new();
            GSimpleActionGroup* group = g_simple_action_group_new();
            GMenu* model = build_menu_model(std::get<zub::core::BarMenu>(item.state).entries, group);
            gtk_widget_insert_action_group(button, MENU_ACTION_PREFIX, G_ACTION_GROUP(group));
            gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(model));
            g_object_unref(model);
            g_object_unref(group);
            if (GtkWidget* image = picture(item.symbol))
                gtk_menu_button_set_child(GTK_MENU_BUTTON(button), image);
            else
                gtk_menu_button_set_label(GTK_MENU_BUTTON(button), item.title.c_str());
            gtk_widget_add_css_class(button, "flat");
            set_tooltip_and_name(button, item.title, item.tooltip);
            gtk_widget_set_sensitive(button, item.enabled);
            return button;
        }
        case BarItemKind::SearchField: {
            const auto& search = std::get<zub::core::BarSearch>(item.state);
            GtkWidget* entry = gtk_search_entry_new();
            gtk_editable_set_text(GTK_EDITABLE(entry), search.text.c_str());
            gtk_editable_set_max_width_chars(GTK_EDITABLE(entry), 24);
            if (!search.placeholder.empty())
                g_object_set(entry, "placeholder-text", search.placeholder.c_str(), nullptr);
            gtk_widget_set_sensitive(entry, item.enabled);
            if (item.action != 0) {
                connect_item(entry, "changed", G_CALLBACK(search_changed),
                    ItemSignal { item.action, programmatic, 0 });
                connect_item(entry, "activate", G_CALLBACK(search_activated),
                    ItemSignal { item.action, programmatic, 0 });
            }
            return entry;
        }
        case BarItemKind::Segmented:
            return build_segmented(item, std::get<zub::core::BarSegmented>(item.state), programmatic);
        case BarItemKind::Label: {
            GtkWidget* label = gtk_label_new(item.title.c_str());
            gtk_widget_add_css_class(label, "dim-label");
            return label;
        }
        case BarItemKind::Separator:
            return gtk_separator_new(GTK_ORIENTATION_VERTICAL);
        }
        return gtk_separator_new(GTK_ORIENTATION_VERTICAL);
    }

    // Widgets and boxes that leave the bar are let go on the next idle turn, after the operation
    // that took them out (GTK may still be inside one of their signals).
    template <class T> void release_later(T held)
    {
        auto* box = new T(std::move(held));
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, box,
            [](gpointer data) { delete static_cast<T*>(data); });
    }

    void unpack(GtkWidget* header_bar, GtkWidget* box)
    {
        // A header bar taken apart with its window no longer holds the box.
        if (header_bar && box && gtk_widget_get_ancestor(box, ADW_TYPE_HEADER_BAR) == header_bar)
            adw_header_bar_remove(ADW_HEADER_BAR(header_bar), box);
    }

    void release_toolbar(std::shared_ptr<ToolbarRecord> record)
    {
        if (!record)
            return;
        unpack(record->header_bar.get(), record->start_box.get());
        unpack(record->header_bar.get(), record->end_box.get());
        struct Held {
            WidgetRef start_box;
            WidgetRef end_box;
            std::unordered_map<std::string, WidgetRef> widgets;
        };
        release_later(
            Held { std::move(record->start_box), std::move(record->end_box), std::move(record->widgets) });
        record->header_bar = WidgetRef();
        record->items.clear();
        record->programmatic.reset();
    }

    zub::spec::WidgetRegistry<std::shared_ptr<ToolbarRecord>>& toolbar_registry()
    {
        thread_local zub::spec::WidgetRegistry<std::shared_ptr<ToolbarRecord>> registry(release_toolbar);
        return registry;
    }

    std::shared_ptr<ToolbarRecord> record_of(GtkWidget* window)
    {
        return toolbar_registry().get(widget_key(window)).value_or(nullptr);
    }

    GtkWidget* new_box()
    {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
        return box;
    }

    bool in_start_group(uint8_t placement) { return placement == 1 || placement == 2; }

    void remove_item(ToolbarRecord& record, const std::string& id)
    {
        auto stored = std::find_if(
            record.items.begin(), record.items.end(), [&](const BarItem& i) { return i.id == id; });
        if (stored != record.items.end())
            record.items.erase(stored);
        auto found = record.widgets.find(id);
        if (found == record.widgets.end())
            return;
        WidgetRef widget = std::move(found->second);
        record.widgets.erase(found);
        GtkWidget* parent = gtk_widget_get_parent(widget.get());
        if (parent && GTK_IS_BOX(parent))
            gtk_box_remove(GTK_BOX(parent), widget.get());
        release_later(std::move(widget));
    }

    void add_item(ToolbarRecord& record, const BarItem& item, uint64_t index)
    {
        GtkWidget* widget = build_toolbar_item(item, record.programmatic);
        bool start = in_start_group(item.placement);
        GtkWidget* box = start ? record.start_box.get() : record.end_box.get();
        size_t position = size_t(std::min<uint64_t>(index, record.items.size()));
        // After the nearest earlier item of the same group; first in the box without one.
        GtkWidget* anchor = nullptr;
        for (size_t k = position; k > 0; --k) {
            const BarItem& earlier = record.items[k - 1];
            if (in_start_group(earlier.placement) != start)
                continue;
            auto found = record.widgets.find(earlier.id);
            if (found != record.widgets.end() && gtk_widget_get_parent(found->second.get()) == box)
                anchor = found->second.get();
            break;
        }
        gtk_box_insert_child_after(GTK_BOX(box), widget, anchor);
        record.items.insert(record.items.begin() + std::ptrdiff_t(position), item);
        record.widgets.insert_or_assign(item.id, WidgetRef(widget));
    }

    // Runs `change` with the toolbar's flag raised, so the widget's handlers stay quiet.
    template <class F> void quietly(ToolbarRecord& record, F&& change)
    {
        std::shared_ptr<bool> flag = record.programmatic;
        if (flag)
            *flag = true;
        std::forward<F>(change)();
        if (flag)
            *flag = false;
    }

    void apply_to_widget(ToolbarRecord& record, GtkWidget* widget, const BarItemUpdate& update)
    {
        using Kind = BarItemUpdate::Kind;
        switch (update.kind) {
        case Kind::FocusItem:
            gtk_widget_grab_focus(widget);
            return;
        case Kind::SetText:
            if (GTK_IS_SEARCH_ENTRY(widget) && update.text != gtk_editable_get_text(GTK_EDITABLE(widget)))
                quietly(record, [&] { gtk_editable_set_text(GTK_EDITABLE(widget), update.text.c_str()); });
            return;
        case Kind::SetOn:
            if (GTK_IS_TOGGLE_BUTTON(widget)
                && bool(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) != update.flag)
                quietly(
                    record, [&] { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), update.flag); });
            return;
        case Kind::SetSelected:
            if (!GTK_IS_BOX(widget))
                return;
            quietly(record, [&] {
                uint64_t position = 0;
                for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                     child = gtk_widget_get_next_sibling(child), ++position)
                    if (GTK_IS_TOGGLE_BUTTON(child))
                        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(child), position == update.selected);
            });
            return;
        case Kind::SetEnabled:
            gtk_widget_set_sensitive(widget, update.flag);
            return;
        case Kind::SetSuggestions:
            return;
        case Kind::SetTitle:
            // A button showing its title takes the new one; a button showing a picture keeps it.
            if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
                gtk_button_set_label(GTK_BUTTON(widget), update.text.c_str());
            set_tooltip_and_name(widget, update.text, update.tooltip);
            return;
        case Kind::SetPlaceholder:
            if (GTK_IS_SEARCH_ENTRY(widget))
                g_object_set(widget, "placeholder-text", update.text.c_str(), nullptr);
            return;
        }
    }

    // The window of a node's widget and its header bar, when it has one.
    std::pair<GtkWidget*, GtkWidget*> window_and_header_bar(const zub::core::NativeView& view)
    {
        GtkWidget* widget = widget_of(view);
        if (!widget)
            return { nullptr, nullptr };
        GtkWidget* window = GTK_IS_WINDOW(widget) ? widget : GTK_WIDGET(gtk_widget_get_root(widget));
        if (!window || !GTK_IS_WINDOW(window))
            return { nullptr, nullptr };
        std::optional<WindowChrome> chrome = window_chrome(window);
        return { window,
            chrome && chrome->header_bar && ADW_IS_HEADER_BAR(chrome->header_bar) ? chrome->header_bar
                                                                                  : nullptr };
    }
}

GtkWidget* build_toolbar_item(const BarItem& item, std::shared_ptr<bool> programmatic)
{
    return build_widget(item, programmatic);
}

void ensure_toolbar_record(GtkWidget* window, GtkWidget* header_bar)
{
    if (!window || !header_bar || toolbar_registry().contains(widget_key(window)))
        return;
    auto record = std::make_shared<ToolbarRecord>();
    record->header_bar = WidgetRef(header_bar);
    record->start_box = WidgetRef(new_box());
    record->end_box = WidgetRef(new_box());
    adw_header_bar_pack_start(ADW_HEADER_BAR(header_bar), record->start_box.get());
    adw_header_bar_pack_end(ADW_HEADER_BAR(header_bar), record->end_box.get());
    // A window that goes takes its record with it.
    forget_when_finalised(window);
    toolbar_registry().insert(widget_key(window), std::move(record));
}

bool toolbar_record_exists(GtkWidget* window)
{
    return window && toolbar_registry().contains(widget_key(window));
}

std::optional<bool> apply_toolbar_changes(GtkWidget* window, const std::vector<BarOp>& ops)
{
    std::shared_ptr<ToolbarRecord> record = record_of(window);
    if (!record)
        return std::nullopt;
    for (const BarOp& op : ops) {
        if (op.kind == BarOp::Kind::Remove)
            remove_item(*record, op.id);
        else
            add_item(*record, op.item, op.position);
    }
    return record->items.empty();
}

bool apply_toolbar_update(GtkWidget* window, const BarItemUpdate& update)
{
    std::shared_ptr<ToolbarRecord> record = record_of(window);
    if (!record)
        return false;
    zub::core::apply_bar_update(record->items, update);
    auto found = record->widgets.find(update.id);
    if (found != record->widgets.end())
        apply_to_widget(*record, found->second.get(), update);
    return true;
}

void remove_toolbar_record(GtkWidget* window)
{
    if (window)
        toolbar_registry().remove(widget_key(window));
}

std::optional<std::pair<GtkWidget*, GtkWidget*>> toolbar_boxes(GtkWidget* window)
{
    std::shared_ptr<ToolbarRecord> record = record_of(window);
    if (!record)
        return std::nullopt;
    return std::make_pair(record->start_box.get(), record->end_box.get());
}

GtkWidget* toolbar_item_widget(GtkWidget* window, const std::string& id)
{
    std::shared_ptr<ToolbarRecord> record = record_of(window);
    if (!record)
        return nullptr;
    auto found = record->widgets.find(id);
    return found == record->widgets.end() ? nullptr : found->second.get();
}

std::optional<std::vector<BarItem>> toolbar_items(GtkWidget* window)
{
    std::shared_ptr<ToolbarRecord> record = record_of(window);
    if (!record)
        return std::nullopt;
    return record->items;
}

bool GtkToolkit::set_native_toolbar_items(const zub::core::NativeView& view, const std::vector<BarOp>& ops)
{
    auto [window, header_bar] = window_and_header_bar(view);
    if (!window || !header_bar)
        return false;
    bool places
        = std::any_of(ops.begin(), ops.end(), [](const BarOp& op) { return op.kind == BarOp::Kind::Place; });
    if (!toolbar_record_exists(window) && !places)
        return true; // nothing shown, nothing to take away
    ensure_toolbar_record(window, header_bar);
    if (apply_toolbar_changes(window, ops).value_or(false))
        remove_toolbar_record(window);
    return true;
}

bool GtkToolkit::update_native_toolbar_item(const zub::core::NativeView& view, const BarItemUpdate& update)
{
    auto [window, header_bar] = window_and_header_bar(view);
    return window && apply_toolbar_update(window, update);
}

}
