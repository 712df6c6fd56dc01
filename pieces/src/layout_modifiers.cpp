#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/child_tuple.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/text_binding.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>

#include "replaceable_layout.hpp"

// The layout modifiers: each creates one "zub.layout" node whose layout object sizes and places
// the wrapped piece, builds the piece as that node's only child and answers the layout node. A
// computed value is read once untracked for the build; its binding (seeded with that value) then
// writes each new value into the same layout object and invalidates the node's layout: the node
// is never rebuilt.
namespace zub::pieces {

using zub::core::LayoutTraits;
using zub::core::PropsValue;

namespace {

    NodeId layout_node(
        NodeId parent, zub::core::LayoutRef layout, const LayoutTraits& traits = {}, bool boundary = false)
    {
        NodeId id
            = zub::core::create_layout_node(std::move(layout), zub::core::TextStyle {}, boundary, traits);
        zub::core::finish_tree_call();
        zub::core::with_tree_call(&zub::core::NativeTree::append_child, parent, id);
        return id;
    }

    zub::core::Insets core_insets(const EdgeInsets& insets)
    {
        return zub::core::Insets { insets.top, insets.leading, insets.bottom, insets.trailing };
    }

    void invalidate(NodeId node)
    {
        zub::core::with_tree_call(&zub::core::NativeTree::invalidate_layout, node);
    }

    class FlexModifier final : public Modifier {
    public:
        explicit FlexModifier(const Flex& flex)
            : m_flex(flex)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            LayoutTraits traits;
            traits.weight = m_flex.weight;
            traits.expand_width = m_flex.expand_h;
            traits.expand_height = m_flex.expand_v;
            NodeId node = zub::core::append_new_layout_node(
                parent, std::make_shared<zub::core::ExpandLayout>(m_flex.expand_h, m_flex.expand_v), traits);
            build_piece(std::move(inner), node);
            return node;
        }

    private:
        Flex m_flex;
    };

    class PaddingModifier final : public Modifier {
    public:
        explicit PaddingModifier(Padding insets)
            : m_insets(std::move(insets))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            EdgeInsets initial = m_insets.evaluate_untracked();
            if (!m_insets.is_dynamic()) {
                NodeId node = zub::core::append_new_layout_node(
                    parent, std::make_shared<zub::core::InsetLayout>(core_insets(initial)));
                build_piece(std::move(inner), node);
                return node;
            }
            auto layout = std::make_shared<detail::ReplaceableLayout>(
                std::make_shared<zub::core::InsetLayout>(core_insets(initial)));
            NodeId node = zub::core::append_new_layout_node(parent, layout);
            build_piece(std::move(inner), node);
            bind_seeded<EdgeInsets>(
                initial, [source = std::move(m_insets)] { return source.evaluate(); },
                [layout, node](const EdgeInsets& value) {
                    layout->replace(std::make_shared<zub::core::InsetLayout>(core_insets(value)));
                    invalidate(node);
                });
            return node;
        }

