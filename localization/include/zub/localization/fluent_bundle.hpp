#pragma once

// Fluent values and bundles: a bundle holds the parsed messages of one language, the functions
// messages may call, and the hooks that turn numbers and dates into the language's text.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <zub/localization/fluent_syntax.hpp>

namespace zub::localization::fluent {

struct NumberOptions {
    enum class Style : uint8_t { Decimal, Currency, Percent };
    Style style { Style::Decimal };
    std::string currency;
    std::string currency_display;
    bool use_grouping { true };
    std::optional<unsigned> minimum_integer_digits;
    std::optional<unsigned> minimum_fraction_digits;
    std::optional<unsigned> maximum_fraction_digits;
    std::optional<unsigned> minimum_significant_digits;
    std::optional<unsigned> maximum_significant_digits;
    bool ordinal { false };

    bool operator==(const NumberOptions&) const = default;
};

struct Number {
    double value { 0 };
    NumberOptions options;
    bool operator==(const Number&) const = default;
};

enum class DateTimeStyle : uint8_t { Long = 0, Medium = 1, Short = 2 };

struct CivilDate {
    int32_t year { 1970 };
    uint8_t month { 1 };
    uint8_t day { 1 };
    bool operator==(const CivilDate&) const = default;
};

struct CivilTime {
    uint8_t hour { 0 };
    uint8_t minute { 0 };
    uint8_t second { 0 };
    bool operator==(const CivilTime&) const = default;
};

// The value that DATETIME makes: a calendar date and/or a wall-clock time, and how each is shown
// (an absent style hides that half).
struct FluentDateTime {
    std::optional<CivilDate> date;
    std::optional<CivilTime> time;
    std::optional<DateTimeStyle> date_style;
    std::optional<DateTimeStyle> time_style;
    bool operator==(const FluentDateTime&) const = default;
};

// A value that could not be resolved; `text` is how it shows in a message.
struct ErrorValue {
    std::string text { "{???}" };
    bool operator==(const ErrorValue&) const = default;
};

using Value = std::variant<ErrorValue, std::string, Number, FluentDateTime>;

using NamedValues = std::vector<std::pair<std::string, Value>>;
using Arguments = NamedValues;

// A function that messages call, such as NUMBER: positional and named arguments in, a value out.
using Function = std::function<Value(const std::vector<Value>& positional, const NamedValues& named)>;

// Merges NUMBER's named options into `options`; unknown names and ill-typed values are ignored.
void merge_number_options(NumberOptions& options, const NamedValues& named);

// Text of a number without locale data: the shortest decimal that reads back as the value,
// padded to the minimum fraction digits.
std::string default_number_text(const Number& number);

// The date-time's plain text: "2024-03-05 14:07", seconds only when they are not zero.
std::string plain_text(const FluentDateTime& value);

class FormatterMemory;

class Bundle {
public:
    using NumberHook = std::function<std::optional<std::string>(const Number&, const Bundle&)>;
    using DateTimeHook = std::function<std::optional<std::string>(const FluentDateTime&, const Bundle&)>;

    // `language` is the bundle's language identifier as text ("fr", "zh-CN").
    explicit Bundle(std::string language);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& language() const { return m_language; }

    void set_use_isolating(bool on) { m_use_isolating = on; }
    void set_number_hook(NumberHook hook) { m_number_hook = std::move(hook); }
    void set_datetime_hook(DateTimeHook hook) { m_datetime_hook = std::move(hook); }

    // False when a function of that name is already registered (the first stays).
    bool add_function(std::string name, Function function);

    // Adds the entries of a parsed resource; an entry whose identifier is already defined is
    // ignored and reported in the returned list.
    std::vector<std::string> add_resource(Resource resource);

    const Entry* message(std::string_view id) const;
    bool has_message(std::string_view id) const { return message(id) != nullptr; }

    // Formats a pattern of this bundle. Never fails: problems are appended to `errors` and the
    // text shows the unresolved reference in braces.
    std::string format_pattern(
        const Pattern& pattern, const Arguments* arguments, std::vector<std::string>& errors) const;

    // The plural category ("zero", "one", "two", "few", "many", "other") of a number in this
    // bundle's language, cardinal or ordinal as its options say.
    std::string plural_category(const Number& number) const;

    // Per-bundle formatter storage of the number and date hooks.
    FormatterMemory& formatters() const { return *m_formatters; }

private:
    friend class Resolver;

    std::string m_language;
    bool m_use_isolating { true };
    NumberHook m_number_hook;
    DateTimeHook m_datetime_hook;
    std::unordered_map<std::string, Function> m_functions;
    std::vector<Resource> m_resources;
    std::unordered_map<std::string, const Entry*> m_messages;
    std::unordered_map<std::string, const Entry*> m_terms;
    std::unique_ptr<FormatterMemory> m_formatters;
};

// U+2068 and U+2069, the marks around an isolated placeable.
inline constexpr std::string_view first_strong_isolate = "\xE2\x81\xA8";
inline constexpr std::string_view pop_directional_isolate = "\xE2\x81\xA9";

}
