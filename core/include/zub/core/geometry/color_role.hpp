#pragma once

#include <cstddef>
#include <cstdint>

namespace zub::core {

// The 16 roles of a theme palette, in palette order. A role past Warning names no colour: the
// hooks answer transparent black for it.
enum class ColorRole : uint8_t {
    Accent = 0,
    Foreground,
    SecondaryForeground,
    WindowBackground,
    ViewBackground,
    TertiaryForeground,
    PlaceholderForeground,
    AccentForeground,
    Separator,
    Fill,
    SunkenBackground,
    PopoverBackground,
    Selection,
    Destructive,
    Success,
    Warning,
};

inline constexpr size_t COLOR_ROLE_COUNT = 16;

}
