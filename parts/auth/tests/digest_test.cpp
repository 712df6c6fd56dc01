#include "test_bytes.hpp"

#include "sha256_blocks.hpp"

#include <zub/auth/digest.hpp>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

Bytes openssl_sha256(ByteView data)
{
    Bytes out(32);
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr);
    return out;
}

Bytes openssl_hmac(ByteView key, ByteView data)
{
    Bytes out(32);
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), data.data(), data.size(), out.data(), &size);
    return out;
}

std::string hex(const Digest& d) { return to_hex(ByteView(d)); }

TEST(Sha256, PublishedDigests)
{
    const struct {
        const char* name;
        std::string input;
        const char* digest;
    } cases[] = {
        { "empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "a million a", std::string(1000000, 'a'),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(sha256(c.input)), c.digest) << c.name;
        EXPECT_EQ(hex(detail::sha256_portable(as_bytes(c.input))), c.digest) << c.name;
    }
}

TEST(Sha256, LengthsAroundTheFinalBlockMatchOpenSsl)
{
    // 55 bytes leave room for the length in the last block; 56 to 63 need a second one; 64 is a
    // whole block followed by a block of padding alone.
    for (size_t size : { 0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129 }) {
        Bytes input(size);
        for (size_t i = 0; i < size; ++i)
            input[i] = std::uint8_t('a' + i % 26);
        Bytes expected = openssl_sha256(input);
        Digest ours = sha256(ByteView(input));
        EXPECT_EQ(Bytes(ours.begin(), ours.end()), expected) << size << " bytes";
        Digest portable = detail::sha256_portable(input);
        EXPECT_EQ(Bytes(portable.begin(), portable.end()), expected) << size << " bytes, portable";
    }
}

TEST(Sha256, RandomInputsMatchOpenSsl)
{
    std::mt19937_64 rng(0x5eed);
    for (int round = 0; round < 10000; ++round) {
        Bytes input = random_input(rng, rng() % 300);
        Digest ours = round % 2 ? sha256(ByteView(input)) : detail::sha256_portable(input);
        ASSERT_EQ(Bytes(ours.begin(), ours.end()), openssl_sha256(input)) << "round " << round;
    }
}

TEST(HmacSha256, Rfc4231Cases)
{
    const struct {
        const char* name;
        Bytes key;
        Bytes data;
        const char* mac;
        size_t compared; // case 5 publishes a truncated MAC
    } cases[] = {
        { "case 1", repeat(0x0b, 20), from_hex("4869205468657265"),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7", 32 },
        { "case 2", from_hex("4a656665"),
            from_hex("7768617420646f2079612077616e7420666f72206e6f7468696e673f"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843", 32 },
        { "case 3", repeat(0xaa, 20), repeat(0xdd, 50),
            "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe", 32 },
        { "case 4", from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeat(0xcd, 50),
            "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b", 32 },
        { "case 5", repeat(0x0c, 20), from_hex("546573742057697468205472756e636174696f6e"),
            "a3b6167473100ee06e0c796c2955552b", 16 },
        { "case 6", repeat(0xaa, 131),
            from_hex(
                "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368"
                "204b6579204669727374"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54", 32 },
        { "case 7", repeat(0xaa, 131),
            from_hex(
                "5468697320697320612074657374207573696e672061206c6172676572207468616e20626c6f636b2d73697a"
                "65206b657920616e642061206c6172676572207468616e20626c6f636b2d73697a6520646174612e20546865"
                "206b6579206e6565647320746f20626520686173686564206265666f7265206265696e672075736564206279"
                "2074686520484d414320616c676f726974686d2e"),
            "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2", 32 },
    };
    for (const auto& c : cases) {
        Digest mac = hmac_sha256(c.key, c.data);
        EXPECT_EQ(to_hex(ByteView(mac.data(), c.compared)), c.mac) << c.name;
    }
}

TEST(HmacSha256, KeysAroundTheBlockSizeMatchOpenSsl)
{
    // 64 bytes are used as they stand; 65 are hashed first, which gives a different MAC from
    // the 64-byte prefix alone.
    Bytes data = from_hex("00112233445566778899");
    for (size_t size : { 0, 1, 32, 63, 64, 65, 100, 200 }) {
        Bytes key(size);
        for (size_t i = 0; i < size; ++i)
            key[i] = std::uint8_t(i * 7 + 1);
        Digest mac = hmac_sha256(key, data);
        EXPECT_EQ(Bytes(mac.begin(), mac.end()), openssl_hmac(key, data)) << size << "-byte key";
    }
    Bytes key65(65, 0x42);
    Bytes key64(64, 0x42);
    EXPECT_NE(hmac_sha256(key65, data), hmac_sha256(key64, data));
    Digest digest_of_key = sha256(ByteView(key65));
    EXPECT_EQ(hmac_sha256(key65, data), hmac_sha256(ByteView(digest_of_key), data));
}

TEST(HmacSha256, RandomInputsMatchOpenSsl)
{
    std::mt19937_64 rng(0xacdc);
    for (int round = 0; round < 10000; ++round) {
        Bytes key = random_input(rng, rng() % 150);
        Bytes data = random_input(rng, rng() % 300);
        Digest mac = hmac_sha256(key, data);
        ASSERT_EQ(Bytes(mac.begin(), mac.end()), openssl_hmac(key, data)) << "round " << round;
    }
}

TEST(Sha256, LongInputsOnBothBlockFunctionsMatchOpenSsl)
{
    std::mt19937_64 rng(7);
    Bytes input = random_input(rng, (1 << 20) + 17);
    Digest fast = sha256(ByteView(input));
    EXPECT_EQ(Bytes(fast.begin(), fast.end()), openssl_sha256(input));
    EXPECT_EQ(detail::sha256_portable(input), fast);
}

#if defined(__x86_64__)
// The fast block function is chosen by CPUID; the kernel's flag list is a second opinion, so a
// detection that never (or wrongly) says yes shows here rather than as a silent slowdown or a crash.
TEST(Sha256, ExtensionsAreDetectedAsTheKernelReportsThem)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    if (!cpuinfo)
        GTEST_SKIP() << "no /proc/cpuinfo";
    std::string line;
    bool found = false, listed = false;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0)
            continue;
        found = true;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::string flag;
        bool sha = false, sse41 = false;
        while (words >> flag) {
            sha = sha || flag == "sha_ni";
            sse41 = sse41 || flag == "sse4_1";
        }
        listed = sha && sse41;
        break;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(detail::sha256_cpu_supported(), listed);
    if (listed) {
        std::uint32_t a[8] = { 1, 2, 3, 4, 5, 6, 7, 8 }, b[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        std::uint8_t block[128];
        for (int i = 0; i < 128; ++i)
            block[i] = std::uint8_t(i * 37 + 11);
        detail::sha256_blocks_cpu(a, block, 2);
        detail::sha256_blocks_portable(b, block, 2);
        EXPECT_TRUE(std::equal(a, a + 8, b));
    }
}
#endif

}
