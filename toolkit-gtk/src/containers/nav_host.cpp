#include <zub/gtk/containers/nav_host.hpp>

#include <adwaita.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/deferred_job.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/format.hpp>
#include <zub/spec/host_props.hpp>

#include "guard_raised.hpp"
#include "pane_dividers.hpp"
#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

using zub::core::EventKind;
using zub::core::NativeEvent;

namespace {
    uint8_t pane_of(GtkWidget* child)
    {
        uint8_t pane = nav_registries().layout_roles.get(widget_key(child)).value_or(2);
        return pane > 2 ? 2 : pane; // an unknown pane is the detail pane
    }

    std::optional<uint64_t> node_of(GtkWidget* child)
    {
        return nav_registries().child_nodes.get(widget_key(child));
    }

    void send_sizes(const std::vector<std::tuple<uint64_t, double, double>>& sizes)
    {
        for (const auto& [key, width, height] : sizes)
            emit_native_event(key, NativeEvent::resized(width, height));
    }

    // After the running tree operation: every child of the host learns its size.
    void send_child_sizes_later(GtkWidget* host)
    {
        WeakWidget weak(host);
        defer_job([weak] {
            if (GtkWidget* widget = weak.get()) {
                send_sizes(nav_host_child_sizes(widget));
                g_object_unref(widget);
            }
        });
    }

    // A filling cell that tells the node shown in it each new size, after the allocation.
    void report_size_to_node(GtkWidget* cell, uint64_t node_key)
    {
        auto last = std::make_shared<std::optional<std::pair<int, int>>>();
        set_cell_fill_allocate(cell, [node_key, last](int width, int height) {
            if (width <= 0 || height <= 0 || *last == std::make_pair(width, height))
                return;
            *last = std::make_pair(width, height);
            defer_job([node_key, width, height] {
                emit_native_event(node_key, NativeEvent::resized(double(width), double(height)));
            });
        });
    }

    GtkWidget* new_page_wrapper(GtkWidget* child)
    {
        GtkWidget* wrapper = new_host_cell();
        gtk_widget_set_hexpand(wrapper, TRUE);
        gtk_widget_set_vexpand(wrapper, TRUE);
        gtk_widget_set_parent(child, wrapper);
        if (std::optional<uint64_t> key = node_of(child))
            report_size_to_node(wrapper, *key);
        return wrapper;
    }

    // ---- three panes ----------------------------------------------------------------------

    // Side by side the sidebar shows unless hidden or folded away; collapsed it is a page of the
    // leaflet; over the content its flap is revealed unless hidden.
    void apply_sidebar_visibility(const std::shared_ptr<NavSplitState>& state)
    {
        GtkWidget* sidebar = state->cells[0].get();
        bool beside = state->arrangement == NavArrangement::SideBySide;
        bool visible = !beside || (!state->sidebar_hidden && !state->sidebar_folded);
        if (bool(gtk_widget_get_visible(sidebar)) != visible)
            gtk_widget_set_visible(sidebar, visible);
        if (state->arrangement == NavArrangement::Overlay && state->flap.get()) {
            AdwFlap* flap = ADW_FLAP(state->flap.get());
            if (bool(adw_flap_get_reveal_flap(flap)) == state->sidebar_hidden)
                adw_flap_set_reveal_flap(flap, !state->sidebar_hidden);
        }
    }

    // Folds the sidebar away when the host gets too narrow for it, and back once there is room.
    void watch_folding(GtkWidget* outer, const std::shared_ptr<NavSplitState>& state)
    {
        std::weak_ptr<NavSplitState> weak = state;
        set_cell_fill_allocate(outer, [weak](int width, int) {
            std::shared_ptr<NavSplitState> split = weak.lock();
            if (!split || split->sidebar_hidden || width <= 0
                || split->arrangement != NavArrangement::SideBySide)
                return;
            int sidebar_min = 0, inner_min = 0;
            gtk_widget_get_size_request(split->cells[0].get(), &sidebar_min, nullptr);
            gtk_widget_measure(split->inner_paned.get(), GTK_ORIENTATION_HORIZONTAL, -1, &inner_min, nullptr,
                nullptr, nullptr);
            bool folded = split->sidebar_folded;
            if (!folded && width < std::max(sidebar_min, 0) + inner_min + 1)
                folded = true;
            else if (folded && width >= split->outer_position + inner_min + 25)
                folded = false;
            if (folded == split->sidebar_folded)
                return;
            split->sidebar_folded = folded;
            // Not inside the allocation: a visibility change queues a new one.
            defer_job([weak] {
                if (std::shared_ptr<NavSplitState> later = weak.lock())
                    apply_sidebar_visibility(later);
            });
        });
    }

    void watch_pane(GtkWidget* host_cell, const std::shared_ptr<NavSplitState>& state, int pane)
    {
        std::weak_ptr<NavSplitState> weak = state;
        WeakWidget host(host_cell);
        set_cell_fill_allocate(state->cells[pane].get(), [weak, host, pane](int width, int height) {
            std::shared_ptr<NavSplitState> split = weak.lock();
            if (!split || width <= 0 || height <= 0)
                return;
            std::pair<int, int> size { width, height };
            if (split->reported[pane] == size)
                return;
            split->reported[pane] = size;
            defer_job([host, pane, width, height] {
                GtkWidget* outer = host.get();
                if (!outer)
                    return;
                for (uint64_t key : nav_host_children_in_slot(outer, uint8_t(pane)))
                    emit_native_event(key, NativeEvent::resized(double(width), double(height)));
                g_object_unref(outer);
            });
        });
    }

