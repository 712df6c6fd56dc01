#include "interfaces.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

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

    std::optional<std::string> read_text(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        std::string text;
        char buffer[256];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ::close(fd);
                return std::nullopt;
            }
            if (got == 0)
                break;
            text.append(buffer, size_t(got));
        }
        ::close(fd);
        return text;
    }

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
            const auto text = read_text(entry.path() / "operstate");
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
