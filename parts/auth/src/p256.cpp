#include <zub/auth/digest.hpp>
#include <zub/auth/p256.hpp>
#include <zub/auth/random.hpp>

#include "field256.hpp"

#include <algorithm>

namespace zub::auth {

namespace {

    using detail::Montgomery;
    using detail::PlainField;

    // A Jacobian point with coordinates in the representation of field F.
    template <class F> struct Point {
        typename F::Element x;
        typename F::Element y;
        typename F::Element z;
    };

    template <class F> Point<F> infinity_in(const F& f) { return { f.one(), f.one(), f.zero() }; }

    template <class F> Point<F> double_in(const F& f, const Point<F>& point)
    {
        if (F::is_zero(point.z))
            return point;
        auto delta = f.mul(point.z, point.z);
        auto m = f.small(3, f.mul(f.sub(point.x, delta), f.add(point.x, delta)));
        auto yy = f.mul(point.y, point.y);
        auto s = f.small(4, f.mul(point.x, yy));
        auto x3 = f.sub(f.mul(m, m), f.small(2, s));
        auto y3 = f.sub(f.mul(m, f.sub(s, x3)), f.small(8, f.mul(yy, yy)));
        auto z3 = f.small(2, f.mul(point.y, point.z));
        return { std::move(x3), std::move(y3), std::move(z3) };
    }

    template <class F> Point<F> add_in(const F& f, const Point<F>& first, const Point<F>& second)
    {
        if (F::is_zero(first.z))
            return second;
        if (F::is_zero(second.z))
            return first;
        auto z1z1 = f.mul(first.z, first.z);
        auto z2z2 = f.mul(second.z, second.z);
        auto u1 = f.mul(first.x, z2z2);
        auto u2 = f.mul(second.x, z1z1);
        auto s1 = f.mul(f.mul(first.y, second.z), z2z2);
        auto s2 = f.mul(f.mul(second.y, first.z), z1z1);
        if (u1 == u2) {
            if (s1 != s2)
                return infinity_in(f);
            return double_in(f, first);
        }
        auto h = f.sub(u2, u1);
        auto r = f.sub(s2, s1);
        auto hh = f.mul(h, h);
        auto hhh = f.mul(hh, h);
        auto u1hh = f.mul(u1, hh);
        auto x3 = f.sub(f.sub(f.mul(r, r), hhh), f.small(2, u1hh));
        auto y3 = f.sub(f.mul(r, f.sub(u1hh, x3)), f.mul(s1, hhh));
        auto z3 = f.mul(f.mul(h, first.z), second.z);
        return { std::move(x3), std::move(y3), std::move(z3) };
    }

    // Left-to-right double-and-add from the highest set bit of k.
    template <class F> Point<F> multiply_in(const F& f, const BigUint& k, const Point<F>& point)
    {
        Point<F> accumulator = infinity_in(f);
        for (size_t i = k.bit_length(); i-- > 0;) {
            accumulator = double_in(f, accumulator);
            if (k.bit(i))
                accumulator = add_in(f, accumulator, point);
        }
        return accumulator;
    }

    // a·P + b·Q in one pass of doublings (Shamir's trick), adding P, Q or P + Q per bit.
    template <class F>
    Point<F> joint_multiply_in(
        const F& f, const BigUint& a, const Point<F>& p, const BigUint& b, const Point<F>& q)
    {
        const Point<F> both = add_in(f, p, q);
        Point<F> accumulator = infinity_in(f);
        for (size_t i = std::max(a.bit_length(), b.bit_length()); i-- > 0;) {
            accumulator = double_in(f, accumulator);
            bool in_a = a.bit(i);
            bool in_b = b.bit(i);
            if (in_a || in_b)
                accumulator = add_in(f, accumulator, in_a && in_b ? both : in_a ? p : q);
        }
        return accumulator;
    }

    template <class F> typename F::Element element(const F& f, const BigUint& value, const BigUint& p)
    {
        return f.to_mont(value < p ? value : *BigUint::rem(value, p));
    }