    void outer_position_changed(GObject* paned, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* weak = static_cast<std::weak_ptr<NavSplitState>*>(data);
            std::shared_ptr<NavSplitState> split = weak->lock();
            int position = gtk_paned_get_position(GTK_PANED(paned));
            if (split && position > 0 && !split->sidebar_hidden && !split->sidebar_folded
                && split->arrangement == NavArrangement::SideBySide
                && gtk_paned_get_start_child(GTK_PANED(paned)) == split->cells[0].get())
                split->outer_position = position;
        });
    }

    void inner_position_changed(GObject* paned, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* weak = static_cast<std::weak_ptr<NavSplitState>*>(data);
            std::shared_ptr<NavSplitState> split = weak->lock();
            int position = gtk_paned_get_position(GTK_PANED(paned));
            if (split && position > 0 && split->middle_shown)
                split->inner_position = position;
        });
    }

    void track_divider(GtkWidget* paned, const std::shared_ptr<NavSplitState>& state, GCallback handler)
    {
        connect_owned(paned, "notify::position", handler, new std::weak_ptr<NavSplitState>(state));
    }

    GtkWidget* new_split_pane(GtkWidget* start, GtkWidget* end)
    {
        GtkWidget* paned = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
        keep_divider_to_its_line(paned);
        gtk_paned_set_start_child(GTK_PANED(paned), start);
        gtk_paned_set_end_child(GTK_PANED(paned), end);
        gtk_paned_set_resize_start_child(GTK_PANED(paned), FALSE);
        gtk_paned_set_resize_end_child(GTK_PANED(paned), TRUE);
        gtk_paned_set_shrink_start_child(GTK_PANED(paned), FALSE);
        gtk_paned_set_shrink_end_child(GTK_PANED(paned), FALSE);
        return paned;
    }

    // ---- arrangements of the three panes ---------------------------------------------------

    struct CollapsedEvents {
        std::weak_ptr<NavSplitState> state;
        std::shared_ptr<bool> guard;
        uint64_t node_key;
    };

    // The user leaving the content for the sidebar of a collapsed host (by its back button, a
    // swipe or a key) is a native step back.
    void collapsed_child_shown(GObject* leaflet, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const auto* events = static_cast<const CollapsedEvents*>(data);
            std::shared_ptr<NavSplitState> split = events->state.lock();
            if (!split)
                return;
            bool content = adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet)) == split->content.get();
            bool before = std::exchange(split->content_shown, content);
            if (*events->guard || split->arrangement != NavArrangement::Collapsed || !before || content)
                return;
            emit_native_event(
                events->node_key, NativeEvent { EventKind::SystemBack, zub::core::payload::Byte { 1 } });
        });
    }

    void collapsed_back_clicked(GtkButton*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<NavSplitState> split = static_cast<std::weak_ptr<NavSplitState>*>(data)->lock();
            if (split && split->leaflet.get() && split->arrangement == NavArrangement::Collapsed)
                adw_leaflet_navigate(ADW_LEAFLET(split->leaflet.get()), ADW_NAVIGATION_DIRECTION_BACK);
        });
    }

    // Takes a pane of the arrangement out of whatever holds it now.
    void take_out(GtkWidget* widget)
    {
        GtkWidget* parent = gtk_widget_get_parent(widget);
        if (!parent)
            return;
        if (GTK_IS_PANED(parent)) {
            if (gtk_paned_get_start_child(GTK_PANED(parent)) == widget)
                gtk_paned_set_start_child(GTK_PANED(parent), nullptr);
            else if (gtk_paned_get_end_child(GTK_PANED(parent)) == widget)
                gtk_paned_set_end_child(GTK_PANED(parent), nullptr);
        } else if (ADW_IS_LEAFLET(parent)) {
            adw_leaflet_remove(ADW_LEAFLET(parent), widget);
        } else if (ADW_IS_FLAP(parent)) {
            if (adw_flap_get_flap(ADW_FLAP(parent)) == widget)
                adw_flap_set_flap(ADW_FLAP(parent), nullptr);
            else if (adw_flap_get_content(ADW_FLAP(parent)) == widget)
                adw_flap_set_content(ADW_FLAP(parent), nullptr);
        } else {
            remove_cell_child(parent, widget);
        }
    }

    // A widget the state keeps while it is not placed: one reference, none floating.
    WidgetRef keep_unplaced(GtkWidget* widget)
    {
        g_object_ref_sink(widget);
        WidgetRef kept(widget);
        g_object_unref(widget);
        return kept;
    }

    GtkWidget* collapsed_leaflet(const NavHost& host)
    {
        NavSplitState& split = *host.split;
        if (!split.leaflet.get()) {
            GtkWidget* leaflet = adw_leaflet_new();
            adw_leaflet_set_can_unfold(ADW_LEAFLET(leaflet), FALSE);
            gtk_widget_set_hexpand(leaflet, TRUE);
            gtk_widget_set_vexpand(leaflet, TRUE);
            connect_owned(leaflet, "notify::visible-child", G_CALLBACK(collapsed_child_shown),
                new CollapsedEvents { host.split, host.guard, host.node_key });
            split.leaflet = keep_unplaced(leaflet);
        }
        adw_leaflet_set_can_navigate_back(ADW_LEAFLET(split.leaflet.get()), !split.back_blocked);
        return split.leaflet.get();
    }

    GtkWidget* overlay_flap(NavSplitState& split)
    {
        if (!split.flap.get()) {
            GtkWidget* flap = adw_flap_new();
            adw_flap_set_fold_policy(ADW_FLAP(flap), ADW_FLAP_FOLD_POLICY_ALWAYS);
            adw_flap_set_modal(ADW_FLAP(flap), TRUE);
            gtk_widget_set_hexpand(flap, TRUE);
            gtk_widget_set_vexpand(flap, TRUE);
            split.flap = keep_unplaced(flap);
        }
        return split.flap.get();
    }

    bool shows_detail(const NavHost& host)
    {
        for (const NavChild& entry : host.children)
            if (GtkWidget* child = entry.child.get(); child && pane_of(child) != 0)
                return true;
        return false;
    }

    // Collapsed, the content is shown while a page stands in the middle or detail pane, the
    // sidebar otherwise.
    void show_collapsed_pane(NavHost& host)
    {
        NavSplitState& split = *host.split;
        if (split.arrangement != NavArrangement::Collapsed || !split.leaflet.get())
            return;
        bool detail = shows_detail(host);
        GtkWidget* shown = detail ? split.content.get() : split.cells[0].get();
        AdwLeaflet* leaflet = ADW_LEAFLET(split.leaflet.get());
        GuardRaised raised(host.guard);
        if (adw_leaflet_get_visible_child(leaflet) != shown)
            adw_leaflet_set_visible_child(leaflet, shown);
        split.content_shown = detail;
    }

    void refresh_collapsed_back(NavSplitState& split)
    {
        bool collapsed = split.arrangement == NavArrangement::Collapsed;
        gtk_widget_set_visible(split.back_bar.get(), collapsed && !split.back_blocked);
        if (split.leaflet.get())
            adw_leaflet_set_can_navigate_back(ADW_LEAFLET(split.leaflet.get()), !split.back_blocked);
    }

    // Moves the sidebar and the content into the arrangement: a paned, a folded leaflet or a flap.
    void arrange(GtkWidget* host_cell, NavHost& host, NavArrangement next)
    {
        NavSplitState& split = *host.split;
        GtkWidget* outer = split.outer_paned.get();
        GtkWidget* top = next == NavArrangement::SideBySide ? outer
            : next == NavArrangement::Collapsed             ? collapsed_leaflet(host)
                                                            : overlay_flap(split);
        if (split.arrangement == next && gtk_widget_get_parent(top) == host_cell)
            return;
        GuardRaised raised(host.guard);
        int outer_position = split.outer_position;
        split.arrangement = next;
        for (GtkWidget* shown : { outer, split.leaflet.get(), split.flap.get() })
            if (shown && gtk_widget_get_parent(shown) == host_cell)
                remove_cell_child(host_cell, shown);
        GtkWidget* sidebar = split.cells[0].get();
        GtkWidget* content = split.content.get();
        take_out(sidebar);
        take_out(content);
        switch (next) {
        case NavArrangement::SideBySide:
            gtk_paned_set_start_child(GTK_PANED(outer), sidebar);
            gtk_paned_set_end_child(GTK_PANED(outer), content);
            gtk_paned_set_position(GTK_PANED(outer), outer_position);
            break;
        case NavArrangement::Collapsed:
            adw_leaflet_append(ADW_LEAFLET(top), sidebar);
            adw_leaflet_append(ADW_LEAFLET(top), content);
            break;
        case NavArrangement::Overlay:
            adw_flap_set_flap(ADW_FLAP(top), sidebar);
            adw_flap_set_content(ADW_FLAP(top), content);
            break;
        }
        split.outer_position = outer_position;
        gtk_widget_set_parent(top, host_cell);
        refresh_collapsed_back(split);
        apply_sidebar_visibility(host.split);
        show_collapsed_pane(host);
    }

    GtkWidget* create_three_panes(const zub::spec::NavProps* record, NavHost& host)
    {
        bool has_middle = record && record->middle_width;
        double middle_width = has_middle ? *record->middle_width : 0.0;
        bool show_middle = record ? record->show_middle : true;
        auto state = std::make_shared<NavSplitState>();
        GtkWidget* sidebar = new_host_cell();
        gtk_widget_add_css_class(sidebar, "sidebar-pane");
        gtk_widget_set_size_request(sidebar, 160, -1);
        GtkWidget* middle = new_host_cell();
        gtk_widget_set_size_request(
            middle, has_middle ? saturate_to_i32(std::min(middle_width, 220.0)) : 220, -1);
        state->middle_shown = has_middle && show_middle;
        gtk_widget_set_visible(middle, state->middle_shown);
        GtkWidget* detail = new_host_cell();
        gtk_widget_set_size_request(detail, 200, -1);
        gtk_widget_set_hexpand(detail, TRUE);
        for (GtkWidget* cell : { sidebar, middle, detail })
            gtk_widget_set_vexpand(cell, TRUE);
        state->cells[0] = WidgetRef(sidebar);
        state->cells[1] = WidgetRef(middle);
        state->cells[2] = WidgetRef(detail);

        GtkWidget* inner = new_split_pane(middle, detail);
        state->inner_position = has_middle ? saturate_to_i32(middle_width) : 300;
        gtk_paned_set_position(GTK_PANED(inner), state->inner_position);
        // The content: a back bar, shown only while collapsed, above the middle and detail panes.
        GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_set_hexpand(content, TRUE);
        gtk_widget_set_vexpand(content, TRUE);
        GtkWidget* back_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_add_css_class(back_bar, "toolbar");
        GtkWidget* back = gtk_button_new_from_icon_name("go-previous-symbolic");
        gtk_widget_add_css_class(back, "flat");
        gtk_widget_set_tooltip_text(back, "Back");
        gtk_accessible_update_property(GTK_ACCESSIBLE(back), GTK_ACCESSIBLE_PROPERTY_LABEL, "Back", -1);
        connect_owned(
            back, "clicked", G_CALLBACK(collapsed_back_clicked), new std::weak_ptr<NavSplitState>(state));
        gtk_box_append(GTK_BOX(back_bar), back);
        gtk_widget_set_visible(back_bar, FALSE);
        gtk_box_append(GTK_BOX(content), back_bar);
        gtk_box_append(GTK_BOX(content), inner);
        gtk_widget_set_vexpand(inner, TRUE);

        GtkWidget* outer = new_split_pane(sidebar, content);
        gtk_paned_set_position(GTK_PANED(outer), state->outer_position);
        state->inner_paned = WidgetRef(inner);
        state->outer_paned = WidgetRef(outer);
        state->content = WidgetRef(content);
        state->back_bar = WidgetRef(back_bar);

        GtkWidget* cell = new_host_cell();
        gtk_widget_set_parent(outer, cell);
        watch_folding(cell, state);
        for (int pane = 0; pane < 3; ++pane)
            watch_pane(cell, state, pane);
        track_divider(outer, state, G_CALLBACK(outer_position_changed));
        track_divider(inner, state, G_CALLBACK(inner_position_changed));
        host.variant = NavHost::Variant::Split;
        host.split = state;
        return cell;
    }

    // ---- view stack -----------------------------------------------------------------------

    struct StackHandlerData {
        std::shared_ptr<bool> guard;
        std::shared_ptr<std::optional<uint64_t>> node;
    };

    void stack_child_shown(GObject* stack, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const auto* handler = static_cast<const StackHandlerData*>(data);
            if (*handler->guard || !*handler->node)
                return;
            std::optional<uint64_t> index
                = stack_page_index(adw_view_stack_get_visible_child_name(ADW_VIEW_STACK(stack)));
            if (index)
                emit_native_event(**handler->node, NativeEvent::selected(int64_t(*index)));
        });
    }

    GtkWidget* create_view_stack(NavHost& host)
    {
        GtkWidget* stack = adw_view_stack_new();
        gtk_widget_set_vexpand(stack, TRUE);
        GtkWidget* switcher = adw_view_switcher_new();
        adw_view_switcher_set_stack(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_STACK(stack));
        adw_view_switcher_set_policy(ADW_VIEW_SWITCHER(switcher), ADW_VIEW_SWITCHER_POLICY_WIDE);
        gtk_widget_set_halign(switcher, GTK_ALIGN_CENTER);
        gtk_widget_set_margin_top(switcher, 6);
        gtk_widget_set_margin_bottom(switcher, 6);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(box), switcher);
        gtk_box_append(GTK_BOX(box), stack);
        connect_owned(stack, "notify::visible-child-name", G_CALLBACK(stack_child_shown),
            new StackHandlerData { host.guard, host.selection_node });
        host.variant = NavHost::Variant::Stack;
        host.stack = WidgetRef(stack);
        return box;
    }

    AdwViewStackPage* stack_page_of(const NavHost& host, GtkWidget* wrapper)
    {
        return adw_view_stack_get_page(ADW_VIEW_STACK(host.stack.get()), wrapper);
    }

    // A stack page at position p > 0 takes the menu's title and icon at p − 1.
    void name_stack_page(const NavHost& host, AdwViewStackPage* page, uint64_t position)
    {
        if (position == 0 || !page)
            return;
        if (position - 1 < host.titles.size())
            adw_view_stack_page_set_title(page, host.titles[position - 1].c_str());
        if (position - 1 < host.icons.size() && !host.icons[position - 1].empty())
            adw_view_stack_page_set_icon_name(page, host.icons[position - 1].c_str());
        else
            adw_view_stack_page_set_icon_name(page, nullptr);
    }

    // ---- document tabs --------------------------------------------------------------------

    // The key a tab is reported by; none for a page the backend did not make.
    std::optional<std::string> tab_key(const NavTabEvents& events, AdwTabPage* page)
    {
        auto found = events.page_keys.find(adw_tab_page_get_child(page));
        if (found == events.page_keys.end())
            return std::nullopt;
        return found->second;
    }

    gboolean tab_close_asked(AdwTabView* view, AdwTabPage* page, gpointer data)
    {
        gboolean handled = FALSE;
        zub::process::ffi_guard([&] {
            const auto& events = *static_cast<const std::shared_ptr<NavTabEvents>*>(data);
            // The backend closing a page itself: let the view finish the close.
            if (*events->guard)
                return;
            handled = TRUE;
            // The user's close is a request: the page stays until the core removes its child.
            adw_tab_view_close_page_finish(view, page, FALSE);
            if (*events->guard)
                return;
            if (std::optional<std::string> key = tab_key(*events, page))
                emit_native_event(events->node_key, NativeEvent::named("zub:tab-close", std::move(*key)));
        });
        return handled;
    }

    void tab_reordered(AdwTabView*, AdwTabPage* page, gint position, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const auto& events = *static_cast<const std::shared_ptr<NavTabEvents>*>(data);
            if (*events->guard)
                return;
            if (std::optional<std::string> key = tab_key(*events, page))
                emit_native_event(
                    events->node_key, NativeEvent::named("zub:tab-move", std::move(*key), double(position)));
        });
    }

    void tab_selected(GObject* view, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const auto& events = *static_cast<const std::shared_ptr<NavTabEvents>*>(data);
            if (*events->guard || !events->selection_node)
                return;
            AdwTabPage* page = adw_tab_view_get_selected_page(ADW_TAB_VIEW(view));
            if (!page)
                return;
            emit_native_event(*events->selection_node,
                NativeEvent::selected(int64_t(adw_tab_view_get_page_position(ADW_TAB_VIEW(view), page))));
        });
    }

    void new_tab_clicked(GtkButton*, gpointer data)
    {
        zub::process::ffi_guard(
            [&] { emit_native_event(*static_cast<uint64_t*>(data), NativeEvent::named("zub:tab-new", "")); });
    }

    void connect_tab_events(
        GtkWidget* view, const char* signal, GCallback handler, const std::shared_ptr<NavTabEvents>& events)
    {
        connect_owned(view, signal, handler, new std::shared_ptr<NavTabEvents>(events));
    }

    GtkWidget* create_tab_host(const zub::spec::NavTabs& description, NavHost& host)
    {
        GtkWidget* view = GTK_WIDGET(adw_tab_view_new());
        gtk_widget_set_vexpand(view, TRUE);
        GtkWidget* bar = GTK_WIDGET(adw_tab_bar_new());
        adw_tab_bar_set_view(ADW_TAB_BAR(bar), ADW_TAB_VIEW(view));
        adw_tab_bar_set_autohide(ADW_TAB_BAR(bar), FALSE);
        GtkWidget* header = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_set_visible(header, FALSE); // until the host's first child arrives
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(box), header);
        gtk_box_append(GTK_BOX(box), bar);
        gtk_box_append(GTK_BOX(box), view);

        auto events = std::make_shared<NavTabEvents>();
        events->node_key = host.node_key;
        events->guard = host.guard;
        if (description.new_tab_button) {
            GtkWidget* button = gtk_button_new_from_icon_name("list-add-symbolic");
            const char* tooltip = description.new_tab_tooltip.c_str();
            gtk_widget_set_tooltip_text(button, tooltip);
            gtk_accessible_update_property(
                GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, tooltip, -1);
            connect_owned(button, "clicked", G_CALLBACK(new_tab_clicked), new uint64_t(host.node_key));
            adw_tab_bar_set_end_action_widget(ADW_TAB_BAR(bar), button);
        }
        connect_tab_events(view, "notify::selected-page", G_CALLBACK(tab_selected), events);
        connect_tab_events(view, "close-page", G_CALLBACK(tab_close_asked), events);
        connect_tab_events(view, "page-reordered", G_CALLBACK(tab_reordered), events);

        auto tabs = std::make_shared<NavTabHost>();
        tabs->bar = WidgetRef(bar);
        tabs->view = WidgetRef(view);
        tabs->header = WidgetRef(header);
        tabs->events = std::move(events);
        host.variant = NavHost::Variant::Tabs;
        host.tabs = std::move(tabs);
        return box;
    }

    AdwTabPage* tab_page_of(const NavHost& host, GtkWidget* wrapper)
    {
        if (!wrapper || gtk_widget_get_parent(wrapper) == nullptr)
            return nullptr;
        return adw_tab_view_get_page(ADW_TAB_VIEW(host.tabs->view.get()), wrapper);
    }

    // The tab at position p > 0 among the host's children takes the menu's title, icon and key at
    // p − 1; without a menu title it shows the page's own title, without a menu key it is reported
    // by the child's node key.
    void name_tab(const NavHost& host, AdwTabPage* page, GtkWidget* child, uint64_t position)
    {
        if (!page || position == 0)
            return;
        size_t index = size_t(position - 1);
        if (index < host.titles.size()) {
            adw_tab_page_set_title(page, host.titles[index].c_str());
        } else if (std::optional<std::string> own = nav_registries().page_titles.get(widget_key(child))) {
            adw_tab_page_set_title(page, own->c_str());
        }
        if (index < host.icons.size() && !host.icons[index].empty()) {
            GIcon* icon = g_themed_icon_new(host.icons[index].c_str());
            adw_tab_page_set_icon(page, icon);
            g_object_unref(icon);
        }
        std::string key;
        if (index < host.tabs->keys.size() && host.tabs->keys[index])
            key = *host.tabs->keys[index];
        else if (std::optional<uint64_t> node = node_of(child))
            key = std::to_string(*node);
        host.tabs->events->page_keys[adw_tab_page_get_child(page)] = std::move(key);
    }

    // ---- pushed pages ---------------------------------------------------------------------

