// The test server's "/ws/echo": the server side of WebSocket framing, echoing every message and
// closing on request.

#include "test_server_io.hpp"

#include <zub/http/encoding.hpp>
#include <zub/process/utf8.hpp>

#include <openssl/evp.h>

#include <sys/socket.h>

namespace zub::http::test_server {

namespace {

    constexpr uint64_t FRAME_LIMIT = 16ull * 1024 * 1024;
    // A reassembled message may not grow past one frame's limit either.
    constexpr uint64_t MESSAGE_LIMIT = FRAME_LIMIT;

    enum Opcode : uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

    std::string accept_value(std::string_view key)
    {
        const std::string keyed = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(keyed.data(), keyed.size(), digest, &length, EVP_sha1(), nullptr);
        return base64_encode(std::string_view(reinterpret_cast<const char*>(digest), length));
    }

    // The code and reason a "close:code:reason" text asks for; the code is 1000 when unreadable.
    std::string close_payload(std::string_view argument)
    {
        const size_t colon = argument.find(':');
        const std::string_view code_text = argument.substr(0, colon);
        const std::string_view reason
            = colon == std::string_view::npos ? std::string_view() : argument.substr(colon + 1);
        const uint16_t code = static_cast<uint16_t>(parse_unsigned(code_text, 65535).value_or(1000));
        std::string payload;
        payload.push_back(static_cast<char>(code >> 8));
        payload.push_back(static_cast<char>(code & 0xFF));
        payload.append(reason);
        return payload;
    }

}

IoStatus write_ws_frame(Writer& writer, uint8_t opcode, std::string_view payload)
{
    std::string frame;
    frame.reserve(payload.size() + 10);
    frame.push_back(static_cast<char>(0x80 | opcode));
    const uint64_t length = payload.size();
    if (length <= 125) {
        frame.push_back(static_cast<char>(length));
    } else if (length <= 65535) {
        frame.push_back(static_cast<char>(126));
        frame.push_back(static_cast<char>(length >> 8));
        frame.push_back(static_cast<char>(length & 0xFF));
    } else {
        frame.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    frame.append(payload);
    return writer.write(frame);
}

IoStatus serve_websocket(Reader& reader, Writer& writer, const TestRequest& request)
{
    if (request.path != "/ws/echo") {
        if (auto written = write_head(writer, 404, { text_plain_header() }, 9, false); !written)
            return written;
        return request.method == "HEAD" ? IoStatus() : writer.write("not found");
    }
    std::string response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Accept: "
        + accept_value(find_header(request.headers, "sec-websocket-key").value_or("")) + "\r\n";
    if (auto offered = find_header(request.headers, "sec-websocket-protocol")) {
        const std::string first = process::utf8::trim_white_space(offered->substr(0, offered->find(',')));
        if (!first.empty())
            response += "Sec-WebSocket-Protocol: " + first + "\r\n";
    }
    response += "\r\n";
    if (auto written = writer.write(response); !written)
        return written;

    // The opcode of a fragmented message being collected; 0 when none is.
    uint8_t pending_opcode = 0;
    std::string pending;
    for (;;) {
        unsigned char header[2];
        if (!reader.read_exact(reinterpret_cast<char*>(header), 2))
            return Err { std::string("unexpected end of stream") };
        const bool fin = header[0] & 0x80;
        const uint8_t opcode = header[0] & 0x0F;
        const bool masked = header[1] & 0x80;
        uint64_t length = header[1] & 0x7F;
        if (length == 126 || length == 127) {
            unsigned char extended[8];
            const size_t size = length == 126 ? 2 : 8;
            if (!reader.read_exact(reinterpret_cast<char*>(extended), size))
                return Err { std::string("unexpected end of stream") };
            length = 0;
            for (size_t i = 0; i < size; ++i)
                length = (length << 8) | extended[i];
        }
        if (length > FRAME_LIMIT)
            return Err { std::string("frame too large") };
        unsigned char key[4] = {};
        if (masked && !reader.read_exact(reinterpret_cast<char*>(key), 4))
            return Err { std::string("unexpected end of stream") };
        std::string payload(static_cast<size_t>(length), '\0');
        if (!reader.read_exact(payload.data(), payload.size()))
            return Err { std::string("unexpected end of stream") };
        if (masked) {
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(payload[i] ^ key[i % 4]);
        }

        IoStatus written;
        switch (opcode) {
        case Continuation:
            if (pending_opcode == 0)
                break;
            if (pending.size() + payload.size() > MESSAGE_LIMIT)
                return Err { std::string("message too large") };
            pending += payload;
            if (fin) {
                written = write_ws_frame(writer, pending_opcode, pending);
                pending_opcode = 0;
                pending.clear();
            }
            break;
        case Text:
        case Binary:
            if (!fin) {
                pending_opcode = opcode;
                pending = std::move(payload);
            } else if (opcode == Text && payload.starts_with("close:") && process::utf8::is_valid(payload)) {
                written = write_ws_frame(writer, Close, close_payload(std::string_view(payload).substr(6)));
            } else {
                written = write_ws_frame(writer, opcode, payload);
            }
            break;
        case Close:
            written = write_ws_frame(writer, Close, payload);
            ::shutdown(writer.fd(), SHUT_RDWR);
            return written;
        case Ping:
            written = write_ws_frame(writer, Pong, payload);
            break;
        case Pong:
            break;
        default:
            return Err { std::string("unknown opcode") };
        }
        if (!written)
            return written;
    }
}

}
