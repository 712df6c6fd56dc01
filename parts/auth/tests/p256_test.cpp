#include "openssl_oracle.hpp"
#include "test_bytes.hpp"

#include <zub/auth/digest.hpp>
#include <zub/auth/p256.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

using namespace zub::auth;
using namespace zub::auth::test;

namespace {

BigUint hex(std::string_view text) { return BigUint::from_hex(text); }
BigUint minus(const BigUint& a, std::uint32_t b) { return *BigUint::sub(a, BigUint(b)); }

TEST(P256, CurveMembership)
{
    Curve c = p256_curve();
    EXPECT_EQ(c.a, minus(c.p, 3));
    const struct {
        const char* name;
        BigUint x;
        BigUint y;
        bool on_curve;
    } cases[] = {
        { "generator", c.gx, c.gy, true },
        { "negated generator", c.gx, *BigUint::sub(c.p, c.gy), true },
        { "y one higher", c.gx, BigUint::add(c.gy, BigUint(1)), false },
        { "x one higher", BigUint::add(c.gx, BigUint(1)), c.gy, false },
        { "x plus p, equal modulo p", BigUint::add(c.gx, c.p), c.gy, false },
        { "y plus p, equal modulo p", c.gx, BigUint::add(c.gy, c.p), false },
        { "x equal to p", c.p, c.gy, false },
        { "y equal to p", c.gx, c.p, false },
        { "origin", BigUint(), BigUint(), false },
    };
    for (const auto& t : cases)
        EXPECT_EQ(is_on_curve(c, t.x, t.y), t.on_curve) << t.name;
}

TEST(P256, PointArithmetic)
{
    Curve c = p256_curve();
    JacobianPoint g = JacobianPoint::generator(c);
    AffinePoint g_affine { c.gx, c.gy };

    EXPECT_EQ(to_affine(c, scalar_mul(c, BigUint(1), g)), g_affine);
    auto doubled = to_affine(c, point_double(c, g));
    ASSERT_TRUE(doubled);
    EXPECT_EQ(to_affine(c, point_add(c, g, g)), doubled);
    EXPECT_EQ(to_affine(c, scalar_mul(c, BigUint(2), g)), doubled);
    EXPECT_TRUE(is_on_curve(c, doubled->x, doubled->y));
    // 2G from the published multiples of the base point.
    EXPECT_EQ(doubled->x, hex("7cf27b188d034f7e8a52380304b51ac3c08969e277f21b35a60b48fc47669978"));
    EXPECT_EQ(doubled->y, hex("07775510db8ed040293d9ac69f7430dbba7dade63ce982299e04b79d227873d1"));

    JacobianPoint at_n = scalar_mul(c, c.n, g);
    EXPECT_TRUE(at_n.is_infinity());
    EXPECT_FALSE(to_affine(c, at_n));
    EXPECT_TRUE(scalar_mul(c, BigUint(), g).is_infinity());
    EXPECT_EQ(
        to_affine(c, scalar_mul(c, minus(c.n, 1), g)), (AffinePoint { c.gx, *BigUint::sub(c.p, c.gy) }));
    EXPECT_TRUE(point_add(c, g, JacobianPoint::from_affine(c.gx, *BigUint::sub(c.p, c.gy))).is_infinity());
    EXPECT_EQ(point_add(c, JacobianPoint::infinity(), g), g);
    EXPECT_EQ(point_add(c, g, JacobianPoint::infinity()), g);
    EXPECT_EQ(point_double(c, JacobianPoint::infinity()), JacobianPoint::infinity());
    // 3G from the Jacobian form of 2G (Z ≠ 1) plus G.
    EXPECT_EQ(to_affine(c, point_add(c, point_double(c, g), g)), to_affine(c, scalar_mul(c, BigUint(3), g)));
}

TEST(P256, FastFieldGivesTheSameJacobianPointsAsThePlainOne)
{
    Curve c = p256_curve();
    std::mt19937_64 rng(23);
    JacobianPoint g = JacobianPoint::generator(c);
    JacobianPoint other = point_double(c, g);
    for (int round = 0; round < 10; ++round) {
        BigUint k = BigUint::from_bytes_be(random_input(rng, 1 + rng() % 32));
        const JacobianPoint& base = round % 2 ? g : other;
        EXPECT_EQ(scalar_mul(c, k, base), detail::scalar_mul_plain(c, k, base)) << round;
    }
    EXPECT_EQ(scalar_mul(c, c.n, g), detail::scalar_mul_plain(c, c.n, g));
}

TEST(P256, PublicKeysMatchOpenSsl)
{
    Curve c = p256_curve();
    for (int i = 0; i < 5; ++i) {
        Pkey key = p256_key();
        BigUint d = BigUint::from_bytes_be(bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY));
        auto ours = p256_public_key(c, d);
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours->x.to_bytes_be(32), bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_X, 32));
        EXPECT_EQ(ours->y.to_bytes_be(32), bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, 32));
    }
}

