#include <zub/http/auth.hpp>
#include <zub/http/encoding.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <fstream>

using namespace zub::http;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

TEST(Challenges, Parsing)
{
    const struct {
        const char* name;
        std::vector<std::string> headers;
        std::vector<Challenge> expected;
    } cases[] = {
        { "quoted realm keeps its comma", { "Basic realm=\"a, b\"" },
            { { AuthScheme::from_token("Basic"), { { "realm", "a, b" } } } } },
        { "digest parameters", { "Digest realm=\"x y\", NONCE=\"n\", qop=\"auth,auth-int\", algorithm=MD5" },
            { { AuthScheme::from_token("digest"),
                { { "realm", "x y" }, { "nonce", "n" }, { "qop", "auth,auth-int" },
                    { "algorithm", "MD5" } } } } },
        { "two in one header", { "Basic realm=\"r1\", Digest realm=\"r2\", nonce=\"n\"" },
            { { AuthScheme::from_token("Basic"), { { "realm", "r1" } } },
                { AuthScheme::from_token("Digest"), { { "realm", "r2" }, { "nonce", "n" } } } } },
        { "headers in order", { "Bearer", "Basic realm=z" },
            { { AuthScheme::from_token("Bearer"), {} },
                { AuthScheme::from_token("Basic"), { { "realm", "z" } } } } },
        { "unknown scheme with a bare token", { "Custom abc123" },
            { { AuthScheme { AuthScheme::Kind::Other, "Custom" }, { { "token68", "abc123" } } } } },
        { "empty parameter name", { "Basic =abc" },
            { { AuthScheme::from_token("Basic"), { { "token68", "=abc" } } } } },
        { "escaped quote in a realm", { "Basic realm=\"a\\\"b\\\\c\"" },
            { { AuthScheme::from_token("Basic"), { { "realm", "a\"b\\c" } } } } },
        { "empty pieces skipped", { " , ,  Basic   realm=x , " },
            { { AuthScheme::from_token("Basic"), { { "realm", "x" } } } } },
        { "parameter without a challenge dropped", { "realm=x, Negotiate" },
            { { AuthScheme::from_token("Negotiate"), {} } } },
        { "garbage", { "=", ",,,", "\"\"" }, { { AuthScheme { AuthScheme::Kind::Other, "\"\"" }, {} } } },
        { "NTLM token", { "NTLM TlRMTVNTUAACAAAA" },
            { { AuthScheme::from_token("ntlm"), { { "token68", "TlRMTVNTUAACAAAA" } } } } },
    };
    for (const auto& c : cases) {
        std::vector<Challenge> parsed;
        for (const auto& header : c.headers)
            parse_challenges(header, parsed);
        EXPECT_EQ(parsed, c.expected) << c.name;
    }
    EXPECT_EQ(AuthScheme::from_token("NTLM").kind, AuthScheme::Kind::Ntlm);
    EXPECT_EQ(AuthScheme::from_token("NeGoTiAtE").kind, AuthScheme::Kind::Negotiate);
}

