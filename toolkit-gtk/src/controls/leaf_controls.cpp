#include "leaf_controls.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/input/node_keys.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/node_updates.hpp>

// Switches, sliders, text fields, dividers and progress indicators: their creation from the
// props, the input they report and the property changes applied to them.
namespace zub::gtk {

using zub::core::NativeEvent;

namespace {
    // Raised only around the backend's own setter calls, so a value the core set never comes back
    // as if the user had changed it.
    thread_local bool t_toggle_updating = false;
    thread_local bool t_slider_updating = false;
    thread_local bool t_text_field_updating = false;

    void connect_key(gpointer instance, const char* signal, GCallback handler, uint64_t node_key)
    {
        connect_owned(instance, signal, handler, new uint64_t(node_key));
    }
    uint64_t key_of(gpointer data) { return *static_cast<const uint64_t*>(data); }

    void switch_toggled(GObject* toggle, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (t_toggle_updating)
                return;
            emit_native_event(key_of(data), NativeEvent::toggled(gtk_switch_get_active(GTK_SWITCH(toggle))));
        });
    }

    void slider_moved(GtkRange* range, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (t_slider_updating)
                return;
            emit_native_event(key_of(data), NativeEvent::value_changed(gtk_range_get_value(range)));
        });
    }
    void slider_commit(GtkWidget* slider, gpointer data)
    {
        emit_native_event(key_of(data),
            NativeEvent { zub::core::EventKind::ValueCommitted,
                zub::core::payload::Real { gtk_range_get_value(GTK_RANGE(slider)) } });
    }
    void slider_released(GtkGestureClick* gesture, gint, gdouble, gdouble, gpointer data)
    {
        zub::process::ffi_guard(
            [&] { slider_commit(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)), data); });
    }
    void slider_key_released(GtkEventControllerKey* keys, guint, guint, GdkModifierType, gpointer data)
    {
        zub::process::ffi_guard(
            [&] { slider_commit(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(keys)), data); });
    }

    void field_changed(GtkEditable* field, gpointer data)
    {
        zub::process::ffi_guard([&] {
            if (t_text_field_updating)
                return;
            emit_native_event(key_of(data), NativeEvent::text_changed(gtk_editable_get_text(field)));
        });
    }
    void field_activated(GtkEntry*, gpointer data)
    {
        zub::process::ffi_guard([&] { emit_native_event(key_of(data), NativeEvent::submitted()); });
    }

    double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}

double slider_step(std::optional<double> step, double min, double max)
{
    double chosen = step && std::isfinite(*step) ? *step : (max - min) / 1000.0;
    if (!std::isfinite(chosen))
        chosen = 0.0;
    return std::max(chosen, 1e-9);
}

GtkWidget* create_toggle(const zub::spec::ToggleProps& props, uint64_t node_key)
{
    GtkWidget* toggle = gtk_switch_new();
    gtk_switch_set_active(GTK_SWITCH(toggle), props.on);
    gtk_widget_set_sensitive(toggle, props.enabled);
    connect_key(toggle, "notify::active", G_CALLBACK(switch_toggled), node_key);
    return toggle;
}

GtkWidget* create_slider(const zub::spec::SliderProps& props, uint64_t node_key)
{
    // GTK refuses a range whose bounds are not ordered: an unordered or non-finite range is
    // narrowed to its lower bound instead of failing to make the widget.
    double min = finite_or(props.min, 0.0);
    double max = std::max(finite_or(props.max, min), min);
    double step = slider_step(props.step, min, max);
    GtkAdjustment* range = gtk_adjustment_new(finite_or(props.value, min), min, max, step, step * 10, 0);
    GtkWidget* slider = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, range);
    gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
    gtk_widget_set_sensitive(slider, props.enabled);
    connect_key(slider, "value-changed", G_CALLBACK(slider_moved), node_key);
    GtkGesture* release = gtk_gesture_click_new();
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(release), GTK_PHASE_CAPTURE);
    connect_key(release, "released", G_CALLBACK(slider_released), node_key);
    gtk_widget_add_controller(slider, GTK_EVENT_CONTROLLER(release));
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect_key(keys, "key-released", G_CALLBACK(slider_key_released), node_key);
    gtk_widget_add_controller(slider, keys);
    return slider;
}

bool set_slider_marks(GtkWidget* widget, uint32_t count, uint8_t placement)
{
    if (!widget || !GTK_IS_SCALE(widget))
        return false;
    GtkScale* scale = GTK_SCALE(widget);
    GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(widget));
    double lower = gtk_adjustment_get_lower(range);
    double upper = gtk_adjustment_get_upper(range);
    gtk_scale_clear_marks(scale);
    for (uint32_t i = 0; i < count; ++i) {
        // Spread over count − 1 gaps; a single mark has no gap and sits at the lower bound.
        double at = count == 1 ? lower : lower + (upper - lower) * double(i) / double(count - 1);
        if (placement != 1)
            gtk_scale_add_mark(scale, at, GTK_POS_BOTTOM, nullptr);
        if (placement != 0)
            gtk_scale_add_mark(scale, at, GTK_POS_TOP, nullptr);
    }
    return true;
}

