// The sign-in toolkit against OpenSSL on the same inputs in one process: SHA-256 of 64 MiB, one
// RS256 (2048-bit) and one ES256 signature verification, and whole ID-token verifications. After
// the runs it prints OpenSSL's time divided by ours for each pair.

#include <zub/auth/base64url.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/p256.hpp>
#include <zub/auth/rsa.hpp>
#include <zub/auth/tokens.hpp>

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <map>

using namespace zub::auth;

namespace {

Bytes bn_param(EVP_PKEY* key, const char* name, int width)
{
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    Bytes out(size_t(width > 0 ? width : BN_num_bytes(bn)));
    BN_bn2binpad(bn, out.data(), int(out.size()));
    BN_free(bn);
    return out;
}

Bytes sign(EVP_PKEY* key, std::string_view message)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t size = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(
        ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    Bytes out(size);
    EVP_DigestSign(
        ctx, out.data(), &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    out.resize(size);
    EVP_MD_CTX_free(ctx);
    return out;
}

bool openssl_verify(EVP_PKEY* key, std::string_view message, const Bytes& signature)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(ctx, signature.data(), signature.size(),
               reinterpret_cast<const unsigned char*>(message.data()), message.size())
            == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

struct Fixture {
    Bytes big = Bytes(64u << 20, 0x5a);
    EVP_PKEY* rsa = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048));
    EVP_PKEY* ec = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    std::string payload;
    std::string rs_input;
    std::string es_input;
    Bytes rs_signature;
    Bytes es_der;
    Bytes es_raw;
    RsaPublicKey rsa_key;
    BigUint qx, qy;
    std::vector<Jwk> keys;
    std::string rs_token;
    std::string es_token;

    Fixture()
    {
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = std::uint8_t(i * 131 + (i >> 12));
        auto now = std::uint64_t(std::time(nullptr));
        payload = R"({"iss":"https://id.example","sub":"user","aud":"me","nonce":"n","iat":)"
            + std::to_string(now) + R"(,"exp":)" + std::to_string(now + 3600) + "}";
        rs_input = base64url_encode(R"({"alg":"RS256","kid":"r"})") + "." + base64url_encode(payload);
        es_input = base64url_encode(R"({"alg":"ES256","kid":"e"})") + "." + base64url_encode(payload);
        rs_signature = sign(rsa, rs_input);
        es_der = sign(ec, es_input);
        const unsigned char* p = es_der.data();
        ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, long(es_der.size()));
        es_raw.resize(64);
        BN_bn2binpad(ECDSA_SIG_get0_r(sig), es_raw.data(), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(sig), es_raw.data() + 32, 32);
        ECDSA_SIG_free(sig);

        rsa_key = { bn_param(rsa, OSSL_PKEY_PARAM_RSA_N, 0), bn_param(rsa, OSSL_PKEY_PARAM_RSA_E, 0) };
        Bytes x = bn_param(ec, OSSL_PKEY_PARAM_EC_PUB_X, 32);
        Bytes y = bn_param(ec, OSSL_PKEY_PARAM_EC_PUB_Y, 32);
        qx = BigUint::from_bytes_be(x);
        qy = BigUint::from_bytes_be(y);
        Jwk rsa_jwk;
        rsa_jwk.kty = "RSA";
        rsa_jwk.kid = "r";
        rsa_jwk.n = base64url_encode(ByteView(rsa_key.n));
        rsa_jwk.e = base64url_encode(ByteView(rsa_key.e));
        Jwk ec_jwk;
        ec_jwk.kty = "EC";
        ec_jwk.kid = "e";
        ec_jwk.crv = "P-256";
        ec_jwk.x = base64url_encode(ByteView(x));
        ec_jwk.y = base64url_encode(ByteView(y));
        keys = { rsa_jwk, ec_jwk };
        rs_token = rs_input + "." + base64url_encode(ByteView(rs_signature));
        es_token = es_input + "." + base64url_encode(ByteView(es_raw));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void sha256_ours(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(sha256(ByteView(f.big)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.big.size()));
}
BENCHMARK(sha256_ours)->Name("sha256_64MiB/ours")->Unit(benchmark::kMillisecond);

void sha256_openssl(benchmark::State& state)
{
    auto& f = fixture();
    unsigned char digest[32];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(f.big.data(), f.big.size(), digest, &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.big.size()));
}
BENCHMARK(sha256_openssl)->Name("sha256_64MiB/openssl")->Unit(benchmark::kMillisecond);

