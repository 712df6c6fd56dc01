#include "openssl_oracle.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

BigUint hex(std::string_view text) { return BigUint::from_hex(text); }
BigUint num(std::uint32_t value) { return BigUint(value); }

TEST(BigUint, ConversionsFromAndToBytes)
{
    const struct {
        const char* name;
        Bytes bytes;
        size_t limbs;
    } from[] = {
        { "empty", {}, 0 },
        { "all zero", { 0, 0, 0, 0, 0, 0 }, 0 },
        { "00 00 01", { 0, 0, 1 }, 1 },
        { "five bytes", { 1, 2, 3, 4, 5 }, 2 },
        { "leading zero limb dropped", { 0, 0, 0, 0, 0, 0, 0, 9 }, 1 },
    };
    for (const auto& c : from)
        EXPECT_EQ(BigUint::from_bytes_be(c.bytes).limbs().size(), c.limbs) << c.name;
    EXPECT_EQ(BigUint::from_bytes_be(Bytes { 1, 2, 3, 4, 5 }).limbs(),
        (std::vector<std::uint32_t> { 0x02030405, 1 }));

    EXPECT_EQ(BigUint().to_bytes_be(32), Bytes(32, 0));
    EXPECT_EQ(BigUint().to_bytes_be(0), Bytes());
    EXPECT_EQ(num(1).to_bytes_be(0), Bytes { 1 });
    Bytes wide(33, 0xab);
    EXPECT_EQ(BigUint::from_bytes_be(wide).to_bytes_be(32), wide);
    EXPECT_EQ(num(0x0102).to_bytes_be(4), (Bytes { 0, 0, 1, 2 }));
}

TEST(BigUint, FromHex)
{
    const struct {
        const char* text;
        BigUint value;
    } cases[] = {
        { "ff", num(255) },
        { "  0A0b \n", num(0x0a0b) },
        { "abc", BigUint() },
        { "0g", BigUint() },
        { "12 34", BigUint() },
        { "", BigUint() },
        { "0100000000", BigUint::from_bytes_be(Bytes { 1, 0, 0, 0, 0 }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BigUint::from_hex(c.text), c.value) << c.text;
}

TEST(BigUint, ArithmeticEdges)
{
    EXPECT_FALSE(BigUint::sub(num(5), num(7)));
    EXPECT_EQ(BigUint::sub(num(7), num(5)), num(2));
    EXPECT_EQ(BigUint::sub(num(7), num(7)), BigUint());
    EXPECT_EQ(BigUint::sub_mod(num(5), num(7), num(11)), num(9));
    EXPECT_FALSE(BigUint::sub_mod(num(1), num(20), num(11)));
    EXPECT_EQ(BigUint::add(hex("ffffffff"), num(1)), hex("0100000000"));
    EXPECT_EQ(BigUint::mul(hex("ffffffffffffffff"), hex("ffffffffffffffff")),
        hex("fffffffffffffffe0000000000000001"));
    EXPECT_EQ(BigUint::mul(BigUint(), hex("ffff")), BigUint());

    EXPECT_FALSE(BigUint::div_rem(num(5), BigUint()));
    EXPECT_FALSE(BigUint::rem(num(5), BigUint()));
    EXPECT_FALSE(BigUint::mul_mod(num(5), num(5), BigUint()));
    EXPECT_FALSE(BigUint::mod_pow(num(5), num(5), BigUint()));
    BigUint big = hex("0123456789abcdef0123456789abcdef");
    auto self = BigUint::div_rem(big, big);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->first, num(1));
    EXPECT_EQ(self->second, BigUint());
    auto smaller = BigUint::div_rem(num(3), big);
    ASSERT_TRUE(smaller);
    EXPECT_EQ(smaller->first, BigUint());
    EXPECT_EQ(smaller->second, num(3));
    // A divisor whose top limb has its high bit set needs no normalising shift.
    BigUint top_bit = hex("80000000000000000000000000000001");
    auto unshifted = BigUint::div_rem(BigUint::add(BigUint::mul(top_bit, num(12345)), num(77)), top_bit);
    ASSERT_TRUE(unshifted);
    EXPECT_EQ(unshifted->first, num(12345));
    EXPECT_EQ(unshifted->second, num(77));

    EXPECT_EQ(BigUint::mod_pow(num(7), BigUint(), num(13)), num(1));
    EXPECT_EQ(BigUint::mod_pow(num(7), BigUint(), num(1)), BigUint());
    EXPECT_EQ(BigUint::mod_pow(num(4), num(13), num(497)), num(445));
    EXPECT_FALSE(BigUint::mod_inverse(num(26), num(13)));
    EXPECT_FALSE(BigUint::mod_inverse(BigUint(), num(13)));
    EXPECT_FALSE(BigUint::mod_inverse(num(1), num(1)));
    EXPECT_EQ(BigUint::mod_inverse(num(3), num(11)), num(4));

    EXPECT_LT(num(5), num(7));
    EXPECT_LT(num(0xffffffff), hex("0100000000"));
    EXPECT_EQ(hex("0100000000").bit_length(), 33u);
    EXPECT_TRUE(hex("0100000000").bit(32));
    EXPECT_FALSE(hex("0100000000").bit(31));
    EXPECT_FALSE(num(1).bit(1000));
}

// Values whose limbs are often 0, 1, 0x80000000 or all ones, the limbs that drive the quotient
// estimate of the long division into its corrections.
BigUint awkward(std::mt19937_64& rng, size_t limbs)
{
    Bytes bytes;
    for (size_t i = 0; i < limbs; ++i) {
        std::uint32_t limb;
        switch (rng() % 6) {
        case 0:
            limb = 0;
            break;
        case 1:
            limb = 0xffffffff;
            break;
        case 2:
            limb = 0x80000000;
            break;
        case 3:
            limb = 1;
            break;
        default:
            limb = std::uint32_t(rng());
        }
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(limb >> shift));
    }
    return BigUint::from_bytes_be(bytes);
}

