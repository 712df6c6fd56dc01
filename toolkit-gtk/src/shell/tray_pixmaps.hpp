#pragma once

// The tray icon's images: a file or SVG text rendered at the sizes tray hosts pick from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <zub/platform/dbus/status_item_records.hpp>

namespace zub::gtk {

// The sizes rendered, in order.
inline constexpr int TRAY_PIXMAP_SIZES[] = { 16, 22, 32, 48 };

// One pixmap per size that loads, each a square of that size with the image's aspect kept. With
// a tint every pixel's red, green and blue become it, alpha kept.
std::vector<zub::platform::IconPixmap> tray_pixmaps_from_file(
    const std::filesystem::path& file, std::optional<uint8_t> tint);
std::vector<zub::platform::IconPixmap> tray_pixmaps_from_svg(
    std::string_view svg, std::optional<uint8_t> tint);

}
