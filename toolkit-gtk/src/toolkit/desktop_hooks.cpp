#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <adwaita.h>

#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/dialog_windows.hpp>
#include <zub/reactive/log.hpp>

// Cursors, toasts, announcements and the application hold.
namespace zub::gtk {

namespace {
    constexpr const char* LOG_TARGET = "zub_gtk::desktop";

    // The application this thread holds, if any.
    GApplication*& held_application()
    {
        thread_local GApplication* held = nullptr;
        return held;
    }
}

bool application_is_held(GApplication* application)
{
    return application && held_application() == application;
}

void GtkToolkit::set_widget_cursor(const zub::core::NativeView& view, const zub::core::Cursor& cursor)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    std::string name(cursor.name());
    if (name == "default") {
        // No cursor of its own: the enclosing widget's shows.
        gtk_widget_set_cursor(widget, nullptr);
        return;
    }
    // A name the cursor theme does not know shows the default arrow.
    GdkCursor* fallback = gdk_cursor_new_from_name("default", nullptr);
    GdkCursor* shown = gdk_cursor_new_from_name(name.c_str(), fallback);
    gtk_widget_set_cursor(widget, shown ? shown : fallback);
    if (shown)
        g_object_unref(shown);
    if (fallback)
        g_object_unref(fallback);
}

void GtkToolkit::show_native_toast(const zub::core::NativeView& view, std::string_view text)
{
    GtkWidget* widget = widget_of(view);
    if (!widget)
        return;
    // A preferences host's root shows nothing itself: its toasts go to its preferences dialog.
    if (GtkWidget* dialog = dialog_of_window(widget); dialog && ADW_IS_PREFERENCES_WINDOW(dialog)) {
        std::string title(text);
        adw_preferences_window_add_toast(ADW_PREFERENCES_WINDOW(dialog), adw_toast_new(title.c_str()));
        return;
    }
    GtkWidget* overlay = gtk_widget_get_ancestor(widget, ADW_TYPE_TOAST_OVERLAY);
    if (!overlay) {
        zub::log::debug(LOG_TARGET, "toast dropped: the widget is in no window with a toast overlay");
        return;
    }
    std::string title(text);
    AdwToast* toast = adw_toast_new(title.c_str());
    adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(overlay), toast);
}

void GtkToolkit::announce_message(std::string_view message, zub::core::Politeness politeness)
{
#if GTK_CHECK_VERSION(4, 14, 0)
    GtkApplication* application = GTK_APPLICATION(g_application_get_default());
    GtkWindow* window = application ? gtk_application_get_active_window(application) : nullptr;
    if (!window)
        return;
    std::string text(message);
    gtk_accessible_announce(GTK_ACCESSIBLE(window), text.c_str(),
        politeness == zub::core::Politeness::Assertive ? GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_HIGH
                                                       : GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_MEDIUM);
#else
    // This GTK has no announcements; assistive technology learns of changes from the widgets.
    zub::log::debug(LOG_TARGET,
        "announcement not spoken (no announcements in this GTK): {} bytes, politeness {}", message.size(),
        uint8_t(politeness));
#endif
}

void GtkToolkit::hold_native_application(bool hold)
{
    GApplication* application = g_application_get_default();
    GApplication*& held = held_application();
    if (!application)
        return;
    if (hold && held != application) {
        g_application_hold(application);
        held = application;
    } else if (!hold && held == application) {
        g_application_release(application);
        held = nullptr;
    }
}

}
