#include <zub/gtk/lists/outline_view.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/menus/menus.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/host_props.hpp>

#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

using zub::core::EventKind;
using zub::core::NativeEvent;
using zub::core::TreeCallbacks;

namespace {
    // What the handlers of one outline share; freed with their connections.
    struct Handlers {
        std::weak_ptr<OutlineRecord> record;
    };
    std::shared_ptr<OutlineRecord> record_of(gpointer data)
    {
        return static_cast<Handlers*>(data)->record.lock();
    }
    gulong connect(gpointer instance, const char* signal, GCallback handler,
        const std::shared_ptr<OutlineRecord>& record)
    {
        return connect_owned(instance, signal, handler, new Handlers { record });
    }

    zub::core::NativeView share(GtkWidget* widget)
    {
        g_object_ref(widget);
        return zub::core::NativeView(static_cast<void*>(widget), [](void* w) { g_object_unref(w); });
    }

    bool mounted(const OutlineRecord& record) { return record.binding && zub::core::tree_installed(); }

    std::optional<uint64_t> key_of_row(GtkTreeListRow* row)
    {
        GObject* item = G_OBJECT(gtk_tree_list_row_get_item(row));
        std::optional<uint64_t> key;
        if (item && GTK_IS_STRING_OBJECT(item))
            key = parse_row_key(gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
        if (item)
            g_object_unref(item);
        return key;
    }

    // The keys of a parent's children (none: the roots), as the row texts of a new string list.
    GListModel* child_model(const TreeCallbacks& binding, std::optional<uint64_t> parent)
    {
        GtkStringList* list = gtk_string_list_new(nullptr);
        uint64_t count = binding.child_count ? binding.child_count(parent) : 0;
        for (uint64_t index = 0; index < count; ++index) {
            uint64_t key = binding.child_at ? binding.child_at(parent, index) : 0;
            gtk_string_list_append(list, std::to_string(key).c_str());
        }
        return G_LIST_MODEL(list);
    }

    GListModel* create_children(gpointer item, gpointer data)
    {
        GListModel* children = nullptr;
        zub::process::ffi_guard([&] {
            std::shared_ptr<OutlineRecord> record = static_cast<Handlers*>(data)->record.lock();
            if (!record || !mounted(*record) || !GTK_IS_STRING_OBJECT(item))
                return;
            std::optional<uint64_t> key
                = parse_row_key(gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
            if (key && record->binding->has_children && record->binding->has_children(*key))
                children = child_model(*record->binding, key);
        });
        return children;
    }

    // Rows the user opens or closes: the kept set follows and the core hears of it.
    void row_expanded_changed(GObject* object, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<OutlineRecord> record = record_of(data);
            if (!record || record->suppress)
                return;
            GtkTreeListRow* row = GTK_TREE_LIST_ROW(object);
            std::optional<uint64_t> key = key_of_row(row);
            if (!key)
                return;
            bool expanded = gtk_tree_list_row_get_expanded(row);
            if (expanded)
                record->expanded.insert(*key);
            else
                record->expanded.erase(*key);
            emit_native_event(record->node_key,
                NativeEvent {
                    EventKind::TreeRowExpanded, zub::core::payload::RowExpanded { *key, expanded } });
        });
    }

    // The handler that follows each bound row's expansion, per list item.
    struct ExpanderHandler {
        GtkTreeListRow* row { nullptr };
        gulong id { 0 };
    };
    thread_local std::unordered_map<GtkListItem*, ExpanderHandler> t_expander_handlers;

    void forget_expander_handler(GtkListItem* item)
    {
        auto found = t_expander_handlers.find(item);
        if (found == t_expander_handlers.end())
            return;
        if (found->second.row) {
            g_signal_handler_disconnect(found->second.row, found->second.id);
            g_object_unref(found->second.row);
        }
        t_expander_handlers.erase(found);
    }

    void setup_row(GtkSignalListItemFactory*, GObject* object, gpointer)
    {
        zub::process::ffi_guard([&] {
            if (!GTK_IS_LIST_ITEM(object))
                return;
            GtkWidget* expander = gtk_tree_expander_new();
            gtk_tree_expander_set_indent_for_icon(GTK_TREE_EXPANDER(expander), TRUE);
            GtkWidget* cell = new_cell(false);
            gtk_widget_set_hexpand(cell, TRUE);
            gtk_widget_set_overflow(cell, GTK_OVERFLOW_HIDDEN);
            gtk_tree_expander_set_child(GTK_TREE_EXPANDER(expander), cell);
            gtk_list_item_set_child(GTK_LIST_ITEM(object), expander);
        });
    }

