#include <zub/gtk/application/appearance.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <adwaita.h>
#include <pango/pangocairo.h>

#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/drawing/role_colors.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/spec/font.hpp>

namespace zub::gtk {

namespace {

    struct LayoutDeleter {
        void operator()(PangoLayout* layout) const { g_object_unref(layout); }
    };
    struct DescriptionDeleter {
        void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
    };
    using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;
    using Description = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

    AdwStyleManager* style_manager()
    {
        if (!gdk_display_get_default() || !adw_is_initialized())
            return nullptr;
        return adw_style_manager_get_default();
    }

    // The Pango context text is measured in. With a display it is the context of a label that
    // belongs to no window, which GTK keeps as every label's: the font options of the settings
    // (hinting, metric hinting, which also decide the fallback fonts), the resolution, the default
    // language and the base direction of the default text direction, and the theme's font. A
    // label on screen lays its text out in the same way, so a measurement here is what it draws.
    // Without a display one plain context over the default font map serves.
    PangoContext* measuring_context()
    {
        struct Contexts {
            GtkWidget* probe { nullptr };
            PangoContext* plain { nullptr };
            ~Contexts()
            {
                if (probe)
                    g_object_unref(probe);
                if (plain)
                    g_object_unref(plain);
            }
        };
        thread_local Contexts t_contexts;
        if (gtk_is_initialized() && gdk_display_get_default()) {
            if (!t_contexts.probe)
                t_contexts.probe = GTK_WIDGET(g_object_ref_sink(gtk_label_new(nullptr)));
            // A label outside any window is not told of a change of the default direction.
            gtk_widget_set_direction(t_contexts.probe, gtk_widget_get_default_direction());
            return gtk_widget_get_pango_context(t_contexts.probe);
        }
        if (!t_contexts.plain)
            t_contexts.plain = pango_font_map_create_context(pango_cairo_font_map_get_default());
        return t_contexts.plain;
    }

    // The font a label draws with when its style names no family: the context's (the theme's),
    // else the family of the desktop's "gtk-font-name".
    std::string default_font_family(PangoContext* context)
    {
        if (const PangoFontDescription* own = pango_context_get_font_description(context))
            if (const char* family = pango_font_description_get_family(own); family && *family)
                return family;
        GtkSettings* settings = gtk_settings_get_default();
        if (!settings)
            return {};
        gchar* name = nullptr;
        g_object_get(settings, "gtk-font-name", &name, nullptr);
        if (!name)
            return {};
        Description description(pango_font_description_from_string(name));
        g_free(name);
        const char* family = pango_font_description_get_family(description.get());
        return family ? family : "";
    }

