#include <zub/gtk/containers/containers.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/node_kind.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/window_escape.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/placeholder.hpp>

#include "pane_dividers.hpp"
#include "piece_covers.hpp"
#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

using zub::core::NativeEvent;

namespace {
    // A pane cell fills its area with the pane node's widget.
    GtkWidget* new_pane_cell()
    {
        GtkWidget* cell = new_host_cell();
        gtk_widget_set_hexpand(cell, TRUE);
        gtk_widget_set_vexpand(cell, TRUE);
        return cell;
    }

    // Tells every node placed in the pane its new size, once the allocation that found it is over.
    template <class State>
    void report_pane_size(const std::weak_ptr<State>& weak, int pane, int width, int height)
    {
        std::shared_ptr<State> state = weak.lock();
        if (!state || width <= 0 || height <= 0)
            return;
        std::pair<int, int> size { width, height };
        if (state->reported[pane] == size)
            return;
        state->reported[pane] = size;
        std::vector<uint64_t> keys;
        for (const PaneEntry& entry : state->nodes)
            if (entry.pane == pane && entry.node_key != 0)
                keys.push_back(entry.node_key);
        if (keys.empty())
            return;
        defer_job([keys, width, height] {
            for (uint64_t key : keys)
                emit_native_event(key, NativeEvent::resized(double(width), double(height)));
        });
    }

    template <class State> void watch_panes(const std::shared_ptr<State>& state)
    {
        std::weak_ptr<State> weak = state;
        for (int pane = 0; pane < 2; ++pane)
            set_cell_fill_allocate(state->panes[pane].get(),
                [weak, pane](int width, int height) { report_pane_size(weak, pane, width, height); });
    }

    // Moves the divider as the node asks, without that being reported back as the user's move.
    void place_split_divider(SplitState& split, int position)
    {
        split.placing_divider = true;
        gtk_paned_set_position(GTK_PANED(split.paned.get()), position);
        split.placing_divider = false;
        split.last_fraction = split.fraction;
    }

    // Reports a divider the user moved to the split's node as its new fraction; changes below
    // 0.0001 are not worth a report.
    void track_split_fraction(const std::shared_ptr<SplitState>& state)
    {
        auto handler = +[](GObject* paned, GParamSpec*, gpointer data) {
            std::shared_ptr<SplitState> split = static_cast<std::weak_ptr<SplitState>*>(data)->lock();
            if (!split || split->placing_divider)
                return;
            GtkWidget* widget = GTK_WIDGET(paned);
            bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(paned)) == GTK_ORIENTATION_VERTICAL;
            std::optional<double> fraction = split_divider_fraction(gtk_paned_get_position(GTK_PANED(paned)),
                vertical ? gtk_widget_get_height(widget) : gtk_widget_get_width(widget));
            if (!fraction || std::abs(*fraction - split->last_fraction) <= 0.0001)
                return;
            split->last_fraction = *fraction;
            split->fraction = *fraction;
            emit_native_event(split->node_key, NativeEvent::value_changed(*fraction));
        };
        connect_owned(state->paned.get(), "notify::position", G_CALLBACK(handler),
            new std::weak_ptr<SplitState>(state));
    }

    void apply_pane_minimum(SplitState& split)
    {
        bool vertical = split.orientation == 1;
        int least = round_to_int(split.min_pane_size);
        for (const WidgetRef& pane : split.panes)
            gtk_widget_set_size_request(pane.get(), vertical ? -1 : least, vertical ? least : -1);
    }

    GtkWidget* new_paned_host(PaneHost& host, GtkOrientation orientation, GtkWidget* start, GtkWidget* end)
    {
        GtkWidget* paned = gtk_paned_new(orientation);
        keep_divider_to_its_line(paned);
        gtk_paned_set_start_child(GTK_PANED(paned), start);
        gtk_paned_set_end_child(GTK_PANED(paned), end);
        gtk_paned_set_shrink_start_child(GTK_PANED(paned), FALSE);
        gtk_paned_set_shrink_end_child(GTK_PANED(paned), FALSE);
        GtkWidget* outer = new_host_cell();
        gtk_widget_set_parent(paned, outer);
        host.paned = WidgetRef(paned);
        return outer;
    }

    // The pane a child goes to: its slot's pane, or by position for a child without a slot.
    uint8_t pane_for(std::optional<PaneSlot> slot, uint64_t position)
    {
        uint8_t pane = slot ? slot->pane : 2;
        if (pane <= 1)
            return pane;
        return position == 1 ? 1 : 0;
    }

    void place_in_pane(PaneHost& host, GtkWidget* child, std::optional<PaneSlot> slot, uint64_t position)
    {
        uint8_t pane = pane_for(slot, position);
        GtkWidget* cell = host.panes[pane].get();
        if (gtk_widget_get_parent(child) != cell) {
            if (gtk_widget_get_parent(child))
                return; // still placed elsewhere: the tree detaches before it attaches
            gtk_widget_set_parent(child, cell);
        }
        uint64_t key = slot && slot->pane <= 1 ? slot->node_key : 0;
        host.nodes.push_back(PaneEntry { key, pane, WidgetRef(child) });
    }

    void take_from_pane(PaneHost& host, GtkWidget* child, std::optional<PaneSlot> slot)
    {
        uint8_t pane = slot ? slot->pane : 2;
        for (int index = 0; index < 2; ++index)
            if (pane == index || pane > 1)
                remove_cell_child(host.panes[index].get(), child);
        uint64_t key = slot && slot->pane <= 1 ? slot->node_key : 0;
        std::erase_if(host.nodes,
            [&](const PaneEntry& entry) { return entry.node_key == key && entry.child.get() == child; });
    }

    std::optional<uint64_t> cover_node(GtkWidget* cover)
    {
        return container_registries().cover_nodes.get(widget_key(cover));
    }

    // Puts the cover over its parent: the whole area, or the lower half for a sheet.
    void size_cover(GtkWidget* cover)
    {
        GtkWidget* parent = gtk_widget_get_parent(cover);
        if (!parent || !GTK_IS_FIXED(parent))
            return;
        int width = gtk_widget_get_width(parent);
        int height = gtk_widget_get_height(parent);
        if (width <= 0 || height <= 0)
            return;
        int cover_height = height;
        int y = 0;
        if (container_registries().sheet_covers.contains(widget_key(cover))) {
            cover_height = height / 2;
            y = height - cover_height;
        }
        gtk_fixed_move(GTK_FIXED(parent), cover, 0, y);
        gtk_widget_set_size_request(cover, width, cover_height);
        uint64_t key = cover_node(cover).value_or(zub::core::WINDOW_ROOT_KEY);
        emit_native_event(key, NativeEvent::resized(double(width), double(cover_height)));
    }

    // After the running tree operation: the cover's parent has its size by then.
    void size_cover_later(GtkWidget* cover)
    {
        WeakWidget weak(cover);
        defer_job([weak] {
            if (GtkWidget* widget = weak.get()) {
                if (gtk_widget_get_visible(widget))
                    size_cover(widget);
                g_object_unref(widget);
            }
        });
    }
}

