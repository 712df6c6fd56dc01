#pragma once

#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include <zub/reactive/panic.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::reactive {

[[noreturn]] void panic_disposed_signal(const std::source_location& created_at);
[[noreturn]] void panic_write_during_read();

// Creates a signal node holding `value` under `owner`; the value is moved in.
template <class T> NodeKey create_signal(T value, ScopeKey owner, std::source_location created_at)
{
    CellRef cell = make_cell<T>(std::move(value));
    Borrow rt;
    NodeKey key = rt->insert_node(NodeKind::Signal, owner, created_at);
    rt->m_nodes.at(key.index).value = std::move(cell);
    return key;
}

// The same under the current scope, in one runtime step.
template <class T> NodeKey create_signal_here(T value)
{
    CellRef cell = make_cell<T>(std::move(value));
    Borrow rt;
    return rt->insert_signal(std::move(cell));
}

// The typed write: runs `op` on the stored value while the runtime and the value's cell are held
// (op must not use the runtime) and, when it reports a change, stamps, marks and returns the
// flush scheduler the writer must call. `lenient` is the posted form: a write during a read or to
// a disposed signal is dropped silently.
template <class T, class Op>
FlushScheduler write_signal(NodeKey key, Op&& op, const std::source_location& at, bool lenient = false)
{
    Borrow rt;
    ReactiveNode* node = rt->node(key);
    if (!node) [[unlikely]] {
        if (!lenient)
            rt->record_dead_write(at);
        return nullptr;
    }
    ValueCell* cell = node->value.get();
    if (!cell)
        return nullptr;
    if (cell->is_borrowed()) [[unlikely]] {
        if (lenient)
            return nullptr;
        panic_write_during_read();
    }
    T* stored = cell_value<T>(cell);
    if (!stored)
        return nullptr;
    cell->borrow_exclusive();
    bool changed;
    try {
        changed = op(*stored);
    } catch (...) {
        cell->release_exclusive();
        throw;
    }
    cell->release_exclusive();
    if (!changed)
        return nullptr;
    return rt->note_change(*node); // op cannot use the runtime, so `node` is still valid
}

inline void call_scheduler(const FlushScheduler& scheduler)
{
    if (scheduler) [[unlikely]]
        (*scheduler)();
}

