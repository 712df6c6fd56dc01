#include "client_state.hpp"
#include "parker.hpp"
#include "websocket_shared.hpp"

#include <zub/http/client.hpp>
#include <zub/http/url.hpp>
#include <zub/reactive/log.hpp>

namespace zub::http {

namespace {
    constexpr std::string_view LOG_TARGET = "zub_part_http::websocket";
    constexpr uint32_t CREDIT_WINDOW = 4;
    constexpr uint32_t CREDIT_REFILL = 2;

    HttpError closed_error() { return HttpError::io("the WebSocket is closed"); }
}

void WebSocketShared::credit_rule(Actions& actions)
{
    if (terminal != Terminal::None || terminal_delivered)
        return;
    const auto queued = static_cast<uint32_t>(std::min<size_t>(queue.size(), CREDIT_WINDOW));
    if (queued + outstanding > CREDIT_REFILL)
        return;
    const uint32_t credit = CREDIT_WINDOW - (queued + outstanding);
    outstanding = CREDIT_WINDOW - queued;
    if (driver)
        actions.add([target = driver, credit] { target->grant(credit); });
    else
        pending_grant += credit;
}

void WebSocketShared::wake_consumer(Actions& actions)
{
    if (consumer_waker) {
        actions.add([waker = std::move(consumer_waker)] { waker.wake(); });
        consumer_waker = Waker();
    }
}

void WebSocketShared::on_event(WebSocketTransportEvent event)
{
    // Grants first, then the notifier, then the consumer's wake.
    Actions grants;
    MoveFunction<void(ConnectResult)> notifier;
    std::optional<ConnectResult> notice;
    Actions wakes;
    std::shared_ptr<WebSocketDriver> released;
    {
        std::lock_guard lock(mutex);
        if (closed)
            return;
        if (std::holds_alternative<ws_event::Opened>(event)) {
            opened = true;
            notifier = std::move(open_notifier);
            credit_rule(grants);
            if (notifier)
                notice.emplace(WebSocket(shared_from_this()));
        } else if (auto* message = std::get_if<ws_event::Message>(&event)) {
            outstanding = outstanding > 0 ? outstanding - 1 : 0;
            queue.push_back(std::move(message->item));
            wake_consumer(wakes);
        } else if (auto* closing = std::get_if<ws_event::Closed>(&event)) {
            closed = true;
            released = std::move(driver);
            if (opened) {
                queue.push_back(ws::Close { ws::CloseReason { closing->code, std::move(closing->reason) } });
                if (terminal == Terminal::None && !terminal_delivered)
                    terminal = Terminal::End;
                wake_consumer(wakes);
            } else {
                notifier = std::move(open_notifier);
                notice.emplace(
                    Err { HttpError::io(zub::format("closed during the handshake ({})", closing->code)) });
            }
        } else if (auto* failed = std::get_if<ws_event::Failed>(&event)) {
            closed = true;
            released = std::move(driver);
            log::debug(LOG_TARGET, "the WebSocket failed: {}", failed->error.display());
            if (opened) {
                if (terminal == Terminal::None && !terminal_delivered) {
                    terminal = Terminal::Failed;
                    terminal_error = std::move(failed->error);
                }
                wake_consumer(wakes);
            } else {
                notifier = std::move(open_notifier);
                notice.emplace(Err { std::move(failed->error) });
            }
        }
    }
    grants.run();
    if (notifier && notice)
        notifier(std::move(*notice));
    notice.reset();
    wakes.run();
}

void WebSocketShared::attach(std::shared_ptr<WebSocketDriver> attached)
{
    std::vector<std::pair<WsItem, SendCompletion>> sends;
    std::optional<ws::CloseReason> close_request;
    uint32_t grant = 0;
    bool was_closed;
    {
        std::lock_guard lock(mutex);
        was_closed = closed;
        if (!was_closed)
            driver = attached;
        sends = std::move(queued_sends);
        queued_sends.clear();
        close_request = std::exchange(pending_close, std::nullopt);
        grant = std::exchange(pending_grant, 0);
    }
    if (was_closed || !attached) {
        for (auto& [item, done] : sends)
            std::move(done).complete(Err { closed_error() });
        const ws::CloseReason reason = close_request.value_or(ws::CloseReason { 1000, {} });
        if (attached)
            attached->close(reason.code, reason.reason);
        return;
    }
    if (grant != 0)
        attached->grant(grant);
    for (auto& [item, done] : sends)
        attached->send(std::move(item), std::move(done));
    if (close_request)
        attached->close(close_request->code, close_request->reason);
}

WebSocketEvent WebSocketShared::next_event(const Waker& waker)
{
    Actions actions;
    WebSocketEvent result;
    {
        std::lock_guard lock(mutex);
        if (!queue.empty()) {
            result.kind = WebSocketEvent::Kind::Item;
            result.item = std::move(queue.front());
            queue.pop_front();
        } else {
            const Terminal taken = std::exchange(terminal, Terminal::None);
            if (taken == Terminal::End) {
                terminal_delivered = true;
                result.kind = WebSocketEvent::Kind::End;
            } else if (taken == Terminal::Failed) {
                terminal_delivered = true;
                result.kind = WebSocketEvent::Kind::Failed;
                result.error = std::move(terminal_error);
            } else if (terminal_delivered || closed) {
                // A socket shut down by its owner has nothing more to give.
                result.kind = WebSocketEvent::Kind::End;
            } else {
                result.kind = WebSocketEvent::Kind::Pending;
                consumer_waker = waker;
            }
        }
        credit_rule(actions);
    }
    actions.run();
    return result;
}

ReplyReceiver<SendOutcome> WebSocketShared::send(WsItem item)
{
    auto slot = ReplySlot<SendOutcome>::create();
    std::shared_ptr<WebSocketDriver> target;
    bool refused = false;
    {
        std::lock_guard lock(mutex);
        if (driver)
            target = driver;
        else if (closed)
            refused = true;
        else
            queued_sends.emplace_back(std::move(item), std::move(slot.sender));
    }
    if (target)
        target->send(std::move(item), std::move(slot.sender));
    else if (refused)
        std::move(slot.sender).complete(Err { closed_error() });
    return std::move(slot.receiver);
}

void WebSocketShared::close(uint16_t code, std::string reason)
{
    std::shared_ptr<WebSocketDriver> target;
    {
        std::lock_guard lock(mutex);
        if (driver)
            target = driver;
        else if (!closed)
            pending_close = ws::CloseReason { code, std::move(reason) };
    }
    if (target)
        target->close(code, reason);
}

void WebSocketShared::shutdown()
{
    std::shared_ptr<WebSocketDriver> taken;
    {
        std::lock_guard lock(mutex);
        closed = true;
        taken = std::move(driver);
    }
    if (taken)
        taken->close(1000, {});
}

void WebSocketShared::abandon()
{
    std::shared_ptr<WebSocketDriver> taken;
    MoveFunction<void(ConnectResult)> dropped;
    {
        std::lock_guard lock(mutex);
        closed = true;
        dropped = std::move(open_notifier);
        taken = std::move(driver);
    }
    dropped = {};
    if (taken)
        taken->close(1000, {});
}

WebSocket::WebSocket(std::shared_ptr<WebSocketShared> shared)
    : m_shared(std::move(shared))
{
}

WebSocket& WebSocket::operator=(WebSocket&& other) noexcept
{
    if (this != &other) {
        shutdown();
        m_shared = std::move(other.m_shared);
    }
    return *this;
}

WebSocket::~WebSocket() { shutdown(); }

ReplyReceiver<SendOutcome> WebSocket::send(WsItem item)
{
    if (!m_shared) {
        auto slot = ReplySlot<SendOutcome>::create();
        std::move(slot.sender).complete(Err { closed_error() });
        return std::move(slot.receiver);
    }
    return m_shared->send(std::move(item));
}

void WebSocket::close(uint16_t code, std::string reason)
{
    if (m_shared)
        m_shared->close(code, std::move(reason));
}

void WebSocket::shutdown()
{
    if (m_shared)
        m_shared->shutdown();
}

WebSocketEvent WebSocket::next_event(const Waker& waker)
{
    if (!m_shared)
        return WebSocketEvent { WebSocketEvent::Kind::End, {}, {} };
    return m_shared->next_event(waker);
}

Task<WebSocketEvent> WebSocket::next()
{
    for (;;) {
        WebSocketEvent event = next_event(polling_waker());
        if (event.kind != WebSocketEvent::Kind::Pending)
            co_return event;
        co_await Park {};
    }
}

WebSocketConnect::WebSocketConnect(
    std::shared_ptr<WebSocketShared> shared, ReplyReceiver<ConnectResult> result)
    : m_shared(std::move(shared))
    , m_result(std::move(result))
{
}

WebSocketConnect::~WebSocketConnect()
{
    if (m_shared && !m_taken)
        m_shared->abandon();
}

std::optional<ConnectResult> WebSocketConnect::poll(const Waker& waker)
{
    auto polled = m_result.poll(waker);
    if (!polled)
        return std::nullopt;
    m_taken = true;
    if (!*polled)
        return ConnectResult(Err { HttpError::cancelled() });
    return std::move(*polled).value();
}

Task<ConnectResult> WebSocketConnect::connect()
{
    for (;;) {
        if (auto result = poll(polling_waker()))
            co_return std::move(*result);
        co_await Park {};
    }
}

WebSocketConnect Client::websocket(HttpRequest request) const
{
    ExchangeClient client = derive_client(m_state, request);
    auto shared = std::make_shared<WebSocketShared>();
    auto slot = ReplySlot<ConnectResult>::create();
    auto refuse = [&](HttpError error) {
        shared->closed = true;
        log::debug(LOG_TARGET, "the WebSocket was not opened: {}", error.display());
        std::move(slot.sender).complete(Err { std::move(error) });
        return WebSocketConnect(shared, std::move(slot.receiver));
    };
    auto prepared = prepare_request(client, request, RequestKind::WebSocket);
    if (!prepared)
        return refuse(std::move(prepared).error());
    const ClientState& state = *client.state;
    if (!state.pins.empty() || state.transport_settings.client_identity || state.trust_evaluator)
        return refuse(HttpError::unsupported());
    {
        std::lock_guard lock(shared->mutex);
        shared->open_notifier = [sender = std::move(slot.sender)](ConnectResult result) mutable {
            std::move(sender).complete(std::move(result));
        };
    }
    if (log::enabled(log::Level::Trace)) {
        const auto url = Url::parse(prepared->url);
        log::trace(LOG_TARGET, "opening {}", url ? url->redacted() : "");
    }
    WebSocketSink sink([shared](WebSocketTransportEvent event) { shared->on_event(std::move(event)); });
    shared->attach(client.transport->start_websocket(std::move(*prepared), std::move(sink)));
    return WebSocketConnect(std::move(shared), std::move(slot.receiver));
}

}