    void bind_row(GtkSignalListItemFactory*, GObject* object, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<OutlineRecord> record = record_of(data);
            if (!record || !GTK_IS_LIST_ITEM(object))
                return;
            GtkListItem* item = GTK_LIST_ITEM(object);
            GObject* content = G_OBJECT(gtk_list_item_get_item(item));
            GtkWidget* expander = gtk_list_item_get_child(item);
            if (!content || !GTK_IS_TREE_LIST_ROW(content) || !expander || !GTK_IS_TREE_EXPANDER(expander))
                return;
            GtkTreeListRow* row = GTK_TREE_LIST_ROW(content);
            gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(expander), row);
            std::optional<uint64_t> key = key_of_row(row);
            if (!key)
                return;
            std::shared_ptr<TreeCallbacks> binding = mounted(*record) ? record->binding : nullptr;
            bool interactive = !(binding && binding->is_unselectable && binding->is_unselectable(*key));
            gtk_list_item_set_selectable(item, interactive);
            gtk_list_item_set_activatable(item, interactive);
            forget_expander_handler(item);
            gulong id = connect(row, "notify::expanded", G_CALLBACK(row_expanded_changed), record);
            t_expander_handlers[item] = ExpanderHandler { GTK_TREE_LIST_ROW(g_object_ref(row)), id };
            GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
            if (!cell || !binding)
                return;
            outline_registries().row_keys.insert(widget_key(cell), *key);
            if (binding->bind_cell)
                binding->bind_cell(*key, share(cell));
            uint64_t handle = zub::core::cell_handle(cell);
            std::weak_ptr<TreeCallbacks> weak = binding;
            set_cell_layout(
                cell,
                [weak, handle](GtkWidget*, int width) {
                    if (std::shared_ptr<TreeCallbacks> b = weak.lock(); b && b->layout_cell)
                        b->layout_cell(handle, double(width));
                },
                [weak, handle](GtkWidget*, int width) -> double {
                    std::shared_ptr<TreeCallbacks> b = weak.lock();
                    if (!b)
                        return 0.0;
                    if (width > 0 && b->layout_cell)
                        b->layout_cell(handle, double(width));
                    return b->cell_height ? b->cell_height(handle) : 0.0;
                });
        });
    }

    void unbind_row(GtkSignalListItemFactory*, GObject* object, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<OutlineRecord> record = record_of(data);
            if (!GTK_IS_LIST_ITEM(object))
                return;
            GtkListItem* item = GTK_LIST_ITEM(object);
            forget_expander_handler(item);
            GtkWidget* expander = gtk_list_item_get_child(item);
            if (!expander || !GTK_IS_TREE_EXPANDER(expander))
                return;
            gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(expander), nullptr);
            GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
            if (!cell || !record || !mounted(*record))
                return;
            outline_registries().row_keys.remove(widget_key(cell));
            if (record->binding->unbind_cell)
                record->binding->unbind_cell(zub::core::cell_handle(cell));
        });
    }

    void teardown_row(GtkSignalListItemFactory*, GObject* object, gpointer)
    {
        if (GTK_IS_LIST_ITEM(object))
            forget_expander_handler(GTK_LIST_ITEM(object));
    }

    void row_activated(GtkListView*, guint position, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<OutlineRecord> record = record_of(data))
                emit_native_event(record->node_key,
                    NativeEvent { EventKind::Activated, zub::core::payload::Unsigned { position } });
        });
    }

    std::optional<uint64_t> key_at(const OutlineRecord& record, guint position)
    {
        GtkTreeListRow* row = gtk_tree_list_model_get_row(record.model, position);
        if (!row)
            return std::nullopt;
        std::optional<uint64_t> key = key_of_row(row);
        g_object_unref(row);
        return key;
    }

    // The keys of the selected rows, in position order.
    std::vector<uint64_t> selected_keys(const OutlineRecord& record)
    {
        std::vector<uint64_t> keys;
        if (!record.selection || !record.model)
            return keys;
        GtkBitset* selected = gtk_selection_model_get_selection(record.selection);
        GtkBitsetIter iter;
        guint position = 0;
        for (bool more = gtk_bitset_iter_init_first(&iter, selected, &position); more;
             more = gtk_bitset_iter_next(&iter, &position))
            if (std::optional<uint64_t> key = key_at(record, position))
                keys.push_back(*key);
        gtk_bitset_unref(selected);
        return keys;
    }

    void selection_changed(GtkSelectionModel*, guint, guint, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<OutlineRecord> record = record_of(data);
            if (!record || record->suppress)
                return;
            emit_native_event(record->node_key,
                NativeEvent {
                    EventKind::SelectionChanged, zub::core::payload::Rows { selected_keys(*record) } });
        });
    }

    // Opens and closes rows to match the kept set; opening a row inserts its children after it, so
    // the walk reads the row count again at each step.
    void apply_expansion(OutlineRecord& record)
    {
        if (!record.model)
            return;
        record.suppress = true;
        for (guint position = 0; position < g_list_model_get_n_items(G_LIST_MODEL(record.model));
             ++position) {
            GtkTreeListRow* row = gtk_tree_list_model_get_row(record.model, position);
            if (!row)
                continue;
            std::optional<uint64_t> key = key_of_row(row);
            bool wanted = key && record.expanded.count(*key) != 0;
            if (gtk_tree_list_row_is_expandable(row) && bool(gtk_tree_list_row_get_expanded(row)) != wanted)
                gtk_tree_list_row_set_expanded(row, wanted);
            g_object_unref(row);
        }
        record.suppress = false;
    }

    void apply_selection(OutlineRecord& record)
    {
        if (!record.selection || !record.model)
            return;
        record.suppress = true;
        if (GTK_IS_SINGLE_SELECTION(record.selection))
            gtk_single_selection_set_selected(
                GTK_SINGLE_SELECTION(record.selection), GTK_INVALID_LIST_POSITION);
        else
            gtk_selection_model_unselect_all(record.selection);
        guint rows = g_list_model_get_n_items(G_LIST_MODEL(record.model));
        for (guint position = 0; position < rows; ++position) {
            std::optional<uint64_t> key = key_at(record, position);
            if (key
                && std::find(record.selected.begin(), record.selected.end(), *key) != record.selected.end()) {
                gtk_selection_model_select_item(record.selection, position, FALSE);
                if (!record.multiple)
                    break;
            }
        }
        record.suppress = false;
    }

    // A new model from the source: the roots, with the kept expansion and selection applied.
    void build_model(const std::shared_ptr<OutlineRecord>& record)
    {
        if (!mounted(*record))
            return;
        GListModel* roots = child_model(*record->binding, std::nullopt);
        GtkTreeListModel* model = gtk_tree_list_model_new(roots, FALSE, FALSE, create_children,
            new Handlers { record }, [](gpointer data) { delete static_cast<Handlers*>(data); });
        GtkSelectionModel* selection = nullptr;
        if (record->multiple) {
            selection = GTK_SELECTION_MODEL(gtk_multi_selection_new(G_LIST_MODEL(model)));
        } else {
            GtkSingleSelection* single = gtk_single_selection_new(G_LIST_MODEL(model));
            gtk_single_selection_set_autoselect(single, FALSE);
            gtk_single_selection_set_can_unselect(single, TRUE);
            // Made with autoselect on, it has already picked the first row.
            gtk_single_selection_set_selected(single, GTK_INVALID_LIST_POSITION);
            selection = GTK_SELECTION_MODEL(single);
        }
        connect(selection, "selection-changed", G_CALLBACK(selection_changed), record);
        record->suppress = true;
        record->model = model;
        record->selection = selection;
        gtk_list_view_set_model(record->view, selection);
        g_object_unref(selection); // the view holds it, and the selection its model
        record->suppress = false;
        apply_expansion(*record);
        apply_selection(*record);
    }

    // The row under a point of the list view: the bound cell at or above the widget picked there.
    std::optional<uint64_t> row_at_point(GtkWidget* view, double x, double y)
    {
        for (GtkWidget* widget = gtk_widget_pick(view, x, y, GTK_PICK_DEFAULT); widget && widget != view;
             widget = gtk_widget_get_parent(widget))
            if (std::optional<uint64_t> key = outline_registries().row_keys.get(widget_key(widget)))
                return key;
        return std::nullopt;
    }

    // A secondary click or a long press on a row opens that row's menu at the pointer; empty space
    // and a row without entries open nothing.
    void open_row_menu(GtkEventController* controller, double x, double y, gpointer data)
    {
        std::shared_ptr<OutlineRecord> record = record_of(data);
        if (!record || !mounted(*record) || !record->binding->context_menu)
            return;
        GtkWidget* view = gtk_event_controller_get_widget(controller);
        std::optional<uint64_t> key = row_at_point(view, x, y);
        if (!key)
            return;
        std::shared_ptr<TreeCallbacks> binding = record->binding;
        std::vector<zub::core::MenuItem> entries = binding->context_menu(*key);
        if (entries.empty())
            return;
        GtkWidget* popover = present_menu_popover(view, entries);
        point_popover_at(popover, x, y);
        gtk_popover_popup(GTK_POPOVER(popover));
    }
    void row_menu_clicked(GtkGestureClick* gesture, int, double x, double y, gpointer data)
    {
        zub::process::ffi_guard([&] {
            open_row_menu(GTK_EVENT_CONTROLLER(gesture), x, y, data);
            gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        });
    }
    void row_menu_pressed(GtkGestureLongPress* gesture, double x, double y, gpointer data)
    {
        zub::process::ffi_guard([&] { open_row_menu(GTK_EVENT_CONTROLLER(gesture), x, y, data); });
    }

    template <class F> void later(const std::shared_ptr<OutlineRecord>& record, F job)
    {
        std::weak_ptr<OutlineRecord> weak = record;
        defer_job([weak, job] {
            if (std::shared_ptr<OutlineRecord> outline = weak.lock())
                job(outline);
        });
    }
}

