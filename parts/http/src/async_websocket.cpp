#include "async_transport.hpp"

#include <zub/http/headers.hpp>
#include <zub/reactive/timer_service.hpp>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <deque>
#include <mutex>

// The WebSocket handle and task of the asynchronous transport. The handle queues commands for the
// task in a channel of 64 places and grants it permits; the task opens the connection under the
// request's limit, then serves commands, and reads one incoming message per permit.
namespace zub::http::async {

namespace {

    namespace beast = boost::beast;
    namespace http = beast::http;
    namespace websocket = beast::websocket;
    using asio::redirect_error;
    using asio::use_awaitable;
    using boost::system::error_code;

    constexpr size_t COMMAND_PLACES = 64;
    constexpr auto ABORT_AFTER_CLOSE = std::chrono::milliseconds(250);
    const char* const QUEUE_REFUSED = "WebSocket closed or send queue full";

    // A TCP socket whose WebSocket teardown (after a close, ours or the peer's, or after a peer's
    // protocol error) waits for the peer to end the connection no longer than a close does: Beast
    // tears down after a protocol error without its close time limit, so a silent peer would keep
    // the connection open for good.
    class LimitedTeardownSocket : public tcp::socket {
    public:
        explicit LimitedTeardownSocket(tcp::socket&& socket)
            : tcp::socket(std::move(socket))
            , m_limit(get_executor())
        {
        }
        void limit_teardown()
        {
            m_limit.expires_after(ABORT_AFTER_CLOSE);
            // A timer destroyed with the socket completes with an error and touches nothing.
            m_limit.async_wait([this](error_code ec) {
                if (ec)
                    return;
                error_code ignored;
                close(ignored);
            });
        }

    private:
        asio::steady_timer m_limit;
    };

    // Found by argument-dependent lookup from Beast's stream, in place of Beast's own teardowns.
    template <class Handler>
    void async_teardown(beast::role_type role, LimitedTeardownSocket& socket, Handler&& handler)
    {
        socket.limit_teardown();
        websocket::async_teardown(role, static_cast<tcp::socket&>(socket), std::forward<Handler>(handler));
    }
    template <class Handler>
    void async_teardown(
        beast::role_type role, asio::ssl::stream<LimitedTeardownSocket>& stream, Handler&& handler)
    {
        stream.next_layer().limit_teardown();
        beast::async_teardown(role, stream, std::forward<Handler>(handler));
    }

    struct WsCommand {
        enum class Kind : uint8_t { Send, Ping, Close };
        Kind kind { Kind::Send };
        WsItem item;
        std::optional<SendCompletion> reply;
        uint16_t code { 1000 };
        std::string reason;
    };

    class WsHandle final : public WebSocketDriver, public std::enable_shared_from_this<WsHandle> {
    public:
        WsHandle(WebSocketSink sink, Strand strand)
            : strand(strand)
            , wake_commands(strand)
            , wake_credit(strand)
            , watchdog(strand)
            , m_sink(std::move(sink))
        {
        }

        // The only way events reach the sink: at most one terminal event, nothing after it.
        void deliver(WebSocketTransportEvent event)
        {
            const bool terminal = std::holds_alternative<ws_event::Closed>(event)
                || std::holds_alternative<ws_event::Failed>(event);
            if (terminal) {
                if (closed.exchange(true))
                    return;
            } else if (closed.load()) {
                return;
            }
            m_sink(std::move(event));
        }

        void send(WsItem item, SendCompletion done) override
        {
            WsCommand command;
            command.item = std::move(item);
            command.reply.emplace(std::move(done));
            submit(std::move(command));
        }
        void ping(SendCompletion done) override
        {
            WsCommand command;
            command.kind = WsCommand::Kind::Ping;
            command.reply.emplace(std::move(done));
            submit(std::move(command));
        }
        void close(uint16_t code, std::string reason) override
        {
            deliver(ws_event::Closed { code, reason });
            WsCommand command;
            command.kind = WsCommand::Kind::Close;
            command.code = code;
            command.reason = std::move(reason);
            submit(std::move(command));
            if (take_task()) {
                // A peer that never answers the close does not keep the connection.
                reactive::TimerThread::process_timers().register_timer(
                    ABORT_AFTER_CLOSE, [self = shared_from_this()] { self->abort_soon(); });
            }
        }
        void grant(uint32_t credit_added) override
        {
            if (credit_added == 0)
                return;
            asio::post(strand, [self = shared_from_this(), credit_added] {
                self->credit += credit_added;
                self->wake_credit.cancel();
            });
        }

