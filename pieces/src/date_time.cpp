#include <zub/pieces/date_time.hpp>

#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/control_callbacks.hpp>
#include <zub/pieces/input_bindings.hpp>

namespace zub::pieces {

namespace {
    bool before(const CalendarDate& a, const CalendarDate& b)
    {
        if (a.year != b.year)
            return a.year < b.year;
        if (a.month != b.month)
            return a.month < b.month;
        return a.mday < b.mday;
    }
}

CalendarDate clamp_date(CalendarDate date, std::optional<CalendarDate> min, std::optional<CalendarDate> max)
{
    if (min && before(date, *min))
        date = *min;
    if (max && before(*max, date))
        date = *max;
    return date;
}

NodeId DatePicker::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("DatePicker");
    CalendarDate shown = clamp_date(m_value.get_untracked(), m_min, m_max);
    if (m_value.get_untracked() != shown)
        m_value.set(shown);
    NodeId node = zub::core::append_new_text_node(parent, zub::spec::DATE_PICKER_KIND,
        zub::core::PropsValue::make(zub::spec::DateProps { m_min, m_max, shown, m_style }));
    bind_date_value(node, m_value, shown);
    install_date_picker(node, m_value, m_min, m_max);
    return node;
}

NodeId TimePicker::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("TimePicker");
    TimeOfDay initial = m_value.get_untracked();
    zub::spec::TimeProps props;
    props.show_seconds = m_show_seconds ? 1 : 0;
    props.hour = initial.hour;
    props.minute = initial.minute;
    props.second = initial.second;
    NodeId node = zub::core::append_new_text_node(
        parent, zub::spec::TIME_PICKER_KIND, zub::core::PropsValue::make(props));
    bind_time_value(node, m_value, initial);
    install_time_picker(node, m_value);
    return node;
}

}
