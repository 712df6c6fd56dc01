#include <zub/auth/presets.hpp>

#include <zub/auth/config.hpp>

namespace zub::auth {

Provider apple_endpoints()
{
    const std::string origin = "https://appleid.apple.com";
    Provider provider;
    provider.issuer = origin;
    provider.authorization_endpoint = origin + "/auth/authorize";
    provider.token_endpoint = origin + "/auth/token";
    provider.jwks_uri = origin + "/auth/keys";
    provider.revocation_endpoint = origin + "/auth/revoke";
    provider.scopes_supported = { "openid", "email", "name" };
    provider.code_challenge_methods_supported = { "S256" };
    return provider;
}

Provider google_endpoints()
{
    const std::string accounts = "https://accounts.google.com";
    const std::string oauth2 = "https://oauth2.googleapis.com";
    Provider provider;
    provider.issuer = accounts;
    provider.authorization_endpoint = accounts + "/o/oauth2/v2/auth";
    provider.token_endpoint = oauth2 + "/token";
    provider.userinfo_endpoint = "https://openidconnect.googleapis.com/v1/userinfo";
    provider.jwks_uri = "https://www.googleapis.com/oauth2/v3/certs";
    provider.revocation_endpoint = oauth2 + "/revoke";
    provider.scopes_supported = { "openid", "email", "profile" };
    provider.code_challenge_methods_supported = { "plain", "S256" };
    return provider;
}

Result<void, AuthError> check_endpoints(const Provider& provider)
{
    const std::optional<std::string> endpoints[]
        = { provider.authorization_endpoint, provider.token_endpoint, provider.userinfo_endpoint,
              provider.jwks_uri, provider.revocation_endpoint, provider.end_session_endpoint };
    for (const auto& endpoint : endpoints) {
        if (!endpoint)
            continue;
        if (auto url = parse_endpoint_url(*endpoint); !url)
            return Err { url.error() };
    }
    if (provider.issuer) {
        auto url = parse_endpoint_url(*provider.issuer);
        if (!url)
            return Err { url.error() };
        if (url->query())
            return Err { AuthError::invalid_request("an issuer cannot contain a query") };
    }
    return {};
}

bool is_endpoint_url(std::string_view text) { return bool(parse_endpoint_url(text)); }

}
