#include "native_controls.hpp"

#include <cmath>
#include <limits>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>

#include "toolkit/built_in_renderers.hpp"

namespace zub::gtk {

zub::core::Size natural_size_at_least(GtkWidget* widget, double min_width, double min_height)
{
    zub::core::Size natural = natural_size(widget);
    return { std::fmax(natural.width, min_width), std::fmax(natural.height, min_height) };
}

zub::core::Size measure_text_control(GtkWidget* widget, const zub::core::SizeProposal& proposal)
{
    zub::core::Size natural = natural_size(widget);
    double width = proposal.width ? *proposal.width : natural.width;
    return { std::fmax(width, 120.0), std::fmax(natural.height, 24.0) };
}

zub::core::Size measure_date_time_control(GtkWidget* widget, const zub::core::SizeProposal&)
{
    return natural_size_at_least(widget, 60.0, 22.0);
}

void emit_control_value(uint64_t node_key, std::string_view name, std::string text)
{
    emit_native_event(node_key, zub::core::NativeEvent::named(std::string(name), std::move(text), 0.0));
}

std::string color_value_text(const GdkRGBA& rgba)
{
    return zub::core::Color { double(rgba.red), double(rgba.green), double(rgba.blue), double(rgba.alpha) }
        .to_text();
}

GdkRGBA gdk_color_of(const zub::core::Color& color)
{
    return GdkRGBA { float(color.red), float(color.green), float(color.blue), float(color.alpha) };
}

std::optional<zub::spec::CalendarDate> calendar_date(int year, int month, int day)
{
    if (month < 1 || day < 1)
        return std::nullopt;
    return zub::spec::CalendarDate::make(int32_t(year), unsigned(month), unsigned(day));
}

namespace {
    // Truncated toward zero, NaN as 0, held within the 64-bit range.
    int64_t whole_number(double value)
    {
        if (std::isnan(value))
            return 0;
        constexpr double LIMIT = 9223372036854775808.0; // 2^63
        if (value >= LIMIT)
            return std::numeric_limits<int64_t>::max();
        if (value <= -LIMIT)
            return std::numeric_limits<int64_t>::min();
        return int64_t(std::trunc(value));
    }

    int64_t within_day(int64_t seconds)
    {
        int64_t rest = seconds % 86400;
        return rest < 0 ? rest + 86400 : rest;
    }
}

std::string time_value_text(double hour, double minute, double second)
{
    // Each field is reduced into one day before it is scaled, so no product can overflow; the sum
    // is the same modulo a day.
    int64_t total = within_day(whole_number(hour)) * 3600 + within_day(whole_number(minute)) * 60
        + within_day(whole_number(second));
    return zub::spec::TimeOfDay::from_seconds(total).text();
}

}
