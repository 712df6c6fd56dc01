#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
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
        return create_binding<T>(
            std::nullopt, std::move(compute), std::move(apply), std::equal_to<T>(), created_at);
    }

    // As create_early, with `initial` as the value already applied: the run at creation applies
    // only when the computed value differs from it.
    template <class T, class Compute, class Apply>
    static NodeKey create_early_seeded(T initial, Compute compute, Apply apply,
        std::source_location created_at = std::source_location::current())
    {
        return create_binding<T>(std::optional<T>(std::move(initial)), std::move(compute), std::move(apply),
            std::equal_to<T>(), created_at);
    }

    // The one binding procedure behind create_early and the pieces' bind: an early (phase 0)
    // effect that computes its value tracked, compares it (`eq`) with the value applied last
    // (`initial` until the first apply; none differs from every value), and only on a difference
    // hands it to `apply` untracked, storing it once apply returned. A failing compute or apply
    // leaves the stored value as it was.
    //
    // An apply can run effects (a settle that pumps events drains them when the binding runs
    // outside a drain, at creation), so a run can start while an earlier run of the same binding
    // is still applying: that nested run compares with the value on its way, and the earlier run
    // leaves the nested run's stored value in place. No reference into the stored value is held
    // across apply.
    template <class T, class Compute, class Apply, class Eq>
    static NodeKey create_binding(
        std::optional<T> initial, Compute compute, Apply apply, Eq eq, std::source_location created_at)
    {
        return create_in_phase(
            [state = BindingState<T> { std::move(initial), nullptr, 0 }, compute = std::move(compute),
                apply = std::move(apply), eq = std::move(eq)]() mutable {
                T value = compute(); // tracked; a failure here leaves everything as it was
                const T* shown = state.applying ? state.applying
                    : state.previous            ? &*state.previous
                                                : nullptr;
                if (shown && eq(*shown, static_cast<const T&>(value)))
                    return;
                uint64_t run = ++state.runs;
                {
                    state.applying = &value;
                    ApplyingGuard<T> guard { state }; // a failing apply keeps the stored value
                    untrack([&] { apply(static_cast<const T&>(value)); });
                }
                if (state.runs == run) // only once the apply and its settle returned
                    state.previous = std::move(value);
            },
            0, created_at);
    }

private:
    // `applying` is the value on its way to the node; `runs` numbers the runs.
    template <class T> struct BindingState {
        std::optional<T> previous;
        const T* applying { nullptr };
        uint64_t runs { 0 };
    };

    template <class T> struct ApplyingGuard {
        BindingState<T>& state;
        ~ApplyingGuard() { state.applying = nullptr; }
    };
};

}
