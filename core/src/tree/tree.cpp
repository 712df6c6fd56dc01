#include <algorithm>

#include <zub/core/automation/node_lookups.hpp>
#include <zub/core/input/gesture.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

namespace {
    constexpr uint32_t LAST_INDEX = 0xFFFFFFFEu;
}

Node NativeTree::make_root_node()
{
    Node node;
    node.kind_id = NodeKind::Container;
    node.kind = node_kind_name(node.kind_id);
    node.layout = std::make_shared<PlainContainerLayout>();
    return node;
}

NativeTree::NativeTree(std::unique_ptr<ToolkitHooks> toolkit, NativeView content, double width, double height)
    : m_toolkit(std::move(toolkit))
{
    m_slots.emplace_back(); // slot 0 is never handed out
    Node root = make_root_node();
    root.native_view = std::move(content);
    NodeId id = insert_node(std::move(root));
    m_roots.push_back(RootEntry { id, std::nullopt, width, height });
}

NativeTree::~NativeTree() { forget_secure_entries(*this); }

NodeId NativeTree::insert_node(Node node)
{
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        if (m_slots.size() > LAST_INDEX)
            zub::panic("node store full");
        index = uint32_t(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.version |= 1u;
    slot.node.emplace(std::move(node));
    ++m_live_count;
    return NodeId { index, slot.version };
}

Node NativeTree::take_node(NodeId id)
{
    Slot& slot = m_slots[id.index];
    Node node = std::move(*slot.node);
    slot.node.reset();
    ++slot.version;
    m_free.push_back(id.index);
    --m_live_count;
    return node;
}

Node& NativeTree::require(NodeId id)
{
    if (!live(id))
        zub::panic("stale node id {}", id.to_string());
    return *m_slots[id.index].node;
}

NodeId NativeTree::create_node(NewNode spec)
{
    const NodeKindKey kind = NodeKindKey::of(spec.kind);
    Node node;
    node.kind = kind.name;
    node.kind_id = kind.kind;
    node.layout = spec.layout ? std::move(spec.layout) : std::make_shared<PlainContainerLayout>();
    node.text_style = spec.text_style;
    node.traits = spec.traits;
    node.layout_boundary = spec.layout_boundary ? 1 : 0;
    if (spec.props)
        spec.props->seed(node.piece);
    NodeId id = insert_node(std::move(node));
    if (spec.create_native) {
        static const PropsValue no_props;
        NativeView view = m_toolkit->create_widget(kind, spec.props ? *spec.props : no_props, id.key());
        Node& created = require(id);
        if (view)
            created.native_view = std::move(view);
    }
    return id;
}

void NativeTree::mark_layout_from(NodeId id)
{
    bool boundary_passed = false;
    // Bounded by the live node count, so a corrupted parent cycle cannot hang the walk.
    for (size_t steps = 0; live(id) && steps <= m_live_count; ++steps) {
        Node& n = *m_slots[id.index].node;
        n.needs_placement = 1;
        if (!boundary_passed) {
            n.needs_measure = 1;
            n.measure_cache.clear();
        }
        if (n.parent.is_null() || n.parent == id)
            break;
        if (n.layout_boundary)
            boundary_passed = true;
        id = n.parent;
    }
    m_needs_layout = true;
}

void NativeTree::invalidate_layout(NodeId node) { mark_layout_from(node); }

NodeId NativeTree::native_ancestor(NodeId from)
{
    NodeId id = from;
    // The walk is bounded by the live node count, so a corrupted parent cycle cannot hang it.
    for (size_t steps = 0; live(id) && steps <= m_live_count; ++steps) {
        const Node& n = *m_slots[id.index].node;
        if (n.native_view)
            return id;
        if (n.parent == id)
            break;
        id = n.parent;
    }
    if (m_roots.empty())
        zub::panic("index out of bounds: the root list is empty");
    return m_roots.front().root;
}

void NativeTree::topmost_native_nodes(NodeId subtree, std::vector<NodeId>& out)
{
    const Node* start = node(subtree);
    if (!start)
        return;
    // Depth first in child order, with an explicit stack (children pushed in reverse).
    std::vector<NodeId> stack(start->children.rbegin(), start->children.rend());
    std::unordered_set<NodeId, NodeIdHash> visited { subtree };
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        const Node* n = node(id);
        if (!n || !visited.insert(id).second)
            continue;
        if (n->native_view) {
            out.push_back(id);
            continue;
        }
        stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
}

std::vector<NodeId> NativeTree::native_nodes_for(NodeId id)
{
    std::vector<NodeId> out;
    const Node* n = node(id);
    if (n && n->native_view)
        out.push_back(id);
    else
        topmost_native_nodes(id, out);
    return out;
}

uint64_t NativeTree::native_count(NodeId id)
{
    Node* n = node_mut(id);
    if (!n)
        return 0;
    if (n->native_view)
        return 1;
    if (n->native_count_valid)
        return n->native_count;
    uint64_t count = 0;
    std::vector<NodeId> stack(n->children.rbegin(), n->children.rend());
    // Bounded by the live node count, so duplicate or cyclic child links cannot hang the walk.
    for (size_t steps = 0; !stack.empty() && steps <= m_live_count; ++steps) {
        NodeId child = stack.back();
        stack.pop_back();
        const Node* c = node(child);
        if (!c)
            continue;
        if (c->native_view)
            ++count;
        else if (c->native_count_valid)
            count += c->native_count;
        else
            stack.insert(stack.end(), c->children.rbegin(), c->children.rend());
    }
    n = node_mut(id);
    n->native_count = count;
    n->native_count_valid = 1;
    return count;
}

void NativeTree::invalidate_native_counts(NodeId id)
{
    for (size_t steps = 0; live(id) && steps <= m_live_count; ++steps) {
        Node& n = *m_slots[id.index].node;
        if (n.native_view)
            return;
        n.native_count_valid = 0;
        if (n.parent == id)
            return;
        id = n.parent;
    }
}

uint64_t NativeTree::native_position(NodeId target, NodeId ancestor)
{
    // Level by level from the native node up to its native ancestor: everything that precedes the
    // path in child order contributes the native nodes that stand for it.
    uint64_t count = 0;
    NodeId x = target;
    for (size_t steps = 0; x != ancestor && live(x) && steps <= m_live_count; ++steps) {
        NodeId p = node(x)->parent;
        const Node* parent = node(p);
        if (!parent)
            break;
        for (NodeId sibling : parent->children) {
            if (sibling == x)
                break;
            // A sibling with a widget of its own stands for itself, without a call.
            const Node* s = node(sibling);
            if (s && s->native_view)
                ++count;
            else if (s)
                count += native_count(sibling);
        }
        x = p;
    }
    return count;
}

void NativeTree::reapply_enabled_if_disabled(NodeId child)
{
    if (m_disabled.empty() || !is_disabled(child))
        return;
    std::vector<NodeId> stack { child };
    std::unordered_set<NodeId, NodeIdHash> visited;
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        const Node* n = node(id);
        if (!n || !visited.insert(id).second)
            continue;
        if (n->native_view) {
            bool effective = n->piece.enabled == 1 && !is_disabled(id);
            if (auto patch = enabled_patch(n->kind_id, effective))
                m_toolkit->native_update(n->native_view, n->kind_key(), *patch, std::nullopt);
        }
        stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
}

void NativeTree::attach(NodeId parent, NodeId child, uint64_t position)
{
    if (!live(parent))
        zub::panic("attach to missing parent");
    {
        auto& children = m_slots[parent.index].node->children;
        children.insert(children.begin() + std::min<uint64_t>(position, children.size()), child);
    }
    invalidate_native_counts(parent);
    if (!live(child))
        zub::panic("attach missing child");
    m_slots[child.index].node->parent = parent;
    reapply_enabled_if_disabled(child);

    NodeId ancestor = native_ancestor(parent);
    NativeView ancestor_view = require(ancestor).native_view;
    if (!ancestor_view)
        zub::panic("native ancestor");
    for (NodeId n : native_nodes_for(child)) {
        uint64_t at = native_position(n, ancestor);
        const NativeView& view = require(n).native_view;
        if (!view)
            zub::panic("called `Option::unwrap()` on a `None` value");
        m_toolkit->insert_native_child(ancestor_view, view, at);
    }
    mark_layout_from(parent);
}

void NativeTree::append_child(NodeId parent, NodeId child)
{
    const Node* p = node(parent);
    attach(parent, child, p ? p->children.size() : 0);
}

void NativeTree::insert_child(NodeId parent, NodeId child, uint64_t position)
{
    attach(parent, child, position);
}

void NativeTree::detach_widgets(NodeId old_parent, NodeId id)
{
    if (old_parent.is_null())
        return;
    NodeId ancestor = native_ancestor(old_parent);
    const Node* a = node(ancestor);
    if (!a || !a->native_view)
        return;
    NativeView ancestor_view = a->native_view;
    for (NodeId n : native_nodes_for(id)) {
        const NativeView& view = require(n).native_view;
        m_toolkit->remove_native_child(ancestor_view, view);
    }
}

bool NativeTree::reparent(NodeId id, NodeId new_parent)
{
    if (!live(id) || !live(new_parent))
        return false;
    if (node(id)->parent == new_parent)
        return true;
    for (const RootEntry& entry : m_roots)
        if (entry.root == id)
            return false;
    // Refuse cycles: the node may not be the new parent or one of its ancestors.
    NodeId walk = new_parent;
    for (size_t steps = 0; live(walk) && steps <= m_live_count; ++steps) {
        if (walk == id)
            return false;
        NodeId up = node(walk)->parent;
        if (up == walk)
            break;
        walk = up;
    }
    NodeId old_parent = node(id)->parent;
    detach_widgets(old_parent, id);
    if (Node* o = node_mut(old_parent)) {
        std::erase(o->children, id);
        invalidate_native_counts(old_parent);
        mark_layout_from(old_parent);
    }
    append_child(new_parent, id);
    m_needs_layout = true;
    return true;
}

void NativeTree::set_children(NodeId id, std::vector<NodeId> children)
{
    if (Node* n = node_mut(id)) {
        if (n->children == children)
            return;
        n->children = std::move(children);
        invalidate_native_counts(id);
    }
    // Native stacking order stays the order of attachment; the new order only has to be sound.
    NodeId ancestor = live(id) ? native_ancestor(id) : m_roots.front().root;
    if (!require(ancestor).native_view)
        zub::panic("native ancestor");
    std::vector<NodeId> natives;
    topmost_native_nodes(ancestor, natives);
    for (NodeId n : natives)
        if (!require(n).native_view)
            zub::panic("called `Option::unwrap()` on a `None` value");
    if (live(id))
        mark_layout_from(id);
    m_needs_layout = true;
}

void NativeTree::remove_node(NodeId id)
{
    NodeId parent = live(id) ? node(id)->parent : NodeId::null();
    if (Node* p = node_mut(parent)) {
        std::erase(p->children, id);
        invalidate_native_counts(parent);
    }
    if (!parent.is_null())
        detach_widgets(parent, id);
    teardown(id);
    mark_layout_from(parent);
    m_needs_layout = true;
}

void NativeTree::remove_subtree(NodeId id)
{
    if (m_roots.size() >= 2)
        std::erase_if(m_roots, [&](const RootEntry& e) { return e.root == id; });
    teardown(id);
    m_needs_layout = true;
}

void NativeTree::teardown(NodeId start)
{
    std::vector<NodeId> stack { start };
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        if (!live(id))
            continue; // also what stops a duplicate or cyclic child link from being torn twice
        Node node = take_node(id);
        m_handler_lists.erase(id);
        m_disabled.erase(id);
        forget_key_marks(id);
        m_gestures.erase(id);
        remove_gesture_state(id); // the recognisers forget the node with it
        m_forwards.erase(id);
        m_links.erase(id);
        m_hit_slops.erase(id);
        m_popovers.erase(id);
        m_drop_targets.erase(id);
        m_context_menus.erase(id);
        m_button_menus.erase(id);
        m_layout_directions.erase(id);
        m_applied_directions.erase(id);
        // A list or outline takes its cells with it: their content scopes go once the tree is free.
        auto take_cells = [&](auto& states) {
            auto found = states.find(id);
            if (found == states.end())
                return;
            for (auto& [handle, cell] : found->second.cells) {
                if (cell.scope != reactive::NULL_SCOPE)
                    run_now_or_defer([scope = cell.scope] { reactive::Scope::dispose(scope); });
                stack.push_back(cell.node);
            }
            states.erase(found);
        };
        take_cells(m_list_states);
        take_cells(m_tree_states);
        if (node.animation.present() && m_animated_count > 0)
            --m_animated_count;
        if (node.native_view) {
            if (node.kind_id == NodeKind::ListCell)
                node.native_view.reset(); // cell widgets belong to the native list
            else
                m_pending_releases.emplace_back(node.kind_key(), std::move(node.native_view));
        }
        stack.insert(stack.end(), node.children.begin(), node.children.end());
    }
}

