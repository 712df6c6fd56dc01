#include <zub/auth/big_uint.hpp>

#include <zub/process/utf8.hpp>

#include <bit>

namespace zub::auth {

namespace {

    using Limbs = std::vector<std::uint32_t>;

    // Left shift by 0–31 bits into a list with one more limb.
    Limbs shifted_left(const Limbs& in, int shift, size_t extra)
    {
        Limbs out(in.size() + extra, 0);
        if (shift == 0) {
            std::copy(in.begin(), in.end(), out.begin());
            return out;
        }
        std::uint32_t carry = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            out[i] = (in[i] << shift) | carry;
            carry = in[i] >> (32 - shift);
        }
        if (extra > 0)
            out[in.size()] = carry;
        return out;
    }

    bool is_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

}

BigUint::BigUint(std::uint32_t value)
{
    if (value != 0)
        m_limbs.push_back(value);
}

void BigUint::normalise()
{
    while (!m_limbs.empty() && m_limbs.back() == 0)
        m_limbs.pop_back();
}

BigUint BigUint::from_bytes_be(ByteView bytes)
{
    BigUint out;
    out.m_limbs.reserve((bytes.size() + 3) / 4);
    size_t end = bytes.size();
    while (end > 0) {
        size_t start = end >= 4 ? end - 4 : 0;
        std::uint32_t limb = 0;
        for (size_t i = start; i < end; ++i)
            limb = (limb << 8) | bytes[i];
        out.m_limbs.push_back(limb);
        end = start;
    }
    out.normalise();
    return out;
}

Bytes BigUint::to_bytes_be(size_t width) const
{
    Bytes out;
    out.reserve(std::max(width, m_limbs.size() * 4));
    for (size_t i = m_limbs.size(); i-- > 0;) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            std::uint8_t byte = std::uint8_t(m_limbs[i] >> shift);
            if (out.empty() && byte == 0)
                continue;
            out.push_back(byte);
        }
    }
    if (out.size() < width)
        out.insert(out.begin(), width - out.size(), 0);
    return out;
}

