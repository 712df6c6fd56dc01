#include "async_transport.hpp"

#include <zub/http/async_provider.hpp>
#include <zub/http/headers.hpp>
#include <zub/process/utf8.hpp>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <unistd.h>

// The request task of the asynchronous transport: one coroutine per request on its own strand,
// which connects (or takes a pooled connection), writes the head and the body, reads the response
// head under the idle limit and then one body chunk per permit.
namespace zub::http::async {

namespace {

    namespace beast = boost::beast;
    namespace http = beast::http;
    using asio::redirect_error;
    using asio::use_awaitable;
    using boost::system::error_code;

    constexpr size_t UPLOAD_CHUNK = 16384;
    constexpr size_t DOWNLOAD_CHUNK = 65536;
    constexpr uint32_t HEAD_LIMIT = 65536;
    constexpr size_t POOL_PER_HOST = 16;

    // One connection: plain, or TLS over the socket.
    struct Connection {
        explicit Connection(asio::io_context& io)
            : socket(io)
        {
            // Beast reads as much as the buffer holds: without room a body chunk would be a few
            // hundred bytes, each costing a permit.
            buffer.reserve(DOWNLOAD_CHUNK);
        }
        tcp::socket socket;
        std::unique_ptr<asio::ssl::stream<tcp::socket>> tls;
        beast::flat_buffer buffer;

        tcp::socket& lowest() { return tls ? tls->next_layer() : socket; }
        void close()
        {
            error_code ignored;
            lowest().shutdown(tcp::socket::shutdown_both, ignored);
            lowest().close(ignored);
        }
        // An idle connection the peer has closed (or written to unasked) is not reused.
        bool still_quiet()
        {
            pollfd fd { lowest().native_handle(), POLLIN, 0 };
            return ::poll(&fd, 1, 0) == 0;
        }
    };

    class Pool {
    public:
        std::shared_ptr<Connection> take(const std::string& key)
        {
            std::unique_lock lock(m_mutex);
            auto found = m_idle.find(key);
            while (found != m_idle.end() && !found->second.empty()) {
                auto connection = std::move(found->second.back());
                found->second.pop_back();
                if (connection->still_quiet())
                    return connection;
                lock.unlock();
                connection->close();
                connection.reset();
                lock.lock();
                found = m_idle.find(key);
            }
            return nullptr;
        }
        void put(const std::string& key, std::shared_ptr<Connection> connection)
        {
            std::unique_lock lock(m_mutex);
            auto& list = m_idle[key];
            if (list.size() < POOL_PER_HOST) {
                list.push_back(std::move(connection));
                return;
            }
            lock.unlock();
            connection->close();
        }

    private:
        std::mutex m_mutex;
        std::map<std::string, std::vector<std::shared_ptr<Connection>>> m_idle;
    };

    struct ProviderState {
        std::shared_ptr<asio::ssl::context> tls;
        ProxyConfig proxies;
        Pool pool;
    };

    // The shared record of one request: the client's driver and the task's control block.
    class RequestHandle final : public ExchangeDriver, public std::enable_shared_from_this<RequestHandle> {
    public:
        RequestHandle(EventSink sink, Strand strand, Duration timeout)
            : strand(strand)
            , wake(strand)
            , watchdog(strand)
            , timeout(timeout)
            , m_sink(std::move(sink))
            , m_last_activity(Clock::now())
        {
        }

        // The only way events reach the sink: one terminal event at most, nothing after it.
        void emit(ProviderEvent event)
        {
            const bool terminal
                = std::holds_alternative<event::Done>(event) || std::holds_alternative<event::Failed>(event);
            if (terminal) {
                if (finished.exchange(true))
                    return;
            } else {
                if (std::holds_alternative<event::UploadProgress>(event)) {
                    std::lock_guard lock(m_activity_mutex);
                    m_last_activity = Clock::now();
                }
                if (finished.load())
                    return;
            }
            m_sink(std::move(event));
        }

        void grant(uint32_t credit_added) override
        {
            if (credit_added == 0)
                return;
            // A grant made while the task delivers an event (the client answering a head or a chunk)
            // needs no trip through the strand's queue.
            if (strand.running_in_this_thread()) {
                credit += credit_added;
                wake.cancel();
                return;
            }
            asio::post(strand, [self = shared_from_this(), credit_added] {
                self->credit += credit_added;
                self->wake.cancel();
            });
        }

        void cancel() override
        {
            emit(event::Failed { HttpError::cancelled() });
            asio::post(strand, [self = shared_from_this()] { self->abort(); });
        }