    private:
        Padding m_insets;
    };

    // One number in a layout object: the maximum width, the minimum width or height, or the
    // aspect ratio. `stored` turns the number into what the layout holds (the minimum height is
    // never below 0); the binding compares the numbers as computed.
    template <class L>
    NodeId build_number_layout(NumberSource number, double (*stored)(double), BoxedPiece inner, NodeId parent)
    {
        double initial = number.evaluate_untracked();
        if (!number.is_dynamic()) {
            NodeId node = zub::core::append_new_layout_node(parent, std::make_shared<L>(stored(initial)));
            build_piece(std::move(inner), node);
            return node;
        }
        auto layout = std::make_shared<detail::ReplaceableLayout>(std::make_shared<L>(stored(initial)));
        NodeId node = zub::core::append_new_layout_node(parent, layout);
        build_piece(std::move(inner), node);
        bind_seeded<double>(
            initial, [source = std::move(number)] { return source.evaluate(); },
            [layout, node, stored](double value) {
                layout->replace(std::make_shared<L>(stored(value)));
                invalidate(node);
            });
        return node;
    }

    template <class L> class NumberModifier final : public Modifier {
    public:
        NumberModifier(NumberSource number, double (*stored)(double))
            : m_number(std::move(number))
            , m_stored(stored)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            return build_number_layout<L>(std::move(m_number), m_stored, std::move(inner), parent);
        }

    private:
        NumberSource m_number;
        double (*m_stored)(double);
    };

    double as_given(double value) { return value; }
    // max(value, 0), a NaN giving 0.
    double not_negative(double value) { return value > 0.0 ? value : 0.0; }

    class AlignModifier final : public Modifier {
    public:
        explicit AlignModifier(Alignment alignment)
            : m_alignment(alignment)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = zub::core::append_new_layout_node(
                parent, std::make_shared<zub::core::AlignLayout>(static_cast<uint8_t>(m_alignment)));
            build_piece(std::move(inner), node);
            return node;
        }

    private:
        Alignment m_alignment;
    };

    struct FrameValues {
        std::optional<double> width;
        std::optional<double> height;
        friend bool operator==(const FrameValues&, const FrameValues&) = default;
    };

    // A frame dimension stays when finite and above 0; negative, NaN and infinite sizes give 0.
    std::optional<double> frame_dimension(const std::optional<NumberSource>& source)
    {
        if (!source)
            return std::nullopt;
        double value = source->evaluate();
        return std::isfinite(value) && value > 0.0 ? value : 0.0;
    }

    class FrameModifier final : public Modifier {
    public:
        explicit FrameModifier(FrameSize size)
            : m_size(std::move(size))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            auto resolve = [size = m_size] {
                return FrameValues { frame_dimension(size.width), frame_dimension(size.height) };
            };
            FrameValues initial = zub::reactive::untrack(resolve);
            bool computed = (m_size.width && m_size.width->is_dynamic())
                || (m_size.height && m_size.height->is_dynamic());
            // A frame fixed on both axes never changes size: its node bounds re-measurement.
            bool boundary = m_size.width && m_size.height && !computed;
            auto layout = std::make_shared<detail::ReplaceableLayout>(
                std::make_shared<zub::core::FixedFrameLayout>(initial.width, initial.height));
            NodeId node = layout_node(parent, layout, {}, boundary);
            build_piece(std::move(inner), node);
            if (computed) {
                bind_seeded<FrameValues>(
                    initial, std::move(resolve), [layout, node](const FrameValues& value) {
                        layout->replace(
                            std::make_shared<zub::core::FixedFrameLayout>(value.width, value.height));
                        invalidate(node);
                    });
            }
            return node;
        }

    private:
        FrameSize m_size;
    };

    class AspectRatioModifier final : public Modifier {
    public:
        explicit AspectRatioModifier(NumberSource ratio)
            : m_ratio(std::move(ratio))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            double ratio = m_ratio.evaluate_untracked();
            // A fixed ratio that cannot keep a shape leaves the piece as it is; a computed one is
            // followed whatever it yields.
            if (!m_ratio.is_dynamic() && !(std::isfinite(ratio) && ratio > 0.0))
                return build_piece(std::move(inner), parent);
            return build_number_layout<zub::core::AspectLayout>(
                std::move(m_ratio), as_given, std::move(inner), parent);
        }

    private:
        NumberSource m_ratio;
    };

}

NodeId append_absent_child(NodeId parent)
{
    LayoutTraits traits;
    traits.is_transparent = true;
    traits.keeps_empty_cell = true;
    return zub::core::append_new_layout_node(
        parent, std::make_shared<zub::core::PlainContainerLayout>(), traits);
}

ModifierBox flex_modifier(const Flex& flex) { return std::make_unique<FlexModifier>(flex); }
ModifierBox padding_modifier(Padding insets) { return std::make_unique<PaddingModifier>(std::move(insets)); }
ModifierBox max_width_modifier(NumberSource width)
{
    return std::make_unique<NumberModifier<zub::core::MaxWidthLayout>>(std::move(width), as_given);
}
ModifierBox min_width_modifier(NumberSource width)
{
    return std::make_unique<NumberModifier<zub::core::MinWidthLayout>>(std::move(width), as_given);
}
ModifierBox min_height_modifier(NumberSource height)
{
    return std::make_unique<NumberModifier<zub::core::MinHeightLayout>>(std::move(height), not_negative);
}
ModifierBox align_modifier(Alignment alignment) { return std::make_unique<AlignModifier>(alignment); }
ModifierBox frame_modifier(FrameSize size) { return std::make_unique<FrameModifier>(std::move(size)); }
ModifierBox aspect_ratio_modifier(NumberSource ratio)
{
    return std::make_unique<AspectRatioModifier>(std::move(ratio));
}