OutlineRegistries& outline_registries() { return thread_registries<OutlineRegistries>(); }

std::optional<uint64_t> parse_row_key(const char* text)
{
    if (!text)
        return std::nullopt;
    if (*text == '+')
        ++text;
    if (*text == '\0')
        return std::nullopt;
    uint64_t value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return std::nullopt;
        uint64_t digit = uint64_t(*text - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

double outline_scroll_offset(double upper, double page_size, uint64_t rows, uint64_t index)
{
    if (rows == 0 || !(upper > 0.0))
        return 0.0;
    double offset = std::min(upper / double(rows) * double(index), upper - page_size);
    return offset > 0.0 ? offset : 0.0;
}

GtkWidget* create_outline_view(const zub::core::PropsValue& props, uint64_t node_key)
{
    const auto* tree = props.get<zub::spec::TreeProps>();
    auto record = std::make_shared<OutlineRecord>();
    record->node_key = node_key;
    record->multiple = tree && tree->multiple;
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    connect(factory, "setup", G_CALLBACK(setup_row), record);
    connect(factory, "bind", G_CALLBACK(bind_row), record);
    connect(factory, "unbind", G_CALLBACK(unbind_row), record);
    connect(factory, "teardown", G_CALLBACK(teardown_row), record);
    GtkWidget* view = gtk_list_view_new(nullptr, factory);
    record->view = GTK_LIST_VIEW(view);
    gtk_list_view_set_single_click_activate(record->view, FALSE);
    gtk_widget_add_css_class(view, "zub-list");
    connect(view, "activate", G_CALLBACK(row_activated), record);
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
    connect(click, "pressed", G_CALLBACK(row_menu_clicked), record);
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(click));
    GtkGesture* press = gtk_gesture_long_press_new();
    connect(press, "pressed", G_CALLBACK(row_menu_pressed), record);
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(press));
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    outline_registries().trees.insert(widget_key(scrolled), record);
    return scrolled;
}

