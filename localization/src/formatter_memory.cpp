#include "formatter_memory.hpp"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace zub::localization {

std::optional<icu::Locale> parse_locale(std::string_view tag)
{
    if (tag.empty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale
        = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
    if (U_FAILURE(status) || locale.isBogus() || std::string_view(locale.getLanguage()).empty())
        return std::nullopt;
    return locale;
}

std::optional<std::string> parse_locale_text(std::string_view tag)
{
    if (!parse_locale(tag))
        return std::nullopt;
    return std::string(tag);
}

DecimalFormatter::DecimalFormatter(const icu::Locale& locale, bool grouping)
    : m_base(icu::number::NumberFormatter::withLocale(locale)
                 .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
                 .roundingMode(UNUM_ROUND_HALFEVEN))
{
}

std::optional<std::string> DecimalFormatter::format(
    const std::string& decimal, unsigned fraction_digits, unsigned min_integer)
{
    auto key = std::make_pair(fraction_digits, min_integer);
    auto it = m_variants.find(key);
    if (it == m_variants.end()) {
        auto derived
            = m_base.precision(icu::number::Precision::fixedFraction(static_cast<int32_t>(fraction_digits)))
                  .integerWidth(icu::number::IntegerWidth::zeroFillTo(static_cast<int32_t>(min_integer)));
        it = m_variants.emplace(key, std::move(derived)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = it->second.formatDecimal(
        icu::StringPiece(decimal.data(), static_cast<int32_t>(decimal.size())), status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::unique_ptr<DateFormatter> DateFormatter::create(const icu::Locale& locale, const char* skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return nullptr;
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status) || pattern.isEmpty())
        return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    return adopt(std::move(format), locale);
}

std::unique_ptr<DateFormatter> DateFormatter::create_styled(
    const icu::Locale& locale, icu::DateFormat::EStyle date, icu::DateFormat::EStyle time)
{
    std::unique_ptr<icu::DateFormat> format;
    if (time == icu::DateFormat::kNone)
        format.reset(icu::DateFormat::createDateInstance(date, locale));
    else if (date == icu::DateFormat::kNone)
        format.reset(icu::DateFormat::createTimeInstance(time, locale));
    else
        format.reset(icu::DateFormat::createDateTimeInstance(date, time, locale));
    if (!format)
        return nullptr;
    return adopt(std::move(format), locale);
}

std::unique_ptr<DateFormatter> DateFormatter::adopt(
    std::unique_ptr<icu::DateFormat> format, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // Timestamps are shown in UTC on the proleptic Gregorian calendar, whatever the locale's
    // own calendar is.
    auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), locale, status);
    if (U_FAILURE(status))
        return nullptr;
    calendar->setGregorianChange(U_DATE_MIN, status);
    if (U_FAILURE(status))
        return nullptr;
    format->adoptCalendar(calendar.release());
    auto formatter = std::unique_ptr<DateFormatter>(new DateFormatter());
    formatter->m_format = std::move(format);
    return formatter;
}

std::optional<std::string> DateFormatter::format(int64_t seconds_since_epoch)
{
    icu::UnicodeString text;
    icu::FieldPosition position;
    UErrorCode status = U_ZERO_ERROR;
    m_format->format(static_cast<UDate>(seconds_since_epoch) * 1000.0, text, position, status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

}

namespace zub::localization::fluent {

const std::optional<icu::Locale>& FormatterMemory::bundle_locale(const std::string& language)
{
    if (!locale_parsed) {
        locale_parsed = true;
        locale = parse_locale(language);
    }
    return locale;
}

}