ContainerRegistries& container_registries() { return thread_registries<ContainerRegistries>(); }

double clamp_fraction(double fraction)
{
    if (std::isnan(fraction))
        return 0.0;
    return std::clamp(fraction, 0.0, 1.0);
}

int round_to_int(double value)
{
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value); // half away from zero
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

int split_divider_position(double fraction, int extent)
{
    return round_to_int(clamp_fraction(fraction) * double(extent - 1));
}

std::optional<double> split_divider_fraction(int position, int length)
{
    int usable = std::max(length - 1, 0);
    if (usable <= 0)
        return std::nullopt;
    return std::clamp(double(position) / double(usable), 0.0, 1.0);
}

std::optional<int> inspector_divider_position(double width, bool leading, int allocated)
{
    int w = round_to_int(width);
    if (leading)
        return w;
    if (allocated < 1)
        return std::nullopt;
    return std::max(allocated - w - 1, 0);
}

GtkWidget* create_cover(const zub::core::PropsValue& props, uint64_t node_key)
{
    GtkWidget* cover = gtk_fixed_new();
    ContainerRegistries& registries = container_registries();
    registries.cover_nodes.insert(widget_key(cover), node_key);
    if (register_piece_cover(cover, props))
        return cover;
    const auto* record = props.get<zub::core::CoverProps>();
    if (!record) {
        zub::spec::placeholder_renderer(zub::core::node_kind_name(zub::core::NodeKind::Cover), "gtk");
        gtk_widget_set_visible(cover, FALSE);
        return cover;
    }
    // A sheet-like cover takes the lower half of a wide window; every other cover is dismissed by
    // Escape while it is the topmost one.
    if (record->presentation == 1)
        registries.sheet_covers.insert(widget_key(cover), true);
    else
        registries.escape_covers.insert(widget_key(cover), true);
    if (record->background != 0)
        gtk_widget_add_css_class(cover, "background");
    // The core opens a cover shown and hides it through its record when it is dismissed.
    gtk_widget_set_visible(cover, record->hidden == 0);
    if (record->hidden == 0)
        push_shown_cover(cover, node_key, record->presentation != 1);
    return cover;
}

void cover_attached(GtkWidget* cover)
{
    if (container_registries().cover_nodes.contains(widget_key(cover)) && !is_piece_cover(cover))
        size_cover_later(cover);
}

