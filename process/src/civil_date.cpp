#include <zub/process/civil_date.hpp>

// After Howard Hinnant's algorithms: eras of 400 years (146097 days) counted from 0000-03-01, so
// that the leap day ends a year.
namespace zub::process {

namespace {
    constexpr int64_t DAYS_PER_ERA = 146097;
    constexpr int64_t EPOCH_FROM_0000_03_01 = 719468;

    int64_t floor_div(int64_t value, int64_t divisor)
    {
        return (value >= 0 ? value : value - (divisor - 1)) / divisor;
    }
}

bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(int64_t year, unsigned month)
{
    static constexpr unsigned LENGTHS[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && is_leap_year(year))
        return 29;
    return LENGTHS[month - 1];
}

int64_t days_from_civil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const int64_t era = floor_div(year, 400);
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year
        = (153 * (month > 2 ? int64_t(month) - 3 : int64_t(month) + 9) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * DAYS_PER_ERA + day_of_era - EPOCH_FROM_0000_03_01;
}

CivilDate civil_from_days(int64_t days)
{
    const int64_t z = days + EPOCH_FROM_0000_03_01;
    const int64_t era = floor_div(z, DAYS_PER_ERA);
    const int64_t day_of_era = z - era * DAYS_PER_ERA;
    const int64_t year_of_era
        = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t shifted_month = (5 * day_of_year + 2) / 153; // 0 is March
    CivilDate date;
    date.day = unsigned(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    date.month = unsigned(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    date.year = year_of_era + era * 400 + (date.month <= 2);
    return date;
}

}
