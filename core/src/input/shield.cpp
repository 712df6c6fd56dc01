#include <zub/core/input/shield.hpp>

#include <algorithm>
#include <optional>
#include <vector>

#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>

namespace zub::core {

namespace {

    struct ShieldEntry {
        uint64_t id;
        bool active;
    };

    struct ShieldState {
        std::vector<ShieldEntry> shields;
        std::vector<uint64_t> back_blocks;
        std::optional<reactive::Trigger> back_block_trigger;
        std::optional<reactive::Signal<uint64_t>> shield_revision;
        uint64_t next_id { 1 };
    };

    ShieldState& state()
    {
        thread_local ShieldState shield_state;
        return shield_state;
    }

    // The trigger lives in the runtime's root scope, so that no piece's disposal takes it along.
    const reactive::Trigger& back_block_trigger()
    {
        ShieldState& s = state();
        if (!s.back_block_trigger) {
            struct RestoreOwner {
                reactive::ScopeKey saved = reactive::current_scope();
                ~RestoreOwner() { reactive::restore_owner(saved); }
            } restore;
            reactive::restore_owner(reactive::root_scope());
            s.back_block_trigger = reactive::Trigger::create();
        }
        return *s.back_block_trigger;
    }

    // Increased whenever a shield is added or removed; created on first use in the root scope.
    reactive::Signal<uint64_t> shield_revision()
    {
        ShieldState& s = state();
        if (!s.shield_revision)
            s.shield_revision = reactive::Signal<uint64_t>::create_in(0, reactive::root_scope());
        return *s.shield_revision;
    }

    void bump_shield_revision()
    {
        if (state().shield_revision)
            state().shield_revision->update([](uint64_t& value) { ++value; });
    }

}

uint64_t shield_register(bool active)
{
    ShieldState& s = state();
    uint64_t id = s.next_id++;
    s.shields.push_back({ id, active });
    bump_shield_revision();
    shield_sync();
    return id;
}

void shield_update(uint64_t id, bool active)
{
    auto& shields = state().shields;
    auto found
        = std::find_if(shields.begin(), shields.end(), [&](const ShieldEntry& e) { return e.id == id; });
    if (found == shields.end() || found->active == active)
        return;
    found->active = active;
    shield_sync();
}

void shield_unregister(uint64_t id)
{
    std::erase_if(state().shields, [&](const ShieldEntry& e) { return e.id == id; });
    bump_shield_revision();
    shield_sync();
}

void shield_sync()
{
    bool active = shields_active();
    if (!core_state_alive())
        return;
    TreeSlot& slot = core_state().tree_slot;
    if (!slot.tree && slot.borrow == 0)
        return;
    // A tree in use (or a borrowed slot without a tree) is the accessor's borrow failure.
    with_tree([&](NativeTree& tree) { tree.set_shielded(active); });
}

bool shield_active()
{
    shield_revision().get();
    return !state().shields.empty();
}

bool shields_active()
{
    const auto& shields = state().shields;
    return std::any_of(shields.begin(), shields.end(), [](const ShieldEntry& e) { return e.active; });
}

uint64_t back_block_register()
{
    ShieldState& s = state();
    uint64_t id = s.next_id++;
    s.back_blocks.push_back(id);
    back_block_trigger().notify();
    return id;
}

void back_block_unregister(uint64_t id)
{
    std::erase(state().back_blocks, id);
    back_block_trigger().notify();
}

bool back_blocked()
{
    back_block_trigger().track();
    return !state().back_blocks.empty();
}

}