// A handle to a signal: a key and the creation site. Copies name the same signal; the handle owns
// nothing, the signal lives until its owner scope is disposed.
template <class T> class Signal {
public:
    Signal() = default;
    Signal(NodeKey key, std::source_location created_at)
        : m_key(key)
        , m_created_at(created_at)
    {
    }

    // A new signal under the current scope.
    static Signal create(T value, std::source_location created_at = std::source_location::current())
    {
        return Signal(create_signal_here<T>(std::move(value)), created_at);
    }

    // A new signal owned by `owner` (listed nowhere when that scope is not live).
    static Signal create_in(
        T value, ScopeKey owner, std::source_location created_at = std::source_location::current())
    {
        return Signal(create_signal<T>(std::move(value), owner, created_at), created_at);
    }

    NodeKey key() const { return m_key; }
    const std::source_location& created_at() const { return m_created_at; }

    // A copy of the value, recorded as a dependency of the running effect or memo. Panics when the
    // signal is disposed. Always inline: it is the read every computation makes.
    [[gnu::always_inline]] T get() const
    {
        if (std::optional<T> value = try_get())
            return std::move(*value);
        panic_disposed_signal(m_created_at);
    }

    // As get(), but none for a disposed signal.
    [[gnu::always_inline]] std::optional<T> try_get() const
    {
        Borrow rt;
        ReactiveNode* node = rt->read_node(m_key);
        if (!node) [[unlikely]]
            return std::nullopt;
        T* value = cell_value<T>(node->value.get());
        if (!value) [[unlikely]]
            return std::nullopt;
        return *value;
    }

    // Reads without recording a dependency.
    T get_untracked() const
    {
        return untrack([&] { return get(); });
    }
    std::optional<T> try_get_untracked() const
    {
        return untrack([&] { return try_get(); });
    }

    template <class F> decltype(auto) with_untracked(F&& f) const
    {
        return untrack([&]() -> decltype(auto) { return with(std::forward<F>(f)); });
    }
    template <class F> auto try_with_untracked(F&& f) const
    {
        return untrack([&] { return try_with(std::forward<F>(f)); });
    }

    // Lends the value to `f` (tracked); writing this signal inside `f` panics.
    template <class F> decltype(auto) with(F&& f) const
    {
        CellRef cell = track_value(m_key);
        T* value = cell_value<T>(cell.get());
        if (!value)
            panic_disposed_signal(m_created_at);
        return lend(cell, *value, std::forward<F>(f));
    }

    // As with(), but without calling f for a disposed signal: an optional result, or for an f
    // without result whether it ran.
    template <class F> auto try_with(F&& f) const
    {
        using R = std::invoke_result_t<F, const T&>;
        CellRef cell = track_value(m_key);
        T* value = cell_value<T>(cell.get());
        if constexpr (std::is_void_v<R>) {
            if (!value)
                return false;
            lend(cell, *value, std::forward<F>(f));
            return true;
        } else {
            if (!value)
                return std::optional<R>();
            return std::optional<R>(lend(cell, *value, std::forward<F>(f)));
        }
    }

    // Stores `value`; always a change, even when equal. A write to a disposed signal is dropped
    // and its call site recorded.
    void set(T value, std::source_location at = std::source_location::current()) const
    {
        call_scheduler(write_signal<T>(
            m_key,
            [&](T& stored) {
                using std::swap;
                swap(stored, value);
                return true;
            },
            at));
        // the old value, now in `value`, is released here with the runtime given back
    }

    // Changes the value in place through `f(T&)`; always a change.
    template <class F> void update(F&& f, std::source_location at = std::source_location::current()) const
    {
        call_scheduler(write_signal<T>(
            m_key,
            [&](T& stored) {
                f(stored);
                return true;
            },
            at));
    }

    // As update(), and returns what `f` returns; when the write did not run (disposed signal) the
    // result is `fallback`.
    template <class R, class F>
    R update_return(R fallback, F&& f, std::source_location at = std::source_location::current()) const
    {
        R result = std::move(fallback);
        call_scheduler(write_signal<T>(
            m_key,
            [&](T& stored) {
                result = f(stored);
                return true;
            },
            at));
        return result;
    }

    // Stores `value` only when it differs from the stored one (operator==: NaN always differs,
    // 0.0 equals -0.0); an equal value changes nothing and schedules nothing. Returns whether it
    // stored.
    bool set_if_changed(T value, std::source_location at = std::source_location::current()) const
    {
        bool changed = false;
        call_scheduler(write_signal<T>(
            m_key,
            [&](T& stored) {
                if (stored == value)
                    return false;
                using std::swap;
                swap(stored, value);
                changed = true;
                return true;
            },
            at));
        return changed;
    }

    // The write a posted job performs: a disposed signal, or one being read, drops the value.
    void set_posted(T value) const
    {
        call_scheduler(write_signal<T>(
            m_key,
            [&](T& stored) {
                using std::swap;
                swap(stored, value);
                return true;
            },
            m_created_at, true));
    }

    friend bool operator==(const Signal& a, const Signal& b) { return a.m_key == b.m_key; }

private:
    template <class F> static decltype(auto) lend(CellRef& cell, const T& value, F&& f)
    {
        struct Shared {
            ValueCell* cell;
            explicit Shared(ValueCell* c)
                : cell(c)
            {
                cell->borrow_shared();
            }
            ~Shared() { cell->release_shared(); }
        } borrow(cell.get());
        return std::forward<F>(f)(value);
    }

    NodeKey m_key;
    std::source_location m_created_at;
};

}
