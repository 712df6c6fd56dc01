#include <zub/localization/formatting.hpp>

#include <map>
#include <memory>

#include <zub/localization/decimal.hpp>

#include "formatter_memory.hpp"

namespace zub::localization {

namespace {

    constexpr unsigned max_fraction_digits = 20;
    constexpr unsigned max_integer_digits = 21;

    // (locale tag, grouping) → formatter, or null when the tag is no locale. Never evicted; a
    // failure is remembered and not retried.
    DecimalFormatter* cached_formatter(std::string_view tag, bool grouping)
    {
        thread_local std::map<std::pair<std::string, bool>, std::unique_ptr<DecimalFormatter>, std::less<>>
            cache;
        auto key = std::make_pair(std::string(tag), grouping);
        auto it = cache.find(key);
        if (it == cache.end()) {
            std::unique_ptr<DecimalFormatter> formatter;
            if (auto locale = parse_locale(tag))
                formatter = std::make_unique<DecimalFormatter>(*locale, grouping);
            it = cache.emplace(std::move(key), std::move(formatter)).first;
        }
        return it->second.get();
    }

    bool contains_arabic_indic_digit(std::string_view text)
    {
        // U+0660 to U+0669 are D9 A0 to D9 A9 in UTF-8.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) == 0xD9 && static_cast<unsigned char>(text[i + 1]) >= 0xA0
                && static_cast<unsigned char>(text[i + 1]) <= 0xA9)
                return true;
        return false;
    }

    std::string format_decimal_in(
        std::string_view locale, double value, unsigned fraction_digits, Decimal decimal)
    {
        unsigned d = std::min(fraction_digits, max_fraction_digits);
        decimal.round_to_fraction(static_cast<int>(d));
        decimal.trim_trailing_zeros();
        decimal.pad_fraction(d);
        DecimalFormatter* formatter = cached_formatter(locale, true);
        if (formatter) {
            if (auto text = formatter->format(decimal.to_string(), d, 1))
                return *text;
        }
        return plain_fixed(value, fraction_digits);
    }

}

std::string format_number_in(std::string_view locale, double value, unsigned fraction_digits)
{
    auto decimal = Decimal::from_double(value);
    if (!decimal)
        return non_finite_text(value);
    return format_decimal_in(locale, value, fraction_digits, *decimal);
}

std::string format_percent_in(std::string_view locale, double value, unsigned fraction_digits)
{
    auto decimal = Decimal::from_double(value);
    if (!decimal)
        return non_finite_text(value);
    decimal->multiply_by_power_of_ten(2);
    std::string number = format_decimal_in(locale, value * 100, fraction_digits, *decimal);
    PercentAffixes affixes = percent_affixes(locale, number);
    return affixes.prefix + number + affixes.suffix;
}

PercentAffixes percent_affixes(std::string_view tag, std::string_view number)
{
    if (contains_arabic_indic_digit(number))
        return { "", "\xD9\xAA" };
    size_t cut = tag.find_first_of("-_");
    std::string_view language = tag.substr(0, cut);
    std::string_view region;
    if (cut != std::string_view::npos) {
        std::string_view rest = tag.substr(cut + 1);
        region = rest.substr(0, rest.find_first_of("-_"));
        if (region.size() != 2)
            region = {};
    }
    if (language.size() != 2)
        return { "", "%" };
    if (language == "fr" && region != "CH")
        return { "", "\xE2\x80\xAF%" };
    if ((language == "de" && region != "CH" && region != "LI") || language == "es" || language == "ca"
        || language == "sv" || language == "nb" || language == "nn" || language == "no" || language == "da"
        || language == "fi" || language == "ru" || language == "cs" || language == "sk")
        return { "", "\xC2\xA0%" };
    if (language == "tr")
        return { "%", "" };
    if (language == "eu")
        return { "%\xC2\xA0", "" };
    return { "", "%" };
}

std::optional<std::string> format_fluent_number(const fluent::Number& number, const fluent::Bundle& bundle)
{
    auto decimal = Decimal::from_double(number.value);
    if (!decimal)
        return std::nullopt;
    const auto& o = number.options;
    bool percent = o.style == fluent::NumberOptions::Style::Percent;
    if (percent)
        decimal->multiply_by_power_of_ten(2);
    if (o.minimum_significant_digits || o.maximum_significant_digits) {
        if (o.maximum_significant_digits)
            decimal->round_to_significant(std::min(*o.maximum_significant_digits, max_integer_digits));
        if (o.minimum_significant_digits)
            decimal->pad_significant(std::min(*o.minimum_significant_digits, max_integer_digits));
    } else {
        unsigned k = std::min(o.minimum_fraction_digits.value_or(0), max_fraction_digits);
        unsigned m = std::min(
            o.maximum_fraction_digits.value_or(percent ? k : std::max(k, 3u)), max_fraction_digits);
        // A maximum below the minimum shows the minimum.
        decimal->round_to_fraction(static_cast<int>(std::max(k, m)));
        decimal->trim_trailing_zeros();
        decimal->pad_fraction(k);
    }
    unsigned min_integer = 1;
    if (o.minimum_integer_digits && *o.minimum_integer_digits != 0)
        min_integer = std::min(*o.minimum_integer_digits, max_integer_digits);

    auto& memory = bundle.formatters();
    const auto& locale = memory.bundle_locale(bundle.language());
    if (!locale)
        return std::nullopt;
    auto& slot = memory.decimal[o.use_grouping];
    if (!slot)
        slot = std::make_unique<DecimalFormatter>(*locale, o.use_grouping);
    auto text = slot->format(decimal->to_string(), decimal->fraction_digits(), min_integer);
    if (!text)
        return std::nullopt;
    if (percent) {
        PercentAffixes affixes = percent_affixes(bundle.language(), *text);
        return affixes.prefix + *text + affixes.suffix;
    }
    return text;
}

}
