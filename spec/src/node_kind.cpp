#include <zub/spec/node_kind.hpp>

#include <array>

namespace zub::spec {

namespace {

    constexpr std::array<std::string_view, NodeKind::COUNT> NAMES = {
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
    };

}

std::optional<uint8_t> NodeKind::from_name(std::string_view name)
{
    for (size_t i = 0; i < NAMES.size(); ++i)
        if (NAMES[i] == name)
            return static_cast<uint8_t>(i);
    return std::nullopt;
}

std::string_view NodeKind::name(uint8_t index)
{
    return index < NAMES.size() ? NAMES[index] : std::string_view {};
}

bool NodeKind::has_text_baseline(std::string_view name)
{
    auto index = from_name(name);
    if (!index)
        return true;
    switch (*index) {
    case 1: // label
    case 2: // button
    case 5: // text_field
    case 6: // text_area
    case 7: // picker
    case 18: // tree
    case 24: // list_item
        return true;
    default:
        return false;
    }
}

}
