#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <zub/auth/error.hpp>
#include <zub/auth/form.hpp>
#include <zub/auth/loopback.hpp>
#include <zub/auth/provider.hpp>
#include <zub/http/url.hpp>
#include <zub/reactive/result.hpp>

// What an application hands to sign-in: one client registration at one provider, how the
// browser comes back, and the URL rules every sign-in address must pass.
namespace zub::auth {

namespace redirect {
    // A loopback listener on "/callback" at any free port.
    struct AnyLoopback {
        bool operator==(const AnyLoopback&) const = default;
    };
    // The application's own URL scheme ("myapp://callback"), delivered through the open-URL path.
    struct AppScheme {
        std::string uri;
        bool operator==(const AppScheme&) const = default;
    };
    // A loopback listener on this path and port (0: any free port).
    struct Loopback {
        std::string path { "/callback" };
        std::uint16_t port { 0 };
        bool operator==(const Loopback&) const = default;
    };
    // An https redirect URI that the application receives through the open-URL path.
    struct Https {
        std::string uri;
        bool operator==(const Https&) const = default;
    };
}

using Redirect
    = std::variant<redirect::AnyLoopback, redirect::AppScheme, redirect::Loopback, redirect::Https>;

struct ProviderConfig {
    Provider provider;
    std::string client_id;
    // Present for confidential clients only; never logged.
    std::optional<std::string> client_secret;
    std::vector<std::string> scopes { "openid" };
    // Further authorization-request parameters, in order.
    FormPairs parameters;
    // The HTML the loopback listener answers; none: the built-in "Signed in" page.
    std::optional<std::string> callback_page;
    std::chrono::milliseconds callback_timeout { std::chrono::seconds(300) };
    Redirect redirect { redirect::AnyLoopback {} };
    bool use_pkce { true };

    // The defaults: scope "openid", no parameters, no secret, 300 s, any loopback port, PKCE.
    static ProviderConfig create(Provider provider, std::string client_id);

    ProviderConfig& parameter(std::string name, std::string value) &;
    ProviderConfig parameter(std::string name, std::string value) &&;
    ProviderConfig& with_scopes(std::vector<std::string> list) &;
    ProviderConfig with_scopes(std::vector<std::string> list) &&;
    ProviderConfig& with_redirect(Redirect kind) &;
    ProviderConfig with_redirect(Redirect kind) &&;

    bool operator==(const ProviderConfig&) const = default;
};

// Basic credentials at the token endpoint.
struct ClientSecretPair {
    std::string client_id;
    std::string client_secret;
};

// How a request to the token or revocation endpoint identifies the client: a leading
// ("client_id", id) pair without a secret, Basic credentials and no pair with one.
struct ClientCredentials {
    FormPairs pairs;
    std::optional<ClientSecretPair> basic;
};

ClientCredentials client_credentials(const ProviderConfig& config);

// An absolute URL without control bytes, spaces, backslashes, broken "%" escapes, user
// information or fragment; otherwise "invalid authentication URL".
Result<http::Url, AuthError> parse_auth_url(std::string_view text);

// parse_auth_url, and then https, or http on a loopback host (localhost, 127.x.x.x, [::1]).
Result<http::Url, AuthError> parse_endpoint_url(std::string_view text);

// Whether the host of a parsed URL is localhost, an IPv4 address in 127/8 or [::1].
bool is_loopback_host(const http::Url& url);

struct RedirectTarget {
    // Exactly as it goes into the authorization request.
    std::string uri;
    // Bound already, for the loopback kinds.
    std::optional<LoopbackListener> listener;

    RedirectTarget();
    RedirectTarget(RedirectTarget&&) noexcept;
    RedirectTarget& operator=(RedirectTarget&&) noexcept;
    ~RedirectTarget();
};

// The redirect URI of a redirect kind, binding the loopback listener for the loopback kinds.
Result<RedirectTarget, AuthError> check_redirect_uri(const Redirect& kind);

}
