#include <zub/gtk/windows/main_window.hpp>

#include <cmath>
#include <limits>

#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/gtk/windows/window_escape.hpp>

#include "drawing/symbol_icons.hpp"

namespace zub::gtk {

int32_t saturate_to_i32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

WindowSize main_window_default_size(double width, double height, int header_height)
{
    int header = header_height < 1 ? FALLBACK_HEADER_HEIGHT : header_height;
    return { saturate_to_i32(width), saturate_to_i32(height + double(header)) };
}

WindowSize window_frame_size(GtkWidget* window)
{
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    GtkBorder padding {}, border {};
    gtk_style_context_get_padding(style, &padding);
    gtk_style_context_get_border(style, &border);
    return { padding.left + padding.right + border.left + border.right,
        padding.top + padding.bottom + border.top + border.bottom };
}

AppWindowParts create_app_window(GtkApplication* application, const std::string& title, double width,
    double height, const zub::core::WindowChromeOptions& chrome)
{
    AppWindowParts parts;
    parts.window = adw_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(parts.window), title.c_str());
    set_window_icon(GTK_WINDOW(parts.window));
    parts.content = new_fixed_container();
    gtk_widget_set_overflow(parts.content, GTK_OVERFLOW_HIDDEN);
    gtk_widget_set_hexpand(parts.content, TRUE);
    gtk_widget_set_vexpand(parts.content, TRUE);
    parts.header_bar = adw_header_bar_new();
    parts.toast_overlay = adw_toast_overlay_new();
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(parts.toast_overlay), parts.content);
    build_window_chrome(parts.window, parts.toast_overlay, parts.header_bar, chrome);
    install_window_escape(parts.window);

    std::optional<WindowChrome> built = window_chrome(parts.window);
    if (!built || !built->header_bar)
        parts.header_bar = nullptr; // released by the chrome: the content takes the whole window
    WindowSize size { saturate_to_i32(width), saturate_to_i32(height) };
    if (parts.header_bar) {
        int header_height = 0;
        gtk_widget_measure(
            parts.header_bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &header_height, nullptr, nullptr);
        size = main_window_default_size(width, height, header_height);
    }
    WindowSize frame = window_frame_size(parts.window);
    gtk_window_set_default_size(
        GTK_WINDOW(parts.window), size.width + frame.width, size.height + frame.height);
    return parts;
}

}
