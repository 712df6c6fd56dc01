#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <zub/core/tree/node_id.hpp>

// A flag of one node that several holders keep at once (the navigation code's stacks, for one):
// it is on while at least one holder has taken it.
namespace zub::pieces {

class CountedFlag {
public:
    // `send` makes the node's flag update (1 on, 0 off) and pumps; it is called only when the
    // count moves between zero and non-zero.
    CountedFlag(zub::core::NodeId node, std::function<void(zub::core::NodeId, uint8_t)> send);

    // Copies share the count.
    void take() const;
    // Never below zero: a release with nothing taken changes nothing and sends nothing.
    void release() const;
    uint64_t count() const { return m_state->count; }

private:
    struct State {
        zub::core::NodeId node;
        std::function<void(zub::core::NodeId, uint8_t)> send;
        uint64_t count { 0 };
    };
    std::shared_ptr<State> m_state;
};

}
