#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/environment/color_scheme.hpp>
#include <zub/core/geometry/theme_color.hpp>
#include <zub/core/text/text_measure_cache.hpp>
#include <zub/core/text/text_metrics.hpp>

// The platform's look and text rendering as the UI thread sees them: dark mode and the theme
// palette as tracked values, the text scale, cached text measurement and the font families. The
// installed tree answers the raw questions; without one the answers are neutral (1.0, the built-in
// palette, the estimate, no fonts).
namespace zub::core {

// Tracked: whether the platform is in dark mode. The first read asks the tree and panics
// "zub: no tree installed on this thread" without one.
bool is_dark();

// Tracked: the palette of the current appearance (the tree's role colours, else the thread's
// palette in force).
ThemePalette current_palette();

// Reads dark mode and the palette from the tree again, stores the palette as the thread's palette
// in force and publishes both to their readers. Does nothing without a free tree.
void refresh_appearance();

// Asks the platform for the scheme (System: the system's preference); then refresh_appearance.
void set_color_scheme(ColorScheme scheme);

// The text style the default text scale is asked for (the body style).
inline constexpr uint8_t BODY_TEXT_STYLE = 6;

// Tracked: the platform's text scale factor for a text style (the semantic style numbers 0 to 10,
// 11 the system font, 12 a named family). 1.0 without a tree, while the tree is in use, and for
// any answer that is not a positive normal number.
double text_scale_for(uint8_t style);
double text_scale();

// The platform's text scale changed: re-runs the readers of text_scale, then lays every window out
// again.
void text_scale_changed();

// The text's size in the font at `size` points: from the cache, else measured by the tree (and
// cached), else the estimate (never cached).
TextMetrics measure_text(std::string_view text, const TextFontKey& font, double size);

struct MeasureCacheStats {
    uint64_t hits { 0 };
    uint64_t misses { 0 };
    uint64_t entries { 0 };
    friend bool operator==(const MeasureCacheStats&, const MeasureCacheStats&) = default;
};
MeasureCacheStats measure_cache_stats();

// The platform's font families together with the application's own font files' families (added
// with one "Regular" face when missing, names compared ignoring ASCII case), sorted; listed once
// per thread. Empty without a tree.
using FontFamilyList = std::shared_ptr<const std::vector<FontFamily>>;
std::pair<FontFamilyList, size_t> font_families();

// The application's font families merged into the platform's list as font_families does.
std::vector<FontFamily> merge_font_families(
    std::vector<FontFamily> platform, const std::vector<std::string>& own);

}
