#pragma once

#include <cstdint>

// Dates of the proleptic Gregorian calendar as day counts from 1970-01-01, shared by the date
// values, the date formatter, the date picker and HTTP dates.
namespace zub::process {

struct CivilDate {
    int64_t year { 1970 };
    unsigned month { 1 }; // 1..12
    unsigned day { 1 }; // 1..31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

bool is_leap_year(int64_t year);
// The length of the month, or 0 for a month outside 1..12.
unsigned days_in_month(int64_t year, unsigned month);

// Days from 1970-01-01 to the date (negative before it). The month is 1..12; the day is not
// checked against the month's length. Exact for years within ±2^53.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
// The date `days` days after 1970-01-01 (before it when negative). Exact for |days| < 2^62.
CivilDate civil_from_days(int64_t days);

}
