#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/input/cursor.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/node.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/core/motion/animation.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/transform.hpp>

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
// The piece in a node at least as large as the text set in the piece's own text style (the first
// one recorded down its single-child chain, else the body style): the text is a hidden label.
ModifierBox reserve_text_modifier(TextSource text);
// Keeps width ÷ height at the ratio. A fixed ratio that is not finite and above 0 makes no node:
// the piece is built as it is.
ModifierBox aspect_ratio_modifier(NumberSource ratio);

// The flex modifier as a wrapper function, to wrap a piece directly.
inline Wrapper expand(double weight, bool horizontal, bool vertical)
{
    return as_wrapper(flex_modifier(Flex { weight, horizontal, vertical }));
}

// The look of a styled container: 0 the toolkit's card, 1 its window background.
enum class SurfaceStyle : uint8_t { Card = 0, Background = 1 };

// A corner radius in pixels, or as a fraction (0..1) of half the container's shorter side.
enum class RadiusKind : uint8_t { Absolute = 0, Fraction = 1 };
struct CornerRadius {
    RadiusKind kind { RadiusKind::Absolute };
    double value { 0.0 };
    friend bool operator==(const CornerRadius&, const CornerRadius&) = default;
};
// The framework's radius scale: 4, 6, 10, 14 and 20 pixels.
enum class RadiusToken : uint8_t { XS = 0, S = 1, M = 2, L = 3, XL = 4 };
double radius_points(RadiusToken token);

// A background: rounded corners, a border, a shadow and a fill.
struct Background {
    using RadiusKind = zub::pieces::RadiusKind;
    RadiusKind radius_kind { RadiusKind::Absolute };
    double radius { 0.0 };
    std::optional<zub::spec::BackgroundBorder> border;
    std::optional<zub::spec::BackgroundShadow> shadow;
    std::optional<zub::spec::Paint> fill;
    uint8_t corner_mask { 15 };
    // Field by field; every double by IEEE comparison, so a NaN anywhere makes styles unequal.
    friend bool operator==(const Background&, const Background&) = default;
};
// The container props of a background at a size: a fractional radius is the fraction (clamped
// to 0..1) of half the shorter side (a NaN height gives the width); an absolute one stays when
// above 0. The content is clipped when `clip` is set, or when there is no shadow and the radius
// is above 0 or fractional.
zub::spec::DecorationProps resolve_background(
    const Background& style, bool clip, double width, double height);
// The size observer's hysteresis: a change counts only when one side moved by more than 0.25
// (or a difference is NaN).
bool size_changed(double old_width, double old_height, double width, double height);

using TransformSource = ValueSource<zub::spec::Transform>;

// A "zub.container" node with the empty decoration (it draws nothing), under the parent.
NodeId decoration_container(NodeId parent);
// A clipped container in the toolkit's card or background look, with the radius.
ModifierBox surface_modifier(SurfaceStyle style, double corner_radius);
// A container that draws the paint behind the piece.
ModifierBox fill_modifier(ValueSource<zub::spec::Paint> paint);
// A container drawing the background; a fractional radius follows the container's size.
ModifierBox background_modifier(ValueSource<Background> style, bool clip);
// The container's opacity (passed on unclamped) and transform, applied once even when fixed.
ModifierBox opacity_modifier(NumberSource value);
ModifierBox transform_modifier(TransformSource transform);
// The node's implicit animation: its frame changes animate with it.
ModifierBox animation_modifier(zub::core::Animation animation);

// Computed transforms from numbers: an offset, a rotation in degrees, a uniform scale.
TransformSource offset_transform(NumberSource x, NumberSource y);
TransformSource rotation_transform(NumberSource degrees);
TransformSource scale_transform(NumberSource factor);
// Computed backgrounds holding only a shadow, only a radius, or only a border (none when the
// width is not above 0).
ValueSource<Background> shadow_background(ValueSource<zub::spec::BackgroundShadow> shadow);
ValueSource<Background> radius_background(ValueSource<CornerRadius> radius);
ValueSource<Background> border_background(ValueSource<zub::spec::Color> color, NumberSource width);

// The element id a piece is given: a static text (never copied until set) or an owned one, with
// the declaration of the id (of its family for a keyed id) when there is one.
struct ElementKey {
    std::variant<std::string_view, std::string> text;
    const zub::core::ElementDeclaration* declaration { nullptr };

    static ElementKey fixed(
        std::string_view text, const zub::core::ElementDeclaration* declaration = nullptr);
    static ElementKey owned(std::string text, const zub::core::ElementDeclaration* declaration = nullptr);
    // A declared static id: the declaration's own text.
    static ElementKey declared(const zub::core::ElementDeclaration& declaration);
    // A keyed id: the family, ":", then the value with every byte but A-Z, a-z, 0-9, "-", ".",
    // "_" and "~" written as "%" and two upper-case hexadecimal digits (":" and "%" included), so
    // the first single ":" always separates family and value. Integers are written in decimal.
    static ElementKey keyed(const zub::core::ElementDeclaration& declaration, std::string_view value);
    template <class I>
    requires std::is_integral_v<I>
    static ElementKey keyed(const zub::core::ElementDeclaration& declaration, I value)
    {
        if constexpr (std::is_signed_v<I>)
            return keyed_number(declaration, int64_t(value));
        else
            return keyed_number(declaration, uint64_t(value));
    }
    std::string_view view() const;

private:
    static ElementKey keyed_number(const zub::core::ElementDeclaration& declaration, int64_t value);
    static ElementKey keyed_number(const zub::core::ElementDeclaration& declaration, uint64_t value);
};

// The hook behind Decorated::id: gives a copy of the key's text to the node that carries the
// built node's identity (the node it is linked to, or itself).
Hook element_id_hook(ElementKey key);
// The hook behind Decorated::keyed_id: binds that node's element id to the key `key` makes.
Hook keyed_element_id_hook(std::function<ElementKey()> key);
// The line limit of a text style: 0 becomes 1, and anything above 65535 becomes 65535.
uint16_t clamp_line_limit(uint64_t lines);
// An on-built callback that merges the style into the outermost node's text style (fields at
// their leave-unchanged values leave the node's as they are).
Hook text_style_callback(const zub::core::TextStyle& style);

// The signals an interaction-state modifier keeps: hovered (true on enter and move, false on
// leave), pressed and focused.
struct InteractionSignals {
    zub::reactive::Signal<bool> hovered;
    zub::reactive::Signal<bool> pressed;
    zub::reactive::Signal<bool> focused;
};

// Publishes the piece's node in the slot; the slot names no node once the building scope is gone.
ModifierBox node_slot_modifier(const NodeSlot& slot);
// Makes the node's text selectable.
ModifierBox selectable_modifier();
// Sets the element id on the node the piece answers, links not followed.
ModifierBox element_id_modifier(ElementKey key);
ModifierBox interaction_state_modifier(InteractionSignals signals);
// The node's own layout direction (Inherit drops it); a change lays the tree out at once.
ModifierBox layout_direction_modifier(ValueSource<zub::core::LayoutDirection> direction);
// The pointer shown over the node.
ModifierBox cursor_modifier(ValueSource<zub::core::Cursor> cursor);

}
