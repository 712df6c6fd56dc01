#include "window_shell.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <adwaita.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/log.hpp>

namespace zub::gtk {

using zub::core::EventKind;
using zub::core::NativeEvent;
using zub::core::WindowCommand;
using zub::core::WindowState;

namespace {
    constexpr double EDGE_BAND = 6.0;
    constexpr unsigned STATE_RECHECK_MS = 1000;

    struct StateEntry {
        WeakWidget window;
        GtkWidget* address { nullptr };
        std::shared_ptr<WindowStateRecord> record;
    };
    struct DragRegion {
        WeakWidget widget;
        GtkWidget* address { nullptr };
        std::vector<GtkEventController*> controllers;
    };

    struct ShellState {
        std::vector<StateEntry> states;
        std::vector<DragRegion> drag_regions;
        WeakWidget last_active;
    };
    ShellState& shell()
    {
        thread_local ShellState state;
        return state;
    }

    bool alive(const WeakWidget& weak)
    {
        GtkWidget* widget = weak.get();
        if (!widget)
            return false;
        g_object_unref(widget);
        return true;
    }

    // GTK's sizes are 32-bit: truncation with saturation, NaN giving 0.
    int to_i32(double value) { return saturate_to_i32(value); }

    void prune_states()
    {
        std::erase_if(shell().states, [](const StateEntry& entry) { return !alive(entry.window); });
    }
    void prune_drag_regions()
    {
        std::erase_if(shell().drag_regions, [](const DragRegion& entry) { return !alive(entry.widget); });
    }

    bool surface_minimized(GtkWidget* window)
    {
        if (!gtk_widget_get_realized(window))
            return false;
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        return surface && GDK_IS_TOPLEVEL(surface)
            && (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
    }

    void state_changed(GObject* window, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([&] { update_window_state(GTK_WIDGET(window), false); });
    }

    void activity_changed(GObject* object, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* window = GTK_WIDGET(object);
            if (gtk_window_is_active(GTK_WINDOW(window))) {
                shell().last_active = WeakWidget(window);
                if (std::shared_ptr<WindowStateRecord> record = window_state_record(window))
                    record->minimize_requested = 0;
            }
            update_window_state(window, false);
        });
    }

