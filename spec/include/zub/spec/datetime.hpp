#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/process/civil_date.hpp>

namespace zub::spec {

struct CalendarDate {
    int32_t year { 1970 };
    uint8_t month { 1 };
    uint8_t mday { 1 };

    // None unless 1 ≤ month ≤ 12 and 1 ≤ mday ≤ the month's length.
    static std::optional<CalendarDate> make(int32_t year, unsigned month, unsigned mday);
    // Exactly «YYYY-MM-DD» in ASCII digits.
    static std::optional<CalendarDate> parse(std::string_view text);
    // The year zero-padded to 4 characters (sign included), then "-MM-DD".
    std::string text() const;

    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

using zub::process::days_in_month;
using zub::process::is_leap_year;

struct TimeOfDay {
    uint8_t hour { 0 };
    uint8_t minute { 0 };
    uint8_t second { 0 };

    // `seconds` after midnight, reduced into one day with a remainder that is never negative.
    static TimeOfDay from_seconds(int64_t seconds);
    // «HH:MM» or «HH:MM:SS», two ASCII digits each.
    static std::optional<TimeOfDay> parse(std::string_view text);
    // «HH:MM» when the second is 0, else «HH:MM:SS».
    std::string text() const;

    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct LocalDateTime {
    int32_t year { 1970 };
    uint8_t month { 1 };
    uint8_t mday { 1 };
    uint8_t hour { 0 };
    uint8_t minute { 0 };
    uint8_t second { 0 };

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Milliseconds since the Unix epoch from the system clock; 0 before it.
int64_t unix_now_millis();
int64_t unix_now_seconds();

// The local time of a Unix time (localtime_r); a leap second reads as 59; the UTC date and time
// when the conversion fails.
LocalDateTime local_date_time(int64_t unix_seconds);
// The UTC date and time of a Unix time, proleptic Gregorian.
LocalDateTime utc_date_time(int64_t unix_seconds);
LocalDateTime local_now();

// `value` in plain decimal notation with exactly `decimals` digits after the point.
std::string stepper_format(uint16_t decimals, double value);

}
