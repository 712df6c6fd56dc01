#include <unordered_set>

#include <zub/core/tree/accessors.hpp>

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
    with_tree_append_child(parent, id);
    return id;
}

NodeId append_new_layout_node(NodeId parent, LayoutRef layout, const LayoutTraits& traits)
{
    NodeId id = create_layout_node(std::move(layout), TextStyle {}, false, traits);
    finish_tree_call();
    with_tree_append_child(parent, id);
    return id;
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

void with_tree_append_child(NodeId parent, NodeId child)
{
    with_tree([&](NativeTree& tree) { tree.append_child(parent, child); });
}

void with_tree_insert_child(NodeId parent, NodeId child, uint64_t position)
{
    with_tree([&](NativeTree& tree) { tree.insert_child(parent, child, position); });
}

void with_tree_set_children(NodeId node, std::vector<NodeId> children)
{
    with_tree([&](NativeTree& tree) { tree.set_children(node, std::move(children)); });
}

bool with_tree_reparent(NodeId node, NodeId new_parent)
{
    return with_tree([&](NativeTree& tree) { return tree.reparent(node, new_parent); });
}

void with_tree_remove_node(NodeId node)
{
    with_tree([&](NativeTree& tree) { tree.remove_node(node); });
}

void with_tree_remove_subtree(NodeId node)
{
    with_tree([&](NativeTree& tree) { tree.remove_subtree(node); });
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

void with_tree_invalidate_layout(NodeId node)
{
    with_tree([&](NativeTree& tree) { tree.invalidate_layout(node); });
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

void with_tree_request_layout_later()
{
    with_tree([&](NativeTree& tree) { tree.request_layout(); });
}

void with_tree_flush_layout()
{
    with_tree([&](NativeTree& tree) { tree.flush_layout(); });
}

void with_tree_set_viewport_size(double width, double height)
{
    with_tree([&](NativeTree& tree) { tree.set_viewport_size(width, height); });
}

std::optional<Rect> with_tree_frame(NodeId node)
{
    return with_tree([&](NativeTree& tree) { return tree.frame(node); });
}

std::optional<NodeId> with_tree_first_child(NodeId node)
{
    return with_tree([&](NativeTree& tree) { return tree.first_child(node); });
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

uint64_t with_tree_child_count(NodeId node)
{
    return with_tree([&](NativeTree& tree) { return tree.child_count(node); });
}

bool with_tree_contains(NodeId node)
{
    return with_tree([&](NativeTree& tree) { return tree.contains_node(node); });
}

std::optional<std::string_view> with_tree_kind(NodeId node)
{
    return with_tree([&](NativeTree& tree) { return tree.kind(node); });
}

bool with_tree_has_kind(NodeId node) { return with_tree_kind(node).has_value(); }

std::optional<PieceState> with_tree_piece_props(NodeId node)
{
    return with_tree([&](NativeTree& tree) { return tree.piece_props(node); });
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

double with_tree_scale_factor()
{
    return with_tree([&](NativeTree& tree) { return tree.scale_factor(); });
}

void with_tree_add_handler(NodeId node, NodeHandlerRef handler)
{
    with_tree([&](NativeTree& tree) { tree.add_event_handler(node, std::move(handler)); });
}

void with_tree_set_piece_text(NodeId node, std::string text)
{
    with_tree([&](NativeTree& tree) { tree.set_piece_props(node, std::move(text), 0.0); });
}

void with_tree_set_piece_props(NodeId node, std::string text, double number)
{
    with_tree([&](NativeTree& tree) { tree.set_piece_props(node, std::move(text), number); });
}

void with_tree_update_boxed(NodeId node, PropsValue props, bool relayout)
{
    with_tree([&](NativeTree& tree) { tree.update_node(node, std::move(props), relayout); });
}

void with_tree_set_opacity(NodeId node, double opacity)
{
    with_tree([&](NativeTree& tree) { tree.set_opacity(node, opacity); });
}

void with_tree_set_transform(NodeId node, const TransformValue& transform)
{
    with_tree([&](NativeTree& tree) { tree.set_transform(node, transform); });
}

void with_tree_set_animation(NodeId node, Animation animation)
{
    with_tree([&](NativeTree& tree) { tree.set_animation(node, animation); });
}

void with_tree_redraw_canvas(NodeId node, DrawList draw)
{
    with_tree([&](NativeTree& tree) { tree.redraw_canvas(node, std::move(draw)); });
}

std::optional<NodeId> with_tree_open_window(const WindowDescription& window, bool flag)
{
    return with_tree([&](NativeTree& tree) { return tree.open_window(window, flag); });
}

}
