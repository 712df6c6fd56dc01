#pragma once

#include <functional>
#include <string>

// How the backend hands a URI to the desktop: GIO's default handler for its scheme, launched with
// the display's launch context. Tests put a launcher of their own in its place.
namespace zub::gtk {

// Answers whether a handler took the URI.
using UriLauncher = std::function<bool(const std::string& uri)>;

// Replaces the launcher; an empty one restores the desktop's. Answers the launcher it replaced
// (empty for the desktop's). GTK thread only.
UriLauncher set_uri_launcher(UriLauncher launcher);

// Hands the URI to the current launcher.
bool launch_uri(const std::string& uri);

}
