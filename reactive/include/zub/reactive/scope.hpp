#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <zub/reactive/runtime.hpp>

namespace zub::reactive {

// The scope that new nodes and child scopes go under.
ScopeKey current_scope();
// The thread's root scope.
ScopeKey root_scope();
// Puts a saved key back as the current scope, unchecked (the guard of a scoped call).
void restore_owner(ScopeKey saved);

// Scopes own nodes and child scopes and are disposed as a unit. The handle is the ScopeKey itself.
class Scope {
public:
    // A child of the current scope.
    static ScopeKey new_child();
    // A child of `parent`; attached to nothing (never disposed by an ancestor) when the parent is
    // not live.
    static ScopeKey new_child_of(ScopeKey parent);
    // A new root scope attached to nothing.
    static ScopeKey new_root();
    static bool is_alive(ScopeKey key);

    // Disposes the children (depth first, in order), removes the scope's nodes, then runs the
    // nodes' cleanups and finally the scope's own cleanups. A stale key does nothing.
    static void dispose(ScopeKey key);

    // Registers `cleanup` to run once when the scope is disposed; on a stale scope it is released
    // without running.
    static void on_cleanup(ScopeKey key, std::function<void()> cleanup);

    // Stores `value` on the scope for everything built inside it, replacing a value of the same
    // type there. On a stale scope the value is released at once.
    template <class T> static void provide(ScopeKey key, T value)
    {
        Borrow rt;
        ScopeRecord* scope = rt->scope(key);
        if (!scope)
            return; // `value` is released after the runtime is given back
        for (CellRef& cell : scope->values) {
            if (cell->type() == type_of<T>()) {
                rt->retire(std::exchange(cell, make_cell<T>(std::move(value))));
                return;
            }
        }
        scope->values.push_back(make_cell<T>(std::move(value)));
    }

    // A copy of the nearest value of type T from `key` up to its root; none when no scope on the
    // way holds one or the walk meets a stale key. Records no dependency.
    template <class T> static std::optional<T> lookup(ScopeKey key)
    {
        Borrow rt;
        while (ScopeRecord* scope = rt->scope(key)) {
            for (CellRef& cell : scope->values)
                if (T* value = cell_value<T>(cell.get()))
                    return *value;
            key = scope->parent;
        }
        return std::nullopt;
    }
};

// Runs `step` once with `scope` current (live or not: nodes made under a dead scope are owned by
// nothing) and puts the previous current scope back afterwards, also when the step fails.
// Touches no observer, batches nothing.
template <class F> decltype(auto) with_scope(ScopeKey scope, F&& step)
{
    OwnerGuard guard(scope);
    return std::forward<F>(step)();
}

// The application-wide state of type T: looked up on the root scope, or made once by `make`
// run with the root scope current (so that what it creates outlives every page) and provided
// there.
template <class T, class Make> T root_state(Make&& make)
{
    ScopeKey root = root_scope();
    if (std::optional<T> found = Scope::lookup<T>(root))
        return std::move(*found);
    T made = with_scope(root, std::forward<Make>(make));
    Scope::provide(root, made);
    return made;
}

// Attaches `cleanup` to the running effect or memo: it runs once, before that node's next run or
// at its disposal. Outside a computation, or in an untracked section, it is released unrun and
// the answer is false.
bool on_cleanup(std::function<void()> cleanup);

}
