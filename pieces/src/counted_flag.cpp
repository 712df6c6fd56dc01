#include <zub/pieces/counted_flag.hpp>

namespace zub::pieces {

CountedFlag::CountedFlag(zub::core::NodeId node, std::function<void(zub::core::NodeId, uint8_t)> send)
    : m_state(std::make_shared<State>(State { node, std::move(send) }))
{
}

void CountedFlag::take() const
{
    if (m_state->count++ == 0)
        m_state->send(m_state->node, 1);
}

void CountedFlag::release() const
{
    if (m_state->count == 0)
        return;
    if (--m_state->count == 0)
        m_state->send(m_state->node, 0);
}

}
