#include <zub/localization/formatting.hpp>
#include <zub/localization/localizer.hpp>

// The formatting entries for code: each reads the current locale, so that an effect that formats
// a number or a date depends on the locale and runs again when it changes.
namespace zub::localization {

std::string format_number(double value, unsigned fraction_digits)
{
    return format_number_in(current_locale(), value, fraction_digits);
}

std::string format_percent(double value, unsigned fraction_digits)
{
    return format_percent_in(current_locale(), value, fraction_digits);
}

std::string format_datetime(DateTimeFields fields, double timestamp)
{
    return format_datetime_in(current_locale(), fields, timestamp);
}

}