    void surface_state_changed(GObject*, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* window = static_cast<WeakWidget*>(data)->get();
            if (!window)
                return;
            update_window_state(window, false);
            g_object_unref(window);
        });
    }

    void window_realized(GtkWidget* window, gpointer)
    {
        zub::process::ffi_guard([&] {
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
            if (!surface || !GDK_IS_TOPLEVEL(surface))
                return;
            connect_owned(
                surface, "notify::state", G_CALLBACK(surface_state_changed), new WeakWidget(window));
        });
    }

    gboolean forced_state_check(gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (GtkWidget* window = static_cast<WeakWidget*>(data)->get()) {
                update_window_state(window, true);
                g_object_unref(window);
            }
        });
        return G_SOURCE_REMOVE;
    }

    void schedule_forced_check(GtkWindow* window)
    {
        g_timeout_add_full(G_PRIORITY_DEFAULT, STATE_RECHECK_MS, forced_state_check,
            new WeakWidget(GTK_WIDGET(window)), [](gpointer data) { delete static_cast<WeakWidget*>(data); });
    }

    void set_state(GtkWindow* window, WindowState wanted)
    {
        std::shared_ptr<WindowStateRecord> record = window_state_record(GTK_WIDGET(window));
        bool was_minimized = (record && record->minimize_requested) || surface_minimized(GTK_WIDGET(window));
        // Leaving the minimized state ends the core's minimize request, even where the window system
        // never tells the window it was shown again.
        auto restore = [&] {
            if (!was_minimized)
                return;
            if (record)
                record->minimize_requested = 0;
            gtk_window_present(window);
        };
        switch (wanted) {
        case WindowState::Normal:
            if (gtk_window_is_fullscreen(window))
                gtk_window_unfullscreen(window);
            if (gtk_window_is_maximized(window))
                gtk_window_unmaximize(window);
            restore();
            break;
        case WindowState::Minimized:
            gtk_window_minimize(window);
            if (record)
                record->minimize_requested = 1;
            break;
        case WindowState::Maximized:
            if (gtk_window_is_fullscreen(window))
                gtk_window_unfullscreen(window);
            restore();
            gtk_window_maximize(window);
            break;
        case WindowState::Fullscreen:
            restore();
            gtk_window_fullscreen(window);
            break;
        }
        update_window_state(GTK_WIDGET(window), false);
        schedule_forced_check(window);
    }

    // Starts an interactive move of the widget's window from (x, y) of the widget.
    void begin_window_move(GtkWidget* widget, GtkGesture* gesture, double x, double y)
    {
        GtkNative* native = gtk_widget_get_native(widget);
        if (!native)
            return;
        double native_x = 0, native_y = 0;
        if (!gtk_widget_translate_coordinates(widget, GTK_WIDGET(native), x, y, &native_x, &native_y))
            return;
        double offset_x = 0, offset_y = 0;
        gtk_native_get_surface_transform(native, &offset_x, &offset_y);
        GdkSurface* surface = gtk_native_get_surface(native);
        GdkDevice* device = gtk_gesture_get_device(gesture);
        if (!surface || !GDK_IS_TOPLEVEL(surface) || !device)
            return;
        zub::log::debug("zub_toolkit_gtk::shell", "gtk: drag region starts a window move");
        gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), device,
            int(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture))), native_x + offset_x,
            native_y + offset_y, gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)));
    }

    void region_pressed(GtkGestureClick* gesture, int press_count, double, double, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
            unsigned button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
            GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(gesture));
            if (drag_region_pressed(widget, button, press_count, event))
                gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        });
    }

    void region_dragged(GtkGestureDrag* gesture, double offset_x, double offset_y, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
            if (!widget || !gtk_drag_check_threshold(widget, 0, 0, to_i32(offset_x), to_i32(offset_y)))
                return;
            double start_x = 0, start_y = 0;
            if (!gtk_gesture_drag_get_start_point(gesture, &start_x, &start_y))
                return;
            begin_window_move(widget, GTK_GESTURE(gesture), start_x, start_y);
            gtk_event_controller_reset(GTK_EVENT_CONTROLLER(gesture));
        });
    }

    bool can_resize(GtkWindow* window)
    {
        return gtk_window_get_resizable(window) && !gtk_window_is_maximized(window);
    }

    void edge_pressed(GtkGestureClick* gesture, int, double x, double y, gpointer)
    {
        GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
        if (!GTK_IS_WINDOW(widget))
            return;
        GtkWindow* window = GTK_WINDOW(widget);
        if (!can_resize(window) || gtk_window_is_fullscreen(window))
            return;
        std::optional<GdkSurfaceEdge> edge
            = resize_edge_at(x, y, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
        if (!edge)
            return;
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        if (!surface || !GDK_IS_TOPLEVEL(surface))
            return;
        double offset_x = 0, offset_y = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(window), &offset_x, &offset_y);
        gdk_toplevel_begin_resize(GDK_TOPLEVEL(surface), *edge, gtk_gesture_get_device(GTK_GESTURE(gesture)),
            int(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture))), x + offset_x,
            y + offset_y, gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)));
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    }

    void edge_motion(GtkEventControllerMotion* controller, double x, double y, gpointer data)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            if (GTK_IS_WINDOW(widget))
                resize_edge_motion(GTK_WINDOW(widget), x, y, *static_cast<bool*>(data));
        });
    }
}

uint8_t window_state_value(bool minimize_requested, bool minimized, bool fullscreen, bool maximized)
{
    if (minimize_requested || minimized)
        return uint8_t(WindowState::Minimized);
    if (fullscreen)
        return uint8_t(WindowState::Fullscreen);
    if (maximized)
        return uint8_t(WindowState::Maximized);
    return uint8_t(WindowState::Normal);
}

std::shared_ptr<WindowStateRecord> watch_window_state(GtkWidget* window, std::optional<uint64_t> node_key)
{
    prune_states();
    auto record = std::make_shared<WindowStateRecord>();
    record->node_key = node_key.value_or(zub::core::WINDOW_ROOT_KEY);
    shell().states.push_back({ WeakWidget(window), window, record });
    g_signal_connect(window, "notify::maximized", G_CALLBACK(state_changed), nullptr);
    g_signal_connect(window, "notify::fullscreened", G_CALLBACK(state_changed), nullptr);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(activity_changed), nullptr);
    if (gtk_widget_get_realized(window))
        window_realized(window, nullptr);
    else
        g_signal_connect(window, "realize", G_CALLBACK(window_realized), nullptr);
    return record;
}

