#pragma once

#include <cstdint>
#include <string>

#include <gtk/gtk.h>

#include <zub/core/geometry/color.hpp>
#include <zub/core/geometry/color_role.hpp>

// The style sheet that gives labels of the class "zub-role-{n}" the theme colour of role n (the
// number of a ColorRole), so that role colours follow dark mode, high contrast and accent changes
// without being rebuilt.
namespace zub::gtk {

// The sixteen rules; `css_variables` picks the CSS-variable tokens of newer libadwaita over the
// named colours.
std::string role_color_style_sheet(bool css_variables);
// Installs the sheet for the display once per thread.
void install_role_colors(GdkDisplay* display);
// The colour the theme gives the role now (the sheet installed first); transparent black for a role
// past the table or without a display.
zub::core::Color theme_role_color(zub::core::ColorRole role);

}