        // Queues the command without waiting, or refuses it at once.
        void submit(WsCommand command)
        {
            {
                std::lock_guard lock(m_mutex);
                if (!m_receiver_gone && m_commands.size() < COMMAND_PLACES) {
                    m_commands.push_back(std::move(command));
                    asio::post(strand, [self = shared_from_this()] { self->wake_commands.cancel(); });
                    return;
                }
            }
            refuse(std::move(command));
        }

        void refuse(WsCommand command)
        {
            if (command.kind == WsCommand::Kind::Close) {
                deliver(ws_event::Closed { command.code, command.reason });
                if (take_task())
                    abort_soon();
                return;
            }
            std::move(*command.reply).complete(Err { HttpError::io(QUEUE_REFUSED) });
        }

        std::optional<WsCommand> next_command()
        {
            std::lock_guard lock(m_mutex);
            if (m_commands.empty())
                return std::nullopt;
            WsCommand command = std::move(m_commands.front());
            m_commands.pop_front();
            return command;
        }

        // The task has ended: later commands are refused, waiting ones answered.
        void release_receiver()
        {
            std::deque<WsCommand> left;
            {
                std::lock_guard lock(m_mutex);
                m_receiver_gone = true;
                left.swap(m_commands);
            }
            for (auto& command : left)
                if (command.kind != WsCommand::Kind::Close)
                    std::move(*command.reply).complete(Err { HttpError::io(QUEUE_REFUSED) });
        }

        void store_task()
        {
            std::lock_guard lock(m_task_mutex);
            m_task = true;
        }
        bool take_task()
        {
            std::lock_guard lock(m_task_mutex);
            return std::exchange(m_task, false);
        }

        void abort_soon()
        {
            asio::post(strand, [self = shared_from_this()] {
                self->aborted = true;
                self->ended = true;
                self->wake_commands.cancel();
                self->wake_credit.cancel();
                self->watchdog.cancel();
                if (self->close_io)
                    self->close_io();
            });
        }

        Strand strand;
        // One waiter each: the command loop and the read loop (setting a timer's expiry cancels
        // its waits, so the two loops cannot share one).
        asio::steady_timer wake_commands;
        asio::steady_timer wake_credit;
        asio::steady_timer watchdog;
        std::atomic<bool> closed { false };
        // Strand only.
        uint32_t credit { 0 };
        bool aborted { false };
        bool ended { false };
        bool timed_out { false };
        std::function<void()> close_io;

    private:
        WebSocketSink m_sink;
        std::mutex m_mutex;
        std::deque<WsCommand> m_commands;
        bool m_receiver_gone { false };
        std::mutex m_task_mutex;
        bool m_task { false };
    };

    template <class Ws> void end_connection(WsHandle& handle, Ws& ws)
    {
        handle.ended = true;
        handle.wake_commands.cancel();
        handle.wake_credit.cancel();
        error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);
    }

    template <class Ws>
    asio::awaitable<void> read_loop(std::shared_ptr<WsHandle> handle, std::shared_ptr<Ws> ws)
    {
        error_code ec;
        for (;;) {
            while (handle->credit == 0 && !handle->ended) {
                handle->wake_credit.expires_at(Clock::time_point::max());
                co_await handle->wake_credit.async_wait(redirect_error(use_awaitable, ec));
            }
            if (handle->ended)
                co_return;
            beast::flat_buffer buffer;
            co_await ws->async_read(buffer, redirect_error(use_awaitable, ec));
            if (handle->ended)
                co_return;
            if (ec == websocket::error::closed) {
                const auto& reason = ws->reason();
                const uint16_t code
                    = reason.code == websocket::close_code::none ? 1000 : static_cast<uint16_t>(reason.code);
                handle->deliver(
                    ws_event::Closed { code, std::string(reason.reason.data(), reason.reason.size()) });
                end_connection(*handle, *ws);
                co_return;
            }
            if (ec == asio::error::eof) {
                handle->deliver(ws_event::Closed { 1000, {} });
                end_connection(*handle, *ws);
                co_return;
            }
            if (ec) {
                handle->deliver(ws_event::Failed { HttpError::io(ec.message()) });
                end_connection(*handle, *ws);
                co_return;
            }
            --handle->credit;
            Bytes bytes = beast::buffers_to_string(buffer.data());
            if (ws->got_text())
                handle->deliver(ws_event::Message { ws::Text { std::move(bytes) } });
            else
                handle->deliver(ws_event::Message { ws::Binary { std::move(bytes) } });
        }
    }

