#include <zub/gtk/input/focus.hpp>

#include <gdk/gdkkeysyms.h>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/input/node_keys.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>

namespace zub::gtk {

using zub::spec::KeyboardKey;
using Tag = zub::spec::KeyboardKey::Tag;

namespace {
    constexpr const char* FOCUS_OUTLINE_CSS = ".zub-focusable:focus-visible { outline: 2px solid "
                                              "alpha(@accent_color, 0.5); outline-offset: -2px; }";

    void install_focus_outline()
    {
        ToolkitState& state = toolkit_state();
        GdkDisplay* display = gdk_display_get_default();
        if (state.focus_outline_installed || !display)
            return;
        state.focus_outline_installed = true;
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, FOCUS_OUTLINE_CSS, -1);
        gtk_style_context_add_provider_for_display(
            display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }

    void focus_notified(GObject* widget, GParamSpec*, gpointer data)
    {
        zub::process::ffi_guard([&] {
            uint64_t node_key = *static_cast<const uint64_t*>(data);
            emit_native_event(
                node_key, zub::core::NativeEvent::focus(gtk_widget_has_focus(GTK_WIDGET(widget))));
        });
    }

    // A press on the widget takes the focus unless an inner focusable control is under it (that
    // control keeps the press and its own focus behaviour).
    void pressed_to_focus(GtkGestureClick* gesture, gint, gdouble x, gdouble y, gpointer)
    {
        zub::process::ffi_guard([&] {
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
            for (GtkWidget* picked = gtk_widget_pick(widget, x, y, GTK_PICK_DEFAULT);
                 picked && picked != widget; picked = gtk_widget_get_parent(picked)) {
                if (gtk_widget_get_focusable(picked))
                    return;
            }
            gtk_widget_grab_focus(widget);
        });
    }

    void grab_on_map(GtkWidget* widget, gpointer)
    {
        zub::process::ffi_guard([&] {
            g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(grab_on_map), nullptr);
            gtk_widget_grab_focus(widget);
        });
    }
}

std::optional<KeyboardKey> key_for_keyval(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        return KeyboardKey::of(Tag::Tab);
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_KP_Enter:
        return KeyboardKey::of(Tag::Enter);
    case GDK_KEY_BackSpace:
        return KeyboardKey::of(Tag::Backspace);
    case GDK_KEY_Escape:
        return KeyboardKey::of(Tag::Escape);
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return KeyboardKey::of(Tag::Home);
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return KeyboardKey::of(Tag::ArrowLeft);
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return KeyboardKey::of(Tag::ArrowUp);
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return KeyboardKey::of(Tag::ArrowRight);
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return KeyboardKey::of(Tag::ArrowDown);
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        return KeyboardKey::of(Tag::PageUp);
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        return KeyboardKey::of(Tag::PageDown);
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return KeyboardKey::of(Tag::End);
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
        return KeyboardKey::of(Tag::Insert);
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return KeyboardKey::of(Tag::Delete);
    default:
        break;
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return KeyboardKey::of_function(uint8_t(keyval - GDK_KEY_F1 + 1));
    guint32 character = gdk_keyval_to_unicode(keyval);
    if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return std::nullopt;
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F))
        return std::nullopt;
    return KeyboardKey::of_character(char32_t(character));
}

std::optional<uint8_t> key_modifiers(GdkModifierType state)
{
    if (state & (GDK_SUPER_MASK | GDK_META_MASK))
        return std::nullopt;
    uint8_t bits = 0;
    if (state & GDK_SHIFT_MASK)
        bits |= 1;
    if (state & GDK_CONTROL_MASK)
        bits |= 2 | 8;
    if (state & GDK_ALT_MASK)
        bits |= 4;
    return bits;
}

void focus_widget_now_or_when_mapped(GtkWidget* widget)
{
    if (gtk_widget_get_mapped(widget)) {
        gtk_widget_grab_focus(widget);
        return;
    }
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(grab_on_map), nullptr);
    g_signal_connect(widget, "map", G_CALLBACK(grab_on_map), nullptr);
}

void clear_focus_within(GtkWidget* widget)
{
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(grab_on_map), nullptr);
    GtkRoot* root = gtk_widget_get_root(widget);
    if (!root || !GTK_IS_WINDOW(root))
        return;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(root));
    if (focus && (focus == widget || gtk_widget_is_ancestor(focus, widget)))
        gtk_window_set_focus(GTK_WINDOW(root), nullptr);
}

void set_focusable_for_node(GtkWidget* widget, uint64_t node_key, bool focusable)
{
    gtk_widget_set_focusable(widget, focusable);
    gtk_widget_set_can_focus(widget, focusable);
    if (!focusable)
        return;
    ToolkitState& state = toolkit_state();
    if (state.focus_wired.contains(widget_key(widget)))
        return;
    // A widget that is no node's own view would otherwise leave its mark for the next widget made
    // at its address.
    forget_when_finalised(widget);
    state.focus_wired.insert(widget_key(widget), true);
    connect_owned(widget, "notify::has-focus", G_CALLBACK(focus_notified), new uint64_t(node_key));
    GtkGesture* press = gtk_gesture_click_new();
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
    g_signal_connect(press, "pressed", G_CALLBACK(pressed_to_focus), nullptr);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(press));
    install_node_key_controller(widget, node_key);
    install_focus_outline();
    gtk_widget_add_css_class(widget, "zub-focusable");
}

}
