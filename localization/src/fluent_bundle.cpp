#include <zub/localization/fluent_bundle.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <zub/localization/decimal.hpp>
#include <zub/reactive/format.hpp>

#include "formatter_memory.hpp"

namespace zub::localization::fluent {

namespace {

    // More placeables than this in one formatting call are refused, so that messages referring
    // to each other cannot blow up into enormous texts.
    constexpr size_t max_placeables = 100;

    std::optional<unsigned> option_count(const Value& value)
    {
        double number = 0;
        if (const auto* n = std::get_if<Number>(&value)) {
            number = n->value;
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            auto [ptr, ec] = std::from_chars(s->data(), s->data() + s->size(), number);
            if (ec != std::errc() || ptr != s->data() + s->size())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (!std::isfinite(number) || number < 0)
            return std::nullopt;
        return static_cast<unsigned>(std::min(number, 1000.0));
    }

    const std::string* option_text(const Value& value) { return std::get_if<std::string>(&value); }

}

void merge_number_options(NumberOptions& options, const NamedValues& named)
{
    for (const auto& [name, value] : named) {
        const std::string* text = option_text(value);
        if (name == "style" && text) {
            if (*text == "decimal")
                options.style = NumberOptions::Style::Decimal;
            else if (*text == "currency")
                options.style = NumberOptions::Style::Currency;
            else if (*text == "percent")
                options.style = NumberOptions::Style::Percent;
        } else if (name == "currency" && text) {
            options.currency = *text;
        } else if (name == "currencyDisplay" && text) {
            options.currency_display = *text;
        } else if (name == "useGrouping" && text) {
            options.use_grouping = *text != "false";
        } else if (name == "minimumIntegerDigits") {
            if (auto n = option_count(value))
                options.minimum_integer_digits = n;
        } else if (name == "minimumFractionDigits") {
            if (auto n = option_count(value))
                options.minimum_fraction_digits = n;
        } else if (name == "maximumFractionDigits") {
            if (auto n = option_count(value))
                options.maximum_fraction_digits = n;
        } else if (name == "minimumSignificantDigits") {
            if (auto n = option_count(value))
                options.minimum_significant_digits = n;
        } else if (name == "maximumSignificantDigits") {
            if (auto n = option_count(value))
                options.maximum_significant_digits = n;
        } else if (name == "type" && text) {
            options.ordinal = *text == "ordinal";
        }
    }
}

std::string default_number_text(const Number& number)
{
    auto decimal = Decimal::from_double(number.value);
    if (!decimal)
        return non_finite_text(number.value);
    if (number.options.minimum_fraction_digits)
        decimal->pad_fraction(std::min(*number.options.minimum_fraction_digits, 20u));
    return decimal->to_string();
}

std::string plain_text(const FluentDateTime& value)
{
    std::string out;
    if (value.date) {
        int64_t year = value.date->year;
        char buffer[32];
        if (year < 0)
            std::snprintf(buffer, sizeof buffer, "-%04lld", static_cast<long long>(-year));
        else
            std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(year));
        out += buffer;
        std::snprintf(buffer, sizeof buffer, "-%02u-%02u", value.date->month, value.date->day);
        out += buffer;
    }
    if (value.time) {
        if (!out.empty())
            out += ' ';
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02u:%02u", value.time->hour, value.time->minute);
        out += buffer;
        if (value.time->second != 0) {
            std::snprintf(buffer, sizeof buffer, ":%02u", value.time->second);
            out += buffer;
        }
    }
    return out;
}

Bundle::Bundle(std::string language)
    : m_language(std::move(language))
    , m_formatters(std::make_unique<FormatterMemory>())
{
}

Bundle::~Bundle() = default;

bool Bundle::add_function(std::string name, Function function)
{
    return m_functions.emplace(std::move(name), std::move(function)).second;
}

std::vector<std::string> Bundle::add_resource(Resource resource)
{
    std::vector<std::string> errors;
    m_resources.push_back(std::move(resource));
    for (const Entry& entry : m_resources.back().entries) {
        auto& map = entry.is_term ? m_terms : m_messages;
        if (!map.emplace(entry.id, &entry).second)
            errors.push_back(zub::format("{}{} is already defined", entry.is_term ? "-" : "", entry.id));
    }
    return errors;
}

const Entry* Bundle::message(std::string_view id) const
{
    auto it = m_messages.find(std::string(id));
    return it == m_messages.end() ? nullptr : it->second;
}

std::string Bundle::plural_category(const Number& number) const
{
    auto& memory = *m_formatters;
    const auto& locale = memory.bundle_locale(m_language);
    icu::Locale chosen = locale ? *locale : icu::Locale::getEnglish();
    std::unique_ptr<icu::PluralRules>& rules = number.options.ordinal ? memory.ordinal : memory.cardinal;
    bool& tried = number.options.ordinal ? memory.ordinal_tried : memory.cardinal_tried;
    if (!tried) {
        tried = true;
        UErrorCode status = U_ZERO_ERROR;
        rules.reset(icu::PluralRules::forLocale(
            chosen, number.options.ordinal ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL, status));
        if (U_FAILURE(status))
            rules.reset();
    }
    if (!rules || !std::isfinite(number.value))
        return "other";
    // The category depends on the digits shown (1 but 1.00 differ in English), so select on the
    // number as the options round it.
    auto decimal = Decimal::from_double(number.value);
    if (!decimal)
        return "other";
    const auto& o = number.options;
    if (o.style == NumberOptions::Style::Percent)
        decimal->multiply_by_power_of_ten(2);
    if (o.minimum_significant_digits || o.maximum_significant_digits) {
        if (o.maximum_significant_digits)
            decimal->round_to_significant(std::min(*o.maximum_significant_digits, 21u));
        if (o.minimum_significant_digits)
            decimal->pad_significant(std::min(*o.minimum_significant_digits, 21u));
    } else {
        unsigned k = std::min(o.minimum_fraction_digits.value_or(0), 20u);
        unsigned m = std::min(o.maximum_fraction_digits.value_or(
                                  o.style == NumberOptions::Style::Percent ? k : std::max(k, 3u)),
            20u);
        decimal->round_to_fraction(static_cast<int>(std::max(k, m)));
        decimal->trim_trailing_zeros();
        decimal->pad_fraction(k);
    }
    unsigned fraction = decimal->fraction_digits();
    auto it = memory.plural_numbers.find(fraction);
    if (it == memory.plural_numbers.end())
        it = memory.plural_numbers
                 .emplace(fraction,
                     icu::number::NumberFormatter::withLocale(chosen)
                         .precision(icu::number::Precision::fixedFraction(static_cast<int32_t>(fraction)))
                         .grouping(UNUM_GROUPING_OFF))
                 .first;
    UErrorCode status = U_ZERO_ERROR;
    std::string digits = decimal->to_string();
    auto formatted = it->second.formatDecimal(
        icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status);
    if (U_FAILURE(status))
        return "other";
    icu::UnicodeString category = rules->select(formatted, status);
    if (U_FAILURE(status))
        return "other";
    std::string out;
    category.toUTF8String(out);
    return out;
}

// Walks a pattern and writes its text, with the arguments of one formatting call.
class Resolver {
public:
    Resolver(const Bundle& bundle, const Arguments* arguments, std::vector<std::string>& errors)
        : m_bundle(bundle)
        , m_arguments(arguments)
        , m_errors(errors)
    {
    }

