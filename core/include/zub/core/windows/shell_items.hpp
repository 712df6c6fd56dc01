#pragma once

// What the core hands the desktop shell besides windows: the launcher's quick jumps, the status
// items of the tray, the launcher's progress, and captures of what a window painted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <zub/core/menus/menu.hpp>

namespace zub::core {

// One launcher quick jump: a route of the application and the title shown for it.
struct LauncherShortcutEntry {
    std::string route;
    std::string title;
    bool operator==(const LauncherShortcutEntry&) const = default;
};

// A raster image given with a status item; it takes part in change tests only.
struct StatusItemImage {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    double scale { 1.0 };
    int32_t width { 0 };
    int32_t height { 0 };
    bool operator==(const StatusItemImage&) const = default;
};

// One icon of the desktop's status area (tray) as the core describes it. The icon is none, a
// built-in symbol id, or a named image. An activate action of 0 makes the item a menu-only item.
struct StatusItemSpec {
    std::string id;
    std::string title;
    std::string tooltip;
    std::vector<MenuItem> menu;
    std::variant<std::monostate, uint8_t, std::string> icon;
    std::optional<StatusItemImage> image;
    uint64_t activate_action { 0 };
    bool tint { false };
};

// One action of a share sheet besides the platform's own: its title, the menu action that runs
// when the user picks it, and a symbol byte the sheet may show.
struct ShareSheetItem {
    std::string label;
    uint64_t action { 0 };
    uint8_t symbol { 0 };
    bool operator==(const ShareSheetItem&) const = default;
};

// What a share sheet is asked to show: a title (the subject), the text shared and the extra
// actions in order.
struct ShareSheetRequest {
    std::string title;
    std::string text;
    std::vector<ShareSheetItem> items;
    bool operator==(const ShareSheetRequest&) const = default;
};

// How the launcher entry shows progress: kinds 0 and 1 hide it, 2 and above show the fraction, 4
// and above also ask for the user's attention.
struct LauncherProgress {
    uint8_t kind { 0 };
    double fraction { 0.0 };
    bool shown() const { return kind >= 2; }
    bool urgent() const { return kind >= 4; }
};

// The state of a render checkpoint: no paint since it was armed, a paint happened, or why the
// window cannot be captured.
struct CaptureStatus {
    enum class State : uint8_t { Pending, Painted, Error };
    State state { State::Pending };
    std::string error;
    static CaptureStatus pending() { return { State::Pending, {} }; }
    static CaptureStatus painted() { return { State::Painted, {} }; }
    static CaptureStatus failed(std::string text) { return { State::Error, std::move(text) }; }
    bool operator==(const CaptureStatus&) const = default;
};

// The side and top margins a capture adds around the window content.
struct CaptureInsets {
    double side { 0.0 };
    double top { 0.0 };
    bool operator==(const CaptureInsets&) const = default;
};

}
