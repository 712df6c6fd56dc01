#include <zub/spec/datetime.hpp>
#include <zub/testing/support.hpp>

#include <ctime>
#include <gtest/gtest.h>

using namespace zub::spec;
using zub::testing::ScopedEnv;

namespace {

TEST(CalendarDateParse, Cases)
{
    struct Case {
        const char* text;
        std::optional<CalendarDate> expected;
    } cases[] = {
        { "2024-02-29", CalendarDate { 2024, 2, 29 } },
        { "2023-02-29", std::nullopt },
        { "1900-02-29", std::nullopt },
        { "2000-02-29", CalendarDate { 2000, 2, 29 } },
        { "2024-2-9", std::nullopt },
        { "2024-02-09 ", std::nullopt },
        { "+2024-02-09", std::nullopt },
        { "0000-01-01", CalendarDate { 0, 1, 1 } },
        { "2024-13-01", std::nullopt },
        { "2024-00-10", std::nullopt },
        { "2024-04-31", std::nullopt },
        { "2024-04-30", CalendarDate { 2024, 4, 30 } },
        { "2024-12-00", std::nullopt },
        { "2024/12/01", std::nullopt },
        { "20a4-12-01", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalendarDate::parse(c.text), c.expected) << c.text;
}

TEST(CalendarDateText, PaddedWithSign)
{
    struct Case {
        CalendarDate date;
        const char* text;
    } cases[] = {
        { { 2024, 3, 5 }, "2024-03-05" },
        { { 7, 12, 31 }, "0007-12-31" },
        { { -5, 1, 1 }, "-005-01-01" },
        { { 12345, 6, 7 }, "12345-06-07" },
        { { 0, 1, 1 }, "0000-01-01" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.date.text(), c.text);
    EXPECT_EQ(CalendarDate::make(2023, 2, 28), (CalendarDate { 2023, 2, 28 }));
    EXPECT_EQ(CalendarDate::make(2023, 2, 29), std::nullopt);
}

TEST(TimeOfDayParse, Cases)
{
    struct Case {
        const char* text;
        std::optional<TimeOfDay> expected;
        const char* written; // text form of the parsed value
    } cases[] = {
        { "09:05", TimeOfDay { 9, 5, 0 }, "09:05" },
        { "09:05:07", TimeOfDay { 9, 5, 7 }, "09:05:07" },
        { "09:05:00", TimeOfDay { 9, 5, 0 }, "09:05" },
        { "23:59:59", TimeOfDay { 23, 59, 59 }, "23:59:59" },
        { "9:05", std::nullopt, "" },
        { "24:00", std::nullopt, "" },
        { "12:60", std::nullopt, "" },
        { "12:00:60", std::nullopt, "" },
        { "12:00:00:00", std::nullopt, "" },
        { "12", std::nullopt, "" },
        { "1a:00", std::nullopt, "" },
        { "12:00:", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        auto parsed = TimeOfDay::parse(c.text);
        EXPECT_EQ(parsed, c.expected) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->text(), c.written);
        }
    }
}

TEST(TimeOfDayFromSeconds, NonNegativeRemainder)
{
    struct Case {
        int64_t seconds;
        TimeOfDay expected;
    } cases[] = {
        { 0, { 0, 0, 0 } },
        { 86400, { 0, 0, 0 } },
        { -1, { 23, 59, 59 } },
        { -86401, { 23, 59, 59 } },
        { 3661, { 1, 1, 1 } },
        { INT64_MIN, TimeOfDay::from_seconds(INT64_MIN % 86400 + 86400) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeOfDay::from_seconds(c.seconds), c.expected) << c.seconds;
}

TEST(UtcDateTime, ProlepticGregorian)
{
    struct Case {
        int64_t seconds;
        LocalDateTime expected;
    } cases[] = {
        { 0, { 1970, 1, 1, 0, 0, 0 } },
        { -1, { 1969, 12, 31, 23, 59, 59 } },
        { 951782400, { 2000, 2, 29, 0, 0, 0 } },
        { 1709251199, { 2024, 2, 29, 23, 59, 59 } },
        { -62135596800, { 1, 1, 1, 0, 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(utc_date_time(c.seconds), c.expected) << c.seconds;
}

TEST(LocalDateTime, FollowsTheTimeZone)
{
    ScopedEnv tz("TZ", "UTC");
    ::tzset();
    EXPECT_EQ(local_date_time(1709251199), (LocalDateTime { 2024, 2, 29, 23, 59, 59 }));
    {
        ScopedEnv tokyo("TZ", "JST-9");
        ::tzset();
        EXPECT_EQ(local_date_time(1709251199), (LocalDateTime { 2024, 3, 1, 8, 59, 59 }));
    }
    ::tzset();
    LocalDateTime now = local_now();
    EXPECT_GE(now.year, 2024);
    EXPECT_GT(unix_now_millis(), 1700000000000);
    EXPECT_EQ(unix_now_seconds(), unix_now_millis() / 1000);
}

TEST(StepperFormat, Decimals)
{
    struct Case {
        uint16_t decimals;
        double value;
        const char* text;
    } cases[] = {
        { 2, 2.5, "2.50" },
        { 0, 3.0, "3" },
        { 0, -7.0, "-7" },
        { 3, 0.1, "0.100" },
        { 1, 1e20, "100000000000000000000.0" },
        { 4, -0.25, "-0.2500" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepper_format(c.decimals, c.value), c.text) << c.value;
    EXPECT_EQ(stepper_format(65535, 1.0).size(), 2u + 65535u);
}

}
