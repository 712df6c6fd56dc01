#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <zub/http/error.hpp>
#include <zub/http/provider.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>
#include <zub/reactive/waker.hpp>

namespace zub::http {

class WebSocketShared;

// One answer of a WebSocket reader.
struct WebSocketEvent {
    enum class Kind : uint8_t { Item, Failed, End, Pending };
    Kind kind { Kind::Pending };
    WsItem item;
    HttpError error;
};

// An open WebSocket. Received items flow under a window of four; an error is reported once and End after it.
// Dropping it shuts it down.
class WebSocket {
public:
    explicit WebSocket(std::shared_ptr<WebSocketShared> shared);
    WebSocket(WebSocket&&) noexcept = default;
    WebSocket& operator=(WebSocket&& other) noexcept;
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;
    ~WebSocket();

    // Hands the item to the transport; resolves with success or an error ("the WebSocket is closed" once it
    // is).
    ReplyReceiver<SendOutcome> send(WsItem item);
    // Asks the server to close; its answering close arrives as an item, then End.
    void close(uint16_t code, std::string reason);
    // Closes at once: nothing more is received and later sends fail.
    void shutdown();
    WebSocketEvent next_event(const Waker& waker);
    Task<WebSocketEvent> next();

private:
    std::shared_ptr<WebSocketShared> m_shared;
};

using ConnectResult = Result<WebSocket, HttpError>;

// A WebSocket being opened. Dropping it before its result was taken closes the connection.
class WebSocketConnect {
public:
    WebSocketConnect(std::shared_ptr<WebSocketShared> shared, ReplyReceiver<ConnectResult> result);
    WebSocketConnect(WebSocketConnect&&) noexcept = default;
    WebSocketConnect& operator=(WebSocketConnect&&) = delete;
    WebSocketConnect(const WebSocketConnect&) = delete;
    WebSocketConnect& operator=(const WebSocketConnect&) = delete;
    ~WebSocketConnect();

    // Nothing while opening; then the open WebSocket or the error (Cancelled when the connection went away
    // first).
    std::optional<ConnectResult> poll(const Waker& waker);
    Task<ConnectResult> connect();

private:
    std::shared_ptr<WebSocketShared> m_shared;
    ReplyReceiver<ConnectResult> m_result;
    bool m_taken { false };
};

}