#if ADW_CHECK_VERSION(1, 4, 0)
    struct PoppedData {
        std::shared_ptr<bool> guard;
        uint64_t node_key;
    };

    void page_popped(AdwNavigationView*, AdwNavigationPage*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            const auto* popped = static_cast<const PoppedData*>(data);
            if (!*popped->guard)
                emit_native_event(
                    popped->node_key, NativeEvent { EventKind::SystemBack, zub::core::payload::Byte { 1 } });
        });
    }
#else
    std::optional<uint32_t> leaflet_position(AdwLeaflet* leaflet, GtkWidget* child)
    {
        GtkSelectionModel* pages = adw_leaflet_get_pages(leaflet);
        std::optional<uint32_t> found;
        guint count = g_list_model_get_n_items(G_LIST_MODEL(pages));
        for (guint index = 0; index < count && !found; ++index) {
            auto* page = static_cast<AdwLeafletPage*>(g_list_model_get_item(G_LIST_MODEL(pages), index));
            if (adw_leaflet_page_get_child(page) == child)
                found = index;
            g_object_unref(page);
        }
        g_object_unref(pages);
        return found;
    }

    // A step back to an earlier page that the backend did not make is the user going back.
    void leaflet_child_shown(GObject* leaflet, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            std::shared_ptr<NavHost> host = static_cast<std::weak_ptr<NavHost>*>(data)->lock();
            if (!host)
                return;
            GtkWidget* shown = adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet));
            std::optional<uint32_t> position
                = shown ? leaflet_position(ADW_LEAFLET(leaflet), shown) : std::nullopt;
            std::optional<uint32_t> before = std::exchange(host->shown_page, position);
            if (*host->guard || !position || !before || *position >= *before)
                return;
            emit_native_event(
                host->node_key, NativeEvent { EventKind::SystemBack, zub::core::payload::Byte { 1 } });
        });
    }

    void back_clicked(GtkButton*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (GtkWidget* leaflet = static_cast<WeakWidget*>(data)->get()) {
                adw_leaflet_navigate(ADW_LEAFLET(leaflet), ADW_NAVIGATION_DIRECTION_BACK);
                g_object_unref(leaflet);
            }
        });
    }

    // Going back is offered only while the newest page allows it: its back button shows, and the
    // leaflet's own gestures go back, only while back is not blocked.
    void refresh_back(const NavHost& host)
    {
        if (!host.children.empty())
            if (GtkWidget* page = host.children.back().page.get())
                if (auto* back
                    = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(page), "zub-back-button")))
                    gtk_widget_set_visible(back, !host.back_blocked);
        adw_leaflet_set_can_navigate_back(ADW_LEAFLET(host.view.get()), !host.back_blocked);
    }
