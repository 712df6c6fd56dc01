#pragma once

#include <coroutine>
#include <optional>
#include <utility>

#include <zub/reactive/reply_slot.hpp>

namespace zub {

// The handle of a reply awaited once, by co_await or by polling. When the producer goes away
// without answering, the awaiting side gets `Dropped::value()`, an error of the reply's own
// result type, so it always learns how the operation ended.
template <class Value, class Dropped> class PendingReply {
public:
    using Output = Value;

    explicit PendingReply(ReplyReceiver<Output> receiver)
        : m_receiver(std::move(receiver))
    {
    }

    std::optional<Output> poll(const Waker& waker) { return translate(m_receiver.poll(waker)); }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) { return m_receiver.await_suspend(handle); }
    Output await_resume() { return *translate(m_receiver.await_resume()); }

private:
    static std::optional<Output> translate(std::optional<typename ReplyReceiver<Output>::Output> polled)
    {
        if (!polled)
            return std::nullopt;
        if (polled->is_err())
            return Dropped::value();
        return std::move(*polled).value();
    }

    ReplyReceiver<Output> m_receiver;
};

}
