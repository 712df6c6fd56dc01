#pragma once

#include <optional>
#include <string>

#include <gtk/gtk.h>

#include <zub/spec/color.hpp>
#include <zub/spec/node_updates.hpp>

// Widget surfaces: a background fill, rounded corners, a border and a drop shadow painted behind a
// widget with GTK CSS. Each surfaced widget gets a class of its own ("zub-surface-{n}") and a
// provider holding its one rule, so restyling one widget never touches another.
namespace zub::gtk {

// A CSS colour expression for the colour as the theme in force resolves it.
std::string color_css(const zub::spec::Color& color);

// The declarations that draw `style` on a box of width × height (gradient geometry depends on it;
// a size of 0 takes the fractions as they are). With `border_as_inset_shadow` the border is drawn
// as an inset shadow (for widgets that do not paint a border themselves).
std::string surface_css(
    const zub::spec::DecorationProps& style, bool border_as_inset_shadow, double width, double height);

// Makes the widget show `style` at the given size; a native style of 0 shows the theme's card alone,
// 1 the theme's window background with the record's rounded corners and clipping, in place of the
// record's own fill, border and shadow.
void apply_surface(GtkWidget* widget, const zub::spec::DecorationProps& style, double width, double height);
// Applies every surface again: theme colours resolve against the palette now in force.
void refresh_surfaces();
// The solid colour the widget's surface fills with (a literal, or an adaptive colour for the
// appearance in force); none without a surface, or for a gradient or theme-role fill.
std::optional<zub::spec::Rgba> surface_fill_color(GtkWidget* widget, bool dark);
// The style the widget's surface shows and the size it was applied at; none without a surface.
struct AppliedSurface {
    zub::spec::DecorationProps style;
    double width { 0.0 };
    double height { 0.0 };
};
std::optional<AppliedSurface> applied_surface(GtkWidget* widget);
// Takes the widget's surface away again (its class and its rule); nothing for a widget without one.
void clear_surface(GtkWidget* widget);

}
