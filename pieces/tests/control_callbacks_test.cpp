#include <cmath>
#include <limits>

#include <zub/pieces/control_callbacks.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using zub::spec::CalendarDate;

    class ControlCallbacks : public PieceTest { };

    TEST_F(ControlCallbacks, ChannelSlidersFollowTapsAndDrags)
    {
        Signal<double> channel = Signal<double>::create(0.25);
        NodeId node = leaf(root(), "zub.canvas");
        install_channel_slider(node, channel);
        struct Case {
            const char* name;
            NativeEvent event;
            double value;
        };
        const Case cases[] = {
            { "tap left of the track", NativeEvent::tap_at(-5, 3), 0.0 },
            { "tap right of the track", NativeEvent::tap_at(300, 3), 1.0 },
            { "tap in the middle", NativeEvent::tap_at(132, 3), 0.5 },
            { "drag began", NativeEvent::drag(66, 0, 1, 1, 0), 0.25 },
            { "drag ended", NativeEvent::drag(198, 0, 1, 1, 2), 0.75 },
            { "not a slider event", NativeEvent::hover(10, 0, 0), 0.75 },
        };
        for (const Case& c : cases) {
            post(node, c.event);
            EXPECT_EQ(channel.get_untracked(), c.value) << c.name;
        }
        EXPECT_EQ(channel_fraction(std::numeric_limits<double>::quiet_NaN()), 0.0);
    }

    TEST(CivilDates, DayNumbersBecomeGregorianDates)
    {
        struct Case {
            const char* name;
            int64_t days;
            CalendarDate date;
        };
        const Case cases[] = {
            { "the epoch", 0, { 1970, 1, 1 } },
            { "the day before", -1, { 1969, 12, 31 } },
            { "new year 2024", 19723, { 2024, 1, 1 } },
            { "a leap day", 11016, { 2000, 2, 29 } },
            { "end of a century year", 10956, { 1999, 12, 31 } },
            { "far past", -719468, { 0, 3, 1 } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(civil_from_days(c.days), c.date) << c.name;
        // Day counts beyond any representable year are held at a valid date.
        CalendarDate far = civil_from_days(std::numeric_limits<int64_t>::max());
        EXPECT_GT(far.year, 2000000000);
        EXPECT_TRUE(CalendarDate::make(far.year, far.month, far.mday));
        EXPECT_LT(civil_from_days(std::numeric_limits<int64_t>::min()).year, -2000000000);
    }

    TEST(CivilDates, DateNumbersTruncateAndSaturate)
    {
        EXPECT_EQ(date_number(1.9), 1);
        EXPECT_EQ(date_number(-1.9), -1);
        EXPECT_EQ(date_number(std::numeric_limits<double>::quiet_NaN()), 0);
        EXPECT_EQ(date_number(1e300), std::numeric_limits<int64_t>::max());
        EXPECT_EQ(date_number(-1e300), std::numeric_limits<int64_t>::min());
    }

    TEST_F(ControlCallbacks, DatePickersClampAndIgnoreWhatIsNotADate)
    {
        Signal<CalendarDate> date = Signal<CalendarDate>::create(CalendarDate { 2020, 6, 1 });
        NodeId node = leaf(root(), "zub.picker");
        install_date_picker(node, date, CalendarDate { 2000, 1, 1 }, CalendarDate { 2030, 12, 31 });
        struct Case {
            const char* name;
            NativeEvent event;
            CalendarDate expected;
        };
        const Case cases[] = {
            { "typed date", NativeEvent::text_changed("2021-03-04"), { 2021, 3, 4 } },
            { "typed text that is no date", NativeEvent::text_changed("soon"), { 2021, 3, 4 } },
            { "typed date after the maximum", NativeEvent::text_changed("2031-01-01"), { 2030, 12, 31 } },
            { "picked number", NativeEvent::named("datepicker:value", "", 19723), { 2024, 1, 1 } },
            { "picked number before the minimum", NativeEvent::named("datepicker:value", "", 0),
                { 2000, 1, 1 } },
            { "picked with text", NativeEvent::named("datepicker:value", "2022-02-02", 0), { 2022, 2, 2 } },
            { "impossible date", NativeEvent::text_changed("2024-02-30"), { 2022, 2, 2 } },
        };
        for (const Case& c : cases) {
            post(node, c.event);
            EXPECT_EQ(date.get_untracked(), c.expected) << c.name;
        }
    }

    TEST_F(ControlCallbacks, InteractionStatesFollowHoverPressAndFocus)
    {
        Signal<bool> hovered = Signal<bool>::create(false);
        Signal<bool> pressed = Signal<bool>::create(false);
        Signal<bool> focused = Signal<bool>::create(false);
        NodeId node = leaf(root(), "zub.container");
        install_interaction_states(node, hovered, pressed, focused);
        struct Case {
            const char* name;
            NativeEvent event;
            bool hovered, pressed, focused;
        };
        const Case cases[] = {
            { "enter", NativeEvent::hover(1, 1, 0), true, false, false },
            { "press", NativeEvent::press(1, 1, true), true, true, false },
            { "release", NativeEvent::press(1, 1, false), true, false, false },
            { "focus", NativeEvent::focus(true), true, false, true },
            { "leave", NativeEvent::hover(1, 1, 2), false, false, true },
        };
        for (const Case& c : cases) {
            post(node, c.event);
            EXPECT_EQ(hovered.get_untracked(), c.hovered) << c.name;
            EXPECT_EQ(pressed.get_untracked(), c.pressed) << c.name;
            EXPECT_EQ(focused.get_untracked(), c.focused) << c.name;
        }
    }

    TEST_F(ControlCallbacks, TextFocusSwatchAndPopoverReports)
    {
        Signal<std::string> text = Signal<std::string>::create("");
        Signal<std::string> colour = Signal<std::string>::create("#000000");
        Signal<bool> open = Signal<bool>::create(true);
        auto last = std::make_shared<zub::core::BorrowCell<std::optional<std::string>>>();
        auto focus_cell = std::make_shared<bool>(false);
        std::vector<bool> reported;
        ScopeKey page = Scope::new_child();
        NodeId field = leaf(root(), "zub.text_field");
        NodeId swatch = leaf(root(), "zub.container");
        NodeId popover = leaf(root(), "zub.container");
        zub::reactive::with_scope(page, [&] {
            install_search_text(field, last, text);
            install_focus_report(field, focus_cell, [&](bool on) { reported.push_back(on); });
            install_swatch_tap(swatch, "#ff8800", colour);
            install_popover_closed(popover, open);
        });
        post(field, NativeEvent::text_changed("kiwi"));
        post(field, NativeEvent::focus(true));
        post(swatch, NativeEvent::tap_at(1, 1));
        post(popover,
            zub::core::NativeEvent { zub::core::EventKind::PopoverClosed, zub::core::payload::None {} });
        EXPECT_EQ(text.get_untracked(), "kiwi");
        EXPECT_EQ(*last->borrow(), std::optional<std::string>("kiwi"));
        EXPECT_TRUE(*focus_cell);
        EXPECT_EQ(reported, std::vector<bool> { true });
        EXPECT_EQ(colour.get_untracked(), "#ff8800");
        EXPECT_FALSE(open.get_untracked());

        Scope::dispose(page);
        post(field, NativeEvent::text_changed("plum"));
        post(field, NativeEvent::focus(false));
        EXPECT_EQ(text.get_untracked(), "kiwi") << "inert once the scope is gone";
        EXPECT_EQ(reported, std::vector<bool> { true });
    }

    TEST_F(ControlCallbacks, AReentrantSearchTextWritePanics)
    {
        Signal<std::string> text = Signal<std::string>::create("");
        auto last = std::make_shared<zub::core::BorrowCell<std::optional<std::string>>>();
        NodeId field = leaf(root(), "zub.text_field");
        install_search_text(field, last, text);
        auto held = last->borrow_mut();
        EXPECT_THROW(zub::core::with_tree([&](zub::core::NativeTree& t) {
            for (auto& handler : t.event_handlers(field))
                handler->call(NativeEvent::text_changed("x"));
        }),
            zub::Panic);
    }

}
}
