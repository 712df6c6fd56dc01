#include <zub/gtk/windows/window_chrome.hpp>

#include <adwaita.h>

#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/main_window.hpp>

#include "window_shell.hpp"

namespace zub::gtk {

namespace {
    std::optional<std::string> settings_text(const char* name)
    {
        GtkSettings* settings = gtk_settings_get_default();
        if (!settings)
            return std::nullopt;
        gchar* value = nullptr;
        g_object_get(settings, name, &value, nullptr);
        if (!value)
            return std::nullopt;
        std::string text = value;
        g_free(value);
        return text;
    }

    void set_window_content(GtkWidget* window, GtkWidget* content)
    {
        if (ADW_IS_APPLICATION_WINDOW(window))
            adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), content);
        else if (ADW_IS_WINDOW(window))
            adw_window_set_content(ADW_WINDOW(window), content);
        else if (GTK_IS_WINDOW(window))
            gtk_window_set_child(GTK_WINDOW(window), content);
    }

    int natural_height(GtkWidget* widget)
    {
        int natural = 0;
        gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
        return natural;
    }

    GtkWidget* overlaid_controls(GtkPackType side, GtkAlign align, int height, WindowChrome& chrome)
    {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        g_object_set(box, "height-request", height, nullptr);
        gtk_widget_set_valign(box, GTK_ALIGN_START);
        gtk_widget_set_halign(box, align);
        GtkWidget* controls = gtk_window_controls_new(side);
        gtk_widget_set_valign(controls, GTK_ALIGN_CENTER);
        gtk_widget_set_margin_start(controls, 6);
        gtk_widget_set_margin_end(controls, 6);
        gtk_box_append(GTK_BOX(box), controls);
        chrome.window_controls.push_back(controls);
        return box;
    }

    constexpr const char* TRANSPARENT_WINDOW_STYLE
        = "window.zub-transparent, window.zub-transparent > * { background: none; box-shadow: none; }";
    constexpr guint TRANSPARENT_WINDOW_STYLE_PRIORITY = 600;
    constexpr const char* TRANSPARENT_STYLE_KEY = "zub-transparent-window-css";

    // Installs the style sheet for the default display the first time; the display keeps it.
    void make_window_transparent(GtkWidget* window)
    {
        GdkDisplay* display = gdk_display_get_default();
        if (display && !g_object_get_data(G_OBJECT(display), TRANSPARENT_STYLE_KEY)) {
            GtkCssProvider* provider = gtk_css_provider_new();
            gtk_css_provider_load_from_data(provider, TRANSPARENT_WINDOW_STYLE, -1);
            gtk_style_context_add_provider_for_display(
                display, GTK_STYLE_PROVIDER(provider), TRANSPARENT_WINDOW_STYLE_PRIORITY);
            g_object_set_data_full(G_OBJECT(display), TRANSPARENT_STYLE_KEY, provider, g_object_unref);
        }
        gtk_widget_add_css_class(window, TRANSPARENT_WINDOW_CLASS);
    }
}

GtkCssProvider* transparent_window_css()
{
    GdkDisplay* display = gdk_display_get_default();
    return display ? static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(display), TRANSPARENT_STYLE_KEY))
                   : nullptr;
}

bool transparent_windows_supported()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && gdk_display_is_composited(display) && gdk_display_is_rgba(display);
}

std::string filter_decoration_layout(
    std::string_view layout, bool closable, bool minimizable, bool maximizable)
{
    auto keep = [&](std::string_view name) {
        if (name == "close")
            return closable;
        if (name == "minimize")
            return minimizable;
        if (name == "maximize")
            return maximizable;
        return true;
    };
    std::string out;
    size_t side_start = 0;
    while (true) {
        size_t colon = layout.find(':', side_start);
        std::string_view side = layout.substr(
            side_start, colon == std::string_view::npos ? std::string_view::npos : colon - side_start);
        std::string kept;
        size_t name_start = 0;
        while (true) {
            size_t comma = side.find(',', name_start);
            std::string_view name = side.substr(
                name_start, comma == std::string_view::npos ? std::string_view::npos : comma - name_start);
            if (!name.empty() && keep(name)) {
                if (!kept.empty())
                    kept += ',';
                kept += name;
            }
            if (comma == std::string_view::npos)
                break;
            name_start = comma + 1;
        }
        out += kept;
        if (colon == std::string_view::npos)
            break;
        out += ':';
        side_start = colon + 1;
    }
    return out;
}

DoubleClickAction double_click_action(std::optional<std::string_view> setting)
{
    std::string_view value = setting.value_or("toggle-maximize");
    if (value == "toggle-maximize")
        return DoubleClickAction::ToggleMaximize;
    if (value == "minimize")
        return DoubleClickAction::Minimize;
    if (value == "menu")
        return DoubleClickAction::Menu;
    return DoubleClickAction::None;
}

