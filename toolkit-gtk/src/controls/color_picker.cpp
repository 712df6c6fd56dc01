#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/native_controls.hpp>

#include "native_controls.hpp"

// The colour picker of "zub.piece.colorpicker" nodes: a button showing the colour that opens the
// platform's colour chooser. A colour the user chooses reaches the node as "colorpicker:value".
// GTK 4.10 has the colour dialog button; before it the colour button does the same.
namespace zub::gtk {

namespace {
#if GTK_CHECK_VERSION(4, 10, 0)
    bool is_color_picker(GtkWidget* widget) { return GTK_IS_COLOR_DIALOG_BUTTON(widget); }
    GdkRGBA picker_color(GtkWidget* button)
    {
        return *gtk_color_dialog_button_get_rgba(GTK_COLOR_DIALOG_BUTTON(button));
    }
    void set_picker_color(GtkWidget* button, const GdkRGBA& rgba)
    {
        gtk_color_dialog_button_set_rgba(GTK_COLOR_DIALOG_BUTTON(button), &rgba);
    }
    GtkWidget* new_color_picker(const zub::spec::ColorProps& props)
    {
        GtkColorDialog* dialog = gtk_color_dialog_new();
        gtk_color_dialog_set_with_alpha(dialog, props.with_alpha);
        if (!props.title.empty())
            gtk_color_dialog_set_title(dialog, props.title.c_str());
        return gtk_color_dialog_button_new(dialog); // takes the dialog
    }
#else
    bool is_color_picker(GtkWidget* widget) { return GTK_IS_COLOR_BUTTON(widget); }
    GdkRGBA picker_color(GtkWidget* button)
    {
        GdkRGBA rgba {};
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(button), &rgba);
        return rgba;
    }
    void set_picker_color(GtkWidget* button, const GdkRGBA& rgba)
    {
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(button), &rgba);
    }
    GtkWidget* new_color_picker(const zub::spec::ColorProps& props)
    {
        GtkWidget* button = gtk_color_button_new();
        gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(button), props.with_alpha);
        if (!props.title.empty())
            gtk_color_button_set_title(GTK_COLOR_BUTTON(button), props.title.c_str());
        return button;
    }
#endif

    // The colour the button shows as far as the node knows: the program's last, or the last one
    // reported. GTK's colour button notifies its colour again after a change the program made;
    // a notification of the colour already known is no change.
    using ShownColor = std::shared_ptr<GdkRGBA>;

    struct ColorRecord {
        UpdateGuard guard;
        ShownColor shown;
    };

    struct ColorLink {
        UpdateGuard guard;
        uint64_t node_key { 0 };
        ShownColor shown;
    };

    void color_changed(GObject* button, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            auto* link = static_cast<ColorLink*>(data);
            if (*link->guard)
                return;
            GdkRGBA now = picker_color(GTK_WIDGET(button));
            if (gdk_rgba_equal(&now, link->shown.get()))
                return;
            *link->shown = now;
            emit_control_value(link->node_key, zub::spec::COLOR_PICKER_VALUE_EVENT, color_value_text(now));
        });
    }

    GtkWidget* create_color_picker(const zub::core::PropsValue& props, uint64_t node_key)
    {
        const auto& color = require_props<zub::spec::ColorProps>(props, "ColorProps");
        GtkWidget* button = new_color_picker(color);
        UpdateGuard guard = new_update_guard();
        {
            GuardRaised raised(guard);
            set_picker_color(button, gdk_color_of(color.color));
        }
        auto shown = std::make_shared<GdkRGBA>(picker_color(button));
        connect_owned(
            button, "notify::rgba", G_CALLBACK(color_changed), new ColorLink { guard, node_key, shown });
        control_registry<ColorRecord>().insert(widget_key(button), ColorRecord { guard, shown });
        return button;
    }

    // The new colour comes as a colour, or as a whole record whose colour is taken.
    const zub::core::Color* pushed_color(const zub::core::PropsValue& value)
    {
        if (const auto* color = value.get<zub::core::Color>())
            return color;
        const auto* props = value.get<zub::spec::ColorProps>();
        return props ? &props->color : nullptr;
    }

    void update_color_picker(GtkWidget* widget, const zub::core::PropsValue& value)
    {
        const zub::core::Color* color = pushed_color(value);
        if (!is_color_picker(widget) || !color)
            return;
        std::optional<ColorRecord> record = control_registry<ColorRecord>().get(widget_key(widget));
        if (!record)
            return;
        GuardRaised raised(record->guard);
        set_picker_color(widget, gdk_color_of(*color));
        *record->shown = picker_color(widget);
    }

    zub::core::Size measure_color_picker(GtkWidget* widget, const zub::core::SizeProposal&)
    {
        return natural_size_at_least(widget, 44.0, 24.0);
    }

    RendererEntry color_picker_renderer()
    {
        return { zub::spec::COLOR_PICKER_KIND, &create_color_picker, &update_color_picker,
            &measure_color_picker, &release_control<ColorRecord> };
    }
}

static const RendererRegistration color_picker_registration { &color_picker_renderer };

}
