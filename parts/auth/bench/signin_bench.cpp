// Whole scripted sign-ins against the Python provider of the tests, ours against Python's.
//
// signin/ours: 100 sign-ins, each an authorization request (state, nonce, PKCE), the browser's
// GET of the authorization URL answered by the provider's redirect, and finish_sign_in: the
// callback checks, the code redeemed at "/token" through the sign-in HTTP policy and the RS256 ID
// token verified against the cached key set. signin/python: the same requests and checks by
// python3 with urllib and python3-jwt, in one script run against the same provider. Each prints
// its milliseconds per sign-in split into HTTP and verification; the runner prints our median
// over Python's (goal <= 1).

#include <zub/auth/auth_http.hpp>
#include <zub/auth/flow.hpp>
#include <zub/auth/tokens.hpp>
#include <zub/http/client.hpp>

#include "../tests/peer_support.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace zub::auth;

namespace {

constexpr int SIGN_INS = 100;

const char* PYTHON_CLIENT = R"PY(
import base64, hashlib, json, os, sys, time, urllib.parse, urllib.request
import jwt
port, count = int(sys.argv[1]), int(sys.argv[2])
base = "http://127.0.0.1:%d" % port
redirect_uri = "zubbench://signin/done"

class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None

opener = urllib.request.build_opener(NoRedirect)
def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()
keys = None
http_seconds = verify_seconds = 0.0
ok = 0
for _ in range(count):
    begin = time.perf_counter()
    state, nonce, verifier = b64(os.urandom(24)), b64(os.urandom(24)), b64(os.urandom(48))
    query = urllib.parse.urlencode({"response_type": "code", "client_id": "app", "redirect_uri": redirect_uri,
        "scope": "openid profile", "state": state, "nonce": nonce,
        "code_challenge": b64(hashlib.sha256(verifier.encode()).digest()), "code_challenge_method": "S256"},
        quote_via=urllib.parse.quote)
    try:
        opener.open(base + "/authorize?" + query, timeout=30)
        raise SystemExit("no redirect")
    except urllib.error.HTTPError as answer:
        location = answer.headers["Location"]
    params = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(location).query))
    if not hashlib.sha256(params["state"].encode()).digest() == hashlib.sha256(state.encode()).digest():
        raise SystemExit("state")
    form = urllib.parse.urlencode({"client_id": "app", "grant_type": "authorization_code", "code": params["code"],
        "redirect_uri": redirect_uri, "code_verifier": verifier}).encode()
    request = urllib.request.Request(base + "/token", data=form, headers={
        "Content-Type": "application/x-www-form-urlencoded", "Accept": "application/json"})
    with opener.open(request, timeout=30) as answer:
        tokens = json.loads(answer.read(1048577))
    if keys is None:
        with opener.open(urllib.request.Request(base + "/jwks", headers={"Accept": "application/json"}), timeout=30) as answer:
            keys = {k["kid"]: jwt.PyJWK(k) for k in json.loads(answer.read())["keys"]}
    middle = time.perf_counter()
    kid = jwt.get_unverified_header(tokens["id_token"])["kid"]
    claims = jwt.decode(tokens["id_token"], keys[kid].key, algorithms=["RS256", "ES256"], audience="app",
        issuer=base, leeway=60, options={"require": ["exp", "iat", "sub"]})
    if claims.get("nonce") != nonce:
        raise SystemExit("nonce")
    if claims["at_hash"] != b64(hashlib.sha256(tokens["access_token"].encode()).digest()[:16]):
        raise SystemExit("at_hash")
    end = time.perf_counter()
    http_seconds += middle - begin
    verify_seconds += end - middle
    ok += 1
print(json.dumps({"ok": ok, "http": http_seconds, "verify": verify_seconds}))
)PY";

test::PythonProvider& provider()
{
    static test::PythonProvider started("RS256");
    if (started.port() == 0) {
        std::fprintf(stderr, "the Python provider did not start (needs /usr/bin/python3 with python3-jwt)\n");
        std::exit(1);
    }
    return started;
}

