#pragma once

#include <cstdint>
#include <string>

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
    // 0 light, 1 system, 2 dark.
    zub::reactive::Signal<uint8_t> appearance;

    // The seven signals, created under the current scope: empty query, not starred, no presses,
    // no extra item, the source item enabled, no last action, the system appearance.
    static ToolbarState create();
};

}
