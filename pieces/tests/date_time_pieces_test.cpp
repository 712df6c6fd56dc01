#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <zub/pieces/control_callbacks.hpp>
#include <zub/pieces/date_time.hpp>
#include <zub/process/civil_date.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

// The date and time pickers over the headless tree: what each creates and shows, and what the
// user's picks write.
namespace zub::pieces::testing::date_time_pieces {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Signal;

    class DateTimePieces : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* date = props.get<zub::spec::DateProps>())
                    dates.push_back(*date);
                if (const auto* time = props.get<zub::spec::TimeProps>())
                    times.push_back(*time);
            };
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* date = props.get<CalendarDate>())
                    shown_dates.push_back(*date);
                if (const auto* time = props.get<TimeOfDay>())
                    shown_times.push_back(*time);
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        template <class P> NodeId build(P piece) { return build_piece(boxed(std::move(piece)), root()); }
        std::vector<zub::spec::DateProps> dates;
        std::vector<zub::spec::TimeProps> times;
        std::vector<CalendarDate> shown_dates;
        std::vector<TimeOfDay> shown_times;
    };

    TEST(DateTexts, OnlyTheExactFormOfARealDateIsADate)
    {
        struct Case {
            const char* text;
            std::optional<CalendarDate> date;
        };
        const Case cases[] = {
            { "2024-02-29", CalendarDate { 2024, 2, 29 } },
            { "2023-02-29", std::nullopt },
            { "2024-2-3", std::nullopt },
            { " 2024-02-03", std::nullopt },
            { "2024-02-03T00:00", std::nullopt },
            { "2024-02-30", std::nullopt },
            { "2024-13-01", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(CalendarDate::parse(c.text), c.date) << c.text;
    }

    TEST(DateNumbers, DayCountsGiveProlepticDatesWithoutOverflow)
    {
        EXPECT_EQ(civil_from_days(0), (CalendarDate { 1970, 1, 1 }));
        EXPECT_EQ(civil_from_days(-1), (CalendarDate { 1969, 12, 31 }));
        EXPECT_EQ(civil_from_days(19782), (CalendarDate { 2024, 2, 29 }));
        const CalendarDate first { std::numeric_limits<int32_t>::min(), 1, 1 };
        const CalendarDate last { std::numeric_limits<int32_t>::max(), 12, 31 };
        struct Extreme {
            int64_t days;
            CalendarDate date;
        };
        const Extreme extremes[] = {
            { std::numeric_limits<int64_t>::max(), last },
            { std::numeric_limits<int64_t>::max() - 1, last },
            { std::numeric_limits<int64_t>::min(), first },
            { std::numeric_limits<int64_t>::min() + 1, first },
        };
        for (const Extreme& e : extremes)
            EXPECT_EQ(civil_from_days(e.days), e.date) << e.days << ": the nearest date a 32-bit year holds";
        EXPECT_EQ(civil_from_days(zub::process::days_from_civil(last.year, 12, 31)), last);
        EXPECT_EQ(civil_from_days(zub::process::days_from_civil(last.year, 12, 30)),
            (CalendarDate { last.year, 12, 30 }));
        EXPECT_EQ(civil_from_days(date_number(1e300)), civil_from_days(std::numeric_limits<int64_t>::max()));
    }

    TEST(TimeTexts, ClockTimesAndSecondCounts)
    {
        struct Text {
            const char* text;
            std::optional<TimeOfDay> time;
        };
        const Text texts[] = {
            { "07:05", TimeOfDay { 7, 5, 0 } },
            { "23:59:59", TimeOfDay { 23, 59, 59 } },
            { "7:05", std::nullopt },
            { "24:00", std::nullopt },
            { "12:60", std::nullopt },
            { "12:00:60", std::nullopt },
        };
        for (const Text& c : texts)
            EXPECT_EQ(TimeOfDay::parse(c.text), c.time) << c.text;
        struct Count {
            int64_t seconds;
            TimeOfDay time;
        };
        const Count counts[] = {
            { 3661, { 1, 1, 1 } },
            { 90061, { 1, 1, 1 } },
            { 90000, { 1, 0, 0 } },
            { -1, { 23, 59, 59 } },
            { -60, { 23, 59, 0 } },
            { std::numeric_limits<int64_t>::min(),
                TimeOfDay::from_seconds(std::numeric_limits<int64_t>::min()) },
        };
        for (const Count& c : counts)
            EXPECT_EQ(TimeOfDay::from_seconds(c.seconds), c.time) << c.seconds;
    }

    TEST_F(DateTimePieces, ADateOutsideTheBoundsIsWrittenBackHeldWithinThemAtTheBuild)
    {
        struct Case {
            const char* name;
            CalendarDate start;
            std::optional<CalendarDate> min, max;
            CalendarDate shown;
        };
        const Case cases[] = {
            { "before min", { 2023, 12, 31 }, CalendarDate { 2024, 1, 1 }, std::nullopt, { 2024, 1, 1 } },
            { "after max", { 2027, 1, 1 }, CalendarDate { 2026, 1, 1 }, CalendarDate { 2026, 12, 31 },
                { 2026, 12, 31 } },
            { "min after max", { 2024, 2, 15 }, CalendarDate { 2024, 3, 1 }, CalendarDate { 2024, 2, 1 },
                { 2024, 2, 1 } },
            { "inside", { 2026, 6, 1 }, CalendarDate { 2026, 1, 1 }, CalendarDate { 2026, 12, 31 },
                { 2026, 6, 1 } },
        };
        for (const Case& c : cases) {
            dates.clear();
            Signal<CalendarDate> value = Signal<CalendarDate>::create(c.start);
            DatePicker picker(value);
            if (c.min)
                std::move(picker).min(*c.min);
            if (c.max)
                std::move(picker).max(*c.max);
            build(std::move(picker).style(2));
            settle();
            EXPECT_EQ(value.get_untracked(), c.shown) << c.name;
            ASSERT_EQ(dates.size(), 1u) << c.name;
            EXPECT_EQ(dates[0].value, c.shown) << c.name;
            EXPECT_EQ(dates[0].style, 2) << c.name;
            EXPECT_TRUE(shown_dates.empty()) << c.name << ": the write-back is not sent again";
        }
    }

    TEST_F(DateTimePieces, ThePickedDateIsHeldWithinTheBoundsAndAProgramDateIsShownAsItIs)
    {
        Signal<CalendarDate> value = Signal<CalendarDate>::create(CalendarDate { 2026, 6, 1 });
        NodeId node
            = build(DatePicker(value).min(CalendarDate { 2026, 1, 1 }).max(CalendarDate { 2026, 12, 31 }));
        struct Case {
            const char* name;
            NativeEvent event;
            CalendarDate stored;
        };
        const Case cases[] = {
            { "the calendar's pick", NativeEvent::named("datepicker:value", "2026-03-04"), { 2026, 3, 4 } },
            { "a pick after max", NativeEvent::named("datepicker:value", "2027-03-04"), { 2026, 12, 31 } },
            { "typed", NativeEvent::text_changed("2026-02-01"), { 2026, 2, 1 } },
            { "typed, not a date", NativeEvent::text_changed("2026-02-30"), { 2026, 2, 1 } },
            { "a day number", NativeEvent::named("", "", 20454), { 2026, 1, 1 } },
            { "a day number before min", NativeEvent::named("", "", -1), { 2026, 1, 1 } },
        };
        for (const Case& c : cases) {
            post(node, c.event);
            EXPECT_EQ(value.get_untracked(), c.stored) << c.name;
        }
        settle();
        shown_dates.clear();
        value.set(CalendarDate { 2030, 5, 5 });
        settle();
        EXPECT_EQ(shown_dates, (std::vector<CalendarDate> { { 2030, 5, 5 } })) << "not held by the picker";
        value.set(CalendarDate { 2030, 5, 5 });
        settle();
        EXPECT_EQ(shown_dates.size(), 1u) << "an equal date sends nothing";
    }

    TEST_F(DateTimePieces, TheTimePickerTakesTimeTextsAndSecondCounts)
    {
        Signal<TimeOfDay> value = Signal<TimeOfDay>::create(TimeOfDay { 9, 30, 15 });
        NodeId node = build(TimePicker(value).seconds(true));
        ASSERT_EQ(times.size(), 1u);
        EXPECT_EQ(times[0].show_seconds, 1);
        EXPECT_EQ(times[0].hour, 9);
        EXPECT_EQ(times[0].minute, 30);
        EXPECT_EQ(times[0].second, 15);
        struct Case {
            const char* name;
            NativeEvent event;
            TimeOfDay stored;
        };
        const Case cases[] = {
            { "typed", NativeEvent::text_changed("07:05"), { 7, 5, 0 } },
            { "typed without the leading zero", NativeEvent::text_changed("7:06"), { 7, 5, 0 } },
            { "typed 24:00", NativeEvent::text_changed("24:00"), { 7, 5, 0 } },
            { "the spin buttons' value", NativeEvent::named("timepicker:value", "10:14:30"), { 10, 14, 30 } },
            { "seconds", NativeEvent::named("", "", 3661), { 1, 1, 1 } },
            { "past a day", NativeEvent::named("", "", 90000), { 1, 0, 0 } },
            { "a second before midnight", NativeEvent::named("", "", -1), { 23, 59, 59 } },
            { "a minute before", NativeEvent::named("", "", -60), { 23, 59, 0 } },
            { "a fraction", NativeEvent::named("", "", 61.9), { 0, 1, 1 } },
            { "NaN as 0", NativeEvent::named("", "", std::nan("")), { 0, 0, 0 } },
        };
        for (const Case& c : cases) {
            post(node, c.event);
            EXPECT_EQ(value.get_untracked(), c.stored) << c.name;
        }
        settle();
        shown_times.clear();
        value.set(TimeOfDay { 18, 0, 0 });
        settle();
        EXPECT_EQ(shown_times, (std::vector<TimeOfDay> { { 18, 0, 0 } }));
    }

}
}
