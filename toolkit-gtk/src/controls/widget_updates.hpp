#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/styled_text.hpp>

namespace zub::gtk {

// Apply one property change of a label or button to its widget in place. A change of another type
// than the kind's, or a widget of another GTK type, changes nothing.
void update_label(GtkWidget* widget, const zub::core::PropsValue& change);
void update_button(GtkWidget* widget, const zub::core::PropsValue& change);

// The selected (pressed) look of a button: the checked state flag and the accessible pressed
// state; clearing resets the accessible state only when the flag had been set.
void set_button_selected(GtkWidget* button, bool selected);

// Whether any run carries a link target (the label must then take pointer events).
bool runs_have_links(const std::vector<zub::spec::TextRun>& runs);

// What the button shows: with an icon that can be drawn, the icon alone (the title becomes the
// tooltip) or the icon beside the title; otherwise the title. The accessible label is the title
// either way. The content is remembered so a style change can draw the icon again.
void set_button_content(GtkWidget* button, const std::string& title,
    const std::optional<zub::spec::ButtonIcon>& icon, bool icon_only);

// The style classes of a button and the content colour its icon is drawn in.
void apply_button_style(GtkWidget* button, const zub::spec::ButtonStyle& style);

// The class name of a tint: "zub-tint-" and the red, green and blue bytes in lower-case hex.
std::string tint_class_name(const zub::spec::Rgba& tint);

// The icon of a button, 20 pixels: a built-in symbol as the theme's icon (drawn in the widget's
// foreground by GTK) or else its own drawing, a named vector image or raster image, both in
// `colour` (the default symbolic colour when none); null when it cannot be drawn.
GtkWidget* button_icon_image(const zub::spec::ButtonIcon& icon, const std::optional<zub::spec::Rgba>& colour);

// Reports the user's text selection of the label to its node as byte offsets.
void make_label_selectable(GtkWidget* label, uint64_t node_key);
// Compares the label's selection with the last one reported and reports a change.
void check_label_selection(GtkWidget* label);

}