// Runs the task to its end on this thread, as the UI loop would.
template <class T> T drive(zub::Task<T> task)
{
    test::TestLoop::install();
    std::optional<T> out;
    auto outer = [](zub::Task<T> inner, std::optional<T>& result) -> zub::LocalTask {
        result.emplace(co_await std::move(inner));
    };
    zub::testing::spawn_task(outer(std::move(task), out));
    while (!out)
        if (test::TestLoop::run_turn() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    return std::move(*out);
}

// The browser's step: the provider's redirect answer to the authorization URL.
zub::Task<std::string> follow_authorization(std::string url)
{
    zub::http::ClientBuilder builder = zub::http::Client::builder();
    builder.redirect_policy = 1;
    auto answer
        = co_await zub::http::fetch_with_limit(builder.build(), zub::http::HttpRequest::get(url), 65536);
    if (!answer)
        co_return std::string();
    co_return std::string(zub::http::find_header(answer->headers, "Location").value_or(""));
}

void signin_ours(benchmark::State& state)
{
    ProviderConfig config = ProviderConfig::create(provider().provider(), "app")
                                .with_scopes({ "openid", "profile" })
                                .with_redirect(redirect::AppScheme { "zubbench://signin/done" });
    double http_ms = 0, verify_ms = 0, rounds = 0;
    for (auto _ : state) {
        double http = 0, verify = 0;
        for (int i = 0; i < SIGN_INS; ++i) {
            auto begin = std::chrono::steady_clock::now();
            auto authorization = authorization_url(config);
            std::string callback = drive(follow_authorization(authorization->url));
            auto tokens = drive(finish_sign_in(config, std::move(*authorization), callback));
            auto exchanged = std::chrono::steady_clock::now();
            if (!tokens) {
                state.SkipWithError(("sign-in failed: " + tokens.error().text()).c_str());
                return;
            }
            // The verification's share, measured again on its own: decoding, the signature
            // against the cached keys and the claims.
            auto keys = drive(fetch_jwks(*config.provider.jwks_uri, false));
            auto verify_begin = std::chrono::steady_clock::now();
            auto decoded = decode_jws(*tokens->id_token);
            bool good = decoded && verify_id_token_signature(*decoded, *keys)
                && check_id_token_claims(IdTokenClaims::from_payload(decoded->payload),
                    ClaimExpectations {
                        "app", config.provider.issuer, tokens->claims->nonce, tokens->access_token, 60 });
            auto verify_end = std::chrono::steady_clock::now();
            if (!good) {
                state.SkipWithError("the token did not verify again");
                return;
            }
            double whole = std::chrono::duration<double, std::milli>(exchanged - begin).count();
            double checks = std::chrono::duration<double, std::milli>(verify_end - verify_begin).count();
            verify += checks;
            http += whole - checks;
        }
        state.SetIterationTime((http + verify) / 1e3);
        http_ms += http / SIGN_INS;
        verify_ms += verify / SIGN_INS;
        ++rounds;
    }
    state.counters["http_ms_each"] = http_ms / rounds;
    state.counters["verify_ms_each"] = verify_ms / rounds;
}
BENCHMARK(signin_ours)->Name("signin/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void signin_python(benchmark::State& state)
{
    zub::testing::TempDir dir;
    const auto script = dir.path() / "client.py";
    std::ofstream(script) << PYTHON_CLIENT;
    double http_ms = 0, verify_ms = 0, rounds = 0;
    for (auto _ : state) {
        auto run = zub::testing::run_command("/usr/bin/python3 " + script.string() + " "
            + std::to_string(provider().port()) + " " + std::to_string(SIGN_INS));
        auto result = nlohmann::json::parse(run.output, nullptr, false);
        if (run.status != 0 || result.is_discarded() || result["ok"] != SIGN_INS) {
            state.SkipWithError(("Python's sign-ins failed: " + run.output).c_str());
            return;
        }
        double http = result["http"].get<double>(), verify = result["verify"].get<double>();
        state.SetIterationTime(http + verify);
        http_ms += http * 1e3 / SIGN_INS;
        verify_ms += verify * 1e3 / SIGN_INS;
        ++rounds;
    }
    state.counters["http_ms_each"] = http_ms / rounds;
    state.counters["verify_ms_each"] = verify_ms / rounds;
}
BENCHMARK(signin_python)
    ->Name("signin/python")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
