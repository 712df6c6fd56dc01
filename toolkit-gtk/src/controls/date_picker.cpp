#include <string>

#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/toolkit/widget_ref.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/native_controls.hpp>

#include "native_controls.hpp"

// The date picker of "zub.piece.datepicker" nodes: a month calendar, shown inline or in a pop-over
// of a button that shows the chosen date. The date the user picks reaches the node as
// "datepicker:value".
namespace zub::gtk {

namespace {
    using zub::spec::CalendarDate;

    // GLib's local date-time at midnight of the date; null for a date GLib refuses (one that does
    // not exist, or a year outside 1 to 9999).
    GDateTime* local_midnight(const CalendarDate& date)
    {
        return g_date_time_new_local(int(date.year), int(date.month), int(date.mday), 0, 0, 0.0);
    }

    struct DateRecord {
        WidgetRef calendar;
        UpdateGuard guard;
        WidgetRef button; // none for the inline calendar
    };

    // The calendar's selection; none when it is no date of the calendar.
    std::optional<CalendarDate> selected_date(GtkCalendar* calendar)
    {
        GDateTime* selected = gtk_calendar_get_date(calendar);
        if (!selected)
            return std::nullopt;
        int year = 0, month = 0, day = 0;
        g_date_time_get_ymd(selected, &year, &month, &day);
        g_date_time_unref(selected);
        return calendar_date(year, month, day);
    }

    // Selects the date, with the guard raised; a date GLib refuses leaves the selection as it was.
    void select_date(GtkCalendar* calendar, const UpdateGuard& guard, const CalendarDate& date)
    {
        GDateTime* midnight = local_midnight(date);
        if (!midnight)
            return;
        {
            GuardRaised raised(guard);
            gtk_calendar_select_day(calendar, midnight);
        }
        g_date_time_unref(midnight);
    }

    void day_selected(GtkCalendar* calendar, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* link = static_cast<ControlLink*>(data);
            if (*link->guard)
                return;
            if (std::optional<CalendarDate> date = selected_date(calendar))
                emit_control_value(link->node_key, zub::spec::DATE_PICKER_VALUE_EVENT, date->text());
        });
    }

    // The button follows every selection, the program's as well as the user's. It is held weakly:
    // the button holds the calendar through its pop-over.
    void relabel_on_selection(GtkCalendar* calendar, gpointer data)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* button = static_cast<WeakWidget*>(data)->get();
            if (!button)
                return;
            if (std::optional<CalendarDate> date = selected_date(calendar))
                gtk_menu_button_set_label(GTK_MENU_BUTTON(button), date_button_label(*date).c_str());
            g_object_unref(button);
        });
    }

    GtkWidget* create_date_picker(const zub::core::PropsValue& props, uint64_t node_key)
    {
        const auto& date = require_props<zub::spec::DateProps>(props, "DateProps");
        UpdateGuard guard = new_update_guard();
        GtkWidget* calendar = gtk_calendar_new();
        select_date(GTK_CALENDAR(calendar), guard, date.value);
        connect_owned(
            calendar, "day-selected", G_CALLBACK(day_selected), new ControlLink { guard, node_key });
        if (date.style == zub::spec::DATE_STYLE_INLINE) {
            control_registry<DateRecord>().insert(
                widget_key(calendar), DateRecord { WidgetRef(calendar), guard, {} });
            return calendar;
        }
        GtkWidget* button = gtk_menu_button_new();
        gtk_menu_button_set_label(GTK_MENU_BUTTON(button), date_button_label(date.value).c_str());
        GtkWidget* popover = gtk_popover_new();
        gtk_popover_set_child(GTK_POPOVER(popover), calendar);
        gtk_menu_button_set_popover(GTK_MENU_BUTTON(button), popover);
        connect_owned(calendar, "day-selected", G_CALLBACK(relabel_on_selection), new WeakWidget(button));
        control_registry<DateRecord>().insert(
            widget_key(button), DateRecord { WidgetRef(calendar), guard, WidgetRef(button) });
        return button;
    }

    void update_date_picker(GtkWidget* widget, const zub::core::PropsValue& value)
    {
        const auto* date = value.get<CalendarDate>();
        if (!date)
            return;
        std::optional<DateRecord> record = control_registry<DateRecord>().get(widget_key(widget));
        if (!record)
            return;
        GtkCalendar* calendar = GTK_CALENDAR(record->calendar.get());
        if (selected_date(calendar) != *date)
            select_date(calendar, record->guard, *date);
        if (record->button)
            gtk_menu_button_set_label(
                GTK_MENU_BUTTON(record->button.get()), date_button_label(*date).c_str());
    }

    RendererEntry date_picker_renderer()
    {
        return { zub::spec::DATE_PICKER_KIND, &create_date_picker, &update_date_picker,
            &measure_date_time_control, &release_control<DateRecord> };
    }
}

std::string date_button_label(const CalendarDate& date)
{
    GDateTime* midnight = local_midnight(date);
    if (!midnight)
        return date.text();
    gchar* formatted = g_date_time_format(midnight, "%x");
    g_date_time_unref(midnight);
    if (!formatted)
        return date.text();
    std::string label = formatted;
    g_free(formatted);
    return label;
}

static const RendererRegistration date_picker_registration { &date_picker_renderer };

}
