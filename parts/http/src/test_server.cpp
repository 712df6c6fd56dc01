#include "test_server_io.hpp"
#include "url_encoding.hpp"

#include <zub/http/encoding.hpp>
#include <zub/http/http_date.hpp>
#include <zub/process/utf8.hpp>

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zub::http {

namespace {

    std::string errno_text(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

    std::string address_text(const sockaddr_in& addr)
    {
        char host[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(addr.sin_port));
    }

    // Thread names are cut to the 15 bytes the kernel keeps, so that the name is set at all.
    bool start_thread(const char* name, std::function<void()> body)
    {
        try {
            std::thread thread([name = std::string(name).substr(0, 15), body = std::move(body)] {
                pthread_setname_np(pthread_self(), name.c_str());
                body();
            });
            thread.detach();
            return true;
        } catch (...) {
            return false;
        }
    }

    void accept_loop(int listener, std::shared_ptr<TestServerState> state)
    {
        for (;;) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (state->stopped.load()) {
                if (fd >= 0)
                    ::close(fd);
                break;
            }
            if (fd < 0)
                continue;
            if (!start_thread(
                    "zub-http-test-connection", [fd, state] { test_server::serve_connection(fd, state); }))
                ::close(fd);
        }
        ::close(listener);
    }

    std::string start_nonce(const sockaddr_in& addr)
    {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        const auto nanos
            = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
        const std::string seed = address_text(addr) + ":" + std::to_string(nanos);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(seed.data(), seed.size(), digest, &length, EVP_sha256(), nullptr);
        return hex_lower(digest, 12);
    }

}

uint64_t TestServerState::hit_count(std::string_view key)
{
    std::lock_guard lock(hits_mutex);
    auto found = hits.find(key);
    return found == hits.end() ? 0 : found->second;
}

Result<TestServer, std::string> TestServer::start()
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return Err { errno_text("socket") };
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(listener, 128) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        std::string error = errno_text("bind");
        ::close(listener);
        return Err { std::move(error) };
    }
    auto state = std::make_shared<TestServerState>();
    state->nonce = start_nonce(addr);
    if (!start_thread("zub-http-test-server", [listener, state] { accept_loop(listener, state); })) {
        ::close(listener);
        return Err { std::string("the accept thread could not be started") };
    }
    return TestServer(addr, std::move(state));
}

TestServer::TestServer(sockaddr_in addr, std::shared_ptr<TestServerState> state)
    : m_addr(addr)
    , m_state(std::move(state))
{
}

TestServer::TestServer(TestServer&& other) noexcept
    : m_addr(other.m_addr)
    , m_state(std::move(other.m_state))
{
}

TestServer& TestServer::operator=(TestServer&& other) noexcept
{
    if (this != &other) {
        stop();
        m_addr = other.m_addr;
        m_state = std::move(other.m_state);
    }
    return *this;
}

TestServer::~TestServer() { stop(); }

void TestServer::stop()
{
    if (!m_state || m_state->stopped.exchange(true))
        return;
    // The accept thread is blocked in accept: one connection wakes it, and it sees the flag.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        (void)::connect(fd, reinterpret_cast<const sockaddr*>(&m_addr), sizeof m_addr);
        ::close(fd);
    }
}

uint16_t TestServer::port() const { return ntohs(m_addr.sin_port); }

std::string TestServer::url(std::string_view path) const
{
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return "http://" + address_text(m_addr) + "/" + std::string(path);
}

std::pair<std::string, std::string> text_plain_header()
{
    return { "Content-Type", "text/plain; charset=utf-8" };
}

namespace test_server {

    bool Reader::fill()
    {
        for (;;) {
            ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            m_at = 0;
            m_end = static_cast<size_t>(got);
            return true;
        }
    }

    Reader::Line Reader::read_line(std::string& out, size_t limit)
    {
        size_t taken = 0;
        for (;;) {
            if (m_at == m_end && !fill())
                return taken == 0 ? Line::End : Line::Complete;
            const char* start = m_buffer + m_at;
            const size_t available = m_end - m_at;
            const void* newline = std::memchr(start, '\n', available);
            const size_t count = newline ? static_cast<const char*>(newline) - start + 1 : available;
            if (taken + count > limit)
                return Line::TooLong;
            out.append(start, count);
            taken += count;
            m_at += count;
            if (newline)
                return Line::Complete;
        }
    }

