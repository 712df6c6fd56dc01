#include <memory>
#include <utility>

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/spec/node_props.hpp>

// Tweaks adjust the native widget of the piece's own node after the piece is built and mark the
// node tweaked, also when the widget is missing or of another class and nothing changed, so that
// a later rebuild of the widget warns that the tweak was lost. The overlay lays a second piece
// over the piece without changing its size.
namespace zub::pieces {

using zub::core::NativeTree;

namespace {

    template <class Apply> class TweakModifier final : public Modifier {
    public:
        explicit TweakModifier(Apply apply)
            : m_apply(std::move(apply))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            m_apply(node);
            zub::core::with_tree_call(&NativeTree::mark_tweaked, node);
            return node;
        }

    private:
        Apply m_apply;
    };
    template <class Apply> ModifierBox tweak(Apply apply)
    {
        return std::make_unique<TweakModifier<Apply>>(std::move(apply));
    }

    class OverlayModifier final : public Modifier {
    public:
        OverlayModifier(BoxedPiece overlay, Alignment alignment)
            : m_overlay(std::move(overlay))
            , m_alignment(alignment)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            zub::core::PropsValue props = zub::core::PropsValue::make(zub::spec::ContainerProps {});
            zub::core::NewNode node;
            node.kind = "zub.container";
            node.props = &props;
            // Sized by the piece (the first child); the overlay is placed, unclamped, at the
            // alignment within it.
            node.layout = std::make_shared<zub::core::LayersLayout>(
                zub::core::LayersLayout::Config { true, uint8_t(m_alignment) });
            node.create_native = true;
            NodeId container = zub::core::append_new_node(parent, std::move(node));
            build_piece(std::move(inner), container);
            build_piece(std::move(m_overlay), container);
            return container;
        }

    private:
        BoxedPiece m_overlay;
        Alignment m_alignment;
    };

}

Decorated&& Decorated::refresh_on_overshoot(NodeId refresh_node) &&
{
    return std::move(*this).push_wrapper(tweak([key = refresh_node.key()](NodeId node) {
        zub::core::with_tree_call(&NativeTree::on_edge_overshot, node, key);
    }));
}

Decorated&& Decorated::tick_marks(uint32_t count, uint8_t placement) &&
{
    return std::move(*this).push_wrapper(
        tweak([count, placement](NodeId node) { zub::core::slider_marks(node, count, placement); }));
}

Decorated&& Decorated::sidebar_list_style(bool enabled, uint8_t variant) &&
{
    return std::move(*this).push_wrapper(
        tweak([enabled, variant](NodeId node) { zub::core::sidebar_list_style(node, enabled, variant); }));
}

Decorated&& Decorated::bezel_style() &&
{
    // Bezels belong to other desktops: the node is only marked.
    return std::move(*this).push_wrapper(tweak([](NodeId) {}));
}

Decorated&& Decorated::overlay(BoxedPiece overlay, Alignment alignment) &&
{
    return std::move(*this).push_wrapper(std::make_unique<OverlayModifier>(std::move(overlay), alignment));
}

}
