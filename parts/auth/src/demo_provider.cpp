#include "demo_state.hpp"

#include <zub/auth/base64url.hpp>
#include <zub/auth/p256.hpp>
#include <zub/auth/random.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/named_thread.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zub::auth {

namespace {

    // Thread names as the kernel keeps them (15 bytes) of "zub-auth-demo-provider" and
    // "zub-auth-demo-connection".
    constexpr const char* ACCEPT_THREAD = "zub-auth-demo-p";
    constexpr const char* CONNECTION_THREAD = "zub-auth-demo-c";

    AuthError io_error(int error) { return AuthError::platform(std::strerror(error)); }

    // Closes the listener unless the accept thread took it over.
    struct ListenerGuard {
        int fd { -1 };
        ~ListenerGuard()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };

    void serve_connections(int listener, std::shared_ptr<DemoState> state)
    {
        for (;;) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            reactive::ThreadStart started
                = reactive::start_named_thread(CONNECTION_THREAD, [fd, state] { demo::route(fd, *state); });
            if (!started)
                ::close(fd);
        }
    }

}

DemoConfig DemoConfig::standard()
{
    DemoConfig config;
    config.client_id = "zub-demo";
    config.redirect_uris = { "http://127.0.0.1/callback" };
    config.accounts = {
        { "ada", "Ada Lovelace", "ada@example.com" },
        { "alan", "Alan Turing", "alan@example.com" },
    };
    return config;
}

Result<std::string, AuthError> DemoState::draw_token() const
{
    auto bytes = detail::random_bytes_from(environment.random_device.c_str(), 32);
    if (!bytes)
        return Err { bytes.error() };
    return base64url_encode(ByteView(*bytes));
}

const DemoAccount* DemoState::account(std::string_view subject) const
{
    for (const DemoAccount& account : config.accounts)
        if (account.subject == subject)
            return &account;
    return nullptr;
}

DemoProvider::DemoProvider(sockaddr_in address, std::shared_ptr<DemoState> state)
    : m_address(address)
    , m_state(std::move(state))
{
}

struct DemoStarter {
    static DemoProvider make(sockaddr_in address, std::shared_ptr<DemoState> state)
    {
        return DemoProvider(address, std::move(state));
    }
};

Result<DemoProvider, AuthError> DemoProvider::start(DemoConfig config)
{
    return detail::start_demo_provider(std::move(config), {});
}

namespace detail {

    Result<DemoProvider, AuthError> start_demo_provider(DemoConfig config, DemoEnvironment environment)
    {
        if (!environment.monotonic_now)
            environment.monotonic_now = [] { return std::chrono::steady_clock::now(); };

        ListenerGuard listener { ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) };
        if (listener.fd < 0)
            return Err { io_error(errno) };
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(listener.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener.fd, SOMAXCONN) != 0)
            return Err { io_error(errno) };
        socklen_t length = sizeof address;
        if (::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return Err { io_error(errno) };

        auto key = p256_generate_key_from(environment.random_device.c_str());
        if (!key)
            return Err { key.error() };

        auto state = std::make_shared<DemoState>();
        state->config = std::move(config);
        state->issuer = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        state->signing_key = key->d;
        Jwk jwk;
        jwk.kty = "EC";
        jwk.kid = "demo";
        jwk.alg = "ES256";
        jwk.use = "sig";
        jwk.crv = "P-256";
        jwk.x = base64url_encode(ByteView(key->public_key.x.to_bytes_be(32)));
        jwk.y = base64url_encode(ByteView(key->public_key.y.to_bytes_be(32)));
        state->key_set = { std::move(jwk) };
        state->environment = std::move(environment);

        int fd = listener.fd;
        reactive::ThreadStart started
            = reactive::start_named_thread(ACCEPT_THREAD, [fd, state] { serve_connections(fd, state); });
        if (!started)
            return Err { AuthError::platform(started.error().message) };
        listener.fd = -1;
        return DemoStarter::make(address, std::move(state));
    }

}

Provider DemoProvider::metadata() const
{
    const std::string& base = issuer();
    Provider provider;
    provider.issuer = base;
    provider.authorization_endpoint = base + "/authorize";
    provider.token_endpoint = base + "/token";
    provider.userinfo_endpoint = base + "/userinfo";
    provider.jwks_uri = base + "/jwks";
    provider.revocation_endpoint = base + "/revoke";
    provider.end_session_endpoint = base + "/logout";
    provider.scopes_supported = { "openid", "profile", "email" };
    provider.code_challenge_methods_supported = { "S256" };
    return provider;
}

const std::string& DemoProvider::client_id() const { return m_state->config.client_id; }

const std::string& DemoProvider::issuer() const { return m_state->issuer; }

uint16_t DemoProvider::port() const { return ntohs(m_address.sin_port); }

namespace demo {

    namespace {

        constexpr size_t READ_CHUNK = 2048;
        constexpr size_t HEAD_LIMIT = 65536;
        constexpr uint64_t BODY_LIMIT = 1048576;

        // One read of at most READ_CHUNK bytes appended to `buffer`; false at the end of the
        // stream, on a time-out and on an error.
        bool read_more(int fd, std::string& buffer)
        {
            char chunk[READ_CHUNK];
            for (;;) {
                ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got > 0) {
                    buffer.append(chunk, size_t(got));
                    return true;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                return false;
            }
        }

