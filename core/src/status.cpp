#include <zub/core/status.hpp>

#include <algorithm>
#include <vector>

namespace zub::core {

namespace {

    struct StatusState {
        StatusKeepAlive policy { StatusKeepAlive::Automatic };
        std::vector<uint64_t> entries;
        uint64_t next_id { 1 };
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

bool keeps_running()
{
    const StatusState& state = status_state();
    return state.policy == StatusKeepAlive::Always
        || (state.policy == StatusKeepAlive::Automatic && !state.entries.empty());
}

}
