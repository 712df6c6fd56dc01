#include <zub/gtk/lists/list_view.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <zub/core/layout/layout.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/lists/row_runs.hpp>
#include <zub/gtk/menus/menus.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/log.hpp>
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

    void reset_rows(ListRecord& record, uint64_t count);
    uint64_t driver_count(const ListRecord& record);

    // What a row's drag source holds: the list and the cell it drags.
    struct DragHandlers {
        std::weak_ptr<ListRecord> record;
        GtkWidget* cell { nullptr };
    };

    GdkContentProvider* prepare_row_drag(GtkDragSource* source, double x, double y, gpointer data)
    {
        GdkContentProvider* content = nullptr;
        zub::process::ffi_guard([&] {
            auto* handlers = static_cast<DragHandlers*>(data);
            std::shared_ptr<ListRecord> record = handlers->record.lock();
            if (!record)
                return;
            std::optional<uint64_t> position = cell_position(*record, handlers->cell);
            if (!position)
                return;
            if (const std::shared_ptr<ListCallbacks>& binding = record->binding) {
                if (binding->is_section_header && binding->is_section_header(*position))
                    return;
                if (binding->is_decoration && binding->is_decoration(*position))
                    return;
            }
            GtkWidget* list = gtk_widget_get_parent(GTK_WIDGET(record->view));
            row_drag() = RowDrag { true, list, *position };
            GdkPaintable* icon = gtk_widget_paintable_new(handlers->cell);
            gtk_drag_source_set_icon(source, icon, size_pixels(x), size_pixels(y));
            g_object_unref(icon);
            content = gdk_content_provider_new_typed(G_TYPE_UINT64, guint64(*position));
        });
        return content;
    }

    void end_row_drag(GtkDragSource*, GdkDrag*, gboolean, gpointer) { row_drag() = RowDrag {}; }

    GdkDragAction row_drag_motion(GtkDropTarget*, double, double y, gpointer data)
    {
        GdkDragAction action = GdkDragAction(0);
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (record && drop_position(*record, gtk_widget_get_parent(GTK_WIDGET(record->view)), y))
                action = GDK_ACTION_MOVE;
        });
        return action;
    }

    // After a move the rows shown are bound again to what is now at their places.
    void reset_after_move(const std::weak_ptr<ListRecord>& weak)
    {
        defer_job([weak] {
            std::shared_ptr<ListRecord> record = weak.lock();
            if (!record || !record->binding || !zub::core::tree_installed())
                return;
            reset_rows(*record, driver_count(*record));
        });
    }

    gboolean row_dropped(GtkDropTarget*, const GValue*, double, double y, gpointer data)
    {
        gboolean accepted = FALSE;
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record)
                return;
            std::optional<uint64_t> target
                = drop_position(*record, gtk_widget_get_parent(GTK_WIDGET(record->view)), y);
            if (!target)
                return;
            accepted = TRUE;
            uint64_t source = row_drag().source;
            if (*target == source)
                return;
            std::shared_ptr<ListCallbacks> binding = record->binding;
            binding->commit_move(source, *target);
            reset_after_move(record);
        });
        return accepted;
    }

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
            record->cell_items[cell] = item;
            gtk_list_item_set_child(item, cell);
            if (record->reorderable) {
                GtkDragSource* source = gtk_drag_source_new();
                gtk_drag_source_set_actions(source, GDK_ACTION_MOVE);
                connect_owned(source, "prepare", G_CALLBACK(prepare_row_drag),
                    new DragHandlers { std::weak_ptr<ListRecord>(record), cell });
                connect(source, "drag-end", G_CALLBACK(end_row_drag), record);
                gtk_widget_add_controller(cell, GTK_EVENT_CONTROLLER(source));
            }
        });
    }

    // Fills the item's cell with what the driver shows at the item's position.
    void bind_item(ListRecord& record, GtkListItem* item)
    {
        GtkWidget* cell = gtk_list_item_get_child(item);
        std::shared_ptr<ListCallbacks> binding = record.binding;
        if (!cell || !binding || !zub::core::tree_installed())
            return;
        uint64_t position = gtk_list_item_get_position(item);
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
        gtk_widget_queue_resize(cell);
    }

    void bind_row(GtkSignalListItemFactory*, GObject* object, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (record && GTK_IS_LIST_ITEM(object))
                bind_item(*record, GTK_LIST_ITEM(object));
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
            record->cell_items.erase(cell);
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

    // The flat position of the cell at or above the widget picked at a point of the list view.
    std::optional<uint64_t> position_at_point(const ListRecord& record, GtkWidget* view, double x, double y)
    {
        for (GtkWidget* widget = gtk_widget_pick(view, x, y, GTK_PICK_DEFAULT); widget && widget != view;
             widget = gtk_widget_get_parent(widget))
            if (auto found = record.cell_items.find(widget); found != record.cell_items.end())
                return gtk_list_item_get_position(found->second);
        return std::nullopt;
    }

    // A secondary click or a long press on a row opens that row's menu at the pointer and answers
    // true; headers, decorations, empty space, a row without entries and a list without row menus
    // open nothing.
    bool open_row_menu(GtkEventController* controller, double x, double y, gpointer data)
    {
        std::shared_ptr<ListRecord> record = record_of(data);
        if (!record || !driver_reachable(*record) || !record->binding->row_menu)
            return false;
        GtkWidget* view = gtk_event_controller_get_widget(controller);
        std::optional<uint64_t> position = position_at_point(*record, view, x, y);
        if (!position)
            return false;
        std::shared_ptr<ListCallbacks> binding = record->binding;
        std::vector<zub::core::MenuItem> entries = binding->row_menu(*position);
        if (entries.empty())
            return false;
        GtkWidget* popover = present_menu_popover(view, entries);
        point_popover_at(popover, x, y);
        gtk_popover_popup(GTK_POPOVER(popover));
        return true;
    }
    void row_menu_clicked(GtkGestureClick* gesture, int, double x, double y, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (open_row_menu(GTK_EVENT_CONTROLLER(gesture), x, y, data))
                gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        });
    }
    void row_menu_pressed(GtkGestureLongPress* gesture, double x, double y, gpointer data)
    {
        zub::process::ffi_guard([&] { open_row_menu(GTK_EVENT_CONTROLLER(gesture), x, y, data); });
    }

    bool selectable_row(const ListRecord& record, uint64_t position)
    {
        const std::shared_ptr<ListCallbacks>& binding = record.binding;
        return !(binding
            && ((binding->is_section_header && binding->is_section_header(position))
                || (binding->is_decoration && binding->is_decoration(position))));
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
            if (position && !selectable_row(*record, *position)) {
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

    void after_paint(GdkFrameClock*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<ListRecord> record = record_of(data))
                report_visible_range(*record);
        });
    }

    void forget_paint_clock(ListRecord& record)
    {
        if (record.paint_clock && record.paint_handler)
            g_signal_handler_disconnect(record.paint_clock, record.paint_handler);
        if (record.paint_clock)
            g_object_unref(record.paint_clock);
        record.paint_clock = nullptr;
        record.paint_handler = 0;
    }

    void view_realized(GtkWidget* view, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record)
                return;
            forget_paint_clock(*record);
            GdkFrameClock* clock = gtk_widget_get_frame_clock(view);
            if (!clock)
                return;
            record->paint_clock = GDK_FRAME_CLOCK(g_object_ref(clock));
            record->paint_handler = connect_owned(clock, "after-paint", G_CALLBACK(after_paint),
                new Handlers { std::weak_ptr<ListRecord>(record) });
            record->report_pending = true;
        });
    }

    void view_unrealized(GtkWidget*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (std::shared_ptr<ListRecord> record = record_of(data))
                forget_paint_clock(*record);
        });
    }

    void offset_changed(GtkAdjustment*, gpointer data)
    {
        if (std::shared_ptr<ListRecord> record = record_of(data))
            record->report_pending = true;
    }

    void content_measured(GtkAdjustment*, gpointer data)
    {
        if (std::shared_ptr<ListRecord> record = record_of(data))
            record->measured_rows = g_list_model_get_n_items(G_LIST_MODEL(record->model));
    }

    void release_list_record(std::shared_ptr<ListRecord> record)
    {
        forget_paint_clock(*record);
        std::shared_ptr<ListCallbacks> binding = std::exchange(record->binding, nullptr);
        bool reachable = binding && binding->release_cell && zub::core::tree_installed();
        if (reachable && record->pinned_cell && record->pinned_row)
            binding->release_cell(zub::core::cell_handle(record->pinned_cell));
        if (reachable)
            for (const auto& [item, cell] : record->items)
                binding->release_cell(zub::core::cell_handle(cell));
    }

    uint32_t item_count(const ListRecord& record)
    {
        return g_list_model_get_n_items(G_LIST_MODEL(record.model));
    }

    // The selected positions of a selection model, in position order.
    std::vector<uint64_t> selected_rows_of(GtkSelectionModel* model)
    {
        std::vector<uint64_t> rows;
        GtkBitset* selected = gtk_selection_model_get_selection(model);
        GtkBitsetIter iter;
        guint position = 0;
        for (bool more = gtk_bitset_iter_init_first(&iter, selected, &position); more;
             more = gtk_bitset_iter_next(&iter, &position))
            rows.push_back(position);
        gtk_bitset_unref(selected);
        return rows;
    }

    // Selects exactly the rows at `positions` (those inside the rows), without an event.
    void select_positions(ListRecord& record, const std::vector<uint64_t>& positions)
    {
        if (!record.multi_selection)
            return;
        record.selected_positions = positions;
        GtkSelectionModel* model = GTK_SELECTION_MODEL(record.multi_selection);
        guint rows = item_count(record);
        GtkBitset* wanted = gtk_bitset_new_empty();
        for (uint64_t position : positions)
            if (position < rows)
                gtk_bitset_add(wanted, guint(position));
        GtkBitset* mask = gtk_bitset_new_range(0, rows);
        record.suppress = true;
        gtk_selection_model_set_selection(model, wanted, mask);
        record.suppress = false;
        gtk_bitset_unref(mask);
        gtk_bitset_unref(wanted);
    }

    // The user's selection of several rows, in position order; a header or decoration that was
    // selected is let go again and left out.
    void multi_selection_changed(GtkSelectionModel* model, guint, guint, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = record_of(data);
            if (!record || record->suppress)
                return;
            std::vector<uint64_t> rows;
            bool refused = false;
            for (uint64_t position : selected_rows_of(model)) {
                if (selectable_row(*record, position))
                    rows.push_back(position);
                else
                    refused = true;
            }
            if (refused)
                select_positions(*record, rows);
            record->selected_positions = rows;
            zub::core::payload::Positions positions;
            for (uint64_t row : rows)
                positions.values.push_back(int64_t(row));
            emit_native_event(
                record->node_key, NativeEvent { zub::core::EventKind::SelectedRows, std::move(positions) });
        });
    }

    uint64_t driver_count(const ListRecord& record)
    {
        return record.binding && record.binding->entry_count ? record.binding->entry_count() : 0;
    }

    // The text an item holds: the identity of the entry shown at that position.
    std::string identity_at(const ListRecord& record, uint64_t position)
    {
        return std::to_string(
            record.binding && record.binding->entry_key ? record.binding->entry_key(position) : position);
    }

    std::string item_text(const ListRecord& record, uint32_t position)
    {
        auto* item = static_cast<GObject*>(g_list_model_get_item(G_LIST_MODEL(record.model), position));
        std::string text
            = item && GTK_IS_STRING_OBJECT(item) ? gtk_string_object_get_string(GTK_STRING_OBJECT(item)) : "";
        if (item)
            g_object_unref(item);
        return text;
    }

    // Brings the model to `count` rows, each holding its entry's identity. Only the items whose
    // identity changed are replaced, so GTK keeps its rows and the scroll offset where the rest
    // did not move; every row still shown is then bound again to what is now at its place.
    void reset_rows(ListRecord& record, uint64_t count)
    {
        uint32_t rows = count > uint64_t(G_MAXUINT32) ? G_MAXUINT32 : uint32_t(count);
        GtkAdjustment* adjustment
            = record.view ? gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record.view)) : nullptr;
        double offset = adjustment ? gtk_adjustment_get_value(adjustment) : 0.0;
        record.suppress = true;
        uint32_t shown = item_count(record);
        if (shown > rows)
            gtk_string_list_splice(record.model, rows, shown - rows, nullptr);
        std::vector<std::string> texts;
        std::vector<const char*> items;
        auto replace = [&](uint32_t from, uint32_t to, uint32_t removed) {
            texts.clear();
            for (uint32_t position = from; position < to; ++position)
                texts.push_back(identity_at(record, position));
            items.assign(texts.size() + 1, nullptr);
            for (size_t k = 0; k < texts.size(); ++k)
                items[k] = texts[k].c_str();
            gtk_string_list_splice(record.model, from, removed, items.data());
        };
        uint32_t kept = std::min(shown, rows);
        for (uint32_t position = 0; position < kept;) {
            if (item_text(record, position) == identity_at(record, position)) {
                ++position;
                continue;
            }
            uint32_t end = position + 1;
            while (end < kept && item_text(record, end) != identity_at(record, end))
                ++end;
            replace(position, end, end - position);
            position = end;
        }
        if (rows > shown)
            replace(shown, rows, 0);
        for (const auto& [item, cell] : record.items)
            if (guint position = gtk_list_item_get_position(item);
                position != GTK_INVALID_LIST_POSITION && position < rows)
                bind_item(record, item);
        if (record.selection) {
            uint32_t selected = record.last_selected.value_or(GTK_INVALID_LIST_POSITION);
            gtk_single_selection_set_selected(
                record.selection, selected < rows ? selected : GTK_INVALID_LIST_POSITION);
        }
        record.suppress = false;
        select_positions(record, std::vector<uint64_t>(record.selected_positions));
        if (adjustment)
            gtk_adjustment_set_value(adjustment, offset);
        record.report_pending = true;
    }

    // One splice per run of the change; a change that does not fit the rows shown reloads.
    void apply_ops(ListRecord& record, const std::vector<zub::core::ListOp>& ops)
    {
        if (!record.binding)
            return;
        uint64_t shown = item_count(record);
        uint64_t count = driver_count(record);
        std::optional<std::vector<SpliceRun>> runs = coalesce_row_changes(shown, ops, count);
        if (!runs) {
            zub::log::warn("zub_toolkit_gtk",
                "list splice of {} deltas does not fit the {} rows shown (source has {}): reloading",
                ops.size(), shown, count);
            reset_rows(record, count);
            return;
        }
        std::vector<std::vector<std::optional<uint64_t>>> landing = final_positions(*runs);
        std::vector<std::string> texts;
        std::vector<const char*> items;
        record.suppress = true;
        for (size_t index = 0; index < runs->size(); ++index) {
            const SpliceRun& run = (*runs)[index];
            texts.clear();
            for (const std::optional<uint64_t>& at : landing[index])
                texts.push_back(at ? identity_at(record, *at) : std::string());
            items.assign(texts.size() + 1, nullptr);
            for (size_t k = 0; k < texts.size(); ++k)
                items[k] = texts[k].c_str();
            gtk_string_list_splice(record.model, run.position, run.removed, items.data());
        }
        if (record.selection) {
            guint selected = gtk_single_selection_get_selected(record.selection);
            record.last_selected
                = selected == GTK_INVALID_LIST_POSITION ? std::nullopt : std::optional<uint32_t>(selected);
        }
        if (record.multi_selection)
            record.selected_positions = selected_rows_of(GTK_SELECTION_MODEL(record.multi_selection));
        record.suppress = false;
        record.report_pending = true;
    }
}