    template <class F> Point<F> enter(const F& f, const JacobianPoint& point, const BigUint& p)
    {
        return { element(f, point.x, p), element(f, point.y, p), element(f, point.z, p) };
    }

    template <class F> JacobianPoint leave(const F& f, const Point<F>& point)
    {
        return { f.from_mont(point.x), f.from_mont(point.y), f.from_mont(point.z) };
    }

    // Runs `body` with the fastest field arithmetic the curve's prime allows.
    template <class Body> auto in_field(const Curve& curve, Body body)
    {
        if (auto mont = Montgomery::make(curve.p))
            return body(*mont);
        return body(PlainField(curve.p));
    }

    template <class F> std::optional<AffinePoint> affine_in(const F& f, const Point<F>& point)
    {
        if (F::is_zero(point.z))
            return std::nullopt;
        auto z_inverse = f.inverse(point.z);
        auto zz = f.mul(z_inverse, z_inverse);
        return AffinePoint { f.from_mont(f.mul(point.x, zz)),
            f.from_mont(f.mul(point.y, f.mul(zz, z_inverse))) };
    }

    // k·G as an affine point, or none at infinity.
    std::optional<AffinePoint> base_multiple(const Curve& curve, const BigUint& k)
    {
        return in_field(curve, [&](const auto& f) {
            return affine_in(f, multiply_in(f, k, enter(f, JacobianPoint::generator(curve), curve.p)));
        });
    }

    // s⁻¹ mod n for the prime group order.
    BigUint order_inverse(const Curve& curve, const BigUint& s)
    {
        if (auto mont = Montgomery::make(curve.n))
            return mont->from_mont(mont->inverse(mont->to_mont(*BigUint::rem(s, curve.n))));
        return BigUint::mod_inverse(s, curve.n).value_or(BigUint());
    }

