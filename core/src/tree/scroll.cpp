#include <algorithm>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/tree/native_tree.hpp>

// Scrolling: the tree works out the rectangle to bring into view from its own frames; the
// toolkit scrolls.
namespace zub::core {

bool NativeTree::scroll_to(NodeId id, const ScrollTarget& target, bool animated)
{
    if (std::holds_alternative<ScrollTarget::Element>(target.to))
        return false; // element lookup belongs to the queries
    const Node* n = node(id);
    if (!n || n->kind_id != NodeKind::Scroll || !n->native_view)
        return false;
    const double visible_w = n->frame ? n->frame->width : 0.0;
    const double visible_h = n->frame ? n->frame->height : 0.0;
    const double extent_w = n->content_size ? n->content_size->width : visible_w;
    const double extent_h = n->content_size ? n->content_size->height : visible_h;
    const bool rtl = locale_is_right_to_left();
    Rect rect { 0.0, 0.0, 1.0, 1.0 };
    const double far_x = std::max(extent_w - 1.0, 0.0);
    std::visit(
        [&](const auto& to) {
            using T = std::decay_t<decltype(to)>;
            if constexpr (std::is_same_v<T, ScrollTarget::Bottom>)
                rect.y = std::max(extent_h - 1.0, 0.0);
            else if constexpr (std::is_same_v<T, ScrollTarget::Leading>)
                rect.x = rtl ? far_x : 0.0;
            else if constexpr (std::is_same_v<T, ScrollTarget::Trailing>)
                rect.x = rtl ? 0.0 : far_x;
            else if constexpr (std::is_same_v<T, ScrollTarget::Offset>)
                rect = Rect { to.x, to.y, visible_w, visible_h };
        },
        target.to);
    m_toolkit->reveal_rect(n->native_view, rect, animated && !reduce_motion());
    return true;
}

bool NativeTree::scroll_reveal(NodeId id, bool animated)
{
    const Node* n = node(id);
    if (!n || !n->frame)
        return false;
    Rect rect = *n->frame;
    std::unordered_set<NodeId, NodeIdHash> visited { id };
    for (NodeId up = n->parent; live(up) && visited.insert(up).second; up = node(up)->parent) {
        const Node& a = *node(up);
        if (a.kind_id == NodeKind::Scroll) {
            if (!a.native_view)
                return false;
            m_toolkit->reveal_rect(a.native_view, rect, animated && !reduce_motion());
            return true;
        }
        if (a.native_view && a.frame) {
            rect.x += a.frame->x;
            rect.y += a.frame->y;
        }
    }
    return false; // list cells scroll through their list
}

}