        Clock::time_point last_activity()
        {
            std::lock_guard lock(m_activity_mutex);
            return m_last_activity;
        }

        // Strand only: stops the task at its current wait.
        void abort()
        {
            aborted = true;
            wake.cancel();
            stop_watching();
            if (connection)
                connection->close();
        }

        // Strand only. Before the head: the limit runs from the last activity (an upload's progress
        // moves it on).
        void watch_idle()
        {
            m_watching = Watch::Idle;
            arm_watchdog();
        }
        // Strand only. After the head: one limit per chunk, from now.
        void watch_chunk()
        {
            m_watching = Watch::Chunk;
            m_chunk_start = Clock::now();
            arm_watchdog();
        }
        void unwatch() { m_watching = Watch::None; }
        // Strand only: the task is over; the watchdog lets go of the handle.
        void stop_watching()
        {
            m_watching = Watch::None;
            if (m_armed) {
                m_armed.reset();
                watchdog.cancel();
            }
        }

        Strand strand;
        // Woken by grants and by the abort.
        asio::steady_timer wake;
        asio::steady_timer watchdog;
        const Duration timeout;
        std::atomic<bool> finished { false };
        // Strand only.
        uint32_t credit { 0 };
        bool aborted { false };
        bool timed_out { false };
        std::shared_ptr<Connection> connection;

    private:
        enum class Watch : uint8_t { None, Idle, Chunk };

        // The current limit's deadline, absent when none runs (or it cannot be represented).
        std::optional<Clock::time_point> current_deadline()
        {
            switch (m_watching) {
            case Watch::None:
                break;
            case Watch::Idle:
                return deadline_after(last_activity(), timeout);
            case Watch::Chunk:
                return deadline_after(m_chunk_start, timeout);
            }
            return std::nullopt;
        }

        // The watchdog stays armed across chunks and is only set again when it fires before the
        // current deadline (or would fire after it), so a request costs one timer, not one per chunk.
        void arm_watchdog()
        {
            const auto deadline = current_deadline();
            if (!deadline || (m_armed && *m_armed <= *deadline))
                return;
            m_armed = *deadline;
            const uint64_t generation = ++m_generation;
            watchdog.expires_at(*deadline);
            watchdog.async_wait([self = shared_from_this(), generation](error_code ec) {
                if (ec || generation != self->m_generation)
                    return;
                self->m_armed.reset();
                if (self->aborted)
                    return;
                const auto deadline = self->current_deadline();
                if (!deadline)
                    return;
                if (Clock::now() >= *deadline)
                    self->time_out();
                else
                    self->arm_watchdog();
            });
        }

        void time_out()
        {
            timed_out = true;
            if (connection)
                connection->close();
        }

        EventSink m_sink;
        std::mutex m_activity_mutex;
        Clock::time_point m_last_activity;
        Watch m_watching { Watch::None };
        Clock::time_point m_chunk_start;
        std::optional<Clock::time_point> m_armed;
        uint64_t m_generation { 0 };
    };

    // A read cursor over a private copy of a bytes body.
    class BytesSource final : public ByteSource {
    public:
        explicit BytesSource(Bytes bytes)
            : m_bytes(std::move(bytes))
        {
        }
        SourceRead read(char* into, size_t capacity) override
        {
            const size_t take = std::min(capacity, m_bytes.size() - m_offset);
            std::memcpy(into, m_bytes.data() + m_offset, take);
            m_offset += take;
            return { SourceRead::Status::Data, take, {} };
        }

    private:
        Bytes m_bytes;
        size_t m_offset { 0 };
    };

    class FileSource final : public ByteSource {
    public:
        explicit FileSource(int fd)
            : m_fd(fd)
        {
        }
        ~FileSource() override { ::close(m_fd); }
        SourceRead read(char* into, size_t capacity) override
        {
            const ssize_t got = ::read(m_fd, into, capacity);
            if (got >= 0)
                return { SourceRead::Status::Data, static_cast<size_t>(got), {} };
            if (errno == EINTR)
                return { SourceRead::Status::Interrupted, 0, {} };
            return { SourceRead::Status::Failed, 0, std::strerror(errno) };
        }

    private:
        int m_fd;
    };

    // One read of the body on a blocking thread: a chunk (empty at the end) or an error text.
    struct ChunkRead {
        Bytes chunk;
        std::optional<std::string> error;
    };

