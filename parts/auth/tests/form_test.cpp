#include <zub/auth/form.hpp>

#include <gtest/gtest.h>

#include <random>

using namespace zub::auth;

namespace {

TEST(Form, PercentEncoding)
{
    const struct {
        std::string text;
        const char* encoded;
    } cases[] = {
        { "a b+c/\xC3\xA9~", "a%20b%2Bc%2F%C3%A9~" },
        { "AZaz09-._~", "AZaz09-._~" },
        { "*:?#[]@!$&'()", "%2A%3A%3F%23%5B%5D%40%21%24%26%27%28%29" },
        { std::string("\0\x7f", 2), "%00%7F" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
}

TEST(Form, EncodingPairsAndQueries)
{
    EXPECT_EQ(form_encode({ { "grant_type", "authorization_code" }, { "scope", "openid email" } }),
        "grant_type=authorization_code&scope=openid%20email");
    EXPECT_EQ(form_encode({}), "");
    EXPECT_EQ(form_encode({ { "a", "" }, { "a", "2" } }), "a=&a=2");
    EXPECT_EQ(append_query("https://id.example/auth?x=1", { { "a", "b c" } }),
        "https://id.example/auth?x=1&a=b%20c");
    EXPECT_EQ(append_query("https://id.example/auth", { { "a", "b" } }), "https://id.example/auth?a=b");
    EXPECT_EQ(append_query("https://id.example/auth", {}), "https://id.example/auth?");
    EXPECT_EQ(append_query("https://id.example/auth?x=1", {}), "https://id.example/auth?x=1&");
    EXPECT_EQ(append_query("https://id.example/#frag?", { { "a", "b" } }), "https://id.example/#frag?&a=b");
}

TEST(Form, DecodingPieces)
{
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> decoded;
    } cases[] = {
        { "plus is a space", "1+2%2B3", "1 2+3" },
        { "lower-case escapes", "%c3%a9", "\xC3\xA9" },
        { "upper-case escapes", "%C3%A9", "\xC3\xA9" },
        { "not hexadecimal", "%zz", std::nullopt },
        { "percent at the end", "a%", std::nullopt },
        { "one digit at the end", "a%4", std::nullopt },
        { "invalid UTF-8", "%FF", std::nullopt },
        { "raw bytes copied", "x=y", "x=y" },
        { "empty", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(percent_decode_form(c.text), c.decoded) << c.name;

    EXPECT_EQ(form_decode_pair("a=b=c"), (FormPair { "a", "b=c" }));
    EXPECT_EQ(form_decode_pair("flag"), (FormPair { "flag", "" }));
    EXPECT_EQ(form_decode_pair("=v"), (FormPair { "", "v" }));
    EXPECT_FALSE(form_decode_pair("%zz=v"));
}

TEST(Form, PairsOfBodiesAndQueries)
{
    const struct {
        const char* name;
        std::string text;
        FormPairs pairs;
    } bodies[] = {
        { "skips empty and undecodable pieces", "a=1&&b&c=%zz&d=x%3Dy",
            { { "a", "1" }, { "b", "" }, { "d", "x=y" } } },
        { "plus and escape", "a=1+2%2B3", { { "a", "1 2+3" } } },
        { "invalid UTF-8 drops the pair", "a=%FF&b=2", { { "b", "2" } } },
        { "repeated names stay in order", "a=1&a=2", { { "a", "1" }, { "a", "2" } } },
        { "leading and trailing ampersands", "&a=1&", { { "a", "1" } } },
        { "empty", "", {} },
    };
    for (const auto& c : bodies)
        EXPECT_EQ(form_pairs(c.text), c.pairs) << c.name;

    const struct {
        const char* name;
        std::string url;
        FormPairs pairs;
    } urls[] = {
        { "scheme callback with a fragment", "app:/cb?code=x&state=y#frag",
            { { "code", "x" }, { "state", "y" } } },
        { "no question mark", "app:/cb#a=b", {} },
        { "question mark after the fragment", "app:/cb#frag?a=b", { { "a", "b" } } },
        { "second question mark is data", "http://h/p?a=b?c", { { "a", "b?c" } } },
    };
    for (const auto& c : urls)
        EXPECT_EQ(query_pairs(c.url), c.pairs) << c.name;
}

TEST(Form, EncodeThenDecodeGivesTheTextBack)
{
    std::mt19937 rng(1);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        size_t size = rng() % 20;
        for (size_t i = 0; i < size; ++i)
            text += char(rng() % 0x80);
        text += "\xC3\xA9\xE2\x82\xAC";
        EXPECT_EQ(percent_decode_form(percent_encode(text)), text);
        EXPECT_EQ(form_pairs(form_encode({ { text, text } })), (FormPairs { { text, text } }));
    }
    // Decoding then encoding gives the canonical upper-case form.
    EXPECT_EQ(percent_encode(*percent_decode_form("%c3%a9+%2f")), "%C3%A9%20%2F");
}

}
