#include <zub/spec/datetime.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include <zub/process/civil_date.hpp>

namespace zub::spec {

std::optional<CalendarDate> CalendarDate::make(int32_t year, unsigned month, unsigned mday)
{
    if (month < 1 || month > 12 || mday < 1 || mday > days_in_month(year, month))
        return std::nullopt;
    return CalendarDate { year, static_cast<uint8_t>(month), static_cast<uint8_t>(mday) };
}

namespace {

    std::optional<unsigned> digits(std::string_view text)
    {
        unsigned value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value;
    }

    std::string pad2(unsigned v)
    {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02u", v % 100);
        return buffer;
    }

    // Division and remainder rounding toward negative infinity (b > 0); no intermediate product,
    // so the extreme counts cannot overflow.
    int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
    int64_t floor_mod(int64_t a, int64_t b)
    {
        int64_t r = a % b;
        return r < 0 ? r + b : r;
    }

}

std::optional<CalendarDate> CalendarDate::parse(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto y = digits(text.substr(0, 4));
    auto m = digits(text.substr(5, 2));
    auto d = digits(text.substr(8, 2));
    if (!y || !m || !d)
        return std::nullopt;
    return make(static_cast<int32_t>(*y), *m, *d);
}

std::string CalendarDate::text() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", year, unsigned(month), unsigned(mday));
    return buffer;
}

TimeOfDay TimeOfDay::from_seconds(int64_t seconds)
{
    int64_t s = floor_mod(seconds, 86400);
    return TimeOfDay { static_cast<uint8_t>(s / 3600), static_cast<uint8_t>(s / 60 % 60),
        static_cast<uint8_t>(s % 60) };
}

std::optional<TimeOfDay> TimeOfDay::parse(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (true) {
        size_t colon = text.find(':');
        parts.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    unsigned values[3] = { 0, 0, 0 };
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].size() != 2)
            return std::nullopt;
        auto v = digits(parts[i]);
        if (!v)
            return std::nullopt;
        values[i] = *v;
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return std::nullopt;
    return TimeOfDay { static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
        static_cast<uint8_t>(values[2]) };
}

std::string TimeOfDay::text() const
{
    std::string out = pad2(hour) + ":" + pad2(minute);
    if (second != 0)
        out += ":" + pad2(second);
    return out;
}

int64_t unix_now_millis()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : ms;
}

int64_t unix_now_seconds() { return floor_div(unix_now_millis(), 1000); }

LocalDateTime utc_date_time(int64_t unix_seconds)
{
    int64_t days = floor_div(unix_seconds, 86400);
    int64_t secs = floor_mod(unix_seconds, 86400);
    const zub::process::CivilDate date = zub::process::civil_from_days(days);
    LocalDateTime out;
    out.year = static_cast<int32_t>(date.year);
    out.month = static_cast<uint8_t>(date.month);
    out.mday = static_cast<uint8_t>(date.day);
    out.hour = static_cast<uint8_t>(secs / 3600);
    out.minute = static_cast<uint8_t>(secs / 60 % 60);
    out.second = static_cast<uint8_t>(secs % 60);
    return out;
}

LocalDateTime local_date_time(int64_t unix_seconds)
{
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm {};
    if (::localtime_r(&t, &tm) == nullptr)
        return utc_date_time(unix_seconds);
    LocalDateTime out;
    out.year = tm.tm_year + 1900;
    out.month = static_cast<uint8_t>(tm.tm_mon + 1);
    out.mday = static_cast<uint8_t>(tm.tm_mday);
    out.hour = static_cast<uint8_t>(tm.tm_hour);
    out.minute = static_cast<uint8_t>(tm.tm_min);
    out.second = static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    return out;
}

LocalDateTime local_now() { return local_date_time(floor_div(unix_now_millis(), 1000)); }

std::string stepper_format(uint16_t decimals, double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
    std::string out(400 + static_cast<size_t>(decimals), '\0');
    auto result
        = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, int(decimals));
    out.resize(static_cast<size_t>(result.ptr - out.data()));
    return out;
}

}
