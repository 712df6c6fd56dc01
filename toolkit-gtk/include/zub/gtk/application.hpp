#pragma once

#include <string>

// The libadwaita application's identity.
namespace zub::gtk {

// The toolkit's built-in generic application id: not the application's own id, which directories,
// preferences and the launcher entry use.
inline constexpr const char* GENERIC_APPLICATION_ID = "org.zub.GtkToolkit";

// ZUB_APP_ID when it is set to a valid application id; otherwise the generic id. A value that is
// set but empty or invalid is logged as a warning (target zub_toolkit_gtk) before falling back, so
// a misconfigured environment cannot stop the application from starting.
std::string application_id();

}
