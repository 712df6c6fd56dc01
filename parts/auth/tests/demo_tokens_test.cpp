// The demo provider's tokens, user info, revocation, end of session and documents, driven by
// Python's http.client; its ID tokens checked by PyJWT against the key from "/jwks".

#include "demo_support.hpp"

#include <zub/auth/tokens.hpp>
#include <zub/reactive/log.hpp>

#include <unistd.h>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

// The claims of a compact JWS, read without any check.
nlohmann::json claims_of(const nlohmann::json& token)
{
    auto decoded = decode_jws(token.get<std::string>());
    return decoded ? decoded->payload : nlohmann::json();
}

}

TEST(DemoTokens, RedeemsEachCodeOnceWithItsVerifierAndRedirectUri)
{
    DemoFixture f;
    const nlohmann::json result = f.python(R"(
import threading
out = {}
verifier, challenge = pkce()
code = silent_code(challenge)
out["first"] = redeem(code, verifier)
out["second"] = redeem(code, verifier)
for name, wrong in (("wrong verifier", "x" * 43), ("empty verifier", ""), ("no verifier", None)):
    code = silent_code(challenge)
    form = {"grant_type": "authorization_code", "code": code, "redirect_uri": CALLBACK}
    if wrong is not None:
        form["code_verifier"] = wrong
    out[name] = json.loads(post("/token", form)[2])
    out[name + " then right"] = redeem(code, verifier)
code = silent_code(challenge)
out["no redirect"] = redeem(code, verifier, redirect_uri=None)
code = silent_code(challenge)
out["other redirect"] = redeem(code, verifier, redirect_uri="http://127.0.0.1:5556/callback")
code = silent_code(challenge)
out["other client"] = json.loads(post("/token", {"grant_type": "authorization_code", "code": code,
    "code_verifier": verifier, "redirect_uri": CALLBACK, "client_id": "other"})[2])
out["other client then right"] = redeem(code, verifier)
out["no grant type"] = json.loads(post("/token", {"code": code})[2])
out["password grant"] = json.loads(post("/token", {"grant_type": "password"})[2])

# Two redemptions of one code at the same time: one wins.
code = silent_code(challenge)
answers = []
def race():
    answers.append(redeem(code, verifier)[0])
threads = [threading.Thread(target=race) for _ in range(8)]
[t.start() for t in threads]
[t.join() for t in threads]
out["race"] = sorted(answers)
print(json.dumps(out))
)");
    EXPECT_EQ(result["first"][0], 200);
    const nlohmann::json& tokens = result["first"][1];
    EXPECT_EQ(tokens["token_type"], "Bearer");
    EXPECT_EQ(tokens["expires_in"], 3600);
    EXPECT_EQ(tokens["scope"], "openid profile email");
    EXPECT_EQ(tokens["access_token"].get<std::string>().size(), 43u);
    EXPECT_EQ(tokens["refresh_token"].get<std::string>().size(), 43u);
    EXPECT_TRUE(tokens.contains("id_token"));

    auto grant_error = [](const char* description) {
        return nlohmann::json({ { "error", "invalid_grant" }, { "error_description", description } });
    };
    EXPECT_EQ(result["second"], nlohmann::json::array({ 400, grant_error("unknown or used code") }));
    // A failed redemption uses the code up.
    for (const char* name : { "wrong verifier", "empty verifier", "no verifier" }) {
        EXPECT_EQ(result[name], grant_error("the PKCE verifier does not match")) << name;
        EXPECT_EQ(result[std::string(name) + " then right"][1], grant_error("unknown or used code")) << name;
    }
    EXPECT_EQ(result["no redirect"][1], grant_error("redirect_uri does not match"));
    EXPECT_EQ(result["other redirect"][1], grant_error("redirect_uri does not match"));
    // A client id that is not ours is refused before the code is looked at.
    EXPECT_EQ(result["other client"],
        nlohmann::json({ { "error", "invalid_client" }, { "error_description", "unknown client_id" } }));
    EXPECT_EQ(result["other client then right"][0], 200);
    for (const char* name : { "no grant type", "password grant" })
        EXPECT_EQ(result[name],
            nlohmann::json({ { "error", "unsupported_grant_type" },
                { "error_description", "authorization_code or refresh_token" } }))
            << name;
    EXPECT_EQ(result["race"], nlohmann::json::array({ 200, 400, 400, 400, 400, 400, 400, 400 }));
}