    ChunkRead read_body_chunk(const RequestHandle& handle, ByteSource& source)
    {
        Bytes buffer(UPLOAD_CHUNK, '\0');
        for (;;) {
            if (handle.finished.load())
                return { {}, "upload cancelled" };
            const SourceRead read = source.read(buffer.data(), buffer.size());
            if (read.status == SourceRead::Status::Interrupted)
                continue;
            if (read.status == SourceRead::Status::Failed)
                return { {}, read.error.empty() ? std::string("request body read failed") : read.error };
            buffer.resize(std::min(read.count, UPLOAD_CHUNK));
            return { std::move(buffer), std::nullopt };
        }
    }

    // Awaits one read of the source on a blocking thread; the result comes back on the strand.
    template <class Token>
    auto async_read_source(
        std::shared_ptr<RequestHandle> handle, std::shared_ptr<ByteSource> source, Token&& token)
    {
        return asio::async_initiate<Token, void(error_code, ChunkRead)>(
            [](auto handler, std::shared_ptr<RequestHandle> handle, std::shared_ptr<ByteSource> source) {
                auto work = asio::make_work_guard(handle->strand);
                Runtime::get().run_blocking(
                    [handle, source, handler = std::move(handler), work = std::move(work)]() mutable {
                        ChunkRead read = read_body_chunk(*handle, *source);
                        auto strand = handle->strand;
                        asio::post(strand, [handler = std::move(handler), read = std::move(read)]() mutable {
                            std::move(handler)(error_code {}, std::move(read));
                        });
                    });
            },
            token, std::move(handle), std::move(source));
    }

    struct Failure {
        HttpError error;
    };

    struct Prepared {
        Url url;
        std::string head_without_target;
        std::string target;
        std::string method;
        std::shared_ptr<ByteSource> source;
        std::optional<uint64_t> total;
        bool chunked { false };
        bool head_request { false };
        bool has_body { false };
        uint64_t sent { 0 };
    };

    // Checks and prepares everything that does not touch the network.
    std::variant<Prepared, Failure> prepare(PreparedRequest& request, const ProxyConfig& proxies)
    {
        Prepared prepared;
        if (!valid_header_name(request.method))
            return Failure { HttpError::io("invalid HTTP method") };
        prepared.method = request.method;
        prepared.head_request = request.method == "HEAD";
        auto url = Url::parse(request.url);
        if (!url || !url->has_host() || (url->scheme() != "http" && url->scheme() != "https"))
            return Failure { HttpError::io("builder error: invalid URL " + request.url) };
        prepared.url = *url;
        for (const auto& [name, value] : request.headers) {
            if (!valid_header_name(name))
                return Failure { HttpError::io("invalid HTTP header name") };
            if (!valid_header_value(value))
                return Failure { HttpError::io("failed to parse header value") };
        }
        if (auto* shared = std::get_if<prepared::Shared>(&request.body)) {
            Bytes copy = shared->bytes ? *shared->bytes : Bytes();
            prepared.total = copy.size();
            prepared.source = std::make_shared<BytesSource>(std::move(copy));
        } else if (auto* file = std::get_if<prepared::File>(&request.body)) {
            const int fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return Failure { HttpError::io(std::strerror(errno)) };
            prepared.source = std::make_shared<FileSource>(fd);
            prepared.total = file->length;
        } else if (auto* stream = std::get_if<prepared::Stream>(&request.body)) {
            std::unique_ptr<ByteSource> taken = stream->source ? stream->source->take() : nullptr;
            if (!taken)
                return Failure { HttpError::io("request body already consumed") };
            prepared.source = std::move(taken);
            prepared.total = stream->length;
            prepared.chunked = !stream->length;
        }
        prepared.has_body = prepared.source != nullptr;
        const Url* proxy = proxies.proxy_for(prepared.url);
        // Through an HTTP proxy a plain request names the whole URL; a TLS one goes through a tunnel.
        if (proxy && prepared.url.scheme() == "http")
            prepared.target = "http://" + host_header(prepared.url) + origin_form(prepared.url);
        else
            prepared.target = origin_form(prepared.url);
        std::string head;
        if (!has_header(request.headers, "host"))
            head += "host: " + host_header(prepared.url) + "\r\n";
        for (const auto& [name, value] : request.headers)
            head.append(name).append(": ").append(value).append("\r\n");
        if (prepared.total)
            head += "content-length: " + std::to_string(*prepared.total) + "\r\n";
        else if (prepared.chunked)
            head += "transfer-encoding: chunked\r\n";
        head += "\r\n";
        prepared.head_without_target = std::move(head);
        return prepared;
    }

