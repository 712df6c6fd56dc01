#include <zub/process/decimal.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using zub::process::parse_signed_decimal;

namespace {

TEST(SignedDecimal, DigitsWithAnOptionalSignThatFit)
{
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    const struct {
        const char* name;
        std::string text;
        std::optional<int64_t> value;
    } cases[] = {
        { "zero", "0", 0 },
        { "plain", "3600", 3600 },
        { "plus sign", "+12", 12 },
        { "minus sign", "-12", -12 },
        { "leading zeros", "007", 7 },
        { "largest", "9223372036854775807", MAX },
        { "one past the largest", "9223372036854775808", std::nullopt },
        { "smallest", "-9223372036854775808", MIN },
        { "one below the smallest", "-9223372036854775809", std::nullopt },
        { "far too long", "123456789012345678901234567890", std::nullopt },
        { "empty", "", std::nullopt },
        { "sign alone", "-", std::nullopt },
        { "two signs", "--1", std::nullopt },
        { "space", " 1", std::nullopt },
        { "trailing letter", "12a", std::nullopt },
        { "fraction", "1.5", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_signed_decimal(c.text), c.value) << c.name;
}

}