TEST(DemoTokens, CodesExpireAfterTwoMinutesOnTheProvidersClock)
{
    DemoFixture f;
    const char* issue = R"(
verifier, challenge = pkce()
print(json.dumps({"code": silent_code(challenge), "verifier": verifier}))
)";
    const char* redeem_it = R"(
import os
print(json.dumps(redeem(os.environ["CODE"], os.environ["VERIFIER"])))
)";
    struct Case {
        int64_t age;
        int status;
    };
    for (const Case& c : { Case { 119, 200 }, Case { 120, 200 }, Case { 121, 400 } }) {
        const nlohmann::json code = f.python(issue);
        f.clock.advance(c.age);
        zub::testing::ScopedEnv code_env("CODE", code["code"].get<std::string>());
        zub::testing::ScopedEnv verifier_env("VERIFIER", code["verifier"].get<std::string>());
        const nlohmann::json answer = f.python(redeem_it);
        EXPECT_EQ(answer[0], c.status) << c.age;
        if (c.status == 400) {
            EXPECT_EQ(answer[1],
                nlohmann::json(
                    { { "error", "invalid_grant" }, { "error_description", "the code expired" } }));
        }
    }
}

TEST(DemoTokens, IdTokensCarryTheClaimsTheScopeAsksFor)
{
    DemoFixture f;
    const nlohmann::json result = f.python(R"(
out = {}
for scope in ("openid profile email", "openid", "profile", "openid email", "email openid profile extra"):
    out[scope] = signed_in(scope)
first = out["openid profile email"]
out["refresh"] = json.loads(post("/token", {"grant_type": "refresh_token", "refresh_token": first["refresh_token"]})[2])
out["refresh again"] = json.loads(post("/token", {"grant_type": "refresh_token", "refresh_token": first["refresh_token"]})[2])
out["refresh of the new one"] = json.loads(post("/token", {"grant_type": "refresh_token", "refresh_token": out["refresh"]["refresh_token"]})[2])
print(json.dumps(out))
)");
    const std::string issuer = f.base();
    const nlohmann::json full = claims_of(result["openid profile email"]["id_token"]);
    EXPECT_EQ(full["iss"], issuer);
    EXPECT_EQ(full["sub"], "ada");
    EXPECT_EQ(full["aud"], "zub-demo");
    EXPECT_EQ(full["nonce"], "n-1");
    EXPECT_EQ(full["name"], "Ada Lovelace");
    EXPECT_EQ(full["email"], "ada@example.com");
    EXPECT_EQ(full["email_verified"], true);
    EXPECT_EQ(full["iat"], full["auth_time"]);
    EXPECT_EQ(full["exp"].get<uint64_t>(), full["iat"].get<uint64_t>() + 3600);
    EXPECT_EQ(full["at_hash"], at_hash(result["openid profile email"]["access_token"].get<std::string>()));
    const uint64_t now = uint64_t(std::time(nullptr));
    EXPECT_LE(full["iat"].get<uint64_t>(), now);
    EXPECT_GE(full["iat"].get<uint64_t>() + 60, now);

    const nlohmann::json basic = claims_of(result["openid"]["id_token"]);
    for (const char* claim : { "name", "email", "email_verified" })
        EXPECT_FALSE(basic.contains(claim)) << claim;
    EXPECT_EQ(basic["at_hash"].get<std::string>().size(), 22u);
    EXPECT_EQ(basic.size(), 8u) << basic.dump();
    EXPECT_FALSE(result["profile"].contains("id_token"));
    EXPECT_EQ(result["profile"]["scope"], "profile");
    const nlohmann::json email = claims_of(result["openid email"]["id_token"]);
    EXPECT_TRUE(email.contains("email") && !email.contains("name"));
    EXPECT_TRUE(claims_of(result["email openid profile extra"]["id_token"]).contains("name"));

    // A refresh gives a new pair and an ID token without the nonce; the old refresh token is gone.
    const nlohmann::json& refreshed = result["refresh"];
    EXPECT_NE(refreshed["access_token"], result["openid profile email"]["access_token"]);
    EXPECT_NE(refreshed["refresh_token"], result["openid profile email"]["refresh_token"]);
    EXPECT_EQ(refreshed["scope"], "openid profile email");
    const nlohmann::json refreshed_claims = claims_of(refreshed["id_token"]);
    EXPECT_FALSE(refreshed_claims.contains("nonce"));
    EXPECT_EQ(refreshed_claims["sub"], "ada");
    EXPECT_EQ(refreshed_claims["at_hash"], at_hash(refreshed["access_token"].get<std::string>()));
    EXPECT_EQ(result["refresh again"],
        nlohmann::json(
            { { "error", "invalid_grant" }, { "error_description", "unknown or used refresh token" } }));
    EXPECT_TRUE(result["refresh of the new one"].contains("access_token"));
}

