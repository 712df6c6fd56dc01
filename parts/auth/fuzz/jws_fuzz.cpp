// Feeds arbitrary tokens to the JWS decoder and, when they decode, to the signature and claim
// checks. The input is used twice: as a token as it stands, and cut at 0xFF bytes into a header,
// a payload, a signature and a key set, the first three base64url-encoded into a token, so that
// the checks behind the decoder see well-formed segments.
#include <zub/auth/base64url.hpp>
#include <zub/auth/p256.hpp>
#include <zub/auth/provider.hpp>
#include <zub/auth/tokens.hpp>

namespace {

using namespace zub::auth;

// An EC key (d = 7) and an RSA "key" whose modulus is an odd 2048-bit number: no signature
// verifies under it, but every RS256 candidate runs the whole check.
const std::vector<Jwk>& fixed_keys()
{
    static const std::vector<Jwk> keys = [] {
        Curve curve = p256_curve();
        AffinePoint q = *p256_public_key(curve, BigUint(7));
        Jwk ec;
        ec.kty = "EC";
        ec.crv = "P-256";
        ec.kid = "e";
        ec.x = base64url_encode(ByteView(q.x.to_bytes_be(32)));
        ec.y = base64url_encode(ByteView(q.y.to_bytes_be(32)));
        Jwk rsa;
        rsa.kty = "RSA";
        rsa.kid = "r";
        Bytes n(256, 0xa7);
        n[0] = 0xc3;
        rsa.n = base64url_encode(ByteView(n));
        rsa.e = "AQAB";
        return std::vector<Jwk> { ec, rsa };
    }();
    return keys;
}

void check(std::string_view token, const std::vector<Jwk>& keys)
{
    auto decoded = decode_jws(token);
    if (!decoded)
        return;
    if (token.substr(0, decoded->signing_input.size()) != decoded->signing_input
        || !decoded->header.is_object() || !decoded->payload.is_object())
        __builtin_trap();
    (void)verify_id_token_signature(*decoded, keys);
    IdTokenClaims claims = IdTokenClaims::from_payload(decoded->payload);
    ClaimExpectations expected;
    expected.client_id = "me";
    expected.issuer = "https://id.example";
    expected.nonce = "n";
    expected.access_token = "t";
    (void)check_id_token_claims_at(claims, expected, 1700000000);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    check(input, fixed_keys());

    std::string_view parts[4];
    size_t count = 0;
    while (count < 3) {
        size_t cut = input.find('\xff');
        if (cut == std::string_view::npos)
            break;
        parts[count++] = input.substr(0, cut);
        input.remove_prefix(cut + 1);
    }
    parts[count] = input;
    std::string token
        = base64url_encode(parts[0]) + "." + base64url_encode(parts[1]) + "." + base64url_encode(parts[2]);
    std::vector<Jwk> keys = fixed_keys();
    if (auto set = read_jwks(parts[3]))
        keys.insert(keys.end(), set->keys.begin(), set->keys.end());
    check(token, keys);
    return 0;
}
