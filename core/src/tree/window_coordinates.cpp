#include <zub/core/tree/window_coordinates.hpp>

#include <unordered_set>

#include <zub/core/tree/native_tree.hpp>

namespace zub::core {

std::optional<Rect> frame_in_window(NativeTree& tree, NodeId node)
{
    std::optional<Rect> own = tree.frame(node);
    if (!own)
        return std::nullopt;
    Rect placed = *own;
    const NodeId root = tree.root();
    // A corrupted parent chain that comes back to a node already seen ends the walk.
    std::unordered_set<NodeId, NodeIdHash> seen { node };
    for (std::optional<NodeId> p = tree.parent(node); p && *p != root && seen.insert(*p).second;
         p = tree.parent(*p)) {
        if (!tree.native_handle(*p))
            continue;
        if (std::optional<Rect> frame = tree.frame(*p)) {
            placed.x += frame->x;
            placed.y += frame->y;
        }
    }
    return placed;
}

}
