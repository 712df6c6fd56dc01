#include <zub/localization/formatting.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include <zub/localization/decimal.hpp>
#include <zub/process/civil_date.hpp>

#include "formatter_memory.hpp"

namespace zub::localization {

namespace {

    // The span ICU's calendar can represent, in seconds either side of the epoch.
    constexpr int64_t earliest_seconds = -184303902528000;
    constexpr int64_t latest_seconds = 183882168921600;

    std::string padded_year(int64_t year)
    {
        char buffer[32];
        if (year < 0)
            std::snprintf(buffer, sizeof buffer, "-%04lld", static_cast<long long>(-year));
        else
            std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(year));
        return buffer;
    }

    std::string two(unsigned value)
    {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02u", value);
        return buffer;
    }

    std::string plain_fallback(DateTimeFields fields, const CivilDateTime& c)
    {
        switch (fields) {
        case DateTimeFields::Year:
            return padded_year(c.year);
        case DateTimeFields::YearMonth:
            return padded_year(c.year) + "-" + two(c.month);
        case DateTimeFields::Month:
            return two(c.month);
        case DateTimeFields::MonthDate:
            return two(c.month) + "-" + two(c.day);
        case DateTimeFields::FullDate:
            return padded_year(c.year) + "-" + two(c.month) + "-" + two(c.day);
        case DateTimeFields::HourMinute:
            return two(c.hour) + ":" + two(c.minute);
        case DateTimeFields::HourMinuteSecond:
            return two(c.hour) + ":" + two(c.minute) + ":" + two(c.second);
        }
        return {};
    }

    const char* skeleton_of(DateTimeFields fields)
    {
        switch (fields) {
        case DateTimeFields::Year:
            return "y";
        case DateTimeFields::YearMonth:
            return "yMMM";
        case DateTimeFields::Month:
            return "MMM";
        case DateTimeFields::MonthDate:
            return "MMMd";
        case DateTimeFields::FullDate:
            break;
        case DateTimeFields::HourMinute:
            return "jmm";
        case DateTimeFields::HourMinuteSecond:
            return "jmmss";
        }
        return "yMMMd";
    }

    DateFormatter* cached_formatter(std::string_view tag, DateTimeFields fields)
    {
        thread_local std::map<std::pair<std::string, uint8_t>, std::unique_ptr<DateFormatter>, std::less<>>
            cache;
        auto key = std::make_pair(std::string(tag), static_cast<uint8_t>(fields));
        auto it = cache.find(key);
        if (it == cache.end()) {
            std::unique_ptr<DateFormatter> formatter;
            // The full date is the locale's own medium date format; the other field sets have
            // no format of their own and are built from a skeleton.
            if (auto locale = parse_locale(tag))
                formatter = fields == DateTimeFields::FullDate
                    ? DateFormatter::create_styled(*locale, icu::DateFormat::kMedium, icu::DateFormat::kNone)
                    : DateFormatter::create(*locale, skeleton_of(fields));
            it = cache.emplace(std::move(key), std::move(formatter)).first;
        }
        return it->second.get();
    }

    uint8_t style_byte(const std::optional<fluent::DateTimeStyle>& style)
    {
        return style ? static_cast<uint8_t>(*style) : 255;
    }

}

int64_t saturating_seconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    if (seconds >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (seconds <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(seconds);
}

CivilDateTime civil_from_seconds(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const zub::process::CivilDate date = zub::process::civil_from_days(days);
    CivilDateTime c;
    c.year = date.year;
    c.month = date.month;
    c.day = date.day;
    c.hour = static_cast<unsigned>(rest / 3600);
    c.minute = static_cast<unsigned>(rest % 3600 / 60);
    c.second = static_cast<unsigned>(rest % 60);
    return c;
}

std::string format_datetime_in(std::string_view locale, DateTimeFields fields, double timestamp)
{
    if (!std::isfinite(timestamp))
        return non_finite_text(timestamp);
    int64_t seconds = saturating_seconds(std::floor(timestamp));
    CivilDateTime civil = civil_from_seconds(seconds);
    if (seconds < earliest_seconds || seconds > latest_seconds)
        return plain_fallback(fields, civil);
    DateFormatter* formatter = cached_formatter(locale, fields);
    if (formatter) {
        if (auto text = formatter->format(seconds))
            return *text;
    }
    return plain_fallback(fields, civil);
}

std::optional<std::string> format_fluent_datetime(
    const fluent::FluentDateTime& value, const fluent::Bundle& bundle)
{
    if (!value.date_style && !value.time_style)
        return fluent::plain_text(value);
    auto& memory = bundle.formatters();
    auto key = std::make_pair(style_byte(value.date_style), style_byte(value.time_style));
    auto it = memory.dates.find(key);
    if (it == memory.dates.end()) {
        std::unique_ptr<DateFormatter> formatter;
        if (const auto& locale = memory.bundle_locale(bundle.language())) {
            // The locale's own date format of the date style's length; the time to the minute
            // for Short (ICU's short time) and to the second otherwise (ICU's medium time, which
            // unlike its long time names no zone).
            auto length = [](fluent::DateTimeStyle style) {
                return style == fluent::DateTimeStyle::Long  ? icu::DateFormat::kLong
                    : style == fluent::DateTimeStyle::Medium ? icu::DateFormat::kMedium
                                                             : icu::DateFormat::kShort;
            };
            icu::DateFormat::EStyle date
                = value.date_style ? length(*value.date_style) : icu::DateFormat::kNone;
            icu::DateFormat::EStyle time = !value.time_style        ? icu::DateFormat::kNone
                : *value.time_style == fluent::DateTimeStyle::Short ? icu::DateFormat::kShort
                                                                    : icu::DateFormat::kMedium;
            formatter = DateFormatter::create_styled(*locale, date, time);
        }
        it = memory.dates.emplace(key, std::move(formatter)).first;
    }
    if (!it->second)
        return fluent::plain_text(value);
    int64_t seconds = 0;
    if (value.date_style && value.date) {
        const auto& d = *value.date;
        if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > zub::process::days_in_month(d.year, d.month))
            return fluent::plain_text(value);
        seconds += zub::process::days_from_civil(d.year, d.month, d.day) * 86400;
    }
    if (value.time_style && value.time)
        seconds += value.time->hour * 3600 + value.time->minute * 60 + value.time->second;
    if (auto text = it->second->format(seconds))
        return *text;
    return fluent::plain_text(value);
}

}
