#include <zub/gtk/drawing/widget_surface.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/reactive/format.hpp>
#include <zub/spec/widget_registry.hpp>

#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

using zub::spec::DecorationProps;
using zub::spec::GradientStop;
using zub::spec::Paint;

namespace {
    // What a surfaced widget keeps: its provider (taken off the display when the entry goes) and
    // its class.
    struct SurfaceRecord {
        std::shared_ptr<GtkCssProvider> provider;
        std::string class_name;
        WeakWidget widget;
        // What was applied last, so a theme change can apply it again.
        DecorationProps style;
        double width { 0.0 };
        double height { 0.0 };
    };

    struct SurfaceRegistry {
        zub::spec::WidgetRegistry<SurfaceRecord> surfaces;
    };

    zub::spec::WidgetRegistry<SurfaceRecord>& surfaces()
    {
        return thread_registries<SurfaceRegistry>().surfaces;
    }

    std::shared_ptr<GtkCssProvider> new_provider()
    {
        GtkCssProvider* provider = gtk_css_provider_new();
        if (GdkDisplay* display = gdk_display_get_default())
            gtk_style_context_add_provider_for_display(
                display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return std::shared_ptr<GtkCssProvider>(provider, [](GtkCssProvider* gone) {
            if (GdkDisplay* display = gdk_display_get_default())
                gtk_style_context_remove_provider_for_display(display, GTK_STYLE_PROVIDER(gone));
            g_object_unref(gone);
        });
    }

    // Four decimals, as CSS percentages and angles are written here.
    std::string fixed4(double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", std::isfinite(value) ? value : 0.0);
        return text;
    }

    std::string number(double value)
    {
        return zub::spec::shortest_decimal(std::isfinite(value) ? value : 0.0);
    }

    int channel(double value)
    {
        if (!(value > 0.0))
            return 0;
        if (value >= 1.0)
            return 255;
        return int(std::lround(value * 255.0));
    }

    std::string stop_list(const std::vector<GradientStop>& stops, double scale)
    {
        std::string out;
        for (const GradientStop& stop : stops) {
            if (!out.empty())
                out += ", ";
            out += zub::format("{} {}%", color_css(stop.color), fixed4(stop.offset * scale));
        }
        return out;
    }

    std::string linear_image(const Paint& paint, double width, double height)
    {
        if (paint.stops.empty()) {
            std::string clear = color_css(zub::spec::Color::rgba(0, 0, 0, 0));
            return zub::format("linear-gradient({}, {})", clear, clear);
        }
        bool sized = width > 0.0 && height > 0.0;
        double sx = sized ? width : 1.0, sy = sized ? height : 1.0;
        double x0 = paint.x0 * sx, y0 = paint.y0 * sy, x1 = paint.x1 * sx, y1 = paint.y1 * sy;
        double dx = x1 - x0, dy = y1 - y0;
        double length = std::hypot(dx, dy);
        if (!(length > 0x1p-52)) {
            std::string last = color_css(paint.stops.back().color);
            return zub::format("linear-gradient({}, {})", last, last);
        }
        double ux = dx / length, uy = dy / length;
        double angle = std::atan2(ux, -uy) * 180.0 / M_PI;
        // The gradient line runs through the box's centre; stops are placed along it.
        double line = std::abs(sx * ux) + std::abs(sy * uy);
        double start = (x0 - sx / 2.0) * ux + (y0 - sy / 2.0) * uy;
        std::string stops;
        for (const GradientStop& stop : paint.stops) {
            if (!stops.empty())
                stops += ", ";
            double position = ((length * stop.offset + start) / line + 0.5) * 100.0;
            stops += zub::format("{} {}%", color_css(stop.color), fixed4(position));
        }
        return zub::format("linear-gradient({}deg, {})", fixed4(angle), stops);
    }

    std::string fill_css(const Paint& paint, double width, double height)
    {
        switch (paint.tag) {
        case Paint::Tag::Rgba:
        case Paint::Tag::Adaptive:
        case Paint::Tag::Role:
            return zub::format("background-color: {};", color_css(paint.color));
        case Paint::Tag::LinearGradient:
            return zub::format("background-image: {};", linear_image(paint, width, height));
        case Paint::Tag::RadialGradient: {
            if (paint.stops.empty())
                return "background-image: none;";
            std::string radius = fixed4(std::max(paint.radius, 0.0) * 100.0);
            return zub::format("background-image: radial-gradient(ellipse {}% {}% at {}% {}%, {});", radius,
                radius, fixed4(paint.x0 * 100.0), fixed4(paint.y0 * 100.0), stop_list(paint.stops, 100.0));
        }
        case Paint::Tag::ConicGradient:
            if (paint.stops.empty())
                return "background-image: none;";
            return zub::format("background-image: conic-gradient(from {}deg at {}% {}%, {});",
                fixed4(paint.start_angle + 90.0), fixed4(paint.x0 * 100.0), fixed4(paint.y0 * 100.0),
                stop_list(paint.stops, 100.0));
        }
        return {};
    }

    std::string class_for(GtkWidget* widget) { return zub::format("zub-surface-{}", uintptr_t(widget)); }
}

std::string color_css(const zub::spec::Color& color)
{
    zub::spec::Rgba rgba = zub::spec::resolve_color(color);
    double alpha = std::isnan(rgba.alpha) ? 0.0 : std::clamp(rgba.alpha, 0.0, 1.0);
    return zub::format(
        "rgba({}, {}, {}, {})", channel(rgba.red), channel(rgba.green), channel(rgba.blue), number(alpha));
}

std::string surface_css(
    const DecorationProps& style, bool border_as_inset_shadow, double width, double height)
{
    std::string css;
    if (style.fill)
        css += fill_css(*style.fill, width, height);
    if (style.corner_radius > 0.0) {
        std::string corners[4];
        for (int corner = 0; corner < 4; ++corner)
            corners[corner] = number((style.corner_mask >> corner) & 1 ? style.corner_radius : 0.0);
        css += zub::format(
            "border-radius: {}px {}px {}px {}px;", corners[0], corners[1], corners[2], corners[3]);
    }
    std::vector<std::string> shadows;
    if (style.shadow)
        shadows.push_back(zub::format("{}px {}px {}px {}", number(style.shadow->x), number(style.shadow->y),
            number(std::max(style.shadow->blur, 0.0)), color_css(style.shadow->color)));
    if (border_as_inset_shadow && style.border && style.border->width > 0.0)
        shadows.push_back(
            zub::format("inset 0 0 0 {}px {}", number(style.border->width), color_css(style.border->color)));
    if (!shadows.empty()) {
        std::string joined;
        for (const std::string& shadow : shadows)
            joined += (joined.empty() ? "" : ", ") + shadow;
        css += zub::format("box-shadow: {};", joined);
    }
    return css;
}

void apply_surface(GtkWidget* widget, const DecorationProps& style, double width, double height)
{
    if (!widget)
        return;
    gtk_widget_remove_css_class(widget, "card");
    gtk_widget_remove_css_class(widget, "background");
    if (style.native_style == 0) {
        clear_surface(widget);
        gtk_widget_add_css_class(widget, "card");
        return;
    }
    // The window background's look keeps the record's rounded corners and clipping only.
    bool background = style.native_style == 1;
    DecorationProps painted = style;
    if (background) {
        painted = DecorationProps {};
        painted.corner_radius = style.corner_radius;
        painted.corner_mask = style.corner_mask;
        painted.clip = style.clip;
        gtk_widget_add_css_class(widget, "background");
    }
    zub::spec::WidgetRegistry<SurfaceRecord>& registry = surfaces();
    std::optional<SurfaceRecord> record = registry.get(widget_key(widget));
    if (!record) {
        forget_when_finalised(widget);
        record = SurfaceRecord { new_provider(), class_for(widget), WeakWidget(widget), {}, 0.0, 0.0 };
        gtk_widget_add_css_class(widget, record->class_name.c_str());
    }
    record->style = style;
    record->width = width;
    record->height = height;
    registry.insert(widget_key(widget), *record);
    // No widget here paints a border of its own: the border is drawn as an inset shadow.
    std::string rule
        = zub::format(".{} { {} }", record->class_name, surface_css(painted, true, width, height));
    gtk_css_provider_load_from_data(record->provider.get(), rule.c_str(), -1);
    if (painted.clip)
        gtk_widget_set_overflow(widget, GTK_OVERFLOW_HIDDEN);
    else if (painted.shadow)
        gtk_widget_set_overflow(widget, GTK_OVERFLOW_VISIBLE);
    else if (painted.corner_radius > 0.0)
        gtk_widget_set_overflow(widget, GTK_OVERFLOW_HIDDEN);
}

void refresh_surfaces()
{
    std::vector<std::pair<GtkWidget*, SurfaceRecord>> applied;
    surfaces().for_each([&](zub::spec::WidgetKey, const SurfaceRecord& record) {
        if (GtkWidget* widget = record.widget.get())
            applied.emplace_back(widget, record);
    });
    for (auto& [widget, record] : applied) {
        apply_surface(widget, record.style, record.width, record.height);
        g_object_unref(widget);
    }
}

void clear_surface(GtkWidget* widget)
{
    if (!widget)
        return;
    zub::spec::WidgetRegistry<SurfaceRecord>& registry = surfaces();
    if (std::optional<SurfaceRecord> record = registry.remove(widget_key(widget)))
        gtk_widget_remove_css_class(widget, record->class_name.c_str());
}

std::optional<zub::spec::Rgba> surface_fill_color(GtkWidget* widget, bool dark)
{
    std::optional<SurfaceRecord> record = widget ? surfaces().get(widget_key(widget)) : std::nullopt;
    if (!record || !record->style.fill
        || (record->style.fill->tag != Paint::Tag::Rgba && record->style.fill->tag != Paint::Tag::Adaptive))
        return std::nullopt;
    const zub::spec::Color& color = record->style.fill->color;
    switch (color.tag()) {
    case zub::spec::Color::Tag::Rgba:
        return color.first();
    case zub::spec::Color::Tag::Adaptive:
        return dark ? color.second() : color.first();
    case zub::spec::Color::Tag::Role:
        break;
    }
    return std::nullopt;
}

std::optional<AppliedSurface> applied_surface(GtkWidget* widget)
{
    std::optional<SurfaceRecord> record = widget ? surfaces().get(widget_key(widget)) : std::nullopt;
    if (!record)
        return std::nullopt;
    return AppliedSurface { record->style, record->width, record->height };
}

}
