#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include <gtk/gtk.h>

#include <zub/core/windows/window_types.hpp>

// The per-window records of the shell: the state each window last reported to the core (with the
// minimize the core asked for, which many window systems never confirm), the window that was active
// last, the parts of the content that move the window like a title bar, the borders that resize an
// undecorated window, and the window attributes the core changes after the window is built.
namespace zub::gtk {

struct WindowStateRecord {
    uint64_t node_key { 0 };
    // 0 normal, 1 minimized, 2 maximized, 3 fullscreen: the last state reported.
    uint32_t state { 0 };
    // Set when the window was minimized on the core's request; cleared when it is active again.
    uint32_t minimize_requested { 0 };
};

// The state a window is in: a minimize (asked for or reported) wins over fullscreen, fullscreen
// over maximized.
uint8_t window_state_value(bool minimize_requested, bool minimized, bool fullscreen, bool maximized);

// Records the window (the main window when `node_key` is none: its events go to the window root),
// drops the records of windows that are gone, and watches the window's state, activity and
// surface so that every state change reaches the core once.
std::shared_ptr<WindowStateRecord> watch_window_state(GtkWidget* window, std::optional<uint64_t> node_key);
std::shared_ptr<WindowStateRecord> window_state_record(GtkWidget* window);
// Computes the window's state, stores it and sends it to the record's node when it changed (or
// always when forced).
void update_window_state(GtkWidget* window, bool forced);
// The window that most recently became active (no reference taken); null when it is gone.
GtkWidget* last_active_window();
// The main window: the window whose records report to the window root (no reference taken);
// null when it is gone or was never recorded.
GtkWidget* main_shell_window();

// The window a native view lives in: the root of its widget when that is a window.
GtkWindow* window_of_widget(GtkWidget* widget);

// The core's window command: a state change (followed by a forced report a second later, for
// window systems that confirm late or never) or a new content size. Window positions cannot be set
// on this platform; the origin is ignored.
void apply_window_command(GtkWindow* window, const zub::core::WindowCommand& command);

// A later change of one window attribute.
struct WindowAttribute {
    struct ContentSize {
        std::optional<std::pair<double, double>> size;
    };
    struct MinimumSize {
        std::optional<std::pair<double, double>> size;
    };
    struct Resizable {
        bool value;
    };
    struct Minimizable {
        bool value;
    };
    struct Maximizable {
        bool value;
    };
    struct Closable {
        bool value;
    };
    struct Visible {
        bool value;
    };
    std::variant<ContentSize, MinimumSize, Resizable, Minimizable, Maximizable, Closable, Visible> change;
};
// Sizes are content sizes: the window's frame is added, and the header bar's height to the height
// (its allocated height, its natural height before it is laid out, nothing without a header bar).
void apply_window_attribute(GtkWindow* window, const WindowAttribute& attribute);
// The height the window's header bar adds above its content.
int window_header_height(GtkWidget* window);

// Makes the widget move its window like a title bar (a drag past GTK's threshold moves the
// window, a double primary click runs the desktop's title-bar action, a secondary click opens the
// window menu), or takes that away again. Enabling twice leaves one pair of controllers.
void set_window_drag_region(GtkWidget* widget, bool enabled);
// How many controllers the widget has for window dragging (0 without a drag region).
size_t drag_region_controller_count(GtkWidget* widget);
// What a press on a drag region does, by button and press count; true when it claimed the press.
bool drag_region_pressed(GtkWidget* widget, unsigned button, int press_count, GdkEvent* event);

// The border band a point of a window lies in (6 logical pixels wide) and its cursor.
std::optional<GdkSurfaceEdge> resize_edge_at(double x, double y, double width, double height);
const char* resize_cursor_name(GdkSurfaceEdge edge);
// Removes the window's decorations and lets its borders resize it.
void make_window_undecorated(GtkWindow* window);
// The pointer moved to (x, y) of an undecorated window: shows the border's resize cursor, or
// gives the default cursor back once when it leaves the borders.
void resize_edge_motion(GtkWindow* window, double x, double y, bool& cursor_set);

}
