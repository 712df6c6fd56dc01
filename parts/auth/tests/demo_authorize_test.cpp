// The demo provider's authorization endpoint and consent page, driven by Python's http.client.

#include "demo_support.hpp"

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

nlohmann::json query_of_location(const nlohmann::json& answer) { return answer["query"]; }

}

TEST(DemoAuthorize, RefusesBadRequestsAndRedirectsOnlyToRegisteredUris)
{
    DemoFixture f;
    // Each row: the request's parameters (None drops one), then what comes back.
    const nlohmann::json result = f.python(R"(
verifier, challenge = pkce()
cases = {
  "no client": dict(client_id=None),
  "other client": dict(client_id="someone"),
  "no redirect": dict(redirect_uri=None),
  "other path": dict(redirect_uri="http://127.0.0.1:5555/other"),
  "longer path": dict(redirect_uri="http://127.0.0.1:5555/callback/more"),
  "https loopback": dict(redirect_uri="https://127.0.0.1/callback"),
  "other loopback host": dict(redirect_uri="http://localhost:5555/callback"),
  "user info trick": dict(redirect_uri="http://127.0.0.1:80@evil.example/callback"),
  "host suffix": dict(redirect_uri="http://127.0.0.1.evil.example/callback"),
  "unregistered scheme": dict(redirect_uri="zubapp://callback"),
  "no scheme": dict(redirect_uri="127.0.0.1/callback"),
  "token": dict(response_type="token"),
  "no challenge": dict(code_challenge=None),
  "plain": dict(code_challenge_method="plain"),
  "no method": dict(code_challenge_method=None),
  "silent without hint": dict(prompt="none"),
  "silent unknown hint": dict(prompt="none", login_hint="nobody"),
  "silent": dict(prompt="none", login_hint="alan"),
  "registered port": dict(redirect_uri="http://127.0.0.1/callback", prompt="none", login_hint="ada"),
  "other port": dict(redirect_uri="http://127.0.0.1:61234/callback", prompt="none", login_hint="ada", state=None),
  "page": dict(prompt="login"),
}
out = {}
for name, extra in cases.items():
    result = answer(*get("/authorize", **authorize_params(challenge, **extra)))
    if result["location"]:
        result["query"] = query_of(result["location"])
    out[name] = result
print(json.dumps(out))
)");
    struct Case {
        const char* name;
        const char* error;
        const char* description;
    };
    // Refused before the redirect URI is known to be good: JSON, no redirect.
    for (const Case& c : std::initializer_list<Case> {
             { "no client", "unauthorized_client", "unknown client_id" },
             { "other client", "unauthorized_client", "unknown client_id" },
             { "no redirect", "invalid_request", "redirect_uri is not registered" },
             { "other path", "invalid_request", "redirect_uri is not registered" },
             { "longer path", "invalid_request", "redirect_uri is not registered" },
             { "https loopback", "invalid_request", "redirect_uri is not registered" },
             { "other loopback host", "invalid_request", "redirect_uri is not registered" },
             { "user info trick", "invalid_request", "redirect_uri is not registered" },
             { "host suffix", "invalid_request", "redirect_uri is not registered" },
             { "unregistered scheme", "invalid_request", "redirect_uri is not registered" },
             { "no scheme", "invalid_request", "redirect_uri is not registered" },
         }) {
        const nlohmann::json& got = result[c.name];
        EXPECT_EQ(got["status"], 400) << c.name;
        EXPECT_TRUE(got["location"].is_null()) << c.name;
        EXPECT_EQ(got["type"], "application/json") << c.name;
        EXPECT_EQ(got["body"],
            nlohmann::json({ { "error", c.error }, { "error_description", c.description } }).dump())
            << c.name;
    }
    // Refused afterwards: a redirect to the client with the error and the state.
    for (const Case& c : std::initializer_list<Case> {
             { "token", "unsupported_response_type", "only code is supported" },
             { "no challenge", "invalid_request", "PKCE is required: send code_challenge" },
             { "plain", "invalid_request", "code_challenge_method must be S256" },
             { "no method", "invalid_request", "code_challenge_method must be S256" },
             { "silent without hint", "login_required",
                 "prompt=none needs a login_hint naming a demo account" },
             { "silent unknown hint", "login_required",
                 "prompt=none needs a login_hint naming a demo account" },
         }) {
        const nlohmann::json& got = result[c.name];
        EXPECT_EQ(got["status"], 302) << c.name;
        ASSERT_TRUE(got["location"].is_string()) << c.name;
        EXPECT_TRUE(got["location"].get<std::string>().starts_with("http://127.0.0.1:5555/callback?error="))
            << c.name;
        EXPECT_EQ(query_of_location(got),
            nlohmann::json(
                { { "error", c.error }, { "error_description", c.description }, { "state", "s 1&2" } }))
            << c.name;
    }
    // The description is percent-encoded, spaces as %20.
    EXPECT_NE(result["token"]["location"].get<std::string>().find(
                  "&error_description=only%20code%20is%20supported&state=s%201%262"),
        std::string::npos);

    // A silent sign-in gives a code at once and stores no pending sign-in; the registered
    // callback is accepted with its own port and with any other one.
    for (const char* name : { "silent", "registered port", "other port" }) {
        const nlohmann::json& got = result[name];
        EXPECT_EQ(got["status"], 302) << name;
        EXPECT_EQ(got["query"]["code"].get<std::string>().size(), 43u) << name;
        EXPECT_EQ(got["body"], "") << name;
    }
    EXPECT_EQ(result["silent"]["query"]["state"], "s 1&2");
    EXPECT_TRUE(result["other port"]["location"].get<std::string>().starts_with(
        "http://127.0.0.1:61234/callback?code="));
    EXPECT_FALSE(result["other port"]["query"].contains("state"));
    EXPECT_TRUE(result["registered port"]["location"].get<std::string>().starts_with(
        "http://127.0.0.1/callback?code="));

    // Any other prompt shows the page and keeps the request.
    EXPECT_EQ(result["page"]["status"], 200);
    EXPECT_EQ(result["page"]["type"], "text/html; charset=utf-8");
    EXPECT_EQ(table_size(f.provider.state()->pending), 1u);
    EXPECT_EQ(table_size(f.provider.state()->codes), 3u);
}

