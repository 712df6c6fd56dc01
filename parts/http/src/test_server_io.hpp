#pragma once

// The test server's connection plumbing: the buffered reader, the unbuffered writer, body framing,
// response heads, and the two things a connection hands a request to (the routes and the
// WebSocket endpoint).

#include <zub/http/test_server.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zub::http::test_server {

// Success, or the text of an I/O failure that ends the connection.
using IoStatus = Result<void, std::string>;

inline constexpr size_t HEAD_LIMIT = 65536;
// Bodies collected in memory (every route but "/upload") are refused beyond this.
inline constexpr uint64_t COLLECTED_BODY_LIMIT = 64ull * 1024 * 1024;

// Reads through an 8192-byte buffer, so that bytes read ahead (the next request, WebSocket frames)
// are never lost.
class Reader {
public:
    explicit Reader(int fd)
        : m_fd(fd)
    {
    }
    enum class Line : uint8_t { Complete, End, TooLong, Failed };
    // Appends bytes up to and including "\n" (or to the end of the stream) to `out`. More than
    // `limit` bytes without a "\n" gives TooLong; nothing at all before the end gives End.
    Line read_line(std::string& out, size_t limit);
    // Reads exactly `count` bytes; false at an early end or an error.
    bool read_exact(char* into, size_t count);

private:
    bool fill();

    int m_fd;
    char m_buffer[8192];
    size_t m_at { 0 };
    size_t m_end { 0 };
};

// Writes straight to the socket; a peer that went away is an error, never a signal.
class Writer {
public:
    explicit Writer(int fd)
        : m_fd(fd)
    {
    }
    IoStatus write(std::string_view bytes);
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// An unsigned decimal (or hexadecimal) number with one optional leading "+"; nothing for an empty
// text, other characters or an overflow.
std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max, int base = 10);

// Reads the request's body by its framing (chunked first, then Content-Length, else none) and
// hands it on in pieces of at most 65536 bytes.
IoStatus read_body_pieces(
    Reader& reader, const TestRequest& request, const std::function<IoStatus(std::string_view piece)>& piece);
// The whole body in memory, refused beyond COLLECTED_BODY_LIMIT.
Result<std::string, std::string> read_body(Reader& reader, const TestRequest& request);

// "OK", "Not Found", … and "Status" for a status outside the table.
const char* reason_phrase(uint16_t status);

IoStatus write_head(Writer& writer, uint16_t status, const Headers& headers,
    std::optional<uint64_t> content_length, bool keep_alive);
// The head with the body's length, then the body unless the method is "HEAD".
IoStatus respond(Writer& writer, std::string_view method, uint16_t status, const Headers& headers,
    std::string_view body, bool keep_alive);

// Answers one ordinary request: reads its body and writes the whole response.
IoStatus handle(
    Reader& reader, Writer& writer, const TestRequest& request, TestServerState& state, bool keep_alive);

// One unmasked frame with FIN set, header and payload in one write.
IoStatus write_ws_frame(Writer& writer, uint8_t opcode, std::string_view payload);

// Runs the WebSocket handshake and frame loop until the connection ends.
IoStatus serve_websocket(Reader& reader, Writer& writer, const TestRequest& request);

// Runs one accepted connection to its end.
void serve_connection(int fd, std::shared_ptr<TestServerState> state);

}
