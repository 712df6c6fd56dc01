#include <cmath>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>

namespace zub::core {

std::optional<Animation> NativeTree::animation_in_effect(NodeId id)
{
    if (reduce_motion())
        return std::nullopt;
    Animation current = current_animation();
    if (current.present())
        return current;
    if (m_animated_count == 0)
        return std::nullopt;
    for (size_t steps = 0; live(id) && steps <= m_live_count; ++steps) {
        const Node& n = *m_slots[id.index].node;
        if (n.animation.present())
            return n.animation;
        if (n.parent == id)
            break;
        id = n.parent;
    }
    return std::nullopt;
}

void NativeTree::update_node(NodeId id, PropsValue props, bool relayout)
{
    Node* n = node_mut(id);
    if (!n)
        return; // the props are released on the way out
    props.note(n->piece);
    if (!n->native_view) {
        if (relayout)
            mark_layout_from(id);
        return;
    }
    NativeView view = n->native_view;
    NodeKindKey kind = n->kind_key();
    NodeKind kind_id = n->kind_id;
    std::optional<Animation> animation = animation_in_effect(id);
    // An enabling update inside a disabled subtree must not enable the widget: the node keeps
    // the piece's own request, the widget stays disabled.
    if (!m_disabled.empty() && props.is_enabling_update() && is_disabled(id)) {
        if (auto patch = enabled_patch(kind_id, false))
            props = std::move(*patch);
    }
    m_toolkit->native_update(view, kind, props, animation);
    if (kind_id == NodeKind::Button) {
        if (const Node* after = node(id); after && after->tooltip_set)
            m_toolkit->set_widget_tooltip(view, after->tooltip.value_or(std::string()));
    }
    if (relayout)
        mark_layout_from(id);
}

void NativeTree::set_piece_props(NodeId id, std::string text, double number)
{
    if (Node* n = node_mut(id)) {
        n->piece.text = std::move(text);
        n->piece.number = number;
    }
}

void NativeTree::set_animation(NodeId id, Animation animation)
{
    Node* n = node_mut(id);
    if (!n)
        return;
    bool was = n->animation.present();
    n->animation = animation;
    if (!was && animation.present())
        ++m_animated_count;
    else if (was && !animation.present() && m_animated_count > 0)
        --m_animated_count;
}

void NativeTree::set_opacity(NodeId id, double opacity)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return;
    NativeView view = n->native_view;
    m_toolkit->set_widget_opacity(view, animation_in_effect(id), opacity);
}

void NativeTree::set_transform(NodeId id, const TransformValue& transform)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return;
    NativeView view = n->native_view;
    double w = n->frame ? n->frame->width : 0.0;
    double h = n->frame ? n->frame->height : 0.0;
    m_toolkit->set_widget_transform(view, transform, animation_in_effect(id), w, h);
}

void NativeTree::redraw_canvas(NodeId id, DrawList draw)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return;
    NativeView view = n->native_view;
    m_toolkit->redraw_canvas_widget(
        view, draw, n->frame ? n->frame->width : 0.0, n->frame ? n->frame->height : 0.0);
}

namespace {
    class NoFrameCallback final : public FrameCallbackHandle { };
}

std::unique_ptr<FrameCallbackHandle> NativeTree::add_frame_callback(NodeId id, FrameCallback callback)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return std::make_unique<NoFrameCallback>(); // the callback is released here
    NativeView view = n->native_view;
    return m_toolkit->add_tick_callback(view, std::move(callback));
}

double NativeTree::scale_factor()
{
    double scale = m_toolkit->display_scale();
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

}
