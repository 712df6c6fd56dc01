#pragma once

#include <optional>
#include <string>

#include <gtk/gtk.h>

// The libadwaita application's identity.
namespace zub::gtk {

// The toolkit's built-in generic application id: not the application's own id, which directories,
// preferences and the launcher entry use.
inline constexpr const char* GENERIC_APPLICATION_ID = "org.zub.GtkToolkit";

// The id the libadwaita application runs under: ZUB_APP_ID when it is set to a valid application
// id; otherwise the application's own id when it has a valid one, else the id derived from its
// configured name (zub::process::app_id_from_name), so that two different applications never share
// one (GLib would hand the second one's start to the first); the generic id only when neither is
// configured. A value that is set but empty or invalid is logged as a warning (target
// zub_toolkit_gtk) before falling back, so a misconfigured environment cannot stop the application
// from starting.
std::string application_id(const std::optional<std::string>& own_id, const std::optional<std::string>& name);

}

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <zub/core/windows/window_types.hpp>

namespace zub::gtk {

// The argument list GLib sees: "zub", then, when documents were named, "--" and each of them, so
// that GLib emits "open" instead of "activate" and never sees the process's own options.
std::vector<std::string> application_arguments(const std::vector<std::string>& documents);

// What the first activation hands to the core: the main window's content container and its
// content size in logical pixels.
struct MountRequest {
    GtkApplication* application { nullptr };
    GtkWidget* root { nullptr };
    double width { 0.0 };
    double height { 0.0 };
};

struct ApplicationConfig {
    std::string title;
    double width { 0.0 };
    double height { 0.0 };
    // How the main window frames its content, with the smallest content size it may take.
    zub::core::WindowChromeOptions chrome {};
    // The application's own id and its configured name, which give the application id when
    // ZUB_APP_ID does not (application_id).
    std::optional<std::string> app_id {};
    std::optional<std::string> name {};
};

// Whether the toolkit's application hold is on `application` (the core's status module holds it).
bool application_is_held(GApplication* application);

// Runs the libadwaita application on the calling thread until it quits. The first "activate"
// (directly or after "open") builds the main window, calls `mount` once and presents the window;
// later activations do nothing. "open" forwards the URIs to the core; "shutdown" sends the
// WillTerminate phase to the window root; "app.quit" (<Primary>q) quits.
void run_gtk_application(ApplicationConfig config, std::function<void(const MountRequest&)> mount,
    std::vector<std::string> documents);

}
