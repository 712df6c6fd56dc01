#pragma once

#include <cstdint>
#include <string>

#include <zub/core/container_props.hpp>
#include <zub/core/props.hpp>

// The creation records of the built-in leaf and container kinds: what a piece hands to the tree
// when it creates a "zub.label", "zub.button" or "zub.container" node. The backend recognises each
// by its type; the tree keeps the text that automation reads back.
namespace zub::spec {

struct LabelProps {
    std::string text;
    uint8_t alignment { 0 }; // 0 start, 1 center, 2 end, 3 justify
    bool dimmed { false };
    bool selectable { false };

    static void seed_piece_state(const LabelProps& props, zub::core::PieceState& state)
    {
        state.text = props.text;
    }
};

struct ButtonProps {
    std::string title;
    bool enabled { true };
    bool selected { false };

    static void seed_piece_state(const ButtonProps& props, zub::core::PieceState& state)
    {
        state.text = props.title;
        state.enabled = props.enabled ? 1 : 0;
        state.flag = props.selected ? 1 : 0;
    }
};

// The container record is the core's, which builds styled containers itself.
using ContainerProps = zub::core::ContainerProps;

}
