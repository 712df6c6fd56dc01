#include <algorithm>
#include <charconv>
#include <string>

#include <zub/core/input/gesture.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/element_id_binding.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/scope.hpp>

// The attribute modifiers: each builds the piece under its own parent, creates no node, changes
// something about the piece's node through the tree (or reports it to the application) and
// answers the piece's node. Also the element ids: the keys, the hook that gives the piece's own
// node its id, and the on-built text-style callbacks.
namespace zub::pieces {

using zub::core::NativeTree;

namespace {

    class NodeSlotModifier final : public Modifier {
    public:
        explicit NodeSlotModifier(NodeSlot slot)
            : m_slot(std::move(slot))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            m_slot.set(node);
            zub::reactive::ScopeKey owner = zub::reactive::current_scope();
            if (zub::reactive::Scope::is_alive(owner)) {
                // The slot names no node once the scope that built the piece is gone; a slot bound
                // again since then to another piece keeps naming that one.
                zub::reactive::Scope::on_cleanup(owner, [slot = m_slot, node] { slot.clear_if(node); });
            }
            return node;
        }

    private:
        NodeSlot m_slot;
    };

    class SelectableModifier final : public Modifier {
    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree_call(&NativeTree::set_selectable, node, true);
            return node;
        }
    };

    // The wrapper form of an element id: on the node the piece answers, links not followed.
    class ElementIdModifier final : public Modifier {
    public:
        explicit ElementIdModifier(ElementKey key)
            : m_key(std::move(key))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree_call(&NativeTree::set_element_id, node, std::string(m_key.view()));
            return node;
        }

    private:
        ElementKey m_key;
    };

    class InteractionStateModifier final : public Modifier {
    public:
        explicit InteractionStateModifier(InteractionSignals signals)
            : m_signals(std::move(signals))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            using zub::core::EventKind;
            using zub::core::GestureKind;
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree([&](NativeTree& tree) {
                tree.enable_gesture(node, GestureKind::Hover);
                tree.enable_gesture(node, GestureKind::Press);
            });
            on_native_event(node, [signals = std::move(m_signals)](const zub::core::NativeEvent& event) {
                switch (event.kind) {
                case EventKind::Hover:
                    signals.hovered.set(event.byte() != 2); // enter and move hover; leave ends it
                    break;
                case EventKind::Press:
                    signals.pressed.set(event.byte() != 0);
                    break;
                case EventKind::Focus:
                    signals.focused.set(event.byte() != 0);
                    break;
                default:
                    break;
                }
            });
            return node;
        }

    private:
        InteractionSignals m_signals;
    };

    class LayoutDirectionModifier final : public Modifier {
    public:
        explicit LayoutDirectionModifier(ValueSource<zub::core::LayoutDirection> direction)
            : m_direction(std::move(direction))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree_call(
                &NativeTree::set_layout_direction, node, m_direction.evaluate_untracked());
            if (m_direction.is_dynamic()) {
                bind<zub::core::LayoutDirection>(
                    [source = std::move(m_direction)] { return source.evaluate(); },
                    [node](zub::core::LayoutDirection direction) {
                        zub::core::with_tree([&](NativeTree& tree) {
                            tree.set_layout_direction(node, direction);
                            tree.flush_layout();
                        });
                    });
            }
            return node;
        }

    private:
        ValueSource<zub::core::LayoutDirection> m_direction;
    };

    class CursorModifier final : public Modifier {
    public:
        explicit CursorModifier(ValueSource<zub::core::Cursor> cursor)
            : m_cursor(std::move(cursor))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree_call(&NativeTree::set_cursor, node, m_cursor.evaluate_untracked());
            if (m_cursor.is_dynamic()) {
                bind<zub::core::Cursor>([source = std::move(m_cursor)] { return source.evaluate(); },
                    [node](const zub::core::Cursor& value) {
                        zub::core::with_tree_call(&NativeTree::set_cursor, node, value);
                    });
            }
            return node;
        }

    private:
        ValueSource<zub::core::Cursor> m_cursor;
    };

}

ElementKey ElementKey::fixed(std::string_view text, const zub::core::ElementDeclaration* declaration)
{
    return ElementKey { text, declaration };
}

ElementKey ElementKey::owned(std::string text, const zub::core::ElementDeclaration* declaration)
{
    return ElementKey { std::move(text), declaration };
}

ElementKey ElementKey::declared(const zub::core::ElementDeclaration& declaration)
{
    return ElementKey { declaration.id, &declaration };
}

ElementKey ElementKey::keyed(const zub::core::ElementDeclaration& declaration, std::string_view value)
{
    return ElementKey { keyed_element_id(declaration.id, value), &declaration };
}