std::shared_ptr<WindowStateRecord> window_state_record(GtkWidget* window)
{
    for (const StateEntry& entry : shell().states)
        if (entry.address == window && alive(entry.window))
            return entry.record;
    return nullptr;
}

void update_window_state(GtkWidget* window, bool forced)
{
    std::shared_ptr<WindowStateRecord> record = window_state_record(window);
    if (!record || !GTK_IS_WINDOW(window))
        return;
    uint8_t state = window_state_value(record->minimize_requested != 0, surface_minimized(window),
        gtk_window_is_fullscreen(GTK_WINDOW(window)), gtk_window_is_maximized(GTK_WINDOW(window)));
    if (state == record->state && !forced)
        return;
    record->state = state;
    emit_native_event(
        record->node_key, NativeEvent { EventKind::WindowState, zub::core::payload::Byte { state } });
}

GtkWidget* last_active_window()
{
    GtkWidget* window = shell().last_active.get();
    if (window)
        g_object_unref(window); // the window is alive, so its toplevel list still holds it
    return window;
}

GtkWidget* main_shell_window()
{
    for (const StateEntry& entry : shell().states)
        if (entry.record->node_key == zub::core::WINDOW_ROOT_KEY && alive(entry.window))
            return entry.address;
    return nullptr;
}

GtkWindow* window_of_widget(GtkWidget* widget)
{
    if (!widget)
        return nullptr;
    GtkRoot* root = gtk_widget_get_root(widget);
    return root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

void apply_window_command(GtkWindow* window, const WindowCommand& command)
{
    if (!window)
        return;
    switch (command.tag) {
    case WindowCommand::SetState:
        set_state(window, command.state);
        break;
    case WindowCommand::Reserved:
        break;
    case WindowCommand::SetFrame:
        if (command.size)
            apply_window_attribute(window,
                WindowAttribute { WindowAttribute::ContentSize {
                    std::make_pair(command.size->width, command.size->height) } });
        break;
    }
}

int window_header_height(GtkWidget* window)
{
    std::optional<WindowChrome> chrome = window_chrome(window);
    if (!chrome || !chrome->header_bar)
        return 0;
    int allocated = gtk_widget_get_height(chrome->header_bar);
    if (allocated >= 1)
        return allocated;
    int natural = 0;
    gtk_widget_measure(chrome->header_bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    return natural < 1 ? 0 : natural;
}

void apply_window_attribute(GtkWindow* window, const WindowAttribute& attribute)
{
    GtkWidget* widget = GTK_WIDGET(window);
    std::visit(
        [&](const auto& change) {
            using T = std::decay_t<decltype(change)>;
            WindowSize frame = window_frame_size(widget);
            if constexpr (std::is_same_v<T, WindowAttribute::ContentSize>) {
                if (change.size)
                    gtk_window_set_default_size(window, to_i32(change.size->first + double(frame.width)),
                        to_i32(change.size->second + double(window_header_height(widget) + frame.height)));
            } else if constexpr (std::is_same_v<T, WindowAttribute::MinimumSize>) {
                if (change.size)
                    gtk_widget_set_size_request(widget, to_i32(change.size->first + double(frame.width)),
                        to_i32(change.size->second + double(window_header_height(widget) + frame.height)));
                else
                    gtk_widget_set_size_request(widget, -1, -1);
            } else if constexpr (std::is_same_v<T, WindowAttribute::Resizable>) {
                gtk_window_set_resizable(window, change.value);
            } else if constexpr (std::is_same_v<T, WindowAttribute::Minimizable>) {
                std::optional<WindowChrome> chrome = window_chrome(widget);
                if (chrome)
                    set_window_abilities(widget, change.value, chrome->maximizable);
            } else if constexpr (std::is_same_v<T, WindowAttribute::Maximizable>) {
                std::optional<WindowChrome> chrome = window_chrome(widget);
                if (chrome)
                    set_window_abilities(widget, chrome->minimizable, change.value);
            } else if constexpr (std::is_same_v<T, WindowAttribute::Closable>) {
                gtk_window_set_deletable(window, change.value);
                refresh_window_controls(widget);
            } else if constexpr (std::is_same_v<T, WindowAttribute::Visible>) {
                if (change.value)
                    gtk_window_present(window);
                else
                    gtk_widget_set_visible(widget, FALSE);
            }
        },
        attribute.change);
}

void set_window_drag_region(GtkWidget* widget, bool enabled)
{
    if (!widget)
        return;
    std::vector<DragRegion>& regions = shell().drag_regions;
    for (auto it = regions.begin(); it != regions.end();) {
        if (it->address == widget && alive(it->widget)) {
            for (GtkEventController* controller : it->controllers)
                gtk_widget_remove_controller(widget, controller);
            it = regions.erase(it);
        } else {
            ++it;
        }
    }
    prune_drag_regions();
    if (!enabled)
        return;
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-update", G_CALLBACK(region_dragged), nullptr);
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    g_signal_connect(click, "pressed", G_CALLBACK(region_pressed), nullptr);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(drag));
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(click));
    regions.push_back(
        { WeakWidget(widget), widget, { GTK_EVENT_CONTROLLER(drag), GTK_EVENT_CONTROLLER(click) } });
}

