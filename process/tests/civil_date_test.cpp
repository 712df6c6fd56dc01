#include <zub/process/civil_date.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace zub::process;

namespace {

TEST(CivilDate, KnownDaysBothWays)
{
    const struct {
        const char* name;
        int64_t days;
        CivilDate date;
    } cases[] = {
        { "epoch", 0, { 1970, 1, 1 } },
        { "day before the epoch", -1, { 1969, 12, 31 } },
        { "leap day of a year divisible by 400", 11016, { 2000, 2, 29 } },
        { "first of March after it", 11017, { 2000, 3, 1 } },
        { "end of a century that is not leap", -25508, { 1900, 3, 1 } },
        { "year zero's first of March", -719468, { 0, 3, 1 } },
        { "before year zero", -719529, { -1, 12, 31 } },
        { "far future", 2932896, { 9999, 12, 31 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(civil_from_days(c.days), c.date) << c.name;
        EXPECT_EQ(days_from_civil(c.date.year, c.date.month, c.date.day), c.days) << c.name;
    }
}

TEST(CivilDate, MonthLengths)
{
    const struct {
        const char* name;
        int64_t year;
        unsigned month;
        unsigned length;
    } cases[] = {
        { "January", 2023, 1, 31 },
        { "April", 2023, 4, 30 },
        { "February of a common year", 2023, 2, 28 },
        { "February of a leap year", 2024, 2, 29 },
        { "February of 1900", 1900, 2, 28 },
        { "February of 2000", 2000, 2, 29 },
        { "February of year zero", 0, 2, 29 },
        { "month 0", 2024, 0, 0 },
        { "month 13", 2024, 13, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(days_in_month(c.year, c.month), c.length) << c.name;
}

// Python's proleptic Gregorian calendar as the oracle, for every 37th day of years 1 to 9999.
TEST(CivilDate, AgreesWithPythonsCalendar)
{
    const int64_t first = days_from_civil(1, 1, 1), last = days_from_civil(9999, 12, 31);
    zub::testing::CommandResult python = zub::testing::run_command("python3 -c 'import datetime\n"
                                                                   "e = datetime.date(1970, 1, 1)\n"
                                                                   "for n in range("
        + std::to_string(first) + ", " + std::to_string(last + 1)
        + ", 37):\n"
          "    d = e + datetime.timedelta(days=n)\n"
          "    print(n, d.year, d.month, d.day)\n'");
    ASSERT_EQ(python.status, 0);
    std::istringstream lines(python.output);
    int64_t days = 0, year = 0;
    unsigned month = 0, day = 0;
    size_t rows = 0;
    while (lines >> days >> year >> month >> day) {
        ++rows;
        ASSERT_EQ(civil_from_days(days), (CivilDate { year, month, day })) << days;
        ASSERT_EQ(days_from_civil(year, month, day), days) << year << "-" << month << "-" << day;
    }
    EXPECT_EQ(rows, size_t((last - first) / 37 + 1));
}

}