Decorated&& Decorated::flex(FlexAxis axis) &&
{
    return std::move(*this).push_wrapper(flex_modifier(Flex::along(axis)));
}
Decorated&& Decorated::flex() && { return std::move(*this).flex(FlexAxis::Horizontal); }
Decorated&& Decorated::flex_with(const Flex& flex) &&
{
    return std::move(*this).push_wrapper(flex_modifier(flex));
}
Decorated&& Decorated::padding(Padding insets) &&
{
    return std::move(*this).push_wrapper(padding_modifier(std::move(insets)));
}
Decorated&& Decorated::padding(const EdgeInsets& insets) &&
{
    return std::move(*this).padding(Padding(insets));
}
Decorated&& Decorated::padding(double all) &&
{
    return std::move(*this).padding(EdgeInsets { all, all, all, all });
}
Decorated&& Decorated::padding(Space step) && { return std::move(*this).padding(points(step)); }
Decorated&& Decorated::max_width(NumberSource width) &&
{
    return std::move(*this).push_wrapper(max_width_modifier(std::move(width)));
}
Decorated&& Decorated::min_width(NumberSource width) &&
{
    return std::move(*this).push_wrapper(min_width_modifier(std::move(width)));
}
Decorated&& Decorated::min_height(NumberSource height) &&
{
    return std::move(*this).push_wrapper(min_height_modifier(std::move(height)));
}
Decorated&& Decorated::align(Alignment alignment) &&
{
    return std::move(*this).push_wrapper(align_modifier(alignment));
}
Decorated&& Decorated::frame(double width, double height) &&
{
    return std::move(*this).frame_size(FrameSize { NumberSource(width), NumberSource(height) });
}
Decorated&& Decorated::width(double width) &&
{
    return std::move(*this).frame_size(FrameSize { NumberSource(width), std::nullopt });
}
Decorated&& Decorated::height(double height) &&
{
    return std::move(*this).frame_size(FrameSize { std::nullopt, NumberSource(height) });
}
Decorated&& Decorated::frame_size(FrameSize size) &&
{
    return std::move(*this).push_wrapper(frame_modifier(std::move(size)));
}
Decorated&& Decorated::aspect_ratio(NumberSource ratio) &&
{
    return std::move(*this).push_wrapper(aspect_ratio_modifier(std::move(ratio)));
}

namespace {

    // The piece in a node at least as large as the text would be, set in the piece's own style:
    // the text is a second child that takes no space, is invisible and is hidden from assistive
    // technologies.
    class ReserveTextModifier final : public Modifier {
    public:
        explicit ReserveTextModifier(TextSource text)
            : m_text(std::move(text))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = zub::core::append_new_layout_node(
                parent, std::make_shared<zub::core::ReservedSizeLayout>());
            NodeId built = build_piece(std::move(inner), node);
            zub::spec::LabelProps props;
            props.text = m_text.evaluate_untracked();
            // Set in the text style the inner piece shows its text in.
            zub::core::TextStyle style = zub::core::with_tree_text_style_of(built);
            if (std::optional<zub::spec::Font> font = zub::spec::font_of_style_code(style.style))
                props.font.font = std::move(*font);
            props.max_lines = style.line_limit;
            std::string initial = props.text;
            NodeId sizing
                = zub::core::append_new_text_node(node, "zub.label", PropsValue::make(std::move(props)));
            zub::core::with_tree_conceal(sizing);
            bind_text(std::move(m_text), sizing, std::move(initial), true,
                [](const std::string& text) { return zub::spec::LabelUpdate::text(text); });
            return node;
        }

    private:
        TextSource m_text;
    };

}

ModifierBox reserve_text_modifier(TextSource text)
{
    return std::make_unique<ReserveTextModifier>(std::move(text));
}
Decorated&& Decorated::reserve_text(ValueSource<std::string> text) &&
{
    return std::move(*this).push_wrapper(reserve_text_modifier(std::move(text)));
}
Decorated&& Decorated::reserve_text_str(std::string_view text) &&
{
    return std::move(*this).reserve_text(std::string(text));
}

}