TEST(Ecdsa, Rfc6979Vectors)
{
    // RFC 6979, appendix A.2.5: P-256 with SHA-256.
    Curve c = p256_curve();
    BigUint d = hex("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721");
    auto q = p256_public_key(c, d);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->x, hex("60fed4ba255a9d31c961eb74c6356d68c049b8923b61fa6ce669622e60f29fb6"));
    EXPECT_EQ(q->y, hex("7903fe1008b8bc99a41ae9e95628bc64f2f1b20c2d7e9f5177a3c294d4462299"));
    const struct {
        const char* message;
        const char* r;
        const char* s;
    } cases[] = {
        { "sample", "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716",
            "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8" },
        { "test", "f1abb023518351cd71d881567b1ea663ed3efcf6c5132b354f28d3b0b7d38367",
            "019f4113742a2b14bd25926b49c649155f267e60d3814b4c0cc84250e46f0083" },
    };
    for (const auto& t : cases) {
        Digest digest = sha256(t.message);
        auto signature = ecdsa_p256_sign(c, d, digest);
        ASSERT_TRUE(signature) << t.message;
        EXPECT_EQ(signature->r, hex(t.r)) << t.message;
        EXPECT_EQ(signature->s, hex(t.s)) << t.message;
        EXPECT_TRUE(ecdsa_p256_verify(c, q->x, q->y, digest, signature->r, signature->s)) << t.message;
        EXPECT_EQ(ecdsa_p256_sign(c, d, digest), signature) << t.message;
    }
}

TEST(Ecdsa, SigningRefusesKeysOutsideTheOrder)
{
    Curve c = p256_curve();
    Digest digest = sha256("m");
    EXPECT_FALSE(ecdsa_p256_sign(c, BigUint(), digest));
    EXPECT_FALSE(ecdsa_p256_sign(c, c.n, digest));
    EXPECT_FALSE(ecdsa_p256_sign(c, BigUint::add(c.n, BigUint(1)), digest));
    for (const BigUint& d : { BigUint(1), minus(c.n, 1) }) {
        auto signature = ecdsa_p256_sign(c, d, digest);
        ASSERT_TRUE(signature);
        auto q = p256_public_key(c, d);
        ASSERT_TRUE(q);
        EXPECT_TRUE(ecdsa_p256_verify(c, q->x, q->y, digest, signature->r, signature->s));
    }
}

TEST(Ecdsa, OpenSslSignaturesVerifyHereAndOursThere)
{
    Curve c = p256_curve();
    std::mt19937_64 rng(17);
    for (int round = 0; round < 8; ++round) {
        Pkey key = p256_key();
        BigUint qx = BigUint::from_bytes_be(bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_X));
        BigUint qy = BigUint::from_bytes_be(bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y));
        Bytes message = random_input(rng, 1 + rng() % 200);
        Digest digest = sha256(ByteView(message));

        auto [r, s] = der_to_rs(openssl_sign(key.get(), message));
        EXPECT_TRUE(ecdsa_p256_verify(c, qx, qy, digest, r, s));
        EXPECT_TRUE(ecdsa_p256_verify(c, qx, qy, digest, r, *BigUint::sub(c.n, s)));
        Digest other = digest;
        other[round % 32] ^= 0x80;
        EXPECT_FALSE(ecdsa_p256_verify(c, qx, qy, other, r, s));
        EXPECT_FALSE(ecdsa_p256_verify(c, qx, qy, digest, s, r));

        BigUint d = BigUint::from_bytes_be(bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY));
        auto ours = ecdsa_p256_sign(c, d, digest);
        ASSERT_TRUE(ours);
        EXPECT_TRUE(openssl_verify(key.get(), message, rs_to_der(ours->r, ours->s)));
        message.push_back(0);
        EXPECT_FALSE(openssl_verify(key.get(), message, rs_to_der(ours->r, ours->s)));
    }
}

TEST(Ecdsa, VerificationRefusesOutOfRangeValuesAndForeignPoints)
{
    Curve c = p256_curve();
    BigUint d = hex("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721");
    AffinePoint q = *p256_public_key(c, d);
    Digest digest = sha256("sample");
    EcdsaSignature sig = *ecdsa_p256_sign(c, d, digest);
    ASSERT_TRUE(ecdsa_p256_verify(c, q.x, q.y, digest, sig.r, sig.s));

    const struct {
        const char* name;
        BigUint qx, qy, r, s;
    } cases[] = {
        { "r = 0", q.x, q.y, BigUint(), sig.s },
        { "s = 0", q.x, q.y, sig.r, BigUint() },
        { "r = n", q.x, q.y, c.n, sig.s },
        { "s = n", q.x, q.y, sig.r, c.n },
        { "r + n", q.x, q.y, BigUint::add(sig.r, c.n), sig.s },
        { "point off the curve", q.x, BigUint::add(q.y, BigUint(1)), sig.r, sig.s },
        { "y + p", q.x, BigUint::add(q.y, c.p), sig.r, sig.s },
        { "another key", c.gx, c.gy, sig.r, sig.s },
    };
    for (const auto& t : cases)
        EXPECT_FALSE(ecdsa_p256_verify(c, t.qx, t.qy, digest, t.r, t.s)) << t.name;
}

TEST(P256, KeyDrawing)
{
    auto first = p256_generate_key();
    auto second = p256_generate_key();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first->d, second->d);
    Curve c = p256_curve();
    EXPECT_LT(first->d, c.n);
    EXPECT_TRUE(is_on_curve(c, first->public_key.x, first->public_key.y));

    // The drawn pair works with OpenSSL: a signature by d verifies under the public point there.
    Digest digest = sha256("drawn");
    auto sig = ecdsa_p256_sign(c, first->d, digest);
    ASSERT_TRUE(sig);
    Pkey pub = p256_public(first->public_key.x.to_bytes_be(32), first->public_key.y.to_bytes_be(32));
    EXPECT_TRUE(openssl_verify(pub.get(), as_bytes("drawn"), rs_to_der(sig->r, sig->s)));

    zub::testing::TempDir dir;
    auto failed = detail::p256_generate_key_from((dir.path() / "none").c_str());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), AuthError::Kind::Platform);
    EXPECT_EQ(failed.error().message().rfind("random: ", 0), 0u) << failed.error().message();
}

}
