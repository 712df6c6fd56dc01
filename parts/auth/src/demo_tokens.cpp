// The demo provider's token side: code redemption and refresh, the issued tokens and the ID
// token, user info, revocation, the end of a session, discovery and the key set.

#include "demo_state.hpp"

#include <zub/auth/base64url.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/tokens.hpp>

namespace zub::auth::demo {

namespace {

    constexpr std::chrono::seconds CODE_LIFETIME { 120 };

    uint64_t unix_seconds()
    {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        return since.count() < 0 ? 0
                                 : uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    }

    Result<nlohmann::json, AuthError> issue_tokens(DemoState& state, const std::string& subject,
        const std::string& scope, const std::optional<std::string>& nonce)
    {
        const DemoAccount* account = state.account(subject);
        if (!account)
            return Err { AuthError::provider_error("invalid_grant", "unknown account") };
        auto access_token = state.draw_token();
        if (!access_token)
            return Err { access_token.error() };
        auto refresh_token = state.draw_token();
        if (!refresh_token)
            return Err { refresh_token.error() };

        Instant now = state.now();
        state.access.remove_if([&](const AccessGrant& grant) { return grant.expires_at <= now; });
        state.access.put(*access_token, AccessGrant { subject, scope, now + state.config.token_lifetime });
        state.refresh.put(*refresh_token, RefreshGrant { subject, scope });

        const uint64_t lifetime = uint64_t(state.config.token_lifetime.count());
        nlohmann::json response = {
            { "access_token", *access_token },
            { "expires_in", lifetime },
            { "refresh_token", *refresh_token },
            { "scope", scope },
            { "token_type", "Bearer" },
        };
        if (scope_has(scope, "openid")) {
            const uint64_t issued = unix_seconds();
            nlohmann::json claims = {
                { "iss", state.issuer },
                { "sub", subject },
                { "aud", state.config.client_id },
                { "iat", issued },
                { "auth_time", issued },
                { "exp", issued + lifetime },
                { "at_hash", at_hash(*access_token) },
            };
            if (nonce)
                claims["nonce"] = *nonce;
            if (scope_has(scope, "profile"))
                claims["name"] = account->name;
            if (scope_has(scope, "email")) {
                claims["email"] = account->email;
                claims["email_verified"] = true;
            }
            nlohmann::json header = { { "alg", "ES256" }, { "typ", "JWT" }, { "kid", "demo" } };
            auto token = sign_jws_es256(header, claims, state.signing_key);
            if (!token)
                return Err { token.error() };
            response["id_token"] = std::move(*token);
        }
        return response;
    }

    void answer_tokens(Connection& connection, Result<nlohmann::json, AuthError> issued)
    {
        if (issued)
            connection.write_json(200, *issued);
        else
            connection.write_error_json(500, "server_error", issued.error().text());
    }

    void code_grant(Connection& connection, DemoState& state, const FormPairs& form)
    {
        std::optional<IssuedCode> code = state.codes.take(param_or_empty(form, "code"));
        if (!code)
            return connection.write_error_json(400, "invalid_grant", "unknown or used code");
        if (state.now() - code->created_at > CODE_LIFETIME)
            return connection.write_error_json(400, "invalid_grant", "the code expired");
        if (first_param(form, "redirect_uri") != code->redirect_uri)
            return connection.write_error_json(400, "invalid_grant", "redirect_uri does not match");
        std::string verifier = param_or_empty(form, "code_verifier");
        if (verifier.empty()
            || !constant_time_equal(base64url_encode(ByteView(sha256(verifier))), code->code_challenge))
            return connection.write_error_json(400, "invalid_grant", "the PKCE verifier does not match");
        answer_tokens(connection, issue_tokens(state, code->subject, code->scope, code->nonce));
    }

    void refresh_grant(Connection& connection, DemoState& state, const FormPairs& form)
    {
        std::optional<RefreshGrant> grant = state.refresh.take(param_or_empty(form, "refresh_token"));
        if (!grant)
            return connection.write_error_json(400, "invalid_grant", "unknown or used refresh token");
        answer_tokens(connection, issue_tokens(state, grant->subject, grant->scope, std::nullopt));
    }