size_t drag_region_controller_count(GtkWidget* widget)
{
    for (const DragRegion& region : shell().drag_regions)
        if (region.address == widget && alive(region.widget))
            return region.controllers.size();
    return 0;
}

bool drag_region_pressed(GtkWidget* widget, unsigned button, int press_count, GdkEvent* event)
{
    GtkWindow* window = window_of_widget(widget);
    if (!window)
        return false;
    if (button == GDK_BUTTON_PRIMARY) {
        if (press_count != 2)
            return false;
        titlebar_double_click(window, event);
        return true;
    }
    if (button == GDK_BUTTON_SECONDARY) {
        show_window_menu(window, event);
        return true;
    }
    return false;
}

std::optional<GdkSurfaceEdge> resize_edge_at(double x, double y, double width, double height)
{
    bool west = x < EDGE_BAND;
    bool east = x > width - EDGE_BAND;
    if (y < EDGE_BAND)
        return west ? GDK_SURFACE_EDGE_NORTH_WEST
            : east  ? GDK_SURFACE_EDGE_NORTH_EAST
                    : GDK_SURFACE_EDGE_NORTH;
    if (y > height - EDGE_BAND)
        return west ? GDK_SURFACE_EDGE_SOUTH_WEST
            : east  ? GDK_SURFACE_EDGE_SOUTH_EAST
                    : GDK_SURFACE_EDGE_SOUTH;
    if (west)
        return GDK_SURFACE_EDGE_WEST;
    if (east)
        return GDK_SURFACE_EDGE_EAST;
    return std::nullopt;
}

const char* resize_cursor_name(GdkSurfaceEdge edge)
{
    switch (edge) {
    case GDK_SURFACE_EDGE_NORTH_WEST:
        return "nw-resize";
    case GDK_SURFACE_EDGE_NORTH:
        return "n-resize";
    case GDK_SURFACE_EDGE_NORTH_EAST:
        return "ne-resize";
    case GDK_SURFACE_EDGE_WEST:
        return "w-resize";
    case GDK_SURFACE_EDGE_EAST:
        return "e-resize";
    case GDK_SURFACE_EDGE_SOUTH_WEST:
        return "sw-resize";
    case GDK_SURFACE_EDGE_SOUTH:
        return "s-resize";
    case GDK_SURFACE_EDGE_SOUTH_EAST:
        return "se-resize";
    }
    return "default";
}

void make_window_undecorated(GtkWindow* window)
{
    gtk_window_set_decorated(window, FALSE);
    GtkGesture* press = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), GDK_BUTTON_PRIMARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
    g_signal_connect(press, "pressed", G_CALLBACK(edge_pressed), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(press));
    GtkEventController* motion = gtk_event_controller_motion_new();
    connect_owned(motion, "motion", G_CALLBACK(edge_motion), new bool(false));
    gtk_widget_add_controller(GTK_WIDGET(window), motion);
}

void resize_edge_motion(GtkWindow* window, double x, double y, bool& cursor_set)
{
    GtkWidget* widget = GTK_WIDGET(window);
    std::optional<GdkSurfaceEdge> edge = can_resize(window)
        ? resize_edge_at(x, y, gtk_widget_get_width(widget), gtk_widget_get_height(widget))
        : std::nullopt;
    if (edge) {
        gtk_widget_set_cursor_from_name(widget, resize_cursor_name(*edge));
        cursor_set = true;
    } else if (cursor_set) {
        cursor_set = false;
        gtk_widget_set_cursor(widget, nullptr);
    }
}

}
