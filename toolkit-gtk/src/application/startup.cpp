#include <zub/gtk/application/startup.hpp>

#include <cstdlib>
#include <utility>
#include <vector>

#include <zub/core/environment/appearance.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/drawing/widget_surface.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/color.hpp>

#include "controls/widget_updates.hpp"
#include "drawing/image_widget.hpp"

namespace zub::gtk {

namespace {
    constexpr int REFRESH_PRIORITY = G_PRIORITY_DEFAULT_IDLE;

    struct StartupState {
        // GTK's animation setting as the platform chose it, once the program manages animations.
        std::optional<bool> system_animations;
        // The program's own writes whose notification has not been seen yet: GTK may deliver it
        // after the write returned, so it is recognised by count, not by a flag around the call.
        int own_writes { 0 };
        bool animations_off { false };
        // The notification handlers are connected once per thread, however often an application
        // starts on it.
        bool following { false };
    };
    thread_local StartupState t_startup;

    std::optional<std::string_view> env(const char* name)
    {
        const char* value = std::getenv(name);
        if (!value || !g_utf8_validate(value, -1, nullptr))
            return std::nullopt;
        return std::string_view(value);
    }

    bool read_animations(GtkSettings* settings)
    {
        gboolean on = FALSE;
        g_object_get(settings, "gtk-enable-animations", &on, nullptr);
        return on;
    }

    void force_animations_off(GtkSettings* settings)
    {
        if (!read_animations(settings))
            return;
        ++t_startup.own_writes;
        g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    }

    void animations_changed(GObject* settings, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([&] {
            if (t_startup.own_writes > 0 && !read_animations(GTK_SETTINGS(settings))) {
                --t_startup.own_writes;
                return;
            }
            if (t_startup.system_animations) {
                bool on = read_animations(GTK_SETTINGS(settings));
                t_startup.system_animations = on;
                if (on && t_startup.animations_off)
                    force_animations_off(GTK_SETTINGS(settings));
            }
            zub::core::set_platform_reduce_motion(platform_prefers_reduced_motion());
        });
    }

    void theme_changed(GObject*, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([] { schedule_theme_refresh(); });
    }

    void font_resolution_changed(GObject*, GParamSpec*, gpointer)
    {
        zub::process::ffi_guard([] {
            g_idle_add_full(
                REFRESH_PRIORITY,
                [](gpointer) -> gboolean {
                    zub::process::ffi_guard([] { refresh_fonts(); });
                    return G_SOURCE_REMOVE;
                },
                nullptr, nullptr);
        });
    }

    void connect_if_property(gpointer object, const char* property, GCallback handler)
    {
        if (!g_object_class_find_property(G_OBJECT_GET_CLASS(object), property))
            return; // older libadwaita: no such property to follow
        std::string signal = std::string("notify::") + property;
        g_signal_connect(object, signal.c_str(), handler, nullptr);
    }

    bool theme_colour(const std::optional<zub::spec::Color>& colour)
    {
        return colour && colour->tag() != zub::spec::Color::Tag::Rgba;
    }

    bool uses_theme_colour(const LabelStyle& style)
    {
        if (theme_colour(style.colour))
            return true;
        if (!style.runs)
            return false;
        for (const zub::spec::TextRun& run : style.runs->runs)
            if (theme_colour(run.attributes->foreground) || theme_colour(run.attributes->background))
                return true;
        return false;
    }

    // Live labels with a snapshot of their record, copied out before any label is touched.
    template <class Keep> std::vector<std::pair<GtkWidget*, LabelStyle>> collect_labels(Keep keep)
    {
        std::vector<std::pair<GtkWidget*, LabelStyle>> found;
        toolkit_state().label_styles.for_each([&](zub::spec::WidgetKey, const LabelStyle& style) {
            if (!keep(style))
                return;
            if (GtkWidget* label = style.label.get())
                found.emplace_back(label, style);
        });
        return found;
    }

    void restyle_all(std::vector<std::pair<GtkWidget*, LabelStyle>> labels)
    {
        for (auto& [label, style] : labels) {
            if (GTK_IS_LABEL(label))
                apply_label_style(GTK_LABEL(label), style);
            g_object_unref(label);
        }
    }