size_t NativeTree::side_entries(NodeId id) const
{
    return m_handler_lists.count(id) + m_disabled.count(id) + m_key_inputs.count(id) + m_text_inputs.count(id)
        + m_gestures.count(id) + m_forwards.count(id) + m_links.count(id) + m_hit_slops.count(id)
        + m_popovers.count(id) + m_drop_targets.count(id) + m_context_menus.count(id)
        + m_button_menus.count(id) + m_list_states.count(id) + m_tree_states.count(id)
        + m_layout_directions.count(id) + m_applied_directions.count(id);
}

void NativeTree::release_native_views(const std::vector<NodeId>& nodes)
{
    std::vector<NativeView> held;
    for (NodeId id : nodes)
        if (const Node* n = node(id); n && n->native_view)
            held.push_back(n->native_view);
}

void NativeTree::add_event_handler(NodeId id, NodeHandlerRef handler)
{
    m_handler_lists[id].push_back(std::move(handler));
}

std::vector<NodeHandlerRef> NativeTree::event_handlers(NodeId id)
{
    auto it = m_handler_lists.find(id);
    return it == m_handler_lists.end() ? std::vector<NodeHandlerRef> {} : it->second;
}

std::vector<NodeId> NativeTree::wrapper_chain(NodeId id)
{
    std::vector<NodeId> chain;
    NodeId current = id;
    while (chain.size() < 16) {
        const Node* n = node(current);
        if (!n)
            break;
        const Node* p = node(n->parent);
        if (!p || p->native_view || p->children.size() != 1 || n->parent == current)
            break;
        chain.push_back(n->parent);
        current = n->parent;
    }
    return chain;
}

