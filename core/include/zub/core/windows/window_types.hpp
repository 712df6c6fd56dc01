#pragma once

// Window records shared by the window registry and the tree's window operations.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <zub/core/layout/layout_protocol.hpp>

namespace zub::core {

struct WindowOrigin {
    double x { 0.0 };
    double y { 0.0 };
    bool operator==(const WindowOrigin&) const = default;
};

// The state of a window as the application sees and sets it; the same byte travels in the
// toolkit's window-state events.
enum class WindowState : uint8_t {
    Normal = 0,
    Minimized = 1,
    Maximized = 2,
    Fullscreen = 3,
};

// A command for a native window: SetState (0) applies `state` (Normal leaves fullscreen and
// maximized); SetFrame (2) moves and/or resizes. Tag 1 is accepted and ignored.
struct WindowCommand {
    enum Tag : uint8_t { SetState = 0, Reserved = 1, SetFrame = 2 };
    Tag tag { SetState };
    WindowState state { WindowState::Normal };
    std::optional<WindowOrigin> origin;
    std::optional<Size> size;
    bool operator==(const WindowCommand&) const = default;

    static WindowCommand set_state(WindowState s) { return { SetState, s, std::nullopt, std::nullopt }; }
    static WindowCommand set_frame(std::optional<WindowOrigin> origin, std::optional<Size> size)
    {
        return { SetFrame, WindowState::Normal, origin, size };
    }
};

// How a native window frames its content, fixed when the window is built. The defaults are a
// plain window: header bar, decorations, resizable, the theme's background, no minimum size.
struct WindowChromeOptions {
    // 0 a header bar above the content; 1 window controls laid over the content; any other value
    // the content alone.
    uint8_t title_bar_style { 0 };
    bool decorated { true };
    bool resizable { true };
    // TRANSPARENT_BACKGROUND lets the desktop show through the window; any other value keeps the
    // theme's window background.
    uint8_t background_style { 0 };
    // The smallest content size (width, height) the window may take.
    std::optional<Size> min_size;
    bool operator==(const WindowChromeOptions&) const = default;

    static constexpr uint8_t TRANSPARENT_BACKGROUND = 4;
};

// The number or text on the application's launcher entry, or nothing (hidden). A count of 0 hides
// it as well; a backend that shows only counts ignores text.
struct LauncherBadge {
    std::variant<std::monostate, uint32_t, std::string> value;
    static LauncherBadge hidden() { return {}; }
    static LauncherBadge count(uint32_t n) { return { n }; }
    static LauncherBadge text(std::string t) { return { std::move(t) }; }
    bool operator==(const LauncherBadge&) const = default;
};

// One display monitor as the backend reports it.
struct Monitor {
    std::string id;
    std::string name;
    Rect geometry;
    Rect work_area;
    double scale_factor { 1.0 };
    bool primary { false };
    bool operator==(const Monitor&) const = default;
};

}
