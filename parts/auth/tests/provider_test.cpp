#include <zub/auth/provider.hpp>

#include <gtest/gtest.h>

#include <regex>

using namespace zub::auth;

namespace {

std::string error_of(const zub::Result<Provider, std::string>& result)
{
    return result ? "(read)" : result.error();
}
std::string error_of(const zub::Result<Jwks, std::string>& result)
{
    return result ? "(read)" : result.error();
}

// The message without its " at line L column C" ending, which every message must have.
std::string without_position(const std::string& message)
{
    static const std::regex position(" at line [0-9]+ column [0-9]+$");
    EXPECT_TRUE(std::regex_search(message, position)) << message;
    return std::regex_replace(message, position, "");
}

const std::string ENDPOINTS
    = R"("authorization_endpoint": "https://id.example/authorize", "token_endpoint": "https://id.example/token")";

TEST(ProviderDocument, TheTwoEndpointsAloneRead)
{
    auto read = read_provider("{" + ENDPOINTS + "}");
    ASSERT_TRUE(read) << read.error();
    Provider expected;
    expected.authorization_endpoint = "https://id.example/authorize";
    expected.token_endpoint = "https://id.example/token";
    EXPECT_EQ(*read, expected);
    EXPECT_FALSE(read->issuer);
    EXPECT_TRUE(read->scopes_supported.empty());
}

TEST(ProviderDocument, EveryMemberReadsWithItsTextAsWritten)
{
    auto read = read_provider(R"( {
        "issuer": "https://id.example",
        "authorization_endpoint": "https://id.example/a?x=1&amp;",
        "token_endpoint": "https://id.example/t",
        "userinfo_endpoint": "https://id.example/u",
        "jwks_uri": "https://id.example/k",
        "revocation_endpoint": "https://id.example/r",
        "end_session_endpoint": "https://id.example/e",
        "scopes_supported": ["openid", "email", "openid"],
        "code_challenge_methods_supported": ["S256", "plain"],
        "response_types_supported": ["code"],
        "escaped": "\u00e9\n"
    } )");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->issuer, "https://id.example");
    EXPECT_EQ(read->authorization_endpoint, "https://id.example/a?x=1&amp;");
    EXPECT_EQ(read->userinfo_endpoint, "https://id.example/u");
    EXPECT_EQ(read->jwks_uri, "https://id.example/k");
    EXPECT_EQ(read->revocation_endpoint, "https://id.example/r");
    EXPECT_EQ(read->end_session_endpoint, "https://id.example/e");
    EXPECT_EQ(read->scopes_supported, (std::vector<std::string> { "openid", "email", "openid" }));
    EXPECT_EQ(read->code_challenge_methods_supported, (std::vector<std::string> { "S256", "plain" }));
}

