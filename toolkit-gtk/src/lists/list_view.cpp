#include <zub/gtk/lists/list_view.hpp>

#include <vector>

#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/host_props.hpp>

#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

using zub::core::ListCallbacks;
using zub::core::NativeEvent;

namespace {
    // Which of the list style sheets this thread has installed.
    struct InstalledStyles {
        bool row_css { false };
        bool separator_css { false };
    };

    constexpr const char* ROW_CSS = "listview.zub-list > row { padding-top: 0; padding-bottom: 0; }"
                                    ".zub-list-pinned { background-color: @view_bg_color; box-shadow: 0 1px "
                                    "alpha(currentColor, 0.12); }";
    constexpr const char* SEPARATOR_CSS
        = "listview.zub-separators > row.activatable { border-bottom: 1px solid alpha(currentColor, 0.18); }";

    // Installed once per thread; without a display the next list tries again.
    void install_css(bool& installed, const char* css)
    {
        if (installed)
            return;
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return;
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, css, -1);
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), 600);
        g_object_unref(provider);
        installed = true;
    }

    // What the factory and view handlers of one list share; freed with their connections.
    struct Handlers {
        std::weak_ptr<ListRecord> record;
    };
    std::shared_ptr<ListRecord> record_of(gpointer data)
    {
        return static_cast<Handlers*>(data)->record.lock();
    }
    void connect(
        gpointer instance, const char* signal, GCallback handler, const std::shared_ptr<ListRecord>& record)
    {
        connect_owned(instance, signal, handler, new Handlers { record });
    }

    // A reference of the list for the core: the core keeps the cell as its row node's native view.
    zub::core::NativeView share(GtkWidget* widget)
    {
        g_object_ref(widget);
        return zub::core::NativeView(static_cast<void*>(widget), [](void* w) { g_object_unref(w); });
    }

    // The driver's calls reach the installed tree; once it is gone there is nobody to tell.
    bool driver_reachable(const ListRecord& record) { return record.binding && zub::core::tree_installed(); }

    void setup_row(GtkSignalListItemFactory*, GObject* object, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record || !GTK_IS_LIST_ITEM(object))
                return;
            GtkListItem* item = GTK_LIST_ITEM(object);
            GtkWidget* cell = new_cell(false);
            gtk_widget_set_overflow(cell, GTK_OVERFLOW_HIDDEN);
            record->items[item] = cell;
            gtk_list_item_set_child(item, cell);
        });
    }

    void bind_row(GtkSignalListItemFactory*, GObject* object, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record || !GTK_IS_LIST_ITEM(object))
                return;
            GtkListItem* item = GTK_LIST_ITEM(object);
            GtkWidget* cell = gtk_list_item_get_child(item);
            std::shared_ptr<ListCallbacks> binding = record->binding;
            if (!cell || !binding || !zub::core::tree_installed())
                return;
            uint64_t position = gtk_list_item_get_position(item);
            list_registries().cell_rows.insert(widget_key(cell), position);
            // Headers and decorations are neither selected nor activated.
            bool plain = !(binding->is_decoration && binding->is_decoration(position))
                && !(binding->is_section_header && binding->is_section_header(position));
            gtk_list_item_set_selectable(item, plain);
            gtk_list_item_set_activatable(item, plain);
            if (binding->bind_cell)
                binding->bind_cell(position, share(cell));
            uint64_t handle = zub::core::cell_handle(cell);
            std::weak_ptr<ListCallbacks> weak = binding;
            set_cell_layout(
                cell,
                [weak, handle](GtkWidget*, int width) {
                    if (std::shared_ptr<ListCallbacks> b = weak.lock(); b && b->measure_cell)
                        b->measure_cell(handle, double(width));
                },
                [weak, handle](GtkWidget*, int width) -> double {
                    std::shared_ptr<ListCallbacks> b = weak.lock();
                    if (!b)
                        return 0.0;
                    if (width > 0 && b->measure_cell)
                        return b->measure_cell(handle, double(width)).height;
                    return b->cell_height ? b->cell_height(handle) : 0.0;
                });
        });
    }

    void unbind_row(GtkSignalListItemFactory*, GObject* object, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record || !GTK_IS_LIST_ITEM(object))
                return;
            GtkWidget* cell = gtk_list_item_get_child(GTK_LIST_ITEM(object));
            if (cell && driver_reachable(*record) && record->binding->unbind_cell)
                record->binding->unbind_cell(zub::core::cell_handle(cell));
        });
    }

    void teardown_row(GtkSignalListItemFactory*, GObject* object, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record || !GTK_IS_LIST_ITEM(object))
                return;
            GtkListItem* item = GTK_LIST_ITEM(object);
            auto found = record->items.find(item);
            if (found == record->items.end())
                return;
            GtkWidget* cell = found->second;
            record->items.erase(found);
            list_registries().cell_rows.remove(widget_key(cell));
            uint64_t handle = zub::core::cell_handle(cell);
            if (gtk_list_item_get_child(item))
                gtk_list_item_set_child(item, nullptr);
            if (driver_reachable(*record) && record->binding->release_cell)
                record->binding->release_cell(handle);
        });
    }

    void row_activated(GtkListView*, guint position, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<ListRecord> record = record_of(data))
                emit_native_event(record->node_key,
                    NativeEvent {
                        zub::core::EventKind::Activated, zub::core::payload::Unsigned { position } });
        });
    }

    void selection_changed(GObject*, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record || record->suppress || !record->selection)
                return;
            guint selected = gtk_single_selection_get_selected(record->selection);
            std::optional<uint32_t> position;
            if (selected != GTK_INVALID_LIST_POSITION)
                position = selected;
            std::shared_ptr<ListCallbacks> binding = record->binding;
            if (position && binding
                && ((binding->is_section_header && binding->is_section_header(*position))
                    || (binding->is_decoration && binding->is_decoration(*position)))) {
                // Not a row: the previous selection comes back without an event.
                std::weak_ptr<ListRecord> weak = record;
                defer_job([weak] {
                    std::shared_ptr<ListRecord> list = weak.lock();
                    if (!list)
                        return;
                    list->suppress = true;
                    gtk_single_selection_set_selected(
                        list->selection, list->last_selected.value_or(GTK_INVALID_LIST_POSITION));
                    list->suppress = false;
                });
                return;
            }
            record->last_selected = position;
            emit_native_event(record->node_key, NativeEvent::selected(position ? int64_t(*position) : -1));
        });
    }

    void release_list_record(std::shared_ptr<ListRecord> record)
    {
        std::shared_ptr<ListCallbacks> binding = std::exchange(record->binding, nullptr);
        bool reachable = binding && binding->release_cell && zub::core::tree_installed();
        for (const auto& [item, cell] : record->items) {
            list_registries().cell_rows.remove(widget_key(cell));
            if (reachable)
                binding->release_cell(zub::core::cell_handle(cell));
        }
    }

    uint32_t item_count(const ListRecord& record)
    {
        return g_list_model_get_n_items(G_LIST_MODEL(record.model));
    }

    // Brings the model to `count` rows; every shown row is bound again.
    void reset_rows(ListRecord& record, uint64_t count)
    {
        uint32_t rows = count > uint64_t(G_MAXUINT32) ? G_MAXUINT32 : uint32_t(count);
        std::vector<const char*> empty(size_t(rows) + 1, "");
        empty[rows] = nullptr;
        record.suppress = true;
        gtk_string_list_splice(record.model, 0, item_count(record), empty.data());
        record.suppress = false;
    }

    void apply_ops(ListRecord& record, const std::vector<zub::core::ListOp>& ops)
    {
        static const char* const ONE[] = { "", nullptr };
        record.suppress = true;
        for (const zub::core::ListOp& op : ops) {
            uint32_t rows = item_count(record);
            switch (zub::core::ListOpTag(op.tag)) {
            case zub::core::ListOpTag::Insert:
                if (op.a <= rows)
                    gtk_string_list_splice(record.model, guint(op.a), 0, ONE);
                break;
            case zub::core::ListOpTag::Remove:
                if (op.a < rows)
                    gtk_string_list_splice(record.model, guint(op.a), 1, nullptr);
                break;
            case zub::core::ListOpTag::Move:
                if (op.a < rows && op.b < rows) {
                    gtk_string_list_splice(record.model, guint(op.a), 1, nullptr);
                    gtk_string_list_splice(record.model, guint(op.b), 0, ONE);
                }
                break;
            }
        }
        record.suppress = false;
    }
}

