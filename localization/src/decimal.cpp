#include <zub/localization/decimal.hpp>

#include <charconv>
#include <cmath>
#include <vector>

namespace zub::localization {

std::optional<Decimal> Decimal::from_double(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    // "-d.ddde+XX"
    Decimal decimal;
    size_t i = 0;
    if (text[i] == '-') {
        decimal.m_negative = true;
        ++i;
    }
    std::string mantissa;
    for (; i < text.size() && text[i] != 'e'; ++i)
        if (text[i] != '.')
            mantissa += text[i];
    int exponent = std::stoi(text.substr(i + 1));
    // value = mantissa * 10^(exponent - (mantissa digits - 1))
    int shift = exponent - static_cast<int>(mantissa.size() - 1);
    if (shift >= 0) {
        decimal.m_digits = mantissa + std::string(static_cast<size_t>(shift), '0');
        decimal.m_scale = 0;
    } else {
        decimal.m_digits = mantissa;
        decimal.m_scale = static_cast<unsigned>(-shift);
    }
    decimal.normalise();
    decimal.trim_trailing_zeros();
    return decimal;
}

std::optional<Decimal> Decimal::parse(const std::string& text)
{
    Decimal decimal;
    size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        decimal.m_negative = true;
        ++i;
    }
    std::string digits;
    unsigned scale = 0;
    bool point = false;
    size_t count = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            ++count;
            if (point)
                ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0)
        return std::nullopt;
    decimal.m_digits = digits;
    decimal.m_scale = scale;
    decimal.normalise();
    return decimal;
}

void Decimal::normalise()
{
    size_t first = m_digits.find_first_not_of('0');
    if (first == std::string::npos)
        m_digits = std::string(m_scale + 1, '0');
    else {
        m_digits.erase(0, first);
        if (m_digits.size() < m_scale + 1)
            m_digits.insert(0, m_scale + 1 - m_digits.size(), '0');
    }
}

bool Decimal::is_zero() const { return m_digits.find_first_not_of('0') == std::string::npos; }

unsigned Decimal::integer_digits() const { return static_cast<unsigned>(m_digits.size() - m_scale); }

unsigned Decimal::significant_digits() const
{
    size_t first = m_digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    return static_cast<unsigned>(m_digits.size() - first);
}

void Decimal::round_to_fraction(int digits)
{
    if (digits >= static_cast<int>(m_scale))
        return;
    size_t drop = static_cast<size_t>(static_cast<int>(m_scale) - digits);
    if (drop > m_digits.size())
        m_digits.insert(0, drop - m_digits.size(), '0');
    std::string kept = m_digits.substr(0, m_digits.size() - drop);
    std::string removed = m_digits.substr(m_digits.size() - drop);
    bool up = false;
    char first = removed[0];
    bool rest_nonzero = removed.find_first_not_of('0', 1) != std::string::npos;
    if (first > '5' || (first == '5' && rest_nonzero))
        up = true;
    else if (first == '5') {
        int last = kept.empty() ? 0 : kept.back() - '0';
        up = (last % 2) == 1;
    }
    if (kept.empty())
        kept = "0";
    if (up) {
        size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
                if (i == 0)
                    kept.insert(0, 1, '1');
            } else {
                ++kept[i];
                break;
            }
        }
    }
    if (digits >= 0) {
        m_digits = kept;
        m_scale = static_cast<unsigned>(digits);
    } else {
        m_digits = kept + std::string(static_cast<size_t>(-digits), '0');
        m_scale = 0;
    }
    normalise();
}

void Decimal::round_to_significant(unsigned digits)
{
    if (digits == 0)
        digits = 1;
    unsigned significant = significant_digits();
    if (significant <= digits)
        return;
    int fraction = static_cast<int>(m_scale) - static_cast<int>(significant - digits);
    round_to_fraction(fraction);
}

void Decimal::trim_trailing_zeros()
{
    while (m_scale > 0 && m_digits.back() == '0') {
        m_digits.pop_back();
        --m_scale;
    }
    normalise();
}

void Decimal::pad_fraction(unsigned digits)
{
    if (m_scale < digits) {
        m_digits.append(digits - m_scale, '0');
        m_scale = digits;
    }
}

void Decimal::pad_significant(unsigned digits)
{
    if (is_zero()) {
        if (digits > 1)
            pad_fraction(digits - 1);
        return;
    }
    unsigned significant = significant_digits();
    if (significant < digits)
        pad_fraction(m_scale + (digits - significant));
}

void Decimal::pad_integer(unsigned digits) { m_min_integer = std::max(m_min_integer, digits); }

void Decimal::multiply_by_power_of_ten(unsigned power)
{
    unsigned from_scale = std::min(power, m_scale);
    m_scale -= from_scale;
    m_digits.append(power - from_scale, '0');
    normalise();
}

std::string Decimal::to_string() const
{
    std::string out;
    if (m_negative)
        out += '-';
    std::string integer = m_digits.substr(0, m_digits.size() - m_scale);
    if (integer.size() < m_min_integer)
        integer.insert(0, m_min_integer - integer.size(), '0');
    out += integer;
    if (m_scale > 0) {
        out += '.';
        out += m_digits.substr(m_digits.size() - m_scale);
    }
    return out;
}

std::string plain_fixed(double value, unsigned digits)
{
    if (!std::isfinite(value))
        return non_finite_text(value);
    int precision = static_cast<int>(std::min(digits, 65535u));
    // A double has at most 309 integer digits.
    std::vector<char> buffer(static_cast<size_t>(precision) + 400);
    auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    return std::string(buffer.data(), result.ptr);
}

std::string non_finite_text(double value)
{
    if (std::isnan(value))
        return "NaN";
    return value < 0 ? "-inf" : "inf";
}

}
