#include <zub/gtk/drawing/role_colors.hpp>

#include <array>
#include <string_view>

#include <adwaita.h>

#include <zub/gtk/toolkit/widget.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::gtk {

namespace {
    struct RoleTokens {
        std::string_view named;
        std::string_view variable;
    };
    constexpr std::array<RoleTokens, zub::core::COLOR_ROLE_COUNT> ROLE_TOKENS { {
        { "@accent_bg_color", "var(--accent-bg-color)" },
        { "@window_fg_color", "var(--window-fg-color)" },
        { "alpha(@window_fg_color, 0.55)", "alpha(var(--window-fg-color), 0.55)" },
        { "@window_bg_color", "var(--window-bg-color)" },
        { "@view_bg_color", "var(--view-bg-color)" },
        { "alpha(@window_fg_color, 0.35)", "alpha(var(--window-fg-color), 0.35)" },
        { "alpha(@view_fg_color, 0.5)", "alpha(var(--view-fg-color), 0.5)" },
        { "@accent_color", "var(--accent-color)" },
        { "alpha(@window_fg_color, 0.15)", "alpha(var(--window-fg-color), 0.15)" },
        { "alpha(@window_fg_color, 0.1)", "alpha(var(--window-fg-color), 0.1)" },
        { "@window_bg_color", "var(--window-bg-color)" },
        { "@popover_bg_color", "var(--popover-bg-color)" },
        { "alpha(@accent_bg_color, 0.3)", "alpha(var(--accent-bg-color), 0.3)" },
        { "@destructive_color", "var(--destructive-color)" },
        { "@success_color", "var(--success-color)" },
        { "@warning_color", "var(--warning-color)" },
    } };

    struct RoleColorState {
        GtkCssProvider* provider { nullptr };
        bool installing { false };
    };
    RoleColorState& role_color_state()
    {
        thread_local RoleColorState state;
        return state;
    }
}

std::string role_color_style_sheet(bool css_variables)
{
    std::string out;
    for (size_t n = 0; n < ROLE_TOKENS.size(); ++n) {
        out += "label.zub-role-" + std::to_string(n) + " { color: ";
        out += css_variables ? ROLE_TOKENS[n].variable : ROLE_TOKENS[n].named;
        out += "; }\n";
    }
    return out;
}

void install_role_colors(GdkDisplay* display)
{
    RoleColorState& state = role_color_state();
    if (state.provider || !display)
        return;
    if (state.installing)
        zub::panic("reentrant init");
    state.installing = true;
    bool variables
        = adw_get_major_version() > 1 || (adw_get_major_version() == 1 && adw_get_minor_version() >= 6);
    std::string sheet = role_color_style_sheet(variables);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, sheet.c_str(), gssize(sheet.size()));
    gtk_style_context_add_provider_for_display(
        display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    state.provider = provider;
    state.installing = false;
}

zub::core::Color theme_role_color(zub::core::ColorRole role)
{
    GdkDisplay* display = gdk_display_get_default();
    if (size_t(role) >= ROLE_TOKENS.size() || !display)
        return zub::core::Color { 0, 0, 0, 0 };
    install_role_colors(display);
    // A label that is never shown, tagged with the role's class, reads the colour the theme gives it.
    GtkWidget* probe = gtk_label_new(nullptr);
    g_object_ref_sink(probe);
    std::string css_class = "zub-role-" + std::to_string(unsigned(role));
    gtk_widget_add_css_class(probe, css_class.c_str());
    GdkRGBA rgba {};
#if GTK_CHECK_VERSION(4, 10, 0)
    gtk_widget_get_color(probe, &rgba);
#else
    gtk_style_context_get_color(gtk_widget_get_style_context(probe), &rgba);
#endif
    g_object_unref(probe);
    return zub::core::Color { rgba.red, rgba.green, rgba.blue, rgba.alpha };
}

}
