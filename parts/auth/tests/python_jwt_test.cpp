// PyJWT (Debian's python3-jwt) as a second outside implementation: it checks the tokens signed
// here, and the tokens it signs verify here.

#include "token_fixtures.hpp"

#include <zub/auth/p256.hpp>
#include <zub/auth/tokens.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

struct PythonRun {
    int status { -1 };
    std::string output;
};

// Runs Debian's interpreter (where python3-jwt is installed) on `script` with `arguments`.
PythonRun python(const std::string& script, const std::vector<std::string>& arguments)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        std::vector<const char*> argv { "/usr/bin/python3", "-c", script.c_str() };
        for (const auto& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    PythonRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    while (!run.output.empty() && run.output.back() == '\n')
        run.output.pop_back();
    return run;
}

std::string write_pem(const std::filesystem::path& path, EVP_PKEY* key, bool with_private)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return {};
    if (with_private)
        PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_PUBKEY(file, key);
    std::fclose(file);
    return path.string();
}

const char* VERIFY = R"(
import sys, jwt
token, pem = sys.argv[1], open(sys.argv[2]).read()
try:
    claims = jwt.decode(token, pem, algorithms=["ES256"], audience="zub-demo", issuer="http://127.0.0.1:1")
except Exception as error:
    print(type(error).__name__)
    sys.exit(3)
print(claims["sub"], claims["nonce"])
)";

const char* SIGN = R"(
import sys, time, jwt
pem, algorithm, kid = open(sys.argv[1]).read(), sys.argv[2], sys.argv[3]
now = int(time.time())
print(jwt.encode({"iss": "https://id.example", "sub": "py-user", "aud": "me", "iat": now, "exp": now + 300,
                  "nonce": "abc"}, pem, algorithm=algorithm, headers={"kid": kid}))
)";

TEST(PythonJwt, OurEs256TokensVerifyThere)
{
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/python3";
    zub::testing::TempDir dir;
    auto pair = p256_generate_key();
    ASSERT_TRUE(pair) << pair.error().text();
    Pkey pub = p256_public(pair->public_key.x.to_bytes_be(32), pair->public_key.y.to_bytes_be(32));
    std::string pem = write_pem(dir.path() / "pub.pem", pub.get(), false);

    auto now = std::uint64_t(std::time(nullptr));
    nlohmann::json payload = { { "iss", "http://127.0.0.1:1" }, { "sub", "alice" }, { "aud", "zub-demo" },
        { "iat", now }, { "exp", now + 300 }, { "nonce", "n1" } };
    auto token
        = sign_jws_es256({ { "alg", "ES256" }, { "kid", "demo" }, { "typ", "JWT" } }, payload, pair->d);
    ASSERT_TRUE(token);
    PythonRun good = python(VERIFY, { *token, pem });
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_EQ(good.output, "alice n1");

    // The outside checker is not a rubber stamp: a changed payload and another audience fail there.
    std::string tampered = *token;
    size_t payload_at = tampered.find('.') + 3;
    tampered[payload_at] = tampered[payload_at] == 'A' ? 'B' : 'A';
    PythonRun bad = python(VERIFY, { tampered, pem });
    EXPECT_EQ(bad.status, 3) << bad.output;
    payload["aud"] = "other";
    PythonRun other = python(VERIFY, { *sign_jws_es256({ { "alg", "ES256" } }, payload, pair->d), pem });
    EXPECT_EQ(other.status, 3);
    EXPECT_EQ(other.output, "InvalidAudienceError");
}

TEST(PythonJwt, ItsTokensVerifyHere)
{
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/python3";
    zub::testing::TempDir dir;
    const struct {
        const char* algorithm;
        const SigningKey& key;
    } cases[] = { { "RS256", shared_rsa_key() }, { "ES256", shared_ec_key() } };
    for (const auto& c : cases) {
        std::string pem = write_pem(dir.path() / (std::string(c.algorithm) + ".pem"), c.key.key.get(), true);
        PythonRun signed_token = python(SIGN, { pem, c.algorithm, *c.key.jwk.kid });
        ASSERT_EQ(signed_token.status, 0) << signed_token.output;

        auto decoded = decode_jws(signed_token.output);
        ASSERT_TRUE(decoded) << decoded.error().text();
        EXPECT_TRUE(verify_id_token_signature(*decoded, { shared_rsa_key().jwk, shared_ec_key().jwk }))
            << c.algorithm;
        ClaimExpectations expected;
        expected.client_id = "me";
        expected.issuer = "https://id.example";
        expected.nonce = "abc";
        EXPECT_TRUE(check_id_token_claims(IdTokenClaims::from_payload(decoded->payload), expected))
            << c.algorithm;

        decoded->signing_input += "x";
        EXPECT_FALSE(verify_id_token_signature(*decoded, { shared_rsa_key().jwk, shared_ec_key().jwk }));
    }
}

}
