#include <zub/http/http_date.hpp>

#include <array>
#include <cstdio>
#include <ctime>
#include <string_view>

#include <zub/process/civil_date.hpp>

namespace zub::http {

namespace {

    constexpr std::array<std::string_view, 7> SHORT_DAYS
        = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    constexpr std::array<std::string_view, 7> LONG_DAYS
        = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
    constexpr std::array<std::string_view, 12> MONTHS
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

    template <size_t N> bool one_of(std::string_view text, const std::array<std::string_view, N>& names)
    {
        for (auto name : names) {
            if (text == name)
                return true;
        }
        return false;
    }

    std::optional<int> month_number(std::string_view text)
    {
        for (size_t i = 0; i < MONTHS.size(); ++i) {
            if (text == MONTHS[i])
                return static_cast<int>(i) + 1;
        }
        return std::nullopt;
    }

    std::optional<int> digits(std::string_view text)
    {
        if (text.empty())
            return std::nullopt;
        int value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    }

    std::optional<int64_t> assemble(
        int year, std::optional<int> month, std::optional<int> day, std::string_view clock)
    {
        if (!month || !day || clock.size() != 8 || clock[2] != ':' || clock[5] != ':')
            return std::nullopt;
        auto hour = digits(clock.substr(0, 2));
        auto minute = digits(clock.substr(3, 2));
        auto second = digits(clock.substr(6, 2));
        if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
            return std::nullopt;
        const auto month_of_year = static_cast<unsigned>(*month);
        if (*day < 1 || unsigned(*day) > zub::process::days_in_month(year, month_of_year))
            return std::nullopt;
        return zub::process::days_from_civil(year, month_of_year, static_cast<unsigned>(*day)) * 86400
            + *hour * 3600 + *minute * 60 + *second;
    }

    // "Sun, 06 Nov 1994 08:49:37 GMT"
    std::optional<int64_t> parse_imf(std::string_view s)
    {
        if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' '
            || s.substr(25) != " GMT" || !one_of(s.substr(0, 3), SHORT_DAYS))
            return std::nullopt;
        auto year = digits(s.substr(12, 4));
        if (!year)
            return std::nullopt;
        return assemble(*year, month_number(s.substr(8, 3)), digits(s.substr(5, 2)), s.substr(17, 8));
    }

    // "Sunday, 06-Nov-94 08:49:37 GMT"
    std::optional<int64_t> parse_rfc850(std::string_view s)
    {
        const size_t comma = s.find(", ");
        if (comma == std::string_view::npos || !one_of(s.substr(0, comma), LONG_DAYS))
            return std::nullopt;
        s.remove_prefix(comma + 2);
        if (s.size() != 22 || s[2] != '-' || s[6] != '-' || s[9] != ' ' || s.substr(18) != " GMT")
            return std::nullopt;
        auto year = digits(s.substr(7, 2));
        if (!year)
            return std::nullopt;
        const int full_year = *year >= 70 ? 1900 + *year : 2000 + *year;
        return assemble(full_year, month_number(s.substr(3, 3)), digits(s.substr(0, 2)), s.substr(10, 8));
    }

    // "Sun Nov  6 08:49:37 1994"
    std::optional<int64_t> parse_asctime(std::string_view s)
    {
        if (s.size() != 24 || s[3] != ' ' || s[7] != ' ' || s[10] != ' ' || s[19] != ' '
            || !one_of(s.substr(0, 3), SHORT_DAYS))
            return std::nullopt;
        std::string_view day = s.substr(8, 2);
        if (day[0] == ' ')
            day.remove_prefix(1);
        auto year = digits(s.substr(20, 4));
        if (!year)
            return std::nullopt;
        return assemble(*year, month_number(s.substr(4, 3)), digits(day), s.substr(11, 8));
    }

}

std::optional<int64_t> parse_http_date(std::string_view text)
{
    if (auto value = parse_imf(text))
        return value;
    if (auto value = parse_rfc850(text))
        return value;
    return parse_asctime(text);
}

std::string format_http_date(int64_t seconds)
{
    const time_t time = static_cast<time_t>(seconds);
    tm parts {};
    gmtime_r(&time, &parts);
    // tm_wday counts from Sunday; the table starts on Monday.
    const std::string_view day = SHORT_DAYS[static_cast<size_t>((parts.tm_wday + 6) % 7)];
    char text[40];
    std::snprintf(text, sizeof text, "%.3s, %02d %.3s %04d %02d:%02d:%02d GMT", day.data(), parts.tm_mday,
        MONTHS[static_cast<size_t>(parts.tm_mon)].data(), parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
        parts.tm_sec);
    return text;
}

}
