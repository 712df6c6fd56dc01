#pragma once

#include <optional>
#include <string>
#include <string_view>

// Deep links: routes handed to the application from outside, by ZUB_DEEPLINK at start-up or by the
// platform while the application runs. They pass through the process-wide open-URL slot and reach
// the navigation only on the UI thread.
namespace zub::core {

// ZUB_DEEPLINK when it is set, valid text and not empty; else the platform's pending open URL when
// it is not empty (left in its slot).
std::optional<std::string> pending_deep_link();
bool has_pending_deep_link();

// The launch step after DidLaunch: navigates to the pending deep link (a link nothing takes logs
// "launch deep link {} did not match a route"), then empties the platform's slot so that the link
// is not opened a second time.
void open_launch_deep_link();

// Hands a route to the platform's open-URL slot and, once the main poster exists, to the
// navigation through a posted job (request_route: nothing happens when it is already shown).
void deliver_deep_link(std::string_view route);

// Installs, once per process, the handler told of every link that arrives in the slot.
void watch_platform_links();

}
