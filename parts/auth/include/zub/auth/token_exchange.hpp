#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <zub/auth/authorization.hpp>
#include <zub/auth/config.hpp>
#include <zub/auth/error.hpp>
#include <zub/auth/tokens.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>

// Redeeming an authorization code (and a refresh token) for tokens, with the ID token verified
// against the provider's keys and the expected claims before anything is handed back.
namespace zub::auth {

struct TokenSet {
    // Present exactly when an ID token came back and passed every check.
    std::optional<IdTokenClaims> claims;
    std::string access_token;
    // "Bearer" when the response named none.
    std::string token_type;
    // On a refresh whose answer has none: the refresh token that was sent.
    std::optional<std::string> refresh_token;
    std::optional<std::string> scope;
    std::optional<std::chrono::system_clock::time_point> expires_at;
    // The verified ID token exactly as received.
    std::optional<std::string> id_token;

    // What remains of the lifetime; none without an expiry or after it.
    std::optional<std::chrono::system_clock::duration> expires_in() const;
};

// The seconds of an expires_in value: a non-negative JSON integer, or a string of digits with an
// optional leading "+" that fits 64 bits; none for anything else.
std::optional<std::uint64_t> expiry_seconds(const nlohmann::json& value);

// Reads the token endpoint's answer ("token response: " and the reader's message when it is not
// one) and verifies its ID token: the cached key set first, a fresh download when that fails.
// `nonce` is checked when given; `sent_refresh_token` marks a refresh.
Task<Result<TokenSet, AuthError>> parse_token_response(nlohmann::json value, std::optional<std::string> nonce,
    std::optional<std::string> sent_refresh_token, ProviderConfig config);

// Checks the callback against the authorization and this configuration, then redeems its code
// with the PKCE verifier at the token endpoint.
Task<Result<TokenSet, AuthError>> exchange_code(
    const Authorization& authorization, ProviderConfig config, std::string callback_url);

}