    std::string pool_key(const Url& url, const Url* proxy)
    {
        std::string key
            = url.scheme() + "://" + url.host() + ":" + std::to_string(url.port_or_default().value_or(0));
        if (proxy)
            key += " via " + proxy->host() + ":" + std::to_string(proxy->port_or_default().value_or(80));
        return key;
    }

    std::string bare_host(const Url& url)
    {
        std::string host = url.host();
        if (host.size() > 2 && host.front() == '[')
            host = host.substr(1, host.size() - 2);
        return host;
    }

    // The fields with lower-case names, those of one name together at the place of the first.
    Headers header_pairs(const http::fields& fields)
    {
        Headers pairs;
        for (const auto& field : fields)
            pairs.emplace_back(
                ascii_lower(std::string_view(field.name_string().data(), field.name_string().size())),
                process::utf8::decode_lossy(std::string_view(field.value().data(), field.value().size())));
        // Most heads repeat no name and are already in order; a short one is checked pair by pair.
        constexpr size_t CHECKED = 32;
        bool repeated = pairs.size() > CHECKED;
        for (size_t i = 0; !repeated && i < pairs.size(); ++i)
            for (size_t j = i + 1; !repeated && j < pairs.size(); ++j)
                repeated = pairs[i].first == pairs[j].first;
        if (!repeated)
            return pairs;
        std::vector<std::string> order;
        std::map<std::string, std::vector<std::string>> values;
        for (auto& [name, value] : pairs) {
            auto [slot, inserted] = values.try_emplace(name);
            if (inserted)
                order.push_back(name);
            slot->second.push_back(std::move(value));
        }
        Headers grouped;
        grouped.reserve(pairs.size());
        for (const auto& name : order)
            for (auto& value : values[name])
                grouped.emplace_back(name, std::move(value));
        return grouped;
    }

    using Outcome = std::optional<HttpError>;

    // Connects a new connection (through the proxy's tunnel for TLS), TLS handshake included.
    asio::awaitable<Outcome> connect(RequestHandle& handle, ProviderState& state, const Url& url,
        const Url* proxy, std::shared_ptr<Connection>& connection)
    {
        connection = std::make_shared<Connection>(handle.strand.get_inner_executor().context());
        handle.connection = connection;
        const Url& peer = proxy ? *proxy : url;
        error_code ec;
        const auto port = peer.port_or_default().value_or(80);
        if (peer.host_is_ip()) {
            // An address needs no lookup (and no resolver thread).
            const tcp::endpoint endpoint(asio::ip::make_address(bare_host(peer), ec), port);
            if (!ec)
                co_await connection->socket.async_connect(endpoint, redirect_error(use_awaitable, ec));
        } else {
            tcp::resolver resolver(handle.strand);
            auto endpoints = co_await resolver.async_resolve(
                bare_host(peer), std::to_string(port), redirect_error(use_awaitable, ec));
            if (ec)
                co_return HttpError::io("error trying to connect: dns error: " + ec.message());
            if (handle.aborted)
                co_return std::nullopt;
            co_await asio::async_connect(connection->socket, endpoints, redirect_error(use_awaitable, ec));
        }
        if (ec)
            co_return HttpError::io("error trying to connect: " + ec.message());
        connection->socket.set_option(tcp::no_delay(true), ec);
        if (url.scheme() != "https")
            co_return std::nullopt;
        if (proxy) {
            const std::string authority
                = url.host() + ":" + std::to_string(url.port_or_default().value_or(443));
            const std::string tunnel
                = "CONNECT " + authority + " HTTP/1.1\r\nhost: " + authority + "\r\n\r\n";
            co_await asio::async_write(
                connection->socket, asio::buffer(tunnel), redirect_error(use_awaitable, ec));
            if (ec)
                co_return HttpError::io("error trying to connect: " + ec.message());
            http::response_parser<http::empty_body> answer;
            answer.skip(true);
            co_await http::async_read_header(
                connection->socket, connection->buffer, answer, redirect_error(use_awaitable, ec));
            if (ec)
                co_return HttpError::io("error trying to connect: " + ec.message());
            if (answer.get().result_int() != 200)
                co_return HttpError::io("error trying to connect: unsuccessful tunnel");
            connection->buffer.consume(connection->buffer.size());
        }
        connection->tls
            = std::make_unique<asio::ssl::stream<tcp::socket>>(std::move(connection->socket), *state.tls);
        if (!prepare_tls(connection->tls->native_handle(), url))
            co_return HttpError::io("error trying to connect: the TLS session could not be set up");
        co_await connection->tls->async_handshake(
            asio::ssl::stream_base::client, redirect_error(use_awaitable, ec));
        if (ec)
            co_return HttpError::io(
                "error trying to connect: " + tls_failure_text(connection->tls->native_handle(), ec));
        co_return std::nullopt;
    }

