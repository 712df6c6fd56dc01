#pragma once

#include <cstdint>
#include <optional>

#include <zub/core/geometry/color.hpp>

namespace zub::core {

// The creation record of a "zub.container" node: how the backend draws the container. The default
// draws nothing. It lives in the core because the core builds styled containers of its own (the
// drawn sheet chrome); the value layer (spec/) names it for the pieces.
struct ContainerProps {
    // Whether the container is a pointer target of its own (a surface with a background).
    bool targetable { false };
    // The platform surface drawn behind the children: 0 card, 1 window background, 255 none.
    uint8_t surface { 255 };
    double corner_radius { 0.0 };
    // Clips the children to the container's (rounded) shape.
    bool clip { false };
    // A solid fill drawn over the surface.
    std::optional<Color> fill;

    static constexpr uint8_t SURFACE_CARD = 0;
    static constexpr uint8_t SURFACE_BACKGROUND = 1;
    static constexpr uint8_t SURFACE_NONE = 255;

    friend bool operator==(const ContainerProps&, const ContainerProps&) = default;
};

}
