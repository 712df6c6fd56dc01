#include <cmath>
#include <unordered_set>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/layout/size_resolver.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core {

namespace {
    bool moved(const std::optional<Rect>& old, const Rect& now)
    {
        if (!old)
            return true;
        return !(std::fabs(old->x - now.x) <= 0.25 && std::fabs(old->y - now.y) <= 0.25
            && std::fabs(old->width - now.width) <= 0.25 && std::fabs(old->height - now.height) <= 0.25);
    }
    // Exactly equal; a NaN anywhere never is.
    bool same_rect(const Rect& a, const Rect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    // A navigation page and a list cell are layout boundaries: while nothing inside one was
    // marked (a mark reaches every ancestor's placement flag) and it keeps its frame exactly, its
    // content stands where the last pass put it, so a stack of pages or the bound cells of a list
    // cost one check each that did not change.
    bool stands_placed(const Node& n, const Rect& placed)
    {
        return (n.kind_id == NodeKind::NavPage || n.kind_id == NodeKind::ListCell) && !n.needs_placement
            && n.frame && same_rect(*n.frame, placed);
    }
}

// Marks one layout call as running on a node. A node that turns up again inside its own call (a
// child list that leads back to an ancestor) is skipped instead of recursing without end.
class LayoutVisit {
public:
    LayoutVisit(NativeTree& tree, NodeId id, uint8_t bit)
        : m_tree(tree)
        , m_id(id)
        , m_bit(bit)
    {
        Node* n = tree.node_mut(id);
        m_entered = n && !(n->in_layout & bit);
        if (m_entered)
            n->in_layout |= bit;
    }
    ~LayoutVisit()
    {
        if (m_entered)
            if (Node* n = m_tree.node_mut(m_id))
                n->in_layout &= uint8_t(~m_bit);
    }
    LayoutVisit(const LayoutVisit&) = delete;
    LayoutVisit& operator=(const LayoutVisit&) = delete;
    bool entered() const { return m_entered; }

private:
    NativeTree& m_tree;
    NodeId m_id;
    uint8_t m_bit;
    bool m_entered { false };
};

// The host a node's layout reaches its children through, for one measure, place or baseline call.
class TreeLayoutHost final : public LayoutHost {
public:
    TreeLayoutHost(NativeTree& tree, NodeId node, double origin_x, double origin_y, double width,
        double height, bool rtl)
        : m_tree(tree)
        , m_node(node)
        , m_origin_x(origin_x)
        , m_origin_y(origin_y)
        , m_width(width)
        , m_height(height)
        , m_rtl(rtl)
    {
    }

