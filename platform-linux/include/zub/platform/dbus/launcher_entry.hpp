#pragma once

// The launcher entry: a count badge, a progress bar and an urgency mark on the application's icon
// in docks that follow "com.canonical.Unity.LauncherEntry", sent as one broadcast signal per
// change. And whether the process runs in a Flatpak or Snap sandbox.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <zub/platform/dbus/connection.hpp>

namespace zub::platform {

// The badge values; an absent count or progress is hidden, an absent urgent is not urgent.
struct LauncherProps {
    std::optional<int64_t> count;
    std::optional<double> progress;
    std::optional<bool> urgent;

    bool operator==(const LauncherProps&) const = default;
};

// The debug form: "LauncherProps { count: Some(3), progress: None, urgent: Some(false) }".
std::ostream& operator<<(std::ostream& out, const LauncherProps& props);

// "/com/canonical/unity/launcherentry/" and the FNV-1a hash of the desktop id (`app_id` without a
// ".desktop" suffix).
std::string launcher_entry_path(std::string_view app_id);

// Emits one "Update" signal carrying every value.
Result<void, DbusError> launcher_entry_update(
    const Connection& connection, std::string_view app_id, const LauncherProps& props);

// Whether "/.flatpak-info" exists or SNAP is set (to anything, nothing included).
bool detect_sandbox();

}