    nlohmann::json endpoint_list(std::initializer_list<const char*> values)
    {
        nlohmann::json list = nlohmann::json::array();
        for (const char* value : values)
            list.push_back(value);
        return list;
    }

}

void token_endpoint(Connection& connection, DemoState& state, const FormPairs& form)
{
    std::optional<std::string> client_id = first_param(form, "client_id");
    if (client_id && *client_id != state.config.client_id)
        return connection.write_error_json(401, "invalid_client", "unknown client_id");
    std::string grant_type = param_or_empty(form, "grant_type");
    if (grant_type == "authorization_code")
        return code_grant(connection, state, form);
    if (grant_type == "refresh_token")
        return refresh_grant(connection, state, form);
    connection.write_error_json(400, "unsupported_grant_type", "authorization_code or refresh_token");
}

void userinfo(Connection& connection, DemoState& state, const FormPairs& headers)
{
    std::string authorization = param_or_empty(headers, "authorization");
    std::string token
        = authorization.size() >= 7 && authorization.starts_with("Bearer ") ? authorization.substr(7) : "";
    std::optional<AccessGrant> grant;
    {
        std::lock_guard lock(state.access.mutex);
        auto found = state.access.entries.find(token);
        if (found != state.access.entries.end() && found->second.expires_at > state.now())
            grant = found->second;
    }
    if (!grant) {
        connection.write_response(401, "application/json", R"({"error":"invalid_token"})",
            std::pair<std::string_view, std::string_view>(
                "WWW-Authenticate", R"(Bearer error="invalid_token")"));
        return;
    }
    const DemoAccount* account = state.account(grant->subject);
    if (!account)
        return connection.write_error_json(401, "invalid_token", "unknown account");
    nlohmann::json claims = { { "sub", account->subject } };
    if (scope_has(grant->scope, "profile"))
        claims["name"] = account->name;
    if (scope_has(grant->scope, "email")) {
        claims["email"] = account->email;
        claims["email_verified"] = true;
    }
    connection.write_json(200, claims);
}

void revoke(Connection& connection, DemoState& state, const FormPairs& form)
{
    std::string token = param_or_empty(form, "token");
    state.access.take(token);
    state.refresh.take(token);
    connection.write_json(200, nlohmann::json::object());
}

void end_session(Connection& connection, const DemoState& state, const FormPairs& query)
{
    std::optional<std::string> target = first_param(query, "post_logout_redirect_uri");
    if (target && redirect_uri_acceptable(state.config, *target))
        return connection.redirect_to(*target);
    connection.write_html(200, html_page("Signed out.", "You can close this window."));
}

void discovery(Connection& connection, const DemoState& state)
{
    const std::string& issuer = state.issuer;
    nlohmann::json document = {
        { "issuer", issuer },
        { "authorization_endpoint", issuer + "/authorize" },
        { "token_endpoint", issuer + "/token" },
        { "userinfo_endpoint", issuer + "/userinfo" },
        { "jwks_uri", issuer + "/jwks" },
        { "revocation_endpoint", issuer + "/revoke" },
        { "end_session_endpoint", issuer + "/logout" },
        { "response_types_supported", endpoint_list({ "code" }) },
        { "subject_types_supported", endpoint_list({ "public" }) },
        { "id_token_signing_alg_values_supported", endpoint_list({ "ES256" }) },
        { "scopes_supported", endpoint_list({ "openid", "profile", "email" }) },
        { "token_endpoint_auth_methods_supported", endpoint_list({ "none", "client_secret_basic" }) },
        { "code_challenge_methods_supported", endpoint_list({ "S256" }) },
        { "grant_types_supported", endpoint_list({ "authorization_code", "refresh_token" }) },
        { "claims_supported",
            endpoint_list({ "sub", "name", "email", "email_verified", "iss", "aud", "exp", "iat", "nonce",
                "at_hash" }) },
    };
    connection.write_json(200, document);
}

void jwks(Connection& connection, const DemoState& state)
{
    auto optional_text = [](const std::optional<std::string>& text) {
        return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
    };
    nlohmann::json keys = nlohmann::json::array();
    for (const Jwk& key : state.key_set) {
        keys.push_back({
            { "kty", key.kty },
            { "kid", optional_text(key.kid) },
            { "alg", optional_text(key.alg) },
            { "use", optional_text(key.use) },
            { "crv", optional_text(key.crv) },
            { "x", optional_text(key.x) },
            { "y", optional_text(key.y) },
        });
    }
    connection.write_json(200, { { "keys", keys } });
}

}