        std::string_view trim(std::string_view text)
        {
            constexpr std::string_view space = " \t\r\n\f\v";
            size_t first = text.find_first_not_of(space);
            if (first == std::string_view::npos)
                return {};
            size_t last = text.find_last_not_of(space);
            return text.substr(first, last - first + 1);
        }

        // An unsigned decimal with an optional '+'; anything else, or more than 64 bits, is 0.
        uint64_t parse_content_length(std::string_view text)
        {
            if (!text.empty() && text.front() == '+')
                text.remove_prefix(1);
            if (text.empty())
                return 0;
            uint64_t value = 0;
            for (char c : text) {
                if (c < '0' || c > '9')
                    return 0;
                uint64_t digit = uint64_t(c - '0');
                if (value > (UINT64_MAX - digit) / 10)
                    return 0;
                value = value * 10 + digit;
            }
            return value;
        }

        std::string_view cut_line(std::string_view line)
        {
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return line;
        }

    }

    std::optional<DemoRequest> read_request(int fd)
    {
        timeval timeout { 10, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

        std::string buffer;
        buffer.reserve(4096);
        size_t head_end = std::string::npos;
        while (head_end == std::string::npos) {
            size_t searched = buffer.size() >= 3 ? buffer.size() - 3 : 0;
            if (!read_more(fd, buffer))
                return std::nullopt;
            size_t found = buffer.find("\r\n\r\n", searched);
            if (found != std::string::npos)
                head_end = found + 4;
            else if (buffer.size() > HEAD_LIMIT)
                return std::nullopt;
        }
        // A head longer than the limit is refused even when its end arrived in the same read.
        if (head_end > HEAD_LIMIT)
            return std::nullopt;

        std::string head = process::utf8::decode_lossy(std::string_view(buffer).substr(0, head_end));
        std::string_view rest(head);
        size_t line_end = rest.find('\n');
        std::string_view request_line = cut_line(rest.substr(0, line_end));
        rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);

        size_t first_space = request_line.find(' ');
        if (first_space == std::string_view::npos)
            return std::nullopt;
        DemoRequest request;
        request.method = std::string(request_line.substr(0, first_space));
        std::string_view after = request_line.substr(first_space + 1);
        std::string target(after.substr(0, after.find(' ')));

        while (!rest.empty()) {
            size_t end = rest.find('\n');
            std::string_view line = cut_line(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            std::string name(trim(line.substr(0, colon)));
            for (char& c : name)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            request.headers.emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
        }

        uint64_t content_length = 0;
        if (auto value = first_param(request.headers, "content-length"))
            content_length = std::min(parse_content_length(*value), BODY_LIMIT);
        request.body = buffer.substr(head_end);
        while (request.body.size() < content_length)
            if (!read_more(fd, request.body))
                break;

        request.path = target.substr(0, target.find('?'));
        request.query = query_pairs(target);
        return request;
    }

    namespace {

        bool is_post_path(std::string_view path)
        {
            return path == "/token" || path == "/revoke" || path == "/decision";
        }

        void dispatch(Connection& connection, DemoState& state, const DemoRequest& request)
        {
            const std::string& method = request.method;
            const std::string& path = request.path;
            if (method == "POST" && is_post_path(path)) {
                FormPairs form = form_pairs(process::utf8::decode_lossy(request.body));
                if (path == "/token")
                    token_endpoint(connection, state, form);
                else if (path == "/revoke")
                    revoke(connection, state, form);
                else
                    decide(connection, state, form);
            } else if (is_post_path(path)) {
                connection.write_error_json(405, "invalid_request", "POST only");
            } else if (method != "GET") {
                connection.write_response(404, "text/plain", "not found");
            } else if (path == "/") {
                home_page(connection, state);
            } else if (path == "/.well-known/openid-configuration") {
                discovery(connection, state);
            } else if (path == "/jwks") {
                jwks(connection, state);
            } else if (path == "/authorize") {
                authorize(connection, state, request.query);
            } else if (path == "/userinfo") {
                userinfo(connection, state, request.headers);
            } else if (path == "/logout") {
                end_session(connection, state, request.query);
            } else {
                connection.write_response(404, "text/plain", "not found");
            }
        }

    }

    void route(int fd, DemoState& state)
    {
        if (auto request = read_request(fd)) {
            Connection connection(fd);
            dispatch(connection, state, *request);
            // Only the method and the path: queries and bodies carry codes and tokens.
            zub::log::trace("zub_part_auth::demo", "{} {} answered {}", request->method, request->path,
                connection.status());
            ::shutdown(fd, SHUT_WR);
        }
        ::close(fd);
    }

    std::optional<std::string> first_param(const FormPairs& pairs, std::string_view name)
    {
        for (const auto& [key, value] : pairs)
            if (key == name)
                return value;
        return std::nullopt;
    }

    std::string param_or_empty(const FormPairs& pairs, std::string_view name)
    {
        return first_param(pairs, name).value_or(std::string());
    }

    bool scope_has(std::string_view scope, std::string_view word)
    {
        for (;;) {
            size_t space = scope.find(' ');
            if (scope.substr(0, space) == word)
                return true;
            if (space == std::string_view::npos)
                return false;
            scope.remove_prefix(space + 1);
        }
    }

}

}
