#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include <zub/core/geometry/color.hpp>
#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/datetime.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/spec/widget_registry.hpp>

// What the renderers of the native input controls share: the guard that keeps the program's own
// changes from coming back as the user's, the check of the creation record, the measures and the
// value texts of the events.
namespace zub::gtk {

// Raised while the backend itself changes a control's value; the control's change handlers send
// nothing while it is. One per control, shared by its record and its handlers.
using UpdateGuard = std::shared_ptr<bool>;
inline UpdateGuard new_update_guard() { return std::make_shared<bool>(false); }

// Holds the guard raised for one change made by the program.
class GuardRaised {
public:
    explicit GuardRaised(const UpdateGuard& guard)
        : m_guard(*guard)
    {
        m_guard = true;
    }
    ~GuardRaised() { m_guard = false; }
    GuardRaised(const GuardRaised&) = delete;
    GuardRaised& operator=(const GuardRaised&) = delete;

private:
    bool& m_guard;
};

// What a value handler of a control holds: the control's guard and the key of its node.
struct ControlLink {
    UpdateGuard guard;
    uint64_t node_key { 0 };
};

// The records of one control, keyed by the control's root widget: one registry per record type and
// thread. A record put in under a widget that has one replaces it.
template <class Record> zub::spec::WidgetRegistry<Record>& control_registry()
{
    static thread_local zub::spec::WidgetRegistry<Record> registry;
    return registry;
}
// The release operation of a control: its record goes (the widget itself is the caller's).
template <class Record> void release_control(GtkWidget* widget)
{
    control_registry<Record>().remove(zub::spec::WidgetKey(uintptr_t(widget)));
}

// The creation record a renderer requires; any other record is a programming error, reported as
// "zub renderer: props are not {name}".
template <class P> const P& require_props(const zub::core::PropsValue& props, std::string_view name)
{
    const P* record = props.get<P>();
    if (!record)
        zub::panic("zub renderer: props are not {}", name);
    return *record;
}

// The widget's natural size, each side raised to at least its minimum (a side that is not a number
// takes the minimum).
zub::core::Size natural_size_at_least(GtkWidget* widget, double min_width, double min_height);

// The measure of the text controls (search field, combo box): the proposed width, else the natural
// one, at least 120; the natural height, at least 24.
zub::core::Size measure_text_control(GtkWidget* widget, const zub::core::SizeProposal& proposal);

// The measure of the date and time pickers: the natural size, at least 60 × 22.
zub::core::Size measure_date_time_control(GtkWidget* widget, const zub::core::SizeProposal& proposal);

// The label of a date picker's button: the date in the locale's preferred form (GLib's "%x") at
// local midnight; its text form when GLib cannot make or format that date-time.
std::string date_button_label(const zub::spec::CalendarDate& date);

// Sends the named value event of a control to its node, with the number 0.
void emit_control_value(uint64_t node_key, std::string_view name, std::string text);

// A stepper's spin button as GTK can hold it: a bound that is not a number leaves its side open,
// an inverted range shrinks to its lower bound (the bound GTK's own adjustment lets win), a step
// that is not a positive number is 1, at most GTK's 20 decimals are shown, and the first value lies
// in the range (the lower bound when it is not a number).
inline constexpr uint32_t MAX_STEPPER_DIGITS = 20;
struct StepperRange {
    double value { 0.0 };
    double min { 0.0 };
    double max { 0.0 };
    double step { 1.0 };
    uint32_t digits { 0 };
};
StepperRange stepper_range(const zub::spec::StepperProps& props);

// The value texts of the events.
// A colour as GTK holds it (single precision), each component widened: "r g b a".
std::string color_value_text(const GdkRGBA& rgba);
// GTK's colour for a colour of the core, narrowed to single precision.
GdkRGBA gdk_color_of(const zub::core::Color& color);
// A date as the calendar reports it; none unless it is a date of the calendar (its text form is the
// event's text).
std::optional<zub::spec::CalendarDate> calendar_date(int year, int month, int day);
// A time of hour, minute and second fields as the spin buttons hold them: each truncated toward
// zero (NaN as 0), the sum reduced into one day, in its text form.
std::string time_value_text(double hour, double minute, double second);

}
