#pragma once

#include <cstdint>
#include <source_location>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/rc.hpp>

namespace zub::reactive {

// Effects: bodies that run once at creation and again, at the end of the turn, whenever
// something they read has changed. An effect lives until its owner scope is disposed.
class Effect {
public:
    // Creates an effect in `phase` (0 early, 1 ordinary) under the current scope and runs its
    // body once before returning, whatever batches or drains are open.
    static NodeKey create_in_phase(Rc<Callable> body, uint8_t phase,
        std::source_location created_at = std::source_location::current());

    template <class F>
    static NodeKey create_in_phase(F body, uint8_t phase, std::source_location created_at = std::source_location::current())
    {
        return create_in_phase(make_callable(std::move(body)), phase, created_at);
    }
};

}
