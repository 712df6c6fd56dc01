#include "exchange.hpp"
#include "parker.hpp"

#include <zub/http/client.hpp>

#include <algorithm>

namespace zub::http {

namespace {

    constexpr uint64_t COLLECT_RESERVE_LIMIT = 16777216;

    // Collects a complete response and hands it (or the error) to `deliver` once.
    class Collector final : public BodyObserver {
    public:
        Collector(event::Head head, MoveFunction<void(FetchOutcome)> deliver)
            : m_head(std::move(head))
            , m_deliver(std::move(deliver))
        {
            if (m_head.content_length)
                m_body.reserve(static_cast<size_t>(std::min(*m_head.content_length, COLLECT_RESERVE_LIMIT)));
        }

        void chunk(Bytes bytes) override { m_body.append(bytes); }

        void end(std::optional<TransferMetrics> metrics) override
        {
            HttpResponse response { m_head.status, std::move(m_head.headers), std::move(m_head.url),
                std::move(m_body) };
            deliver(FetchResult { std::move(response), std::move(metrics) });
        }

        void failed(HttpError error) override { deliver(Err { std::move(error) }); }

    private:
        void deliver(FetchOutcome outcome)
        {
            if (m_deliver)
                std::exchange(m_deliver, {})(std::move(outcome));
        }

        event::Head m_head;
        Bytes m_body;
        MoveFunction<void(FetchOutcome)> m_deliver;
    };

    // Starts an exchange whose head installs a collector delivering to `deliver`.
    std::shared_ptr<Exchange> start_collecting(const std::shared_ptr<const ClientState>& state,
        HttpRequest request, MoveFunction<void(FetchOutcome)> deliver)
    {
        auto exchange = std::make_shared<Exchange>(derive_client(state, request), std::move(request));
        std::weak_ptr<Exchange> weak = exchange;
        exchange->set_head_observer(
            [weak, deliver = std::move(deliver)](Result<event::Head, HttpError> head) mutable {
                if (!head) {
                    deliver(Err { std::move(head).error() });
                    return;
                }
                if (auto alive = weak.lock())
                    alive->set_body_observer(
                        std::make_unique<Collector>(std::move(head).value(), std::move(deliver)));
            });
        exchange->start();
        return exchange;
    }

    // Calls a callback exactly once: with the outcome, or with Cancelled when dropped uncalled.
    class OnceCallback {
    public:
        explicit OnceCallback(std::function<void(FetchOutcome)> callback)
            : m_callback(std::move(callback))
        {
        }
        OnceCallback(OnceCallback&& other) noexcept
            : m_callback(std::exchange(other.m_callback, nullptr))
        {
        }
        OnceCallback& operator=(OnceCallback&&) = delete;
        ~OnceCallback()
        {
            if (m_callback)
                std::exchange(m_callback, nullptr)(Err { HttpError::cancelled() });
        }
        void operator()(FetchOutcome outcome)
        {
            if (m_callback)
                std::exchange(m_callback, nullptr)(std::move(outcome));
        }

