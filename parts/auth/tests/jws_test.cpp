#include "token_fixtures.hpp"

#include <zub/auth/p256.hpp>
#include <zub/auth/tokens.hpp>

#include <gtest/gtest.h>

#include <chrono>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

std::string message_of(const AuthError& error)
{
    EXPECT_EQ(error.kind(), AuthError::Kind::InvalidToken) << error.text();
    return error.message();
}

std::string b64(std::string_view text) { return base64url_encode(text); }

TEST(DecodeJws, Failures)
{
    const std::string header = b64(R"({"alg":"ES256"})");
    const std::string payload = b64(R"({"sub":"1"})");
    const struct {
        const char* name;
        std::string token;
        std::string message;
    } cases[] = {
        { "no dot", "abc", "not a compact JWS" },
        { "one dot", header + "." + payload, "not a compact JWS" },
        { "three dots", header + "." + payload + ".." + "x", "not a compact JWS" },
        { "three empty segments", "..", "header: EOF while parsing a value at line 1 column 0" },
        { "header not base64url", "a!." + payload + ".", "header is not base64url" },
        { "payload not base64url", header + ".Z.", "payload is not base64url" },
        { "signature not base64url", header + "." + payload + ".#", "signature is not base64url" },
        { "header not json", b64("{\"alg\"") + "." + payload + ".",
            "header: EOF while parsing an object at line 1 column 6" },
        { "payload not json", header + "." + b64("[1,]") + ".",
            "payload: trailing comma at line 1 column 4" },
        { "text after the header", b64("{} x") + "." + payload + ".",
            "header: trailing characters at line 1 column 4" },
        { "text after a number", b64("12x") + "." + payload + ".",
            "header: trailing characters at line 1 column 3" },
        { "header an array", b64("[]") + "." + payload + ".", "header and payload must be objects" },
        { "payload a string", header + "." + b64("\"s\"") + ".", "header and payload must be objects" },
        { "payload a number", header + "." + b64(" 12 ") + ".", "header and payload must be objects" },
        { "nested too deep", b64(std::string(200, '[') + std::string(200, ']')) + "." + payload + ".",
            "header: recursion limit exceeded at line 1 column 129" },
    };
    for (const auto& c : cases) {
        auto decoded = decode_jws(c.token);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(message_of(decoded.error()), c.message) << c.name;
        EXPECT_EQ(decoded.error().text(), "invalid token: " + c.message) << c.name;
    }
}

TEST(DecodeJws, PartsOfAToken)
{
    // Padding and line breaks are accepted by the decoder; the signing input keeps them.
    std::string header = b64(R"({"alg":"RS256","kid":"k"})") + "==";
    std::string payload = b64(R"({"sub":"1","aud":["a"]})");
    auto decoded = decode_jws(header + "." + payload + ".AQID");
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->signing_input, header + "." + payload);
    EXPECT_EQ(decoded->signature, (Bytes { 1, 2, 3 }));
    EXPECT_EQ(decoded->header["kid"], "k");
    EXPECT_EQ(decoded->payload["aud"][0], "a");
    auto empty_signature = decode_jws(b64("{}") + "." + b64("{}") + ".");
    ASSERT_TRUE(empty_signature);
    EXPECT_TRUE(empty_signature->signature.empty());
}

TEST(JwsAlg, OnlyRs256AndEs256)
{
    const struct {
        std::string header;
        std::optional<JwsAlgorithm> algorithm;
        std::string message;
    } cases[] = {
        { R"({"alg":"RS256"})", JwsAlgorithm::RS256, "" },
        { R"({"alg":"ES256"})", JwsAlgorithm::ES256, "" },
        { R"({"alg":"none"})", std::nullopt, "unsupported alg \"none\"" },
        { R"({"alg":"HS256"})", std::nullopt, "unsupported alg \"HS256\"" },
        { R"({"alg":"RS512"})", std::nullopt, "unsupported alg \"RS512\"" },
        { R"({"alg":"rs256"})", std::nullopt, "unsupported alg \"rs256\"" },
        { R"({"alg":"a\"b\\c\n"})", std::nullopt, "unsupported alg \"a\\\"b\\\\c\\n\"" },
        { R"({})", std::nullopt, "unsupported alg \"\"" },
        { R"({"alg":5})", std::nullopt, "unsupported alg \"\"" },
        { R"({"alg":null})", std::nullopt, "unsupported alg \"\"" },
    };
    for (const auto& c : cases) {
        auto algorithm = jws_alg(nlohmann::json::parse(c.header));
        if (c.algorithm) {
            ASSERT_TRUE(algorithm) << c.header;
            EXPECT_EQ(*algorithm, *c.algorithm);
        } else {
            ASSERT_FALSE(algorithm) << c.header;
            EXPECT_EQ(message_of(algorithm.error()), c.message) << c.header;
        }
    }
}

