#pragma once

#include <zub/auth/big_uint.hpp>

#include <optional>

// Arithmetic modulo one odd modulus of at most 256 bits in Montgomery form (four 64-bit limbs,
// R = 2^256). The curve code uses it for the field prime and the group order; values are fully
// reduced at every step, so equality of elements is equality of the numbers they stand for.
namespace zub::auth::detail {

struct Fe {
    std::uint64_t v[4] {};
    bool operator==(const Fe&) const = default;
};

class Montgomery {
public:
    using Element = Fe;

    // None when the modulus is even, below 3 or wider than 256 bits.
    static std::optional<Montgomery> make(const BigUint& modulus);

    Fe to_mont(const BigUint& value) const; // value < modulus
    BigUint from_mont(const Fe& value) const;

    Fe add(const Fe& a, const Fe& b) const;
    Fe sub(const Fe& a, const Fe& b) const;
    Fe mul(const Fe& a, const Fe& b) const;
    Fe small(std::uint32_t factor, const Fe& a) const;
    // a^(m − 2): the inverse for a prime modulus; zero stays zero.
    Fe inverse(const Fe& a) const;
    static bool is_zero(const Fe& a) { return (a.v[0] | a.v[1] | a.v[2] | a.v[3]) == 0; }
    const Fe& one() const { return m_one; }
    Fe zero() const { return {}; }

private:
    Fe m_modulus;
    Fe m_r2; // R² mod m
    Fe m_one; // R mod m
    Fe m_exponent; // m − 2, as a plain number
    std::uint64_t m_inverse { 0 }; // −m⁻¹ mod 2^64
};

// The same operations on BigUint values, for a modulus that does not fit the Montgomery form.
class PlainField {
public:
    using Element = BigUint;

    explicit PlainField(const BigUint& modulus)
        : m_modulus(modulus)
    {
    }

    BigUint to_mont(const BigUint& value) const { return value; }
    BigUint from_mont(const BigUint& value) const { return value; }
    BigUint add(const BigUint& a, const BigUint& b) const { return *BigUint::add_mod(a, b, m_modulus); }
    BigUint sub(const BigUint& a, const BigUint& b) const { return *BigUint::sub_mod(a, b, m_modulus); }
    BigUint mul(const BigUint& a, const BigUint& b) const { return *BigUint::mul_mod(a, b, m_modulus); }
    BigUint small(std::uint32_t factor, const BigUint& a) const { return mul(BigUint(factor), a); }
    BigUint inverse(const BigUint& a) const { return BigUint::mod_inverse(a, m_modulus).value_or(BigUint()); }
    static bool is_zero(const BigUint& a) { return a.is_zero(); }
    BigUint one() const { return *BigUint::rem(BigUint(1), m_modulus); }
    BigUint zero() const { return {}; }

private:
    const BigUint& m_modulus;
};

}
