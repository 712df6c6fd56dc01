#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zub::spec {

enum class AccessibilityRole : uint8_t {
    None = 0,
    Button,
    Toggle,
    Slider,
    TextInput,
    Heading,
    Image,
    Meter,
    Group,
    Tree,
    TreeItem,
    Tab,
    TabList,
};

// What assistive technologies read of one node. Updates carry only what they change.
struct Accessibility {
    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> value;
    std::optional<std::string> identifier;
    AccessibilityRole role { AccessibilityRole::None };
    uint8_t level { 0 };
    bool hidden { false };
    bool second_flag { false };
    std::optional<bool> selected;

    // Present texts replace, a non-zero role replaces role and level, flags are or-ed in (never
    // cleared), a given `selected` replaces.
    void merge(const Accessibility& update);

    friend bool operator==(const Accessibility&, const Accessibility&) = default;
};

}
