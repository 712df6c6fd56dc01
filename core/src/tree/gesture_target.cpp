#include <algorithm>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/native_tree.hpp>

// Which node owns input at a node: the native view lookup, forwards and links, the gesture-kind
// registrations and the queries on them, and the focused flag.
namespace zub::core {

namespace {
    constexpr size_t WALK_LIMIT = 16;

    bool matches_class(const std::vector<GestureKind>& kinds, GestureKind gesture_class)
    {
        return std::any_of(kinds.begin(), kinds.end(), [&](GestureKind kind) {
            switch (gesture_class) {
            case GestureKind::Tap:
                return kind == GestureKind::Tap || kind == GestureKind::LongPress
                    || kind == GestureKind::DoubleTap || kind == GestureKind::Press;
            case GestureKind::Drag:
                return kind == GestureKind::LongPress || kind == GestureKind::Press
                    || kind == GestureKind::Touches || kind == GestureKind::Drag;
            default:
                return kind == gesture_class;
            }
        });
    }
}

NodeId NativeTree::view_lookup(NodeId id)
{
    NodeId current = id;
    for (size_t examined = 0; examined < WALK_LIMIT; ++examined) {
        const Node* n = node(current);
        if (!n)
            return NodeId::null();
        if (n->native_view)
            return current;
        if (n->children.size() != 1)
            return NodeId::null();
        current = n->children.front();
    }
    return NodeId::null();
}

std::optional<NodeId> NativeTree::native_view_node(NodeId id)
{
    NodeId found = view_lookup(id);
    if (found.is_null())
        return std::nullopt;
    return found;
}

bool NativeTree::registered_for(NodeId id, GestureKind kind) const
{
    auto it = m_gestures.find(id);
    return it != m_gestures.end()
        && std::find(it->second.begin(), it->second.end(), kind) != it->second.end();
}

std::vector<GestureKind> NativeTree::gesture_registrations(NodeId id) const
{
    auto it = m_gestures.find(id);
    return it == m_gestures.end() ? std::vector<GestureKind> {} : it->second;
}

std::optional<NodeId> NativeTree::gesture_target(NodeId id, GestureKind kind)
{
    if (registered_for(id, kind))
        return id;
    NodeId fallback = id;
    auto forward = m_forwards.find(id);
    if (forward != m_forwards.end()) {
        NodeId target = forward->second;
        NodeId current = id;
        // Each step moves strictly upwards; the visited set keeps a corrupted parent cycle from
        // hanging the walk.
        std::unordered_set<NodeId, NodeIdHash> visited { id };
        for (;;) {
            const Node* n = node(current);
            NodeId up = n ? n->parent : NodeId::null();
            if (!n || !live(up) || up == current || !visited.insert(up).second) {
                fallback = current;
                break;
            }
            if (registered_for(up, kind))
                return up;
            if (up == target) {
                auto next = m_forwards.find(target);
                if (next == m_forwards.end()) {
                    fallback = target;
                    break;
                }
                target = next->second;
            }
            current = up;
        }
    }
    for (NodeId wrapper : wrapper_chain(fallback))
        if (registered_for(wrapper, kind))
            return wrapper;
    return std::nullopt;
}

void NativeTree::forward_events(NodeId from, NodeId to)
{
    if (from == to)
        return;
    m_forwards[from] = to;
}

void NativeTree::link_nodes(NodeId outer, NodeId inner)
{
    if (outer == inner)
        return;
    m_links[outer] = inner;
    m_forwards[inner] = outer;
}

NodeId NativeTree::resolve_link(NodeId id)
{
    auto it = m_links.find(id);
    if (it != m_links.end() && live(it->second))
        return it->second;
    return id;
}

void NativeTree::set_focused(NodeId id, bool focused)
{
    const uint8_t flag = focused ? 1 : 0;
    if (Node* n = node_mut(id))
        n->focused = flag;
    for (NodeId wrapper : wrapper_chain(id))
        if (Node* w = node_mut(wrapper))
            w->focused = flag;
    NodeId current = id;
    for (size_t steps = 0; steps < WALK_LIMIT; ++steps) {
        Node* n = node_mut(current);
        if (!n)
            break;
        if (n->native_view && current != id) {
            n->focused = flag;
            break;
        }
        if (n->children.size() != 1)
            break;
        current = n->children.front();
        if (Node* child = node_mut(current))
            child->focused = flag;
    }
    CoreState& state = core_state();
    if (focused)
        state.focused_node = id;
    else if (state.focused_node == id)
        state.focused_node.reset();
}

std::optional<NodeId> NativeTree::nearest_gesture_owner(NodeId id, GestureKind gesture_class)
{
    if (!live(id) || m_gestures.empty())
        return std::nullopt;
    std::unordered_set<NodeId, NodeIdHash> visited { id };
    NodeId current = node(id)->parent;
    while (live(current) && visited.insert(current).second) {
        auto it = m_gestures.find(current);
        if (it != m_gestures.end() && matches_class(it->second, gesture_class))
            return current;
        current = node(current)->parent;
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> NativeTree::offset_in_ancestor(NodeId id, NodeId ancestor)
{
    const Node* n = node(id);
    if (!n || !n->frame)
        return std::nullopt;
    // The origin of a node in the coordinates above every native ancestor it is placed in.
    auto ancestors_of = [&](NodeId from) {
        std::vector<NodeId> line;
        std::unordered_set<NodeId, NodeIdHash> visited { from };
        NodeId up = node(from)->parent;
        while (live(up) && visited.insert(up).second) {
            line.push_back(up);
            up = node(up)->parent;
        }
        return line;
    };
    auto native_offsets = [&](const std::vector<NodeId>& line, double& x, double& y) {
        for (NodeId a : line) {
            const Node* an = node(a);
            if (an->native_view && an->frame) {
                x += an->frame->x;
                y += an->frame->y;
            }
        }
    };
    std::vector<NodeId> line = ancestors_of(id);
    if (std::find(line.begin(), line.end(), ancestor) == line.end() || !node(ancestor)->frame)
        return std::nullopt;
    double x = n->frame->x, y = n->frame->y;
    native_offsets(line, x, y);
    double ax = node(ancestor)->frame->x, ay = node(ancestor)->frame->y;
    native_offsets(ancestors_of(ancestor), ax, ay);
    return std::pair { x - ax, y - ay };
}

}