GtkWidget* create_split(const zub::core::PropsValue& props, uint64_t node_key)
{
    const auto* record = props.get<zub::spec::SplitProps>();
    zub::spec::SplitProps values = record ? *record : zub::spec::SplitProps {};
    auto state = std::make_shared<SplitState>();
    state->node_key = node_key;
    state->fraction = clamp_fraction(values.fraction);
    state->min_pane_size = values.min_pane_size;
    state->orientation = values.orientation == 1 ? 1 : 0;
    state->last_fraction = state->fraction;
    bool vertical = state->orientation == 1;
    GtkWidget* first = new_pane_cell();
    GtkWidget* second = new_pane_cell();
    state->panes[0] = WidgetRef(first);
    state->panes[1] = WidgetRef(second);
    apply_pane_minimum(*state);
    GtkWidget* outer = new_paned_host(
        *state, vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, first, second);
    gtk_paned_set_resize_start_child(GTK_PANED(state->paned.get()), TRUE);
    gtk_paned_set_resize_end_child(GTK_PANED(state->paned.get()), TRUE);

    // The fraction places the divider once, at the first allocation that has room for it; later
    // positions come from the user and from fraction changes.
    std::weak_ptr<SplitState> weak = state;
    set_cell_fill_allocate(outer, [weak](int width, int height) {
        std::shared_ptr<SplitState> split = weak.lock();
        if (!split || split->initial_position_applied)
            return;
        int extent = split->orientation == 1 ? height : width;
        if (extent <= 1)
            return;
        place_split_divider(*split, split_divider_position(split->fraction, extent));
        split->initial_position_applied = true;
    });
    watch_panes(state);
    track_split_fraction(state);
    container_registries().split_hosts.insert(widget_key(outer), state);
    return outer;
}

GtkWidget* create_split_pane(const zub::core::PropsValue& props, uint64_t node_key)
{
    GtkWidget* pane = gtk_fixed_new();
    const auto* record = props.get<zub::spec::SplitPaneProps>();
    container_registries().split_slots.insert(
        widget_key(pane), PaneSlot { node_key, record ? record->pane : uint8_t(0) });
    return pane;
}

GtkWidget* create_inspector(const zub::core::PropsValue& props, uint64_t node_key)
{
    const auto* record = props.get<zub::spec::InspectorProps>();
    zub::spec::InspectorProps values = record ? *record : zub::spec::InspectorProps {};
    auto state = std::make_shared<InspectorState>();
    state->node_key = node_key;
    state->width = std::isnan(values.width) ? 0.0 : values.width;
    state->trailing = !values.leading;
    state->visible = values.visible;
    GtkWidget* panel = new_pane_cell();
    // The panel asks for at most 160 pixels, so a narrow window can still show the content.
    double request = std::clamp(state->width, 0.0, 160.0);
    gtk_widget_set_size_request(panel, int(request), -1);
    gtk_widget_set_visible(panel, values.visible);
    GtkWidget* content = new_pane_cell();
    state->panes[0] = WidgetRef(content);
    state->panes[1] = WidgetRef(panel);
    bool leading = values.leading;
    GtkWidget* outer = new_paned_host(
        *state, GTK_ORIENTATION_HORIZONTAL, leading ? panel : content, leading ? content : panel);
    GtkPaned* paned = GTK_PANED(state->paned.get());
    gtk_paned_set_resize_start_child(paned, leading);
    gtk_paned_set_resize_end_child(paned, !leading);
    if (leading)
        gtk_paned_set_position(paned, round_to_int(state->width));

    // The panel keeps its width whatever the window does.
    std::weak_ptr<InspectorState> weak = state;
    set_cell_fill_allocate(outer, [weak](int width, int) {
        std::shared_ptr<InspectorState> inspector = weak.lock();
        if (!inspector)
            return;
        if (std::optional<int> position
            = inspector_divider_position(inspector->width, !inspector->trailing, width))
            gtk_paned_set_position(GTK_PANED(inspector->paned.get()), *position);
    });
    watch_panes(state);
    container_registries().inspector_hosts.insert(widget_key(outer), state);
    return outer;
}

GtkWidget* create_inspector_pane(const zub::core::PropsValue& props, uint64_t node_key)
{
    GtkWidget* pane = gtk_fixed_new();
    const auto* record = props.get<zub::spec::InspectorPaneProps>();
    container_registries().inspector_slots.insert(
        widget_key(pane), PaneSlot { node_key, record ? record->pane : uint8_t(0) });
    return pane;
}

std::shared_ptr<SplitState> split_state(GtkWidget* outer)
{
    return container_registries().split_hosts.get(widget_key(outer)).value_or(nullptr);
}

