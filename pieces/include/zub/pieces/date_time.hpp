#pragma once

#include <cstdint>
#include <optional>

#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/datetime.hpp>
#include <zub/spec/native_controls.hpp>

// The date picker ("zub.piece.datepicker") and the time picker ("zub.piece.timepicker") over a
// signal, drawn by the platform's calendar and spin buttons. The user's picks are written into
// the signal; a write from elsewhere reaches the control and is not reported back.
namespace zub::pieces {

using zub::spec::CalendarDate;
using zub::spec::TimeOfDay;

// `date` held within the optional bounds: below min it is min, then above max it is max (so with
// min after max every date is max).
CalendarDate clamp_date(CalendarDate date, std::optional<CalendarDate> min, std::optional<CalendarDate> max);

class DatePicker final : public Piece {
public:
    explicit DatePicker(zub::reactive::Signal<CalendarDate> value)
        : m_value(value)
    {
    }
    DatePicker&& min(CalendarDate date) &&
    {
        m_min = date;
        return std::move(*this);
    }
    DatePicker&& max(CalendarDate date) &&
    {
        m_max = date;
        return std::move(*this);
    }
    // DATE_STYLE_INLINE shows the calendar itself; any other style a button with the date that
    // opens it.
    DatePicker&& style(uint8_t style) &&
    {
        m_style = style;
        return std::move(*this);
    }
    // A date outside the bounds is written back into the signal, held within them, at the build.
    // Later dates the program writes are shown as they are; the user's picks are held within the
    // bounds.
    NodeId build(NodeId parent) override;

private:
    zub::reactive::Signal<CalendarDate> m_value;
    std::optional<CalendarDate> m_min;
    std::optional<CalendarDate> m_max;
    uint8_t m_style { 0 };
    bool m_built { false };
};

class TimePicker final : public Piece {
public:
    explicit TimePicker(zub::reactive::Signal<TimeOfDay> value)
        : m_value(value)
    {
    }
    TimePicker&& seconds(bool shown) &&
    {
        m_show_seconds = shown;
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    zub::reactive::Signal<TimeOfDay> m_value;
    bool m_show_seconds { false };
    bool m_built { false };
};

}
