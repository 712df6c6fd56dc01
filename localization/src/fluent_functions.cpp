#include <zub/localization/fluent_functions.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include <zub/localization/formatting.hpp>

namespace zub::localization {

namespace {

    bool all_digits(std::string_view text, size_t count)
    {
        if (text.size() != count)
            return false;
        for (char c : text)
            if (c < '0' || c > '9')
                return false;
        return true;
    }

    unsigned to_unsigned(std::string_view text)
    {
        unsigned value = 0;
        for (char c : text)
            value = value * 10 + static_cast<unsigned>(c - '0');
        return value;
    }

    std::optional<fluent::CivilDate> parse_date(std::string_view text)
    {
        size_t first = text.find('-');
        if (first == std::string_view::npos)
            return std::nullopt;
        size_t second = text.find('-', first + 1);
        if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos)
            return std::nullopt;
        std::string_view y = text.substr(0, first), m = text.substr(first + 1, second - first - 1),
                         d = text.substr(second + 1);
        if (!all_digits(y, 4) || !all_digits(m, 2) || !all_digits(d, 2))
            return std::nullopt;
        unsigned month = to_unsigned(m), day = to_unsigned(d);
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return std::nullopt;
        return fluent::CivilDate { static_cast<int32_t>(to_unsigned(y)), static_cast<uint8_t>(month),
            static_cast<uint8_t>(day) };
    }

    std::optional<fluent::CivilTime> parse_time(std::string_view text)
    {
        std::vector<std::string_view> fields;
        size_t start = 0;
        while (true) {
            size_t colon = text.find(':', start);
            fields.push_back(
                text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
            if (colon == std::string_view::npos)
                break;
            start = colon + 1;
        }
        if (fields.size() < 2 || fields.size() > 3)
            return std::nullopt;
        for (auto field : fields)
            if (!all_digits(field, 2))
                return std::nullopt;
        unsigned hour = to_unsigned(fields[0]), minute = to_unsigned(fields[1]);
        unsigned second = fields.size() == 3 ? to_unsigned(fields[2]) : 0;
        if (hour >= 24 || minute >= 60 || second >= 60)
            return std::nullopt;
        return fluent::CivilTime { static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
            static_cast<uint8_t>(second) };
    }

    std::string_view trim(std::string_view text)
    {
        constexpr std::string_view blanks = " \t\n\r\f\v";
        size_t first = text.find_first_not_of(blanks);
        if (first == std::string_view::npos)
            return {};
        size_t last = text.find_last_not_of(blanks);
        return text.substr(first, last - first + 1);
    }

    struct StyleOption {
        bool specified { false }; // an explicit "none" is specified and has no style
        std::optional<fluent::DateTimeStyle> style;
    };

    StyleOption style_option(const fluent::NamedValues& named, std::string_view name)
    {
        for (const auto& [key, value] : named) {
            if (key != name)
                continue;
            const auto* text = std::get_if<std::string>(&value);
            if (!text)
                return {};
            if (*text == "full" || *text == "long")
                return { true, fluent::DateTimeStyle::Long };
            if (*text == "medium")
                return { true, fluent::DateTimeStyle::Medium };
            if (*text == "short")
                return { true, fluent::DateTimeStyle::Short };
            if (*text == "none")
                return { true, std::nullopt };
            return {};
        }
        return {};
    }

}

fluent::Value number_function(const std::vector<fluent::Value>& positional, const fluent::NamedValues& named)
{
    if (positional.empty())
        return fluent::ErrorValue {};
    fluent::Number number;
    if (const auto* given = std::get_if<fluent::Number>(&positional[0])) {
        number = *given;
    } else if (const auto* text = std::get_if<std::string>(&positional[0])) {
        double value = 0;
        auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (ec != std::errc() || ptr != text->data() + text->size() || text->empty())
            return fluent::ErrorValue {};
        number.value = value;
    } else {
        return fluent::ErrorValue {};
    }
    fluent::merge_number_options(number.options, named);
    return number;
}

fluent::Value datetime_function(
    const std::vector<fluent::Value>& positional, const fluent::NamedValues& named)
{
    if (positional.empty())
        return fluent::ErrorValue {};
    const fluent::Value& argument = positional[0];
    fluent::FluentDateTime value;
    if (const auto* number = std::get_if<fluent::Number>(&argument)) {
        if (!std::isfinite(number->value))
            return argument;
        CivilDateTime civil = civil_from_seconds(saturating_seconds(number->value));
        value.date
            = fluent::CivilDate { static_cast<int32_t>(std::clamp<int64_t>(civil.year, INT32_MIN, INT32_MAX)),
                  static_cast<uint8_t>(civil.month), static_cast<uint8_t>(civil.day) };
        value.time = fluent::CivilTime { static_cast<uint8_t>(civil.hour), static_cast<uint8_t>(civil.minute),
            static_cast<uint8_t>(civil.second) };
    } else if (const auto* given = std::get_if<std::string>(&argument)) {
        std::string_view text = trim(*given);
        size_t split = text.find_first_of("T ");
        if (split != std::string_view::npos) {
            value.date = parse_date(text.substr(0, split));
            value.time = parse_time(text.substr(split + 1));
            if (!value.date || !value.time)
                return argument;
        } else if (text.find('-') != std::string_view::npos) {
            value.date = parse_date(text);
            if (!value.date)
                return argument;
        } else {
            value.time = parse_time(text);
            if (!value.time)
                return argument;
        }
    } else {
        return argument;
    }
    auto date_option = style_option(named, "dateStyle");
    auto time_option = style_option(named, "timeStyle");
    if (value.date)
        value.date_style = date_option.specified ? date_option.style : fluent::DateTimeStyle::Medium;
    if (value.time)
        value.time_style = time_option.specified ? time_option.style : fluent::DateTimeStyle::Short;
    return value;
}

}
