#include <zub/auth/token_exchange.hpp>

#include <zub/auth/auth_http.hpp>
#include <zub/auth/record_reader.hpp>

#include <algorithm>
#include <limits>

namespace zub::auth {

namespace {

    struct TokenResponse {
        std::string access_token;
        std::optional<std::string> token_type;
        std::optional<std::string> expires_in_placeholder;
        std::optional<std::string> refresh_token;
        std::optional<std::string> id_token;
        std::optional<std::string> scope;
    };

    // expires_in may be any JSON value; it is taken out before the record is read and its slot
    // reads as null.
    constexpr MemberShape TOKEN_RESPONSE_MEMBERS[] = {
        { "access_token", MemberKind::String },
        { "token_type", MemberKind::OptionalString },
        { "expires_in", MemberKind::OptionalString },
        { "refresh_token", MemberKind::OptionalString },
        { "id_token", MemberKind::OptionalString },
        { "scope", MemberKind::OptionalString },
    };

    void* token_response_member(void* record, size_t index)
    {
        auto& r = *static_cast<TokenResponse*>(record);
        void* slots[] = { &r.access_token, &r.token_type, &r.expires_in_placeholder, &r.refresh_token,
            &r.id_token, &r.scope };
        return slots[index];
    }

    constexpr RecordShape TOKEN_RESPONSE_SHAPE { "struct TokenResponse",
        "struct TokenResponse with 6 elements", TOKEN_RESPONSE_MEMBERS, token_response_member };

    bool has_openid(const std::vector<std::string>& scopes)
    {
        return std::find(scopes.begin(), scopes.end(), "openid") != scopes.end();
    }

}

std::optional<std::chrono::system_clock::duration> TokenSet::expires_in() const
{
    if (!expires_at)
        return std::nullopt;
    auto left = *expires_at - std::chrono::system_clock::now();
    if (left <= std::chrono::system_clock::duration::zero())
        return std::nullopt;
    return left;
}

std::optional<std::uint64_t> expiry_seconds(const nlohmann::json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        return number >= 0 ? std::optional<std::uint64_t>(std::uint64_t(number)) : std::nullopt;
    }
    if (!value.is_string())
        return std::nullopt;
    std::string_view text = value.get_ref<const std::string&>();
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t seconds = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (seconds > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        seconds = seconds * 10 + digit;
    }
    return seconds;
}

Task<Result<TokenSet, AuthError>> parse_token_response(nlohmann::json value, std::optional<std::string> nonce,
    std::optional<std::string> sent_refresh_token, ProviderConfig config)
{
    nlohmann::json expires_in;
    if (value.is_object()) {
        if (auto found = value.find("expires_in"); found != value.end())
            expires_in = std::exchange(*found, nullptr);
    } else if (value.is_array() && value.size() > 2) {
        expires_in = std::exchange(value[2], nullptr);
    }
    TokenResponse response;
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (auto read = read_record(text, TOKEN_RESPONSE_SHAPE, &response); !read)
        co_return Err { AuthError::invalid_token("token response: " + read.error()) };
    const std::optional<std::uint64_t> seconds = expiry_seconds(expires_in);

    TokenSet tokens;
    if (!response.id_token) {
        if (has_openid(config.scopes) && !sent_refresh_token)
            co_return Err { AuthError::invalid_token("openid was asked for but no ID token came back") };
    } else {
        Result<DecodedJws, AuthError> decoded = decode_jws(*response.id_token);
        if (!decoded)
            co_return Err { std::move(decoded).error() };
        if (auto alg = jws_alg(decoded->header); !alg)
            co_return Err { alg.error() };
        if (!config.provider.jwks_uri)
            co_return Err { AuthError::invalid_token("the provider publishes no keys (jwks_uri)") };
        Result<std::vector<Jwk>, AuthError> keys = co_await fetch_jwks(*config.provider.jwks_uri, false);
        if (!keys)
            co_return Err { std::move(keys).error() };
        if (!verify_id_token_signature(*decoded, *keys)) {
            // The provider may have rotated its keys since the cached set was downloaded.
            Result<std::vector<Jwk>, AuthError> fresh = co_await fetch_jwks(*config.provider.jwks_uri, true);
            if (!fresh)
                co_return Err { std::move(fresh).error() };
            if (auto verified = verify_id_token_signature(*decoded, *fresh); !verified)
                co_return Err { verified.error() };
        }
        IdTokenClaims claims = IdTokenClaims::from_payload(decoded->payload);
        ClaimExpectations expected;
        expected.client_id = config.client_id;
        expected.issuer = config.provider.issuer;
        expected.nonce = sent_refresh_token ? std::nullopt : nonce;
        expected.access_token = response.access_token;
        expected.leeway = 60;
        if (auto checked = check_id_token_claims(claims, expected); !checked)
            co_return Err { checked.error() };
        tokens.claims = std::move(claims);
        tokens.id_token = std::move(response.id_token);
    }
    tokens.access_token = std::move(response.access_token);
    tokens.token_type = response.token_type.value_or("Bearer");
    tokens.scope = std::move(response.scope);
    tokens.refresh_token
        = response.refresh_token ? std::move(response.refresh_token) : std::move(sent_refresh_token);
    if (seconds) {
        const auto now = std::chrono::system_clock::now();
        using Rep = std::chrono::system_clock::duration::rep;
        const auto room = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::time_point::max() - now)
                              .count();
        if (*seconds <= std::uint64_t(std::max<Rep>(room, 0)))
            tokens.expires_at = now + std::chrono::seconds(Rep(*seconds));
    }
    co_return tokens;
}

Task<Result<TokenSet, AuthError>> exchange_code(
    const Authorization& authorization, ProviderConfig config, std::string callback_url)
{
    if (auto bound = check_client_binding(authorization, config); !bound)
        co_return Err { bound.error() };
    Result<std::string, AuthError> code = validate_callback(authorization, callback_url);
    if (!code)
        co_return Err { std::move(code).error() };
    ClientCredentials credentials = client_credentials(config);
    FormPairs pairs = std::move(credentials.pairs);
    pairs.emplace_back("grant_type", "authorization_code");
    pairs.emplace_back("code", std::move(*code));
    pairs.emplace_back("redirect_uri", authorization.redirect_uri);
    if (authorization.code_verifier)
        pairs.emplace_back("code_verifier", *authorization.code_verifier);
    Result<nlohmann::json, AuthError> value
        = co_await post_form(config.provider.token_endpoint, std::move(pairs), std::move(credentials.basic));
    if (!value)
        co_return Err { std::move(value).error() };
    co_return co_await parse_token_response(
        std::move(*value), authorization.nonce, std::nullopt, std::move(config));
}

}
