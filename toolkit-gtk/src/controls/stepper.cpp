#include <algorithm>
#include <cmath>
#include <limits>

#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/native_controls.hpp>

#include "native_controls.hpp"

// The stepper of "zub.piece.stepper" nodes: a GtkSpinButton over the record's range and step. Each
// value the user sets reaches the node as "stepper:value".
namespace zub::gtk {

StepperRange stepper_range(const zub::spec::StepperProps& props)
{
    StepperRange range;
    range.min = std::isnan(props.min) ? std::numeric_limits<double>::lowest() : props.min;
    range.max = std::isnan(props.max) ? std::numeric_limits<double>::max() : props.max;
    if (range.min > range.max)
        range.max = range.min;
    range.step = std::isfinite(props.step) && props.step > 0.0 ? props.step : 1.0;
    range.digits = std::min(props.digits, MAX_STEPPER_DIGITS);
    range.value = std::isnan(props.value) ? range.min : std::clamp(props.value, range.min, range.max);
    return range;
}

namespace {
    struct StepperRecord {
        UpdateGuard guard;
    };

    void value_changed(GtkSpinButton* spin, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* link = static_cast<ControlLink*>(data);
            if (*link->guard)
                return;
            emit_control_value(link->node_key, zub::spec::STEPPER_VALUE_EVENT,
                zub::core::shortest_decimal(gtk_spin_button_get_value(spin)));
        });
    }

    GtkWidget* create_stepper(const zub::core::PropsValue& props, uint64_t node_key)
    {
        StepperRange range = stepper_range(require_props<zub::spec::StepperProps>(props, "StepperProps"));
        GtkWidget* spin = gtk_spin_button_new_with_range(range.min, range.max, range.step);
        gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), range.digits);
        UpdateGuard guard = new_update_guard();
        {
            GuardRaised raised(guard);
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), range.value);
        }
        connect_owned(spin, "value-changed", G_CALLBACK(value_changed), new ControlLink { guard, node_key });
        control_registry<StepperRecord>().insert(widget_key(spin), StepperRecord { guard });
        return spin;
    }

    void update_stepper(GtkWidget* widget, const zub::core::PropsValue& value)
    {
        const double* number = value.get<double>();
        // GTK would keep a value that is not a number without showing it; it changes nothing.
        if (!GTK_IS_SPIN_BUTTON(widget) || !number || std::isnan(*number))
            return;
        std::optional<StepperRecord> record = control_registry<StepperRecord>().get(widget_key(widget));
        if (!record)
            return;
        GuardRaised raised(record->guard);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget), *number);
    }

    zub::core::Size measure_stepper(GtkWidget* widget, const zub::core::SizeProposal&)
    {
        return natural_size_at_least(widget, 96.0, 24.0);
    }

    RendererEntry stepper_renderer()
    {
        return { zub::spec::STEPPER_KIND, &create_stepper, &update_stepper, &measure_stepper,
            &release_control<StepperRecord> };
    }
}

static const RendererRegistration stepper_registration { &stepper_renderer };

}
