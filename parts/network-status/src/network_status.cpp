#include "interfaces.hpp"

#include <system_error>

#include <zub/process/fd_io.hpp>
#include <zub/process/utf8.hpp>

namespace zub::network_status {

std::string_view debug_name(ConnectionKind kind)
{
    switch (kind) {
    case ConnectionKind::Wifi:
        return "Wifi";
    case ConnectionKind::Cellular:
        return "Cellular";
    case ConnectionKind::Ethernet:
        return "Ethernet";
    case ConnectionKind::Other:
        return "Other";
    case ConnectionKind::None:
        return "None";
    }
    return "None";
}

ConnectionKind merge_kind(ConnectionKind found, std::string_view name)
{
    if (name.size() >= 2) {
        if (name.starts_with("en") || name.starts_with("eth"))
            return ConnectionKind::Ethernet;
        if (name.starts_with("wl"))
            return found == ConnectionKind::Ethernet ? found : ConnectionKind::Wifi;
        if (name.starts_with("ww"))
            return found == ConnectionKind::None || found == ConnectionKind::Other ? ConnectionKind::Cellular
                                                                                   : found;
    }
    return found == ConnectionKind::None ? ConnectionKind::Other : found;
}

namespace detail {

    std::optional<LinkScan> scan_links(const std::filesystem::path& net)
    {
        std::error_code error;
        std::filesystem::directory_iterator entries(net, error);
        if (error)
            return std::nullopt;
        LinkScan scan;
        for (const auto& entry : entries) {
            const std::string name = entry.path().filename().string();
            if (name == "lo")
                continue;
            const auto text = process::read_whole_file(entry.path() / "operstate");
            if (!text || process::utf8::trim_white_space(*text) != "up")
                continue;
            scan.any_up = true;
            scan.kind = merge_kind(scan.kind, name);
        }
        return scan;
    }

    std::optional<NetworkStatus> network_status(
        const std::filesystem::path& root, const std::function<std::optional<bool>()>& metered)
    {
        const auto scan = scan_links(root / "sys/class/net");
        if (!scan)
            return std::nullopt;
        if (!scan->any_up)
            return NetworkStatus {};
        return NetworkStatus { true, metered(), scan->kind };
    }

}

std::optional<NetworkStatus> network_status(const std::filesystem::path& root)
{
    return detail::network_status(root, [] { return metered_state(); });
}

std::optional<NetworkStatus> network_status() { return network_status("/"); }

}