void NativeTree::record_focus(NodeId id, bool focused) { set_focused(id, focused); }

bool NativeTree::is_disabled(NodeId id)
{
    if (m_disabled.empty())
        return false;
    for (size_t steps = 0; live(id) && steps <= m_live_count; ++steps) {
        if (m_disabled.count(id))
            return true;
        NodeId up = node(id)->parent;
        if (up == id)
            break;
        id = up;
    }
    return false;
}

NodeId NativeTree::root()
{
    if (m_roots.empty())
        zub::panic("index out of bounds: the root list is empty");
    return m_roots.front().root;
}

std::optional<NodeId> NativeTree::open_window(const WindowDescription& window, bool flag)
{
    NodeId id = insert_node(make_root_node());
    NativeView content = m_toolkit->open_native_window(id.key(), window, flag);
    if (!content) {
        take_node(id);
        return std::nullopt;
    }
    require(id).native_view = std::move(content);
    m_roots.push_back(RootEntry { id, std::nullopt, window.width, window.height });
    m_needs_layout = true;
    return id;
}

bool NativeTree::set_native_view(NodeId id, NativeView widget, double width, double height)
{
    Node* n = node_mut(id);
    if (!n)
        return false;
    n->native_view = std::move(widget);
    n->needs_measure = 1;
    invalidate_native_counts(n->parent);
    m_roots.push_back(RootEntry { id, std::nullopt, width, height });
    m_needs_layout = true;
    return true;
}