#endif

    GtkWidget* create_navigation(NavHost& host)
    {
        host.variant = NavHost::Variant::Navigation;
#if ADW_CHECK_VERSION(1, 4, 0)
        GtkWidget* view = adw_navigation_view_new();
        connect_owned(view, "popped", G_CALLBACK(page_popped), new PoppedData { host.guard, host.node_key });
#else
        // Always folded: one page at a time, newest last, going back by button, swipe or key.
        GtkWidget* view = adw_leaflet_new();
        adw_leaflet_set_can_unfold(ADW_LEAFLET(view), FALSE);
        adw_leaflet_set_can_navigate_back(ADW_LEAFLET(view), TRUE);
#endif
        host.view = WidgetRef(view);
        return view;
    }

    // The page of a child pushed after the first one: a header bar with its title (and a back
    // button) above the wrapper holding the child.
    GtkWidget* new_pushed_page(const NavHost& host, GtkWidget* wrapper, const std::string& title)
    {
        GtkWidget* header = adw_header_bar_new();
        GtkWidget* shown_title = adw_window_title_new(title.c_str(), nullptr);
        adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), shown_title);
#if ADW_CHECK_VERSION(1, 4, 0)
        (void)host;
        GtkWidget* toolbar = adw_toolbar_view_new();
        adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
        adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), wrapper);
        GtkWidget* pushed = GTK_WIDGET(adw_navigation_page_new(toolbar, title.c_str()));
        g_object_set_data(G_OBJECT(pushed), "zub-page-title", shown_title);
        return pushed;