    template <class Ws>
    asio::awaitable<void> command_loop(std::shared_ptr<WsHandle> handle, std::shared_ptr<Ws> ws)
    {
        error_code ec;
        for (;;) {
            auto command = handle->ended ? std::nullopt : handle->next_command();
            if (!command) {
                if (handle->ended)
                    co_return;
                handle->wake_commands.expires_at(Clock::time_point::max());
                co_await handle->wake_commands.async_wait(redirect_error(use_awaitable, ec));
                continue;
            }
            if (command->kind == WsCommand::Kind::Close) {
                co_await ws->async_close(
                    websocket::close_reason(
                        static_cast<websocket::close_code>(command->code), command->reason),
                    redirect_error(use_awaitable, ec));
                if (!handle->aborted)
                    handle->deliver(ws_event::Closed { command->code, command->reason });
                end_connection(*handle, *ws);
                co_return;
            }
            if (command->kind == WsCommand::Kind::Ping) {
                co_await ws->async_ping({}, redirect_error(use_awaitable, ec));
                if (ec)
                    std::move(*command->reply).complete(Err { HttpError::io(ec.message()) });
                else
                    std::move(*command->reply).complete(SendOutcome {});
                continue;
            }
            if (auto* text = std::get_if<ws::Text>(&command->item)) {
                ws->text(true);
                co_await ws->async_write(asio::buffer(text->bytes), redirect_error(use_awaitable, ec));
            } else if (auto* binary = std::get_if<ws::Binary>(&command->item)) {
                ws->binary(true);
                co_await ws->async_write(asio::buffer(binary->bytes), redirect_error(use_awaitable, ec));
            } else {
                const auto& close = std::get<ws::Close>(command->item);
                websocket::close_reason reason;
                if (close.reason)
                    reason = websocket::close_reason(
                        static_cast<websocket::close_code>(close.reason->code), close.reason->reason);
                co_await ws->async_close(reason, redirect_error(use_awaitable, ec));
            }
            if (handle->aborted) {
                std::move(*command->reply).complete(Err { HttpError::io(QUEUE_REFUSED) });
                co_return;
            }
            if (ec) {
                std::move(*command->reply).complete(Err { HttpError::io(ec.message()) });
                handle->deliver(ws_event::Failed { HttpError::io(ec.message()) });
                end_connection(*handle, *ws);
                co_return;
            }
            std::move(*command->reply).complete(SendOutcome {});
        }
    }

    struct Opening {
        Url url;
        Headers headers;
    };

    // Checks the URL and the header fields before anything is sent.
    std::variant<Opening, HttpError> check(PreparedRequest& request)
    {
        auto url = Url::parse(request.url);
        if (!url || !url->has_host() || (url->scheme() != "ws" && url->scheme() != "wss"))
            return HttpError::io("URL error: unsupported URL " + request.url);
        Opening opening { *url, {} };
        for (auto& [name, value] : request.headers) {
            if (!valid_header_name(name))
                return HttpError::io("invalid HTTP header name");
            if (!valid_header_value(value))
                return HttpError::io("failed to parse header value");
        }
        opening.headers = std::move(request.headers);
        if (!request.protocols.empty()) {
            std::string joined;
            for (const auto& protocol : request.protocols)
                joined += (joined.empty() ? "" : ", ") + protocol;
            if (!valid_header_value(joined))
                return HttpError::io("failed to parse header value");
            remove_headers(opening.headers, "sec-websocket-protocol");
            opening.headers.emplace_back("Sec-WebSocket-Protocol", joined);
        }
        return opening;
    }

    template <class Ws>
    asio::awaitable<void> serve(std::shared_ptr<WsHandle> handle, std::shared_ptr<Ws> ws, Opening opening)
    {
        error_code ec;
        ws->set_option(
            websocket::stream_base::decorator([headers = opening.headers](websocket::request_type& request) {
                for (const auto& [name, value] : headers)
                    request.insert(name, value);
            }));
        websocket::response_type response;
        co_await ws->async_handshake(
            response, host_header(opening.url), origin_form(opening.url), redirect_error(use_awaitable, ec));
        handle->watchdog.cancel();
        if (handle->aborted)
            co_return;
        if (handle->timed_out) {
            handle->deliver(ws_event::Failed { HttpError::timeout() });
            co_return;
        }
        if (ec) {
            handle->deliver(ws_event::Failed { HttpError::io(ec.message()) });
            co_return;
        }
        std::optional<std::string> protocol;
        if (auto found = response.find(http::field::sec_websocket_protocol); found != response.end()) {
            const std::string_view value(found->value().data(), found->value().size());
            if (visible_ascii(value))
                protocol = std::string(value);
        }
        handle->deliver(ws_event::Opened { protocol });
        asio::co_spawn(handle->strand, read_loop(handle, ws), asio::detached);
        co_await command_loop(handle, ws);
    }

