// The demo provider under load from an outside client, and its signing against OpenSSL's.
//
// token_redemptions: Python's http.client redeems 200 codes at POST "/token" (each answer carries a
// fresh ES256-signed ID token), one connection per request as the provider serves them; the codes
// are drawn beforehand, so the time is that of the 200 redemptions alone. es256_sign: one P-256
// signature of a token's signing input, ours (RFC 6979 nonce) and OpenSSL's. After the runs it
// prints the redemptions per second and OpenSSL's signing time divided by ours.

#include <zub/auth/demo_provider.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/p256.hpp>
#include <zub/testing/support.hpp>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <map>

using namespace zub::auth;

namespace {

constexpr int REDEMPTIONS = 200;

const char* REDEEM_SCRIPT = R"(
import base64, hashlib, http.client, json, os, sys, time, urllib.parse
port, count = int(sys.argv[1]), int(sys.argv[2])
def call(method, path, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    headers = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
    connection.request(method, path, body=body, headers=headers)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response, data
def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()
callback = "http://127.0.0.1:5555/callback"
grants = []
for _ in range(count):
    verifier = b64(os.urandom(32))
    challenge = b64(hashlib.sha256(verifier.encode()).digest())
    query = urllib.parse.urlencode({"client_id": "zub-demo", "redirect_uri": callback, "response_type": "code",
        "scope": "openid profile email", "code_challenge": challenge, "code_challenge_method": "S256",
        "prompt": "none", "login_hint": "ada", "nonce": "n"})
    response, _ = call("GET", "/authorize?" + query)
    code = urllib.parse.parse_qs(urllib.parse.urlsplit(response.getheader("Location")).query)["code"][0]
    grants.append(urllib.parse.urlencode({"grant_type": "authorization_code", "code": code,
        "code_verifier": verifier, "redirect_uri": callback, "client_id": "zub-demo"}))
begin = time.perf_counter()
ok = 0
for body in grants:
    response, data = call("POST", "/token", body)
    ok += response.status == 200 and b'"id_token"' in data
elapsed = time.perf_counter() - begin
print(json.dumps({"ok": ok, "seconds": elapsed}))
)";

DemoProvider& provider()
{
    static DemoProvider started = [] {
        auto result = DemoProvider::start(DemoConfig::standard());
        if (!result) {
            std::fprintf(stderr, "the demo provider did not start: %s\n", result.error().text().c_str());
            std::exit(1);
        }
        return std::move(result).value();
    }();
    return started;
}

void token_redemptions(benchmark::State& state)
{
    zub::testing::TempDir dir;
    const auto script = dir.path() / "redeem.py";
    std::ofstream(script) << REDEEM_SCRIPT;
    double redeemed = 0;
    for (auto _ : state) {
        zub::testing::CommandResult run = zub::testing::run_command("/usr/bin/python3 " + script.string()
            + " " + std::to_string(provider().port()) + " " + std::to_string(REDEMPTIONS));
        auto result = nlohmann::json::parse(run.output, nullptr, false);
        if (run.status != 0 || result.is_discarded() || result["ok"] != REDEMPTIONS) {
            state.SkipWithError(("redemptions failed: " + run.output).c_str());
            return;
        }
        state.SetIterationTime(result["seconds"].get<double>());
        redeemed += REDEMPTIONS;
    }
    state.counters["redemptions_per_second"] = benchmark::Counter(redeemed, benchmark::Counter::kIsRate);
}
BENCHMARK(token_redemptions)
    ->Name("token_redemptions/200")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A signing input of the size the provider signs.
const std::string& signing_input()
{
    static const std::string input = std::string(120, 'h') + "." + std::string(330, 'p');
    return input;
}

void es256_sign_ours(benchmark::State& state)
{
    Curve curve = p256_curve();
    auto key = p256_generate_key();
    if (!key) {
        state.SkipWithError("no key");
        return;
    }
    for (auto _ : state) {
        auto signature = ecdsa_p256_sign(curve, key->d, sha256(signing_input()));
        benchmark::DoNotOptimize(signature);
    }
}
BENCHMARK(es256_sign_ours)->Name("es256_sign/ours")->Unit(benchmark::kMicrosecond);

void es256_sign_openssl(benchmark::State& state)
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    const std::string& input = signing_input();
    unsigned char signature[80];
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t size = sizeof signature;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
        if (EVP_DigestSign(
                ctx, signature, &size, reinterpret_cast<const unsigned char*>(input.data()), input.size())
            != 1)
            state.SkipWithError("OpenSSL did not sign");
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(key);
}
BENCHMARK(es256_sign_openssl)->Name("es256_sign/openssl")->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, in nanoseconds, and its counters, by name.
class Collecting : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            double scale = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * scale;
            for (const auto& [name, counter] : run.counters)
                counters[run.benchmark_name() + " " + name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
    std::map<std::string, double> counters;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, value] : reporter.counters)
        if (name.ends_with("redemptions_per_second"))
            std::printf("%s: %.0f redemptions per second (goal >= 100)\n", name.c_str(), value);
    auto& t = reporter.nanoseconds;
    if (t.count("es256_sign/ours") && t.count("es256_sign/openssl") && t["es256_sign/ours"] > 0)
        std::printf("es256_sign: ours %.1f us, OpenSSL %.1f us, OpenSSL's time / ours = %.3f\n",
            t["es256_sign/ours"] / 1e3, t["es256_sign/openssl"] / 1e3,
            t["es256_sign/openssl"] / t["es256_sign/ours"]);
    benchmark::Shutdown();
}
