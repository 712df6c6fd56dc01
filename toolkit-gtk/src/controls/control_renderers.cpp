#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/node_kinds.hpp>
#include <zub/spec/placeholder.hpp>

#include "controls/leaf_controls.hpp"
#include "controls/picker.hpp"
#include "controls/text_area.hpp"
#include "controls/widget_updates.hpp"
#include "toolkit/built_in_renderers.hpp"

// The renderers of the controls: labels, buttons, switches, sliders, text fields and areas,
// pickers, dividers and progress indicators.
namespace zub::gtk {

using zub::core::NativeEvent;
using zub::core::NodeKind;

namespace {
    // A copy of the node key owned by one signal connection; freed with the connection.
    void connect_for_node(gpointer instance, const char* signal, GCallback handler, uint64_t node_key)
    {
        connect_owned(instance, signal, handler, new uint64_t(node_key));
    }
    uint64_t key_of(gpointer data) { return *static_cast<const uint64_t*>(data); }

    void button_clicked(GtkButton* button, gpointer data)
    {
        zub::process::ffi_guard([&] {
            uint64_t node_key = key_of(data);
            if (std::optional<ButtonAction> action = toolkit_state().button_actions.get(widget_key(button))) {
                if (*action && **action)
                    (**action)();
                return;
            }
            emit_native_event(node_key, NativeEvent::tap());
        });
    }

    void focus_entered(GtkEventControllerFocus*, gpointer data)
    {
        zub::process::ffi_guard([&] { emit_native_event(key_of(data), NativeEvent::focus(true)); });
    }
    void focus_left(GtkEventControllerFocus*, gpointer data)
    {
        zub::process::ffi_guard([&] { emit_native_event(key_of(data), NativeEvent::focus(false)); });
    }

    gboolean link_activated(GtkLabel*, const char* uri, gpointer data)
    {
        zub::process::ffi_guard([&] {
            emit_native_event(key_of(data),
                NativeEvent { zub::core::EventKind::LinkActivated,
                    zub::core::payload::Text { uri ? std::string(uri) : std::string() } });
        });
        return TRUE; // the link is the application's to open, not GTK's
    }

    void add_focus_reporting(GtkWidget* widget, uint64_t node_key)
    {
        GtkEventController* focus = gtk_event_controller_focus_new();
        connect_for_node(focus, "enter", G_CALLBACK(focus_entered), node_key);
        connect_for_node(focus, "leave", G_CALLBACK(focus_left), node_key);
        gtk_widget_add_controller(widget, focus);
    }

    // The record a label is created with: its text style, colour, runs and line settings.
    LabelStyle initial_label_style(const zub::spec::LabelProps& props)
    {
        LabelStyle style;
        style.font = props.font.font;
        style.scale = props.font.scale;
        style.italic = props.font.italic;
        style.monospace = props.font.monospace;
        style.weight = props.font.weight ? uint8_t(*props.font.weight) : uint8_t(255);
        style.tabular_numerals = props.font.tabular_numerals;
        style.small_caps = props.font.small_caps;
        style.old_style_numerals = props.font.old_style_numerals;
        style.colour = props.color;
        if (!props.runs.empty())
            style.runs = LabelStyle::Runs { props.text, props.runs };
        style.letter_spacing = props.letter_spacing;
        style.line_height = props.line_height;
        style.max_lines = props.max_lines;
        style.truncation = props.truncation;
        style.link = props.link;
        style.wrap = props.wrap;
        return style;
    }