namespace {
    gboolean run_row_changes(gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = static_cast<std::weak_ptr<ListRecord>*>(data)->lock();
            if (!record)
                return;
            record->update_scheduled = false;
            flush_row_changes(*record);
        });
        return G_SOURCE_REMOVE;
    }

    // Before GTK lays out or paints the rows again, so no frame shows the rows half changed.
    void queue_row_changes(
        const std::shared_ptr<ListRecord>& record, const std::vector<zub::core::ListOp>* ops)
    {
        if (!ops) {
            record->pending_reload = true;
            record->pending_ops.clear();
        } else if (!record->pending_reload) {
            record->pending_ops.insert(record->pending_ops.end(), ops->begin(), ops->end());
        }
        if (record->update_scheduled)
            return;
        record->update_scheduled = true;
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, run_row_changes, new std::weak_ptr<ListRecord>(record),
            [](gpointer data) { delete static_cast<std::weak_ptr<ListRecord>*>(data); });
    }
}

void flush_row_changes(ListRecord& record)
{
    if (!record.pending_reload && record.pending_ops.empty())
        return;
    bool reload = std::exchange(record.pending_reload, false);
    std::vector<zub::core::ListOp> ops = std::exchange(record.pending_ops, {});
    if (reload)
        reset_rows(record, driver_count(record));
    else
        apply_ops(record, ops);
}