    Size measure_child(NodeId child, const SizeProposal& proposal) override
    {
        return m_tree.measure_node(child, proposal);
    }
    void place_child(NodeId child, const Rect& rect) override
    {
        Rect r = rect;
        if (m_rtl)
            r.x = m_width - rect.x - rect.width;
        // Checked here as well, so that the pages of a deep stack cost no call each.
        if (const Node* n = m_tree.node(child);
            n && stands_placed(*n, Rect { m_origin_x + r.x, m_origin_y + r.y, r.width, r.height }))
            return;
        m_tree.place_node(child, r, false, m_origin_x, m_origin_y);
    }
    void place_child_unmirrored(NodeId child, const Rect& rect) override
    {
        m_tree.place_node(child, rect, false, m_origin_x, m_origin_y);
    }
    LayoutTraits child_traits(NodeId child) override
    {
        const Node* n = m_tree.node(child);
        return n ? n->traits : LayoutTraits {};
    }
    std::vector<NodeId> child_children(NodeId child) override
    {
        const Node* n = m_tree.node(child);
        return n ? n->children : std::vector<NodeId> {};
    }
    Size measure_own_native(const SizeProposal& proposal) override
    {
        const Node* n = m_tree.node(m_node);
        if (!n || !n->native_view)
            return {};
        return m_tree.m_toolkit->native_measure(n->native_view, n->kind_key(), proposal);
    }
    std::optional<double> child_baseline(NodeId child, double width, double height) override
    {
        return m_tree.baseline_of(child, width, height);
    }
    void set_content_size(double width, double height) override
    {
        m_width = width;
        m_height = height;
        Node* n = m_tree.node_mut(m_node);
        if (!n)
            return;
        double frame_width = n->frame ? n->frame->width : 0.0;
        bool scroll_to_end = false;
        if (m_rtl && frame_width > 0.0)
            scroll_to_end = width > frame_width + 0.5
                && (!n->content_size || n->content_size->width <= frame_width + 0.5);
        n->content_size = Size { width, height };
        if (n->native_view) {
            NativeView view = n->native_view;
            m_tree.m_toolkit->set_scrolled_content_size(view, width, height);
            if (scroll_to_end)
                m_tree.m_toolkit->reveal_rect(
                    view, Rect { std::max(width - 1.0, 0.0), 0.0, 1.0, 1.0 }, false);
        }
    }
    double scrollbar_thickness(bool) override { return 0.0; }
    void report_overflow(double) override { }

private:
    NativeTree& m_tree;
    NodeId m_node;
    double m_origin_x, m_origin_y;
    double m_width, m_height;
    bool m_rtl;
};

Size NativeTree::measure_node(NodeId id, const SizeProposal& proposal)
{
    Node* n = node_mut(id);
    if (!n)
        return {};
    uint64_t wk = proposal_key(proposal.width);
    uint64_t hk = proposal_key(proposal.height);
    if (!n->needs_measure) {
        for (const MeasureCacheEntry& e : n->measure_cache)
            if (e.width_key == wk && e.height_key == hk)
                return Size { e.width, e.height };
    }
    LayoutVisit visit(*this, id, 1);
    if (!visit.entered())
        return {};
    LayoutRef layout = n->layout;
    std::vector<NodeId> children = n->children;
    TreeLayoutHost host(*this, id, 0.0, 0.0, 0.0, 0.0, locale_is_right_to_left());
    Size size = layout ? layout->measure(host, children, proposal) : Size {};
    if (Node* after = node_mut(id)) {
        after->needs_measure = 0;
        if (after->measure_cache.size() >= 4)
            after->measure_cache.clear();
        after->measure_cache.push_back(MeasureCacheEntry { wk, hk, size.width, size.height });
    }
    return size;
}

std::optional<double> NativeTree::baseline_of(NodeId id, double width, double height)
{
    Node* n = node_mut(id);
    if (!n)
        return std::nullopt;
    uint64_t wk = proposal_key(width);
    uint64_t hk = proposal_key(height);
    const BaselineCache& cache = n->baseline_cache;
    if (!n->needs_measure && cache.state != BaselineCache::State::NotComputed && cache.width_key == wk
        && cache.height_key == hk)
        return cache.state == BaselineCache::State::Value ? std::optional<double>(cache.value) : std::nullopt;
    std::optional<double> answer;
    if (n->native_view && n->children.empty()) {
        answer = m_toolkit->native_baseline(n->native_view, n->kind_key(), width, height);
        if (answer && *answer < 0.0)
            answer.reset();
    } else {
        LayoutVisit visit(*this, id, 4);
        if (!visit.entered())
            return std::nullopt;
        LayoutRef layout = n->layout;
        std::vector<NodeId> children = n->children;
        TreeLayoutHost host(*this, id, 0.0, 0.0, 0.0, 0.0, locale_is_right_to_left());
        answer = layout ? layout->baseline(host, children, width, height) : std::nullopt;
    }
    if (Node* after = node_mut(id)) {
        after->baseline_cache.width_key = wk;
        after->baseline_cache.height_key = hk;
        after->baseline_cache.state = answer ? BaselineCache::State::Value : BaselineCache::State::None;
        after->baseline_cache.value = answer.value_or(0.0);
    }
    return answer;
}

void NativeTree::place_node(
    NodeId id, const Rect& rect, bool keep_native_position, double origin_x, double origin_y)
{
    Node* n = node_mut(id);
    if (!n)
        return;
    Rect placed { origin_x + rect.x, origin_y + rect.y, rect.width, rect.height };
    if (stands_placed(*n, placed))
        return;
    LayoutVisit visit(*this, id, 2);
    if (!visit.entered())
        return;
    bool has_view = bool(n->native_view);
    double child_x = has_view ? 0.0 : placed.x;
    double child_y = has_view ? 0.0 : placed.y;
    if (has_view && !keep_native_position && n->kind_id != NodeKind::Cover && moved(n->frame, placed)) {
        std::optional<Animation> transition = animation_in_effect(id);
        n = node_mut(id);
        NativeView view = n->native_view;
        m_toolkit->set_native_frame(view, placed, transition);
        // Properties that depend on the final size (corner radii, gradients) follow the frame.
        if (auto update = resolve_size(id, placed.width, placed.height); update && !update->empty()) {
            NodeKindKey kind = node(id) ? node(id)->kind_key() : NodeKindKey {};
            m_toolkit->native_update(view, kind, *update, transition);
        }
        // A canvas always hears its new size; other nodes subscribe through the layout engine.
        if (n->kind_id == NodeKind::Canvas)
            post_event(id.key(), NativeEvent::resized(placed.width, placed.height));
        n = node_mut(id);
        if (!n)
            return;
    }
    bool relayout_cells = n->kind_id == NodeKind::List && list_cells_need_relayout(id, n->frame, placed);
    n->frame = placed;
    n->needs_placement = 0;
    if (relayout_cells) {
        for (uint64_t handle : list_bound_cells(id))
            list_relayout_cell(id, handle);
        n = node_mut(id);
        if (!n)
            return;
    }

    bool rtl = locale_is_right_to_left();
    if (directions_in_use()) {
        rtl = layout_direction(id);
        apply_direction(id, rtl);
        n = node_mut(id);
        if (!n)
            return;
    }
    LayoutRef layout = n->layout;
    std::vector<NodeId> children = n->children;
    TreeLayoutHost host(*this, id, child_x, child_y, placed.width, placed.height, rtl);
    if (layout)
        layout->place(host, children, Rect { 0.0, 0.0, placed.width, placed.height });
}

void NativeTree::invalidate_all_layout()
{
    for (Slot& slot : m_slots) {
        if (!slot.node)
            continue;
        slot.node->needs_measure = 1;
        slot.node->needs_placement = 1;
        slot.node->measure_cache.clear();
    }
    m_needs_layout = true;
}

void NativeTree::set_viewport_size(double width, double height)
{
    if (m_roots.empty())
        zub::panic("index out of bounds: the root list is empty");
    RootEntry& entry = m_roots.front();
    if (entry.width == width && entry.height == height)
        return; // NaN compares unequal, so a NaN size always marks
    entry.width = width;
    entry.height = height;
    mark_layout_from(entry.root);
}

void NativeTree::flush_layout()
{
    if (!m_needs_layout)
        return;
    m_needs_layout = false;
    size_t count = m_roots.size();
    for (size_t i = 0; i < count; ++i) {
        if (i >= m_roots.size())
            zub::panic("index out of bounds: the root list shrank during a layout pass");
        RootEntry entry = m_roots[i];
        if (entry.anchor) {
            // A popover follows the size of its anchor's window.
            if (!live(entry.root))
                continue;
            Size size = popover_size(*entry.anchor, entry.root);
            if (!(size.width == entry.width && size.height == entry.height)) {
                m_roots[i].width = entry.width = size.width;
                m_roots[i].height = entry.height = size.height;
                if (const NativeView& view = require(entry.root).native_view)
                    m_toolkit->set_size_request(view, size.width, size.height);
            }
        }
        measure_node(entry.root, SizeProposal { entry.width, entry.height });
        place_node(entry.root, Rect { 0.0, 0.0, entry.width, entry.height }, true, 0.0, 0.0);
    }
    // Widgets of removed nodes go after every placement, in removal order.
    auto releases = std::move(m_pending_releases);
    m_pending_releases.clear();
    for (auto& [kind, widget] : releases) {
        m_toolkit->release_by_kind(kind, widget);
        m_toolkit->remove_widget(std::move(widget));
    }
}

namespace {
    template <class F> void walk_subtree(NativeTree& tree, NodeId start, F&& visit)
    {
        std::vector<NodeId> stack { start };
        std::unordered_set<NodeId, NodeIdHash> visited;
        while (!stack.empty()) {
            NodeId id = stack.back();
            stack.pop_back();
            Node* n = tree.node_mut(id);
            if (!n || !visited.insert(id).second)
                continue;
            visit(*n);
            stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
        }
    }
}

void NativeTree::stash_element_ids(NodeId start)
{
    walk_subtree(*this, start, [](Node& n) {
        if (n.element_id)
            n.stashed_element_id = std::exchange(n.element_id, std::nullopt);
    });
}

void NativeTree::restore_element_ids(NodeId start)
{
    walk_subtree(*this, start, [](Node& n) {
        if (auto stashed = std::exchange(n.stashed_element_id, std::nullopt); stashed && !n.element_id)
            n.element_id = std::move(stashed);
    });
}

void NativeTree::invalidate_measurements(NodeId start)
{
    walk_subtree(*this, start, [](Node& n) {
        n.needs_measure = 1;
        n.needs_placement = 1;
        n.measure_cache.clear();
    });
    // The next pass reaches the subtree again through every ancestor, pages included.
    NodeId id = start;
    for (size_t steps = 0; live(id) && steps <= m_live_count; ++steps) {
        Node& n = *m_slots[id.index].node;
        n.needs_placement = 1;
        if (n.parent.is_null() || n.parent == id)
            break;
        id = n.parent;
    }
}

}