TEST(Challenges, Choice)
{
    auto parse = [](const char* text) {
        std::vector<Challenge> parsed;
        parse_challenges(text, parsed);
        return parsed;
    };
    const struct {
        const char* name;
        const char* header;
        bool native_auth;
        std::optional<size_t> chosen;
    } cases[] = {
        { "digest over basic", "Basic realm=a, Digest realm=b, nonce=n", false, 1 },
        { "digest first, still chosen", "Digest realm=b, nonce=n, Basic realm=a", false, 0 },
        { "basic over bearer", "Bearer, Basic realm=a", false, 1 },
        { "later of equals", "Basic realm=a, Basic realm=b", false, 1 },
        { "unknown scheme alone", "Custom x", false, 0 },
        { "native auth leaves basic and digest", "Basic realm=a, Digest realm=b, nonce=n", true,
            std::nullopt },
        { "native auth takes bearer over unknown", "Bearer, Custom x", true, 0 },
        { "native auth takes unknown", "Digest realm=b, nonce=n, Custom x", true, 1 },
        { "nothing", "", false, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_challenge(parse(c.header), c.native_auth), c.chosen) << c.name;
}

Challenge digest_challenge(Params params)
{
    return Challenge { AuthScheme::from_token("Digest"), std::move(params) };
}

// RFC 7616 section 3.9.1, with its client nonce.
TEST(Digest, ReproducesTheRfc7616Examples)
{
    const Params base = { { "realm", "http-auth@example.org" }, { "qop", "auth, auth-int" },
        { "nonce", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v" },
        { "opaque", "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS" } };
    const std::pair<const char*, const char*> algorithms[] = {
        { "MD5", "8ca523f5e9506fed4657c9700eebdbec" },
        { "SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1" },
    };
    for (const auto& [algorithm, response] : algorithms) {
        Params params = base;
        params.emplace_back("algorithm", algorithm);
        auto header = digest_answer_header(digest_challenge(params), "Mufasa", "Circle of Life", "GET",
            "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
        ASSERT_TRUE(header) << algorithm;
        EXPECT_EQ(*header,
            std::string(
                "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
                "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", algorithm=")
                + algorithm + ", response=\"" + response
                + "\", qop=auth, nc=00000001, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", "
                  "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"");
    }
}

TEST(Digest, AnswerRules)
{
    const std::string md5_plain
        = *digest_hash("MD5", *digest_hash("MD5", "u:r:p") + ":n:" + *digest_hash("MD5", "GET:/x"));
    const struct {
        const char* name;
        Params params;
        std::optional<std::string> contains;
    } cases[] = {
        { "no qop is the RFC 2617 form", { { "realm", "r" }, { "nonce", "n" } },
            "algorithm=MD5, response=\"" + md5_plain + "\"" },
        { "auth-int only is not auth", { { "realm", "r" }, { "nonce", "n" }, { "qop", "auth-int" } },
            "response=\"" + md5_plain + "\"" },
        { "qop compared exactly", { { "realm", "r" }, { "nonce", "n" }, { "qop", "AUTH" } },
            "response=\"" + md5_plain + "\"" },
        { "lower-case algorithm kept", { { "realm", "r" }, { "nonce", "n" }, { "algorithm", "sha-256" } },
            "algorithm=sha-256, response=\"" },
        { "MD5-sess refused", { { "realm", "r" }, { "nonce", "n" }, { "algorithm", "MD5-sess" } },
            std::nullopt },
        { "no nonce", { { "realm", "r" } }, std::nullopt },
        { "no realm", { { "nonce", "n" } }, std::nullopt },
    };
    for (const auto& c : cases) {
        auto header = digest_answer_header(digest_challenge(c.params), "u", "p", "GET", "/x", "c");
        ASSERT_EQ(header.has_value(), c.contains.has_value()) << c.name;
        if (header) {
            EXPECT_NE(header->find(*c.contains), std::string::npos) << c.name << ": " << *header;
            EXPECT_EQ(header->find("qop="), std::string::npos) << c.name;
        }
    }
    // Quotes and backslashes in the values are escaped; the digest uses the raw texts.
    auto escaped = digest_answer_header(
        digest_challenge({ { "realm", "r\"1" }, { "nonce", "n\\2" }, { "opaque", "o\"" } }), "a\"b\\c", "p",
        "GET", "/x", "c");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->find("username=\"a\\\"b\\\\c\", realm=\"r\\\"1\", nonce=\"n\\\\2\""), 7u) << *escaped;
    EXPECT_NE(escaped->find("opaque=\"o\\\"\""), std::string::npos) << *escaped;
    const std::string expected = *digest_hash(
        "MD5", *digest_hash("MD5", "a\"b\\c:r\"1:p") + ":n\\2:" + *digest_hash("MD5", "GET:/x"));
    EXPECT_NE(escaped->find(expected), std::string::npos);
    // And the escaped header parses back to the raw values.
    std::vector<Challenge> parsed;
    parse_challenges(*escaped, parsed);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].param("username"), "a\"b\\c");
    EXPECT_EQ(parsed[0].param("realm"), "r\"1");

    const std::string one = next_client_nonce();
    EXPECT_EQ(one.size(), 16u);
    EXPECT_EQ(one.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(one, next_client_nonce());
}

// Python's urllib is a second Digest client: its answers must pass the check, and changed ones not.
TEST(Digest, VerifiesAnswersOfAnotherClient)
{
    zub::testing::TempDir dir;
    std::ofstream(dir.path() / "digest.py") << R"(import urllib.request
manager = urllib.request.HTTPPasswordMgr()
manager.add_password('Zub test', 'http://127.0.0.1/', 'user', 'pass word')
handler = urllib.request.HTTPDigestAuthHandler(manager)
for qop in ('auth', None):
    challenge = {'realm': 'Zub test', 'nonce': '5a1b2c', 'algorithm': 'MD5', 'opaque': 'op'}
    if qop:
        challenge['qop'] = qop
    request = urllib.request.Request('http://127.0.0.1/digest-auth/user/pass?x=1')
    print('Digest ' + handler.get_authorization(request, challenge))
)";
    FILE* pipe = ::popen(("python3 " + (dir.path() / "digest.py").string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> answers;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        answers.push_back(text);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        EXPECT_TRUE(verify_digest(answer, "user", "pass word", "GET")) << answer;
        EXPECT_FALSE(verify_digest(answer, "user", "pass words", "GET")) << answer;
        EXPECT_FALSE(verify_digest(answer, "other", "pass word", "GET")) << answer;
        EXPECT_FALSE(verify_digest(answer, "user", "pass word", "POST")) << answer;
        EXPECT_FALSE(verify_digest("digest " + answer.substr(7), "user", "pass word", "GET")) << answer;
    }
    // Our own answers pass too, with and without qop.
    for (const Params& params : { Params { { "realm", "Zub test" }, { "nonce", "n1" }, { "qop", "auth" } },
             Params { { "realm", "Zub test" }, { "nonce", "n1" } } }) {
        auto ours = digest_answer_header(
            digest_challenge(params), "user", "pw", "PUT", "/p?q", next_client_nonce());
        ASSERT_TRUE(ours);
        EXPECT_TRUE(verify_digest(*ours, "user", "pw", "PUT")) << *ours;
        std::string tampered = *ours;
        tampered[tampered.find("response=\"") + 10] ^= 1;
        EXPECT_FALSE(verify_digest(tampered, "user", "pw", "PUT"));
    }
    EXPECT_FALSE(
        verify_digest("Digest username=\"user\", realm=\"r\", nonce=\"n\", uri=\"/\"", "user", "pw", "GET"));
    EXPECT_FALSE(verify_digest("Basic dXNlcjpwdw==", "user", "pw", "GET"));
}

}
