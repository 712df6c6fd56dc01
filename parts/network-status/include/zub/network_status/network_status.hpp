#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// Whether the machine is online, over which kind of link, and whether that link is metered.
namespace zub::network_status {

// Best first: an Ethernet link wins over Wi-Fi, Wi-Fi over cellular, cellular over any other.
enum class ConnectionKind : uint8_t { Wifi, Cellular, Ethernet, Other, None };

// "Wifi", "Cellular", "Ethernet", "Other" or "None".
std::string_view debug_name(ConnectionKind kind);

struct NetworkStatus {
    // Some interface other than "lo" is up.
    bool online { false };
    // Absent when the network manager cannot tell or cannot be asked.
    std::optional<bool> metered;
    ConnectionKind kind { ConnectionKind::None };

    bool operator==(const NetworkStatus&) const = default;
};

// The merge of one more interface that is up, named `name`, into the best kind found so far.
ConnectionKind merge_kind(ConnectionKind found, std::string_view name);

// Reads /sys/class/net and, when an interface is up, asks the network manager on the system bus
// (at most 150 ms). Absent when the interface list cannot be read. Safe on any thread.
std::optional<NetworkStatus> network_status();

// The same below `root` (the tests' fixture trees): reads `root`/sys/class/net.
std::optional<NetworkStatus> network_status(const std::filesystem::path& root);

// The network manager's "Metered" answer: absent when it is unknown or cannot be read.
std::optional<bool> metered_state();

// The network manager's metered enumeration: 1 and 3 (yes, guessed yes) true, 2 and 4 false,
// everything else absent.
std::optional<bool> metered_from_code(uint32_t code);

}
