#include "test_bytes.hpp"

#include <zub/auth/base64url.hpp>
#include <zub/auth/tokens.hpp>

#include <gtest/gtest.h>
#include <openssl/evp.h>

using namespace zub::auth;
using namespace zub::auth::test;
using nlohmann::json;

namespace {

constexpr std::uint64_t NOW = 1700000000;

json base_payload()
{
    return { { "iss", "https://id.example" }, { "sub", "user-1" }, { "aud", "me" }, { "exp", NOW + 600 },
        { "iat", NOW - 10 }, { "nonce", "n-0S6_WzA2Mj" } };
}

ClaimExpectations base_expectations()
{
    ClaimExpectations e;
    e.client_id = "me";
    e.issuer = "https://id.example";
    e.nonce = "n-0S6_WzA2Mj";
    return e;
}

TEST(IdTokenClaims, ReadingTheirTypes)
{
    json payload = json::parse(R"({
        "aud": ["other", 42, "me", null], "email_verified": "true", "iss": "i", "sub": 5,
        "exp": 1.5, "iat": 1e3, "nbf": -4, "auth_time": 17, "nonce": "n", "azp": ["x"],
        "email": "a@b", "name": "N", "given_name": "G", "family_name": "F",
        "preferred_username": "p", "picture": "https://p", "at_hash": "h", "custom": {"x": 1}
    })");
    IdTokenClaims claims = IdTokenClaims::from_payload(payload);
    EXPECT_EQ(claims.aud, (std::vector<std::string> { "other", "me" }));
    EXPECT_EQ(claims.email_verified, true);
    EXPECT_EQ(claims.iss, "i");
    EXPECT_FALSE(claims.sub);
    EXPECT_FALSE(claims.exp);
    EXPECT_FALSE(claims.iat);
    EXPECT_FALSE(claims.nbf);
    EXPECT_EQ(claims.auth_time, 17u);
    EXPECT_FALSE(claims.azp);
    EXPECT_EQ(claims.picture, "https://p");
    EXPECT_EQ(claims.at_hash, "h");
    EXPECT_EQ(claims.payload["custom"]["x"], 1);

    const struct {
        const char* value;
        std::optional<bool> verified;
    } verified[] = {
        { "true", true },
        { "false", false },
        { "\"true\"", true },
        { "\"TRUE\"", false },
        { "\"yes\"", false },
        { "1", std::nullopt },
        { "null", std::nullopt },
    };
    for (const auto& c : verified) {
        json p = { { "email_verified", json::parse(c.value) } };
        EXPECT_EQ(IdTokenClaims::from_payload(p).email_verified, c.verified) << c.value;
    }
    const struct {
        const char* value;
        std::vector<std::string> aud;
    } audiences[] = { { "\"me\"", { "me" } }, { "[]", {} }, { "5", {} }, { "{\"a\":\"me\"}", {} } };
    for (const auto& c : audiences) {
        json p = { { "aud", json::parse(c.value) } };
        EXPECT_EQ(IdTokenClaims::from_payload(p).aud, c.aud) << c.value;
    }
    json big = json::parse(R"({"exp": 18446744073709551615, "iat": 18446744073709551616})");
    EXPECT_EQ(IdTokenClaims::from_payload(big).exp, 18446744073709551615u);
    EXPECT_FALSE(IdTokenClaims::from_payload(big).iat);
}