    void write_pattern(const Pattern& pattern, std::string& out)
    {
        for (const auto& other : m_travelled) {
            if (other == &pattern) {
                m_errors.push_back("cyclic reference");
                out += "{???}";
                return;
            }
        }
        m_travelled.push_back(&pattern);
        bool many = pattern.elements.size() > 1;
        for (const auto& element : pattern.elements) {
            if (!element.expression) {
                out += element.text;
                continue;
            }
            if (++m_placeables > max_placeables) {
                if (m_placeables == max_placeables + 1)
                    m_errors.push_back("too many placeables");
                out += "{???}";
                break;
            }
            auto kind = element.expression->kind;
            bool isolate = m_bundle.m_use_isolating && many && kind != ExpressionKind::MessageReference
                && kind != ExpressionKind::TermReference && kind != ExpressionKind::StringLiteral;
            if (isolate)
                out += first_strong_isolate;
            write_expression(*element.expression, out);
            if (isolate)
                out += pop_directional_isolate;
        }
        m_travelled.pop_back();
    }

    void write_expression(const Expression& expression, std::string& out)
    {
        switch (expression.kind) {
        case ExpressionKind::Placeable:
            write_expression(*expression.inner, out);
            return;
        case ExpressionKind::Select: {
            Value selector = resolve(*expression.inner);
            write_pattern(choose_variant(expression, selector), out);
            return;
        }
        case ExpressionKind::MessageReference:
        case ExpressionKind::TermReference:
            write_reference(expression, out);
            return;
        default:
            write_value(resolve(expression), out);
            return;
        }
    }

