#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>

// The tree accessor protocol. Nothing outside the tree holds the installed tree: every operation
// borrows it exclusively for one or a few NativeTree calls, releases it, and then runs the tail —
// the event pump when events arrived meanwhile, and the deferred jobs always.
namespace zub::core {

namespace detail {
    // Releases the tree slot's borrow, also while a panic unwinds through the body.
    struct TreeBorrow {
        TreeSlot& slot;
        ~TreeBorrow() { slot.borrow = 0; }
    };
    [[noreturn]] void panic_tree_borrowed();
    [[noreturn]] void panic_no_tree();
}

// Borrow, call, release — without the tail. The caller runs finish_tree_call() right after.
template <class F> decltype(auto) with_tree_inner(F&& body)
{
    TreeSlot& slot = core_state().tree_slot;
    if (slot.borrow != 0)
        detail::panic_tree_borrowed();
    slot.borrow = -1;
    detail::TreeBorrow release { slot };
    if (!slot.tree)
        detail::panic_no_tree();
    return std::forward<F>(body)(*slot.tree);
}

// The tail: pump when the dirty flag was set, then run the deferred jobs.
void finish_tree_call();

// The complete accessor: borrow, call, release, tail.
template <class F> decltype(auto) with_tree(F&& body)
{
    using R = std::invoke_result_t<F, NativeTree&>;
    if constexpr (std::is_void_v<R>) {
        with_tree_inner(std::forward<F>(body));
        finish_tree_call();
    } else {
        R result = with_tree_inner(std::forward<F>(body));
        finish_tree_call();
        return result;
    }
}

// One NativeTree operation under the complete accessor protocol, its arguments evaluated before the
// borrow: with_tree_call(&NativeTree::remove_node, node).
template <class Op, class... Args> decltype(auto) with_tree_call(Op operation, Args&&... args)
{
    return with_tree(
        [&](NativeTree& tree) -> decltype(auto) { return (tree.*operation)(std::forward<Args>(args)...); });
}

// For callers that may run while the tree is borrowed or before one is installed: answers none
// (no call, no tail) in both cases; the tail runs only when the body answered.
template <class F> auto try_with_tree(F&& body) -> std::optional<std::invoke_result_t<F, NativeTree&>>
{
    using R = std::invoke_result_t<F, NativeTree&>;
    if (!core_state_alive())
        return std::nullopt;
    TreeSlot& slot = core_state().tree_slot;
    if (slot.borrow != 0 || !slot.tree)
        return std::nullopt;
    std::optional<R> result;
    {
        slot.borrow = -1;
        detail::TreeBorrow release { slot };
        result.emplace(std::forward<F>(body)(*slot.tree));
    }
    finish_tree_call();
    return result;
}

}
