#include <zub/core/runtime/delays.hpp>

#include <zub/reactive/host.hpp>

namespace zub::core {

bool DelayFuture::poll(const Waker& waker)
{
    if (m_shared->fired.load(std::memory_order_acquire))
        return true;
    {
        std::lock_guard guard(m_shared->lock);
        Waker previous = std::exchange(m_shared->waker, waker);
    }
    if (!m_scheduled) {
        m_scheduled = true;
        zub::reactive::post_delayed(m_delay_ms, [shared = m_shared] { fire_delay(*shared); });
    }
    return false;
}

void fire_delay(DelayShared& shared)
{
    shared.fired.store(true, std::memory_order_release);
    Waker waker;
    {
        std::lock_guard guard(shared.lock);
        waker = std::exchange(shared.waker, Waker());
    }
    waker.wake(); // outside the lock: the wake posts a poll, which may take the lock again
}

}
