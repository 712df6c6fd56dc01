#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <utility>

#include <zub/reactive/effect.hpp>
#include <zub/reactive/untrack.hpp>

// Property bindings: the only road from reactive state to a node once a piece is built. A binding
// is an early (phase 0) effect that recomputes its value tracked, compares it with the value it
// last sent and, only on a difference, calls the tree untracked (the accessor pumps after the
// call) and then remembers the value.
namespace zub::pieces {

// IEEE equality for floating-point fields: NaN never equals, 0 equals -0, so a NaN value is sent
// again on every run.
struct SameValue {
    template <class T> bool operator()(const T& a, const T& b) const { return a == b; }
};

// Creates the binding effect under the current scope and runs it once. `last` is the value the
// node was created with (nothing is sent while the value stays equal to it) or empty (the first
// run always sends). `send` receives the new value and makes one tree call.
template <class T, class Compute, class Send, class Eq = SameValue>
zub::reactive::NodeKey bind_property(std::optional<T> last, Compute compute, Send send, Eq eq = {},
    std::source_location created_at = std::source_location::current())
{
    return zub::reactive::Effect::create_in_phase(
        [last = std::move(last), compute = std::move(compute), send = std::move(send),
            eq = std::move(eq)]() mutable {
            T value = compute();
            if (last && eq(*last, value))
                return;
            zub::reactive::untrack([&] { send(static_cast<const T&>(value)); });
            last = std::move(value); // only once the tree call and its pump returned
        },
        0, created_at);
}

}