Jwk with(
    Jwk key, std::optional<std::string> kid, std::optional<std::string> alg, std::optional<std::string> use)
{
    key.kid = std::move(kid);
    key.alg = std::move(alg);
    key.use = std::move(use);
    return key;
}

TEST(SelectKeys, KidTypeAlgAndUse)
{
    Jwk rsa;
    rsa.kty = "RSA";
    Jwk ec;
    ec.kty = "EC";
    std::vector<Jwk> keys = {
        with(rsa, "a", std::nullopt, std::nullopt),
        with(rsa, "b", "RS256", "sig"),
        with(rsa, "a", "RS512", std::nullopt),
        with(rsa, "a", std::nullopt, "enc"),
        with(ec, "a", "ES256", std::nullopt),
        with(rsa, std::nullopt, std::nullopt, std::nullopt),
        with(rsa, "a", std::nullopt, std::nullopt),
    };
    auto kids = [](const std::vector<Jwk>& chosen) {
        std::vector<std::optional<std::string>> out;
        for (const auto& key : chosen)
            out.push_back(key.kid);
        return out;
    };
    using Kids = std::vector<std::optional<std::string>>;
    EXPECT_EQ(kids(select_keys(keys, "a", JwsAlgorithm::RS256)), (Kids { "a", "a" }));
    EXPECT_EQ(
        kids(select_keys(keys, std::nullopt, JwsAlgorithm::RS256)), (Kids { "a", "b", std::nullopt, "a" }));
    EXPECT_EQ(kids(select_keys(keys, "a", JwsAlgorithm::ES256)), (Kids { "a" }));
    EXPECT_TRUE(select_keys(keys, "c", JwsAlgorithm::RS256).empty());
}

DecodedJws decoded(const std::string& token)
{
    auto result = decode_jws(token);
    if (!result)
        ADD_FAILURE() << result.error().text();
    return result ? std::move(*result) : DecodedJws {};
}

TEST(IdTokenSignature, OpenSslTokensOfEverySizeVerify)
{
    for (unsigned bits : { 2048u, 3072u, 4096u }) {
        SigningKey key
            = bits == 2048 ? SigningKey { nullptr, shared_rsa_key().jwk } : rsa_signing_key(bits, "big");
        EVP_PKEY* pkey = bits == 2048 ? shared_rsa_key().key.get() : key.key.get();
        std::string kid = *key.jwk.kid;
        std::string token
            = openssl_token(pkey, R"({"alg":"RS256","kid":")" + kid + R"("})", R"({"sub":"u"})");
        EXPECT_TRUE(verify_id_token_signature(decoded(token), { key.jwk })) << bits;

        std::string signature = token.substr(token.rfind('.') + 1);
        Bytes raw = *base64url_decode(signature);
        std::string input = token.substr(0, token.rfind('.'));
        Bytes flipped = raw;
        flipped[raw.size() / 3] ^= 0x10;
        Bytes short_by_one(raw.begin(), raw.end() - 1);
        Bytes leading_zero { 0 };
        leading_zero.insert(leading_zero.end(), raw.begin(), raw.end());
        for (const Bytes& bad : { flipped, short_by_one, leading_zero }) {
            auto result = verify_id_token_signature(
                decoded(input + "." + base64url_encode(ByteView(bad))), { key.jwk });
            ASSERT_FALSE(result) << bits;
            EXPECT_EQ(message_of(result.error()), "signature does not verify");
        }
    }
}

TEST(IdTokenSignature, OpenSslEs256TokensVerifyAlsoWithTheOtherS)
{
    const SigningKey& key = shared_ec_key();
    Curve curve = p256_curve();
    for (int round = 0; round < 4; ++round) {
        std::string payload = R"({"sub":"u","n":)" + std::to_string(round) + "}";
        std::string token = openssl_token(key.key.get(), R"({"alg":"ES256","kid":"e1"})", payload);
        DecodedJws jws = decoded(token);
        EXPECT_TRUE(verify_id_token_signature(jws, { key.jwk }));

        BigUint s = BigUint::from_bytes_be(ByteView(jws.signature).last(32));
        Bytes other(jws.signature.begin(), jws.signature.begin() + 32);
        Bytes negated = BigUint::sub(curve.n, s)->to_bytes_be(32);
        other.insert(other.end(), negated.begin(), negated.end());
        DecodedJws with_other = jws;
        with_other.signature = other;
        EXPECT_TRUE(verify_id_token_signature(with_other, { key.jwk }));

        DecodedJws changed = jws;
        changed.signing_input.back() ^= 1;
        EXPECT_FALSE(verify_id_token_signature(changed, { key.jwk }));
    }
}