    // What happened on one connection: the request may be retried on a fresh one only when a
    // reused connection failed before anything of the answer or the body was used.
    struct Attempt {
        Outcome error;
        bool retry { false };
        bool keep { false };
    };

    template <class Stream>
    asio::awaitable<Attempt> exchange_on(std::shared_ptr<RequestHandle> handle, Stream& stream,
        Connection& connection, Prepared& prepared, bool reused)
    {
        error_code ec;
        Attempt attempt;
        const std::string head
            = prepared.method + " " + prepared.target + " HTTP/1.1\r\n" + prepared.head_without_target;
        co_await asio::async_write(stream, asio::buffer(head), redirect_error(use_awaitable, ec));
        if (ec) {
            attempt.retry = reused && !prepared.has_body;
            attempt.error = HttpError::io("error sending request: " + ec.message());
            co_return attempt;
        }
        if (prepared.source) {
            for (;;) {
                ChunkRead read = co_await async_read_source(handle, prepared.source, use_awaitable);
                if (handle->aborted)
                    co_return attempt;
                if (read.error) {
                    prepared.source.reset();
                    attempt.error = HttpError::io(*read.error);
                    co_return attempt;
                }
                if (read.chunk.empty())
                    break;
                const uint64_t size = read.chunk.size();
                prepared.sent += size;
                handle->emit(event::UploadProgress { prepared.sent, prepared.total });
                if (prepared.chunked) {
                    char size_line[32];
                    const int length = std::snprintf(
                        size_line, sizeof size_line, "%llx\r\n", static_cast<unsigned long long>(size));
                    std::array<asio::const_buffer, 3> parts { asio::buffer(
                                                                  size_line, static_cast<size_t>(length)),
                        asio::buffer(read.chunk), asio::buffer("\r\n", 2) };
                    co_await asio::async_write(stream, parts, redirect_error(use_awaitable, ec));
                } else {
                    co_await asio::async_write(
                        stream, asio::buffer(read.chunk), redirect_error(use_awaitable, ec));
                }
                if (ec) {
                    attempt.error = HttpError::io("error sending request body: " + ec.message());
                    co_return attempt;
                }
            }
            prepared.source.reset();
            if (prepared.chunked) {
                co_await asio::async_write(
                    stream, asio::buffer("0\r\n\r\n", 5), redirect_error(use_awaitable, ec));
                if (ec) {
                    attempt.error = HttpError::io("error sending request body: " + ec.message());
                    co_return attempt;
                }
            }
        }

        std::optional<http::response_parser<http::buffer_body>> parser;
        for (;;) {
            parser.emplace();
            parser->header_limit(HEAD_LIMIT);
            parser->body_limit(std::numeric_limits<uint64_t>::max());
            if (prepared.head_request)
                parser->skip(true);
            co_await http::async_read_header(
                stream, connection.buffer, *parser, redirect_error(use_awaitable, ec));
            if (handle->aborted)
                co_return attempt;
            if (ec) {
                attempt.retry = reused && !parser->got_some() && !handle->timed_out && !prepared.has_body;
                attempt.error = HttpError::io("error reading a response head: " + ec.message());
                co_return attempt;
            }
            const unsigned status = parser->get().result_int();
            if (status >= 100 && status < 200 && status != 101)
                continue;
            break;
        }
        handle->unwatch();
        const auto& message = parser->get();
        std::optional<uint64_t> length;
        if (auto declared = parser->content_length())
            length = *declared;
        handle->emit(event::Head { static_cast<uint16_t>(message.result_int()), length, header_pairs(message),
            prepared.url.href() });

        for (;;) {
            while (handle->credit == 0 && !handle->aborted) {
                handle->wake.expires_at(Clock::time_point::max());
                co_await handle->wake.async_wait(redirect_error(use_awaitable, ec));
            }
            if (handle->aborted)
                co_return attempt;
            --handle->credit;
            handle->watch_chunk();
            Bytes chunk;
            while (!parser->is_done()) {
                // A body of known length needs no more room than it has left (a small answer then
                // costs no 64 KiB buffer).
                size_t room = DOWNLOAD_CHUNK;
                if (auto left = parser->content_length_remaining(); left && *left > 0)
                    room = static_cast<size_t>(std::min<uint64_t>(*left, DOWNLOAD_CHUNK));
                chunk.resize(room);
                parser->get().body().data = chunk.data();
                parser->get().body().size = chunk.size();
                parser->get().body().more = true;
                co_await http::async_read_some(
                    stream, connection.buffer, *parser, redirect_error(use_awaitable, ec));
                if (ec == http::error::need_buffer)
                    ec = {};
                if (handle->aborted)
                    co_return attempt;
                if (ec) {
                    attempt.error = HttpError::io("error reading a body from connection: " + ec.message());
                    co_return attempt;
                }
                const size_t got = room - parser->get().body().size;
                chunk.resize(got);
                if (got > 0)
                    break;
            }
            handle->unwatch();
            if (chunk.empty()) {
                attempt.keep = parser->keep_alive() && connection.buffer.size() == 0;
                co_return attempt;
            }
            handle->emit(event::Data { std::move(chunk) });
        }
    }