TEST(ProviderDocument, ShapesThatReadAndShapesThatFail)
{
    const std::string nested = std::string(10000, '[') + std::string(10000, ']');
    const struct {
        const char* name;
        std::string body;
        std::string error; // empty: reads
    } cases[] = {
        { "null issuer", R"({"issuer": null, )" + ENDPOINTS + "}", "" },
        { "escaped first letter of a name", R"({"\u0069ssuer": "i", )" + ENDPOINTS + "}", "" },
        { "capitalised name is unknown", R"({"Issuer": 5, )" + ENDPOINTS + "}", "" },
        { "unknown members skipped",
            R"({"x": {"y": [1, {"z": null}, "s"]}, )" + ENDPOINTS + R"(, "w": 1.5e3})", "" },
        { "deeply nested unknown member", R"({"deep": )" + nested + ", " + ENDPOINTS + "}", "" },
        { "trailing white space", "{" + ENDPOINTS + "} \n\t\r ", "" },
        { "array of three strings", R"(["i", "a", "t"])", "" },
        { "array with null issuer", R"([null, "a", "t"])", "" },
        { "full array", R"(["i", "a", "t", null, null, null, null, [], ["S256"]])", "" },
        { "null list", R"({"scopes_supported": null, )" + ENDPOINTS + "}",
            "invalid type: null, expected a sequence" },
        { "list of numbers", R"({"scopes_supported": [1], )" + ENDPOINTS + "}",
            "invalid type: integer `1`, expected a string" },
        { "list as text", R"({"scopes_supported": "openid", )" + ENDPOINTS + "}",
            "invalid type: string \"openid\", expected a sequence" },
        { "number endpoint", R"({"authorization_endpoint": 5})",
            "invalid type: integer `5`, expected a string" },
        { "float issuer", R"({"issuer": -1.25})", "invalid type: floating point `-1.25`, expected a string" },
        { "object issuer", R"({"issuer": {}})", "invalid type: map, expected a string" },
        { "null endpoint", R"({"token_endpoint": null})", "invalid type: null, expected a string" },
        { "issuer twice", R"({"issuer": "a", "issuer": "b", )" + ENDPOINTS + "}",
            "duplicate field `issuer`" },
        { "issuer twice, first null", R"({"issuer": null, "issuer": "b"})", "duplicate field `issuer`" },
        { "endpoint twice", "{" + ENDPOINTS + ", " + ENDPOINTS + "}",
            "duplicate field `authorization_endpoint`" },
        { "both endpoints missing", R"({"issuer": "i"})", "missing field `authorization_endpoint`" },
        { "token endpoint missing", R"({"authorization_endpoint": "a"})", "missing field `token_endpoint`" },
        { "short array", R"([null, "x"])", "invalid length 2, expected struct Provider with 9 elements" },
        { "empty array", "[]", "invalid length 0, expected struct Provider with 9 elements" },
        { "long array", R"(["i", "a", "t", null, null, null, null, [], [], "more"])", "trailing characters" },
        { "trailing comma in a full array", R"(["i", "a", "t", null, null, null, null, [], [] , ])",
            "trailing comma" },
        { "trailing comma in an object", "{" + ENDPOINTS + ",}", "trailing comma" },
        { "second value", "{" + ENDPOINTS + "} {}", "trailing characters" },
        { "text after", "{" + ENDPOINTS + "}x", "trailing characters" },
        { "a string", R"("x")", "invalid type: string \"x\", expected struct Provider" },
        { "a number", "5", "invalid type: integer `5`, expected struct Provider" },
        { "a boolean", "true", "invalid type: boolean `true`, expected struct Provider" },
        { "null", "null", "invalid type: null, expected struct Provider" },
        { "empty body", "", "EOF while parsing a value" },
        { "cut in an object", "{" + ENDPOINTS, "EOF while parsing an object" },
        { "cut after a colon", R"({"issuer":)", "EOF while parsing a value" },
        { "cut in a string", R"({"issuer": "ab)", "EOF while parsing a string" },
        { "not json", "<html>", "expected value" },
        { "missing colon", R"({"issuer" "x"})", "expected `:`" },
        { "number as a key", R"({1: "x"})", "key must be a string" },
        { "bad literal", R"({"issuer": nul})", "expected ident" },
        { "raw line feed in a string", "{\"issuer\": \"a\nb\"}",
            "control character (\\u0000-\\u001F) found while parsing a string" },
        { "invalid UTF-8 in a string", "{\"issuer\": \"\xff\"}", "invalid unicode code point" },
        { "byte order mark", "\xEF\xBB\xBF{" + ENDPOINTS + "}", "expected value" },
    };
    for (const auto& c : cases) {
        auto read = read_provider(c.body);
        if (c.error.empty())
            EXPECT_TRUE(read) << c.name << ": " << error_of(read);
        else
            EXPECT_EQ(without_position(error_of(read)), c.error) << c.name;
    }
}