TEST(DemoAuthorize, RedirectUriRuleAcceptsRegisteredUrisOnly)
{
    DemoConfig config = DemoConfig::standard();
    config.redirect_uris = { "http://127.0.0.1/callback", "http://[::1]:8080/cb?x=1", "http://localhost",
        "vitrello://signin", "https://app.example/return" };
    struct Case {
        const char* uri;
        bool accepted;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "http://127.0.0.1/callback", true },
             { "http://127.0.0.1:1/callback", true },
             { "http://127.0.0.1:65535/callback", true },
             { "http://127.0.0.1:/callback", false },
             { "http://127.0.0.1:1234567/callback", false },
             { "http://127.0.0.1/callback?extra=1", false },
             { "http://127.0.0.1/Callback", false },
             { "http://[::1]/cb?x=1", true },
             { "http://[::1]:9/cb?x=1", true },
             { "http://[::1]:9/cb?x=2", false },
             { "http://localhost", true },
             { "http://localhost:3000", true },
             { "http://localhost:3000/", false },
             { "http://localhost.example", false },
             { "vitrello://signin", true },
             { "vitrello://signin/other", false },
             { "other://signin", false },
             { "https://app.example/return", true },
             { "https://app.example:444/return", false },
             { "https://app.example/return/more", false },
             { "", false },
             { "http:/127.0.0.1/callback", false },
         })
        EXPECT_EQ(demo::redirect_uri_acceptable(config, c.uri), c.accepted) << c.uri;
}