    bool system_dark()
    {
        return gdk_display_get_default() && adw_is_initialized()
            && adw_style_manager_get_dark(adw_style_manager_get_default());
    }
}

bool animations_forced_off(std::optional<std::string_view> script, bool reduce_motion)
{
    if (script && !script->empty())
        return true;
    return reduce_motion;
}

std::optional<AdwColorScheme> forced_color_scheme(std::optional<std::string_view> theme)
{
    if (theme == "light")
        return ADW_COLOR_SCHEME_FORCE_LIGHT;
    if (theme == "dark")
        return ADW_COLOR_SCHEME_FORCE_DARK;
    return std::nullopt;
}

bool platform_prefers_reduced_motion()
{
    if (t_startup.system_animations)
        return !*t_startup.system_animations;
    GtkSettings* settings = gtk_settings_get_default();
    return settings && !read_animations(settings);
}

void prepare_application_startup()
{
    t_startup.animations_off = animations_forced_off(env("ZUB_SCRIPT"), zub::core::reduce_motion());
    GtkSettings* settings = gtk_settings_get_default();
    if (t_startup.animations_off && settings) {
        if (!t_startup.system_animations)
            t_startup.system_animations = read_animations(settings);
        force_animations_off(settings);
        // Written before the handler below listens: its notification is not ours to wait for.
        if (!t_startup.following)
            t_startup.own_writes = 0;
    }

    AdwStyleManager* style = adw_style_manager_get_default();
    if (!std::exchange(t_startup.following, true)) {
        for (const char* property : { "dark", "high-contrast", "accent-color" })
            connect_if_property(style, property, G_CALLBACK(theme_changed));
        if (settings) {
            g_signal_connect(
                settings, "notify::gtk-enable-animations", G_CALLBACK(animations_changed), nullptr);
            g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(font_resolution_changed), nullptr);
        }
    }

    if (std::optional<AdwColorScheme> scheme = forced_color_scheme(env("ZUB_THEME")))
        adw_style_manager_set_color_scheme(style, *scheme);

    if (GdkDisplay* display = gdk_display_get_default()) {
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, "viewport { background-color: @view_bg_color; }", -1);
        gtk_style_context_add_provider_for_display(
            display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }

    if (zub::core::locale_is_right_to_left())
        gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
}

void schedule_theme_refresh()
{
    ToolkitState& state = toolkit_state();
    if (std::exchange(state.theme_refresh_pending, true))
        return;
    g_idle_add_full(
        REFRESH_PRIORITY,
        [](gpointer) -> gboolean {
            zub::process::ffi_guard([] { refresh_theme(); });
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

void refresh_theme()
{
    toolkit_state().theme_refresh_pending = false;
    // Theme colours resolve against the palette of the scheme now in force: the core re-reads the
    // appearance from its tree and publishes it; before a tree exists the built-in palette of the
    // scheme stands in.
    if (zub::core::tree_installed())
        zub::core::refresh_appearance();
    else
        zub::spec::set_palette_override(zub::spec::builtin_palette(system_dark()));

    restyle_all(collect_labels(uses_theme_colour));
    refresh_theme_images();
    refresh_surfaces();

    std::vector<std::pair<GtkWidget*, zub::spec::ButtonStyle>> buttons;
    ToolkitState& state = toolkit_state();
    state.styled_buttons.for_each([&](zub::spec::WidgetKey key, const StyledButton& styled) {
        bool themed_tint = styled.style.role == 3 && styled.style.tint.tag() != zub::spec::Color::Tag::Rgba;
        bool icon = false;
        if (styled.style.role != 3) {
            std::optional<ButtonContent> content = state.button_icons.get(key);
            icon = content && content->icon;
        }
        if (!themed_tint && !icon)
            return;
        if (GtkWidget* button = styled.button.get())
            buttons.emplace_back(button, styled.style);
    });
    for (auto& [button, style] : buttons) {
        apply_button_style(button, style);
        g_object_unref(button);
    }
}

void refresh_fonts()
{
    restyle_all(collect_labels([](const LabelStyle&) { return true; }));
    // Then the core: readers of the text scale re-run and every window is laid out again.
    zub::core::text_scale_changed();
}

}