TEST(DemoTokens, UserInfoNeedsALiveBearerToken)
{
    DemoFixture f;
    const char* script = R"(
out = {}
tokens = signed_in()
access = tokens["access_token"]
out["tokens"] = tokens
out["valid"] = answer(*request("GET", "/userinfo", headers={"Authorization": "Bearer " + access}))
out["lower case"] = answer(*request("GET", "/userinfo", headers={"Authorization": "bearer " + access}))
out["no header"] = answer(*request("GET", "/userinfo"))
out["basic"] = answer(*request("GET", "/userinfo", headers={"Authorization": "Basic " + access}))
out["refresh token"] = answer(*request("GET", "/userinfo", headers={"Authorization": "Bearer " + tokens["refresh_token"]}))
basic = signed_in("openid")
out["openid only"] = answer(*request("GET", "/userinfo", headers={"Authorization": "Bearer " + basic["access_token"]}))
out["revoke"] = answer(*post("/revoke", {"token": access}))
out["after revoke"] = answer(*request("GET", "/userinfo", headers={"Authorization": "Bearer " + access}))
out["revoke unknown"] = answer(*post("/revoke", {"token": "nothing"}))
out["revoke nothing"] = answer(*post("/revoke", {}))
out["revoked refresh"] = answer(*post("/revoke", {"token": tokens["refresh_token"]}))
out["refresh after revoke"] = json.loads(post("/token", {"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]})[2])
print(json.dumps(out))
)";
    const nlohmann::json result = f.python(script);
    EXPECT_EQ(result["valid"]["status"], 200);
    EXPECT_EQ(result["valid"]["body"],
        R"({"email":"ada@example.com","email_verified":true,"name":"Ada Lovelace","sub":"ada"})");
    EXPECT_EQ(result["openid only"]["body"], R"({"sub":"ada"})");
    for (const char* name : { "lower case", "no header", "basic", "refresh token", "after revoke" }) {
        EXPECT_EQ(result[name]["status"], 401) << name;
        EXPECT_EQ(result[name]["type"], "application/json") << name;
        EXPECT_EQ(result[name]["body"], R"({"error":"invalid_token"})") << name;
        EXPECT_EQ(result[name]["www"], R"(Bearer error="invalid_token")") << name;
    }
    for (const char* name : { "revoke", "revoke unknown", "revoke nothing", "revoked refresh" }) {
        EXPECT_EQ(result[name]["status"], 200) << name;
        EXPECT_EQ(result[name]["body"], "{}") << name;
    }
    EXPECT_EQ(result["refresh after revoke"]["error_description"], "unknown or used refresh token");

    // An access token outlives its lifetime only in the table: user info refuses it.
    const nlohmann::json later = f.python(R"(
tokens = signed_in()
print(json.dumps({"access": tokens["access_token"]}))
)");
    f.clock.advance(3600);
    zub::testing::ScopedEnv access("ACCESS", later["access"].get<std::string>());
    const nlohmann::json expired = f.python(R"(
import os
print(json.dumps(answer(*request("GET", "/userinfo", headers={"Authorization": "Bearer " + os.environ["ACCESS"]}))))
)");
    EXPECT_EQ(expired["status"], 401);
    EXPECT_EQ(expired["www"], R"(Bearer error="invalid_token")");
}

TEST(DemoTokens, EndOfSessionRedirectsOnlyToAcceptableUris)
{
    DemoFixture f;
    const nlohmann::json result = f.python(R"(
out = {
  "registered": answer(*get("/logout", post_logout_redirect_uri="http://127.0.0.1:4321/callback")),
  "with a query": answer(*get("/logout", post_logout_redirect_uri="http://127.0.0.1:4321/callback?x=a%20b")),
  "unregistered": answer(*get("/logout", post_logout_redirect_uri="https://evil.example/")),
  "none": answer(*get("/logout")),
}
print(json.dumps(out))
)");
    EXPECT_EQ(result["registered"]["status"], 302);
    EXPECT_EQ(result["registered"]["location"], "http://127.0.0.1:4321/callback");
    for (const char* name : { "with a query", "unregistered", "none" }) {
        EXPECT_EQ(result[name]["status"], 200) << name;
        EXPECT_EQ(result[name]["body"], demo::html_page("Signed out.", "You can close this window.")) << name;
    }
}

TEST(DemoDocuments, DiscoveryAndKeySetAgreeWithEveryTokenAndPyJwt)
{
    DemoFixture f;
    // PyJWT fetches the key set from "/jwks" itself and checks signature, audience and issuer.
    const nlohmann::json result = f.python(R"(
import jwt
status, headers, body = get("/.well-known/openid-configuration")
discovery = json.loads(body)
out = {"discovery": discovery, "discovery_text": body, "type": headers["content-type"]}
out["jwks_text"] = get("/jwks")[2]
client = jwt.PyJWKClient(discovery["jwks_uri"])
checked = []
for scope in ("openid", "openid profile email"):
    tokens = signed_in(scope)
    key = client.get_signing_key_from_jwt(tokens["id_token"])
    claims = jwt.decode(tokens["id_token"], key.key, algorithms=["ES256"], audience="zub-demo",
                        issuer=discovery["issuer"])
    checked.append({"claims": claims, "header": jwt.get_unverified_header(tokens["id_token"])})
    refreshed = json.loads(post("/token", {"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]})[2])
    claims = jwt.decode(refreshed["id_token"], key.key, algorithms=["ES256"], audience="zub-demo",
                        issuer=discovery["issuer"])
    checked.append({"claims": claims, "header": jwt.get_unverified_header(refreshed["id_token"])})
out["checked"] = checked
# A token whose payload was changed no longer verifies.
tokens = signed_in()
head, payload, signature = tokens["id_token"].split(".")
forged = json.loads(base64.urlsafe_b64decode(payload + "=="))
forged["sub"] = "alan"
forged_token = ".".join([head, b64(json.dumps(forged).encode()), signature])
try:
    jwt.decode(forged_token, client.get_signing_key_from_jwt(forged_token).key, algorithms=["ES256"], audience="zub-demo")
    out["forged"] = "accepted"
except jwt.InvalidSignatureError:
    out["forged"] = "refused"
print(json.dumps(out))
)");
    const std::string issuer = f.base();
    const nlohmann::json& discovery = result["discovery"];
    EXPECT_EQ(result["type"], "application/json");
    EXPECT_EQ(discovery.size(), 15u);
    EXPECT_EQ(discovery["issuer"], issuer);
    EXPECT_EQ(result["discovery_text"],
        nlohmann::json({
                           { "issuer", issuer },
                           { "authorization_endpoint", issuer + "/authorize" },
                           { "token_endpoint", issuer + "/token" },
                           { "userinfo_endpoint", issuer + "/userinfo" },
                           { "jwks_uri", issuer + "/jwks" },
                           { "revocation_endpoint", issuer + "/revoke" },
                           { "end_session_endpoint", issuer + "/logout" },
                           { "response_types_supported", { "code" } },
                           { "subject_types_supported", { "public" } },
                           { "id_token_signing_alg_values_supported", { "ES256" } },
                           { "scopes_supported", { "openid", "profile", "email" } },
                           { "token_endpoint_auth_methods_supported", { "none", "client_secret_basic" } },
                           { "code_challenge_methods_supported", { "S256" } },
                           { "grant_types_supported", { "authorization_code", "refresh_token" } },
                           { "claims_supported",
                               { "sub", "name", "email", "email_verified", "iss", "aud", "exp", "iat",
                                   "nonce", "at_hash" } },
                       })
            .dump());
    for (const auto& [name, value] : discovery.items())
        if (name.ends_with("_endpoint") || name == "jwks_uri") {
            EXPECT_TRUE(value.get<std::string>().starts_with(issuer + "/")) << name;
        }

    const Jwk& key = f.provider.state()->key_set[0];
    EXPECT_EQ(result["jwks_text"],
        R"({"keys":[{"alg":"ES256","crv":"P-256","kid":"demo","kty":"EC","use":"sig","x":")" + *key.x
            + R"(","y":")" + *key.y + R"("}]})");

    ASSERT_EQ(result["checked"].size(), 4u);
    for (const nlohmann::json& checked : result["checked"]) {
        EXPECT_EQ(checked["claims"]["iss"], discovery["issuer"]);
        EXPECT_EQ(
            checked["header"], nlohmann::json({ { "alg", "ES256" }, { "typ", "JWT" }, { "kid", "demo" } }));
    }
    EXPECT_EQ(result["forged"], "refused");

    // Every start draws its own key.
    DemoFixture other;
    EXPECT_NE(*other.provider.state()->key_set[0].x, *key.x);
    EXPECT_NE(other.provider.state()->signing_key, f.provider.state()->signing_key);
    EXPECT_NE(other.provider.port(), f.provider.port());
}

TEST(DemoTokens, TraceLogNamesNoCodeOrToken)
{
    const zub::log::Level previous = zub::log::max_level();
    zub::testing::ScopedEnv level("ZUB_LOG", "trace");
    zub::log::init_logging();
    DemoFixture f;
    nlohmann::json secrets;
    std::string log;
    {
        zub::testing::StderrCapture capture;
        secrets = f.python(R"PY(
import re
verifier, challenge = pkce()
status, headers, body = get("/authorize", **authorize_params(challenge))
request_id = re.search(r'name="request" value="([^"]+)"', body).group(1)
status, headers, body = post("/decision", {"request": request_id, "decision": "allow", "user": "ada"})
code = query_of(headers["location"])["code"]
status, tokens = redeem(code, verifier)
refreshed = json.loads(post("/token", {"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]})[2])
request("GET", "/userinfo", headers={"Authorization": "Bearer " + tokens["access_token"]})
post("/revoke", {"token": refreshed["access_token"]})
redeem(code, verifier)
print(json.dumps({"values": [request_id, code, verifier, tokens["access_token"], tokens["refresh_token"],
    tokens["id_token"], refreshed["access_token"], refreshed["refresh_token"], refreshed["id_token"]]}))
)PY");
        // A connection's line follows its answer; the last one may still be on its way.
        for (int i = 0; i < 200; ++i) {
            log = capture.text();
            if (log.find("POST /token answered 400") != std::string::npos)
                break;
            ::usleep(10000);
        }
    }
    zub::log::set_max_level(previous);
    // The log shows the requests, by method and path alone.
    EXPECT_NE(log.find("TRACE zub_part_auth::demo: GET /authorize answered 200"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /decision answered 302"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /token answered 400"), std::string::npos) << log;
    ASSERT_EQ(secrets["values"].size(), 9u);
    for (const nlohmann::json& secret : secrets["values"]) {
        const std::string text = secret;
        ASSERT_GE(text.size(), 43u);
        // Neither the value nor a piece of it long enough to be recognised.
        EXPECT_EQ(log.find(text.substr(0, 16)), std::string::npos) << text;
        EXPECT_EQ(log.find(text.substr(text.size() - 16)), std::string::npos) << text;
    }
}