TEST(IdTokenClaims, ChecksInOrderWithTheirMessages)
{
    const std::string access_token = "ya29.access-token";
    struct Case {
        const char* name;
        json changes; // merged into the payload; null removes a claim
        std::string message; // empty: passes
        std::function<void(ClaimExpectations&)> expect = nullptr;
    };
    const Case cases[] = {
        { "valid", json::object(), "" },
        { "expired 59 s ago passes", { { "exp", NOW - 59 } }, "" },
        { "expired 60 s ago", { { "exp", NOW - 60 } }, "expired" },
        { "expired long ago", { { "exp", 0 } }, "expired" },
        { "largest expiry does not wrap", { { "exp", std::numeric_limits<std::uint64_t>::max() } }, "" },
        { "issued 60 s ahead passes", { { "iat", NOW + 60 } }, "" },
        { "issued 61 s ahead", { { "iat", NOW + 61 } }, "issued in the future" },
        { "not before 60 s ahead passes", { { "nbf", NOW + 60 } }, "" },
        { "not before 61 s ahead", { { "nbf", NOW + 61 } }, "not yet valid" },
        { "expiry as a float", { { "exp", double(NOW + 600) + 0.5 } }, "no expiry" },
        { "expiry with an exponent", { { "exp", 1.7e9 } }, "no expiry" },
        { "expiry as a string", { { "exp", std::to_string(NOW + 600) } }, "no expiry" },
        { "negative expiry", { { "exp", -1 } }, "no expiry" },
        { "no expiry", { { "exp", nullptr } }, "no expiry" },
        { "no issue time", { { "iat", nullptr } }, "no issue time" },
        { "no issuer", { { "iss", nullptr } }, "no issuer" },
        { "another issuer", { { "iss", "https://evil.example" } },
            "issuer \"https://evil.example\" is not \"https://id.example\"" },
        { "no issuer check without an expected issuer", { { "iss", "x" } }, "",
            [](ClaimExpectations& e) { e.issuer.reset(); } },
        { "no subject", { { "sub", nullptr } }, "no subject" },
        { "empty subject", { { "sub", "" } }, "no subject" },
        { "another audience", { { "aud", "other" } }, "this client is not an audience" },
        { "no audience", { { "aud", nullptr } }, "this client is not an audience" },
        { "several audiences and no azp", { { "aud", json::array({ "other", 42, "me" }) } },
            "several audiences and no azp" },
        { "several audiences with azp", { { "aud", json::array({ "other", 42, "me" }) }, { "azp", "me" } },
            "" },
        { "azp of another client", { { "azp", "other" } }, "azp is another client" },
        { "expected nonce missing", { { "nonce", nullptr } }, "no nonce" },
        { "nonce differs in its last byte", { { "nonce", "n-0S6_WzA2Mk" } }, "nonce does not match" },
        { "nonce of another length", { { "nonce", "n-0S6_WzA2" } }, "nonce does not match" },
        { "nonce without expectation passes", json::object(), "",
            [](ClaimExpectations& e) { e.nonce.reset(); } },
        { "no nonce and none expected", { { "nonce", nullptr } }, "",
            [](ClaimExpectations& e) { e.nonce.reset(); } },
        { "at_hash of the access token", { { "at_hash", at_hash(access_token) } }, "",
            [&](ClaimExpectations& e) { e.access_token = access_token; } },
        { "at_hash of another token", { { "at_hash", at_hash("other") } },
            "at_hash does not match the access token",
            [&](ClaimExpectations& e) { e.access_token = access_token; } },
        { "no at_hash claim passes", json::object(), "",
            [&](ClaimExpectations& e) { e.access_token = access_token; } },
        { "issuer checked before expiry", { { "iss", nullptr }, { "exp", 0 } }, "no issuer" },
        { "audience checked before expiry", { { "aud", "x" }, { "exp", 0 } },
            "this client is not an audience" },
        { "expiry checked before nonce", { { "exp", 0 }, { "nonce", nullptr } }, "expired" },
    };
    for (const auto& c : cases) {
        json payload = base_payload();
        payload.merge_patch(c.changes);
        ClaimExpectations expected = base_expectations();
        if (c.expect)
            c.expect(expected);
        auto result = check_id_token_claims_at(IdTokenClaims::from_payload(payload), expected, NOW);
        if (c.message.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error().text();
        } else if (result) {
            ADD_FAILURE() << c.name << ": passed";
        } else {
            EXPECT_EQ(result.error().kind(), AuthError::Kind::InvalidToken) << c.name;
            EXPECT_EQ(result.error().message(), c.message) << c.name;
        }
    }
}

TEST(IdTokenClaims, TheWallClockIsUsed)
{
    auto now = std::uint64_t(std::time(nullptr));
    json fresh = base_payload();
    fresh["exp"] = now + 600;
    fresh["iat"] = now;
    EXPECT_TRUE(check_id_token_claims(IdTokenClaims::from_payload(fresh), base_expectations()));
    json stale = fresh;
    stale["exp"] = now - 3600;
    auto result = check_id_token_claims(IdTokenClaims::from_payload(stale), base_expectations());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "invalid token: expired");
}

TEST(AtHash, LeftHalfOfTheDigestMatchesOpenSsl)
{
    for (const std::string& token :
        { std::string(), std::string("a"), std::string("ya29.a0AfH6SMB"), std::string(300, 'x') }) {
        unsigned char digest[32];
        unsigned int size = 0;
        EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr);
        EXPECT_EQ(at_hash(token), base64url_encode(ByteView(digest, 16)));
        EXPECT_EQ(at_hash(token).size(), 22u);
    }
}

}
