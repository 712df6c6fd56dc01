#pragma once

#include <optional>
#include <string_view>

#include <adwaita.h>

// Process-wide appearance prepared when the application starts, before its first window: animations,
// theme and font-resolution following, a forced colour scheme, the base style sheet and the text
// direction.
namespace zub::gtk {

// The application's "startup" work (the handler calls it inside the panic boundary).
void prepare_application_startup();

// Whether the program switches animations off: a non-empty ZUB_SCRIPT (an automation run), else
// reduced motion.
bool animations_forced_off(std::optional<std::string_view> script, bool reduce_motion);

// ZUB_THEME exactly "light" or "dark" forces that scheme; anything else follows the system.
std::optional<AdwColorScheme> forced_color_scheme(std::optional<std::string_view> theme);

// Restyles, in one idle pass however many notifications arrived in the turn, what depends on the
// theme: the core's appearance values first, then labels with a theme colour and styled buttons
// with a theme tint or an icon.
void schedule_theme_refresh();
void refresh_theme();
// Restyles every label (after the font resolution changed), then tells the core the text scale
// changed.
void refresh_fonts();

// The platform's own animation preference as last read (the program may have switched GTK's off):
// true when the platform asks for reduced motion.
bool platform_prefers_reduced_motion();

}
