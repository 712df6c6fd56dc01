#include "openssl_oracle.hpp"
#include "test_bytes.hpp"

#include <zub/auth/digest.hpp>
#include <zub/auth/rsa.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

struct RsaFixture {
    Pkey key;
    RsaPublicKey pub;
};

// Keys are slow to make; each size is made once per run.
const RsaFixture& rsa_fixture(unsigned bits)
{
    static std::map<unsigned, RsaFixture> made;
    auto found = made.find(bits);
    if (found == made.end()) {
        Pkey key = rsa_key(bits);
        RsaPublicKey pub { bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N),
            bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E) };
        found = made.emplace(bits, RsaFixture { std::move(key), std::move(pub) }).first;
    }
    return found->second;
}

TEST(Rsa, OpenSslSignaturesVerifyAndAlteredOnesDoNot)
{
    const std::string message = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjMifQ";
    for (unsigned bits : { 2048u, 3072u, 4096u }) {
        const RsaFixture& f = rsa_fixture(bits);
        Bytes signature = openssl_sign(f.key.get(), as_bytes(message));
        ASSERT_EQ(signature.size(), bits / 8);
        EXPECT_TRUE(rsa_pkcs1_verify(f.pub, as_bytes(message), signature)) << bits;

        Bytes short_by_one(signature.begin(), signature.end() - 1);
        Bytes leading_zero { 0 };
        leading_zero.insert(leading_zero.end(), signature.begin(), signature.end());
        const struct {
            const char* name;
            Bytes signature;
        } altered[] = { { "one byte short", short_by_one }, { "leading zero added", leading_zero } };
        for (const auto& c : altered)
            EXPECT_FALSE(rsa_pkcs1_verify(f.pub, as_bytes(message), c.signature)) << bits << ": " << c.name;
        for (size_t at : { size_t(0), size_t(1), signature.size() / 2, signature.size() - 1 }) {
            Bytes flipped = signature;
            flipped[at] ^= 0x01;
            EXPECT_FALSE(rsa_pkcs1_verify(f.pub, as_bytes(message), flipped)) << bits << ": byte " << at;
        }
        EXPECT_FALSE(rsa_pkcs1_verify(f.pub, as_bytes(message + "x"), signature)) << bits;

        // A modulus written with a leading zero byte is the same key.
        RsaPublicKey padded = f.pub;
        padded.n.insert(padded.n.begin(), 0);
        padded.e.insert(padded.e.begin(), 0);
        EXPECT_TRUE(rsa_pkcs1_verify(padded, as_bytes(message), signature)) << bits;
    }
}

TEST(Rsa, RandomMessagesAgreeWithOpenSsl)
{
    const RsaFixture& f = rsa_fixture(2048);
    std::mt19937_64 rng(3);
    for (int round = 0; round < 20; ++round) {
        Bytes message = random_input(rng, rng() % 500);
        Bytes signature = openssl_sign(f.key.get(), message);
        EXPECT_TRUE(rsa_pkcs1_verify(f.pub, message, signature));
        signature[rng() % signature.size()] ^= std::uint8_t(1 + rng() % 255);
        EXPECT_EQ(
            rsa_pkcs1_verify(f.pub, message, signature), openssl_verify(f.key.get(), message, signature));
    }
}

TEST(Rsa, SignatureAtOrAboveTheModulusFails)
{
    const RsaFixture& f = rsa_fixture(2048);
    EXPECT_FALSE(rsa_pkcs1_verify(f.pub, as_bytes("m"), f.pub.n));
    Bytes above = BigUint::add(BigUint::from_bytes_be(f.pub.n), BigUint(1)).to_bytes_be();
    ASSERT_EQ(above.size(), f.pub.n.size());
    EXPECT_FALSE(rsa_pkcs1_verify(f.pub, as_bytes("m"), above));
}

