#include <algorithm>
#include <cmath>
#include <limits>

#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/control_callbacks.hpp>
#include <zub/pieces/date_time.hpp>
#include <zub/process/civil_date.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;
using zub::spec::CalendarDate;
using zub::spec::TimeOfDay;

namespace {
    std::optional<CalendarDate> reported_date(const NativeEvent& event)
    {
        if (event.kind == EventKind::TextChanged) {
            if (const auto* text = event.as<zub::core::payload::Text>())
                return CalendarDate::parse(text->text);
            return std::nullopt;
        }
        const auto* named = event.as<zub::core::payload::Named>();
        if (!named)
            return std::nullopt;
        if (!named->detail.empty())
            return CalendarDate::parse(named->detail);
        return civil_from_days(date_number(named->value));
    }
}

void install_swatch_tap(NodeId node, std::string colour, zub::reactive::Signal<std::string> value)
{
    on_native_event(node, [colour = std::move(colour), value](const NativeEvent& event) {
        if (event.kind == EventKind::TapAt)
            value.set(colour);
    });
}

double channel_fraction(double x)
{
    double fraction = x / CHANNEL_TRACK_WIDTH;
    if (!(fraction > 0.0))
        return 0.0;
    return fraction > 1.0 ? 1.0 : fraction;
}

void install_channel_slider(NodeId node, zub::reactive::Signal<double> channel)
{
    on_native_event(node, [channel](const NativeEvent& event) {
        if (event.kind == EventKind::Drag) {
            if (const auto* drag = event.as<zub::core::payload::Drag>())
                channel.set(channel_fraction(drag->x));
        } else if (event.kind == EventKind::TapAt) {
            if (const auto* at = event.as<zub::core::payload::Point>())
                channel.set(channel_fraction(at->x));
        }
    });
}

void install_search_text(NodeId node, LastTextCell last, zub::reactive::Signal<std::string> text)
{
    on_native_event(node, [last = std::move(last), text](const NativeEvent& event) {
        if (event.kind != EventKind::TextChanged)
            return;
        const auto* changed = event.as<zub::core::payload::Text>();
        if (!changed)
            return;
        {
            auto cell = last->borrow_mut();
            *cell = changed->text;
        }
        text.set(changed->text);
    });
}

int64_t date_number(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double LIMIT = 9223372036854775808.0; // 2^63
    if (value >= LIMIT)
        return std::numeric_limits<int64_t>::max();
    if (value < -LIMIT)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value); // truncates toward zero
}

CalendarDate civil_from_days(int64_t days)
{
    // A day count past the dates a 32-bit year holds gives the first or the last of them.
    constexpr int32_t FIRST_YEAR = std::numeric_limits<int32_t>::min();
    constexpr int32_t LAST_YEAR = std::numeric_limits<int32_t>::max();
    static const int64_t first = zub::process::days_from_civil(FIRST_YEAR, 1, 1);
    static const int64_t last = zub::process::days_from_civil(LAST_YEAR, 12, 31);
    const zub::process::CivilDate date = zub::process::civil_from_days(std::clamp(days, first, last));
    return CalendarDate { static_cast<int32_t>(date.year), static_cast<uint8_t>(date.month),
        static_cast<uint8_t>(date.day) };
}

void install_date_picker(NodeId node, zub::reactive::Signal<CalendarDate> date,
    std::optional<CalendarDate> min, std::optional<CalendarDate> max)
{
    on_native_event(node, [date, min, max](const NativeEvent& event) {
        if (event.kind != EventKind::TextChanged && event.kind != EventKind::Named)
            return;
        std::optional<CalendarDate> picked = reported_date(event);
        if (!picked)
            return;
        date.set(clamp_date(*picked, min, max));
    });
}

void install_time_picker(NodeId node, zub::reactive::Signal<TimeOfDay> time)
{
    on_native_event(node, [time](const NativeEvent& event) {
        std::optional<TimeOfDay> picked;
        if (event.kind == EventKind::TextChanged) {
            if (const auto* text = event.as<zub::core::payload::Text>())
                picked = TimeOfDay::parse(text->text);
        } else if (event.kind == EventKind::Named) {
            if (const auto* named = event.as<zub::core::payload::Named>())
                picked = named->detail.empty() ? TimeOfDay::from_seconds(date_number(named->value))
                                               : TimeOfDay::parse(named->detail);
        }
        if (picked)
            time.set(*picked);
    });
}

void install_focus_report(NodeId node, std::shared_ptr<bool> focused, std::function<void(bool)> on_change)
{
    on_native_event(
        node, [focused = std::move(focused), on_change = std::move(on_change)](const NativeEvent& event) {
            if (event.kind != EventKind::Focus)
                return;
            const auto* flag = event.as<zub::core::payload::Byte>();
            if (!flag)
                return;
            *focused = flag->value != 0;
            if (on_change)
                on_change(*focused);
        });
}

void install_interaction_states(NodeId node, zub::reactive::Signal<bool> hovered,
    zub::reactive::Signal<bool> pressed, zub::reactive::Signal<bool> focused)
{
    on_native_event(node, [hovered, pressed, focused](const NativeEvent& event) {
        if (event.kind == EventKind::Hover) {
            if (const auto* hover = event.as<zub::core::payload::PointByte>())
                hovered.set(hover->value != 2);
        } else if (event.kind == EventKind::Press) {
            if (const auto* press = event.as<zub::core::payload::PointByte>())
                pressed.set(press->value != 0);
        } else if (event.kind == EventKind::Focus) {
            if (const auto* flag = event.as<zub::core::payload::Byte>())
                focused.set(flag->value != 0);
        }
    });
}

void install_popover_closed(NodeId node, zub::reactive::Signal<bool> open)
{
    on_native_event(node, [open](const NativeEvent& event) {
        if (event.kind == EventKind::PopoverClosed)
            open.set(false);
    });
}

}
