#include <zub/device_info/device_info.hpp>

#include <cmath>
#include <cstdlib>
#include <system_error>

#include <zub/process/fd_io.hpp>
#include <zub/process/utf8.hpp>

namespace zub::device_info {

namespace {

    namespace fs = std::filesystem;

    std::string read_trimmed(const fs::path& path)
    {
        return process::utf8::trim_white_space(process::read_whole_file(path).value_or(std::string()));
    }

    bool is_quote(char c) { return c == '"' || c == '\''; }

    // A decimal number as a float, the way a float parser reads it: a number too large becomes
    // infinity and one too small zero; hexadecimal forms and trailing text are refused.
    std::optional<float> parse_float(const std::string& text)
    {
        if (text.empty() || text.find_first_of("xXpP") != std::string::npos)
            return std::nullopt;
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        if (end != text.c_str() + text.size())
            return std::nullopt;
        return value;
    }

    float clamp_level(float level)
    {
        if (std::isnan(level))
            return 0.0f;
        return level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
    }

    BatteryState state_of(const std::string& status)
    {
        if (status == "Charging")
            return BatteryState::Charging;
        if (status == "Discharging")
            return BatteryState::Discharging;
        if (status == "Full")
            return BatteryState::Full;
        if (status == "Not charging")
            return BatteryState::NotCharging;
        return BatteryState::Unknown;
    }

}

std::optional<std::string> release_value(std::string_view text, std::string_view key)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r' && end < text.size())
            raw.remove_suffix(1);
        const std::string line = process::utf8::trim_white_space(raw);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            std::string value
                = process::utf8::trim_white_space(std::string_view(line).substr(key.size() + 1));
            size_t first = 0;
            while (first < value.size() && is_quote(value[first]))
                ++first;
            size_t last = value.size();
            while (last > first && is_quote(value[last - 1]))
                --last;
            value = process::utf8::trim_white_space(std::string_view(value).substr(first, last - first));
            if (!value.empty())
                return value;
        }
        if (end == text.size())
            break;
        start = end + 1;
    }
    return std::nullopt;
}

DeviceSystem system(const fs::path& root)
{
    const std::string release = process::read_whole_file(root / "etc/os-release").value_or(std::string());
    DeviceSystem result;
    result.os_name
        = release_value(release, "NAME").value_or(release_value(release, "PRETTY_NAME").value_or("Linux"));
    result.os_version = release_value(release, "VERSION_ID").value_or("Unknown");
    result.model = read_trimmed(root / "sys/devices/virtual/dmi/id/product_name");
    if (result.model.empty())
        result.model = "Linux";
    return result;
}

std::optional<Battery> battery(const fs::path& root)
{
    std::error_code error;
    fs::directory_iterator entries(root / "sys/class/power_supply", error);
    if (error)
        return std::nullopt;
    for (const auto& entry : entries) {
        const auto type = process::read_whole_file(entry.path() / "type");
        if (!type || process::utf8::trim_white_space(*type) != "Battery")
            continue;
        Battery found;
        if (const auto capacity = parse_float(read_trimmed(entry.path() / "capacity")))
            found.level = clamp_level(*capacity / 100.0f);
        found.state = state_of(read_trimmed(entry.path() / "status"));
        return found;
    }
    return std::nullopt;
}

DeviceSystem system() { return system("/"); }

std::optional<Battery> battery() { return battery("/"); }

std::optional<uint8_t> battery_percent(std::optional<float> level)
{
    if (!level)
        return std::nullopt;
    // At most 100 after the clamp, so the whole-number range of u8 is never left.
    return static_cast<uint8_t>(std::round(clamp_level(*level) * 100.0f));
}

}
