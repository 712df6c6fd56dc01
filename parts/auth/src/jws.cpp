#include <zub/auth/base64url.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/p256.hpp>
#include <zub/auth/rsa.hpp>
#include <zub/auth/tokens.hpp>

#include "json_reader.hpp"

#include <algorithm>

namespace zub::auth {

namespace {

    AuthError invalid(std::string message) { return AuthError::invalid_token(std::move(message)); }

    std::optional<std::string> string_member(const nlohmann::json& object, const char* name)
    {
        auto found = object.find(name);
        if (found == object.end() || !found->is_string())
            return std::nullopt;
        return found->get<std::string>();
    }

    std::optional<Bytes> decoded_member(const std::optional<std::string>& member)
    {
        if (!member)
            return std::nullopt;
        return base64url_decode(*member);
    }

    bool verifies_rs256(const Jwk& key, const DecodedJws& decoded)
    {
        auto n = decoded_member(key.n);
        auto e = decoded_member(key.e);
        if (!n || !e)
            return false;
        return rsa_pkcs1_verify(
            { std::move(*n), std::move(*e) }, as_bytes(decoded.signing_input), decoded.signature);
    }

    bool verifies_es256(const Jwk& key, const DecodedJws& decoded, const Curve& curve, const Digest& digest)
    {
        if (key.crv != "P-256")
            return false;
        auto x = decoded_member(key.x);
        auto y = decoded_member(key.y);
        if (!x || !y)
            return false;
        ByteView signature(decoded.signature);
        return ecdsa_p256_verify(curve, BigUint::from_bytes_be(*x), BigUint::from_bytes_be(*y), digest,
            BigUint::from_bytes_be(signature.first(32)), BigUint::from_bytes_be(signature.last(32)));
    }

}

std::string_view algorithm_name(JwsAlgorithm algorithm)
{
    return algorithm == JwsAlgorithm::RS256 ? "RS256" : "ES256";
}

Result<DecodedJws, AuthError> decode_jws(std::string_view token)
{
    if (std::count(token.begin(), token.end(), '.') != 2)
        return Err { invalid("not a compact JWS") };
    size_t first_dot = token.find('.');
    size_t second_dot = token.find('.', first_dot + 1);
    std::string_view header_text = token.substr(0, first_dot);
    std::string_view payload_text = token.substr(first_dot + 1, second_dot - first_dot - 1);
    std::string_view signature_text = token.substr(second_dot + 1);

    auto header_bytes = base64url_decode(header_text);
    if (!header_bytes)
        return Err { invalid("header is not base64url") };
    auto payload_bytes = base64url_decode(payload_text);
    if (!payload_bytes)
        return Err { invalid("payload is not base64url") };
    auto signature = base64url_decode(signature_text);
    if (!signature)
        return Err { invalid("signature is not base64url") };

    auto header = detail::read_json_value(as_text(*header_bytes));
    if (!header)
        return Err { invalid("header: " + header.error()) };
    auto payload = detail::read_json_value(as_text(*payload_bytes));
    if (!payload)
        return Err { invalid("payload: " + payload.error()) };
    if (!header->is_object() || !payload->is_object())
        return Err { invalid("header and payload must be objects") };

    DecodedJws decoded;
    decoded.signing_input = std::string(token.substr(0, second_dot));
    decoded.signature = std::move(*signature);
    decoded.header = std::move(*header);
    decoded.payload = std::move(*payload);
    return decoded;
}

Result<JwsAlgorithm, AuthError> jws_alg(const nlohmann::json& header)
{
    auto alg = string_member(header, "alg");
    if (alg == "RS256")
        return JwsAlgorithm::RS256;
    if (alg == "ES256")
        return JwsAlgorithm::ES256;
    return Err { invalid("unsupported alg " + detail::quoted(alg.value_or(""))) };
}

std::vector<Jwk> select_keys(
    const std::vector<Jwk>& keys, const std::optional<std::string>& kid, JwsAlgorithm algorithm)
{
    std::string_view kty = algorithm == JwsAlgorithm::RS256 ? "RSA" : "EC";
    std::vector<Jwk> candidates;
    for (const Jwk& key : keys) {
        if (kid && key.kid != kid)
            continue;
        if (key.kty != kty)
            continue;
        if (key.alg && *key.alg != algorithm_name(algorithm))
            continue;
        if (key.use && *key.use != "sig")
            continue;
        candidates.push_back(key);
    }
    return candidates;
}

Result<void, AuthError> verify_id_token_signature(const DecodedJws& decoded, const std::vector<Jwk>& keys)
{
    auto algorithm = jws_alg(decoded.header);
    if (!algorithm)
        return Err { algorithm.error() };
    auto kid = string_member(decoded.header, "kid");
    std::vector<Jwk> candidates = select_keys(keys, kid, *algorithm);
    std::string name(algorithm_name(*algorithm));
    if (candidates.empty()) {
        if (kid)
            return Err { invalid(
                "no " + name + " key " + detail::quoted(*kid) + " in the provider's key set") };
        return Err { invalid("no " + name + " key in the provider's key set") };
    }

    if (*algorithm == JwsAlgorithm::RS256) {
        for (const Jwk& key : candidates) {
            if (verifies_rs256(key, decoded))
                return {};
        }
    } else if (decoded.signature.size() == 64) {
        Curve curve = p256_curve();
        Digest digest = sha256(decoded.signing_input);
        for (const Jwk& key : candidates) {
            if (verifies_es256(key, decoded, curve, digest))
                return {};
        }
    }
    return Err { invalid("signature does not verify") };
}

Result<std::string, AuthError> sign_jws_es256(
    const nlohmann::json& header, const nlohmann::json& payload, const BigUint& d)
{
    auto compact = [](const nlohmann::json& value) {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string signing_input = base64url_encode(compact(header)) + "." + base64url_encode(compact(payload));
    auto signature = ecdsa_p256_sign(p256_curve(), d, sha256(signing_input));
    if (!signature)
        return Err { AuthError::platform("ECDSA signing failed") };
    Bytes raw = signature->r.to_bytes_be(32);
    Bytes s = signature->s.to_bytes_be(32);
    raw.insert(raw.end(), s.begin(), s.end());
    return signing_input + "." + base64url_encode(ByteView(raw));
}

}