    bool Reader::read_exact(char* into, size_t count)
    {
        while (count > 0) {
            if (m_at == m_end && !fill())
                return false;
            const size_t take = std::min(count, m_end - m_at);
            std::memcpy(into, m_buffer + m_at, take);
            m_at += take;
            into += take;
            count -= take;
        }
        return true;
    }

    IoStatus Writer::write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return Err { errno_text("send") };
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return {};
    }

    std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max, int base)
    {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        if (text.empty())
            return std::nullopt;
        uint64_t value = 0;
        for (char c : text) {
            int digit = process::utf8::hex_digit_value(c);
            if (digit < 0 || digit >= base)
                return std::nullopt;
            const uint64_t b = static_cast<uint64_t>(base);
            if (value > (max - static_cast<uint64_t>(digit)) / b)
                return std::nullopt;
            value = value * b + static_cast<uint64_t>(digit);
        }
        return value;
    }

    namespace {

        IoStatus read_counted(Reader& reader, uint64_t count,
            const std::function<IoStatus(std::string_view piece)>& piece, std::string& scratch)
        {
            scratch.resize(65536);
            while (count > 0) {
                const size_t take = static_cast<size_t>(std::min<uint64_t>(count, scratch.size()));
                if (!reader.read_exact(scratch.data(), take))
                    return Err { std::string("unexpected end of stream") };
                if (auto status = piece(std::string_view(scratch.data(), take)); !status)
                    return status;
                count -= take;
            }
            return {};
        }

    }

    IoStatus read_body_pieces(Reader& reader, const TestRequest& request,
        const std::function<IoStatus(std::string_view piece)>& piece)
    {
        std::string scratch;
        auto encoding = find_header(request.headers, "transfer-encoding");
        if (encoding && ascii_lower(*encoding).find("chunked") != std::string::npos) {
            for (;;) {
                std::string line;
                // A size line is bounded like a head line; beyond it the size cannot be valid.
                if (reader.read_line(line, HEAD_LIMIT) == Reader::Line::TooLong)
                    return Err { std::string("bad chunk size") };
                std::string size_text = process::utf8::trim_white_space(line);
                size_text = size_text.substr(0, size_text.find(';'));
                auto size = parse_unsigned(size_text, std::numeric_limits<uint64_t>::max(), 16);
                if (!size)
                    return Err { std::string("bad chunk size") };
                if (*size == 0) {
                    for (;;) {
                        std::string trailer;
                        auto got = reader.read_line(trailer, HEAD_LIMIT);
                        if (got != Reader::Line::Complete || trailer.size() <= 2)
                            return got == Reader::Line::TooLong
                                ? IoStatus(Err { std::string("trailer too large") })
                                : IoStatus();
                    }
                }
                if (auto status = read_counted(reader, *size, piece, scratch); !status)
                    return status;
                char crlf[2];
                if (!reader.read_exact(crlf, 2))
                    return Err { std::string("unexpected end of stream") };
            }
        }
        auto length_text = find_header(request.headers, "content-length");
        if (!length_text)
            return {};
        auto length = parse_unsigned(*length_text, std::numeric_limits<uint64_t>::max());
        if (!length)
            return {};
        return read_counted(reader, *length, piece, scratch);
    }

    Result<std::string, std::string> read_body(Reader& reader, const TestRequest& request)
    {
        std::string body;
        auto status = read_body_pieces(reader, request, [&](std::string_view piece) -> IoStatus {
            if (body.size() + piece.size() > COLLECTED_BODY_LIMIT)
                return Err { std::string("request body too large") };
            body.append(piece);
            return {};
        });
        if (!status)
            return Err { status.error() };
        return body;
    }

    const char* reason_phrase(uint16_t status)
    {
        switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
        }
    }

    namespace {

        std::string build_head(
            uint16_t status, const Headers& headers, std::optional<uint64_t> content_length, bool keep_alive)
        {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
            head += "Date: " + format_http_date(std::chrono::duration_cast<std::chrono::seconds>(now).count())
                + "\r\n";
            head += "Server: zub-part-http test server\r\n";
            for (const auto& [name, value] : headers)
                head.append(name).append(": ").append(value).append("\r\n");
            if (content_length)
                head += "Content-Length: " + std::to_string(*content_length) + "\r\n";
            else
                head += "Transfer-Encoding: chunked\r\n";
            if (!keep_alive)
                head += "Connection: close\r\n";
            head += "\r\n";
            return head;
        }

        // Bodies up to this size leave in the same write as the head.
        constexpr size_t SMALL_BODY = 65536;

    }

    IoStatus write_head(Writer& writer, uint16_t status, const Headers& headers,
        std::optional<uint64_t> content_length, bool keep_alive)
    {
        return writer.write(build_head(status, headers, content_length, keep_alive));
    }

    IoStatus respond(Writer& writer, std::string_view method, uint16_t status, const Headers& headers,
        std::string_view body, bool keep_alive)
    {
        std::string head = build_head(status, headers, body.size(), keep_alive);
        if (method == "HEAD" || body.empty())
            return writer.write(head);
        // A small answer is one segment on the wire; a large body gets a write of its own.
        if (body.size() <= SMALL_BODY) {
            head.append(body);
            return writer.write(head);
        }
        if (auto written = writer.write(head); !written)
            return written;
        return writer.write(body);
    }

    namespace {

        enum class HeadRead : uint8_t { Ready, End, Failed };

        // Reads one request head; End when the stream ends first (nothing is answered then).
        HeadRead read_head(Reader& reader, TestRequest& request, bool& http10, std::string& error)
        {
            size_t total = 0;
            std::vector<std::string> lines;
            for (;;) {
                std::string line;
                auto got = reader.read_line(line, HEAD_LIMIT - total);
                if (got == Reader::Line::End)
                    return HeadRead::End;
                if (got == Reader::Line::TooLong) {
                    error = "request head too large";
                    return HeadRead::Failed;
                }
                total += line.size();
                if (!process::utf8::is_valid(line)) {
                    error = "stream did not contain valid UTF-8";
                    return HeadRead::Failed;
                }
                while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                    line.pop_back();
                if (line.empty()) {
                    if (lines.empty())
                        continue;
                    break;
                }
                lines.push_back(std::move(line));
            }
            // The request line's tokens, split at runs of white space.
            std::vector<std::string> tokens;
            const std::string& first = lines.front();
            size_t at = 0;
            std::string token;
            while (at < first.size()) {
                const size_t before = at;
                char32_t c = process::utf8::next(first, at);
                if (process::utf8::is_white_space(c)) {
                    if (!token.empty())
                        tokens.push_back(std::move(token));
                    token.clear();
                } else {
                    token.append(first, before, at - before);
                }
            }
            if (!token.empty())
                tokens.push_back(std::move(token));
            request.method = tokens.size() > 0 ? tokens[0] : "GET";
            const std::string target = tokens.size() > 1 ? tokens[1] : "/";
            http10 = tokens.size() > 2 && tokens[2] == "HTTP/1.0";
            const size_t question = target.find('?');
            request.path = target.substr(0, question);
            if (question != std::string::npos)
                request.query = url_encoding::parse_form(std::string_view(target).substr(question + 1));
            for (size_t i = 1; i < lines.size(); ++i) {
                const size_t colon = lines[i].find(':');
                if (colon == std::string::npos)
                    continue;
                request.headers.emplace_back(process::utf8::trim_white_space(lines[i].substr(0, colon)),
                    process::utf8::trim_white_space(lines[i].substr(colon + 1)));
            }
            return HeadRead::Ready;
        }

        void end_connection(int fd, int read_fd)
        {
            ::shutdown(fd, SHUT_RDWR);
            ::close(read_fd);
            ::close(fd);
        }

    }

    void serve_connection(int fd, std::shared_ptr<TestServerState> state)
    {
        int on = 1;
        (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        int read_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (read_fd < 0) {
            ::close(fd);
            return;
        }
        Reader reader(read_fd);
        Writer writer(fd);
        for (;;) {
            TestRequest request;
            bool http10 = false;
            std::string error;
            if (read_head(reader, request, http10, error) != HeadRead::Ready)
                break;
            {
                std::lock_guard lock(state->hits_mutex);
                ++state->hits[request.path];
            }
            if (auto expect = find_header(request.headers, "expect");
                expect && eq_ignore_ascii_case(*expect, "100-continue")) {
                if (!writer.write("HTTP/1.1 100 Continue\r\n\r\n"))
                    break;
            }
            auto upgrade = find_header(request.headers, "upgrade");
            if (request.path.size() > 3 && request.path.starts_with("/ws/") && upgrade
                && eq_ignore_ascii_case(*upgrade, "websocket")) {
                (void)serve_websocket(reader, writer, request);
                break;
            }
            bool keep_alive = !http10;
            if (auto connection = find_header(request.headers, "connection");
                connection && eq_ignore_ascii_case(*connection, "close"))
                keep_alive = false;
            if (!handle(reader, writer, request, *state, keep_alive) || !keep_alive)
                break;
        }
        end_connection(fd, read_fd);
    }

}

}