TEST(Rsa, WeakOrOversizedKeysAreRefused)
{
    const RsaFixture& f = rsa_fixture(2048);
    const std::string message = "signed text";
    Bytes signature = openssl_sign(f.key.get(), as_bytes(message));

    // With e = 1 the "signature" is the encoded message itself, which anyone can write.
    Digest digest = sha256(message);
    Bytes forged { 0x00, 0x01 };
    forged.insert(forged.end(), 256 - 3 - 51, 0xff);
    forged.push_back(0x00);
    Bytes info = from_hex("3031300d060960864801650304020105000420");
    forged.insert(forged.end(), info.begin(), info.end());
    forged.insert(forged.end(), digest.begin(), digest.end());
    ASSERT_TRUE(detail::emsa_pkcs1_sha256_matches(forged, digest));

    Pkey small = rsa_key(1024);
    RsaPublicKey small_pub { bn_param(small.get(), OSSL_PKEY_PARAM_RSA_N),
        bn_param(small.get(), OSSL_PKEY_PARAM_RSA_E) };
    Bytes small_signature = openssl_sign(small.get(), as_bytes(message));
    ASSERT_TRUE(openssl_verify(small.get(), as_bytes(message), small_signature));

    Bytes wide_n(1025, 0xff); // 8200 bits
    const struct {
        const char* name;
        RsaPublicKey key;
        Bytes signature;
    } cases[] = {
        { "exponent 1", { f.pub.n, { 1 } }, forged },
        { "exponent 65536", { f.pub.n, { 1, 0, 0 } }, signature },
        { "exponent 0", { f.pub.n, { 0 } }, signature },
        { "no exponent", { f.pub.n, {} }, signature },
        { "exponent as large as the modulus", { f.pub.n, f.pub.n }, signature },
        { "1024-bit modulus", small_pub, small_signature },
        { "8200-bit modulus", { wide_n, { 1, 0, 1 } }, Bytes(1025, 0x01) },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(rsa_key_acceptable(c.key)) << c.name;
        EXPECT_FALSE(rsa_pkcs1_verify(c.key, as_bytes(message), c.signature)) << c.name;
    }
    EXPECT_TRUE(rsa_key_acceptable(f.pub));
    EXPECT_TRUE(rsa_key_acceptable({ f.pub.n, { 3 } }));
    EXPECT_TRUE(rsa_key_acceptable({ Bytes(1024, 0xff), { 1, 0, 1 } })); // 8192 bits

    // Long exponents are kept for moduli up to 3072 bits; above, 64 bits at most.
    Bytes long_exponent(9, 0xff); // 72 bits
    Bytes top_exponent(8, 0xff); // 64 bits
    EXPECT_TRUE(rsa_key_acceptable({ Bytes(384, 0xff), long_exponent }));
    EXPECT_FALSE(rsa_key_acceptable({ Bytes(385, 0xff), long_exponent }));
    EXPECT_TRUE(rsa_key_acceptable({ Bytes(1024, 0xff), top_exponent }));
    EXPECT_FALSE(rsa_key_acceptable({ Bytes(1024, 0xff), Bytes(1023, 0xff) }));
}

TEST(Rsa, AHugeModulusIsRefusedWithoutArithmetic)
{
    Bytes n(65536, 0xff);
    Bytes signature(65536, 0x7f);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(rsa_pkcs1_verify({ n, { 1, 0, 1 } }, as_bytes("m"), signature));
    // One modular exponentiation with this modulus would take minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST(Rsa, EncodedMessageLayout)
{
    Digest digest = sha256("x");
    Bytes info = from_hex("3031300d060960864801650304020105000420");
    auto encoded = [&](size_t k, std::uint8_t fill) {
        Bytes out { 0x00, 0x01 };
        out.insert(out.end(), k - 3 - 51, fill);
        out.push_back(0x00);
        out.insert(out.end(), info.begin(), info.end());
        out.insert(out.end(), digest.begin(), digest.end());
        return out;
    };
    // k = 62 leaves exactly eight bytes of padding; one byte less is too short.
    EXPECT_TRUE(detail::emsa_pkcs1_sha256_matches(encoded(62, 0xff), digest));
    EXPECT_FALSE(detail::emsa_pkcs1_sha256_matches(encoded(61, 0xff), digest));
    EXPECT_FALSE(detail::emsa_pkcs1_sha256_matches(encoded(62, 0xfe), digest));
    Bytes wrong_start = encoded(256, 0xff);
    wrong_start[1] = 0x02;
    EXPECT_FALSE(detail::emsa_pkcs1_sha256_matches(wrong_start, digest));
    Bytes wrong_info = encoded(256, 0xff);
    wrong_info[256 - 51 + 5] ^= 1;
    EXPECT_FALSE(detail::emsa_pkcs1_sha256_matches(wrong_info, digest));
    Bytes no_separator = encoded(256, 0xff);
    no_separator[256 - 52] = 0xff;
    EXPECT_FALSE(detail::emsa_pkcs1_sha256_matches(no_separator, digest));
}

}
