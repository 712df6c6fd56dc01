#include <memory>
#include <utility>

#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/posted_bindings.hpp>

// The input modifiers that change how the piece's own node takes part in input: enabled, focus
// (bound both ways, or only focusable), typed text and the input area. Each builds the piece in
// place and answers its node.
namespace zub::pieces {

using zub::core::NativeEvent;
using zub::core::NativeTree;

namespace {

    // Disables or enables the node; a disabled node also hears the pointer leave it, so hover
    // state derived from it ends.
    void apply_enabled(NodeId node, bool enabled)
    {
        zub::core::with_tree_call(&NativeTree::set_enabled, node, enabled);
        if (!enabled)
            zub::core::post_event(node.key(), NativeEvent::hover(0, 0, 2));
    }

    class EnabledModifier final : public Modifier {
    public:
        explicit EnabledModifier(BoolSource enabled)
            : m_enabled(std::move(enabled))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            if (!m_enabled.evaluate_untracked())
                apply_enabled(node, false);
            // The binding starts with nothing applied, so its first run applies the value again
            // (a false value disables and posts the leave a second time).
            if (m_enabled.is_dynamic())
                bind<bool>([source = m_enabled] { return source.evaluate(); },
                    [node](bool enabled) { apply_enabled(node, enabled); });
            return node;
        }

    private:
        BoolSource m_enabled;
    };

    class FocusBindingModifier final : public Modifier {
    public:
        explicit FocusBindingModifier(Binding<bool> focus)
            : m_focus(std::move(focus))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            auto focused = std::make_shared<bool>(false);
            on_native_event(node, [focused, set = m_focus.set](const NativeEvent& event) {
                if (event.kind != zub::core::EventKind::Focus)
                    return;
                *focused = event.byte() != 0;
                set(*focused);
            });
            bind_focus(node, std::move(m_focus.get), focused);
            return node;
        }

    private:
        Binding<bool> m_focus;
    };

    class FocusableModifier final : public Modifier {
    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree_call(&NativeTree::set_focusable, node, true);
            return node;
        }
    };

    class TextInputModifier final : public Modifier {
    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree([&](NativeTree& tree) {
                tree.register_text_input(node);
                if (std::optional<NodeId> view = tree.native_view_node(node); view && *view != node)
                    tree.register_text_input(*view);
            });
            return node;
        }
    };

    class HitSlopModifier final : public Modifier {
    public:
        explicit HitSlopModifier(EdgeInsets insets)
            : m_insets(insets)
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree_call(&NativeTree::hit_slop, node,
                zub::core::Insets { m_insets.top, m_insets.leading, m_insets.bottom, m_insets.trailing });
            return node;
        }

    private:
        EdgeInsets m_insets;
    };

}

Decorated&& Decorated::enabled(BoolSource enabled) &&
{
    return std::move(*this).push_wrapper(std::make_unique<EnabledModifier>(std::move(enabled)));
}

Decorated&& Decorated::focused(Binding<bool> focus) &&
{
    return std::move(*this).push_wrapper(std::make_unique<FocusBindingModifier>(std::move(focus)));
}

Decorated&& Decorated::focused_signal(zub::reactive::Signal<bool> focused) &&
{
    return std::move(*this).focused(Binding<bool>::from_signal(focused));
}

Decorated&& Decorated::focusable() &&
{
    return std::move(*this).push_wrapper(std::make_unique<FocusableModifier>());
}

Decorated&& Decorated::text_input() &&
{
    return std::move(*this).push_wrapper(std::make_unique<TextInputModifier>());
}

Decorated&& Decorated::hit_slop(const EdgeInsets& insets) &&
{
    return std::move(*this).push_wrapper(std::make_unique<HitSlopModifier>(insets));
}

Decorated&& Decorated::hit_slop(double all) &&
{
    return std::move(*this).hit_slop(EdgeInsets { all, all, all, all });
}

}