ListRegistries::ListRegistries()
    : lists([](std::shared_ptr<ListRecord> record) { release_list_record(std::move(record)); })
{
}

ListRegistries& list_registries() { return thread_registries<ListRegistries>(); }

GtkWidget* create_list_view(const zub::core::PropsValue& props, uint64_t node_key)
{
    const auto* record_props = props.get<zub::spec::ListProps>();
    zub::spec::ListProps values = record_props ? *record_props : zub::spec::ListProps {};
    auto record = std::make_shared<ListRecord>();
    record->node_key = node_key;
    record->model = gtk_string_list_new(nullptr);
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    connect(factory, "setup", G_CALLBACK(setup_row), record);
    connect(factory, "bind", G_CALLBACK(bind_row), record);
    connect(factory, "unbind", G_CALLBACK(unbind_row), record);
    connect(factory, "teardown", G_CALLBACK(teardown_row), record);
    GtkSelectionModel* selection = nullptr;
    if (values.selectable) {
        GtkSingleSelection* single = gtk_single_selection_new(G_LIST_MODEL(record->model));
        gtk_single_selection_set_autoselect(single, FALSE);
        gtk_single_selection_set_can_unselect(single, TRUE);
        connect(single, "notify::selected", G_CALLBACK(selection_changed), record);
        record->selection = single;
        selection = GTK_SELECTION_MODEL(single);
    } else {
        selection = GTK_SELECTION_MODEL(gtk_no_selection_new(G_LIST_MODEL(record->model)));
    }
    GtkWidget* view = gtk_list_view_new(selection, factory); // takes both
    record->view = GTK_LIST_VIEW(view);
    gtk_list_view_set_single_click_activate(record->view, FALSE);
    gtk_widget_add_css_class(view, "zub-list");
    InstalledStyles& styles = thread_registries<InstalledStyles>();
    install_css(styles.row_css, ROW_CSS);
    if (values.separators) {
        gtk_widget_add_css_class(view, "zub-separators");
        install_css(styles.separator_css, SEPARATOR_CSS);
    }
    connect(view, "activate", G_CALLBACK(row_activated), record);
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    list_registries().lists.insert(widget_key(scrolled), record);
    return scrolled;
}

