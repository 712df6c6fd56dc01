#include <unordered_set>

#include <zub/core/tree/accessors.hpp>

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

NodeId create_layout_node(
    LayoutRef layout, const TextStyle& style, bool layout_boundary, const LayoutTraits& traits)
{
    static const PropsValue no_props;
    return with_tree_inner([&](NativeTree& tree) {
        return tree.create_node(
            NewNode { "zub.layout", &no_props, std::move(layout), style, traits, false, layout_boundary });
    });
}

NodeId create_node_default_layout(
    std::string_view kind, const PropsValue& props, const TextStyle& style, const LayoutTraits& traits)
{
    return with_tree_inner([&](NativeTree& tree) {
        return tree.create_node(
            NewNode { kind, &props, std::make_shared<PlainContainerLayout>(), style, traits, true, false });
    });
}

NodeId create_node_with_layout(std::string_view kind, const PropsValue& props, LayoutRef layout,
    const TextStyle& style, bool layout_boundary, const LayoutTraits& traits)
{
    return with_tree_inner([&](NativeTree& tree) {
        return tree.create_node(
            NewNode { kind, &props, std::move(layout), style, traits, true, layout_boundary });
    });
}

NodeId append_new_node(NodeId parent, NewNode node)
{
    NodeId id = with_tree([&](NativeTree& tree) { return tree.create_node(std::move(node)); });
    with_tree_call(&NativeTree::append_child, parent, id);
    return id;
}

NodeId append_new_layout_node(NodeId parent, LayoutRef layout, const LayoutTraits& traits)
{
    NodeId id = create_layout_node(std::move(layout), TextStyle {}, false, traits);
    finish_tree_call();
    with_tree_call(&NativeTree::append_child, parent, id);
    return id;
}

NodeId append_new_text_node(
    NodeId parent, std::string_view kind, const PropsValue& props, const LayoutTraits& traits)
{
    NewNode node;
    node.kind = kind;
    node.props = &props;
    node.layout = std::make_shared<NativeSizeLayout>();
    node.traits = traits;
    node.create_native = true;
    return append_new_node(parent, std::move(node));
}

NodeId with_tree_create_container(NewNode node)
{
    node.kind = "zub.container";
    node.create_native = true;
    node.layout_boundary = true;
    if (!node.layout)
        node.layout = std::make_shared<PlainContainerLayout>();
    return with_tree([&](NativeTree& tree) { return tree.create_node(std::move(node)); });
}

void with_tree_remove_and_relayout(NodeId node)
{
    with_tree([&](NativeTree& tree) {
        tree.remove_node(node);
        tree.request_layout();
        tree.flush_layout();
    });
}

void with_tree_remove_and_relayout_later(NodeId node)
{
    with_tree([&](NativeTree& tree) {
        tree.remove_node(node);
        tree.request_layout();
    });
}

void with_tree_invalidate_and_relayout(NodeId node)
{
    with_tree([&](NativeTree& tree) {
        tree.invalidate_layout(node);
        tree.request_layout();
        tree.flush_layout();
    });
}

void with_tree_request_layout()
{
    with_tree([&](NativeTree& tree) {
        tree.request_layout();
        tree.flush_layout();
    });
}

double with_tree_first_child_bottom(NodeId node)
{
    return with_tree([&](NativeTree& tree) {
        auto child = tree.first_child(node);
        if (!child)
            return 0.0;
        auto frame = tree.frame(*child);
        return frame ? frame->y + frame->height : 0.0;
    });
}

PieceValue with_tree_find_piece_value(NodeId node)
{
    return with_tree([&](NativeTree& tree) {
        NodeId current = node;
        // A corrupted chain that leads back to a node already seen ends the descent.
        std::unordered_set<NodeId, NodeIdHash> seen;
        while (seen.insert(current).second) {
            if (auto state = tree.piece_props(current); state && state->piece_value)
                return *state->piece_value;
            if (tree.child_count(current) != 1)
                break;
            auto child = tree.first_child(current);
            if (!child)
                break;
            current = *child;
        }
        return PieceValue {};
    });
}

std::optional<NodeId> current_root()
{
    return with_tree([&](NativeTree& tree) { return std::optional<NodeId>(tree.root()); });
}

std::optional<Size> with_tree_root_size()
{
    return with_tree([&](NativeTree& tree) -> std::optional<Size> {
        auto frame = tree.frame(tree.root());
        if (!frame)
            return std::nullopt;
        return Size { frame->width, frame->height };
    });
}

void with_tree_set_index_value(NodeId node, std::optional<int64_t> index)
{
    with_tree([&](NativeTree& tree) { tree.set_index_value(node, index.has_value(), index.value_or(0)); });
}

void with_tree_link_stepper_field(NodeId node, const std::optional<NodeId>& field)
{
    with_tree([&](NativeTree& tree) {
        if (!field)
            zub::panic("the field was built");
        tree.link_nodes(node, *field);
    });
}

void slider_marks(NodeId node, uint32_t count, uint8_t placement)
{
    with_tree([&](NativeTree& tree) {
        // The marks change the slider's size.
        if (tree.set_slider_marks(node, count, placement)) {
            tree.invalidate_layout(node);
            tree.request_layout();
        }
    });
}

void sidebar_list_style(NodeId node, bool enabled, uint8_t)
{
    if (!enabled)
        return;
    with_tree([&](NativeTree& tree) { tree.set_sidebar_list_style(node); });
}

zub::Result<std::vector<uint8_t>, std::string> with_tree_capture(bool whole_window)
{
    return with_tree(
        [&](NativeTree& tree) { return whole_window ? tree.capture_root() : tree.snapshot_png(); });
}

void with_tree_conceal(NodeId node)
{
    with_tree([&](NativeTree& tree) {
        tree.set_opacity(node, 0.0);
        AccessibilityProps hidden;
        hidden.hidden = 1;
        hidden.second_flag = 1;
        tree.set_accessibility(node, std::move(hidden));
    });
}

TextStyle with_tree_text_style_of(NodeId node)
{
    return with_tree([&](NativeTree& tree) {
        for (NodeId current = node;;) {
            if (std::optional<TextStyle> style = tree.text_style_of(current))
                return *style;
            std::optional<NodeId> only
                = tree.child_count(current) == 1 ? tree.first_child(current) : std::nullopt;
            if (!only)
                return TextStyle {};
            current = *only;
        }
    });
}

void with_tree_set_input_text(NodeId node, std::string text)
{
    bool typed = with_tree([&](NativeTree& tree) {
        const Node* n = tree.node(node);
        if (!n || (n->kind_key().kind != NodeKind::TextField && n->kind_key().kind != NodeKind::TextArea))
            return false;
        tree.set_synthesized_text(node, text);
        return true;
    });
    if (typed)
        post_event(node.key(), NativeEvent::text_changed(std::move(text)));
    else
        post_event(node.key(), NativeEvent::named(std::string(SYNTHESIZED_TEXT_EVENT), std::move(text)));
}

uint32_t share_support()
{
    return with_tree([](NativeTree& tree) { return uint32_t(tree.share_sheet_state().value_or(2)); });
}

}
