#include <gtest/gtest.h>

#include <cmath>

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>

#include <zub/localization/decimal.hpp>
#include <zub/localization/fluent_bundle.hpp>
#include <zub/localization/formatting.hpp>
#include <zub/localization/localizer.hpp>

namespace l10n = zub::localization;

namespace {

const std::string nnbsp = "\xE2\x80\xAF";
const std::string nbsp = "\xC2\xA0";

struct FormatNumberCase {
    const char* name;
    const char* locale;
    double value;
    unsigned digits;
    std::string expected;
};

class FormatNumber : public ::testing::TestWithParam<FormatNumberCase> { };

TEST_P(FormatNumber, RoundsHalfEvenAndUsesTheLocale)
{
    const auto& c = GetParam();
    EXPECT_EQ(l10n::format_number_in(c.locale, c.value, c.digits), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Localization, FormatNumber,
    ::testing::Values(FormatNumberCase { "english_grouping", "en", 1234.5, 2, "1,234.50" },
        FormatNumberCase { "french_grouping", "fr", 1234.5, 2, "1" + nnbsp + "234,50" },
        FormatNumberCase { "german_separators", "de", 1234.5, 2, "1.234,50" },
        FormatNumberCase { "tie_to_even_down", "en", 2.5, 0, "2" },
        FormatNumberCase { "tie_to_even_up", "en", 3.5, 0, "4" },
        FormatNumberCase { "shortest_decimal_tie", "en", 1.005, 2, "1.00" },
        FormatNumberCase { "eighth_at_two", "en", 0.125, 2, "0.12" },
        FormatNumberCase { "not_a_tie_above", "en", 0.135, 2, "0.14" },
        FormatNumberCase { "carry_into_new_digit", "en", 999.996, 2, "1,000.00" },
        FormatNumberCase { "twenty_digit_cap", "en", 0.1, 25, "0.10000000000000000000" },
        FormatNumberCase { "negative", "en", -1234.5678, 1, "-1,234.6" },
        FormatNumberCase { "infinity", "en", INFINITY, 2, "inf" },
        FormatNumberCase { "negative_infinity", "en", -INFINITY, 2, "-inf" },
        FormatNumberCase { "nan", "en", NAN, 2, "NaN" },
        FormatNumberCase { "unparsable_locale_plain", "en_US.UTF-8", 1234.5, 1, "1234.5" },
        FormatNumberCase { "unparsable_locale_exact_digits", "C", 2.5, 3, "2.500" },
        FormatNumberCase { "arabic_digits", "ar", 12.5, 1, "\xD9\xA1\xD9\xA2\xD9\xAB\xD9\xA5" }),
    [](const auto& info) { return std::string(info.param.name); });

struct PercentCase {
    const char* name;
    const char* locale;
    double value;
    unsigned digits;
    std::string expected;
};

class FormatPercent : public ::testing::TestWithParam<PercentCase> { };

TEST_P(FormatPercent, PlacesThePercentSignPerLocale)
{
    const auto& c = GetParam();
    EXPECT_EQ(l10n::format_percent_in(c.locale, c.value, c.digits), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Localization, FormatPercent,
    ::testing::Values(PercentCase { "english", "en", 0.42, 0, "42%" },
        PercentCase { "french", "fr", 0.42, 0, "42" + nnbsp + "%" },
        PercentCase { "turkish_prefix", "tr", 0.42, 0, "%42" },
        PercentCase { "german", "de", 0.42, 0, "42" + nbsp + "%" },
        PercentCase { "swiss_french", "fr-CH", 0.42, 0, "42%" },
        PercentCase { "swiss_german", "de-CH", 0.42, 0, "42%" },
        PercentCase { "basque_prefix", "eu", 0.42, 0, "%" + nbsp + "42" },
        PercentCase { "arabic_indic_digits", "ar", 0.42, 0, "\xD9\xA4\xD9\xA2\xD9\xAA" },
        PercentCase { "fraction_digits", "en", 0.12345, 1, "12.3%" },
        PercentCase { "nan_no_sign", "en", NAN, 0, "NaN" },
        PercentCase { "infinite_no_sign", "en", INFINITY, 0, "inf" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PercentAffixes, FollowTheLanguageAndRegion)
{
    struct Case {
        const char* tag;
        const char* number;
        l10n::PercentAffixes expected;
    } cases[] = {
        { "fr_CA", "42", { "", nnbsp + "%" } },
        { "FR", "42", { "", "%" } },
        { "de-LI", "42", { "", "%" } },
        { "de-AT", "42", { "", nbsp + "%" } },
        { "sv", "42", { "", nbsp + "%" } },
        { "tur", "42", { "", "%" } },
        { "en", "\xD9\xA4\xD9\xA2", { "", "\xD9\xAA" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(l10n::percent_affixes(c.tag, c.number), c.expected) << c.tag;
}

struct DateCase {
    const char* name;
    const char* locale;
    l10n::DateTimeFields fields;
    double timestamp;
    std::string expected;
};

class FormatDateTime : public ::testing::TestWithParam<DateCase> { };

TEST_P(FormatDateTime, ShowsTheFieldsInUtc)
{
    const auto& c = GetParam();
    EXPECT_EQ(l10n::format_datetime_in(c.locale, c.fields, c.timestamp), c.expected);
}

using F = l10n::DateTimeFields;

INSTANTIATE_TEST_SUITE_P(Localization, FormatDateTime,
    ::testing::Values(DateCase { "full_date_epoch", "en", F::FullDate, 0, "Jan 1, 1970" },
        DateCase { "full_date_french", "fr", F::FullDate, 0, "1 janv. 1970" },
        DateCase { "seconds_floor", "fr", F::HourMinuteSecond, 3723.9, "01:02:03" },
        DateCase { "negative_half_floors", "fr", F::HourMinute, -0.5, "23:59" },
        DateCase { "negative_half_date", "en", F::FullDate, -0.5, "Dec 31, 1969" },
        DateCase { "year_month", "en", F::YearMonth, 86400 * 40, "Feb 1970" },
        DateCase { "month_date", "de", F::MonthDate, 86400, "2. Jan." },
        DateCase { "gregorian_before_1582", "en", F::FullDate, -12219292800.0 - 86400, "Oct 14, 1582" },
        DateCase { "infinite", "en", F::Year, INFINITY, "inf" },
        DateCase { "negative_infinite", "en", F::Year, -INFINITY, "-inf" },
        DateCase { "nan", "en", F::Year, NAN, "NaN" },
        DateCase { "plain_year_month", "C", F::YearMonth, 86400, "1970-01" },
        DateCase { "plain_month_date", "C", F::MonthDate, 86400, "01-02" },
        DateCase { "plain_time", "C", F::HourMinuteSecond, 86400, "00:00:00" },
        DateCase { "plain_year_before_epoch", "C", F::Year, -1, "1969" },
        DateCase { "beyond_calendar_range", "en", F::FullDate, 1e300, "292277026596-12-04" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CivilTime, SplitsAroundTheEpoch)
{
    auto c = l10n::civil_from_seconds(-1);
    EXPECT_EQ(c.year, 1969);
    EXPECT_EQ(c.month, 12u);
    EXPECT_EQ(c.day, 31u);
    EXPECT_EQ(c.hour, 23u);
    auto leap = l10n::civil_from_seconds(951782400); // 2000-02-29
    EXPECT_EQ(leap.month, 2u);
    EXPECT_EQ(leap.day, 29u);
}

TEST(Decimal, RoundsOnDecimalDigits)
{
    struct Case {
        const char* input;
        int fraction;
        const char* expected;
    } cases[] = { { "0.5", 0, "0" }, { "1.5", 0, "2" }, { "0.0051", 2, "0.01" }, { "1250", -2, "1200" },
        { "1350", -2, "1400" }, { "-2.5", 0, "-2" }, { "9.95", 1, "10.0" } };
    for (const auto& c : cases) {
        auto d = l10n::Decimal::parse(c.input);
        ASSERT_TRUE(d) << c.input;
        d->round_to_fraction(c.fraction);
        EXPECT_EQ(d->to_string(), c.expected) << c.input;
    }
}

}

// ICU's own date formats of each length, made here with ICU's DateFormat for the same instant in
// UTC on the proleptic Gregorian calendar, are what the full date and DATETIME show.
std::string icu_text(
    const char* tag, icu::DateFormat::EStyle date, icu::DateFormat::EStyle time, int64_t seconds)
{
    UErrorCode parsed = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, parsed);
    std::unique_ptr<icu::DateFormat> format(time == icu::DateFormat::kNone
            ? icu::DateFormat::createDateInstance(date, locale)
            : date == icu::DateFormat::kNone ? icu::DateFormat::createTimeInstance(time, locale)
                                             : icu::DateFormat::createDateTimeInstance(date, time, locale));
    EXPECT_TRUE(format) << tag;
    if (!format)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), locale, status);
    calendar->setGregorianChange(U_DATE_MIN, status);
    format->adoptCalendar(calendar.release());
    icu::UnicodeString text;
    format->format(static_cast<UDate>(seconds) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

TEST(DateLengths, MatchIcusOwnFormatsPerLocale)
{
    const char* const locales[] = { "en-US", "de-DE", "fr-FR", "ar-EG", "ja-JP" };
    // 1970-01-01 00:00:00 and 2024-03-05 14:07:09.
    const int64_t instants[] = { 0, 1709647629 };
    struct Style {
        l10n::fluent::DateTimeStyle fluent;
        icu::DateFormat::EStyle icu;
    } const styles[] = { { l10n::fluent::DateTimeStyle::Long, icu::DateFormat::kLong },
        { l10n::fluent::DateTimeStyle::Medium, icu::DateFormat::kMedium },
        { l10n::fluent::DateTimeStyle::Short, icu::DateFormat::kShort } };
    for (const char* tag : locales) {
        l10n::fluent::Bundle bundle(tag);
        for (int64_t t : instants) {
            EXPECT_EQ(l10n::format_datetime_in(tag, F::FullDate, static_cast<double>(t)),
                icu_text(tag, icu::DateFormat::kMedium, icu::DateFormat::kNone, t))
                << tag << " " << t;
            l10n::CivilDateTime c = l10n::civil_from_seconds(t);
            l10n::fluent::CivilDate date { static_cast<int32_t>(c.year), static_cast<uint8_t>(c.month),
                static_cast<uint8_t>(c.day) };
            l10n::fluent::CivilTime time { static_cast<uint8_t>(c.hour), static_cast<uint8_t>(c.minute),
                static_cast<uint8_t>(c.second) };
            for (const Style& s : styles) {
                l10n::fluent::FluentDateTime date_only { date, std::nullopt, s.fluent, std::nullopt };
                EXPECT_EQ(l10n::format_fluent_datetime(date_only, bundle),
                    icu_text(tag, s.icu, icu::DateFormat::kNone, t))
                    << tag << " " << t << " date style " << int(s.fluent);
                // The time to the minute (Short) or to the second, beside the date of its length.
                for (const Style& ts : styles) {
                    l10n::fluent::FluentDateTime both { date, time, s.fluent, ts.fluent };
                    icu::DateFormat::EStyle time_length = ts.icu == icu::DateFormat::kShort
                        ? icu::DateFormat::kShort
                        : icu::DateFormat::kMedium;
                    EXPECT_EQ(
                        l10n::format_fluent_datetime(both, bundle), icu_text(tag, s.icu, time_length, t))
                        << tag << " " << t << " styles " << int(s.fluent) << "/" << int(ts.fluent);
                }
            }
        }
    }
    // The faults this guards against, with ICU's own texts: the medium date of de-DE has two-digit
    // day and month, the English short date a two-digit year.
    EXPECT_EQ(icu_text("de-DE", icu::DateFormat::kMedium, icu::DateFormat::kNone, 1709647629), "05.03.2024");
    EXPECT_EQ(icu_text("en-US", icu::DateFormat::kShort, icu::DateFormat::kNone, 1709647629), "3/5/24");
}

// ICU's own number and percent formats of the locale, made with ICU's NumberFormat with the same
// fraction digits, are what the number formatters show. The percent sign is placed by our own
// affix rules, which differ from ICU 72's data in two of the locales: French puts a narrow no-break
// space (U+202F) before the sign where ICU 72 has a no-break space (U+00A0), and Arabic writes the
// Arabic percent sign alone where ICU 72 follows it with an Arabic letter mark (U+061C).
std::string icu_number_text(const char* tag, bool percent, int min_fraction, int max_fraction, double value)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    std::unique_ptr<icu::NumberFormat> format(percent
            ? icu::NumberFormat::createPercentInstance(locale, status)
            : icu::NumberFormat::createInstance(locale, status));
    EXPECT_TRUE(U_SUCCESS(status) && format) << tag;
    if (!format)
        return {};
    format->setMinimumFractionDigits(min_fraction);
    format->setMaximumFractionDigits(max_fraction);
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct PercentDifference {
    const char* tag;
    std::string icu;
    std::string ours;
};
const PercentDifference percent_differences[] = {
    { "fr-FR", "\xC2\xA0%", "\xE2\x80\xAF%" },
    { "ar-EG", "\xD9\xAA\xD8\x9C", "\xD9\xAA" },
};

// ICU's percent text with the named difference of the locale applied (at most one sign).
std::string icu_percent_text(const char* tag, int min_fraction, int max_fraction, double value)
{
    std::string text = icu_number_text(tag, true, min_fraction, max_fraction, value);
    for (const PercentDifference& d : percent_differences) {
        if (std::string_view(tag) != d.tag)
            continue;
        size_t at = text.find(d.icu);
        EXPECT_NE(at, std::string::npos) << tag << ": ICU no longer writes " << d.icu << " in " << text;
        if (at != std::string::npos)
            text.replace(at, d.icu.size(), d.ours);
    }
    return text;
}

TEST(NumberFormats, MatchIcusOwnFormatsPerLocale)
{
    const char* const locales[] = { "en-US", "de-DE", "fr-FR", "ar-EG", "ja-JP" };
    const double values[] = { 0, 1, -1, 0.5, 2.5, 1234.5, -1234567.891, 0.125, 1e9, 0.00042 };
    for (const char* tag : locales) {
        l10n::fluent::Bundle bundle(tag);
        for (double v : values) {
            for (int digits : { 0, 2 }) {
                EXPECT_EQ(l10n::format_number_in(tag, v, static_cast<unsigned>(digits)),
                    icu_number_text(tag, false, digits, digits, v))
                    << tag << " " << v << " digits " << digits;
                EXPECT_EQ(l10n::format_percent_in(tag, v, static_cast<unsigned>(digits)),
                    icu_percent_text(tag, digits, digits, v))
                    << tag << " percent " << v << " digits " << digits;
            }
            // NUMBER() with its default options: at most three fraction digits, none for a percent.
            l10n::fluent::Number number { v, {} };
            EXPECT_EQ(l10n::format_fluent_number(number, bundle), icu_number_text(tag, false, 0, 3, v))
                << tag << " NUMBER " << v;
            number.options.style = l10n::fluent::NumberOptions::Style::Percent;
            EXPECT_EQ(l10n::format_fluent_number(number, bundle), icu_percent_text(tag, 0, 0, v))
                << tag << " NUMBER percent " << v;
        }
    }
}