TEST(DemoAuthorize, ConsentPageDecidesOnceAndCarriesTheState)
{
    DemoConfig config = DemoConfig::standard();
    config.redirect_uris.push_back("http://127.0.0.1:7000/cb?app=1");
    config.accounts.push_back({ "anon", "", "anon@example.com" });
    config.accounts.push_back({ "eve", "Émile <x>", "e&e@example.com" });
    DemoFixture f(config);
    const nlohmann::json result = f.python(R"PY(
import re
verifier, challenge = pkce()
def page(**extra):
    status, headers, body = get("/authorize", **authorize_params(challenge, **extra))
    assert status == 200, (status, body)
    return body, re.search(r'name="request" value="([^"]+)"', body).group(1)
def decide(form):
    return answer(*post("/decision", form))
out = {}
body, request = page()
out["page"] = body
out["request"] = request
out["allow"] = decide({"request": request, "decision": "allow", "user": "alan"})
out["again"] = decide({"request": request, "decision": "allow", "user": "alan"})
body, request = page(state="a b&c=d%", redirect_uri="http://127.0.0.1:7000/cb?app=1")
out["cancel"] = decide({"request": request, "decision": "deny"})
body, request = page()
out["unknown user"] = decide({"request": request, "decision": "allow", "user": "mallory"})
body, request = page()
out["no decision"] = decide({"request": request, "user": "ada"})
out["unknown request"] = decide({"request": "nothing", "decision": "allow", "user": "ada"})
out["no request"] = decide({"decision": "allow", "user": "ada"})
for name in ("allow", "cancel", "unknown user", "no decision"):
    out[name]["query"] = query_of(out[name]["location"])
print(json.dumps(out))
)PY");
    const std::string page = result["page"];
    const std::string id = result["request"];
    EXPECT_EQ(id.size(), 43u);
    EXPECT_NE(page.find("<title>Zub demo provider</title>"), std::string::npos);
    EXPECT_NE(
        page.find(
            "<main><h1>Sign in to the demo</h1><p>The app asks for <code>openid profile email</code>. "
            "Choose an account; nothing here is real.</p>"
            "<form method=\"post\" action=\"/decision\"><input type=\"hidden\" name=\"request\" value=\""
            + id
            + "\"><input type=\"hidden\" name=\"decision\" value=\"allow\">"
              "<button type=\"submit\" name=\"user\" value=\"ada\"><span class=\"avatar\">A</span><span>Ada "
              "Lovelace<br><small>ada@example.com</small></span></button>"
              "<button type=\"submit\" name=\"user\" value=\"alan\"><span "
              "class=\"avatar\">A</span><span>Alan "
              "Turing<br><small>alan@example.com</small></span></button>"
              "<button type=\"submit\" name=\"user\" value=\"anon\"><span class=\"avatar\">?</span><span><br>"
              "<small>anon@example.com</small></span></button>"
              "<button type=\"submit\" name=\"user\" value=\"eve\"><span "
              "class=\"avatar\">É</span><span>Émile "
              "&lt;x&gt;<br><small>e&amp;e@example.com</small></span></button></form>"
              "<form method=\"post\" action=\"/decision\"><input type=\"hidden\" name=\"request\" value=\""
            + id
            + "\"><input type=\"hidden\" name=\"decision\" value=\"deny\"><button type=\"submit\" "
              "class=\"deny\">Cancel</button></form></main></body></html>"),
        std::string::npos)
        << page;

    EXPECT_EQ(result["allow"]["status"], 302);
    EXPECT_EQ(result["allow"]["query"]["code"].get<std::string>().size(), 43u);
    EXPECT_EQ(result["allow"]["query"]["state"], "s 1&2");
    // A request is decided once; the second decision finds it gone.
    for (const char* name : { "again", "unknown request", "no request" }) {
        EXPECT_EQ(result[name]["status"], 400) << name;
        EXPECT_TRUE(result[name]["location"].is_null()) << name;
        EXPECT_EQ(result[name]["body"],
            demo::html_page("This sign-in request has expired.", "Go back to the app and try again."))
            << name;
    }
    // Cancel, an unknown account or no decision: access denied, with the state as it was sent.
    const std::string cancel = result["cancel"]["location"];
    EXPECT_TRUE(
        cancel.starts_with("http://127.0.0.1:7000/cb?app=1&error=access_denied&error_description="
                           "the%20person%20did%20not%20approve%20the%20request&state=a%20b%26c%3Dd%25"))
        << cancel;
    EXPECT_EQ(result["cancel"]["query"]["state"], "a b&c=d%");
    for (const char* name : { "cancel", "unknown user", "no decision" }) {
        EXPECT_EQ(result[name]["status"], 302) << name;
        EXPECT_EQ(result[name]["query"]["error"], "access_denied") << name;
        EXPECT_EQ(result[name]["query"]["error_description"], "the person did not approve the request")
            << name;
    }
    EXPECT_TRUE(table_size(f.provider.state()->pending) == 0);
}

TEST(DemoAuthorize, ForgetsOldSignInsAndCodesWhenNewOnesAreStored)
{
    DemoFixture f;
    const char* script = R"(
verifier, challenge = pkce()
status, headers, body = get("/authorize", **authorize_params(challenge))
code = silent_code(challenge)
print(json.dumps({"page": status, "code": code}))
)";
    const nlohmann::json first = f.python(script);
    ASSERT_EQ(first["page"], 200);
    f.clock.advance(599);
    f.python(script);
    DemoState& state = *f.provider.state();
    EXPECT_EQ(table_size(state.pending), 2u);
    EXPECT_EQ(table_size(state.codes), 1u);
    f.clock.advance(1);
    f.python(script);
    // The first sign-in page is 600 s old when the third is stored; the second code is 1 s old.
    EXPECT_EQ(table_size(state.pending), 2u);
    EXPECT_EQ(table_size(state.codes), 2u);
    EXPECT_FALSE(table_contains(state.codes, first["code"].get<std::string>()));
}

TEST(DemoAuthorize, AutoApprovalSignsInWithoutAPage)
{
    for (auto [subject, known] :
        std::initializer_list<std::pair<const char*, bool>> { { "alan", true }, { "zed", false } }) {
        DemoConfig config = DemoConfig::standard();
        config.auto_approve = subject;
        DemoFixture f(config);
        const nlohmann::json got = f.python(R"(
verifier, challenge = pkce()
result = answer(*get("/authorize", **authorize_params(challenge)))
result["query"] = query_of(result["location"])
if "code" in result["query"]:
    result["tokens"] = redeem(result["query"]["code"], verifier)[1]
print(json.dumps(result))
)");
        EXPECT_EQ(got["status"], 302) << subject;
        if (known) {
            EXPECT_EQ(got["tokens"]["scope"], "openid profile email");
            EXPECT_TRUE(got["tokens"].contains("id_token"));
        } else {
            EXPECT_EQ(got["query"]["error"], "access_denied");
            EXPECT_EQ(got["query"]["error_description"], "the auto-approve account is unknown");
        }
        EXPECT_TRUE(table_size(f.provider.state()->pending) == 0) << subject;
    }
}
