#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <zub/auth/big_uint.hpp>
#include <zub/auth/error.hpp>
#include <zub/auth/provider.hpp>
#include <zub/reactive/result.hpp>

// Compact JWS ID tokens: decoding, choosing the provider's keys, RS256 and ES256 signature
// checks, the claims and their checks, and ES256 signing for the demo provider. Every failure is
// an invalid-token error with the message given at each function; no other algorithm exists here
// ("none" and the HMAC algorithms included).
namespace zub::auth {

enum class JwsAlgorithm { RS256, ES256 };

std::string_view algorithm_name(JwsAlgorithm algorithm);

struct DecodedJws {
    // The first two segments exactly as received, joined by "." (what the signature covers).
    std::string signing_input;
    Bytes signature;
    nlohmann::json header;
    nlohmann::json payload;
};

// "not a compact JWS" unless there are exactly two dots; "header is not base64url" (and payload,
// signature); "header: " or "payload: " and the JSON reader's message; "header and payload must
// be objects".
Result<DecodedJws, AuthError> decode_jws(std::string_view token);

// The header's "alg" when it is "RS256" or "ES256"; otherwise "unsupported alg " and the value
// in double quotes ("" when absent or not a string).
Result<JwsAlgorithm, AuthError> jws_alg(const nlohmann::json& header);

// The keys that may have signed a token with this kid (when the header has one) and algorithm:
// kid equal, kty "RSA" or "EC" to match, alg absent or equal, use absent or "sig". Key-set order.
std::vector<Jwk> select_keys(
    const std::vector<Jwk>& keys, const std::optional<std::string>& kid, JwsAlgorithm algorithm);

// Succeeds when a candidate key verifies the signature. Keys whose members do not decode are
// skipped; "no RS256 key \"kid\" in the provider's key set" (or without the kid) when no key is a
// candidate, "signature does not verify" when none verifies.
Result<void, AuthError> verify_id_token_signature(const DecodedJws& decoded, const std::vector<Jwk>& keys);

struct IdTokenClaims {
    std::vector<std::string> aud;
    std::optional<bool> email_verified;
    std::optional<std::string> iss;
    std::optional<std::string> sub;
    std::optional<std::uint64_t> exp;
    std::optional<std::uint64_t> iat;
    std::optional<std::uint64_t> nbf;
    std::optional<std::uint64_t> auth_time;
    std::optional<std::string> nonce;
    std::optional<std::string> azp;
    std::optional<std::string> at_hash;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<std::string> given_name;
    std::optional<std::string> family_name;
    std::optional<std::string> preferred_username;
    std::optional<std::string> picture;
    // The whole payload, for claims not listed above.
    nlohmann::json payload;

    // Never fails: a claim of the wrong type is absent (times only as non-negative integers).
    static IdTokenClaims from_payload(const nlohmann::json& payload);
};

struct ClaimExpectations {
    std::string client_id;
    std::optional<std::string> issuer; // none: any issuer
    std::optional<std::string> nonce; // none: no nonce check
    std::optional<std::string> access_token; // for the at_hash check
    std::uint64_t leeway { 60 }; // seconds of clock difference allowed
};

// Issuer, subject, audience, azp, expiry, issue time, not-before, nonce and at_hash, in that
// order, against the wall clock; the first failure ends the check.
Result<void, AuthError> check_id_token_claims(const IdTokenClaims& claims, const ClaimExpectations& expected);
// The same at `now` seconds since the Unix epoch.
Result<void, AuthError> check_id_token_claims_at(
    const IdTokenClaims& claims, const ClaimExpectations& expected, std::uint64_t now);

// base64url of the first 16 bytes of the access token's SHA-256 digest.
std::string at_hash(std::string_view access_token);

// header.payload.signature with both objects written as compact JSON, members in name order, and
// an ES256 signature by the private scalar d; a platform error "ECDSA signing failed" for a d
// outside [1, n − 1]. Deterministic: the same input gives the same token.
Result<std::string, AuthError> sign_jws_es256(
    const nlohmann::json& header, const nlohmann::json& payload, const BigUint& d);

}
