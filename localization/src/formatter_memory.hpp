#pragma once

// Formatters that a bundle keeps once created: a decimal formatter per grouping flag, a date-time
// formatter per (date style, time style) pair, and the plural rules of its language.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/smpdtfmt.h>

namespace zub::localization {

// A decimal formatter for one locale and grouping setting, with its variants per number of
// fraction digits and minimum integer digits derived once.
class DecimalFormatter {
public:
    DecimalFormatter(const icu::Locale& locale, bool grouping);
    // Formats a plain decimal text ("-1234.50") showing exactly its fraction digits and at least
    // `min_integer` integer digits. Nothing when the formatter fails.
    std::optional<std::string> format(
        const std::string& decimal, unsigned fraction_digits, unsigned min_integer);

private:
    icu::number::LocalizedNumberFormatter m_base;
    std::map<std::pair<unsigned, unsigned>, icu::number::LocalizedNumberFormatter> m_variants;
};

// A date-time formatter in UTC on the proleptic Gregorian calendar.
class DateFormatter {
public:
    // Nothing when ICU cannot make a pattern for the skeleton.
    static std::unique_ptr<DateFormatter> create(const icu::Locale& locale, const char* skeleton);
    // The locale's own date and time formats of the given lengths (ICU's DateFormat styles;
    // kNone leaves that part out). Nothing when ICU has no such format for the locale.
    static std::unique_ptr<DateFormatter> create_styled(
        const icu::Locale& locale, icu::DateFormat::EStyle date, icu::DateFormat::EStyle time);
    std::optional<std::string> format(int64_t seconds_since_epoch);

private:
    // Shows UTC on the proleptic Gregorian calendar; nothing when the calendar cannot be made.
    static std::unique_ptr<DateFormatter> adopt(
        std::unique_ptr<icu::DateFormat> format, const icu::Locale& locale);

    std::unique_ptr<icu::DateFormat> m_format;
};

// Parses a BCP 47 tag as a locale; nothing when it is not a well-formed language tag with a
// language subtag (an empty text, "C", "en_US.UTF-8").
std::optional<icu::Locale> parse_locale(std::string_view tag);

// The tag itself when it parses as a locale.
std::optional<std::string> parse_locale_text(std::string_view tag);

}

namespace zub::localization::fluent {

class FormatterMemory {
public:
    std::optional<icu::Locale> locale; // the bundle's language as an ICU locale, once parsed
    bool locale_parsed { false };
    // grouping flag → formatter or none
    std::map<bool, std::unique_ptr<DecimalFormatter>> decimal;
    // (date style, time style) as bytes (255 = absent) → formatter or none
    std::map<std::pair<uint8_t, uint8_t>, std::unique_ptr<DateFormatter>> dates;
    std::unique_ptr<icu::PluralRules> cardinal;
    std::unique_ptr<icu::PluralRules> ordinal;
    // fraction digits → formatter whose result plural selection reads (operands v, f, t)
    std::map<unsigned, icu::number::LocalizedNumberFormatter> plural_numbers;
    bool cardinal_tried { false };
    bool ordinal_tried { false };

    const std::optional<icu::Locale>& bundle_locale(const std::string& language);
};

}