#else
        GtkWidget* back = gtk_button_new_from_icon_name("go-previous-symbolic");
        gtk_widget_set_tooltip_text(back, "Back");
        connect_owned(back, "clicked", G_CALLBACK(back_clicked), new WeakWidget(host.view.get()));
        adw_header_bar_pack_start(ADW_HEADER_BAR(header), back);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(box), header);
        gtk_box_append(GTK_BOX(box), wrapper);
        g_object_set_data(G_OBJECT(box), "zub-back-button", back);
        g_object_set_data(G_OBJECT(box), "zub-page-title", shown_title);
        return box;
#endif
    }

    void push_page(NavHost& host, GtkWidget* page, const std::string& title)
    {
        GuardRaised raised(host.guard);
#if ADW_CHECK_VERSION(1, 4, 0)
        AdwNavigationPage* navigation_page = ADW_IS_NAVIGATION_PAGE(page)
            ? ADW_NAVIGATION_PAGE(page)
            : adw_navigation_page_new(page, title.c_str());
        adw_navigation_view_push(ADW_NAVIGATION_VIEW(host.view.get()), navigation_page);
#else
        (void)title;
        adw_leaflet_append(ADW_LEAFLET(host.view.get()), page);
        adw_leaflet_set_visible_child(ADW_LEAFLET(host.view.get()), page);
        host.shown_page = leaflet_position(ADW_LEAFLET(host.view.get()), page);
#endif
    }

    void remove_page(NavHost& host, GtkWidget* page)
    {
        GuardRaised raised(host.guard);
#if ADW_CHECK_VERSION(1, 4, 0)
        if (ADW_IS_NAVIGATION_PAGE(page))
            adw_navigation_view_remove(ADW_NAVIGATION_VIEW(host.view.get()), ADW_NAVIGATION_PAGE(page));
#else
        AdwLeaflet* leaflet = ADW_LEAFLET(host.view.get());
        if (gtk_widget_get_parent(page) == GTK_WIDGET(leaflet))
            adw_leaflet_remove(leaflet, page);
        GtkWidget* shown = adw_leaflet_get_visible_child(leaflet);
        host.shown_page = shown ? leaflet_position(leaflet, shown) : std::nullopt;
#endif
    }

    // The block holds for the top page, also for pages pushed while it is set.
    void set_back_blocked(NavHost& host, bool blocked)
    {
        host.back_blocked = blocked;
#if ADW_CHECK_VERSION(1, 4, 0)
        for (const NavChild& entry : host.children)
            if (GtkWidget* page = entry.page.get(); page && ADW_IS_NAVIGATION_PAGE(page))
                adw_navigation_page_set_can_pop(ADW_NAVIGATION_PAGE(page), !blocked);
#else
        refresh_back(host);
#endif
    }

    void navigate_back(NavHost& host)
    {
        GuardRaised raised(host.guard);
#if ADW_CHECK_VERSION(1, 4, 0)
        adw_navigation_view_pop(ADW_NAVIGATION_VIEW(host.view.get()));
#else
        adw_leaflet_navigate(ADW_LEAFLET(host.view.get()), ADW_NAVIGATION_DIRECTION_BACK);
#endif
    }

    void connect_navigation(GtkWidget* view, const std::shared_ptr<NavHost>& host)
    {
#if ADW_CHECK_VERSION(1, 4, 0)
        (void)view;
        (void)host;
#else
        connect_owned(
            view, "notify::visible-child", G_CALLBACK(leaflet_child_shown), new std::weak_ptr<NavHost>(host));
#endif
    }

    int allocated_width(GtkWidget* widget)
    {
        return gtk_widget_get_visible(widget) ? gtk_widget_get_width(widget) : 0;
    }
}

