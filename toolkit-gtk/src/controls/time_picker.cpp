#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/toolkit/widget_ref.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/native_controls.hpp>

#include "native_controls.hpp"

// The time picker of "zub.piece.timepicker" nodes: wrapping spin buttons for the hour, the minute
// and, when shown, the second, in a linked row. Each change of a field reaches the node as
// "timepicker:value" with the time of all fields.
namespace zub::gtk {

namespace {
    struct TimeRecord {
        WidgetRef hours;
        WidgetRef minutes;
        UpdateGuard guard;
        WidgetRef seconds; // none without the seconds field
    };

    struct TimeLink {
        UpdateGuard guard;
        zub::spec::WidgetKey box { 0 };
        uint64_t node_key { 0 };
    };

    double field_value(const WidgetRef& field)
    {
        return field ? gtk_spin_button_get_value(GTK_SPIN_BUTTON(field.get())) : 0.0;
    }

    void field_changed(GtkSpinButton*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* link = static_cast<TimeLink*>(data);
            if (*link->guard)
                return;
            std::optional<TimeRecord> record = control_registry<TimeRecord>().get(link->box);
            if (!record)
                return;
            emit_control_value(link->node_key, zub::spec::TIME_PICKER_VALUE_EVENT,
                time_value_text(
                    field_value(record->hours), field_value(record->minutes), field_value(record->seconds)));
        });
    }

    GtkWidget* new_field(double upper, uint8_t value)
    {
        GtkWidget* field = gtk_spin_button_new_with_range(0.0, upper, 1.0);
        gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(field), TRUE);
        gtk_orientable_set_orientation(GTK_ORIENTABLE(field), GTK_ORIENTATION_VERTICAL);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(field), double(value));
        return field;
    }

    GtkWidget* create_time_picker(const zub::core::PropsValue& props, uint64_t node_key)
    {
        const auto& time = require_props<zub::spec::TimeProps>(props, "TimeProps");
        UpdateGuard guard = new_update_guard();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_add_css_class(box, "linked");
        gtk_widget_set_halign(box, GTK_ALIGN_START);
        GtkWidget* hours = new_field(23.0, time.hour);
        GtkWidget* minutes = new_field(59.0, time.minute);
        GtkWidget* seconds = time.show_seconds == 1 ? new_field(59.0, time.second) : nullptr;
        gtk_box_append(GTK_BOX(box), hours);
        gtk_box_append(GTK_BOX(box), gtk_label_new(":"));
        gtk_box_append(GTK_BOX(box), minutes);
        if (seconds) {
            gtk_box_append(GTK_BOX(box), gtk_label_new(":"));
            gtk_box_append(GTK_BOX(box), seconds);
        }
        for (GtkWidget* field : { hours, minutes, seconds })
            if (field)
                connect_owned(field, "value-changed", G_CALLBACK(field_changed),
                    new TimeLink { guard, widget_key(box), node_key });
        control_registry<TimeRecord>().insert(
            widget_key(box), TimeRecord { WidgetRef(hours), WidgetRef(minutes), guard, WidgetRef(seconds) });
        return box;
    }

    void update_time_picker(GtkWidget* widget, const zub::core::PropsValue& value)
    {
        const auto* time = value.get<zub::spec::TimeOfDay>();
        if (!time)
            return;
        std::optional<TimeRecord> record = control_registry<TimeRecord>().get(widget_key(widget));
        if (!record)
            return;
        GuardRaised raised(record->guard);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(record->hours.get()), double(time->hour));
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(record->minutes.get()), double(time->minute));
        if (record->seconds)
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(record->seconds.get()), double(time->second));
    }

    RendererEntry time_picker_renderer()
    {
        return { zub::spec::TIME_PICKER_KIND, &create_time_picker, &update_time_picker,
            &measure_date_time_control, &release_control<TimeRecord> };
    }
}

static const RendererRegistration time_picker_registration { &time_picker_renderer };

}
