#include <algorithm>
#include <cmath>

#include <zub/core/tree/native_tree.hpp>

// Popovers: a popover root is laid out as its own root entry, anchored to a node, at the size its
// content asks for within the window that holds the anchor.
namespace zub::core {

namespace {
    constexpr double POPOVER_MAX_WIDTH = 320.0;
    constexpr double POPOVER_MARGIN = 24.0;

    // max/min that let a NaN measurement fall to the lower bound instead of spreading.
    double at_least_one(double v) { return std::isnan(v) ? 1.0 : std::max(1.0, v); }
}

Size NativeTree::popover_size(NodeId anchor, NodeId popover)
{
    // The window entry that holds the anchor; a popover inside a popover continues from its anchor.
    const RootEntry* window = nullptr;
    std::unordered_set<NodeId, NodeIdHash> visited;
    NodeId current = anchor;
    while (!window && visited.insert(current).second) {
        auto entry = std::find_if(
            m_roots.begin(), m_roots.end(), [&](const RootEntry& e) { return e.root == current; });
        if (entry != m_roots.end()) {
            if (!entry->anchor) {
                window = &*entry;
                break;
            }
            current = *entry->anchor;
            continue;
        }
        const Node* n = node(current);
        if (!n || n->parent.is_null() || n->parent == current)
            break;
        current = n->parent;
    }
    if (!window) {
        if (m_roots.empty())
            return Size { 1.0, 1.0 };
        window = &m_roots.front();
    }
    const double width_limit = std::min(POPOVER_MAX_WIDTH, at_least_one(window->width - POPOVER_MARGIN));
    const double height_limit = at_least_one(window->height - POPOVER_MARGIN);
    Size measured = measure_node(popover, SizeProposal { width_limit, std::nullopt });
    return Size { std::min(width_limit, at_least_one(measured.width)),
        std::min(height_limit, at_least_one(measured.height)) };
}

bool NativeTree::present_popover(NodeId anchor, NodeId popover)
{
    NodeId anchor_view = view_lookup(anchor);
    if (anchor_view.is_null())
        return false;
    const Node* root = node(popover);
    if (!root || !root->native_view)
        return false;
    if (m_popovers.count(anchor))
        return false;
    Size size = popover_size(anchor, popover);
    if (!m_toolkit->present_native_popover(node(anchor_view)->native_view, node(popover)->native_view,
            popover.key(), size.width, size.height))
        return false;
    m_popovers[anchor] = popover;
    m_roots.push_back(RootEntry { popover, anchor, size.width, size.height });
    m_needs_layout = true;
    place_node(popover, Rect { 0.0, 0.0, size.width, size.height }, true, 0.0, 0.0);
    return true;
}

void NativeTree::dismiss_popover(NodeId anchor, NodeId popover)
{
    auto it = m_popovers.find(anchor);
    if (it != m_popovers.end() && it->second == popover) {
        m_popovers.erase(it);
        std::erase_if(m_roots, [&](const RootEntry& e) { return e.root == popover && e.anchor; });
        if (const Node* n = node(popover); n && n->native_view)
            m_toolkit->dismiss_popover(n->native_view);
    }
    // The popover's nodes go in every case; a root entry of a popover that was never registered
    // for this anchor goes with them, so no layout pass meets an entry whose root is gone.
    if (live(popover)) {
        std::erase_if(m_roots, [&](const RootEntry& e) { return e.root == popover && e.anchor; });
        std::erase_if(m_popovers, [&](const auto& entry) { return entry.second == popover; });
        remove_node(popover);
    }
}

}
