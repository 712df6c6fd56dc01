#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The kinds of node the framework itself knows. A node keeps its kind as this value; the kind's
// name ("zub.label") is the text automation reports and logs print, converted here and nowhere
// else. Every other name (a piece's own renderer kind, "zub.piece.<name>") is Custom: the tree
// keeps the name and the backend finds its renderer by it.
namespace zub::core {

enum class NodeKind : uint8_t {
    Container = 0,
    Label = 1,
    Button = 2,
    Toggle = 3,
    Slider = 4,
    TextField = 5,
    TextArea = 6,
    Picker = 7,
    Divider = 8,
    Scroll = 9,
    Image = 10,
    Progress = 11,
    Canvas = 12,
    Nav = 13,
    NavPage = 14,
    NavMenu = 15,
    List = 16,
    ListCell = 17,
    Tree = 18,
    Cover = 19,
    Inspector = 20,
    InspectorPane = 21,
    Split = 22,
    SplitPane = 23,
    ListItem = 24,
    Layout = 25, // a layout-only node: no widget of its own
    Custom = 26,
};

inline constexpr size_t NODE_KIND_COUNT = size_t(NodeKind::Custom);

namespace detail {
    // The names of the built-in kinds, in the order of NodeKind.
    inline constexpr std::array<std::string_view, NODE_KIND_COUNT> NODE_KIND_NAMES = {
        "zub.container",
        "zub.label",
        "zub.button",
        "zub.toggle",
        "zub.slider",
        "zub.text_field",
        "zub.text_area",
        "zub.picker",
        "zub.divider",
        "zub.scroll",
        "zub.image",
        "zub.progress",
        "zub.canvas",
        "zub.nav",
        "zub.nav_page",
        "zub.nav_menu",
        "zub.list",
        "zub.list_cell",
        "zub.tree",
        "zub.cover",
        "zub.inspector",
        "zub.inspector_pane",
        "zub.split",
        "zub.split_pane",
        "zub.list_item",
        "zub.layout",
    };
}

// The kind a name stands for; Custom for every name outside the built-in kinds.
constexpr NodeKind node_kind_of(std::string_view name)
{
    for (size_t i = 0; i < detail::NODE_KIND_NAMES.size(); ++i)
        if (detail::NODE_KIND_NAMES[i] == name)
            return NodeKind(i);
    return NodeKind::Custom;
}

// The name of a built-in kind; the empty text for Custom.
constexpr std::string_view node_kind_name(NodeKind kind)
{
    size_t index = size_t(kind);
    return index < detail::NODE_KIND_NAMES.size() ? detail::NODE_KIND_NAMES[index] : std::string_view {};
}

static_assert(
    node_kind_of("zub.layout") == NodeKind::Layout && node_kind_name(NodeKind::Label) == "zub.label");

// A node's kind as the backend hooks receive it: the built-in kind, and the kind's name (static
// text), by which the backend finds the renderer of a Custom kind.
struct NodeKindKey {
    NodeKind kind { NodeKind::Custom };
    std::string_view name;

    // The key of a kind name.
    static constexpr NodeKindKey of(std::string_view name) { return { node_kind_of(name), name }; }
    friend constexpr bool operator==(const NodeKindKey&, const NodeKindKey&) = default;
};

}