GtkWidget* create_text_field(const zub::spec::TextFieldProps& props, uint64_t node_key)
{
    GtkWidget* field = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(field), props.text.c_str());
    gtk_entry_set_placeholder_text(
        GTK_ENTRY(field), props.placeholder ? props.placeholder->c_str() : nullptr);
    gtk_widget_set_sensitive(field, props.enabled);
    connect_key(field, "changed", G_CALLBACK(field_changed), node_key);
    connect_key(field, "activate", G_CALLBACK(field_activated), node_key);
    install_text_field_keys(field, node_key);
    return field;
}

GtkWidget* create_divider(const zub::spec::DividerProps& props)
{
    GtkWidget* divider
        = gtk_separator_new(props.orientation == 1 ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL);
    gtk_widget_set_can_target(divider, FALSE);
    return divider;
}

void update_divider(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* divider = change.get<zub::spec::DividerProps>();
    if (!divider || !GTK_IS_SEPARATOR(widget))
        return;
    gtk_orientable_set_orientation(GTK_ORIENTABLE(widget),
        divider->orientation == 1 ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL);
}

GtkWidget* create_progress(const zub::spec::ProgressProps& props)
{
    if (props.value) {
        GtkWidget* bar = gtk_progress_bar_new();
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), *props.value);
        return bar;
    }
    GtkWidget* spinner = gtk_spinner_new();
    int size = props.large ? 48 : 24;
    gtk_widget_set_size_request(spinner, size, size);
    if (props.spinning)
        gtk_spinner_start(GTK_SPINNER(spinner));
    return spinner;
}

void update_toggle(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* update = change.get<zub::spec::ToggleUpdate>();
    if (!update || !GTK_IS_SWITCH(widget))
        return;
    if (update->tag == zub::spec::ToggleUpdate::Tag::Enabled) {
        gtk_widget_set_sensitive(widget, update->flag);
    } else if (bool(gtk_switch_get_active(GTK_SWITCH(widget))) != update->flag) {
        // The switch notifies its new state at once, inside the setter: a state the core set is not
        // the user's flip and is not reported back to it.
        t_toggle_updating = true;
        gtk_switch_set_active(GTK_SWITCH(widget), update->flag);
        t_toggle_updating = false;
    }
}

void update_slider(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* update = change.get<zub::spec::SliderUpdate>();
    if (!update || !GTK_IS_SCALE(widget))
        return;
    if (update->tag == zub::spec::SliderUpdate::Tag::Enabled) {
        gtk_widget_set_sensitive(widget, update->flag);
        return;
    }
    if (!(std::abs(gtk_range_get_value(GTK_RANGE(widget)) - update->value) > 0.001))
        return;
    t_slider_updating = true;
    gtk_range_set_value(GTK_RANGE(widget), update->value);
    t_slider_updating = false;
}

void update_progress(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* update = change.get<zub::spec::ProgressUpdate>();
    if (!update)
        return;
    using Tag = zub::spec::ProgressUpdate::Tag;
    if (update->tag == Tag::Fraction && GTK_IS_PROGRESS_BAR(widget)) {
        double shown = gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget));
        if (std::abs(shown - update->fraction) > 0.0001)
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), update->fraction);
    } else if (update->tag == Tag::Spinning && GTK_IS_SPINNER(widget)) {
        if (update->spinning)
            gtk_spinner_start(GTK_SPINNER(widget));
        else
            gtk_spinner_stop(GTK_SPINNER(widget));
    }
}

void set_text_field_quietly(GtkWidget* widget, std::string_view text)
{
    std::string copy(text);
    t_text_field_updating = true;
    gtk_editable_set_text(GTK_EDITABLE(widget), copy.c_str());
    t_text_field_updating = false;
}

void update_text_field(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* update = change.get<zub::spec::TextFieldUpdate>();
    if (!update || !GTK_IS_ENTRY(widget))
        return;
    using Tag = zub::spec::TextFieldUpdate::Tag;
    switch (update->tag) {
    case Tag::Text: {
        if (update->echo)
            return;
        const char* shown = gtk_editable_get_text(GTK_EDITABLE(widget));
        if (std::strlen(shown) == update->text.size()
            && std::memcmp(shown, update->text.data(), update->text.size()) == 0)
            return;
        t_text_field_updating = true;
        gtk_editable_set_text(GTK_EDITABLE(widget), update->text.c_str());
        t_text_field_updating = false;
        return;
    }
    case Tag::Placeholder:
        gtk_entry_set_placeholder_text(
            GTK_ENTRY(widget), update->placeholder ? update->placeholder->c_str() : nullptr);
        return;
    case Tag::Enabled:
        gtk_widget_set_sensitive(widget, update->flag);
        return;
    case Tag::Selection: {
        uint64_t length = uint64_t(g_utf8_strlen(gtk_editable_get_text(GTK_EDITABLE(widget)), -1));
        uint64_t start = std::min(update->start, length);
        uint64_t end = std::min(update->end, length);
        gtk_editable_select_region(
            GTK_EDITABLE(widget), int(std::min(start, end)), int(std::max(start, end)));
        return;
    }
    }
}

}
