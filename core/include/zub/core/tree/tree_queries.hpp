#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/geometry/color.hpp>
#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/node.hpp>

// What queries answer about a node's widget: the state the widget shows, its appearance folded
// over its native ancestors, and the snapshot of every identified element.
namespace zub::core {

// The state of a widget as the toolkit reads it.
struct NativeState {
    // A scale's value or a progress bar's fraction.
    std::optional<double> number;
    // In window coordinates, while the widget is mapped.
    std::optional<Rect> frame;
    // A label's text, the label inside a button, a visible entry's text, or a text the toolkit
    // stored for the widget.
    std::optional<std::string> text;
    // 0 or 1 for toggles, switches and check buttons; 2 where it does not apply.
    uint8_t checked { 2 };
    uint8_t enabled { 1 };
    // Mapped window: 1 drawable, 0 not. Unmapped window: 2 when the widget and every ancestor
    // are visible, else 0.
    uint8_t displayed { 0 };
    bool operator==(const NativeState&) const = default;
};

// What one widget reports of its own appearance.
struct WidgetAppearance {
    std::optional<double> opacity;
    std::optional<Rect> frame; // in window coordinates, while mapped
    std::optional<std::pair<double, double>> translation;
    std::optional<Color> background;
};

// A node's appearance over its native ancestors: opacities multiplied, translations summed, its
// own frame, and the nearest background.
struct VisualState {
    bool has_opacity { false };
    double opacity { 1.0 };
    bool has_frame { false };
    Rect frame {};
    bool has_translation { false };
    double translation_x { 0.0 };
    double translation_y { 0.0 };
    bool has_background { false };
    Color background {};
};

struct ElementSnapshot {
    std::string element_id;
    AccessibilityProps accessibility;
    std::string_view kind;
    NativeState state;
};

// The root of the presentation (a sheet, a cover) the user sees, if any; element-id lookups prefer
// nodes under it. The window registry installs its lookup (the first open cover) when it records a
// window. The lookup runs while the tree is borrowed and must not call tree accessors.
void set_shown_presentation_lookup(std::function<std::optional<NodeId>()> lookup);
std::optional<NodeId> shown_presentation_root();

}
