#pragma once

#include "actions.hpp"
#include "move_function.hpp"

#include <zub/http/websocket.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zub::http {

// The record of one WebSocket, shared by its handles and the transport's sink. One mutex guards it; the
// driver, the notifier and wakers are taken out under it and called after it is released.
class WebSocketShared : public std::enable_shared_from_this<WebSocketShared> {
public:
    enum class Terminal : uint8_t { None, End, Failed };

    // The transport's sink.
    void on_event(WebSocketTransportEvent event);
    // Keeps the transport's driver (unless the socket was closed meanwhile) and hands it the credit, sends
    // and close requested before it existed.
    void attach(std::shared_ptr<WebSocketDriver> attached);
    WebSocketEvent next_event(const Waker& waker);
    ReplyReceiver<SendOutcome> send(WsItem item);
    void close(uint16_t code, std::string reason);
    void shutdown();
    void abandon();

    std::mutex mutex;
    std::deque<WsItem> queue;
    Terminal terminal { Terminal::None };
    HttpError terminal_error;
    bool terminal_delivered { false };
    Waker consumer_waker;
    uint32_t outstanding { 0 };
    std::vector<std::pair<WsItem, SendCompletion>> queued_sends;
    std::optional<ws::CloseReason> pending_close;
    std::shared_ptr<WebSocketDriver> driver;
    MoveFunction<void(ConnectResult)> open_notifier;
    uint32_t pending_grant { 0 };
    bool opened { false };
    bool closed { false };

private:
    void credit_rule(Actions& actions);
    void wake_consumer(Actions& actions);
};

}