uint64_t NativeTree::child_count(NodeId id)
{
    const Node* n = node(id);
    return n ? n->children.size() : 0;
}

std::optional<NodeId> NativeTree::first_child(NodeId id)
{
    const Node* n = node(id);
    if (!n || n->children.empty())
        return std::nullopt;
    return n->children.front();
}

std::optional<NodeId> NativeTree::parent(NodeId id)
{
    const Node* n = node(id);
    if (!n || n->parent.index == 0xFFFFFFFFu || n->parent == id || n->parent.version == 0)
        return std::nullopt;
    return n->parent;
}

std::optional<std::string_view> NativeTree::kind(NodeId id)
{
    const Node* n = node(id);
    return n ? std::optional<std::string_view>(n->kind) : std::nullopt;
}

std::optional<std::string> NativeTree::element_id(NodeId id)
{
    const Node* n = node(id);
    return n ? n->element_id : std::nullopt;
}

std::optional<Rect> NativeTree::frame(NodeId id)
{
    const Node* n = node(id);
    return n ? n->frame : std::nullopt;
}

std::optional<PieceState> NativeTree::piece_props(NodeId id)
{
    const Node* n = node(id);
    if (!n)
        return std::nullopt;
    PieceState state = n->piece;
    if (is_disabled(id))
        state.enabled = 0;
    return state;
}

}
