#include <zub/auth/authorization.hpp>

#include <zub/auth/base64url.hpp>
#include <zub/auth/bytes.hpp>
#include <zub/auth/form.hpp>
#include <zub/auth/presets.hpp>
#include <zub/auth/random.hpp>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace zub::auth {

namespace {

    constexpr std::array<std::string_view, 8> PROTECTED_NAMES = { "response_type", "client_id",
        "redirect_uri", "scope", "state", "nonce", "code_challenge", "code_challenge_method" };

    bool is_protected(std::string_view name)
    {
        return std::find(PROTECTED_NAMES.begin(), PROTECTED_NAMES.end(), name) != PROTECTED_NAMES.end();
    }

    AuthError override_error()
    {
        return AuthError::invalid_request("authorization parameters cannot override protocol fields");
    }

    bool has_openid(const std::vector<std::string>& scopes)
    {
        return std::find(scopes.begin(), scopes.end(), "openid") != scopes.end();
    }

    const std::string* first_named(const FormPairs& pairs, std::string_view name)
    {
        for (const FormPair& pair : pairs)
            if (pair.first == name)
                return &pair.second;
        return nullptr;
    }

}

Result<Authorization, AuthError> authorization_url(const ProviderConfig& config)
{
    if (config.client_id.empty())
        return Err { AuthError::invalid_request("the client id is empty") };
    if (auto checked = check_endpoints(config.provider); !checked)
        return Err { checked.error() };
    Result<http::Url, AuthError> endpoint = parse_endpoint_url(config.provider.authorization_endpoint);
    if (!endpoint)
        return Err { endpoint.error() };
    for (const FormPair& pair : config.parameters)
        if (is_protected(pair.first))
            return Err { override_error() };
    if (endpoint->query())
        for (const FormPair& pair : form_pairs(*endpoint->query()))
            if (is_protected(pair.first))
                return Err { override_error() };

    Result<RedirectTarget, AuthError> target = check_redirect_uri(config.redirect);
    if (!target)
        return Err { target.error() };

    // A failed draw drops the target, which closes a bound listener.
    Result<Bytes, AuthError> state_bytes = random_bytes(24);
    if (!state_bytes)
        return Err { state_bytes.error() };
    Authorization authorization;
    authorization.state = base64url_encode(ByteView(*state_bytes));
    if (has_openid(config.scopes)) {
        Result<std::string, AuthError> nonce = random_token(24);
        if (!nonce)
            return Err { nonce.error() };
        authorization.nonce = std::move(*nonce);
    }
    if (config.use_pkce) {
        Result<std::string, AuthError> verifier = random_token(48);
        if (!verifier)
            return Err { verifier.error() };
        authorization.code_verifier = std::move(*verifier);
    }

    std::string scope;
    for (size_t i = 0; i < config.scopes.size(); ++i) {
        if (i > 0)
            scope += ' ';
        scope += config.scopes[i];
    }
    FormPairs pairs;
    pairs.reserve(5 + 3 + config.parameters.size());
    pairs.emplace_back("response_type", "code");
    pairs.emplace_back("client_id", config.client_id);
    pairs.emplace_back("redirect_uri", target->uri);
    pairs.emplace_back("scope", std::move(scope));
    pairs.emplace_back("state", authorization.state);
    if (authorization.nonce)
        pairs.emplace_back("nonce", *authorization.nonce);
    if (authorization.code_verifier) {
        pairs.emplace_back("code_challenge", s256_challenge(*authorization.code_verifier));
        pairs.emplace_back("code_challenge_method", "S256");
    }
    pairs.insert(pairs.end(), config.parameters.begin(), config.parameters.end());

    authorization.url = append_query(config.provider.authorization_endpoint, pairs);
    authorization.redirect_uri = std::move(target->uri);
    authorization.listener = std::move(target->listener);
    authorization.config = config;
    return authorization;
}

Result<std::string, AuthError> validate_callback(const Authorization& authorization, std::string_view url)
{
    if (!same_redirect_endpoint(authorization.redirect_uri, url))
        return Err { AuthError::invalid_request("the callback is not for this request's redirect") };
    FormPairs parameters = query_pairs(url);
    std::unordered_set<std::string_view> seen;
    for (const FormPair& pair : parameters)
        if (!seen.insert(pair.first).second)
            return Err { AuthError::invalid_request("duplicate authorization response parameter") };

    const std::string* state = first_named(parameters, "state");
    if (!state || !constant_time_equal(std::string_view(*state), std::string_view(authorization.state)))
        return Err { AuthError::state_mismatch() };
    if (const std::string* iss = first_named(parameters, "iss")) {
        const auto& issuer = authorization.config.provider.issuer;
        if (!issuer || *issuer != *iss)
            return Err { AuthError::invalid_request("authorization response issuer mismatch") };
    }
    const std::string* code = first_named(parameters, "code");
    const std::string* error = first_named(parameters, "error");
    if (code && error)
        return Err { AuthError::invalid_request("authorization response contains both code and error") };
    if (error) {
        std::optional<std::string> description;
        if (const std::string* text = first_named(parameters, "error_description"))
            description = *text;
        return Err { AuthError::provider_error(*error, std::move(description)) };
    }
    if (!code || code->empty())
        return Err { AuthError::invalid_request("the callback carries no code") };
    return *code;
}

Result<void, AuthError> check_client_binding(const Authorization& authorization, const ProviderConfig& config)
{
    if (authorization.config == config)
        return {};
    return Err { AuthError::invalid_request("authorization belongs to a different client configuration") };
}

}