std::shared_ptr<ListRecord> list_record(GtkWidget* widget)
{
    return list_registries().lists.get(widget_key(widget)).value_or(nullptr);
}

void install_list_driver(GtkWidget* widget, std::shared_ptr<ListCallbacks> binding)
{
    std::shared_ptr<ListRecord> record = list_record(widget);
    if (!record)
        return;
    record->binding = std::move(binding);
    reset_rows(*record, record->binding && record->binding->entry_count ? record->binding->entry_count() : 0);
}

bool apply_list_update(GtkWidget* widget, const zub::core::PropsValue& props)
{
    const auto* update = props.get<zub::core::ListUpdate>();
    if (!update)
        return false;
    std::shared_ptr<ListRecord> record = list_record(widget);
    if (!record)
        return true;
    using Tag = zub::core::ListUpdate::Tag;
    switch (update->tag) {
    case Tag::Reload:
        reset_rows(
            *record, record->binding && record->binding->entry_count ? record->binding->entry_count() : 0);
        break;
    case Tag::Changes:
        apply_ops(*record, update->changes);
        break;
    case Tag::CellHeight:
        for (const auto& [item, cell] : record->items)
            if (zub::core::cell_handle(cell) == update->cell)
                gtk_widget_queue_resize(cell);
        break;
    case Tag::ScrollToEnd:
    case Tag::ScrollToIndex: {
        uint32_t rows = item_count(*record);
        if (rows == 0)
            break;
        uint64_t target
            = update->tag == Tag::ScrollToEnd ? rows - 1 : std::min<uint64_t>(update->position, rows - 1);
        gtk_widget_activate_action(GTK_WIDGET(record->view), "list.scroll-to-item", "u", guint(target));
        break;
    }
    case Tag::Select: {
        // The core's own selection raises no selection event.
        std::optional<uint32_t> first;
        if (!update->positions.empty() && update->positions.front() < (uint64_t(1) << 32))
            first = uint32_t(update->positions.front());
        record->last_selected = first;
        std::weak_ptr<ListRecord> weak = record;
        defer_job([weak] {
            std::shared_ptr<ListRecord> list = weak.lock();
            if (!list || !list->selection)
                return;
            uint32_t position = list->last_selected.value_or(GTK_INVALID_LIST_POSITION);
            if (position != GTK_INVALID_LIST_POSITION && position >= item_count(*list))
                position = GTK_INVALID_LIST_POSITION;
            list->suppress = true;
            gtk_single_selection_set_selected(list->selection, position);
            list->suppress = false;
        });
        break;
    }
    case Tag::SetMode:
        break;
    }
    return true;
}

}
