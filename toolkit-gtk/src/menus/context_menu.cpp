#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <zub/gtk/input/gestures.hpp>
#include <zub/gtk/menus/menus.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/widget_registry.hpp>

// Menus built on demand at the pointer: a secondary click or a long press on the widget asks the
// stored builder for the entries at the press position and pops them up there; a button's menu
// opens below the button from its click.
namespace zub::gtk {

namespace {
    struct MenuRegistries {
        zub::spec::WidgetRegistry<zub::core::MenuBuilder> builders;
        zub::spec::WidgetRegistry<bool> wired;
    };
    MenuRegistries& registries()
    {
        thread_local MenuRegistries state;
        return state;
    }

    void open_at(GtkWidget* widget, double x, double y)
    {
        std::optional<zub::core::MenuBuilder> builder = registries().builders.get(widget_key(widget));
        if (!builder || !*builder || !**builder)
            return;
        // The builder runs with no registry borrowed: it may install menus itself.
        std::vector<zub::core::MenuItem> entries = (**builder)(x, y);
        if (entries.empty())
            return;
        GtkWidget* popover = present_menu_popover(widget, entries);
        point_popover_at(popover, x, y);
        gtk_popover_popup(GTK_POPOVER(popover));
    }

    void secondary_pressed(GtkGestureClick* gesture, int, double x, double y, gpointer)
    {
        zub::process::ffi_guard([&] {
            open_at(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)), x, y);
            gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        });
    }
    void long_pressed(GtkGestureLongPress* gesture, double x, double y, gpointer)
    {
        zub::process::ffi_guard(
            [&] { open_at(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)), x, y); });
    }

}

void GtkToolkit::attach_context_menu(
    const zub::core::NativeView& view, uint64_t, const zub::core::MenuBuilder& builder)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    registries().builders.insert(widget_key(widget), builder);
    if (registries().wired.get(widget_key(widget)))
        return;
    registries().wired.insert(widget_key(widget), true);
    make_hit_testable(widget);
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
    g_signal_connect(click, "pressed", G_CALLBACK(secondary_pressed), nullptr);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(click));
    GtkGesture* press = gtk_gesture_long_press_new();
    g_signal_connect(press, "pressed", G_CALLBACK(long_pressed), nullptr);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(press));
}

void GtkToolkit::set_native_button_menu(
    const zub::core::NativeView& view, uint64_t, const zub::core::MenuBuilder& builder)
{
    GtkWidget* widget = widget_of(view);
    if (!widget || !GTK_IS_BUTTON(widget) || !builder)
        return;
    // The click opens the menu instead of tapping the node. The action lives in a registry entry
    // of the button itself, so the widget it names outlives it.
    ButtonAction open = std::make_shared<const std::function<void()>>([widget, builder] {
        std::vector<zub::core::MenuItem> entries = (*builder)(0.0, 0.0);
        if (!entries.empty())
            popup_menu_below(widget, entries);
    });
    toolkit_state().button_actions.insert(widget_key(widget), std::move(open));
}

}
