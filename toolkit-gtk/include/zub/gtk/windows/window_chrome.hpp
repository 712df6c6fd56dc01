#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/windows/window_types.hpp>

// What frames a window's content: a header bar, window controls over the content, or nothing;
// the window-control buttons kept in step with the desktop's decoration layout and the window's
// own abilities; the title-bar double-click action.
namespace zub::gtk {

inline constexpr const char* DEFAULT_DECORATION_LAYOUT = "menu:minimize,maximize,close";

// The layout without the buttons the window cannot use: "close" unless closable, "minimize"
// unless minimizable, "maximize" unless maximizable; every other name stays and both sides keep
// their colon.
std::string filter_decoration_layout(
    std::string_view layout, bool closable, bool minimizable, bool maximizable);

enum class DoubleClickAction : uint8_t { ToggleMaximize, Minimize, Menu, None };
// GTK's "gtk-titlebar-double-click" value as an action; unset means toggle-maximize.
DoubleClickAction double_click_action(std::optional<std::string_view> setting);

// The chrome of a window: its header bar when it has one, or the window controls laid over its
// content, and whether it may be minimized and maximized.
struct WindowChrome {
    GtkWidget* header_bar { nullptr };
    std::vector<GtkWidget*> window_controls;
    int header_height { 0 };
    bool minimizable { true };
    bool maximizable { true };
};

// Frames `content` for the window by the title-bar style (0 header bar above the content, 1 window
// controls over it, anything else the content alone), makes the result the window's content (an
// AdwApplicationWindow or AdwWindow), records the chrome and shows the buttons the layout asks for.
// Then the rest of the options: resizable; without decorations the borders resize the window; a
// transparent background; the minimum content size (the frame and a shown header bar come on top).
// A header bar that is not shown is released.
void build_window_chrome(GtkWidget* window, GtkWidget* content, GtkWidget* header_bar,
    const zub::core::WindowChromeOptions& options);
// The same with every option but the title-bar style at its default.
void build_window_chrome(
    GtkWidget* window, GtkWidget* content, GtkWidget* header_bar, uint8_t title_bar_style);

// The CSS class a transparent window carries.
inline constexpr const char* TRANSPARENT_WINDOW_CLASS = "zub-transparent";
// The style sheet that clears transparent windows' backgrounds; it is installed for the default
// display with the first transparent window. Null before that.
GtkCssProvider* transparent_window_css();
// Whether the desktop can show through a window: the default display composites and has an
// alpha channel.
bool transparent_windows_supported();

// The chrome recorded for the window, when there is one.
std::optional<WindowChrome> window_chrome(GtkWidget* window);
void set_window_abilities(GtkWidget* window, bool minimizable, bool maximizable);

// Applies the desktop's decoration layout, filtered for the window, to its header bar and window
// controls.
void refresh_window_controls(GtkWidget* window);

// Shows the desktop's window menu for the press `event` (nothing without one).
void show_window_menu(GtkWindow* window, GdkEvent* event);
// Runs the desktop's double-click action on the window; `event` is the press that asked for it.
void titlebar_double_click(GtkWindow* window, GdkEvent* event);

}
