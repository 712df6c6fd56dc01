#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/reply_slot.hpp>

namespace zub::detail {

void wake_quietly(const Waker& waker) noexcept
{
    try {
        waker.wake();
    } catch (...) {
        log::warn("zub_reactive", "zub-reactive: waking a task from a dropped reply failed: {}",
            panic_message(std::current_exception()));
    }
}

void panic_resumed_before_reply()
{
    panic("zub-reactive: a task awaiting a reply was resumed before the reply arrived");
}

void panic_awaited_outside_poll()
{
    panic("zub-reactive: a reply was awaited outside a task poll (no waker to wake)");
}

}