std::shared_ptr<InspectorState> inspector_state(GtkWidget* outer)
{
    return container_registries().inspector_hosts.get(widget_key(outer)).value_or(nullptr);
}

bool attach_to_pane_host(GtkWidget* parent, GtkWidget* child, uint64_t position)
{
    ContainerRegistries& registries = container_registries();
    if (std::shared_ptr<SplitState> split = split_state(parent)) {
        place_in_pane(*split, child, registries.split_slots.get(widget_key(child)), position);
        return true;
    }
    if (std::shared_ptr<InspectorState> inspector = inspector_state(parent)) {
        place_in_pane(*inspector, child, registries.inspector_slots.get(widget_key(child)), position);
        // A pane that already has its size tells the new node at once.
        std::weak_ptr<InspectorState> weak = inspector;
        defer_job([weak] {
            std::shared_ptr<InspectorState> host = weak.lock();
            if (!host)
                return;
            for (int pane = 0; pane < 2; ++pane) {
                GtkWidget* cell = host->panes[pane].get();
                host->reported[pane].reset();
                report_pane_size(weak, pane, gtk_widget_get_width(cell), gtk_widget_get_height(cell));
            }
        });
        return true;
    }
    return false;
}

bool detach_from_pane_host(GtkWidget* parent, GtkWidget* child)
{
    ContainerRegistries& registries = container_registries();
    if (std::shared_ptr<SplitState> split = split_state(parent)) {
        take_from_pane(*split, child, registries.split_slots.get(widget_key(child)));
        return true;
    }
    if (std::shared_ptr<InspectorState> inspector = inspector_state(parent)) {
        take_from_pane(*inspector, child, registries.inspector_slots.get(widget_key(child)));
        return true;
    }
    return false;
}

bool update_window_cover(GtkWidget* widget, const zub::core::PropsValue& props)
{
    const auto* record = props.get<zub::core::CoverProps>();
    if (!record || !GTK_IS_FIXED(widget))
        return false;
    bool shown = record->hidden == 0;
    if (shown == bool(gtk_widget_get_visible(widget)))
        return true;
    gtk_widget_set_visible(widget, shown);
    uint64_t key = cover_node(widget).value_or(zub::core::WINDOW_ROOT_KEY);
    if (shown) {
        push_shown_cover(widget, key, container_registries().escape_covers.contains(widget_key(widget)));
        size_cover_later(widget);
        return true;
    }
    remove_shown_cover(widget);
    // The cover is gone from sight: its window may now be removed.
    defer_job([key] {
        emit_native_event(key, NativeEvent { zub::core::EventKind::Dismissed, zub::core::payload::None {} });
    });
    return true;
}

bool update_split(GtkWidget* widget, const zub::core::PropsValue& props)
{
    const auto* whole = props.get<zub::spec::SplitProps>();
    const auto* change = props.get<zub::spec::SplitUpdate>();
    std::shared_ptr<SplitState> split = split_state(widget);
    if ((!whole && !change) || !split)
        return whole || change;
    if (whole)
        split->fraction = clamp_fraction(whole->fraction);
    else if (change->tag == zub::spec::SplitUpdate::Tag::Position)
        split->fraction = clamp_fraction(change->fraction);
    else {
        split->orientation = change->orientation == 1 ? 1 : 0;
        gtk_orientable_set_orientation(GTK_ORIENTABLE(split->paned.get()),
            split->orientation == 1 ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL);
        apply_pane_minimum(*split);
    }
    if (!split->initial_position_applied)
        return true;
    GtkWidget* paned = split->paned.get();
    int extent = (split->orientation == 1 ? gtk_widget_get_height(paned) : gtk_widget_get_width(paned)) - 1;
    if (extent <= 0)
        return true;
    place_split_divider(*split, round_to_int(double(extent) * split->fraction));
    return true;
}

bool update_inspector(GtkWidget* widget, const zub::core::PropsValue& props)
{
    const auto* record = props.get<zub::spec::InspectorProps>();
    std::shared_ptr<InspectorState> inspector = inspector_state(widget);
    if (!record || !inspector)
        return record != nullptr;
    inspector->visible = record->visible;
    inspector->width = std::isnan(record->width) ? 0.0 : record->width;
    GtkWidget* panel = inspector->panes[1].get();
    gtk_widget_set_size_request(panel, int(std::clamp(inspector->width, 0.0, 160.0)), -1);
    gtk_widget_set_visible(panel, record->visible);
    if (record->visible)
        if (std::optional<int> position = inspector_divider_position(
                inspector->width, !inspector->trailing, gtk_widget_get_width(widget)))
            gtk_paned_set_position(GTK_PANED(inspector->paned.get()), *position);
    return true;
}

}
