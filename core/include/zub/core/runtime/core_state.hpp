#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/motion/animation.hpp>
#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/job.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/node_id.hpp>

namespace zub::core {

// Sees every posted event before it is queued (the automation recorder installs one).
class EventInterceptor {
public:
    virtual ~EventInterceptor() = default;
    virtual void observe(uint64_t node_key, const NativeEvent& event) = 0;
};

// The slot of the installed tree. Its borrow counter is the thread's "a tree operation is running"
// indicator: 0 free, -1 while an accessor holds the tree.
struct TreeSlot {
    int64_t borrow { 0 };
    std::unique_ptr<NativeTree> tree;
};

// The core's per-thread context. Each module's registry joins this record as the module is built.
struct CoreState {
    BorrowCell<std::vector<Job>> deferred_jobs;
    TreeSlot tree_slot;
    BorrowCell<std::deque<QueuedEvent>> event_queue;
    BorrowCell<std::shared_ptr<EventInterceptor>> event_interceptor;
    uint64_t pump_pass_count { 0 };
    std::optional<NodeId> focused_node;
    NodeId current_window { 0, 0 };
    bool dirty { false };
    bool pumping { false };
    // The animation transaction the motion layer's runner installs for the length of a closure.
    Animation current_animation;
    NavRegistry navigation;
};

// The calling thread's core state, created on first use. Panics once the thread has started
// destroying its thread-local values.
CoreState& core_state();
// Whether the thread's core state exists and is not being destroyed.
bool core_state_alive();
// Whether the thread has started destroying its core state (thread exit).
bool core_state_destroyed();

// Whether a tree is installed (or being operated on); false once the core state is gone.
bool tree_installed();
// Puts the tree into the thread's slot, dropping the one installed before, and empties the
// navigation registrations (reset_navigation). Panics when the tree is borrowed.
void install_tree(std::unique_ptr<NativeTree> tree);

std::optional<NodeId> focused_node();
uint64_t pump_pass_count();
// Sets the dirty flag, so that the tree operation in progress pumps when it ends.
void mark_dirty();
// Runs `build` with `window` as the current window, restoring the previous one afterwards (also
// when `build` panics).
void with_current_window(NodeId window, const std::function<void()>& build);
NodeId current_window();

// The animation transaction in effect on this thread (curve NONE when there is none).
Animation current_animation();

}
