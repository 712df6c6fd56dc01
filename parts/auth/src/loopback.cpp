#include <zub/auth/loopback.hpp>

#include <zub/auth/config.hpp>
#include <zub/auth/form.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/named_thread.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zub::auth {

namespace {

    constexpr std::string_view BUILTIN_PAGE
        = "<!doctype html><html><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
          "<title>Signed in</title><style>"
          "body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;"
          "height:100vh;margin:0;background:#f4f5f7;color:#1f2933}"
          "main{text-align:center;padding:2rem}h1{font-size:1.4rem;margin:0 0 .5rem}p{margin:0;color:#52606d}"
          "</style></head><body><main><h1>Signed in</h1>"
          "<p>You can close this window and return to the app.</p></main></body></html>";

    constexpr size_t HEAD_LIMIT = 65536;
    constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);
    constexpr int READ_TIMEOUT_SECONDS = 10;

    AuthError listener_error(int error)
    {
        return AuthError::platform("loopback listener: " + std::string(std::strerror(error)));
    }

    void write_all(int fd, std::string_view data)
    {
        while (!data.empty()) {
            ssize_t wrote = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return;
            data.remove_prefix(size_t(wrote));
        }
    }

    void answer(int fd, int status, std::string_view body)
    {
        std::string_view reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : "Not Found";
        std::string_view type = status == 200 ? "text/html; charset=utf-8" : "text/plain";
        std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n"
            + "Content-Type: " + std::string(type) + "\r\n" + "Content-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
        write_all(fd, head + std::string(body));
    }

    // Reads until the blank line ending the head, the peer's close, a failed or timed-out read, or
    // more than the head limit; the body is never read.
    std::string read_head(int fd)
    {
        std::string buffer;
        buffer.reserve(4096);
        char piece[1024];
        while (buffer.find("\r\n\r\n") == std::string::npos && buffer.size() <= HEAD_LIMIT) {
            ssize_t got = ::recv(fd, piece, sizeof piece, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            buffer.append(piece, size_t(got));
        }
        return buffer;
    }

    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    };

}

std::string_view builtin_callback_page() { return BUILTIN_PAGE; }

Task<CallbackResult> wait_for_callback(CallbackReceiver receiver)
{
    auto outcome = co_await receiver;
    if (!outcome)
        co_return Err { AuthError::cancelled() };
    co_return std::move(*outcome);
}

LoopbackListener::LoopbackListener(int fd, std::uint16_t port, std::string redirect_uri)
    : m_fd(fd)
    , m_port(port)
    , m_redirect_uri(std::move(redirect_uri))
{
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_port(other.m_port)
    , m_redirect_uri(std::move(other.m_redirect_uri))
{
}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_port = other.m_port;
        m_redirect_uri = std::move(other.m_redirect_uri);
    }
    return *this;
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

Result<LoopbackListener, AuthError> LoopbackListener::bind(std::string_view path, std::uint16_t port)
{
    std::string full = path.empty() ? "/callback"
        : path.starts_with("/")     ? std::string(path)
                                    : "/" + std::string(path);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Err { listener_error(errno) };
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        int error = errno;
        ::close(fd);
        return Err { listener_error(error) };
    }
    std::uint16_t bound = ntohs(address.sin_port);
    return LoopbackListener(fd, bound, "http://127.0.0.1:" + std::to_string(bound) + full);
}