    // Pango's weights onto the nine named ones: clamped to 100..900, rounded to the nearest hundred.
    uint8_t framework_weight(PangoWeight weight)
    {
        return static_cast<uint8_t>(
            zub::spec::font_weight_from_numeric(static_cast<uint16_t>(std::clamp(int(weight), 0, 1000))));
    }

}

double text_scale_from_dpi_setting(int xft_dpi)
{
    double dpi = xft_dpi < 1 ? 96.0 : double(xft_dpi) / 1024.0;
    return dpi / 96.0;
}

bool GtkToolkit::is_dark_appearance()
{
    AdwStyleManager* manager = style_manager();
    return manager && adw_style_manager_get_dark(manager);
}

void GtkToolkit::set_native_color_scheme(zub::core::ColorScheme scheme)
{
    AdwStyleManager* manager = style_manager();
    if (!manager)
        return;
    AdwColorScheme native = scheme == zub::core::ColorScheme::Light ? ADW_COLOR_SCHEME_FORCE_LIGHT
        : scheme == zub::core::ColorScheme::Dark                    ? ADW_COLOR_SCHEME_FORCE_DARK
                                                                    : ADW_COLOR_SCHEME_DEFAULT;
    adw_style_manager_set_color_scheme(manager, native);
}

zub::core::Color GtkToolkit::resolve_role_color(zub::core::ColorRole role)
{
    // The theme's colour of the role in the appearance now in force, read from a probe label so
    // that dark mode, high contrast and accent changes reach it; a role past the table names no
    // colour.
    return theme_role_color(role);
}

double GtkToolkit::text_scale_factor(uint8_t)
{
    GtkSettings* settings = gtk_settings_get_default();
    int xft_dpi = 0;
    if (settings)
        g_object_get(settings, "gtk-xft-dpi", &xft_dpi, nullptr);
    return text_scale_from_dpi_setting(xft_dpi);
}

std::optional<zub::core::TextMetrics> GtkToolkit::measure_native_text(
    std::string_view text, const zub::core::TextFontKey& font, double size)
{
    if (!(size > 0) || !std::isfinite(size) || !g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return std::nullopt;
    PangoContext* context = measuring_context();
    // What the style sets replaces the context's font, as a label's attributes do.
    const PangoFontDescription* base = pango_context_get_font_description(context);
    Description description(base ? pango_font_description_copy(base) : pango_font_description_new());
    std::string family = font.family ? std::string(*font.family) : default_font_family(context);
    if (!family.empty())
        pango_font_description_set_family(description.get(), family.c_str());
    pango_font_description_set_weight(description.get(),
        font.weight_index ? PangoWeight(pango_weight_of(*font.weight_index)) : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        description.get(), font.style != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);

    auto lay_out = [&](std::string_view run) {
        Layout layout(pango_layout_new(context));
        pango_layout_set_font_description(layout.get(), description.get());
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        pango_layout_set_text(layout.get(), run.data(), int(run.size()));
        return layout;
    };
    Layout layout = lay_out(text);
    PangoRectangle ink {};
    PangoRectangle logical {};
    pango_layout_get_extents(layout.get(), &ink, &logical);
    zub::core::TextMetrics metrics;
    metrics.ink_x = double(ink.x) / PANGO_SCALE;
    metrics.ink_y = double(ink.y) / PANGO_SCALE;
    metrics.ink_width = double(ink.width) / PANGO_SCALE;
    metrics.ink_height = double(ink.height) / PANGO_SCALE;
    metrics.width = double(logical.width) / PANGO_SCALE;
    metrics.height = double(logical.height) / PANGO_SCALE;
    metrics.baseline = double(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;

    Layout capital = lay_out("H");
    PangoRectangle capital_ink {};
    pango_layout_get_extents(capital.get(), &capital_ink, nullptr);
    metrics.cap_height = double(pango_layout_get_baseline(capital.get()) - capital_ink.y) / PANGO_SCALE;
    return metrics;
}

std::vector<zub::core::FontFamily> GtkToolkit::native_font_families()
{
    std::vector<zub::core::FontFamily> found;
    PangoFontFamily** families = nullptr;
    int family_count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &family_count);
    for (int i = 0; i < family_count; ++i) {
        zub::core::FontFamily family { pango_font_family_get_name(families[i]), {} };
        PangoFontFace** faces = nullptr;
        int face_count = 0;
        pango_font_family_list_faces(families[i], &faces, &face_count);
        for (int j = 0; j < face_count; ++j) {
            Description description(pango_font_face_describe(faces[j]));
            zub::core::FontFace face;
            face.italic = pango_font_description_get_style(description.get()) != PANGO_STYLE_NORMAL;
            face.weight = framework_weight(pango_font_description_get_weight(description.get()));
            const char* name = pango_font_face_get_face_name(faces[j]);
            face.name = name && *name
                ? std::string(name)
                : zub::spec::font_weight_display_name(zub::spec::FontWeight(face.weight), face.italic);
            family.faces.push_back(std::move(face));
        }
        g_free(faces);
        found.push_back(std::move(family));
    }
    g_free(families);
    return found;
}

}
