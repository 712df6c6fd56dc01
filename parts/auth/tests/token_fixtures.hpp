#pragma once

// Tokens and key sets made with OpenSSL for the ID-token tests.

#include "openssl_oracle.hpp"

#include <zub/auth/base64url.hpp>
#include <zub/auth/provider.hpp>

#include <map>

namespace zub::auth::test {

struct SigningKey {
    Pkey key;
    Jwk jwk; // the public half as a key set lists it
};

inline SigningKey rsa_signing_key(unsigned bits, std::optional<std::string> kid)
{
    SigningKey out { rsa_key(bits), {} };
    out.jwk.kty = "RSA";
    out.jwk.kid = std::move(kid);
    out.jwk.n = base64url_encode(ByteView(bn_param(out.key.get(), OSSL_PKEY_PARAM_RSA_N)));
    out.jwk.e = base64url_encode(ByteView(bn_param(out.key.get(), OSSL_PKEY_PARAM_RSA_E)));
    return out;
}

inline SigningKey ec_signing_key(std::optional<std::string> kid)
{
    SigningKey out { p256_key(), {} };
    out.jwk.kty = "EC";
    out.jwk.crv = "P-256";
    out.jwk.kid = std::move(kid);
    out.jwk.x = base64url_encode(ByteView(bn_param(out.key.get(), OSSL_PKEY_PARAM_EC_PUB_X, 32)));
    out.jwk.y = base64url_encode(ByteView(bn_param(out.key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, 32)));
    return out;
}

// A 2048-bit RSA key and a P-256 key, each made once per run.
inline const SigningKey& shared_rsa_key()
{
    static SigningKey key = rsa_signing_key(2048, "r1");
    return key;
}

inline const SigningKey& shared_ec_key()
{
    static SigningKey key = ec_signing_key("e1");
    return key;
}

// The JWS signature by OpenSSL: PKCS#1 v1.5 as it stands, ECDSA turned from DER into r ‖ s.
inline Bytes jws_signature(EVP_PKEY* key, std::string_view signing_input)
{
    Bytes signature = openssl_sign(key, as_bytes(signing_input));
    if (EVP_PKEY_is_a(key, "EC")) {
        auto [r, s] = der_to_rs(signature);
        signature = r.to_bytes_be(32);
        Bytes s_bytes = s.to_bytes_be(32);
        signature.insert(signature.end(), s_bytes.begin(), s_bytes.end());
    }
    return signature;
}

inline std::string openssl_token(EVP_PKEY* key, std::string_view header_json, std::string_view payload_json)
{
    std::string input = base64url_encode(header_json) + "." + base64url_encode(payload_json);
    return input + "." + base64url_encode(ByteView(jws_signature(key, input)));
}

}
