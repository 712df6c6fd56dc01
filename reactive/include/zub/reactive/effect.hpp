#pragma once

#include <cstdint>
#include <source_location>

#include <optional>
#include <type_traits>
#include <utility>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/rc.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::reactive {

// Effects: bodies that run once at creation and again, at the end of the turn, whenever
// something they read has changed. An effect lives until its owner scope is disposed.
class Effect {
public:
    // Creates an effect in `phase` (0 early, 1 ordinary) under the current scope and runs its
    // body once before returning, whatever batches or drains are open.
    static NodeKey create_in_phase(
        Rc<Callable> body, uint8_t phase, std::source_location created_at = std::source_location::current());

    template <class F>
    static NodeKey create_in_phase(
        F body, uint8_t phase, std::source_location created_at = std::source_location::current())
    {
        return create_in_phase(make_callable(std::move(body)), phase, created_at);
    }

    // A plain (phase 1) effect: `body` runs at once and again whenever what it read changes.
    template <class F>
    static NodeKey create_plain(F body, std::source_location created_at = std::source_location::current())
    {
        return create_in_phase(std::move(body), 1, created_at);
    }

    // An ordinary (phase 1) effect: `compute` runs tracked on every run; from the second run on,
    // `apply` receives its value untracked, every time (no comparison). The run at creation only
    // records the value.
    template <class Compute, class Apply>
    static NodeKey create(
        Compute compute, Apply apply, std::source_location created_at = std::source_location::current())
    {
        using T = std::decay_t<std::invoke_result_t<Compute&>>;
        return create_in_phase(
            [compute = std::move(compute), apply = std::move(apply),
                previous = std::optional<T>()]() mutable {
                T value = compute();
                std::optional<T> former = std::exchange(previous, value);
                if (!former)
                    return;
                untrack([&] { apply(static_cast<const T&>(value)); });
            },
            1, created_at);
    }

    // An early (phase 0) binding effect: `apply` runs untracked whenever `compute` yields a value
    // different from the last one applied, including at creation.
    template <class Compute, class Apply>
    static NodeKey create_early(
        Compute compute, Apply apply, std::source_location created_at = std::source_location::current())
    {
        using T = std::decay_t<std::invoke_result_t<Compute&>>;
        return create_early_from(std::optional<T>(), std::move(compute), std::move(apply), created_at);
    }

    // As create_early, with `initial` as the value already applied: the run at creation applies
    // only when the computed value differs from it.
    template <class T, class Compute, class Apply>
    static NodeKey create_early_seeded(T initial, Compute compute, Apply apply,
        std::source_location created_at = std::source_location::current())
    {
        return create_early_from(
            std::optional<T>(std::move(initial)), std::move(compute), std::move(apply), created_at);
    }

private:
    template <class T, class Compute, class Apply>
    static NodeKey create_early_from(
        std::optional<T> initial, Compute compute, Apply apply, std::source_location created_at)
    {
        return create_in_phase(
            [compute = std::move(compute), apply = std::move(apply),
                previous = std::move(initial)]() mutable {
                T value = compute();
                if (previous && *previous == value)
                    return;
                untrack([&] { apply(static_cast<const T&>(value)); });
                previous = std::move(value); // stored only once apply returned
            },
            0, created_at);
    }
};

}
