#include <zub/core/environment/status.hpp>

#include <algorithm>
#include <vector>

#include <zub/core/tree/tree_access.hpp>

namespace zub::core {

namespace {

    struct StatusState {
        StatusKeepAlive policy { StatusKeepAlive::Automatic };
        std::vector<uint64_t> entries;
        uint64_t next_id { 1 };
        // 0 released, 1 held, 2 nothing sent yet.
        uint8_t last_sent_hold { 2 };
    };

    StatusState& status_state()
    {
        thread_local StatusState state;
        return state;
    }

}

StatusKeepAlive status_keep_alive() { return status_state().policy; }
void set_status_keep_alive(StatusKeepAlive policy) { status_state().policy = policy; }

uint64_t add_status_entry()
{
    StatusState& state = status_state();
    uint64_t id = state.next_id++;
    state.entries.push_back(id);
    return id;
}

void remove_status_entry(uint64_t id) { std::erase(status_state().entries, id); }

uint64_t status_entry_count() { return status_state().entries.size(); }

void sync_status_hold()
{
    StatusState& state = status_state();
    state.last_sent_hold = 2;
    if (!keeps_running())
        return;
    state.last_sent_hold = 1;
    try_with_tree([](NativeTree& tree) {
        tree.hold_application(true);
        return true;
    });
}

bool keeps_running()
{
    const StatusState& state = status_state();
    return state.policy == StatusKeepAlive::Always
        || (state.policy == StatusKeepAlive::Automatic && !state.entries.empty());
}

}