NavRegistries& nav_registries() { return thread_registries<NavRegistries>(); }

std::optional<uint64_t> stack_page_index(const char* name)
{
    if (!name || name[0] != 'p')
        return std::nullopt;
    const char* digits = name + 1;
    if (*digits == '+')
        ++digits;
    if (*digits == '\0')
        return std::nullopt;
    uint64_t value = 0;
    for (const char* at = digits; *at; ++at) {
        if (*at < '0' || *at > '9')
            return std::nullopt;
        uint64_t digit = uint64_t(*at - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < 1)
        return std::nullopt;
    return value - 1;
}

NavArrangement nav_arrangement_for_mode(uint8_t mode)
{
    switch (mode) {
    case 1:
        return NavArrangement::Collapsed;
    case 2:
    case 3:
        return NavArrangement::Overlay;
    default:
        return NavArrangement::SideBySide;
    }
}

int nav_detail_width(int host_width, const NavSplitState& state)
{
    int64_t width = host_width;
    if (!state.sidebar_hidden && !state.sidebar_folded)
        width -= int64_t(state.outer_position) + 1;
    if (state.middle_shown)
        width -= int64_t(state.inner_position) + 1;
    return int(std::clamp<int64_t>(width, 0, std::numeric_limits<int>::max()));
}

GtkWidget* create_nav_host(const zub::core::PropsValue& props, uint64_t node_key)
{
    // A header above the columns (`record->header`) has no place here: this backend answers the
    // navigation header unsupported, and the window's header bar carries the title.
    const auto* record = props.get<zub::spec::NavProps>();
    uint8_t style = record ? record->style : 0;
    auto host = std::make_shared<NavHost>();
    host->node_key = node_key;
    GtkWidget* widget = nullptr;
    if (record && record->tabs)
        widget = create_tab_host(*record->tabs, *host);
    else if (style >= 2)
        widget = create_view_stack(*host);
    else if (style == 1)
        widget = create_navigation(*host);
    else
        widget = create_three_panes(record, *host);
    if (host->variant == NavHost::Variant::Navigation)
        connect_navigation(widget, host);
    if (host->variant == NavHost::Variant::Split && record)
        arrange(widget, *host, nav_arrangement_for_mode(record->display_mode));
    nav_registries().nav_hosts.insert(widget_key(widget), host);
    return widget;
}

GtkWidget* create_nav_page(const zub::core::PropsValue& props, uint64_t node_key)
{
    GtkWidget* page = new_fixed_container();
    const auto* record = props.get<zub::spec::NavPageProps>();
    NavRegistries& registries = nav_registries();
    registries.child_nodes.insert(widget_key(page), node_key);
    registries.page_titles.insert(widget_key(page), record ? record->title : std::string());
    registries.layout_roles.insert(widget_key(page), record ? record->pane : uint8_t(2));
    return page;
}

std::shared_ptr<NavHost> nav_host(GtkWidget* host)
{
    return nav_registries().nav_hosts.get(widget_key(host)).value_or(nullptr);
}

bool nav_page_update(GtkWidget* page, const zub::core::PropsValue& props)
{
    const auto* change = props.get<zub::spec::NavPageChange>();
    if (!change)
        return false;
    nav_registries().page_titles.insert(widget_key(page), change->title);
    std::shared_ptr<NavHost> host;
    for (GtkWidget* at = gtk_widget_get_parent(page); at && !host; at = gtk_widget_get_parent(at))
        host = nav_host(at);
    if (!host)
        return true; // not attached yet: the host reads the title when it attaches the page
    auto found = std::find_if(host->children.begin(), host->children.end(),
        [&](const NavChild& entry) { return entry.child.get() == page; });
    if (found == host->children.end())
        return true;
    switch (host->variant) {
    case NavHost::Variant::Navigation: {
        GtkWidget* pushed = found->page.get();
        if (!pushed || pushed == page)
            break; // the first page has no header of its own
        std::string shown = change->title.empty() ? std::string("Zub") : change->title;
        if (auto* title = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(pushed), "zub-page-title")))
            adw_window_title_set_title(ADW_WINDOW_TITLE(title), shown.c_str());
#if ADW_CHECK_VERSION(1, 4, 0)
        if (ADW_IS_NAVIGATION_PAGE(pushed))
            adw_navigation_page_set_title(ADW_NAVIGATION_PAGE(pushed), shown.c_str());
#endif
        break;
    }
    case NavHost::Variant::Tabs:
        name_tab(*host, tab_page_of(*host, found->page.get()), page, found->position);
        break;
    case NavHost::Variant::Split:
    case NavHost::Variant::Stack:
        break; // panes show no page title; a stack's pages show the menu's titles
    }
    return true;
}

bool nav_host_attach(GtkWidget* host_widget, GtkWidget* child, uint64_t position)
{
    std::shared_ptr<NavHost> host = nav_host(host_widget);
    if (!host)
        return false;
    if (gtk_widget_get_parent(child))
        return true; // still placed elsewhere: the tree detaches before it attaches
    NavRegistries& registries = nav_registries();
    std::optional<uint64_t> key = node_of(child);
    std::string title = registries.page_titles.get(widget_key(child)).value_or(std::string());
    NavChild entry { WidgetRef(child), key, WidgetRef(), position };
    switch (host->variant) {
    case NavHost::Variant::Tabs: {
        NavTabHost& tabs = *host->tabs;
        tabs.events->selection_node = host->node_key;
        if (position == 0) {
            // Above the tabs, and no page of the host.
            gtk_box_append(GTK_BOX(tabs.header.get()), child);
            gtk_widget_set_visible(tabs.header.get(), TRUE);
            return true;
        }
        GtkWidget* wrapper = new_page_wrapper(child);
        AdwTabPage* page = nullptr;
        {
            GuardRaised raised(host->guard);
            page = adw_tab_view_append(ADW_TAB_VIEW(tabs.view.get()), wrapper);
        }
        name_tab(*host, page, child, position);
        entry.page = WidgetRef(wrapper);
        break;
    }
    case NavHost::Variant::Split:
        gtk_widget_set_parent(child, host->split->cells[pane_of(child)].get());
        break;
    case NavHost::Variant::Stack: {
        GtkWidget* wrapper = new_page_wrapper(child);
        AdwViewStack* stack = ADW_VIEW_STACK(host->stack.get());
        std::string name = zub::format("p{}", position);
        GuardRaised raised(host->guard);
        if (position == 0)
            gtk_widget_set_visible(wrapper, FALSE);
        AdwViewStackPage* page = adw_view_stack_add_named(stack, wrapper, name.c_str());
        if (position == 0) {
            adw_view_stack_page_set_visible(page, FALSE);
        } else {
            name_stack_page(*host, page, position);
            if (!adw_view_stack_get_visible_child(stack))
                adw_view_stack_set_visible_child(stack, wrapper);
        }
        entry.page = WidgetRef(wrapper);
        break;
    }
    case NavHost::Variant::Navigation: {
        GtkWidget* page = child;
        if (!host->children.empty()) {
            GtkWidget* wrapper = new_page_wrapper(child);
            registries.page_wrappers.insert(widget_key(child), WidgetRef(wrapper));
            page = new_pushed_page(*host, wrapper, title.empty() ? std::string("Zub") : title);
        }
        entry.page = WidgetRef(page);
        push_page(*host, page, title.empty() ? std::string("Zub") : title);
        host->children.push_back(std::move(entry));
#if ADW_CHECK_VERSION(1, 4, 0)
        if (ADW_IS_NAVIGATION_PAGE(page))
            adw_navigation_page_set_can_pop(ADW_NAVIGATION_PAGE(page), !host->back_blocked);
#else
        refresh_back(*host);
#endif
        send_child_sizes_later(host_widget);
        return true;
    }
    }
    host->children.push_back(std::move(entry));
    if (host->variant == NavHost::Variant::Split)
        show_collapsed_pane(*host);
    send_child_sizes_later(host_widget);
    return true;
}

