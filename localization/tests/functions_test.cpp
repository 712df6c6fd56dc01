#include <gtest/gtest.h>

#include <cmath>

#include <zub/localization/localizer.hpp>

#include "fluent_values.hpp"

namespace fluent = zub::localization::fluent;
namespace l10n = zub::localization;

namespace {

using zub::localization::fluent_values::number;

fluent::Value datetime(fluent::Value argument, fluent::NamedValues named = {})
{
    return l10n::datetime_function({ std::move(argument) }, named);
}

struct DateTimeCase {
    const char* name;
    fluent::Value argument;
    fluent::NamedValues options;
    std::optional<fluent::FluentDateTime> expected; // nothing: the argument comes back unchanged
};

using Style = fluent::DateTimeStyle;

fluent::FluentDateTime both(int y, int mo, int d, int h, int mi, int s,
    std::optional<Style> ds = Style::Medium, std::optional<Style> ts = Style::Short)
{
    return { fluent::CivilDate { y, static_cast<uint8_t>(mo), static_cast<uint8_t>(d) },
        fluent::CivilTime { static_cast<uint8_t>(h), static_cast<uint8_t>(mi), static_cast<uint8_t>(s) }, ds,
        ts };
}

class DateTimeFunction : public ::testing::TestWithParam<DateTimeCase> { };

TEST_P(DateTimeFunction, ConvertsItsArgument)
{
    const auto& c = GetParam();
    fluent::Value result = datetime(c.argument, c.options);
    if (c.expected)
        EXPECT_EQ(result, fluent::Value(*c.expected));
    else
        EXPECT_EQ(result, c.argument);
}

INSTANTIATE_TEST_SUITE_P(Fluent, DateTimeFunction,
    ::testing::Values(DateTimeCase { "epoch", number(0), {}, both(1970, 1, 1, 0, 0, 0) },
        DateTimeCase { "minus_one_second", number(-1), {}, both(1969, 12, 31, 23, 59, 59) },
        DateTimeCase { "minus_half_truncates", number(-0.5), {}, both(1970, 1, 1, 0, 0, 0) },
        DateTimeCase { "infinite_unchanged", number(INFINITY), {}, std::nullopt },
        DateTimeCase { "february_thirtieth_accepted", std::string("2024-02-30"), {},
            fluent::FluentDateTime {
                fluent::CivilDate { 2024, 2, 30 }, std::nullopt, Style::Medium, std::nullopt } },
        DateTimeCase { "month_thirteen", std::string("2024-13-01"), {}, std::nullopt },
        DateTimeCase { "date_and_time", std::string(" 2024-03-05T14:07 "), {}, both(2024, 3, 5, 14, 7, 0) },
        DateTimeCase {
            "space_separated", std::string("2024-03-05 14:07:09"), {}, both(2024, 3, 5, 14, 7, 9) },
        DateTimeCase { "time_only", std::string("14:07:09"), {},
            fluent::FluentDateTime {
                std::nullopt, fluent::CivilTime { 14, 7, 9 }, std::nullopt, Style::Short } },
        DateTimeCase { "short_minute_field", std::string("14:7"), {}, std::nullopt },
        DateTimeCase { "hour_24", std::string("24:00"), {}, std::nullopt },
        DateTimeCase { "two_digit_year", std::string("24-03-05"), {}, std::nullopt },
        DateTimeCase { "date_style_none", std::string("2024-03-05"), { { "dateStyle", std::string("none") } },
            fluent::FluentDateTime {
                fluent::CivilDate { 2024, 3, 5 }, std::nullopt, std::nullopt, std::nullopt } },
        DateTimeCase { "full_is_long", number(0),
            { { "dateStyle", std::string("full") }, { "timeStyle", std::string("medium") } },
            both(1970, 1, 1, 0, 0, 0, Style::Long, Style::Medium) },
        DateTimeCase { "unknown_style_is_default", number(0),
            { { "dateStyle", std::string("tiny") }, { "timeStyle", number(1) } }, both(1970, 1, 1, 0, 0, 0) },
        DateTimeCase { "time_style_none", number(0), { { "timeStyle", std::string("none") } },
            both(1970, 1, 1, 0, 0, 0, Style::Medium, std::nullopt) },
        DateTimeCase { "error_value_unchanged", fluent::ErrorValue {}, {}, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateTimeFunctionArguments, SaturatesHugeNumbers)
{
    auto result = datetime(number(1e300));
    auto* value = std::get_if<fluent::FluentDateTime>(&result);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->date.has_value());
    EXPECT_EQ(value->date->year, INT32_MAX);
}

TEST(DateTimeFunctionArguments, NanComesBackUnchanged)
{
    auto result = datetime(number(NAN));
    auto* value = std::get_if<fluent::Number>(&result);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(std::isnan(value->value));
}

TEST(FunctionArguments, MissingPositionalGivesTheErrorValue)
{
    EXPECT_TRUE(std::holds_alternative<fluent::ErrorValue>(l10n::number_function({}, {})));
    EXPECT_TRUE(std::holds_alternative<fluent::ErrorValue>(l10n::datetime_function({}, {})));
}

TEST(FunctionArguments, NumberMergesOptions)
{
    auto result = l10n::number_function({ std::string("3.5") },
        { { "style", std::string("percent") }, { "useGrouping", std::string("false") },
            { "minimumFractionDigits", number(2) } });
    auto* n = std::get_if<fluent::Number>(&result);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value, 3.5);
    EXPECT_EQ(n->options.style, fluent::NumberOptions::Style::Percent);
    EXPECT_FALSE(n->options.use_grouping);
    EXPECT_EQ(n->options.minimum_fraction_digits, 2u);
}

TEST(DateTimePlainText, ShowsSecondsOnlyWhenNotZero)
{
    EXPECT_EQ(fluent::plain_text(both(2024, 3, 5, 14, 7, 0)), "2024-03-05 14:07");
    EXPECT_EQ(
        fluent::plain_text({ std::nullopt, fluent::CivilTime { 14, 7, 9 }, std::nullopt, Style::Short }),
        "14:07:09");
    EXPECT_EQ(fluent::plain_text({ fluent::CivilDate { 7, 1, 2 }, std::nullopt, std::nullopt, std::nullopt }),
        "0007-01-02");
}

}