void rs256_ours(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        if (!rsa_pkcs1_verify(f.rsa_key, as_bytes(f.rs_input), f.rs_signature))
            state.SkipWithError("did not verify");
    }
}
BENCHMARK(rs256_ours)->Name("rs256_2048_verify/ours")->Unit(benchmark::kMicrosecond);

void rs256_openssl(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        if (!openssl_verify(f.rsa, f.rs_input, f.rs_signature))
            state.SkipWithError("did not verify");
    }
}
BENCHMARK(rs256_openssl)->Name("rs256_2048_verify/openssl")->Unit(benchmark::kMicrosecond);

void es256_ours(benchmark::State& state)
{
    auto& f = fixture();
    Curve curve = p256_curve();
    BigUint r = BigUint::from_bytes_be(ByteView(f.es_raw).first(32));
    BigUint s = BigUint::from_bytes_be(ByteView(f.es_raw).last(32));
    for (auto _ : state) {
        if (!ecdsa_p256_verify(curve, f.qx, f.qy, sha256(f.es_input), r, s))
            state.SkipWithError("did not verify");
    }
}
BENCHMARK(es256_ours)->Name("es256_verify/ours")->Unit(benchmark::kMicrosecond);

void es256_openssl(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        if (!openssl_verify(f.ec, f.es_input, f.es_der))
            state.SkipWithError("did not verify");
    }
}
BENCHMARK(es256_openssl)->Name("es256_verify/openssl")->Unit(benchmark::kMicrosecond);

// A whole ID token: decoding, key choice, signature and claims.
void id_token(benchmark::State& state, bool es256)
{
    auto& f = fixture();
    const std::string& token = es256 ? f.es_token : f.rs_token;
    ClaimExpectations expected;
    expected.client_id = "me";
    expected.issuer = "https://id.example";
    expected.nonce = "n";
    for (auto _ : state) {
        auto decoded = decode_jws(token);
        if (!decoded || !verify_id_token_signature(*decoded, f.keys)
            || !check_id_token_claims(IdTokenClaims::from_payload(decoded->payload), expected))
            state.SkipWithError("did not verify");
    }
}
BENCHMARK_CAPTURE(id_token, es256, true)->Name("id_token_verify/es256")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(id_token, rs256, false)->Name("id_token_verify/rs256")->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration, in nanoseconds, by name.
class Collecting : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            double scale = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * scale;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    fixture();
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.nanoseconds;
    auto ratio = [&](const char* name, const char* goal) {
        std::string ours = std::string(name) + "/ours";
        std::string peer = std::string(name) + "/openssl";
        if (t.count(ours) && t.count(peer) && t[ours] > 0)
            std::printf("%-20s ours %10.3f ms  OpenSSL %10.3f ms  OpenSSL's time / ours = %.3f%s\n", name,
                t[ours] / 1e6, t[peer] / 1e6, t[peer] / t[ours], goal);
    };
    std::printf("\n");
    ratio("sha256_64MiB", "  (goal >= 0.25)");
    ratio("rs256_2048_verify", "");
    ratio("es256_verify", "");
    for (const char* name : { "id_token_verify/es256", "id_token_verify/rs256" }) {
        if (t.count(name))
            std::printf("%-22s %8.3f ms per token (goal <= 5 ms)\n", name, t[name] / 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
