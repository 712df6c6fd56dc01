#pragma once

#include <cstdint>

#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::pieces {

// The option no selection names.
inline constexpr uint8_t NO_OPTION = 255;

// Whether `option` is the selected one, as a two-way flag: reading is a tracked read of the
// selection; setting true selects the option, setting false clears the selection only when the
// option is the selected one (clearing another option changes nothing and schedules nothing).
inline Binding<bool> selection_binding(zub::reactive::Signal<uint8_t> selected, uint8_t option)
{
    return Binding<bool> {
        [selected, option] { return selected.get() == option; },
        [selected, option](bool on) {
            if (on)
                selected.set(option);
            else if (selected.get_untracked() == option)
                selected.set(NO_OPTION);
        },
    };
}

}