    asio::awaitable<void> run_request(
        std::shared_ptr<RequestHandle> handle, std::shared_ptr<ProviderState> state, PreparedRequest request)
    {
        if (handle->aborted || handle->finished.load())
            co_return;
        struct StopWatching {
            RequestHandle& handle;
            ~StopWatching() { handle.stop_watching(); }
        } stop_watching { *handle };
        auto ready = prepare(request, state->proxies);
        if (auto* failure = std::get_if<Failure>(&ready)) {
            handle->emit(event::Failed { failure->error });
            co_return;
        }
        Prepared& prepared = std::get<Prepared>(ready);
        const Url* proxy = state->proxies.proxy_for(prepared.url);
        const std::string key = pool_key(prepared.url, proxy);
        handle->watch_idle();
        for (int round = 0; round < 2; ++round) {
            std::shared_ptr<Connection> connection = state->pool.take(key);
            const bool reused = connection != nullptr;
            Outcome failed;
            if (connection) {
                handle->connection = connection;
            } else {
                failed = co_await connect(*handle, *state, prepared.url, proxy, connection);
            }
            if (handle->aborted)
                co_return;
            Attempt attempt;
            if (failed)
                attempt.error = failed;
            else if (connection->tls)
                attempt = co_await exchange_on(handle, *connection->tls, *connection, prepared, reused);
            else
                attempt = co_await exchange_on(handle, connection->socket, *connection, prepared, reused);
            handle->unwatch();
            handle->connection.reset();
            if (handle->aborted)
                co_return;
            if (!attempt.error) {
                if (attempt.keep) {
                    // Only this task holds the connection now.
                    state->pool.put(key, std::move(connection));
                } else {
                    connection->close();
                }
                handle->emit(event::Done {});
                co_return;
            }
            if (connection)
                connection->close();
            if (handle->timed_out) {
                handle->emit(event::Failed { HttpError::timeout() });
                co_return;
            }
            if (!attempt.retry) {
                handle->emit(event::Failed { *attempt.error });
                co_return;
            }
            handle->watch_idle();
        }
    }

    class AsyncProvider final : public HttpProvider {
    public:
        AsyncProvider()
            : m_state(std::make_shared<ProviderState>())
        {
            m_state->tls = tls_config();
            m_state->proxies = ProxyConfig::from_environment();
        }

        ProviderCapabilities capabilities() const override { return async_capabilities(); }

        std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) override
        {
            auto& runtime = Runtime::get();
            auto handle = std::make_shared<RequestHandle>(
                std::move(sink), runtime.make_strand(url_origin(request.url)), request.timeout);
            asio::co_spawn(handle->strand, run_request(handle, m_state, std::move(request)),
                [handle](std::exception_ptr error) {
                    if (!error)
                        return;
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& caught) {
                        handle->emit(event::Failed { HttpError::io(caught.what()) });
                    }
                });
            return handle;
        }

        std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest request, WebSocketSink sink) override
        {
            return open_websocket(std::move(request), std::move(sink));
        }

    private:
        std::shared_ptr<ProviderState> m_state;
    };

}

}

namespace zub::http {

std::shared_ptr<HttpProvider> make_async_provider(const TransportSettings&)
{
    return std::make_shared<async::AsyncProvider>();
}

ProviderCapabilities async_capabilities()
{
    ProviderCapabilities capabilities;
    for (size_t position : { 0, 1, 2, 3, 11, 12, 13 })
        capabilities.flags[position] = true;
    return capabilities;
}

}