    GtkWidget* create_label(const zub::spec::LabelProps& props, uint64_t node_key)
    {
        GtkWidget* label = gtk_label_new(props.text.c_str());
        gtk_widget_set_can_target(label, FALSE);
        static constexpr float XALIGN[] = { 0.0f, 0.5f, 1.0f, 0.0f };
        static constexpr GtkJustification JUSTIFY[]
            = { GTK_JUSTIFY_LEFT, GTK_JUSTIFY_CENTER, GTK_JUSTIFY_RIGHT, GTK_JUSTIFY_FILL };
        uint8_t alignment = props.alignment <= 3 ? props.alignment : 0;
        gtk_label_set_xalign(GTK_LABEL(label), XALIGN[alignment]);
        gtk_label_set_justify(GTK_LABEL(label), JUSTIFY[alignment]);
        gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        LabelStyle style = initial_label_style(props);
        store_label_style(label, style);
        apply_label_style(GTK_LABEL(label), style);
        if (props.dimmed)
            gtk_widget_add_css_class(label, "dim-label");
        if (props.link || runs_have_links(props.runs))
            gtk_widget_set_can_target(label, TRUE);
        connect_for_node(label, "activate-link", G_CALLBACK(link_activated), node_key);
        if (props.selectable)
            make_label_selectable(label, node_key);
        return label;
    }

    GtkWidget* create_button(const zub::spec::ButtonProps& props, uint64_t node_key)
    {
        GtkWidget* button = gtk_button_new_with_label(props.title.c_str());
        apply_button_style(button, props.style);
        if (props.icon)
            set_button_content(button, props.title, props.icon, props.icon_only);
        gtk_widget_set_sensitive(button, props.enabled);
        if (props.selected)
            set_button_selected(button, true);
        connect_for_node(button, "clicked", G_CALLBACK(button_clicked), node_key);
        add_focus_reporting(button, node_key);
        return button;
    }

    // The switch, slider and text field report focus changes to their node.
    template <class Props, GtkWidget* (*Make)(const Props&, uint64_t)>
    GtkWidget* with_focus_reporting(const Props& props, uint64_t node_key)
    {
        GtkWidget* widget = Make(props, node_key);
        add_focus_reporting(widget, node_key);
        return widget;
    }

    GtkWidget* create_any_divider(const zub::core::PropsValue& props, uint64_t)
    {
        const auto* divider = props.get<zub::spec::KindRecords<NodeKind::Divider>::Props>();
        if (!divider)
            zub::spec::placeholder_renderer(zub::core::node_kind_name(NodeKind::Divider), "gtk");
        return create_divider(divider ? *divider : zub::spec::DividerProps {});
    }

    GtkWidget* create_progress_for(const zub::spec::ProgressProps& props, uint64_t)
    {
        return create_progress(props);
    }

    RendererEntry entry(NodeKind kind, GtkWidget* (*create)(const zub::core::PropsValue&, uint64_t),
        void (*update)(GtkWidget*, const zub::core::PropsValue&))
    {
        RendererEntry made = built_in_entry(kind);
        made.create = create;
        made.update = update;
        return made;
    }
}

std::vector<RendererEntry> control_renderers()
{
    using zub::spec::SliderProps;
    using zub::spec::TextFieldProps;
    using zub::spec::ToggleProps;
    RendererEntry text_area = entry(NodeKind::TextArea, &create_text_area,
        [](GtkWidget* widget, const zub::core::PropsValue& change) { update_text_area(widget, change); });
    text_area.measure = [](GtkWidget* widget, const zub::core::SizeProposal& proposal) {
        return measure_text_area(widget, proposal.width);
    };
    return {
        entry(NodeKind::Label, &create_from_record<NodeKind::Label, &create_label>, &update_label),
        entry(NodeKind::Button, &create_from_record<NodeKind::Button, &create_button>, &update_button),
        entry(NodeKind::Toggle,
            &create_from_record<NodeKind::Toggle, &with_focus_reporting<ToggleProps, &create_toggle>>,
            &update_toggle),
        entry(NodeKind::Slider,
            &create_from_record<NodeKind::Slider, &with_focus_reporting<SliderProps, &create_slider>>,
            &update_slider),
        entry(NodeKind::TextField,
            &create_from_record<NodeKind::TextField,
                &with_focus_reporting<TextFieldProps, &create_text_field>>,
            &update_text_field),
        entry(NodeKind::Divider, &create_any_divider, &update_divider),
        entry(NodeKind::Progress, &create_from_record<NodeKind::Progress, &create_progress_for>,
            &update_progress),
        text_area,
        entry(NodeKind::Picker, &create_picker,
            [](GtkWidget* widget, const zub::core::PropsValue& change) { update_picker(widget, change); }),
    };
}

}
