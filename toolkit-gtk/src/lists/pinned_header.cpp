#include <zub/gtk/lists/list_view.hpp>

#include <cmath>

#include <zub/core/runtime/core_state.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/containers/scroll_phases.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/process/ffi_guard.hpp>

// The pinned section header: a cell floating over the top of the list that shows the header of
// the section whose rows are at the top, bound by the list's driver like any row cell.
namespace zub::gtk {

namespace {
    struct PinnedHandlers {
        std::weak_ptr<ListRecord> record;
    };

    zub::core::NativeView share(GtkWidget* widget)
    {
        g_object_ref(widget);
        return zub::core::NativeView(static_cast<void*>(widget), [](void* w) { g_object_unref(w); });
    }

    struct RowFrame {
        uint64_t position;
        double x, y, width, height;
    };

    // The bound rows, in the list view's coordinates.
    std::vector<RowFrame> row_frames(ListRecord& record)
    {
        std::vector<RowFrame> frames;
        for (const auto& [item, cell] : record.items) {
            guint position = gtk_list_item_get_position(item);
            GtkWidget* row = gtk_widget_get_parent(cell);
            graphene_rect_t bounds;
            if (position == GTK_INVALID_LIST_POSITION || !row || !gtk_widget_get_child_visible(row)
                || !gtk_widget_compute_bounds(cell, GTK_WIDGET(record.view), &bounds))
                continue;
            frames.push_back(
                { position, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height });
        }
        return frames;
    }

    int overlay_width(const ListRecord& record)
    {
        return std::max(1, record.overlay ? gtk_widget_get_width(record.overlay) : 1);
    }

    PinnedGeometry hidden(const ListRecord& record)
    {
        int height = std::max(1, record.pinned_cell ? gtk_widget_get_height(record.pinned_cell) : 1);
        return PinnedGeometry { 0, -height - 1, overlay_width(record), height, false };
    }

    // Binds the header row asked for into the pinned cell, at idle.
    void request_pinned_bind(const std::shared_ptr<ListRecord>& record, uint64_t position)
    {
        bool scheduled = record->pinned_request.has_value();
        record->pinned_request = position;
        if (scheduled)
            return;
        std::weak_ptr<ListRecord> weak = record;
        defer_job([weak] {
            std::shared_ptr<ListRecord> list = weak.lock();
            if (!list || !list->pinned_request)
                return;
            uint64_t position = *std::exchange(list->pinned_request, std::nullopt);
            std::shared_ptr<zub::core::ListCallbacks> binding = list->binding;
            if (!binding || !binding->bind_cell || !zub::core::tree_installed() || !binding->entry_count
                || position >= binding->entry_count())
                return;
            GtkWidget* cell = list->pinned_cell;
            binding->bind_cell(position, share(cell));
            uint64_t handle = zub::core::cell_handle(cell);
            std::weak_ptr<zub::core::ListCallbacks> weak_binding = binding;
            set_cell_layout(
                cell,
                [weak_binding, handle](GtkWidget*, int width) {
                    if (auto b = weak_binding.lock(); b && b->measure_cell)
                        b->measure_cell(handle, double(width));
                },
                [weak_binding, handle](GtkWidget*, int width) -> double {
                    auto b = weak_binding.lock();
                    if (!b)
                        return 0.0;
                    if (width > 0 && b->measure_cell)
                        return b->measure_cell(handle, double(width)).height;
                    return b->cell_height ? b->cell_height(handle) : 0.0;
                });
            // Laid out now, outside any tree operation, so the cell knows its height before it is
            // first placed.
            if (binding->measure_cell && list->view)
                binding->measure_cell(
                    handle, double(std::max(gtk_widget_get_width(GTK_WIDGET(list->view)), 1)));
            list->pinned_row = position;
            gtk_widget_queue_resize(cell);
            if (list->overlay)
                gtk_widget_queue_allocate(list->overlay);
        });
    }

