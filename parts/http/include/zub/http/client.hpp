#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/http/answer.hpp>
#include <zub/http/challenge.hpp>
#include <zub/http/cookie_jar.hpp>
#include <zub/http/error.hpp>
#include <zub/http/exchange_handle.hpp>
#include <zub/http/provider.hpp>
#include <zub/http/request.hpp>
#include <zub/http/router.hpp>
#include <zub/http/websocket.hpp>
#include <zub/reactive/result.hpp>

namespace zub::http {

// Whether a client keeps cookies: Default (a jar of its own unless the transport keeps cookies itself), a
// shared jar, or none.
struct CookieSetting {
    enum class Mode : uint8_t { Default, Jar, Disabled };
    Mode mode { Mode::Default };
    std::shared_ptr<CookieJar> jar;

    static CookieSetting default_setting() { return {}; }
    static CookieSetting shared(std::shared_ptr<CookieJar> jar) { return { Mode::Jar, std::move(jar) }; }
    static CookieSetting disabled() { return { Mode::Disabled, nullptr }; }
};

// A server-key pin: a host pattern ("*.example.com" matches every host below example.com, any other pattern
// one host), the kind of key digest and the digest.
struct ServerPin {
    std::string host_pattern;
    uint8_t kind { 0 };
    std::array<uint8_t, 32> digest {};
};

// Whether a pin's host pattern covers `host`.
bool pin_matches_host(std::string_view pattern, std::string_view host);

// A TLS client certificate.
struct ClientIdentity {
    std::shared_ptr<const Bytes> pkcs12;
    std::string password;
};

// What a transport made for a client receives of its settings.
struct TransportSettings {
    std::array<uint64_t, 2> byte_limits { 8388608, 67108864 };
    std::optional<ClientIdentity> client_identity;
    uint32_t redirect_policy { 0 };
    uint32_t max_redirects { 10 };
    Duration timeout { std::chrono::seconds(30) };
    std::optional<Duration> total_timeout;
    // The builder's transport settings (the first flag handed over negated).
    bool extra_flag_negated { true };
    std::array<uint32_t, 2> extra_numbers {};
    bool second_extra_flag { false };
    // Derived: cookies left at Default, a credential provider set, trust settings present.
    bool cookies_default { false };
    bool has_credentials { false };
    bool has_trust_settings { false };
};

// A pending redirect decision.
struct RedirectQuestion {
    uint16_t status { 0 };
    std::string from;
    std::string to;
    HttpMethod method { HttpMethod::Get };
    // Redirects already followed in this exchange.
    uint32_t redirects { 0 };
};

// A request for credentials after a 401 or 407.
struct CredentialRequest {
    // The URL of the challenge.
    std::string url;
    // Empty when the URL has none.
    std::string host;
    // The explicit port, else the scheme's default.
    std::optional<uint16_t> port;
    std::optional<std::string> realm;
    Challenge challenge;
    // The status was 407.
    bool proxy { false };
    // Challenges already answered in this exchange.
    uint32_t answered { 0 };
};

// The one-shot reply to a question. Dropping it unanswered answers Default.
class Responder {
public:
    explicit Responder(std::function<void(Answer)> deliver)
        : m_deliver(std::move(deliver))
    {
    }
    Responder(Responder&& other) noexcept
        : m_deliver(std::exchange(other.m_deliver, nullptr))
    {
    }
    Responder& operator=(Responder&&) = delete;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void answer(Answer answer) &&;

private:
    std::function<void(Answer)> m_deliver;
};

using RedirectHook = std::function<void(const RedirectQuestion& question, Responder responder)>;
using CredentialProvider = std::function<void(const CredentialRequest& request, Responder responder)>;
// Judges a server certificate when no pin covers the host: true to trust it.
using TrustEvaluator = std::function<bool(const event::TrustCheck& check)>;

class Client;

// The settings of a client, with their defaults; build() makes the client.
struct ClientBuilder {
    std::array<uint64_t, 2> byte_limits { 8388608, 67108864 };
    CookieSetting cookies { CookieSetting::shared(CookieJar::create()) };
    std::vector<ServerPin> pins;
    Headers default_headers;
    std::optional<ClientIdentity> client_identity;
    // 0: the client follows redirects; any other value: a redirect response is final.
    uint32_t redirect_policy { 0 };
    uint32_t max_redirects { 10 };
    Duration timeout { std::chrono::seconds(30) };
    // How long a pending question waits for the application.
    Duration decision_timeout { std::chrono::seconds(120) };
    std::optional<Duration> total_timeout;
    std::shared_ptr<const RedirectHook> redirect_hook;
    std::shared_ptr<const CredentialProvider> credentials;
    std::shared_ptr<const TrustEvaluator> trust_evaluator;
    std::shared_ptr<HttpProvider> provider;
    // Settings handed to the default transport only.
    bool extra_flag { false };
    std::array<uint32_t, 2> extra_numbers {};
    bool second_extra_flag { false };

