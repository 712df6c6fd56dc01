#pragma once

// What the asynchronous transport's request and WebSocket tasks share: the process-wide runtime,
// the TLS configuration, the environment's proxies, and the checks of header fields.

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <zub/http/provider.hpp>
#include <zub/http/url.hpp>

#include "move_function.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::http::async {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Strand = asio::strand<asio::io_context::executor_type>;

// The one runtime of the process: two I/O worker threads, each running its own I/O context, and a
// pool of blocking threads that grows on demand up to 512 threads (idle ones end after ten seconds).
// Work on one context never waits for the other thread, so a request's steps stay on one thread.
class Runtime {
public:
    // Built by the first call; a runtime whose threads cannot start ends the process.
    static Runtime& get();

    // The context for work on `origin` ("scheme://host:port"): one origin's requests share one
    // context, and with it their pooled connections.
    asio::io_context& io(std::string_view origin);
    Strand make_strand(std::string_view origin) { return asio::make_strand(io(origin)); }
    // Runs `job` on a blocking thread, never on a worker thread.
    void run_blocking(MoveFunction<void()> job);

private:
    Runtime();
    struct Pool;
    struct Worker {
        // Run by one thread only.
        asio::io_context io { 1 };
        asio::executor_work_guard<asio::io_context::executor_type> guard { io.get_executor() };
    };
    std::array<Worker, 2> m_workers;
    std::shared_ptr<Pool> m_pool;
};

// The origin part of a URL text ("scheme://authority"), for choosing a runtime context.
std::string_view url_origin(std::string_view url);

// The TLS client configuration: TLS 1.3 and 1.2, the fixed suite and group order, the system's
// trust store and peer verification; no ALPN.
std::shared_ptr<asio::ssl::context> tls_config();

// Prepares `stream` for a connection to `host`: SNI (unless the host is an IP address) and the
// check of the certificate's name or address.
bool prepare_tls(SSL* ssl, const Url& url);

// The handshake error's text, with the certificate check's reason when that check failed.
std::string tls_failure_text(SSL* ssl, const boost::system::error_code& error);

// The proxies of the environment, read once when a transport is made.
struct ProxyConfig {
    std::optional<Url> http;
    std::optional<Url> https;
    // NO_PROXY's entries, lower case, without leading dots; "*" covers every host.
    std::vector<std::string> exceptions;

    static ProxyConfig from_environment();
    // The proxy for `url`, if any.
    const Url* proxy_for(const Url& url) const;
};

// A valid header field name (an RFC 9110 token).
bool valid_header_name(std::string_view name);
// Only HTAB, 0x20 to 0x7E and 0x80 to 0xFF.
bool valid_header_value(std::string_view value);
// Every byte HTAB or 0x20 to 0x7E.
bool visible_ascii(std::string_view value);

// `now + limit`, absent when that instant cannot be represented (the limit is then disabled).
std::optional<Clock::time_point> deadline_after(Clock::time_point now, Duration limit);

// "host" or "host:port" for the Host header (the port only when it is not the scheme's default).
std::string host_header(const Url& url);
// The path and query of the URL ("/" at least).
std::string origin_form(const Url& url);

}

namespace zub::http::async {

// Opens a WebSocket on the runtime (defined with the WebSocket task).
std::shared_ptr<WebSocketDriver> open_websocket(PreparedRequest request, WebSocketSink sink);

}
