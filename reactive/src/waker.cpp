#include <zub/reactive/waker.hpp>

namespace zub {

namespace {
    const Waker g_empty_waker;
    thread_local const Waker* t_current_waker = nullptr;
}

const Waker& current_waker() { return t_current_waker ? *t_current_waker : g_empty_waker; }

PollScope::PollScope(const Waker& waker)
    : m_saved(t_current_waker)
{
    t_current_waker = &waker;
}

PollScope::~PollScope() { t_current_waker = m_saved; }

}
