#pragma once

#include <concepts>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include <zub/reactive/runtime.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::reactive {

[[noreturn]] void panic_disposed_memo(const std::source_location& created_at);
[[noreturn]] void panic_memo_type_mismatch();
[[noreturn]] void panic_memo_cycle(const std::source_location& created_at);

// Brings a memo that is not clean up to date for a read and returns its record; panics when the
// memo is disposed or has no value.
ReactiveNode& memo_for_read(Borrow& rt, NodeKey key, const std::source_location& created_at);

// The equality test of a memo value type: true only when both cells hold T and T's own
// equality holds.
template <class T> bool memo_values_equal(ValueCell& old_value, ValueCell& new_value)
{
    T* a = cell_value<T>(&old_value);
    T* b = cell_value<T>(&new_value);
    return a && b && *a == *b;
}

// The equality of a memo created with its own comparison function: a value of another type on
// either side is a change.
template <class T, bool (*Compare)(const T&, const T&)>
bool memo_values_compared(ValueCell& old_value, ValueCell& new_value)
{
    T* a = cell_value<T>(&old_value);
    T* b = cell_value<T>(&new_value);
    return a && b && Compare(*a, *b);
}

// A memo's computation typed by its value: recomputes into a cell, reusing a cell nobody reads
// any more when the value type needs no clean-up.
template <class T, class F> class MemoComputation final : public Computation {
public:
    explicit MemoComputation(F f)
        : m_f(std::move(f))
    {
        reuses_cells = REUSES;
        // The spare cell holds a value without clean-up whenever it is set.
        m_plain = std::is_trivially_destructible_v<F>;
    }
    CellRef compute() override
    {
        if constexpr (REUSES) {
            if (spare) {
                T value = m_f();
                static_cast<TypedCell<T>*>(spare.get())->value = value;
                return std::move(spare);
            }
        }
        return make_cell<T>(m_f());
    }

    bool compute_into(ValueCell& own, CellRef& fallback) override
    {
        if constexpr (REUSES) {
            T value = m_f();
            // Only the memo and the caller hold `own` (nothing reads a memo while it computes).
            if (own.strong_count() == 2 && !own.is_borrowed() && own.type() == type_of<T>()) [[likely]] {
                T& current = static_cast<TypedCell<T>*>(&own)->value;
                if constexpr (std::equality_comparable<T>) {
                    if (equals == &memo_values_equal<T>) {
                        if (current == value)
                            return false;
                        current = value;
                        return true;
                    }
                }
                if (equals) {
                    // The memo's own comparison takes cells: the new value goes into the spare.
                    if (!spare)
                        spare = make_cell<T>(value);
                    else
                        static_cast<TypedCell<T>*>(spare.get())->value = value;
                    if (equals(own, *spare))
                        return false;
                }
                current = value;
                return true;
            }
            if (spare) {
                static_cast<TypedCell<T>*>(spare.get())->value = value;
                fallback = std::move(spare);
            } else {
                fallback = make_cell<T>(value);
            }
            return false;
        } else {
            (void)own;
            fallback = compute();
            return false;
        }
    }

private:
    static constexpr bool REUSES
        = std::is_trivially_destructible_v<T> && std::is_trivially_copy_assignable_v<T>;
    F m_f;
};

// Installs a memo's computation and equality on a freshly inserted memo node and leaves it dirty,
// so that its first read computes it.
void install_memo(NodeKey key, Rc<Computation> compute, EqualsFn equals, std::source_location created_at);
// A memo node under the current scope with its computation and equality installed, dirty: the
// insertion and install_memo in one runtime step.
NodeKey create_memo(Rc<Computation> compute, EqualsFn equals, std::source_location created_at);

// A handle to a memo: a cached value derived from other nodes, computed lazily when read and
// recomputed only when a source really changed. An equal result (operator==, when T has one)
// is not a change, so nothing below re-runs because of it.
template <class T> class Memo {
public:
    Memo() = default;
    Memo(NodeKey key, std::source_location created_at)
        : m_key(key)
        , m_created_at(created_at)
    {
    }

    // A new memo under the current scope; `compute` is not called until the first read.
    template <class F>
    static Memo create(F compute, std::source_location created_at = std::source_location::current())
    {
        EqualsFn equals = nullptr;
        if constexpr (std::equality_comparable<T>)
            equals = &memo_values_equal<T>;
        return create_with(std::move(compute), equals, created_at);
    }

    // As create(), with the memo's own comparison function (true: equal, so not a change).
    template <bool (*Compare)(const T&, const T&), class F>
    static Memo create_compared(F compute, std::source_location created_at = std::source_location::current())
    {
        return create_with(std::move(compute), &memo_values_compared<T, Compare>, created_at);
    }

    // As create(), with an explicit equality test (null: every result is a change).
    template <class F>
    static Memo create_with(
        F compute, EqualsFn equals, std::source_location created_at = std::source_location::current())
    {
        return Memo(create_memo(Rc<Computation>::adopt(new MemoComputation<T, F>(std::move(compute))), equals,
                        created_at),
            created_at);
    }

    NodeKey key() const { return m_key; }
    const std::source_location& created_at() const { return m_created_at; }

    // The current value (computed first when needed), recorded as a dependency. Panics when the
    // memo is disposed. Always inline, as a signal's read: chains of memos make it per link.
    [[gnu::always_inline]] T get() const
    {
        Borrow rt;
        ReactiveNode* node = rt->node(m_key);
        if (!node || node->state != NodeState::Clean || !node->value) [[unlikely]]
            node = &memo_for_read(rt, m_key, m_created_at);
        rt->track_found(m_key, *node);
        T* value = cell_value<T>(node->value.get());
        if (!value) [[unlikely]]
            panic_memo_type_mismatch();
        return *value;
    }

    // As get(), but none for a disposed memo.
    std::optional<T> try_get() const
    {
        refresh_memo(m_key);
        Borrow rt;
        ReactiveNode* node = rt->read_node(m_key);
        if (!node)
            return std::nullopt;
        T* value = cell_value<T>(node->value.get());
        if (!value)
            return std::nullopt;
        return *value;
    }

    T get_untracked() const
    {
        return untrack([&] { return get(); });
    }

    // Lends the current value to `f`; the memo's cell stays readable for f even when the memo is
    // recomputed meanwhile.
    template <class F> decltype(auto) with(F&& f) const
    {
        CellRef cell;
        {
            Borrow rt;
            ReactiveNode* node = rt->node(m_key);
            if (!node || node->state != NodeState::Clean || !node->value) [[unlikely]]
                node = &memo_for_read(rt, m_key, m_created_at);
            rt->track_found(m_key, *node);
            cell = CellRef::share(node->value.get());
        }
        T* value = cell_value<T>(cell.get());
        if (!value)
            panic_memo_type_mismatch();
        struct Shared {
            ValueCell* cell;
            ~Shared() { cell->release_shared(); }
        } borrow { (cell->borrow_shared(), cell.get()) };
        return std::forward<F>(f)(static_cast<const T&>(*value));
    }

    friend bool operator==(const Memo& a, const Memo& b) { return a.m_key == b.m_key; }

private:
    NodeKey m_key;
    std::source_location m_created_at;
};

}