TEST(IdTokenSignature, CandidatesAndRefusals)
{
    const SigningKey& rsa = shared_rsa_key();
    const SigningKey& ec = shared_ec_key();
    std::string rs_token = openssl_token(rsa.key.get(), R"({"alg":"RS256","kid":"r1"})", R"({"sub":"u"})");
    std::string rs_no_kid = openssl_token(rsa.key.get(), R"({"alg":"RS256"})", R"({"sub":"u"})");
    std::string es_token = openssl_token(ec.key.get(), R"({"alg":"ES256","kid":"e1"})", R"({"sub":"u"})");
    std::string es_no_kid = openssl_token(ec.key.get(), R"({"alg":"ES256"})", R"({"sub":"u"})");
    std::string es_der
        = base64url_encode(R"({"alg":"ES256","kid":"e1"})") + "." + base64url_encode(R"({"sub":"u"})");
    Bytes der = openssl_sign(ec.key.get(), as_bytes(es_der));
    es_der += "." + base64url_encode(ByteView(der));

    Jwk rsa_enc = rsa.jwk;
    rsa_enc.use = "enc";
    Jwk rsa_bare = rsa.jwk;
    rsa_bare.kid.reset();
    Jwk rsa_broken = rsa.jwk;
    rsa_broken.n = "!!";
    Jwk rsa_no_e = rsa.jwk;
    rsa_no_e.e.reset();
    Jwk ec_p384 = ec.jwk;
    ec_p384.crv = "P-384";
    Jwk ec_other = ec_signing_key("e1").jwk;
    Jwk other_kid = rsa.jwk;
    other_kid.kid = "k2";
    Jwk rsa_alg_512 = rsa.jwk;
    rsa_alg_512.alg = "RS512";

    auto header_with = [&](const std::string& header) {
        return base64url_encode(header) + "." + base64url_encode(R"({"sub":"u"})") + ".AAAA";
    };

    const struct {
        const char* name;
        std::string token;
        std::vector<Jwk> keys;
        std::string message; // empty: verifies
    } cases[] = {
        { "RS256 with its kid", rs_token, { other_kid, rsa.jwk }, "" },
        { "RS256 without kid tries every RSA key", rs_no_kid, { ec.jwk, other_kid }, "" },
        { "a key without kid serves a token with one only when the kid matches", rs_token, { rsa_bare },
            "no RS256 key \"r1\" in the provider's key set" },
        { "unknown kid", rs_token, { other_kid, ec.jwk }, "no RS256 key \"r1\" in the provider's key set" },
        { "no key of the type", rs_no_kid, { ec.jwk }, "no RS256 key in the provider's key set" },
        { "empty key set", es_no_kid, {}, "no ES256 key in the provider's key set" },
        { "use enc never verifies", rs_token, { rsa_enc }, "no RS256 key \"r1\" in the provider's key set" },
        { "alg of another algorithm", rs_token, { rsa_alg_512 },
            "no RS256 key \"r1\" in the provider's key set" },
        { "broken key skipped", rs_token, { rsa_broken, rsa_no_e, rsa.jwk }, "" },
        { "only broken keys", rs_token, { rsa_broken, rsa_no_e }, "signature does not verify" },
        { "ES256 with its kid", es_token, { ec_p384, ec.jwk }, "" },
        { "P-384 key is a candidate that never verifies", es_token, { ec_p384 },
            "signature does not verify" },
        { "another EC key", es_token, { ec_other }, "signature does not verify" },
        { "DER signature of 70-odd bytes", es_der, { ec.jwk }, "signature does not verify" },
        { "alg none before any key", header_with(R"({"alg":"none","kid":"r1"})"), {},
            "unsupported alg \"none\"" },
        { "HS256 before any key", header_with(R"({"alg":"HS256"})"), { rsa.jwk },
            "unsupported alg \"HS256\"" },
        { "RS512 before any key", header_with(R"({"alg":"RS512"})"), { rsa.jwk },
            "unsupported alg \"RS512\"" },
        { "no alg", header_with(R"({"kid":"r1"})"), { rsa.jwk }, "unsupported alg \"\"" },
        { "kid that is not a string is no kid", header_with(R"({"alg":"RS256","kid":7})"), { ec.jwk },
            "no RS256 key in the provider's key set" },
        { "kid with quotes is escaped", header_with(R"({"alg":"ES256","kid":"a\"b"})"), { ec.jwk },
            "no ES256 key \"a\\\"b\" in the provider's key set" },
    };
    for (const auto& c : cases) {
        auto result = verify_id_token_signature(decoded(c.token), c.keys);
        if (c.message.empty())
            EXPECT_TRUE(result) << c.name << ": " << result.error().text();
        else if (result)
            ADD_FAILURE() << c.name << ": verified";
        else
            EXPECT_EQ(message_of(result.error()), c.message) << c.name;
    }
    ASSERT_GT(der.size(), 64u);
}