void build_window_chrome(
    GtkWidget* window, GtkWidget* content, GtkWidget* header_bar, uint8_t title_bar_style)
{
    zub::core::WindowChromeOptions options;
    options.title_bar_style = title_bar_style;
    build_window_chrome(window, content, header_bar, options);
}

void build_window_chrome(GtkWidget* window, GtkWidget* content, GtkWidget* header_bar,
    const zub::core::WindowChromeOptions& options)
{
    uint8_t title_bar_style = options.title_bar_style;
    WindowChrome chrome;
    if (title_bar_style == 0) {
#if ADW_CHECK_VERSION(1, 4, 0)
        GtkWidget* frame = adw_toolbar_view_new();
        adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(frame), header_bar);
        adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(frame), content);
#else
        GtkWidget* frame = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(frame), header_bar);
        gtk_box_append(GTK_BOX(frame), content);
#endif
        chrome.header_bar = header_bar;
        chrome.header_height = natural_height(header_bar);
        set_window_content(window, frame);
    } else if (title_bar_style == 1) {
        int height = natural_height(header_bar);
        if (height < 1)
            height = FALLBACK_HEADER_HEIGHT;
        g_object_ref_sink(header_bar);
        g_object_unref(header_bar); // the header bar is not shown
        GtkWidget* overlay = gtk_overlay_new();
        gtk_overlay_set_child(GTK_OVERLAY(overlay), content);
        gtk_overlay_add_overlay(
            GTK_OVERLAY(overlay), overlaid_controls(GTK_PACK_START, GTK_ALIGN_START, height, chrome));
        gtk_overlay_add_overlay(
            GTK_OVERLAY(overlay), overlaid_controls(GTK_PACK_END, GTK_ALIGN_END, height, chrome));
        chrome.header_height = height;
        set_window_content(window, overlay);
    } else {
        g_object_ref_sink(header_bar);
        g_object_unref(header_bar);
        set_window_content(window, content);
    }
    if (GTK_IS_WINDOW(window)) {
        gtk_window_set_resizable(GTK_WINDOW(window), options.resizable);
        if (!options.decorated)
            make_window_undecorated(GTK_WINDOW(window));
    }
    if (options.background_style == zub::core::WindowChromeOptions::TRANSPARENT_BACKGROUND)
        make_window_transparent(window);
    toolkit_state().window_chromes.insert(widget_key(window), chrome);
    // The header bar's height is read from the chrome record, so the minimum follows it.
    if (options.min_size && GTK_IS_WINDOW(window))
        apply_window_attribute(GTK_WINDOW(window),
            WindowAttribute { WindowAttribute::MinimumSize {
                std::make_pair(options.min_size->width, options.min_size->height) } });
    refresh_window_controls(window);
}

std::optional<WindowChrome> window_chrome(GtkWidget* window)
{
    return toolkit_state().window_chromes.get(widget_key(window));
}

void set_window_abilities(GtkWidget* window, bool minimizable, bool maximizable)
{
    bool known = toolkit_state().window_chromes.with_mut(widget_key(window), [&](WindowChrome& chrome) {
        chrome.minimizable = minimizable;
        chrome.maximizable = maximizable;
    });
    if (known)
        refresh_window_controls(window);
}

void refresh_window_controls(GtkWidget* window)
{
    std::optional<WindowChrome> chrome = window_chrome(window);
    if (!chrome)
        return;
    std::string layout = settings_text("gtk-decoration-layout").value_or(DEFAULT_DECORATION_LAYOUT);
    bool closable = !GTK_IS_WINDOW(window) || gtk_window_get_deletable(GTK_WINDOW(window));
    std::string filtered
        = filter_decoration_layout(layout, closable, chrome->minimizable, chrome->maximizable);
    if (chrome->header_bar)
        adw_header_bar_set_decoration_layout(ADW_HEADER_BAR(chrome->header_bar), filtered.c_str());
    for (GtkWidget* controls : chrome->window_controls)
        gtk_window_controls_set_decoration_layout(GTK_WINDOW_CONTROLS(controls), filtered.c_str());
}

void show_window_menu(GtkWindow* window, GdkEvent* event)
{
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (event && surface && GDK_IS_TOPLEVEL(surface))
        gdk_toplevel_show_window_menu(GDK_TOPLEVEL(surface), event);
}

void titlebar_double_click(GtkWindow* window, GdkEvent* event)
{
    std::optional<std::string> setting = settings_text("gtk-titlebar-double-click");
    switch (double_click_action(setting)) {
    case DoubleClickAction::ToggleMaximize:
        if (gtk_window_is_maximized(window))
            gtk_window_unmaximize(window);
        else
            gtk_window_maximize(window);
        break;
    case DoubleClickAction::Minimize:
        gtk_window_minimize(window);
        break;
    case DoubleClickAction::Menu:
        show_window_menu(window, event);
        break;
    case DoubleClickAction::None:
        break;
    }
}

}
