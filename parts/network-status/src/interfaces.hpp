#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <zub/network_status/network_status.hpp>

namespace zub::network_status::detail {

struct LinkScan {
    bool any_up { false };
    ConnectionKind kind { ConnectionKind::None };
};

// The interfaces in `net` (a /sys/class/net folder) that are up, merged; absent when the folder
// cannot be listed.
std::optional<LinkScan> scan_links(const std::filesystem::path& net);

// The reading below `root`, asking `metered` when some interface is up.
std::optional<NetworkStatus> network_status(
    const std::filesystem::path& root, const std::function<std::optional<bool>()>& metered);

}