    private:
        std::function<void(FetchOutcome)> m_callback;
    };

}

ResponseBody::ResponseBody(std::shared_ptr<Exchange> exchange)
    : m_exchange(std::move(exchange))
{
}

ResponseBody& ResponseBody::operator=(ResponseBody&& other) noexcept
{
    if (this != &other) {
        if (m_exchange)
            m_exchange->cancel();
        m_exchange = std::move(other.m_exchange);
    }
    return *this;
}

ResponseBody::~ResponseBody()
{
    if (m_exchange)
        m_exchange->cancel();
}

BodyEvent ResponseBody::next_event(const Waker& waker)
{
    if (!m_exchange)
        return BodyEvent::end();
    return m_exchange->next_event(waker);
}

BodyEvent ResponseBody::next_event_blocking()
{
    Parker parker;
    const Waker waker = parker.waker();
    for (;;) {
        BodyEvent event = next_event(waker);
        if (event.kind != BodyEvent::Kind::Pending)
            return event;
        parker.park();
    }
}

Task<BodyEvent> ResponseBody::next()
{
    for (;;) {
        BodyEvent event = next_event(polling_waker());
        if (event.kind != BodyEvent::Kind::Pending)
            co_return event;
        co_await Park {};
    }
}

std::optional<TransferMetrics> ResponseBody::metrics() const
{
    return m_exchange ? m_exchange->metrics() : std::nullopt;
}

ExchangeHandle::ExchangeHandle(std::shared_ptr<Exchange> exchange, ReplyReceiver<HeadResult> head)
    : m_exchange(std::move(exchange))
    , m_head(std::move(head))
{
}

ExchangeHandle::~ExchangeHandle()
{
    if (m_exchange && !m_head_taken)
        m_exchange->cancel();
}

std::optional<HeadResult> ExchangeHandle::poll_head(const Waker& waker)
{
    auto polled = m_head.poll(waker);
    if (!polled)
        return std::nullopt;
    m_head_taken = true;
    if (!*polled)
        return HeadResult(Err { HttpError::cancelled() });
    return std::move(*polled).value();
}

Task<HeadResult> ExchangeHandle::head()
{
    for (;;) {
        if (auto head = poll_head(polling_waker()))
            co_return std::move(*head);
        co_await Park {};
    }
}

HeadResult ExchangeHandle::head_blocking()
{
    Parker parker;
    const Waker waker = parker.waker();
    for (;;) {
        if (auto head = poll_head(waker))
            return std::move(*head);
        parker.park();
    }
}

void ExchangeHandle::cancel()
{
    if (m_exchange)
        m_exchange->cancel();
}

ResponseFuture::ResponseFuture(std::shared_ptr<Exchange> exchange, ReplyReceiver<FetchOutcome> result)
    : m_exchange(std::move(exchange))
    , m_result(std::move(result))
{
}

ResponseFuture::~ResponseFuture()
{
    if (m_exchange && !m_taken)
        m_exchange->cancel();
}

std::optional<FetchOutcome> ResponseFuture::poll(const Waker& waker)
{
    auto polled = m_result.poll(waker);
    if (!polled)
        return std::nullopt;
    m_taken = true;
    if (!*polled)
        return FetchOutcome(Err { HttpError::cancelled() });
    return std::move(*polled).value();
}

Task<FetchOutcome> ResponseFuture::result()
{
    for (;;) {
        if (auto outcome = poll(polling_waker()))
            co_return std::move(*outcome);
        co_await Park {};
    }
}

FetchOutcome ResponseFuture::result_blocking()
{
    Parker parker;
    const Waker waker = parker.waker();
    for (;;) {
        if (auto outcome = poll(waker))
            return std::move(*outcome);
        parker.park();
    }
}

void FetchHandle::cancel()
{
    if (m_exchange)
        m_exchange->cancel();
}

ExchangeHandle Client::send(HttpRequest request) const
{
    auto exchange = std::make_shared<Exchange>(derive_client(m_state, request), std::move(request));
    auto slot = ReplySlot<HeadResult>::create();
    std::weak_ptr<Exchange> weak = exchange;
    exchange->set_head_observer(
        [weak, sender = std::move(slot.sender)](Result<event::Head, HttpError> head) mutable {
            if (!head) {
                std::move(sender).complete(Err { std::move(head).error() });
                return;
            }
            auto alive = weak.lock();
            if (!alive)
                return;
            event::Head final_head = std::move(head).value();
            std::move(sender).complete(StreamedResponse { final_head.status, std::move(final_head.headers),
                std::move(final_head.url), final_head.content_length, ResponseBody(std::move(alive)) });
        });
    exchange->start();
    return ExchangeHandle(std::move(exchange), std::move(slot.receiver));
}

ResponseFuture Client::fetch(HttpRequest request) const
{
    auto slot = ReplySlot<FetchOutcome>::create();
    auto exchange = start_collecting(
        m_state, std::move(request), [sender = std::move(slot.sender)](FetchOutcome outcome) mutable {
            std::move(sender).complete(std::move(outcome));
        });
    return ResponseFuture(std::move(exchange), std::move(slot.receiver));
}

FetchHandle Client::fetch_with_callback(HttpRequest request, std::function<void(FetchOutcome)> callback) const
{
    return FetchHandle(start_collecting(m_state, std::move(request),
        [once = OnceCallback(std::move(callback))](
            FetchOutcome outcome) mutable { once(std::move(outcome)); }));
}

}
