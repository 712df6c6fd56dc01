#pragma once

#include <cstdint>
#include <optional>

#include <zub/pieces/piece.hpp>
#include <zub/pieces/space.hpp>
#include <zub/pieces/value_source.hpp>

// The values the decorated builder's modifier methods take, and the modifiers they push. Each
// factory makes one modifier record; Decorated's methods push it onto the wrapper list. Numbers
// are not validated unless a modifier says so.
namespace zub::pieces {

// Which ways a flexible piece takes the space offered to it.
enum class FlexAxis : uint8_t { Horizontal = 0, Vertical = 1, Both = 2 };

// A layout weight: the share of what is left along its parent's axis that a growing child takes
// (a weight not above 0, or NaN, counts as 1), and the directions in which it fills what it is
// offered.
struct Flex {
    double weight { 1.0 };
    bool expand_h { false };
    bool expand_v { false };
    static Flex along(FlexAxis axis)
    {
        return Flex { 1.0, axis != FlexAxis::Vertical, axis != FlexAxis::Horizontal };
    }
};

// Four insets: top, leading, bottom, trailing. Leading is the right edge in right-to-left layout.
struct EdgeInsets {
    double top { 0.0 };
    double leading { 0.0 };
    double bottom { 0.0 };
    double trailing { 0.0 };
    // Member by member, IEEE: a NaN inset makes two insets unequal.
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};
using Padding = ValueSource<EdgeInsets>;
using NumberSource = ValueSource<double>;

// Nine positions, row by row.
enum class Alignment : uint8_t {
    TopLeading = 0,
    Top = 1,
    TopTrailing = 2,
    Leading = 3,
    Center = 4,
    Trailing = 5,
    BottomLeading = 6,
    Bottom = 7,
    BottomTrailing = 8,
};

// A fixed size on either axis, or both; an absent axis is left to the piece. Sizes that are not
// finite and above 0 count as 0.
struct FrameSize {
    std::optional<NumberSource> width;
    std::optional<NumberSource> height;
};

// A "zub.layout" node carrying the weight and the two expand flags in its layout traits.
ModifierBox flex_modifier(const Flex& flex);
// Insets around the piece.
ModifierBox padding_modifier(Padding insets);
// Offers the piece at most the width (exactly it when no width is offered); never wider.
ModifierBox max_width_modifier(NumberSource width);
// At least the width (the height): the piece is offered and placed with the larger one.
ModifierBox min_width_modifier(NumberSource width);
// Heights below 0, and NaN, count as 0.
ModifierBox min_height_modifier(NumberSource height);
// The piece at its own size, positioned in what the node is given.
ModifierBox align_modifier(Alignment alignment);
// Fixes the given axes; both fixed makes the node a measurement boundary.
ModifierBox frame_modifier(FrameSize size);
// Keeps width ÷ height at the ratio. A fixed ratio that is not finite and above 0 makes no node:
// the piece is built as it is.
ModifierBox aspect_ratio_modifier(NumberSource ratio);

// The same modifiers under the names the wrapper functions had, for `.wrap(...)`.
inline ModifierBox padding(Padding insets) { return padding_modifier(std::move(insets)); }
inline ModifierBox min_width(NumberSource width) { return min_width_modifier(std::move(width)); }
inline ModifierBox expand(double weight, bool horizontal, bool vertical)
{
    return flex_modifier(Flex { weight, horizontal, vertical });
}
inline ModifierBox frame(std::optional<NumberSource> width, std::optional<NumberSource> height)
{
    return frame_modifier(FrameSize { std::move(width), std::move(height) });
}

}