    void settle_pinned(const std::shared_ptr<ListRecord>& record)
    {
        if (record->pinned_settle_scheduled || !record->overlay)
            return;
        record->pinned_settle_scheduled = true;
        std::weak_ptr<ListRecord> weak = record;
        gtk_widget_add_tick_callback(
            record->overlay,
            [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
                zub::process::ffi_guard([&] {
                    std::shared_ptr<ListRecord> list = static_cast<std::weak_ptr<ListRecord>*>(data)->lock();
                    if (!list)
                        return;
                    list->pinned_settle_scheduled = false;
                    if (list->overlay)
                        gtk_widget_queue_allocate(list->overlay);
                });
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<ListRecord>(std::move(weak)),
            [](gpointer data) { delete static_cast<std::weak_ptr<ListRecord>*>(data); });
    }

    gboolean place_pinned(GtkOverlay*, GtkWidget* child, GdkRectangle* out, gpointer data)
    {
        gboolean placed = FALSE;
        zub::process::ffi_guard([&] {
            std::shared_ptr<ListRecord> record = static_cast<PinnedHandlers*>(data)->record.lock();
            if (!record || child != record->pinned_cell)
                return;
            PinnedGeometry geometry = pinned_header_geometry(*record);
            *out = GdkRectangle { geometry.x, geometry.y, geometry.width, geometry.height };
            placed = TRUE;
            // The rows this was read from may still move in this layout (GTK places the list's
            // rows as it allocates them); a changed place is checked again on the next frame,
            // until it stays where it is.
            if (record->pinned_placed != geometry) {
                record->pinned_placed = geometry;
                settle_pinned(record);
            }
        });
        return placed;
    }

    void offset_moved(GtkAdjustment*, gpointer data)
    {
        if (std::shared_ptr<ListRecord> record = static_cast<PinnedHandlers*>(data)->record.lock())
            if (record->overlay)
                gtk_widget_queue_allocate(record->overlay);
    }
}

PinnedGeometry pinned_header_geometry(ListRecord& record)
{
    std::shared_ptr<zub::core::ListCallbacks> binding = record.binding;
    if (!binding || !binding->is_section_header || !record.view || !record.pinned_cell)
        return PinnedGeometry { 0, -2, overlay_width(record), 1, false };
    std::vector<RowFrame> frames = row_frames(record);
    const RowFrame* top = nullptr;
    for (const RowFrame& frame : frames)
        if (frame.y <= 0.5 && frame.y + frame.height > 0.5 && (!top || frame.position < top->position))
            top = &frame;
    if (!top)
        return hidden(record);
    std::optional<uint64_t> header;
    for (uint64_t position = top->position + 1; position-- > 0;)
        if (binding->is_section_header(position)) {
            header = position;
            break;
        }
    if (!header || (*header == top->position && top->y >= -0.5))
        return hidden(record);
    if (record.pinned_row != header) {
        std::shared_ptr<ListRecord> shared = list_record(gtk_widget_get_parent(GTK_WIDGET(record.view)));
        if (shared)
            request_pinned_bind(shared, *header);
        return hidden(record);
    }
    int width = int(std::lround(top->width));
    int minimum = 0, natural = 0;
    gtk_widget_measure(record.pinned_cell, GTK_ORIENTATION_VERTICAL, std::max(width, 1), &minimum, &natural,
        nullptr, nullptr);
    // Until the driver has laid the cell out, its content tells the height.
    if (natural <= 1)
        for (GtkWidget* child = gtk_widget_get_first_child(record.pinned_cell); child;
             child = gtk_widget_get_next_sibling(child)) {
            int child_natural = 0;
            gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, std::max(width, 1), nullptr, &child_natural,
                nullptr, nullptr);
            natural = std::max(natural, child_natural);
        }
    int height = std::max(natural, 1);
    // The next section's header pushes the pinned one up as it comes to the top.
    const RowFrame* next = nullptr;
    for (const RowFrame& frame : frames)
        if (frame.position > top->position && binding->is_section_header(frame.position)
            && (!next || frame.position < next->position))
            next = &frame;
    double push = next ? std::min(0.0, std::round(next->y) - double(height)) : 0.0;
    double list_x = 0.0, list_y = 0.0;
    graphene_rect_t bounds;
    if (record.overlay && gtk_widget_compute_bounds(GTK_WIDGET(record.view), record.overlay, &bounds)) {
        list_x = bounds.origin.x;
        list_y = bounds.origin.y;
    }
    return PinnedGeometry { int(std::lround(list_x + top->x)), int(std::lround(list_y + push)),
        std::max(width, 1), height, true };
}

GtkWidget* build_pinned_overlay(const std::shared_ptr<ListRecord>& record, GtkWidget* scrolled)
{
    GtkWidget* overlay = gtk_overlay_new();
    gtk_widget_set_overflow(overlay, GTK_OVERFLOW_HIDDEN);
    gtk_widget_set_vexpand(overlay, TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(overlay), scrolled);
    GtkWidget* cell = new_cell(false);
    gtk_widget_set_overflow(cell, GTK_OVERFLOW_HIDDEN);
    gtk_widget_add_css_class(cell, "zub-list-pinned");
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), cell);
    record->overlay = overlay;
    record->pinned_cell = cell;
    connect_owned(overlay, "get-child-position", G_CALLBACK(place_pinned), new PinnedHandlers { record });
    GtkAdjustment* vertical = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view));
    connect_owned(vertical, "value-changed", G_CALLBACK(offset_moved), new PinnedHandlers { record });
    connect_owned(vertical, "changed", G_CALLBACK(offset_moved), new PinnedHandlers { record });
    std::weak_ptr<ListRecord> weak = record;
    forward_header_scroll(cell, vertical, [weak] {
        if (std::shared_ptr<ListRecord> list = weak.lock(); list && list->overlay)
            gtk_widget_queue_allocate(list->overlay);
    });
    return overlay;
}

}
