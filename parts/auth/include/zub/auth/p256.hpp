#pragma once

#include <optional>

#include <zub/auth/big_uint.hpp>
#include <zub/auth/error.hpp>
#include <zub/reactive/result.hpp>

// The NIST P-256 curve, its point arithmetic in Jacobian coordinates, and ECDSA with SHA-256:
// verification with range and on-curve checks, and signing with the deterministic nonce of
// RFC 6979. Nothing here runs in constant time; signing serves only the demo provider's own key.
namespace zub::auth {

// y² = x³ + a·x + b over the field of p, with base point (gx, gy) of prime order n.
struct Curve {
    BigUint p;
    BigUint a;
    BigUint b;
    BigUint n;
    BigUint gx;
    BigUint gy;
};

// (X, Y, Z) stands for the affine point (X/Z², Y/Z³); Z = 0 is the point at infinity.
struct JacobianPoint {
    BigUint x;
    BigUint y;
    BigUint z;

    static JacobianPoint infinity() { return { BigUint(1), BigUint(1), BigUint() }; }
    static JacobianPoint generator(const Curve& curve) { return { curve.gx, curve.gy, BigUint(1) }; }
    static JacobianPoint from_affine(const BigUint& x, const BigUint& y) { return { x, y, BigUint(1) }; }
    bool is_infinity() const { return z.is_zero(); }
    bool operator==(const JacobianPoint&) const = default;
};

struct AffinePoint {
    BigUint x;
    BigUint y;
    bool operator==(const AffinePoint&) const = default;
};

struct EcdsaSignature {
    BigUint r;
    BigUint s;
    bool operator==(const EcdsaSignature&) const = default;
};

struct P256KeyPair {
    BigUint d;
    AffinePoint public_key;
};

// The published P-256 domain parameters.
Curve p256_curve();

// Whether x < p, y < p and (x, y) satisfies the curve equation.
bool is_on_curve(const Curve& curve, const BigUint& x, const BigUint& y);

// Doubling for curves with a = −3 (the curve's own a is not read).
JacobianPoint point_double(const Curve& curve, const JacobianPoint& point);
JacobianPoint point_add(const Curve& curve, const JacobianPoint& first, const JacobianPoint& second);
// k·point; k = 0 gives the point at infinity.
JacobianPoint scalar_mul(const Curve& curve, const BigUint& k, const JacobianPoint& point);
// None for the point at infinity.
std::optional<AffinePoint> to_affine(const Curve& curve, const JacobianPoint& point);

// d·G; none when that is the point at infinity.
std::optional<AffinePoint> p256_public_key(const Curve& curve, const BigUint& d);

// The signature of a 32-byte digest; none when d = 0 or d ≥ n. The same key and digest always
// give the same signature.
std::optional<EcdsaSignature> ecdsa_p256_sign(const Curve& curve, const BigUint& d, const Digest& digest);

// Whether (r, s) signs `digest` under the public point (qx, qy). A point off the curve and r or s
// outside [1, n − 1] answer false; (r, n − s) verifies whenever (r, s) does.
bool ecdsa_p256_verify(const Curve& curve, const BigUint& qx, const BigUint& qy, const Digest& digest,
    const BigUint& r, const BigUint& s);

// A fresh key pair: 32 bytes from the random device reduced modulo n.
Result<P256KeyPair, AuthError> p256_generate_key();

namespace detail {
    Result<P256KeyPair, AuthError> p256_generate_key_from(const char* device);
    // scalar_mul on the plain BigUint operations alone, without the Montgomery form the
    // curve's prime allows.
    JacobianPoint scalar_mul_plain(const Curve& curve, const BigUint& k, const JacobianPoint& point);
}

}
