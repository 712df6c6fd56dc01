#include <unordered_set>

#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/tree_queries.hpp>

// Read-only queries: widget state and appearance, accessibility records, element snapshots and
// the element-id lookup that automation uses.
namespace zub::core {

namespace {
    std::function<std::optional<NodeId>()>& presentation_lookup()
    {
        thread_local std::function<std::optional<NodeId>()> lookup;
        return lookup;
    }
}

void set_shown_presentation_lookup(std::function<std::optional<NodeId>()> lookup)
{
    presentation_lookup() = std::move(lookup);
}

std::optional<NodeId> shown_presentation_root()
{
    auto& lookup = presentation_lookup();
    return lookup ? lookup() : std::nullopt;
}

std::optional<NativeView> NativeTree::native_handle(NodeId id)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return std::nullopt;
    return n->native_view;
}

uint64_t NativeTree::touch_native(NodeId id)
{
    if (id.version == 0)
        return 0;
    if (const Node* n = node(id); n && n->native_view) {
        NativeView held = n->native_view; // taken and given back at once
        (void)held;
    }
    return 0;
}

std::optional<AccessibilityProps> NativeTree::a11y_info(NodeId id)
{
    const Node* n = node(id);
    if (!n)
        return std::nullopt;
    return n->accessibility;
}

std::optional<NativeState> NativeTree::native_state(NodeId id)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return std::nullopt;
    NativeView view = n->native_view;
    return m_toolkit->read_native_state(view);
}

bool NativeTree::toggle_sidebar(NodeId id)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return false;
    NativeView view = n->native_view;
    return m_toolkit->toggle_native_sidebar(view);
}

std::optional<VisualState> NativeTree::visual_state(NodeId id)
{
    if (!live(id))
        return std::nullopt;
    VisualState state;
    std::unordered_set<NodeId, NodeIdHash> visited;
    for (NodeId current = id; live(current) && visited.insert(current).second;) {
        const Node* n = node(current);
        if (n->native_view) {
            NativeView view = n->native_view;
            WidgetAppearance seen = m_toolkit->widget_appearance(view);
            if (current == id && seen.frame) {
                state.has_frame = true;
                state.frame = *seen.frame;
            }
            if (seen.opacity) {
                state.opacity = state.has_opacity ? state.opacity * *seen.opacity : *seen.opacity;
                state.has_opacity = true;
            }
            if (seen.translation) {
                state.translation_x += seen.translation->first;
                state.translation_y += seen.translation->second;
                state.has_translation = true;
            }
            if (seen.background && !state.has_background) {
                state.background = *seen.background;
                state.has_background = true;
            }
        }
        const Node* after = node(current);
        if (!after || after->parent == current)
            break;
        current = after->parent;
    }
    return state;
}

std::vector<ElementSnapshot> NativeTree::element_snapshots()
{
    std::vector<ElementSnapshot> out;
    for (size_t index = 1; index < m_slots.size(); ++index) {
        const Slot& slot = m_slots[index];
        if (!slot.node || !slot.node->element_id || !slot.node->native_view)
            continue;
        if (out.empty())
            out.reserve(4);
        const Node& n = *slot.node;
        NativeView view = n.native_view;
        ElementSnapshot snapshot { *n.element_id, n.accessibility, n.kind, {} };
        snapshot.state = m_toolkit->read_native_state(view);
        out.push_back(std::move(snapshot));
    }
    return out;
}

std::optional<NodeId> NativeTree::find_by_id(std::string_view wanted)
{
    // Ids repeat across windows, sheets and recycled cells: prefer the one the user sees.
    std::optional<NodeId> scope_root = shown_presentation_root();
    if (!scope_root && !m_roots.empty())
        scope_root = m_roots.front().root;
    std::optional<NodeId> fallback;
    for (size_t index = 1; index < m_slots.size(); ++index) {
        const Slot& slot = m_slots[index];
        if (!slot.node || !slot.node->element_id || *slot.node->element_id != wanted)
            continue;
        NodeId candidate { uint32_t(index), slot.version };
        if (!fallback)
            fallback = candidate;
        std::unordered_set<NodeId, NodeIdHash> visited;
        for (NodeId current = candidate; live(current) && visited.insert(current).second;) {
            bool is_root = false;
            for (const RootEntry& entry : m_roots)
                if (entry.root == current) {
                    is_root = true;
                    break;
                }
            if (is_root) {
                if (scope_root && current == *scope_root)
                    return candidate;
                break; // another window: keep looking
            }
            const Node* n = node(current);
            if (n->parent.is_null() || n->parent == current) {
                if (n->kind_id != NodeKind::ListCell)
                    break;
                std::optional<NodeId> owner = cell_owner(current);
                if (!owner)
                    break;
                current = *owner;
                continue;
            }
            current = n->parent;
        }
    }
    return fallback;
}

}
