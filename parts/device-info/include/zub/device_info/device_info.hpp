#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What machine and operating system the application runs on, and how its battery is doing. Every
// reading falls back to a default instead of failing.
namespace zub::device_info {

struct DeviceSystem {
    // The firmware's product name, else "Linux".
    std::string model;
    // NAME, else PRETTY_NAME of the release file, else "Linux".
    std::string os_name;
    // VERSION_ID, else "Unknown".
    std::string os_version;
    bool is_simulator { false };

    bool operator==(const DeviceSystem&) const = default;
};

enum class BatteryState : uint8_t { Charging, Discharging, Full, NotCharging, Unknown };

struct Battery {
    // 0.0 to 1.0; absent when the capacity cannot be read.
    std::optional<float> level;
    BatteryState state { BatteryState::Unknown };

    bool operator==(const Battery&) const = default;
};

DeviceSystem system();
// The first battery of /sys/class/power_supply in directory order; absent when there is none.
std::optional<Battery> battery();

// The same below `root` (the tests' fixture trees): `root`/etc/os-release,
// `root`/sys/devices/virtual/dmi/id/product_name and `root`/sys/class/power_supply.
DeviceSystem system(const std::filesystem::path& root);
std::optional<Battery> battery(const std::filesystem::path& root);

// The level as a whole percentage, rounded half away from zero; absent stays absent.
std::optional<uint8_t> battery_percent(std::optional<float> level);

// The value of `key` in the text of a release file: the first line "key=value" whose value, trimmed
// and stripped of quotes, is not empty.
std::optional<std::string> release_value(std::string_view text, std::string_view key);

}