BigUint BigUint::from_hex(std::string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    if (text.size() % 2 != 0)
        return {};
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = process::utf8::hex_digit_value(text[i]);
        int low = process::utf8::hex_digit_value(text[i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes.push_back(std::uint8_t(high << 4 | low));
    }
    return from_bytes_be(bytes);
}

std::strong_ordering BigUint::operator<=>(const BigUint& other) const
{
    if (m_limbs.size() != other.m_limbs.size())
        return m_limbs.size() <=> other.m_limbs.size();
    for (size_t i = m_limbs.size(); i-- > 0;) {
        if (m_limbs[i] != other.m_limbs[i])
            return m_limbs[i] <=> other.m_limbs[i];
    }
    return std::strong_ordering::equal;
}

size_t BigUint::bit_length() const
{
    if (m_limbs.empty())
        return 0;
    return m_limbs.size() * 32 - size_t(std::countl_zero(m_limbs.back()));
}

bool BigUint::bit(size_t index) const
{
    size_t limb = index / 32;
    return limb < m_limbs.size() && ((m_limbs[limb] >> (index % 32)) & 1);
}

BigUint BigUint::add(const BigUint& a, const BigUint& b)
{
    const Limbs& longer = a.m_limbs.size() >= b.m_limbs.size() ? a.m_limbs : b.m_limbs;
    const Limbs& shorter = a.m_limbs.size() >= b.m_limbs.size() ? b.m_limbs : a.m_limbs;
    BigUint out;
    out.m_limbs.resize(longer.size());
    std::uint64_t carry = 0;
    for (size_t i = 0; i < longer.size(); ++i) {
        std::uint64_t sum = std::uint64_t(longer[i]) + (i < shorter.size() ? shorter[i] : 0) + carry;
        out.m_limbs[i] = std::uint32_t(sum);
        carry = sum >> 32;
    }
    if (carry)
        out.m_limbs.push_back(std::uint32_t(carry));
    return out;
}

std::optional<BigUint> BigUint::sub(const BigUint& a, const BigUint& b)
{
    if (a < b)
        return std::nullopt;
    BigUint out;
    out.m_limbs.resize(a.m_limbs.size());
    std::int64_t borrow = 0;
    for (size_t i = 0; i < a.m_limbs.size(); ++i) {
        std::int64_t difference
            = std::int64_t(a.m_limbs[i]) - (i < b.m_limbs.size() ? b.m_limbs[i] : 0) - borrow;
        borrow = difference < 0;
        out.m_limbs[i] = std::uint32_t(difference + (borrow << 32));
    }
    out.normalise();
    return out;
}

BigUint BigUint::mul(const BigUint& a, const BigUint& b)
{
    if (a.is_zero() || b.is_zero())
        return {};
    BigUint out;
    out.m_limbs.assign(a.m_limbs.size() + b.m_limbs.size(), 0);
    for (size_t i = 0; i < a.m_limbs.size(); ++i) {
        std::uint64_t carry = 0;
        std::uint64_t ai = a.m_limbs[i];
        for (size_t j = 0; j < b.m_limbs.size(); ++j) {
            std::uint64_t t = ai * b.m_limbs[j] + out.m_limbs[i + j] + carry;
            out.m_limbs[i + j] = std::uint32_t(t);
            carry = t >> 32;
        }
        for (size_t k = i + b.m_limbs.size(); carry != 0; ++k) {
            std::uint64_t t = std::uint64_t(out.m_limbs[k]) + carry;
            out.m_limbs[k] = std::uint32_t(t);
            carry = t >> 32;
        }
    }
    out.normalise();
    return out;
}

std::optional<std::pair<BigUint, BigUint>> BigUint::div_rem(const BigUint& a, const BigUint& b)
{
    if (b.is_zero())
        return std::nullopt;
    if (a < b)
        return std::pair { BigUint(), a };

    const size_t n = b.m_limbs.size();
    BigUint quotient;
    BigUint remainder;
    if (n == 1) {
        std::uint64_t divisor = b.m_limbs[0];
        quotient.m_limbs.resize(a.m_limbs.size());
        std::uint64_t carry = 0;
        for (size_t i = a.m_limbs.size(); i-- > 0;) {
            std::uint64_t current = (carry << 32) | a.m_limbs[i];
            quotient.m_limbs[i] = std::uint32_t(current / divisor);
            carry = current % divisor;
        }
        quotient.normalise();
        remainder = BigUint(std::uint32_t(carry));
        return std::pair { std::move(quotient), std::move(remainder) };
    }

    // Knuth, algorithm D: normalise so that the divisor's top limb has its high bit set, then
    // find one quotient limb per step from the top two limbs of the running remainder.
    const size_t m = a.m_limbs.size() - n;
    const int shift = std::countl_zero(b.m_limbs.back());
    const Limbs v = shifted_left(b.m_limbs, shift, 0);
    Limbs u = shifted_left(a.m_limbs, shift, 1);
    constexpr std::uint64_t BASE = std::uint64_t(1) << 32;
    quotient.m_limbs.assign(m + 1, 0);

    for (size_t j = m + 1; j-- > 0;) {
        std::uint64_t top = (std::uint64_t(u[j + n]) << 32) | u[j + n - 1];
        std::uint64_t qhat = top / v[n - 1];
        std::uint64_t rhat = top % v[n - 1];
        while (qhat >= BASE || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= BASE)
                break;
        }

        std::int64_t borrow = 0;
        for (size_t i = 0; i < n; ++i) {
            std::uint64_t product = qhat * v[i];
            std::int64_t t = std::int64_t(u[i + j]) - borrow - std::int64_t(product & 0xffffffff);
            u[i + j] = std::uint32_t(t);
            borrow = std::int64_t(product >> 32) - (t >> 32);
        }
        std::int64_t t = std::int64_t(u[j + n]) - borrow;
        u[j + n] = std::uint32_t(t);

        if (t < 0) {
            // The estimate was one too large: add the divisor back.
            --qhat;
            std::uint64_t carry = 0;
            for (size_t i = 0; i < n; ++i) {
                std::uint64_t sum = std::uint64_t(u[i + j]) + v[i] + carry;
                u[i + j] = std::uint32_t(sum);
                carry = sum >> 32;
            }
            u[j + n] = std::uint32_t(std::uint64_t(u[j + n]) + carry);
        }
        quotient.m_limbs[j] = std::uint32_t(qhat);
    }
    quotient.normalise();

    remainder.m_limbs.resize(n);
    for (size_t i = 0; i < n; ++i) {
        remainder.m_limbs[i] = shift == 0 ? u[i] : (u[i] >> shift) | (u[i + 1] << (32 - shift));
    }
    remainder.normalise();
    return std::pair { std::move(quotient), std::move(remainder) };
}

std::optional<BigUint> BigUint::rem(const BigUint& a, const BigUint& m)
{
    auto result = div_rem(a, m);
    if (!result)
        return std::nullopt;
    return std::move(result->second);
}

std::optional<BigUint> BigUint::add_mod(const BigUint& a, const BigUint& b, const BigUint& m)
{
    return rem(add(a, b), m);
}

std::optional<BigUint> BigUint::mul_mod(const BigUint& a, const BigUint& b, const BigUint& m)
{
    return rem(mul(a, b), m);
}

std::optional<BigUint> BigUint::sub_mod(const BigUint& a, const BigUint& b, const BigUint& m)
{
    if (auto difference = sub(a, b))
        return difference;
    return sub(add(a, m), b);
}

std::optional<BigUint> BigUint::mod_pow(const BigUint& base, const BigUint& exponent, const BigUint& m)
{
    if (m.is_zero())
        return std::nullopt;
    BigUint result = *rem(BigUint(1), m);
    BigUint power = *rem(base, m);
    const size_t bits = exponent.bit_length();
    for (size_t i = 0; i < bits; ++i) {
        if (exponent.bit(i))
            result = *mul_mod(result, power, m);
        if (i + 1 < bits)
            power = *mul_mod(power, power, m);
    }
    return result;
}

std::optional<BigUint> BigUint::mod_inverse(const BigUint& a, const BigUint& m)
{
    auto r = rem(a, m);
    if (!r || r->is_zero())
        return std::nullopt;
    auto e = sub(m, BigUint(2));
    if (!e)
        return std::nullopt;
    return mod_pow(*r, *e, m);
}

}