bool nav_host_detach(GtkWidget* host_widget, GtkWidget* child)
{
    std::shared_ptr<NavHost> host = nav_host(host_widget);
    if (!host)
        return false;
    if (host->variant == NavHost::Variant::Tabs && gtk_widget_get_parent(child) == host->tabs->header.get()) {
        GtkWidget* header = host->tabs->header.get();
        gtk_box_remove(GTK_BOX(header), child);
        gtk_widget_set_visible(header, gtk_widget_get_first_child(header) != nullptr);
        return true;
    }
    auto found = std::find_if(host->children.begin(), host->children.end(),
        [&](const NavChild& entry) { return entry.child.get() == child; });
    if (found == host->children.end())
        return true;
    NavChild entry = std::move(*found);
    host->children.erase(found);
    switch (host->variant) {
    case NavHost::Variant::Tabs: {
        GtkWidget* wrapper = entry.page.get();
        if (AdwTabPage* page = tab_page_of(*host, wrapper)) {
            GuardRaised raised(host->guard);
            adw_tab_view_close_page(ADW_TAB_VIEW(host->tabs->view.get()), page);
        }
        if (wrapper) {
            host->tabs->events->page_keys.erase(wrapper);
            remove_cell_child(wrapper, child);
        }
        break;
    }
    case NavHost::Variant::Split:
        for (const WidgetRef& cell : host->split->cells)
            remove_cell_child(cell.get(), child);
        show_collapsed_pane(*host);
        break;
    case NavHost::Variant::Stack: {
        GuardRaised raised(host->guard);
        GtkWidget* wrapper = entry.page.get();
        if (wrapper && gtk_widget_get_parent(wrapper) == host->stack.get())
            adw_view_stack_remove(ADW_VIEW_STACK(host->stack.get()), wrapper);
        if (wrapper)
            remove_cell_child(wrapper, child);
        break;
    }
    case NavHost::Variant::Navigation: {
        if (GtkWidget* page = entry.page.get())
            remove_page(*host, page);
        if (std::optional<WidgetRef> wrapper = nav_registries().page_wrappers.remove(widget_key(child)))
            remove_cell_child(wrapper->get(), child);
#if !ADW_CHECK_VERSION(1, 4, 0)
        refresh_back(*host);
#endif
        break;
    }
    }
    return true;
}

bool nav_host_update(GtkWidget* host_widget, const zub::core::PropsValue& props)
{
    const auto* change = props.get<zub::spec::NavHostChange>();
    std::shared_ptr<NavHost> host = nav_host(host_widget);
    if (!change || !host)
        return false;
    using Tag = zub::spec::NavHostChange::Tag;
    switch (change->tag) {
    case Tag::Pop:
        if (host->variant == NavHost::Variant::Navigation)
            navigate_back(*host);
        break;
    case Tag::BackBlocked:
        if (host->variant == NavHost::Variant::Navigation)
            set_back_blocked(*host, change->flag);
        if (host->variant == NavHost::Variant::Split) {
            host->split->back_blocked = change->flag;
            refresh_collapsed_back(*host->split);
        }
        break;
    case Tag::TabBar:
        if (host->variant == NavHost::Variant::Tabs)
            gtk_widget_set_visible(host->tabs->bar.get(), change->flag);
        break;
    case Tag::Select:
        if (host->variant == NavHost::Variant::Tabs) {
            AdwTabView* view = ADW_TAB_VIEW(host->tabs->view.get());
            if (change->index < uint64_t(adw_tab_view_get_n_pages(view))) {
                GuardRaised raised(host->guard);
                adw_tab_view_set_selected_page(view, adw_tab_view_get_nth_page(view, int(change->index)));
            }
        }
        if (host->variant == NavHost::Variant::Split) {
            // The content pages of a sidebar navigation that keeps one per item: only the
            // selected one is shown.
            uint64_t position = 0;
            for (const NavChild& entry : host->children) {
                GtkWidget* child = entry.child.get();
                if (!child || pane_of(child) != 2)
                    continue;
                gtk_widget_set_visible(child, position++ == change->index);
            }
            show_collapsed_pane(*host);
        }
        if (host->variant == NavHost::Variant::Stack
            && change->index < std::numeric_limits<uint64_t>::max()) {
            std::string name = zub::format("p{}", change->index + 1);
            AdwViewStack* stack = ADW_VIEW_STACK(host->stack.get());
            if (adw_view_stack_get_child_by_name(stack, name.c_str())) {
                GuardRaised raised(host->guard);
                adw_view_stack_set_visible_child_name(stack, name.c_str());
            }
        }
        break;
    case Tag::MiddlePane:
        if (host->variant == NavHost::Variant::Split) {
            NavSplitState& split = *host->split;
            split.middle_shown = change->flag;
            GtkWidget* middle = split.cells[1].get();
            if (bool(gtk_widget_get_visible(middle)) != change->flag)
                gtk_widget_set_visible(middle, change->flag);
            if (change->flag)
                gtk_paned_set_position(GTK_PANED(split.inner_paned.get()), split.inner_position);
            send_child_sizes_later(host_widget);
        }
        break;
    case Tag::DisplayMode:
        if (host->variant == NavHost::Variant::Split) {
            arrange(host_widget, *host, nav_arrangement_for_mode(change->mode));
            send_child_sizes_later(host_widget);
        }
        break;
    case Tag::Push:
        break; // a page is pushed when its node is attached, with the title it was created with
    case Tag::ShowDetail:
    case Tag::Gated:
    case Tag::BackGated:
        break; // only for hosts that show a content list, which this backend does not offer
    case Tag::Order: {
        if (host->variant == NavHost::Variant::Split) {
            // A sidebar navigation's content pages, counted as Select counts them; the sidebar
            // and middle panes keep their places.
            std::vector<size_t> slots;
            for (size_t i = 0; i < host->children.size(); ++i)
                if (host->children[i].child.get() && pane_of(host->children[i].child.get()) == 2)
                    slots.push_back(i);
            if (change->order.size() != slots.size())
                break;
            std::vector<NavChild> content;
            std::vector<bool> taken(slots.size(), false);
            for (uint64_t index : change->order) {
                if (index >= slots.size() || taken[index])
                    break;
                taken[index] = true;
                content.push_back(host->children[slots[index]]);
            }
            if (content.size() != slots.size())
                break;
            for (size_t i = 0; i < slots.size(); ++i)
                host->children[slots[i]] = content[i];
            break;
        }
        std::vector<NavChild> ordered;
        for (uint64_t index : change->order)
            if (index < host->children.size() && host->children[index].child.get())
                ordered.push_back(host->children[index]);
        host->children = std::move(ordered);
        if (host->variant == NavHost::Variant::Tabs) {
            AdwTabView* view = ADW_TAB_VIEW(host->tabs->view.get());
            GuardRaised raised(host->guard);
            int at = 0;
            for (const NavChild& entry : host->children)
                if (AdwTabPage* page = tab_page_of(*host, entry.page.get()))
                    adw_tab_view_reorder_page(view, page, at++);
        }
        break;
    }
    }
    return true;
}

