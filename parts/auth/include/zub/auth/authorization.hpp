#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <zub/auth/config.hpp>
#include <zub/auth/error.hpp>
#include <zub/auth/loopback.hpp>
#include <zub/reactive/result.hpp>

// One pending authorization request and the checks of the callback that answers it.
namespace zub::auth {

struct Authorization {
    // The configuration as it was when the request was built.
    ProviderConfig config;
    // The URL the browser is sent to.
    std::string url;
    // Exactly as sent.
    std::string redirect_uri;
    // 24 random bytes as 32 base64url characters; state, nonce and verifier never appear in logs.
    std::string state;
    // Present exactly when the scopes contain "openid".
    std::optional<std::string> nonce;
    // 48 random bytes as 64 base64url characters; present exactly when PKCE is on.
    std::optional<std::string> code_verifier;
    // The bound loopback socket until the flow hands it to the listener thread.
    std::optional<LoopbackListener> listener;
};

// Checks the configuration (client id, endpoints, protected parameter names), fixes the redirect
// URI (binding the loopback listener), draws state, nonce and verifier and builds the URL.
Result<Authorization, AuthError> authorization_url(const ProviderConfig& config);

// The code of a callback addressed to this request's redirect, with no parameter twice, this
// request's state (compared in constant time), the configured issuer when it names one, and a
// code or a provider error but not both.
Result<std::string, AuthError> validate_callback(const Authorization& authorization, std::string_view url);

// Whether the authorization was made from exactly this configuration.
Result<void, AuthError> check_client_binding(
    const Authorization& authorization, const ProviderConfig& config);

}
