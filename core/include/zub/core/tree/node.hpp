#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/motion/animation.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/core/tree/toolkit.hpp>

namespace zub::core {

// The text style a node carries: set on the node by the pieces' text-style setters and read by
// whatever measures or shows the text the node contains. Unset fields are 0 (the wide field, the
// line limit, the flag) or 255 (the two style codes). The first style code is a semantic text
// style (spec's Font tag: 3 Title 3, 4 Headline, 5 Subheadline, …); the second code, the wide
// field and the flag are carried for their readers and shown by no backend yet. The inherited
// byte is a mark the focus modifiers copy from node to node.
struct TextStyle {
    uint64_t word { 0 };
    uint16_t line_limit { 0 }; // most lines of text shown; 0 = no limit
    uint8_t style { 255 }; // the first style code
    uint8_t design { 255 }; // the second style code
    uint8_t flag { 0 };
    uint8_t inherited { 0 };
    bool operator==(const TextStyle&) const = default;
    // Whether anything but the inherited mark is set.
    bool is_set() const { return word != 0 || line_limit != 0 || style != 255 || design != 255 || flag != 0; }
};

struct AccessibilityProps {
    std::optional<std::string> identifier;
    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> value;
    uint8_t role { 0 };
    uint8_t role_level { 0 };
    uint8_t hidden { 0 };
    uint8_t second_flag { 0 };
    uint8_t selected { 2 }; // 2 = unset
};

struct MeasureCacheEntry {
    uint64_t width_key;
    uint64_t height_key;
    double width;
    double height;
};

struct BaselineCache {
    enum class State : uint8_t { None = 0, Value = 1, NotComputed = 2 };
    uint64_t width_key { 0 };
    uint64_t height_key { 0 };
    State state { State::NotComputed };
    double value { 0.0 };
};

// One node of the tree.
struct Node {
    std::optional<Rect> frame; // in the coordinates of the nearest ancestor with a native view
    std::optional<Size> content_size;
    BaselineCache baseline_cache;
    Animation animation; // the node's own animation; absent while its curve is NONE
    PieceState piece;
    std::optional<std::string> tooltip;
    uint8_t focused { 0 };
    std::vector<NodeId> children;
    std::vector<MeasureCacheEntry> measure_cache;
    std::optional<std::string> element_id;
    std::optional<std::string> stashed_element_id;
    AccessibilityProps accessibility;
    TextStyle text_style;
    LayoutTraits traits;
    std::string_view kind; // the kind's name (static text), as automation reports it
    NodeKind kind_id { NodeKind::Custom };
    NodeKindKey kind_key() const { return { kind_id, kind }; }
    NodeId parent { NodeId::null() };
    LayoutRef layout;
    NativeView native_view;
    uint8_t tooltip_set { 0 };
    uint8_t needs_measure { 1 };
    uint8_t needs_placement { 1 };
    uint8_t layout_boundary { 0 };
    uint8_t tweaked { 0 };
    // Cached number of native nodes that stand for this widget-less node (its topmost native
    // descendants); kept valid by the structural operations.
    uint8_t native_count_valid { 0 };
    // Which layout calls (1 measure, 2 place, 4 baseline) are running on this node right now.
    uint8_t in_layout { 0 };
    uint64_t native_count { 0 };
};

// One entry of the root list: a window's content, a popover's content or a detached native view,
// with the viewport it is laid out in.
struct RootEntry {
    NodeId root;
    std::optional<NodeId> anchor;
    double width { 0.0 };
    double height { 0.0 };
};

// The cache key of a proposed length: tenths, rounded half away from zero, negative and NaN as 0,
// saturating; an absent length is all ones.
uint64_t proposal_key(std::optional<double> value);

}
