#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zub/core/environment/color_scheme.hpp>
#include <zub/reactive/signal.hpp>

namespace vitrello {

// The per-window record behind the window's toolbar, its search field and the Toolbars page.
struct ToolbarState {
    zub::reactive::Signal<std::string> query;
    zub::reactive::Signal<bool> starred;
    zub::reactive::Signal<int64_t> presses;
    zub::reactive::Signal<bool> show_extra;
    zub::reactive::Signal<bool> source_enabled;
    zub::reactive::Signal<std::string> last_action;
    zub::reactive::Signal<zub::core::ColorScheme> appearance;

    // The seven signals, created under the current scope: empty query, not starred, no presses,
    // no extra item, the source item enabled, no last action, the system appearance.
    static ToolbarState create();
};

// The toolbar's appearance control shows its segments as light, system, dark; its selected
// segment index is the one number that stands for a scheme, converted here.
uint64_t appearance_segment(zub::core::ColorScheme scheme);
// The scheme of a segment; none for an index past the last segment.
std::optional<zub::core::ColorScheme> appearance_of_segment(uint64_t index);

}