CallbackResult LoopbackListener::serve(std::chrono::milliseconds limit, std::string_view page)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return Err { listener_error(errno) };

    std::string expected = "/";
    size_t slashes = 0;
    for (size_t i = 0; i < m_redirect_uri.size(); ++i) {
        if (m_redirect_uri[i] == '/' && ++slashes == 3) {
            expected = "/" + m_redirect_uri.substr(i + 1);
            break;
        }
    }

    for (;;) {
        int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return Err { AuthError::timed_out() };
                std::this_thread::sleep_for(POLL_INTERVAL);
                continue;
            }
            return Err { listener_error(errno) };
        }
        FdCloser closer { connection };
        // An accepted socket may inherit O_NONBLOCK; reads block with a time limit instead.
        int connection_flags = ::fcntl(connection, F_GETFL);
        if (connection_flags >= 0)
            ::fcntl(connection, F_SETFL, connection_flags & ~O_NONBLOCK);
        timeval timeout { READ_TIMEOUT_SECONDS, 0 };
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

        std::string head = process::utf8::decode_lossy(read_head(connection));
        std::string_view line = head;
        if (size_t end = line.find('\n'); end != std::string_view::npos) {
            line = line.substr(0, end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
        }
        size_t first_space = line.find(' ');
        if (first_space == std::string_view::npos) {
            answer(connection, 400, "bad request");
            log::trace("zub_part_auth::loopback", "answered 400 to a request line without a space");
            continue;
        }
        std::string_view method = line.substr(0, first_space);
        std::string_view target = line.substr(first_space + 1);
        if (size_t second_space = target.find(' '); second_space != std::string_view::npos)
            target = target.substr(0, second_space);
        std::string_view target_path = target.substr(0, target.find('?'));
        if (method != "GET" || target_path != expected) {
            answer(connection, 404, "not found");
            log::trace("zub_part_auth::loopback", "answered 404 to a request that is not the callback");
            continue;
        }
        answer(connection, 200, page);
        std::string_view base = m_redirect_uri;
        while (!expected.empty() && base.ends_with(expected))
            base.remove_suffix(expected.size());
        log::trace("zub_part_auth::loopback", "the callback arrived");
        return std::string(base) + std::string(target);
    }
}

LoopbackHandle LoopbackListener::start(
    LoopbackListener listener, std::chrono::milliseconds limit, std::optional<std::string> page)
{
    CallbackSlot slot = CallbackSlot::create();
    LoopbackHandle handle;
    handle.slot.emplace(std::move(slot.receiver));
    // The thread owns the listener and the sending half; std::function wants a copyable body.
    struct Work {
        LoopbackListener listener;
        std::chrono::milliseconds limit;
        std::optional<std::string> page;
        CallbackSender sender;
    };
    auto work = std::make_shared<Work>(
        Work { std::move(listener), limit, std::move(page), std::move(slot.sender) });
    handle.started = reactive::start_named_thread("zub-auth-loopba", [work] {
        CallbackResult result
            = work->listener.serve(work->limit, work->page ? std::string_view(*work->page) : BUILTIN_PAGE);
        work->listener.close();
        std::move(work->sender).complete(std::move(result));
    }).has_value();
    return handle;
}

Task<CallbackResult> LoopbackListener::wait(LoopbackHandle handle)
{
    if (!handle.started || !handle.slot)
        co_return Err { AuthError::platform("could not start the loopback thread") };
    co_return co_await wait_for_callback(std::move(*handle.slot));
}

bool same_redirect_endpoint(std::string_view registered, std::string_view incoming)
{
    Result<http::Url, AuthError> expected = parse_auth_url(registered);
    Result<http::Url, AuthError> got = parse_auth_url(incoming);
    if (!expected || !got)
        return false;
    auto without_query = [](const http::Url& url) {
        std::string href = url.href();
        if (url.query())
            href.resize(href.size() - url.query()->size() - 1);
        return href;
    };
    if (without_query(*expected) != without_query(*got))
        return false;
    FormPairs wanted = expected->query() ? form_pairs(*expected->query()) : FormPairs {};
    FormPairs present = got->query() ? form_pairs(*got->query()) : FormPairs {};
    if (!wanted.empty() && present.empty())
        return false;
    for (const FormPair& pair : wanted) {
        size_t count = 0;
        bool equal = false;
        for (const FormPair& other : present) {
            if (other.first == pair.first) {
                ++count;
                equal = other.second == pair.second;
            }
        }
        if (count != 1 || !equal)
            return false;
    }
    return true;
}

}
