#include "curl_worker.hpp"

#include <zub/process/utf8.hpp>

namespace zub::http::curl {

namespace {
    constexpr size_t RECEIVE_BUFFER = 65536;

    HttpError closed_error() { return HttpError::io("the WebSocket is closed"); }

    // The payload and frame flags of one queued message.
    std::pair<http::Bytes, unsigned> wire_form(const WsItem& item)
    {
        if (auto* text = std::get_if<ws::Text>(&item))
            return { text->bytes, CURLWS_TEXT };
        if (auto* binary = std::get_if<ws::Binary>(&item))
            return { binary->bytes, CURLWS_BINARY };
        const auto& close = std::get<ws::Close>(item);
        http::Bytes payload;
        if (close.reason) {
            payload.push_back(static_cast<char>(close.reason->code >> 8));
            payload.push_back(static_cast<char>(close.reason->code & 0xFF));
            payload += close.reason->reason;
        }
        return { std::move(payload), CURLWS_CLOSE };
    }
}

bool CurlTransfer::finish_upgrade(CURLcode result)
{
    if (result != CURLE_OK) {
        end_ws(ws_event::Failed { curl_error(*api, result) });
        return false;
    }
    if (status != 101) {
        end_ws(ws_event::Failed {
            HttpError::io("the server answered " + std::to_string(status) + " to the upgrade") });
        return false;
    }
    curl_socket_t active = CURL_SOCKET_BAD;
    if (api->easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &active) != CURLE_OK)
        active = CURL_SOCKET_BAD;
    socket = active == CURL_SOCKET_BAD ? -1 : static_cast<int>(active);
    open = true;
    if (ws_sink)
        (*ws_sink)(ws_event::Opened { protocol });
    flush_sends();
    return true;
}

void CurlTransfer::flush_sends()
{
    if (!open || !api->ws_send)
        return;
    while (!send_queue.empty()) {
        auto entry = std::move(send_queue.front());
        send_queue.pop_front();
        auto [payload, flags] = wire_form(entry.first);
        size_t sent = 0;
        const CURLcode code = api->ws_send(easy, payload.data(), payload.size(), &sent, 0, flags);
        if (code == CURLE_OK) {
            std::move(entry.second).complete(SendOutcome {});
        } else if (code == CURLE_AGAIN) {
            send_queue.push_front(std::move(entry));
            return;
        } else {
            std::move(entry.second).complete(Err { curl_error(*api, code) });
        }
    }
}

bool CurlTransfer::ws_pass()
{
    flush_sends();
    if (api->ws_recv) {
        std::string buffer(RECEIVE_BUFFER, '\0');
        while (credit > 0) {
            size_t received = 0;
            const curl_ws_frame* frame = nullptr;
            const CURLcode code = api->ws_recv(easy, buffer.data(), buffer.size(), &received, &frame);
            if (code == CURLE_AGAIN)
                break;
            if (code != CURLE_OK) {
                end_ws(ws_event::Failed { curl_error(*api, code) });
                return true;
            }
            if (!frame)
                continue;
            if (message.empty())
                frame_flags = frame->flags;
            message.append(buffer.data(), received);
            if (frame->bytesleft > 0 || (frame->flags & CURLWS_CONT))
                continue;
            http::Bytes payload = std::exchange(message, {});
            if (frame_flags & CURLWS_CLOSE) {
                uint16_t code_sent = 1005;
                std::string reason;
                if (payload.size() >= 2) {
                    code_sent = static_cast<uint16_t>(
                        (static_cast<uint8_t>(payload[0]) << 8) | static_cast<uint8_t>(payload[1]));
                    reason = process::utf8::decode_lossy(std::string_view(payload).substr(2));
                }
                end_ws(ws_event::Closed { code_sent, std::move(reason) });
                return true;
            }
            if (frame_flags & CURLWS_TEXT) {
                --credit;
                if (ws_sink)
                    (*ws_sink)(ws_event::Message { ws::Text { process::utf8::decode_lossy(payload) } });
            } else if (frame_flags & CURLWS_BINARY) {
                --credit;
                if (ws_sink)
                    (*ws_sink)(ws_event::Message { ws::Binary { std::move(payload) } });
            }
        }
    }
    return false;
}

void CurlTransfer::end_ws(WebSocketTransportEvent event)
{
    if (auto sink = std::exchange(ws_sink, std::nullopt))
        (*sink)(std::move(event));
    auto queued = std::exchange(send_queue, {});
    for (auto& [item, reply] : queued)
        std::move(reply).complete(Err { closed_error() });
}

}