ListRegistries::ListRegistries()
    : lists([](std::shared_ptr<ListRecord> record) { release_list_record(std::move(record)); })
{
}

ListRegistries& list_registries() { return thread_registries<ListRegistries>(); }

std::optional<uint64_t> cell_position(const ListRecord& record, GtkWidget* cell)
{
    auto found = record.cell_items.find(cell);
    if (found == record.cell_items.end())
        return std::nullopt;
    guint position = gtk_list_item_get_position(found->second);
    return position == GTK_INVALID_LIST_POSITION ? std::nullopt : std::optional<uint64_t>(position);
}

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
    if (values.selectable && values.multi_select) {
        GtkMultiSelection* multi = gtk_multi_selection_new(G_LIST_MODEL(record->model));
        connect(multi, "selection-changed", G_CALLBACK(multi_selection_changed), record);
        record->multi_selection = multi;
        selection = GTK_SELECTION_MODEL(multi);
    } else if (values.selectable) {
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
    connect(view, "realize", G_CALLBACK(view_realized), record);
    connect(view, "unrealize", G_CALLBACK(view_unrealized), record);
    record->uniform_rows = values.row_height.has_value();
    if (values.reorderable) {
        record->reorderable = true;
        if (values.row_height) {
            record->drop_row_height = *values.row_height;
            record->drop_lookup = false;
        }
        GtkDropTarget* target = gtk_drop_target_new(G_TYPE_UINT64, GDK_ACTION_MOVE);
        connect(target, "motion", G_CALLBACK(row_drag_motion), record);
        connect(target, "drop", G_CALLBACK(row_dropped), record);
        gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(target));
    }
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
    connect(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view)), "value-changed", G_CALLBACK(offset_changed),
        record);
    connect(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view)), "changed", G_CALLBACK(content_measured),
        record);
    list_registries().lists.insert(widget_key(scrolled), record);
    if (values.pinned_headers)
        return build_pinned_overlay(record, scrolled);
    return scrolled;
}

