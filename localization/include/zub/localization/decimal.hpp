#pragma once

#include <optional>
#include <string>

namespace zub::localization {

// An exact decimal number: the digits of an integer coefficient and how many of them stand after
// the decimal point. Rounding works on these digits, so 1.005 (the shortest decimal that reads back
// as that float) rounds as a tie.
class Decimal {
public:
    // The shortest decimal that reads back as `value`; nothing for NaN and the infinities.
    static std::optional<Decimal> from_double(double value);
    // A plain decimal text: optional "-", digits, optionally "." and digits.
    static std::optional<Decimal> parse(const std::string& text);

    // Half-to-even rounding so that at most `digits` fraction digits remain (negative: rounds to
    // tens, hundreds, ...). Never adds digits.
    void round_to_fraction(int digits);
    // Half-to-even rounding to at most `digits` significant digits (at least 1).
    void round_to_significant(unsigned digits);
    void trim_trailing_zeros();
    void pad_fraction(unsigned digits);
    void pad_significant(unsigned digits);
    void pad_integer(unsigned digits);
    void multiply_by_power_of_ten(unsigned power);

    bool negative() const { return m_negative; }
    bool is_zero() const;
    unsigned fraction_digits() const { return m_scale; }
    unsigned integer_digits() const;
    unsigned significant_digits() const;
    // "-1234.50": the shown digits, "." before the fraction, no grouping.
    std::string to_string() const;

private:
    void normalise();

    bool m_negative { false };
    std::string m_digits { "0" }; // coefficient, most significant first, at least m_scale + 1 digits
    unsigned m_scale { 0 };
    unsigned m_min_integer { 1 };
};

// The plain notation of `value` with exactly `digits` fraction digits, "." as separator and no
// grouping (the fallback when no locale formatter exists).
std::string plain_fixed(double value, unsigned digits);

// "NaN", "inf" or "-inf".
std::string non_finite_text(double value);

}
