#pragma once

#include <compare>
#include <optional>
#include <utility>
#include <vector>

#include <zub/auth/bytes.hpp>

namespace zub::auth {

// An unsigned integer of any size: 32-bit limbs, least significant first, never ending in a zero
// limb (zero has no limbs), so that equal values have equal limb lists. Plain schoolbook
// arithmetic for public values: nothing here runs in constant time.
class BigUint {
public:
    BigUint() = default;
    explicit BigUint(std::uint32_t value);

    // Big-endian bytes, leading zero bytes allowed; the empty string is zero.
    static BigUint from_bytes_be(ByteView bytes);
    // The minimal big-endian form, left-padded with zero bytes up to `width`; a wider value comes
    // back longer than asked, never truncated.
    Bytes to_bytes_be(size_t width = 0) const;
    // An even number of hexadecimal digits, white space around them allowed; anything else is zero.
    static BigUint from_hex(std::string_view text);

    static BigUint add(const BigUint& a, const BigUint& b);
    // a − b; none when a < b.
    static std::optional<BigUint> sub(const BigUint& a, const BigUint& b);
    static BigUint mul(const BigUint& a, const BigUint& b);
    // (a / b, a mod b); none when b is zero.
    static std::optional<std::pair<BigUint, BigUint>> div_rem(const BigUint& a, const BigUint& b);
    static std::optional<BigUint> rem(const BigUint& a, const BigUint& m);
    static std::optional<BigUint> add_mod(const BigUint& a, const BigUint& b, const BigUint& m);
    static std::optional<BigUint> mul_mod(const BigUint& a, const BigUint& b, const BigUint& m);
    // a − b when a ≥ b, else (a + m) − b; none only when even a + m < b.
    static std::optional<BigUint> sub_mod(const BigUint& a, const BigUint& b, const BigUint& m);
    static std::optional<BigUint> mod_pow(const BigUint& base, const BigUint& exponent, const BigUint& m);
    // a^(m − 2) mod m, the inverse for a prime m; none when a mod m is zero or m < 2.
    static std::optional<BigUint> mod_inverse(const BigUint& a, const BigUint& m);

    bool is_zero() const { return m_limbs.empty(); }
    bool is_odd() const { return !m_limbs.empty() && (m_limbs[0] & 1); }
    size_t bit_length() const;
    bool bit(size_t index) const;
    const std::vector<std::uint32_t>& limbs() const { return m_limbs; }

    bool operator==(const BigUint&) const = default;
    std::strong_ordering operator<=>(const BigUint& other) const;

private:
    void normalise();

    std::vector<std::uint32_t> m_limbs;
};

}
