#include <zub/auth/base64url.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/tokens.hpp>

#include "json_reader.hpp"

#include <chrono>
#include <limits>

namespace zub::auth {

namespace {

    AuthError invalid(std::string message) { return AuthError::invalid_token(std::move(message)); }

    std::optional<std::string> text_claim(const nlohmann::json& payload, const char* name)
    {
        auto found = payload.find(name);
        if (found == payload.end() || !found->is_string())
            return std::nullopt;
        return found->get<std::string>();
    }

    // A non-negative integer; fractions, exponents, negative numbers and strings are absent.
    std::optional<std::uint64_t> time_claim(const nlohmann::json& payload, const char* name)
    {
        auto found = payload.find(name);
        if (found == payload.end())
            return std::nullopt;
        if (found->is_number_unsigned())
            return found->get<std::uint64_t>();
        if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
            return std::uint64_t(found->get<std::int64_t>());
        return std::nullopt;
    }

    std::uint64_t plus(std::uint64_t a, std::uint64_t b)
    {
        return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                                 : a + b;
    }

    std::uint64_t now_seconds()
    {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
        return seconds < 0 ? 0 : std::uint64_t(seconds);
    }

}

IdTokenClaims IdTokenClaims::from_payload(const nlohmann::json& payload)
{
    IdTokenClaims claims;
    if (!payload.is_object())
        return claims;
    if (auto aud = payload.find("aud"); aud != payload.end()) {
        if (aud->is_string()) {
            claims.aud.push_back(aud->get<std::string>());
        } else if (aud->is_array()) {
            for (const auto& element : *aud) {
                if (element.is_string())
                    claims.aud.push_back(element.get<std::string>());
            }
        }
    }
    if (auto verified = payload.find("email_verified"); verified != payload.end()) {
        if (verified->is_boolean())
            claims.email_verified = verified->get<bool>();
        else if (verified->is_string())
            claims.email_verified = verified->get<std::string>() == "true";
    }
    claims.iss = text_claim(payload, "iss");
    claims.sub = text_claim(payload, "sub");
    claims.exp = time_claim(payload, "exp");
    claims.iat = time_claim(payload, "iat");
    claims.nbf = time_claim(payload, "nbf");
    claims.auth_time = time_claim(payload, "auth_time");
    claims.nonce = text_claim(payload, "nonce");
    claims.azp = text_claim(payload, "azp");
    claims.at_hash = text_claim(payload, "at_hash");
    claims.email = text_claim(payload, "email");
    claims.name = text_claim(payload, "name");
    claims.given_name = text_claim(payload, "given_name");
    claims.family_name = text_claim(payload, "family_name");
    claims.preferred_username = text_claim(payload, "preferred_username");
    claims.picture = text_claim(payload, "picture");
    claims.payload = payload;
    return claims;
}

Result<void, AuthError> check_id_token_claims(const IdTokenClaims& claims, const ClaimExpectations& expected)
{
    return check_id_token_claims_at(claims, expected, now_seconds());
}

Result<void, AuthError> check_id_token_claims_at(
    const IdTokenClaims& claims, const ClaimExpectations& expected, std::uint64_t now)
{
    if (expected.issuer) {
        if (!claims.iss)
            return Err { invalid("no issuer") };
        if (*claims.iss != *expected.issuer)
            return Err { invalid(
                "issuer " + detail::quoted(*claims.iss) + " is not " + detail::quoted(*expected.issuer)) };
    }
    if (!claims.sub || claims.sub->empty())
        return Err { invalid("no subject") };
    if (std::find(claims.aud.begin(), claims.aud.end(), expected.client_id) == claims.aud.end())
        return Err { invalid("this client is not an audience") };
    if (claims.aud.size() > 1 && !claims.azp)
        return Err { invalid("several audiences and no azp") };
    if (claims.azp && *claims.azp != expected.client_id)
        return Err { invalid("azp is another client") };
    if (!claims.exp)
        return Err { invalid("no expiry") };
    if (now >= plus(*claims.exp, expected.leeway))
        return Err { invalid("expired") };
    if (!claims.iat)
        return Err { invalid("no issue time") };
    if (*claims.iat > plus(now, expected.leeway))
        return Err { invalid("issued in the future") };
    if (claims.nbf && *claims.nbf > plus(now, expected.leeway))
        return Err { invalid("not yet valid") };
    if (expected.nonce) {
        if (!claims.nonce)
            return Err { invalid("no nonce") };
        if (!constant_time_equal(*claims.nonce, *expected.nonce))
            return Err { invalid("nonce does not match") };
    }
    if (expected.access_token && claims.at_hash) {
        if (!constant_time_equal(*claims.at_hash, at_hash(*expected.access_token)))
            return Err { invalid("at_hash does not match the access token") };
    }
    return {};
}

std::string at_hash(std::string_view access_token)
{
    Digest digest = sha256(access_token);
    return base64url_encode(ByteView(digest.data(), 16));
}

}