TEST(IdTokenSignature, WeakRsaKeysInTheSetNeverVerify)
{
    const SigningKey& rsa = shared_rsa_key();
    std::string token = openssl_token(rsa.key.get(), R"({"alg":"RS256"})", R"({"sub":"u"})");
    Pkey small = rsa_key(1024);
    Jwk small_jwk = rsa.jwk;
    small_jwk.n = base64url_encode(ByteView(bn_param(small.get(), OSSL_PKEY_PARAM_RSA_N)));
    std::string small_token = openssl_token(small.get(), R"({"alg":"RS256"})", R"({"sub":"u"})");
    Jwk e1 = rsa.jwk;
    e1.e = base64url_encode(ByteView(Bytes { 1 }));
    Jwk e65536 = rsa.jwk;
    e65536.e = base64url_encode(ByteView(Bytes { 1, 0, 0 }));
    Jwk huge = rsa.jwk;
    huge.n = base64url_encode(ByteView(Bytes(1025, 0xc5)));

    const struct {
        const char* name;
        std::string token;
        Jwk key;
    } cases[] = {
        { "e = 1", token, e1 },
        { "e = 65536", token, e65536 },
        { "1024-bit modulus", small_token, small_jwk },
        { "8200-bit modulus", token, huge },
    };
    for (const auto& c : cases) {
        auto result = verify_id_token_signature(decoded(c.token), { c.key });
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(message_of(result.error()), "signature does not verify") << c.name;
    }
    // The same tokens verify under the sound key, so the refusals come from the key alone.
    EXPECT_TRUE(verify_id_token_signature(decoded(token), { rsa.jwk }));
}

TEST(IdTokenSignature, AKeySetWithA64KiBModulusIsRefusedAtOnce)
{
    Bytes n(65536, 0xff);
    std::string body
        = R"({"keys":[{"kty":"RSA","n":")" + base64url_encode(ByteView(n)) + R"(","e":"AQAB"}]})";
    auto set = read_jwks(body);
    ASSERT_TRUE(set) << set.error();
    std::string token = base64url_encode(R"({"alg":"RS256"})") + "." + base64url_encode(R"({"sub":"u"})")
        + "." + base64url_encode(ByteView(Bytes(65536, 0x7f)));
    auto start = std::chrono::steady_clock::now();
    auto result = verify_id_token_signature(decoded(token), set->keys);
    auto spent = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_EQ(message_of(result.error()), "signature does not verify");
    // One exponentiation modulo 2^524288 takes minutes; the size check takes no time.
    EXPECT_LT(spent, std::chrono::milliseconds(500));
}

TEST(SignJwsEs256, DeterministicSortedAndCheckedByOpenSsl)
{
    const SigningKey& key = shared_ec_key();
    BigUint d = BigUint::from_bytes_be(bn_param(key.key.get(), OSSL_PKEY_PARAM_PRIV_KEY));
    nlohmann::json header = { { "typ", "JWT" }, { "kid", "e1" }, { "alg", "ES256" } };
    nlohmann::json payload = { { "sub", "u\"1\n" }, { "aud", "me" }, { "exp", 10 }, { "name", "\xC3\xA9" } };
    auto token = sign_jws_es256(header, payload, d);
    ASSERT_TRUE(token) << token.error().text();
    EXPECT_EQ(sign_jws_es256(header, payload, d), token);

    std::string input = token->substr(0, token->rfind('.'));
    std::string header_text(as_text(*base64url_decode(input.substr(0, input.find('.')))));
    EXPECT_EQ(header_text, R"({"alg":"ES256","kid":"e1","typ":"JWT"})");
    std::string payload_text(as_text(*base64url_decode(input.substr(input.find('.') + 1))));
    EXPECT_EQ(payload_text, "{\"aud\":\"me\",\"exp\":10,\"name\":\"\xC3\xA9\",\"sub\":\"u\\\"1\\n\"}");

    Bytes raw = *base64url_decode(token->substr(token->rfind('.') + 1));
    ASSERT_EQ(raw.size(), 64u);
    BigUint r = BigUint::from_bytes_be(ByteView(raw).first(32));
    BigUint s = BigUint::from_bytes_be(ByteView(raw).last(32));
    EXPECT_TRUE(openssl_verify(key.key.get(), as_bytes(input), rs_to_der(r, s)));
    EXPECT_TRUE(verify_id_token_signature(decoded(*token), { key.jwk }));

    auto refused = sign_jws_es256(header, payload, BigUint());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), AuthError::Kind::Platform);
    EXPECT_EQ(refused.error().text(), "platform error: ECDSA signing failed");
    EXPECT_FALSE(sign_jws_es256(header, payload, p256_curve().n));
}

}
