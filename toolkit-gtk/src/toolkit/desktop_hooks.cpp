#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <dlfcn.h>

#include <adwaita.h>

#include <zub/core/environment/native_support.hpp>
#include <zub/gtk/application/uri_launcher.hpp>
#include <zub/gtk/input/focus.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/dialog_windows.hpp>
#include <zub/reactive/log.hpp>

// Cursors, toasts, announcements, the application hold and quit, links, monitors and the modifier
// keys held.
namespace zub::gtk {

namespace {
    constexpr const char* LOG_TARGET = "zub_gtk::desktop";

    // The application this thread holds, if any.
    GApplication*& held_application()
    {
        thread_local GApplication* held = nullptr;
        return held;
    }

    UriLauncher& installed_launcher()
    {
        thread_local UriLauncher launcher;
        return launcher;
    }

    bool launch_with_desktop(const std::string& uri)
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
        GError* error = nullptr;
        bool launched = g_app_info_launch_default_for_uri(
            uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
        if (error) {
            zub::log::debug(LOG_TARGET, "no handler opened the link: {}", error->message);
            g_error_free(error);
        }
        if (context)
            g_object_unref(context);
        return launched;
    }
}

UriLauncher set_uri_launcher(UriLauncher launcher)
{
    UriLauncher previous = std::move(installed_launcher());
    installed_launcher() = std::move(launcher);
    return previous;
}

bool launch_uri(const std::string& uri)
{
    if (const UriLauncher& launcher = installed_launcher())
        return launcher(uri);
    return launch_with_desktop(uri);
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

bool announce_function_available() { return dlsym(RTLD_DEFAULT, "gtk_accessible_announce") != nullptr; }

bool GtkToolkit::open_native_url(std::string_view url)
{
    std::string uri(url);
    if (uri.empty() || uri.find('\0') != std::string::npos)
        return false;
    return launch_uri(uri);
}

void GtkToolkit::quit_application()
{
    if (GApplication* application = g_application_get_default())
        g_application_quit(application);
}

std::vector<zub::core::Monitor> GtkToolkit::native_monitors()
{
    GdkDisplay* display = gdk_display_get_default();
    return display ? monitors_of(gdk_display_get_monitors(display)) : std::vector<zub::core::Monitor> {};
}

uint8_t GtkToolkit::current_modifier_keys()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
    if (!keyboard)
        return 0;
    // Super and Meta have no bit of their own; the keys the core knows are read as they are held.
    auto held = GdkModifierType(gdk_device_get_modifier_state(keyboard) & ~(GDK_SUPER_MASK | GDK_META_MASK));
    return key_modifiers(held).value_or(0);
}

std::vector<zub::core::Monitor> monitors_of(GListModel* list)
{
    std::vector<zub::core::Monitor> monitors;
    for (guint i = 0; list && i < g_list_model_get_n_items(list); ++i) {
        GObject* item = static_cast<GObject*>(g_list_model_get_item(list, i));
        if (GDK_IS_MONITOR(item)) {
            GdkMonitor* monitor = GDK_MONITOR(item);
            zub::core::Monitor entry;
            const char* connector = gdk_monitor_get_connector(monitor);
            entry.id = connector ? connector : std::to_string(monitors.size());
#if GTK_CHECK_VERSION(4, 10, 0)
            const char* description = gdk_monitor_get_description(monitor);
#else
            const char* description = nullptr; // this GTK describes no monitor
#endif
            const char* model = gdk_monitor_get_model(monitor);
            entry.name = description ? description : model ? model : "";
            GdkRectangle geometry {};
            gdk_monitor_get_geometry(monitor, &geometry);
            entry.geometry = zub::core::Rect { double(geometry.x), double(geometry.y), double(geometry.width),
                double(geometry.height) };
            entry.work_area = entry.geometry;
            entry.scale_factor = double(gdk_monitor_get_scale_factor(monitor));
            entry.primary = monitors.empty();
            monitors.push_back(std::move(entry));
        }
        g_object_unref(item);
    }
    return monitors;
}

}
