#include "field256.hpp"

namespace zub::auth::detail {

namespace {

    using u64 = std::uint64_t;
    __extension__ typedef unsigned __int128 u128;

    // a − b over four limbs; answers the borrow.
    u64 sub4(u64* out, const u64* a, const u64* b)
    {
        u64 borrow = 0;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            u128 d = u128(a[i]) - b[i] - borrow;
            out[i] = u64(d);
            borrow = u64(d >> 64) & 1;
        }
        return borrow;
    }

    u64 add4(u64* out, const u64* a, const u64* b)
    {
        u64 carry = 0;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            u128 s = u128(a[i]) + b[i] + carry;
            out[i] = u64(s);
            carry = u64(s >> 64);
        }
        return carry;
    }

    Fe from_big(const BigUint& value)
    {
        Fe out;
        const auto& limbs = value.limbs();
        for (size_t i = 0; i < limbs.size() && i < 8; ++i)
            out.v[i / 2] |= u64(limbs[i]) << (32 * (i % 2));
        return out;
    }

    BigUint to_big(const Fe& value)
    {
        Bytes bytes(32);
        for (int i = 0; i < 4; ++i) {
            for (int b = 0; b < 8; ++b)
                bytes[31 - (8 * i + b)] = std::uint8_t(value.v[i] >> (8 * b));
        }
        return BigUint::from_bytes_be(bytes);
    }

}

std::optional<Montgomery> Montgomery::make(const BigUint& modulus)
{
    if (!modulus.is_odd() || modulus.bit_length() > 256 || modulus < BigUint(3))
        return std::nullopt;
    Montgomery m;
    m.m_modulus = from_big(modulus);
    u64 inverse = 1;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - m.m_modulus.v[0] * inverse;
    m.m_inverse = ~inverse + 1;
    Bytes r2(65, 0);
    r2[0] = 1;
    m.m_r2 = from_big(*BigUint::rem(BigUint::from_bytes_be(r2), modulus));
    Bytes r(33, 0);
    r[0] = 1;
    m.m_one = from_big(*BigUint::rem(BigUint::from_bytes_be(r), modulus));
    m.m_exponent = from_big(*BigUint::sub(modulus, BigUint(2)));
    return m;
}

Fe Montgomery::mul(const Fe& a, const Fe& b) const
{
    // Coarsely integrated operand scanning: one limb of a times b, then one limb of reduction.
    u64 t[6] = {};
    const u64* m = m_modulus.v;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        u64 carry = 0;
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            u128 uv = u128(a.v[i]) * b.v[j] + t[j] + carry;
            t[j] = u64(uv);
            carry = u64(uv >> 64);
        }
        u128 top = u128(t[4]) + carry;
        t[4] = u64(top);
        t[5] = u64(top >> 64);

        u64 q = t[0] * m_inverse;
        u128 uv = u128(q) * m[0] + t[0];
        carry = u64(uv >> 64);
#pragma GCC unroll 3
        for (int j = 1; j < 4; ++j) {
            uv = u128(q) * m[j] + t[j] + carry;
            t[j - 1] = u64(uv);
            carry = u64(uv >> 64);
        }
        top = u128(t[4]) + carry;
        t[3] = u64(top);
        t[4] = t[5] + u64(top >> 64);
    }
    Fe out;
    u64 reduced[4];
    u64 borrow = sub4(reduced, t, m);
    bool keep_reduced = t[4] != 0 || borrow == 0;
    for (int i = 0; i < 4; ++i)
        out.v[i] = keep_reduced ? reduced[i] : t[i];
    return out;
}

Fe Montgomery::add(const Fe& a, const Fe& b) const
{
    Fe sum;
    u64 carry = add4(sum.v, a.v, b.v);
    Fe reduced;
    u64 borrow = sub4(reduced.v, sum.v, m_modulus.v);
    return (carry || !borrow) ? reduced : sum;
}

Fe Montgomery::sub(const Fe& a, const Fe& b) const
{
    Fe difference;
    if (sub4(difference.v, a.v, b.v))
        add4(difference.v, difference.v, m_modulus.v);
    return difference;
}

Fe Montgomery::small(std::uint32_t factor, const Fe& a) const
{
    Fe out {};
    Fe power = a;
    for (; factor != 0; factor >>= 1) {
        if (factor & 1)
            out = add(out, power);
        if (factor > 1)
            power = add(power, power);
    }
    return out;
}

Fe Montgomery::inverse(const Fe& a) const
{
    Fe result = m_one;
    for (int bit = 255; bit >= 0; --bit) {
        result = mul(result, result);
        if ((m_exponent.v[bit / 64] >> (bit % 64)) & 1)
            result = mul(result, a);
    }
    return result;
}

Fe Montgomery::to_mont(const BigUint& value) const { return mul(from_big(value), m_r2); }

BigUint Montgomery::from_mont(const Fe& value) const
{
    Fe one {};
    one.v[0] = 1;
    return to_big(mul(value, one));
}

}
