#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/core/tree/toolkit.hpp>

// The multi-line text area of "zub.text_area" nodes: a text view in a scrolled window, with a
// placeholder label over it while the text is empty.
namespace zub::gtk {

// The node's widget (an overlay), or the bracketed kind label with one warning when the props are
// not a text area's.
GtkWidget* create_text_area(const zub::core::PropsValue& props, uint64_t node_key);
// Applies a text area change; false when the widget is no text area or the change is another kind's.
bool update_text_area(GtkWidget* widget, const zub::core::PropsValue& change);
// The natural size for an optional proposed width: at least 120 wide, as tall as the text within
// the line bounds.
zub::core::Size measure_text_area(GtkWidget* widget, std::optional<double> width);
// Sets a text area's text without reporting it as the user's edit; false when the widget is no text
// area.
bool set_text_area_text_quietly(GtkWidget* widget, std::string_view text);
// The whole text, or none when the widget is no text area.
std::optional<std::string> text_area_text(GtkWidget* widget);
// The text view inside a text area, or null.
GtkTextView* text_area_view(GtkWidget* widget);

}
