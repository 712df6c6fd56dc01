#pragma once

#include <zub/http/client.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zub::http {

// Answers that worked, per origin and realm, shared by every exchange of one client. Answers to a
// proxy's 407 are kept apart from the origin's own (a flag in each entry), so that neither is ever
// sent for the other.
class CredentialTable {
public:
    struct Entry {
        std::string origin;
        std::optional<std::string> realm;
        bool proxy { false };
        Answer answer;
    };

    std::optional<Answer> find(
        const std::string& origin, const std::optional<std::string>& realm, bool proxy) const;
    // Replaces the entries of the same origin, realm and kind.
    void remember(Entry entry);
    std::vector<Entry> entries() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// A client's configuration, immutable after build (its tables have their own locks).
class ClientState {
public:
    TransportSettings transport_settings;
    // The jar used when the cookie setting is Default and the transport keeps no cookies.
    std::shared_ptr<CookieJar> spare_jar;
    CookieSetting cookies;
    std::vector<ServerPin> pins;
    Headers default_headers;
    uint32_t redirect_policy { 0 };
    uint32_t max_redirects { 10 };
    Duration timeout { std::chrono::seconds(30) };
    Duration decision_timeout { std::chrono::seconds(120) };
    std::optional<Duration> total_timeout;
    mutable CredentialTable credential_table;
    mutable RouterCache router_cache;
    std::shared_ptr<HttpProvider> transport;
    std::shared_ptr<ProviderRouter> router;
    std::shared_ptr<const RedirectHook> redirect_hook;
    std::shared_ptr<const CredentialProvider> credentials;
    std::shared_ptr<const TrustEvaluator> trust_evaluator;
    ProviderCapabilities capabilities;
};

// The client one exchange runs under: the configuration with the transport chosen for the request,
// that transport's capabilities and the jar in use (none when cookies are off or the transport keeps
// them).
struct ExchangeClient {
    std::shared_ptr<const ClientState> state;
    std::shared_ptr<HttpProvider> transport;
    ProviderCapabilities capabilities;
    std::shared_ptr<CookieJar> jar;
};

ExchangeClient derive_client(const std::shared_ptr<const ClientState>& state, const HttpRequest& request);

Result<PreparedRequest, HttpError> prepare_request(
    const ExchangeClient& client, const HttpRequest& request, RequestKind kind);

}