TEST(BigUint, DivisionMatchesOpenSsl)
{
    std::mt19937_64 rng(2024);
    BN_CTX* ctx = BN_CTX_new();
    for (int round = 0; round < 20000; ++round) {
        BigUint a = awkward(rng, 1 + rng() % 20);
        BigUint b = awkward(rng, 1 + rng() % 12);
        if (b.is_zero())
            continue;
        auto ours = BigUint::div_rem(a, b);
        ASSERT_TRUE(ours);
        Bn q(BN_new()), r(BN_new());
        BN_div(q.get(), r.get(), to_bn(a).get(), to_bn(b).get(), ctx);
        ASSERT_EQ(ours->first, from_bn(q.get())) << "round " << round;
        ASSERT_EQ(ours->second, from_bn(r.get())) << "round " << round;
        // The product and the sum agree with OpenSSL's too.
        Bn product(BN_new()), sum(BN_new());
        BN_mul(product.get(), to_bn(a).get(), to_bn(b).get(), ctx);
        BN_add(sum.get(), to_bn(a).get(), to_bn(b).get());
        ASSERT_EQ(BigUint::mul(a, b), from_bn(product.get()));
        ASSERT_EQ(BigUint::add(a, b), from_bn(sum.get()));
    }
    BN_CTX_free(ctx);
}

TEST(BigUint, ModPowMatchesOpenSsl)
{
    std::mt19937_64 rng(99);
    BN_CTX* ctx = BN_CTX_new();
    for (int round = 0; round < 300; ++round) {
        BigUint base = awkward(rng, 1 + rng() % 40);
        BigUint exponent = awkward(rng, 1 + rng() % 8);
        BigUint m = awkward(rng, 1 + rng() % 33);
        if (m.is_zero())
            continue;
        Bn expected(BN_new());
        BN_mod_exp(expected.get(), to_bn(base).get(), to_bn(exponent).get(), to_bn(m).get(), ctx);
        ASSERT_EQ(BigUint::mod_pow(base, exponent, m), from_bn(expected.get())) << "round " << round;
    }
    BN_CTX_free(ctx);
}

TEST(BigUint, ModInverseMatchesOpenSslForPrimes)
{
    std::mt19937_64 rng(5);
    BN_CTX* ctx = BN_CTX_new();
    for (int bits : { 31, 64, 127, 256, 521 }) {
        Bn prime(BN_new());
        ASSERT_EQ(BN_generate_prime_ex(prime.get(), bits, 0, nullptr, nullptr, nullptr), 1);
        BigUint m = from_bn(prime.get());
        for (int round = 0; round < 20; ++round) {
            BigUint a = awkward(rng, 1 + rng() % 20);
            auto ours = BigUint::mod_inverse(a, m);
            if (BigUint::rem(a, m)->is_zero()) {
                EXPECT_FALSE(ours);
                continue;
            }
            Bn expected(BN_new());
            ASSERT_NE(BN_mod_inverse(expected.get(), to_bn(a).get(), prime.get(), ctx), nullptr);
            ASSERT_EQ(ours, from_bn(expected.get())) << bits << " bits, round " << round;
        }
    }
    BN_CTX_free(ctx);
}

}