    BigUint digest_value(const Digest& digest) { return BigUint::from_bytes_be(ByteView(digest)); }

}

Curve p256_curve()
{
    return {
        BigUint::from_hex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff"),
        BigUint::from_hex("ffffffff00000001000000000000000000000000fffffffffffffffffffffffc"),
        BigUint::from_hex("5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b"),
        BigUint::from_hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551"),
        BigUint::from_hex("6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"),
        BigUint::from_hex("4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5"),
    };
}

bool is_on_curve(const Curve& curve, const BigUint& x, const BigUint& y)
{
    if (x >= curve.p || y >= curve.p)
        return false;
    return in_field(curve, [&](const auto& f) {
        auto fx = f.to_mont(x);
        auto fy = f.to_mont(y);
        auto left = f.mul(fy, fy);
        auto right = f.add(f.add(f.mul(f.mul(fx, fx), fx), f.mul(element(f, curve.a, curve.p), fx)),
            element(f, curve.b, curve.p));
        return left == right;
    });
}

JacobianPoint point_double(const Curve& curve, const JacobianPoint& point)
{
    if (point.is_infinity())
        return point;
    return in_field(curve, [&](const auto& f) { return leave(f, double_in(f, enter(f, point, curve.p))); });
}

JacobianPoint point_add(const Curve& curve, const JacobianPoint& first, const JacobianPoint& second)
{
    if (first.is_infinity())
        return second;
    if (second.is_infinity())
        return first;
    return in_field(curve, [&](const auto& f) {
        auto sum = add_in(f, enter(f, first, curve.p), enter(f, second, curve.p));
        return f.is_zero(sum.z) ? JacobianPoint::infinity() : leave(f, sum);
    });
}

JacobianPoint scalar_mul(const Curve& curve, const BigUint& k, const JacobianPoint& point)
{
    if (k.is_zero())
        return JacobianPoint::infinity();
    return in_field(curve, [&](const auto& f) {
        if (point.is_infinity())
            return JacobianPoint::infinity();
        auto product = multiply_in(f, k, enter(f, point, curve.p));
        return f.is_zero(product.z) ? JacobianPoint::infinity() : leave(f, product);
    });
}

std::optional<AffinePoint> to_affine(const Curve& curve, const JacobianPoint& point)
{
    if (point.is_infinity())
        return std::nullopt;
    return in_field(curve, [&](const auto& f) { return affine_in(f, enter(f, point, curve.p)); });
}

std::optional<AffinePoint> p256_public_key(const Curve& curve, const BigUint& d)
{
    return base_multiple(curve, d);
}

bool ecdsa_p256_verify(const Curve& curve, const BigUint& qx, const BigUint& qy, const Digest& digest,
    const BigUint& r, const BigUint& s)
{
    if (!is_on_curve(curve, qx, qy))
        return false;
    if (r.is_zero() || r >= curve.n || s.is_zero() || s >= curve.n)
        return false;
    BigUint e = digest_value(digest);
    BigUint w = order_inverse(curve, s);
    BigUint u1 = *BigUint::mul_mod(e, w, curve.n);
    BigUint u2 = *BigUint::mul_mod(r, w, curve.n);
    auto sum = in_field(curve, [&](const auto& f) {
        auto g = enter(f, JacobianPoint::generator(curve), curve.p);
        auto q = enter(f, JacobianPoint::from_affine(qx, qy), curve.p);
        return affine_in(f, joint_multiply_in(f, u1, g, u2, q));
    });
    if (!sum)
        return false;
    return *BigUint::rem(sum->x, curve.n) == r;
}

std::optional<EcdsaSignature> ecdsa_p256_sign(const Curve& curve, const BigUint& d, const Digest& digest)
{
    if (d.is_zero() || d >= curve.n)
        return std::nullopt;
    BigUint e = digest_value(digest);
    Bytes x = d.to_bytes_be(32);
    Bytes h1 = BigUint::rem(e, curve.n)->to_bytes_be(32);

    auto concat = [](std::initializer_list<ByteView> parts) {
        Bytes out;
        for (ByteView part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const std::uint8_t zero[1] = { 0x00 };
    const std::uint8_t one[1] = { 0x01 };
    Digest v;
    v.fill(0x01);
    Digest k;
    k.fill(0x00);
    k = hmac_sha256(k, concat({ v, zero, x, h1 }));
    v = hmac_sha256(k, v);
    k = hmac_sha256(k, concat({ v, one, x, h1 }));
    v = hmac_sha256(k, v);

    while (true) {
        v = hmac_sha256(k, v);
        BigUint candidate = BigUint::from_bytes_be(ByteView(v));
        k = hmac_sha256(k, concat({ v, zero }));
        v = hmac_sha256(k, v);
        if (candidate.is_zero() || candidate >= curve.n)
            continue;
        auto point = base_multiple(curve, candidate);
        if (!point)
            continue;
        BigUint r = *BigUint::rem(point->x, curve.n);
        if (r.is_zero())
            continue;
        BigUint rd_e = *BigUint::add_mod(e, *BigUint::mul_mod(r, d, curve.n), curve.n);
        BigUint s = *BigUint::mul_mod(order_inverse(curve, candidate), rd_e, curve.n);
        if (s.is_zero())
            continue;
        return EcdsaSignature { std::move(r), std::move(s) };
    }
}

namespace detail {

    JacobianPoint scalar_mul_plain(const Curve& curve, const BigUint& k, const JacobianPoint& point)
    {
        PlainField f(curve.p);
        return leave(f, multiply_in(f, k, enter(f, point, curve.p)));
    }

    Result<P256KeyPair, AuthError> p256_generate_key_from(const char* device)
    {
        Curve curve = p256_curve();
        auto bytes = random_bytes_from(device, 32);
        if (!bytes)
            return Err { bytes.error() };
        BigUint d = *BigUint::rem(BigUint::from_bytes_be(*bytes), curve.n);
        if (d.is_zero())
            return Err { AuthError::platform("could not draw a signing key") };
        auto public_key = p256_public_key(curve, d);
        if (!public_key)
            return Err { AuthError::platform("could not derive the public key") };
        return P256KeyPair { std::move(d), std::move(*public_key) };
    }

}

Result<P256KeyPair, AuthError> p256_generate_key() { return detail::p256_generate_key_from("/dev/urandom"); }

}
