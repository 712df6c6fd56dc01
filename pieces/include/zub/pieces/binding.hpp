#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <utility>

#include <zub/reactive/effect.hpp>
#include <zub/reactive/untrack.hpp>

// Property bindings: the only road from reactive state to a node once a piece is built. A binding
// is an early (phase 0) effect whose every run is the same procedure: compute the value tracked,
// compare it with the value applied last, and only on a difference make one tree call with no
// observer (the accessor pumps events and runs deferred jobs after the call), then store the value.
//
// Two creation forms differ only in the starting state of the stored value:
// - bind: nothing stored, so the run made at creation always applies;
// - bind_seeded: the builder already applied `initial` while creating the node, so the run made
//   at creation applies only a value that differs from it.
namespace zub::pieces {

// When a newly computed value equals the one applied last. Texts compare by bytes; floats by
// IEEE equality (a NaN never equals, so it is applied on every run; 0.0 equals -0.0); records
// member by member through their operator== (defaulted comparisons compare floats the IEEE way).
// Specialise for a value type whose operator== means something else.
template <class T> struct BindingEquality {
    bool operator()(const T& previous, const T& next) const { return previous == next; }
};

// Creates the binding effect under the current scope and runs it once, applying whatever
// `compute` yields. `apply` receives the new value and makes one tree call.
template <class T, class Compute, class Apply, class Eq = BindingEquality<T>>
zub::reactive::NodeKey bind(Compute compute, Apply apply, Eq eq = {},
    std::source_location created_at = std::source_location::current())
{
    return zub::reactive::Effect::create_binding<T>(
        std::nullopt, std::move(compute), std::move(apply), std::move(eq), created_at);
}

// As bind, with `initial` (what the node already shows) as the value applied last.
template <class T, class Compute, class Apply, class Eq = BindingEquality<T>>
zub::reactive::NodeKey bind_seeded(T initial, Compute compute, Apply apply, Eq eq = {},
    std::source_location created_at = std::source_location::current())
{
    return zub::reactive::Effect::create_binding<T>(std::optional<T>(std::move(initial)), std::move(compute),
        std::move(apply), std::move(eq), created_at);
}

}
