#include <zub/core/windows/status_bar.hpp>

#include <algorithm>
#include <vector>

namespace zub::core {

namespace {

    struct Request {
        uint64_t token;
        uint8_t value;
    };

    struct StatusBarState {
        std::vector<Request> requests;
        uint64_t next_token { 1 };
        uint8_t applied { 0 };
        uint64_t changes { 0 };
    };

    StatusBarState& state()
    {
        thread_local StatusBarState status_bar;
        return status_bar;
    }

    void reapply()
    {
        StatusBarState& s = state();
        auto first = std::find_if(
            s.requests.begin(), s.requests.end(), [](const Request& r) { return r.value != 0; });
        uint8_t effective = first == s.requests.end() ? 0 : first->value;
        if (effective == s.applied)
            return;
        s.applied = effective;
        ++s.changes;
    }

}

uint64_t request_status_bar(uint8_t value)
{
    StatusBarState& s = state();
    uint64_t token = s.next_token++;
    s.requests.push_back({ token, value });
    reapply();
    return token;
}

void update_status_bar_request(uint64_t token, uint8_t value)
{
    StatusBarState& s = state();
    auto found = std::find_if(
        s.requests.begin(), s.requests.end(), [&](const Request& r) { return r.token == token; });
    if (found == s.requests.end() || found->value == value)
        return;
    found->value = value;
    reapply();
}

void release_status_bar_request(uint64_t token)
{
    StatusBarState& s = state();
    std::erase_if(s.requests, [&](const Request& r) { return r.token == token; });
    reapply();
}

uint8_t status_bar_state() { return state().applied; }

uint64_t status_bar_changes() { return state().changes; }

}
