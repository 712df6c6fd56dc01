#pragma once

#include <cstdint>
#include <string>

#include <adwaita.h>
#include <gtk/gtk.h>

#include <zub/core/windows/window_types.hpp>

// The application's top-level window: header bar, toast overlay and the content container into
// which the tree's root widget is placed.
namespace zub::gtk {

// What a window build gives back; the window owns the rest of its structure.
struct AppWindowParts {
    GtkWidget* window { nullptr }; // AdwApplicationWindow (owned by the application)
    GtkWidget* content { nullptr }; // the content container (new_fixed_container)
    GtkWidget* header_bar { nullptr }; // AdwHeaderBar; null when the window shows none
    GtkWidget* toast_overlay { nullptr }; // AdwToastOverlay
};

// The header height taken when the header bar measures below one pixel (not yet realised).
inline constexpr int FALLBACK_HEADER_HEIGHT = 47;

// Truncation toward zero with saturation to the 32-bit range; NaN gives 0.
int32_t saturate_to_i32(double value);

// The window's default size for a configured content size: the content size plus the header
// height (FALLBACK_HEADER_HEIGHT when it measures below 1).
struct WindowSize {
    int32_t width { 0 };
    int32_t height { 0 };
    bool operator==(const WindowSize&) const = default;
};
WindowSize main_window_default_size(double width, double height, int header_height);

// The width and height a window's own frame takes around what it shows: its border and padding
// (a window the display cannot composite keeps a resize frame there). A window's default size is
// its outer size, so the frame comes on top of the content's size.
WindowSize window_frame_size(GtkWidget* window);

// Builds the window for `application`: title, then the toast overlay around the content framed by
// the chrome (by default a vertical box of the header bar and the overlay, a toolbar view where
// libadwaita has one), and the default size that gives the content `width` × `height`.
AppWindowParts create_app_window(GtkApplication* application, const std::string& title, double width,
    double height, const zub::core::WindowChromeOptions& chrome = {});

}