std::shared_ptr<ListRecord> list_record(GtkWidget* widget)
{
    if (widget && GTK_IS_OVERLAY(widget))
        widget = gtk_overlay_get_child(GTK_OVERLAY(widget));
    return widget ? list_registries().lists.get(widget_key(widget)).value_or(nullptr) : nullptr;
}

void install_list_driver(GtkWidget* widget, std::shared_ptr<ListCallbacks> binding)
{
    std::shared_ptr<ListRecord> record = list_record(widget);
    if (!record)
        return;
    record->binding = std::move(binding);
    // Row menus come with the driver: their gestures join the view with the first driver that
    // has them.
    if (record->binding && record->binding->row_menu && !record->row_menu_gestures && record->view) {
        record->row_menu_gestures = true;
        GtkWidget* view = GTK_WIDGET(record->view);
        GtkGesture* click = gtk_gesture_click_new();
        gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
        connect(click, "pressed", G_CALLBACK(row_menu_clicked), record);
        gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(click));
        GtkGesture* press = gtk_gesture_long_press_new();
        connect(press, "pressed", G_CALLBACK(row_menu_pressed), record);
        gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(press));
    }
    record->pending_ops.clear();
    record->pending_reload = false;
    reset_rows(*record, driver_count(*record));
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
    if (update->tag == Tag::Reload || update->tag == Tag::Changes) {
        queue_row_changes(record, update->tag == Tag::Reload ? nullptr : &update->changes);
        return true;
    }
    flush_row_changes(*record);
    switch (update->tag) {
    case Tag::Reload:
    case Tag::Changes:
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
        if (record->multi_selection) {
            std::weak_ptr<ListRecord> weak = record;
            record->selected_positions = update->positions;
            defer_job([weak] {
                if (std::shared_ptr<ListRecord> list = weak.lock())
                    select_positions(*list, std::vector<uint64_t>(list->selected_positions));
            });
            break;
        }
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

std::optional<VisibleRange> visible_range(ListRecord& record)
{
    if (!record.view)
        return std::nullopt;
    uint64_t count = item_count(record);
    if (count == 0)
        return std::nullopt;
    GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record.view));
    double value = gtk_adjustment_get_value(adjustment);
    double page = gtk_adjustment_get_page_size(adjustment);
    double upper = gtk_adjustment_get_upper(adjustment);
    if (!(page > 0.0))
        return std::nullopt;
    std::optional<uint64_t> first;
    std::optional<uint64_t> last;
    for (const auto& [item, cell] : record.items) {
        guint position = gtk_list_item_get_position(item);
        GtkWidget* row = gtk_widget_get_parent(cell);
        if (position == GTK_INVALID_LIST_POSITION || position >= count || !row
            || !gtk_widget_get_child_visible(row))
            continue;
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(row, GTK_WIDGET(record.view), &bounds))
            continue;
        double y = bounds.origin.y;
        double height = bounds.size.height;
        if (y < page - 0.5 && height > 0.0 && y + height > 0.5) {
            first = std::min<uint64_t>(first.value_or(position), position);
            last = std::max<uint64_t>(last.value_or(position), position);
        }
    }
    bool estimate = !first && record.uniform_rows
        && !(record.binding && (record.binding->is_section_header || record.binding->is_decoration));
    if (estimate) {
        double average = upper / double(count);
        if (average > 0.0) {
            uint64_t top = zub::core::count_from_length(std::floor(std::max(value, 0.0) / average));
            uint64_t bottom = zub::core::count_from_length(std::ceil((value + page) / average));
            top = std::min(top, count - 1);
            first = top;
            last = std::min(std::max(bottom > 0 ? bottom - 1 : 0, top), count - 1);
        }
    }
    if (!first)
        return std::nullopt;
    return VisibleRange { *first, *last, std::max(upper - value - page, 0.0) };
}