std::shared_ptr<OutlineRecord> outline_record(GtkWidget* widget)
{
    return outline_registries().trees.get(widget_key(widget)).value_or(nullptr);
}

void install_tree_driver(GtkWidget* widget, std::shared_ptr<TreeCallbacks> binding)
{
    std::shared_ptr<OutlineRecord> record = outline_record(widget);
    if (!record)
        return;
    record->binding = std::move(binding);
    // The source's rows are read outside the tree operation that mounts it.
    later(record, [](const std::shared_ptr<OutlineRecord>& outline) { build_model(outline); });
}

bool apply_tree_update(GtkWidget* widget, const zub::core::PropsValue& props)
{
    const auto* update = props.get<zub::core::TreeUpdate>();
    if (!update)
        return false;
    std::shared_ptr<OutlineRecord> record = outline_record(widget);
    if (!record)
        return true;
    using Tag = zub::core::TreeUpdate::Tag;
    switch (update->tag) {
    case Tag::Reload:
        later(record, [](const std::shared_ptr<OutlineRecord>& outline) { build_model(outline); });
        break;
    case Tag::SetExpanded:
        if (update->expanded)
            record->expanded.insert(update->key);
        else
            record->expanded.erase(update->key);
        later(record, [](const std::shared_ptr<OutlineRecord>& outline) { apply_expansion(*outline); });
        break;
    case Tag::Select:
        record->selected = update->keys;
        later(record, [](const std::shared_ptr<OutlineRecord>& outline) { apply_selection(*outline); });
        break;
    case Tag::ScrollTo: {
        uint64_t key = update->key;
        later(record, [key](const std::shared_ptr<OutlineRecord>& outline) {
            if (!outline->model)
                return;
            guint rows = g_list_model_get_n_items(G_LIST_MODEL(outline->model));
            for (guint position = 0; position < rows; ++position) {
                if (key_at(*outline, position) != key)
                    continue;
                GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(outline->view));
                if (adjustment)
                    gtk_adjustment_set_value(adjustment,
                        outline_scroll_offset(gtk_adjustment_get_upper(adjustment),
                            gtk_adjustment_get_page_size(adjustment), rows, position));
                return;
            }
        });
        break;
    }
    }
    return true;
}

}