TEST(ProviderDocument, ArrayFormFillsMembersInOrder)
{
    auto three = read_provider(R"(["i", "a", "t"])");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->issuer, "i");
    EXPECT_EQ(three->authorization_endpoint, "a");
    EXPECT_EQ(three->token_endpoint, "t");
    EXPECT_FALSE(three->jwks_uri);
    auto full = read_provider(R"(["i", "a", "t", "u", "k", "r", "e", ["openid"], ["S256"]])");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->end_session_endpoint, "e");
    EXPECT_EQ(full->code_challenge_methods_supported, std::vector<std::string> { "S256" });

    // The same record without the unknown members.
    auto with = read_provider(R"({"a": [[[{"b": 1}]]], )" + ENDPOINTS + R"(, "z": "x"})");
    auto without = read_provider("{" + ENDPOINTS + "}");
    ASSERT_TRUE(with);
    EXPECT_EQ(*with, *without);
}

TEST(ProviderDocument, PositionsCountLinesAndColumns)
{
    const struct {
        std::string body;
        std::string error;
    } cases[] = {
        { R"({"issuer": "a", "issuer": "b"})", "duplicate field `issuer` at line 1 column 24" },
        { "{\n  \"issuer\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 13" },
        { "{\"issuer\": \"i\"}", "missing field `authorization_endpoint` at line 1 column 15" },
        { "[\"a\", \"b\", \"c\"]\n\n  x", "trailing characters at line 3 column 3" },
        { "", "EOF while parsing a value at line 1 column 0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(read_provider(c.body)), c.error);
}

TEST(KeySetDocument, KeysReadAndOneBadKeySpoilsTheSet)
{
    auto set = read_jwks(R"({"keys": [
        {"kty": "RSA", "kid": "r1", "alg": "RS256", "use": "sig", "n": "AQAB", "e": "AQAB", "extra": [1, 2]},
        {"kty": "EC", "crv": "P-256", "x": "eA", "y": "eQ"},
        ["RSA", "k3"]
    ]})");
    ASSERT_TRUE(set) << set.error();
    ASSERT_EQ(set->keys.size(), 3u);
    EXPECT_EQ(set->keys[0].kid, "r1");
    EXPECT_EQ(set->keys[0].n, "AQAB");
    const Jwk& ec = set->keys[1];
    EXPECT_EQ(ec.kty, "EC");
    EXPECT_EQ(ec.crv, "P-256");
    EXPECT_EQ(ec.x, "eA");
    EXPECT_EQ(ec.y, "eQ");
    EXPECT_FALSE(ec.kid || ec.alg || ec.use || ec.n || ec.e);
    EXPECT_EQ(set->keys[2].kid, "k3");

    const struct {
        const char* name;
        std::string body;
        std::string error; // empty: an empty key set
    } cases[] = {
        { "empty keys", R"({"keys": []})", "" },
        { "empty object", "{}", "" },
        { "empty array", "[]", "" },
        { "array form with empty keys", "[[]]", "" },
        { "key without kty", R"({"keys": [{"kty": "EC"}, {"kid": "a"}]})", "missing field `kty`" },
        { "key as text", R"({"keys": ["k"]})", "invalid type: string \"k\", expected struct Jwk" },
        { "keys as object", R"({"keys": {}})", "invalid type: map, expected a sequence" },
        { "keys twice", R"({"keys": [], "keys": []})", "duplicate field `keys`" },
        { "kid twice", R"({"keys": [{"kty": "RSA", "kid": "a", "kid": "a"}]})", "duplicate field `kid`" },
        { "empty key array", R"({"keys": [[]]})", "invalid length 0, expected struct Jwk with 9 elements" },
        { "set as a number", "7", "invalid type: integer `7`, expected struct Jwks" },
        { "two sets in the array form", "[[], []]", "trailing characters" },
    };
    for (const auto& c : cases) {
        auto read = read_jwks(c.body);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << c.name << ": " << error_of(read);
            EXPECT_TRUE(read->keys.empty()) << c.name;
        } else {
            EXPECT_EQ(without_position(error_of(read)), c.error) << c.name;
        }
    }
}

}
