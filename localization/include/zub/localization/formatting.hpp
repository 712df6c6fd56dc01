#pragma once

// Numbers, percentages and dates in the current locale. Digits, separators, grouping, month names
// and patterns come from ICU; rounding (half to even on the decimal digits), the number of fraction
// digits, the percent sign's place and every fallback are decided here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/localization/fluent_bundle.hpp>

namespace zub::localization {

// Exactly `fraction_digits` fraction digits (at most 20 in locale formatting). Reads the current
// locale (a tracked read).
std::string format_number(double value, unsigned fraction_digits);
// 1.0 is one hundred percent: 0.42 with 0 digits is "42%" in English.
std::string format_percent(double value, unsigned fraction_digits);

// The same in a given locale, without reading the current one.
std::string format_number_in(std::string_view locale, double value, unsigned fraction_digits);
std::string format_percent_in(std::string_view locale, double value, unsigned fraction_digits);

struct PercentAffixes {
    std::string prefix;
    std::string suffix;
    bool operator==(const PercentAffixes&) const = default;
};

// Where the percent sign goes for a locale tag and an already formatted number.
PercentAffixes percent_affixes(std::string_view tag, std::string_view number);

enum class DateTimeFields : uint8_t {
    Year = 0,
    YearMonth = 1,
    Month = 2,
    MonthDate = 3,
    FullDate = 4,
    HourMinute = 5,
    HourMinuteSecond = 6,
};

// A timestamp (seconds since the Unix epoch, shown in UTC) with the given fields, medium length.
std::string format_datetime(DateTimeFields fields, double timestamp);
std::string format_datetime_in(std::string_view locale, DateTimeFields fields, double timestamp);

struct CivilDateTime {
    int64_t year { 1970 };
    unsigned month { 1 };
    unsigned day { 1 };
    unsigned hour { 0 };
    unsigned minute { 0 };
    unsigned second { 0 };
};

// Whole seconds since the epoch as a proleptic Gregorian date and a time of day.
CivilDateTime civil_from_seconds(int64_t seconds);

// Float seconds to whole seconds, saturating at the limits of int64 (NaN becomes 0).
int64_t saturating_seconds(double seconds);

// The hooks every bundle carries: numbers and date-times of messages in the bundle's language.
std::optional<std::string> format_fluent_number(const fluent::Number& number, const fluent::Bundle& bundle);
std::optional<std::string> format_fluent_datetime(
    const fluent::FluentDateTime& value, const fluent::Bundle& bundle);

}