    ClientBuilder& cookie_jar(std::shared_ptr<CookieJar> jar)
    {
        cookies = CookieSetting::shared(std::move(jar));
        return *this;
    }
    ClientBuilder& router(std::shared_ptr<ProviderRouter> router)
    {
        m_router = std::move(router);
        return *this;
    }
    const std::shared_ptr<ProviderRouter>& chosen_router() const { return m_router; }

    Client build() const;

private:
    std::shared_ptr<ProviderRouter> m_router;
};

class ClientState;

enum class RequestKind : uint8_t { Http, WebSocket };

// The framework's HTTP client: a cheaply copied, thread-safe handle on one immutable configuration and one
// transport.
class Client {
public:
    static ClientBuilder builder() { return {}; }
    // A client with the default settings.
    static Client create() { return builder().build(); }

    // The streamed form: await the head, then read the body from it.
    ExchangeHandle send(HttpRequest request) const;
    // The whole response, collected.
    ResponseFuture fetch(HttpRequest request) const;
    // The whole response handed to `callback`, which is called exactly once (with Cancelled when the exchange
    // is cancelled).
    FetchHandle fetch_with_callback(HttpRequest request, std::function<void(FetchOutcome)> callback) const;

    // Opens a WebSocket (a ws or wss URL) through the client's transport.
    WebSocketConnect websocket(HttpRequest request) const;

    // The capabilities of the client's transport (of the default transport when it routes).
    ProviderCapabilities capabilities() const;

    const std::shared_ptr<const ClientState>& state() const { return m_state; }

private:
    friend struct ClientBuilder;
    explicit Client(std::shared_ptr<const ClientState> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<const ClientState> m_state;
};

// Sends the request and collects its body, failing with BodyTooLarge when the declared or received length
// exceeds `limit` (HEAD requests and 204 and 304 answers are not checked).
Task<Result<HttpResponse, HttpError>> fetch_with_limit(Client client, HttpRequest request, uint64_t limit);

// The process-wide client: default settings without cookies, built on first use.
const Client& shared_client();
// fetch on the shared client.
ResponseFuture shared_fetch(HttpRequest request);

// What fetch_blocking ends with: the head and the number of body bytes.
struct BlockingFetch {
    uint16_t status { 0 };
    Headers headers;
    uint64_t body_bytes { 0 };
};

// For background threads: sends on the shared client and blocks until the head, which goes to `on_head`
// (false ends the fetch with Io "aborted"), then hands each chunk to `on_chunk` (an error it returns ends the
// fetch with that error).
Result<BlockingFetch, HttpError> fetch_blocking(HttpRequest request,
    const std::function<bool(uint16_t status, const Headers& headers)>& on_head,
    const std::function<Result<void, HttpError>(const Bytes& chunk)>& on_chunk);

// Validates and completes a request for a transport: the URL checked and serialised, the network restriction
// applied, the default headers and the jar's Cookie header merged in, the body made streamable. For a client
// that routes, the transport is the one the router picks for the request.
Result<PreparedRequest, HttpError> prepare_request(
    const Client& client, const HttpRequest& request, RequestKind kind);

}
