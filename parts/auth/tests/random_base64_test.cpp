#include "test_bytes.hpp"

#include <zub/auth/base64url.hpp>
#include <zub/auth/random.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <set>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

std::string text(const Bytes& bytes) { return std::string(as_text(bytes)); }

TEST(Base64url, EncodesWithoutPadding)
{
    const struct {
        std::string input;
        const char* encoded;
    } cases[] = {
        { "", "" },
        { "f", "Zg" },
        { "fo", "Zm8" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg" },
        { "fooba", "Zm9vYmE" },
        { "foobar", "Zm9vYmFy" },
        { "\xfb\xff\xbf", "-_-_" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64url_encode(c.input), c.encoded) << c.input;
}

TEST(Base64url, DecodesLeniently)
{
    const struct {
        const char* name;
        std::string encoded;
        std::optional<std::string> decoded;
    } cases[] = {
        { "whole group", "Zm9v", "foo" },
        { "line feed after", "Zm9v\n", "foo" },
        { "one equals sign", "Zm8=", "fo" },
        { "spaces between letters", "Zm 8", "fo" },
        { "two equals signs", "Zg==", "f" },
        { "stray equals in the middle", "Zm=9v", "foo" },
        { "every skipped character", "\tZ\nm\f9\r v=", "foo" },
        { "leftover bits ignored", "Zh", "f" },
        { "url-safe alphabet", "-_-_", "\xfb\xff\xbf" },
        { "standard alphabet", "+/+/", "\xfb\xff\xbf" },
        { "empty", "", "" },
        { "only padding", "==\n", "" },
        { "single character", "Z", std::nullopt },
        { "single character after a group", "Zm9vZ", std::nullopt },
        { "exclamation mark", "!", std::nullopt },
        { "dot", ".", std::nullopt },
        { "dot inside", "Zm.9v", std::nullopt },
        { "non-ascii byte", "Zm9\xc3\xa9", std::nullopt },
        { "nul byte", std::string("Zm\0v", 4), std::nullopt },
    };
    for (const auto& c : cases) {
        auto decoded = base64url_decode(c.encoded);
        ASSERT_EQ(decoded.has_value(), c.decoded.has_value()) << c.name;
        if (decoded) {
            EXPECT_EQ(text(*decoded), *c.decoded) << c.name;
        }
    }
}

TEST(Base64url, RandomBytesRoundTripAndMatchOpenSsl)
{
    std::mt19937_64 rng(11);
    for (int round = 0; round < 2000; ++round) {
        Bytes input = random_input(rng, rng() % 100);
        std::string ours = base64url_encode(ByteView(input));
        EXPECT_EQ(ours.size(), (input.size() * 4 + 2) / 3);
        auto back = base64url_decode(ours);
        ASSERT_TRUE(back) << ours;
        EXPECT_EQ(*back, input);

        // OpenSSL's standard base64, with padding and its alphabet, decodes to the same bytes.
        std::string standard(4 * ((input.size() + 2) / 3) + 1, '\0');
        int n = EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(standard.data()), input.data(), int(input.size()));
        standard.resize(size_t(n));
        auto from_standard = base64url_decode(standard);
        ASSERT_TRUE(from_standard) << standard;
        EXPECT_EQ(*from_standard, input) << standard;
        std::string url_form = standard;
        for (char& ch : url_form)
            ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
        url_form.erase(url_form.find_last_not_of('=') + 1);
        EXPECT_EQ(ours, url_form);
    }
}

TEST(Random, TokensHaveTheirLengthsAndAlphabet)
{
    const struct {
        size_t bytes;
        size_t characters;
    } cases[] = { { 48, 64 }, { 32, 43 }, { 24, 32 }, { 16, 22 }, { 1, 2 }, { 0, 0 } };
    for (const auto& c : cases) {
        auto token = random_token(c.bytes);
        ASSERT_TRUE(token) << token.error().text();
        EXPECT_EQ(token->size(), c.characters) << c.bytes;
        EXPECT_EQ(
            token->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
    }
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(random_token(24).value());
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Random, BytesComeInTheCountAsked)
{
    auto none = random_bytes(0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto many = random_bytes(100000);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 100000u);
    // Each byte value appears: a buffer left zeroed or filled with one byte would not pass.
    std::set<std::uint8_t> values(many->begin(), many->end());
    EXPECT_EQ(values.size(), 256u);
}

TEST(Random, AnUnreadableDeviceIsAPlatformError)
{
    zub::testing::TempDir dir;
    std::string short_file = (dir.path() / "short").string();
    std::ofstream(short_file) << "abc";
    std::string missing = (dir.path() / "missing").string();
    std::string folder = dir.path().string();

    const struct {
        const char* name;
        std::string device;
        size_t count;
        std::string message;
    } cases[] = {
        { "missing device", missing, 8, "random: No such file or directory" },
        { "a folder", folder, 8, "random: Is a directory" },
        { "too short", short_file, 8, "random: failed to fill whole buffer" },
    };
    for (const auto& c : cases) {
        auto bytes = detail::random_bytes_from(c.device.c_str(), c.count);
        ASSERT_FALSE(bytes) << c.name;
        EXPECT_EQ(bytes.error().kind(), AuthError::Kind::Platform) << c.name;
        EXPECT_EQ(bytes.error().message(), c.message) << c.name;
        EXPECT_EQ(bytes.error().text(), "platform error: " + c.message) << c.name;
    }
    auto exact = detail::random_bytes_from(short_file.c_str(), 3);
    ASSERT_TRUE(exact);
    EXPECT_EQ(text(*exact), "abc");
}

TEST(Pkce, S256ChallengeOfTheRfcExample)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(s256_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    auto verifier = random_token(48).value();
    EXPECT_EQ(s256_challenge(verifier).size(), 43u);
}

TEST(ConstantTimeEqual, ComparesEveryByte)
{
    const struct {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        { "", "", true },
        { "state", "state", true },
        { "state", "statf", false },
        { "state", "xtate", false },
        { "state", "stat", false },
        { "stat", "state", false },
        { std::string("a\0b", 3), std::string("a\0c", 3), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(constant_time_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(AuthError, DisplaysItsTexts)
{
    const struct {
        AuthError error;
        const char* text;
    } cases[] = {
        { AuthError::unsupported(), "not supported on this platform" },
        { AuthError::cancelled(), "cancelled" },
        { AuthError::timed_out(), "the callback did not arrive in time" },
        { AuthError::invalid_request("the client id is empty"), "invalid request: the client id is empty" },
        { AuthError::provider_error("access_denied", "user said no"), "access_denied: user said no" },
        { AuthError::provider_error("access_denied"), "access_denied" },
        { AuthError::state_mismatch(), "the callback's state does not match" },
        { AuthError::invalid_token("expired"), "invalid token: expired" },
        { AuthError::network("timed out"), "network: timed out" },
        { AuthError::platform("random: x"), "platform error: random: x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.text(), c.text);
}

}