void report_visible_range(ListRecord& record)
{
    if (!record.report_pending || !record.binding || !record.binding->visible_range
        || !zub::core::tree_installed())
        return;
    std::optional<VisibleRange> range = visible_range(record);
    if (!range) {
        if (record.report_retries < std::numeric_limits<uint32_t>::max())
            ++record.report_retries;
        return;
    }
    record.report_pending = false;
    record.report_retries = 0;
    std::shared_ptr<ListCallbacks> binding = record.binding;
    binding->visible_range(range->first, range->last, range->distance);
}

bool list_view_settling(GtkWidget* view)
{
    GtkWidget* scrolled = view ? gtk_widget_get_parent(view) : nullptr;
    std::shared_ptr<ListRecord> record = scrolled ? list_record(scrolled) : nullptr;
    if (!record || !record->binding || !record->binding->visible_range || !gtk_widget_get_mapped(view))
        return false;
    if (!record->report_pending || record->report_retries > 29 || item_count(*record) == 0)
        return false;
    GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view));
    if (!(gtk_adjustment_get_page_size(adjustment) > 0.0))
        return false;
    gtk_widget_queue_draw(view);
    return true;
}

RowDrag& row_drag() { return thread_registries<RowDrag>(); }

std::optional<uint64_t> drop_position(ListRecord& record, GtkWidget* list, double y)
{
    const RowDrag& drag = row_drag();
    if (!drag.active || !list || drag.list != list)
        return std::nullopt;
    std::shared_ptr<ListCallbacks> binding = record.binding;
    uint64_t count = driver_count(record);
    if (!binding || count == 0)
        return std::nullopt;
    std::optional<uint64_t> target;
    if (record.drop_lookup && record.view) {
        for (const auto& [item, cell] : record.items) {
            guint position = gtk_list_item_get_position(item);
            GtkWidget* row = gtk_widget_get_parent(cell);
            graphene_rect_t bounds;
            if (position == GTK_INVALID_LIST_POSITION || !row
                || !gtk_widget_compute_bounds(row, GTK_WIDGET(record.view), &bounds))
                continue;
            if (bounds.origin.y <= y && y < bounds.origin.y + bounds.size.height) {
                target = std::min<uint64_t>(position, count - 1);
                break;
            }
        }
    }
    if (!target) {
        double offset = record.view
            ? gtk_adjustment_get_value(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record.view)))
            : 0.0;
        target = std::min<uint64_t>(
            zub::core::count_from_length(std::floor((y + offset) / record.drop_row_height)), count - 1);
    }
    if (!binding->move_target || binding->move_target(drag.source, *target) < 0)
        return std::nullopt;
    return target;
}

}