    Value resolve(const Expression& expression)
    {
        switch (expression.kind) {
        case ExpressionKind::StringLiteral:
            return expression.name;
        case ExpressionKind::NumberLiteral: {
            Number number;
            number.value = expression.number;
            if (expression.fraction_digits > 0)
                number.options.minimum_fraction_digits = expression.fraction_digits;
            return number;
        }
        case ExpressionKind::VariableReference: {
            if (m_arguments) {
                for (const auto& [name, value] : *m_arguments)
                    if (name == expression.name)
                        return value;
            }
            m_errors.push_back(zub::format("unknown variable ${}", expression.name));
            return ErrorValue { "{$" + expression.name + "}" };
        }
        case ExpressionKind::FunctionReference: {
            auto it = m_bundle.m_functions.find(expression.name);
            if (it == m_bundle.m_functions.end()) {
                m_errors.push_back(zub::format("unknown function {}", expression.name));
                return ErrorValue { "{" + expression.name + "()}" };
            }
            std::vector<Value> positional;
            for (const auto& argument : expression.positional)
                positional.push_back(resolve(*argument));
            NamedValues named;
            for (const auto& argument : expression.named)
                named.emplace_back(argument.name, resolve(*argument.value));
            return it->second(positional, named);
        }
        default: {
            std::string text;
            write_expression(expression, text);
            return text;
        }
        }
    }

    void write_value(const Value& value, std::string& out)
    {
        if (const auto* text = std::get_if<std::string>(&value)) {
            out += *text;
        } else if (const auto* number = std::get_if<Number>(&value)) {
            std::optional<std::string> text;
            if (m_bundle.m_number_hook)
                text = m_bundle.m_number_hook(*number, m_bundle);
            out += text ? *text : default_number_text(*number);
        } else if (const auto* date = std::get_if<FluentDateTime>(&value)) {
            std::optional<std::string> text;
            if (m_bundle.m_datetime_hook)
                text = m_bundle.m_datetime_hook(*date, m_bundle);
            out += text ? *text : plain_text(*date);
        } else {
            out += std::get<ErrorValue>(value).text;
        }
    }

private:
    const Pattern& choose_variant(const Expression& select, const Value& selector)
    {
        const Variant* fallback = nullptr;
        std::optional<std::string> category;
        for (const auto& variant : select.variants) {
            if (variant.is_default)
                fallback = &variant;
            if (const auto* number = std::get_if<Number>(&selector)) {
                if (variant.key.is_number) {
                    if (variant.key.number == number->value)
                        return variant.value;
                } else {
                    if (!category)
                        category = m_bundle.plural_category(*number);
                    if (*category == variant.key.name)
                        return variant.value;
                }
            } else if (const auto* text = std::get_if<std::string>(&selector)) {
                if (!variant.key.is_number && variant.key.name == *text)
                    return variant.value;
            }
        }
        if (std::holds_alternative<ErrorValue>(selector))
            m_errors.push_back("the selector could not be resolved; the default variant is used");
        return fallback->value;
    }

    void write_reference(const Expression& expression, std::string& out)
    {
        bool term = expression.kind == ExpressionKind::TermReference;
        const auto& map = term ? m_bundle.m_terms : m_bundle.m_messages;
        std::string shown = zub::format("{}{}{}{}", term ? "-" : "", expression.name,
            expression.attribute.empty() ? "" : ".", expression.attribute);
        auto it = map.find(expression.name);
        if (it == map.end()) {
            m_errors.push_back(zub::format("unknown {} {}", term ? "term" : "message", shown));
            out += "{" + shown + "}";
            return;
        }
        const Entry& entry = *it->second;
        const Pattern* pattern = nullptr;
        if (expression.attribute.empty()) {
            if (entry.value)
                pattern = &*entry.value;
        } else {
            for (const auto& attribute : entry.attributes)
                if (attribute.id == expression.attribute)
                    pattern = &attribute.value;
        }
        if (!pattern) {
            m_errors.push_back(zub::format(
                "{} has no {}", shown, expression.attribute.empty() ? "value" : "such attribute"));
            out += "{" + shown + "}";
            return;
        }
        if (!term) {
            write_pattern(*pattern, out);
            return;
        }
        // A term sees only the arguments its reference passes.
        Arguments local;
        for (const auto& argument : expression.named)
            local.emplace_back(argument.name, resolve(*argument.value));
        const Arguments* saved = m_arguments;
        m_arguments = &local;
        write_pattern(*pattern, out);
        m_arguments = saved;
    }

    const Bundle& m_bundle;
    const Arguments* m_arguments;
    std::vector<std::string>& m_errors;
    std::vector<const Pattern*> m_travelled;
    size_t m_placeables { 0 };
};

std::string Bundle::format_pattern(
    const Pattern& pattern, const Arguments* arguments, std::vector<std::string>& errors) const
{
    std::string out;
    Resolver resolver(*this, arguments, errors);
    resolver.write_pattern(pattern, out);
    return out;
}

}