    asio::awaitable<void> run_websocket(std::shared_ptr<WsHandle> handle, PreparedRequest request)
    {
        auto checked = check(request);
        if (auto* error = std::get_if<HttpError>(&checked)) {
            handle->deliver(ws_event::Failed { *error });
            co_return;
        }
        Opening opening = std::move(std::get<Opening>(checked));
        if (auto deadline = deadline_after(Clock::now(), request.timeout)) {
            handle->watchdog.expires_at(*deadline);
            handle->watchdog.async_wait([handle](error_code ec) {
                if (ec || handle->aborted)
                    return;
                handle->timed_out = true;
                if (handle->close_io)
                    handle->close_io();
            });
        }
        tcp::socket socket(handle->strand.get_inner_executor().context());
        handle->close_io = [&socket] {
            error_code ignored;
            socket.close(ignored);
        };
        error_code ec;
        std::string host = opening.url.host();
        if (host.size() > 2 && host.front() == '[')
            host = host.substr(1, host.size() - 2);
        tcp::resolver resolver(handle->strand);
        auto endpoints = co_await resolver.async_resolve(host,
            std::to_string(opening.url.port_or_default().value_or(80)), redirect_error(use_awaitable, ec));
        if (!ec && !handle->aborted && !handle->timed_out)
            co_await asio::async_connect(socket, endpoints, redirect_error(use_awaitable, ec));
        handle->close_io = nullptr;
        if (handle->aborted)
            co_return;
        if (handle->timed_out || ec) {
            handle->watchdog.cancel();
            handle->deliver(
                ws_event::Failed { handle->timed_out ? HttpError::timeout() : HttpError::io(ec.message()) });
            co_return;
        }
        socket.set_option(tcp::no_delay(true), ec);
        if (opening.url.scheme() == "wss") {
            using Stream = websocket::stream<asio::ssl::stream<LimitedTeardownSocket>>;
            auto tls = tls_config();
            auto ws = std::make_shared<Stream>(std::move(socket), *tls);
            handle->close_io = [ws] {
                error_code ignored;
                beast::get_lowest_layer(*ws).close(ignored);
            };
            if (!prepare_tls(ws->next_layer().native_handle(), opening.url)) {
                handle->deliver(ws_event::Failed { HttpError::io("the TLS session could not be set up") });
                co_return;
            }
            co_await ws->next_layer().async_handshake(
                asio::ssl::stream_base::client, redirect_error(use_awaitable, ec));
            if (handle->aborted)
                co_return;
            if (handle->timed_out || ec) {
                handle->watchdog.cancel();
                handle->deliver(ws_event::Failed { handle->timed_out
                        ? HttpError::timeout()
                        : HttpError::io(tls_failure_text(ws->next_layer().native_handle(), ec)) });
                co_return;
            }
            // The context lives as long as the stream that uses it.
            co_await serve(handle, ws, std::move(opening));
            handle->close_io = nullptr;
            (void)tls;
        } else {
            using Stream = websocket::stream<LimitedTeardownSocket>;
            auto ws = std::make_shared<Stream>(std::move(socket));
            handle->close_io = [ws] {
                error_code ignored;
                beast::get_lowest_layer(*ws).close(ignored);
            };
            co_await serve(handle, ws, std::move(opening));
            handle->close_io = nullptr;
        }
    }

}

std::shared_ptr<WebSocketDriver> open_websocket(PreparedRequest request, WebSocketSink sink)
{
    auto& runtime = Runtime::get();
    auto handle = std::make_shared<WsHandle>(std::move(sink), runtime.make_strand(url_origin(request.url)));
    asio::co_spawn(
        handle->strand, run_websocket(handle, std::move(request)), [handle](std::exception_ptr error) {
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& caught) {
                    handle->deliver(ws_event::Failed { HttpError::io(caught.what()) });
                }
            }
            handle->release_receiver();
        });
    handle->store_task();
    return handle;
}

}
