#pragma once

#include <cstdint>
#include <optional>

namespace zub::core {

// A window's size class on one axis. Width: compact, medium, expanded, large, extra-large; height:
// compact, medium, expanded.
enum class WindowSizeClass : uint8_t {
    Compact = 0,
    Medium = 1,
    Expanded = 2,
    Large = 3,
    ExtraLarge = 4,
};

struct SizeClasses {
    WindowSizeClass width { WindowSizeClass::Compact };
    WindowSizeClass height { WindowSizeClass::Compact };
    friend bool operator==(const SizeClasses&, const SizeClasses&) = default;
};

// The classes of a content size in pixels. Width bounds 600, 840, 1200, 1600 and height bounds 480,
// 900 belong to the higher class; NaN is compact.
SizeClasses size_classes_for_size(double width, double height);

}
