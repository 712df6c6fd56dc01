#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {
    enum : uint8_t { Unset = 0, Alive = 1, Creating = 2, Destroyed = 3 };
    // Trivially destructible, so it stays readable while the other thread values are destroyed.
    thread_local uint8_t t_state = Unset;

    struct Holder {
        CoreState* state { nullptr };
        ~Holder()
        {
            t_state = Destroyed;
            delete state;
        }
    };
    thread_local Holder t_holder;

    [[noreturn]] void panic_destroyed()
    {
        zub::panic("cannot access a Thread Local Storage value during or after destruction");
    }
}

CoreState& core_state()
{
    if (t_state == Alive) [[likely]]
        return *t_holder.state;
    if (t_state == Destroyed)
        panic_destroyed();
    if (t_state == Creating)
        zub::panic("zub: re-entrant initialisation of the core state");
    t_state = Creating;
    try {
        t_holder.state = new CoreState();
    } catch (...) {
        t_state = Unset;
        throw;
    }
    t_state = Alive;
    return *t_holder.state;
}

bool core_state_alive() { return t_state == Alive; }

bool core_state_destroyed() { return t_state == Destroyed; }

bool tree_installed()
{
    if (t_state != Alive)
        return false;
    const TreeSlot& slot = t_holder.state->tree_slot;
    return slot.borrow != 0 || slot.tree != nullptr;
}

void install_tree(std::unique_ptr<NativeTree> tree)
{
    TreeSlot& slot = core_state().tree_slot;
    if (slot.borrow != 0)
        detail::panic_tree_borrowed();
    slot.borrow = -1;
    detail::TreeBorrow release { slot };
    slot.tree.reset();
    slot.tree = std::move(tree);
    slot.borrow = 0;
    connect_event_routes();
    // Registrations of the previous tree's pieces do not carry over.
    reset_navigation();
}

std::optional<NodeId> focused_node() { return core_state().focused_node; }

uint64_t pump_pass_count() { return core_state().pump_pass_count; }

void mark_dirty() { core_state().dirty = true; }

void with_current_window(NodeId window, const std::function<void()>& build)
{
    CoreState& state = core_state();
    struct Restore {
        CoreState& state;
        NodeId saved;
        ~Restore() { state.current_window = saved; }
    } restore { state, state.current_window };
    state.current_window = window;
    build();
}

NodeId current_window() { return core_state().current_window; }

Animation current_animation() { return core_state().current_animation; }

namespace detail {
    void panic_tree_borrowed()
    {
        zub::panic("already borrowed: the tree is in use by a tree operation further up the stack");
    }
    void panic_no_tree() { zub::panic("zub: no tree installed on this thread"); }
}

}