std::vector<std::tuple<uint64_t, double, double>> nav_host_child_sizes(GtkWidget* host_widget)
{
    std::vector<std::tuple<uint64_t, double, double>> sizes;
    std::shared_ptr<NavHost> host = nav_host(host_widget);
    if (!host)
        return sizes;
    GtkWidget* extent = host_widget;
    if (host->variant == NavHost::Variant::Split && host->split->arrangement == NavArrangement::SideBySide)
        extent = host->split->outer_paned.get();
    else if (host->variant == NavHost::Variant::Tabs)
        extent = host->tabs->view.get();
    int host_width = gtk_widget_get_width(extent);
    int host_height = gtk_widget_get_height(extent);
    if (host_width < 1 || host_height < 1)
        return sizes;
    NavRegistries& registries = nav_registries();
    for (const NavChild& entry : host->children) {
        if (!entry.node_key)
            continue;
        int width = host_width, height = host_height;
        if (host->variant == NavHost::Variant::Split) {
            const NavSplitState& split = *host->split;
            uint8_t pane = pane_of(entry.child.get());
            int allocated = allocated_width(split.cells[pane].get());
            if (allocated > 0) {
                width = allocated;
            } else if (split.arrangement == NavArrangement::Collapsed) {
                width = host_width; // one pane at a time, each the host's width
            } else if (pane == 0) {
                width = split.outer_position;
            } else if (pane == 1) {
                width = split.inner_position;
            } else if (split.arrangement == NavArrangement::Overlay) {
                NavSplitState beneath = split; // the sidebar takes no width from the content
                beneath.sidebar_hidden = true;
                width = nav_detail_width(host_width, beneath);
            } else {
                width = nav_detail_width(host_width, split);
            }
        } else {
            bool wrapped
                = host->variant == NavHost::Variant::Stack || host->variant == NavHost::Variant::Tabs;
            GtkWidget* wrapper = wrapped ? entry.page.get() : nullptr;
            std::optional<WidgetRef> pushed = registries.page_wrappers.get(widget_key(entry.child.get()));
            if (pushed)
                wrapper = pushed->get();
            if (wrapper && gtk_widget_get_width(wrapper) >= 1 && gtk_widget_get_height(wrapper) >= 1) {
                width = gtk_widget_get_width(wrapper);
                height = gtk_widget_get_height(wrapper);
            }
        }
        sizes.emplace_back(*entry.node_key, double(width), double(height));
    }
    return sizes;
}

std::vector<uint64_t> nav_host_children_in_slot(GtkWidget* host_widget, uint8_t pane)
{
    std::vector<uint64_t> keys;
    std::shared_ptr<NavHost> host = nav_host(host_widget);
    if (!host || host->variant != NavHost::Variant::Split)
        return keys;
    for (const NavChild& entry : host->children)
        if (entry.node_key && pane_of(entry.child.get()) == pane)
            keys.push_back(*entry.node_key);
    return keys;
}

bool nav_host_take_menu(GtkWidget* host_widget, uint64_t link, const std::vector<std::string>& titles,
    const std::vector<std::string>& icons, const std::vector<std::optional<std::string>>& keys)
{
    std::shared_ptr<NavHost> host = nav_host(host_widget);
    if (host && host->variant == NavHost::Variant::Tabs) {
        host->titles = titles;
        host->icons = icons;
        host->tabs->keys = keys;
        for (const NavChild& entry : host->children)
            name_tab(*host, tab_page_of(*host, entry.page.get()), entry.child.get(), entry.position);
        return true;
    }
    if (!host || host->variant != NavHost::Variant::Stack)
        return false;
    *host->selection_node = link;
    host->titles = titles;
    host->icons = icons;
    for (const NavChild& entry : host->children) {
        GtkWidget* wrapper = entry.page.get();
        AdwViewStackPage* page = wrapper ? stack_page_of(*host, wrapper) : nullptr;
        if (!page)
            continue;
        if (std::optional<uint64_t> index = stack_page_index(adw_view_stack_page_get_name(page)))
            name_stack_page(*host, page, *index + 1);
    }
    return true;
}

bool nav_host_toggle_sidebar(GtkWidget* host_widget)
{
    std::shared_ptr<NavHost> host = nav_host(host_widget);
    if (!host || host->variant != NavHost::Variant::Split)
        return false;
    NavSplitState& split = *host->split;
    if (split.arrangement == NavArrangement::Collapsed)
        return true; // collapsed, the sidebar is reached by going back
    if (split.arrangement == NavArrangement::Overlay && split.flap.get())
        split.sidebar_hidden = !adw_flap_get_reveal_flap(ADW_FLAP(split.flap.get()));
    bool was_hidden = split.sidebar_hidden;
    split.sidebar_hidden = !was_hidden;
    split.sidebar_folded = false;
    apply_sidebar_visibility(host->split);
    if (was_hidden && split.arrangement == NavArrangement::SideBySide)
        gtk_paned_set_position(GTK_PANED(split.outer_paned.get()), split.outer_position);
    send_child_sizes_later(host_widget);
    return true;
}

}
