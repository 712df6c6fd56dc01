#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include <zub/spec/color.hpp>

// Symbols as icons: the colour symbolic images take, the theme's own icons for the built-in
// symbols, and the cache of rendered symbol icons the icon theme finds by name.
namespace zub::gtk {

// White under a dark style, grey 26/255 otherwise, opaque: the colour a symbolic image without a
// tint of its own takes.
zub::spec::Rgba default_symbolic_tint();

// Sets the colour bytes of every pixel to (r, g, b), alpha kept; a pixbuf with fewer than four
// channels is left as it is.
void tint_pixbuf(GdkPixbuf* pixbuf, uint8_t red, uint8_t green, uint8_t blue);

// The first of the built-in symbol's standard icon names that the default display's icon theme
// has; none without a display, for a symbol without candidates, or when the theme has none of them.
std::optional<std::string_view> symbol_icon_name(uint8_t symbol);
// The candidate names of a symbol in order of preference (empty for one that has none).
std::vector<std::string_view> symbol_icon_candidates(uint8_t symbol);

// SipHash-1-3 with both keys zero: the same on every run.
uint64_t siphash13(std::string_view data);

// The folder for one executable's rendered icons under a cache root: base, "zub", "symbolic", then
// the hash of the executable's path as 16 lower-case hexadecimal digits. The base is XDG_CACHE_HOME
// when it is absolute, else HOME's ".cache"; none without either.
std::optional<std::filesystem::path> symbolic_icon_cache_path(
    const std::optional<std::string>& xdg_cache_home, const std::optional<std::string>& home,
    const std::filesystem::path& executable);
// That folder for this process, made on first use and put on the default display's icon theme
// search path; none when it cannot be made or there is no display.
std::optional<std::filesystem::path> symbolic_icon_cache_dir();

// A named vector symbol as a themed symbolic icon: rendered into the cache as
// "{name}-symbolic.symbolic.png" when missing or older than its SVG; answers "{name}-symbolic".
std::optional<std::string> icon_for_symbol(std::string_view name);
// A built-in symbol as an icon name: the theme's own when it has one, else "zub-{name}-symbolic"
// rendered into the cache once; none when neither is there.
std::optional<std::string> icon_for_builtin_symbol(uint8_t symbol);
// "zub-blank-symbolic", a transparent icon that keeps an icon's space; none when it cannot be made.
std::optional<std::string> blank_symbolic_icon();

// The built-in symbol's drawing as a small image (20 pixels) in the tint or the default symbolic
// tint; null when it has no drawing.
GtkWidget* image_for_builtin_symbol(
    uint8_t symbol, const std::optional<zub::spec::Rgba>& tint = std::nullopt);
// A small image (20 pixels) of a vector symbol, an SVG file or a raster image named `name`, in the
// tint or the default symbolic tint; null when the name resolves to nothing.
GtkWidget* image_for_name(std::string_view name, const std::optional<zub::spec::Rgba>& tint);

// With ZUB_ICON_THEME_DIR and ZUB_ICON_NAME both set, the folder joins the icon theme's search path
// and the window takes the icon of that name; otherwise the window keeps its icon.
void set_window_icon(GtkWindow* window);

}