ElementKey ElementKey::keyed_number(const zub::core::ElementDeclaration& declaration, int64_t value)
{
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    return keyed(declaration, std::string_view(digits, size_t(end - digits)));
}

ElementKey ElementKey::keyed_number(const zub::core::ElementDeclaration& declaration, uint64_t value)
{
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    return keyed(declaration, std::string_view(digits, size_t(end - digits)));
}

std::string_view ElementKey::view() const
{
    if (const std::string* owned = std::get_if<std::string>(&text))
        return *owned;
    return std::get<std::string_view>(text);
}

Hook element_id_hook(ElementKey key)
{
    return [key = std::move(key)](NodeId node) {
        zub::core::with_tree([&](NativeTree& tree) {
            NodeId target = tree.resolve_link(node);
            tree.set_element_id(target, std::string(key.view()));
        });
    };
}

Hook keyed_element_id_hook(std::function<ElementKey()> key)
{
    return [key = std::move(key)](NodeId node) mutable {
        bind_element_id(node, [key = std::move(key)] {
            ElementKey made = key();
            if (std::string* owned = std::get_if<std::string>(&made.text))
                return std::move(*owned);
            return std::string(made.view());
        });
    };
}

uint16_t clamp_line_limit(uint64_t lines)
{
    if (lines == 0)
        return 1;
    return lines >= 65535 ? uint16_t(65535) : uint16_t(lines);
}

Hook text_style_callback(const zub::core::TextStyle& style)
{
    return [style](NodeId node) { zub::core::with_tree_call(&NativeTree::set_text_style, node, style); };
}

ModifierBox node_slot_modifier(const NodeSlot& slot) { return std::make_unique<NodeSlotModifier>(slot); }
ModifierBox selectable_modifier() { return std::make_unique<SelectableModifier>(); }
ModifierBox element_id_modifier(ElementKey key)
{
    return std::make_unique<ElementIdModifier>(std::move(key));
}
ModifierBox interaction_state_modifier(InteractionSignals signals)
{
    return std::make_unique<InteractionStateModifier>(std::move(signals));
}
ModifierBox layout_direction_modifier(ValueSource<zub::core::LayoutDirection> direction)
{
    return std::make_unique<LayoutDirectionModifier>(std::move(direction));
}
ModifierBox cursor_modifier(ValueSource<zub::core::Cursor> cursor)
{
    return std::make_unique<CursorModifier>(std::move(cursor));
}

Decorated&& Decorated::id(ElementKey key) &&
{
    return std::move(*this).hook(element_id_hook(std::move(key)));
}
Decorated&& Decorated::keyed_id(std::function<ElementKey()> key) &&
{
    return std::move(*this).hook(keyed_element_id_hook(std::move(key)));
}
Decorated&& Decorated::keyed_id(
    const zub::core::ElementDeclaration& declaration, zub::reactive::Signal<int64_t> value) &&
{
    return std::move(*this).keyed_id(
        [&declaration, value] { return ElementKey::keyed(declaration, value.get()); });
}
Decorated&& Decorated::keyed_id(
    const zub::core::ElementDeclaration& declaration, zub::reactive::Signal<std::string> value) &&
{
    return std::move(*this).keyed_id(
        [&declaration, value] { return ElementKey::keyed(declaration, value.get()); });
}
Decorated&& Decorated::element_id(ElementKey key) &&
{
    return std::move(*this).push_wrapper(element_id_modifier(std::move(key)));
}
Decorated&& Decorated::node_slot(const NodeSlot& slot) &&
{
    return std::move(*this).push_wrapper(node_slot_modifier(slot));
}
Decorated&& Decorated::selectable() && { return std::move(*this).push_wrapper(selectable_modifier()); }
Decorated&& Decorated::interaction_state(InteractionSignals signals) &&
{
    return std::move(*this).push_wrapper(interaction_state_modifier(std::move(signals)));
}
Decorated&& Decorated::layout_direction(ValueSource<zub::core::LayoutDirection> direction) &&
{
    return std::move(*this).push_wrapper(layout_direction_modifier(std::move(direction)));
}
Decorated&& Decorated::cursor(ValueSource<zub::core::Cursor> cursor) &&
{
    return std::move(*this).push_wrapper(cursor_modifier(std::move(cursor)));
}
Decorated&& Decorated::line_limit(uint64_t lines) &&
{
    zub::core::TextStyle style;
    style.line_limit = clamp_line_limit(lines); // 0 would leave the node's limit as it was
    return std::move(*this).on_built(text_style_callback(style));
}
Decorated&& Decorated::text_style(const zub::core::TextStyle& style) &&
{
    return std::move(*this).on_built(text_style_callback(style));
}

}
