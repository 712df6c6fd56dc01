#include <zub/gtk/lists/list_view.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include <zub/gtk/containers/scroll.hpp>

// Animated scrolls to a row of a list: a tick on the list's scrolled window moves its vertical
// adjustment along an ease-out curve over 250 ms, recomputing the target while it rests on an
// estimate.
namespace zub::gtk {

namespace {
    constexpr gint64 DURATION_US = 250000;
    constexpr uint32_t MAX_TICKS = 240;

    struct ListScroll {
        std::weak_ptr<ListRecord> record;
        zub::core::ListScrollRequest request;
        uint64_t id { 0 };
        bool computed { false };
        bool exact { false };
        double target { 0.0 };
        bool started { false };
        gint64 start_time { 0 };
        double start_value { 0.0 };
        uint32_t ticks { 0 };
    };

    struct Place {
        double start;
        double length;
        bool exact;
    };

    // Where the row stands in the list's content: from its widget when GTK has made it, else
    // by the average row height (exact only when every row has the declared height and GTK has
    // laid out the rows there are).
    Place row_place(ListRecord& record, uint64_t position, double value, double upper, uint64_t count)
    {
        for (const auto& [item, cell] : record.items) {
            if (gtk_list_item_get_position(item) != position)
                continue;
            GtkWidget* row = gtk_widget_get_parent(cell);
            graphene_rect_t bounds;
            if (row && gtk_widget_get_child_visible(row)
                && gtk_widget_compute_bounds(row, GTK_WIDGET(record.view), &bounds) && bounds.size.height > 0)
                return Place { value + bounds.origin.y, bounds.size.height, true };
        }
        double average = upper / double(count);
        return Place { double(position) * average, average,
            record.uniform_rows && !record.overlay && record.measured_rows == count };
    }

    gboolean list_scroll_tick(GtkWidget* widget, GdkFrameClock* clock, gpointer data)
    {
        ListScroll& a = *static_cast<ListScroll*>(data);
        if (!GTK_IS_SCROLLED_WINDOW(widget) || !scroll_animation_current(widget, a.id))
            return G_SOURCE_REMOVE;
        std::shared_ptr<ListRecord> record = a.record.lock();
        if (++a.ticks > MAX_TICKS || !record || !record->view) {
            finish_scroll_animation(widget, a.id);
            return G_SOURCE_REMOVE;
        }
        uint64_t count = g_list_model_get_n_items(G_LIST_MODEL(record->model));
        if (count == 0) {
            finish_scroll_animation(widget, a.id);
            return G_SOURCE_REMOVE;
        }
        GtkAdjustment* vertical = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(record->view));
        double value = gtk_adjustment_get_value(vertical);
        double page = gtk_adjustment_get_page_size(vertical);
        double upper = gtk_adjustment_get_upper(vertical);
        double maximum = std::max(upper - page, 0.0);
        if (!a.computed || !a.exact) {
            if (a.request.target == zub::core::ListScrollRequest::Target::End) {
                a.target = maximum;
                a.exact = record->measured_rows == count || upper <= page;
            } else {
                uint64_t position = std::min(a.request.position, count - 1);
                Place place = row_place(*record, position, value, upper, count);
                // Rows that all fit leave nothing to scroll, laid out or not.
                a.exact = place.exact || upper <= page;
                a.target = scroll_target(a.request.anchor, value, page, maximum, place.start, place.length,
                    pinned_header_height(*record, position));
            }
            a.computed = true;
        }
        gint64 now = gdk_frame_clock_get_frame_time(clock);
        if (!a.started) {
            a.started = true;
            a.start_time = now;
            a.start_value = value;
        }
        double t = a.request.animated ? std::clamp(double(now - a.start_time) / double(DURATION_US), 0.0, 1.0)
                                      : 1.0;
        if (t >= 1.0 && a.exact && adjustment_at(vertical, a.target)) {
            finish_scroll_animation(widget, a.id);
            return G_SOURCE_REMOVE;
        }
        double eased = 1.0 - std::pow(1.0 - t, 3.0);
        gtk_adjustment_set_value(vertical, a.start_value + (a.target - a.start_value) * eased);
        return G_SOURCE_CONTINUE;
    }
}

double pinned_header_height(ListRecord& record, uint64_t position)
{
    std::shared_ptr<zub::core::ListCallbacks> binding = record.binding;
    if (!record.overlay || !binding || !binding->is_section_header || binding->is_section_header(position))
        return 0.0;
    if (record.pinned_row && record.pinned_cell && gtk_widget_get_height(record.pinned_cell) > 0)
        return gtk_widget_get_height(record.pinned_cell);
    for (const auto& [item, cell] : record.items) {
        guint shown = gtk_list_item_get_position(item);
        GtkWidget* row = gtk_widget_get_parent(cell);
        if (shown != GTK_INVALID_LIST_POSITION && binding->is_section_header(shown) && row
            && gtk_widget_get_child_visible(row) && gtk_widget_get_height(row) > 0)
            return gtk_widget_get_height(row);
    }
    return 0.0;
}

bool start_list_scroll(GtkWidget* widget, const zub::core::ListScrollRequest& request)
{
    std::shared_ptr<ListRecord> record = list_record(widget);
    if (!record || !record->view)
        return false;
    flush_row_changes(*record);
    GtkWidget* scrolled = gtk_widget_get_parent(GTK_WIDGET(record->view));
    if (!scrolled || !GTK_IS_SCROLLED_WINDOW(scrolled))
        return false;
    auto* a = new ListScroll;
    a->record = record;
    a->request = request;
    a->id = begin_scroll_animation(scrolled);
    gtk_widget_add_tick_callback(
        scrolled, list_scroll_tick, a, [](gpointer p) { delete static_cast<ListScroll*>(p); });
    return true;
}

}
