#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <zub/auth/authorization.hpp>
#include <zub/auth/config.hpp>
#include <zub/auth/error.hpp>
#include <zub/auth/loopback.hpp>
#include <zub/auth/token_exchange.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>

// The sign-in operations as a page awaits them. Each takes its arguments by copy when called.
namespace zub::auth {

using TokenResult = Result<TokenSet, AuthError>;

// The interactive authorization-code flow, awaited on the UI thread: the authorization request is
// prepared (and a loopback port bound) when this is called; the first await opens the browser
// through the open-URL path, waits for the redirect on the loopback listener or through the
// application's scheme, and redeems the code. A newer scheme sign-in ends an older one with
// Cancelled.
Task<TokenResult> sign_in(ProviderConfig config);

// The code exchange of a sign-in whose browser step the page drove itself.
Task<TokenResult> finish_sign_in(
    ProviderConfig config, Authorization authorization, std::string callback_url);

// A refresh-token grant; the sent refresh token stays when the answer brings none.
Task<TokenResult> refresh(ProviderConfig config, std::string refresh_token);

// The user-information endpoint's JSON answer (Unsupported without one).
Task<Result<nlohmann::json, AuthError>> userinfo(ProviderConfig config, std::string access_token);

// Posts "token" and "token_type_hint" after the client's pairs (Unsupported without a revocation
// endpoint); the answer's body is not read.
Task<Result<void, AuthError>> revoke(ProviderConfig config, std::string token, std::string token_type_hint);

// The scheme branch's own steps: the wait for a callback to the redirect URI, with the handler
// registered on the open-URL path and the browser opened, or with an early refusal in its slot.
struct SchemeWait {
    std::string redirect_uri;
    CallbackReceiver slot;
};
SchemeWait start_scheme_redirect(std::string url, std::string redirect_uri);
void register_scheme_callback(const std::string& url, const std::string& redirect_uri, CallbackSender sender);

// Native sign-in services, which this platform does not have: both answer Unsupported.
enum class AppleScope : std::uint8_t { FullName = 0, Email = 1 };
struct AppleSignInRequest {
    std::vector<AppleScope> scopes { AppleScope::FullName, AppleScope::Email };
    std::optional<std::string> nonce;
    std::optional<std::string> state;
};
struct AppleCredential {
    std::string user;
    std::optional<std::string> identity_token;
    std::optional<std::string> authorization_code;
};
struct GoogleSignInRequest {
    std::string server_client_id;
    std::optional<std::string> nonce;
    bool filter_by_authorized_accounts { false };
    bool auto_select { false };
};
struct GoogleCredential {
    std::string id_token;
};

Task<Result<AppleCredential, AuthError>> apple_sign_in(AppleSignInRequest request);
Task<Result<GoogleCredential, AuthError>> google_sign_in(GoogleSignInRequest request);

}
