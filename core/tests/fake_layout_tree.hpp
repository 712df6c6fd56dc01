#pragma once

// A small node tree that hosts layouts the way the real tree does (measurement cache with needs-layout
// marks, mirroring, baseline cache, content sizes), with counters for what the layouts asked. Shared
// by the layout tests and the layout benchmark.

#include <zub/core/layout/layout.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/node.hpp>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <algorithm>
#include <ostream>

namespace zub::core {

// A proposal as a comparable, printable pair (width, height).
inline std::pair<std::optional<double>, std::optional<double>> axes(const SizeProposal& p)
{
    return { p.width, p.height };
}

// Readable failure messages for the geometry values.
inline void PrintTo(const Size& s, std::ostream* out) { *out << "(" << s.width << " x " << s.height << ")"; }
inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
inline void PrintTo(const SizeProposal& p, std::ostream* out)
{
    auto axis = [&](const std::optional<double>& a) {
        if (a)
            *out << *a;
        else
            *out << "none";
    };
    *out << "proposal(";
    axis(p.width);
    *out << ", ";
    axis(p.height);
    *out << ")";
}

}

namespace zub::core::testing {

struct FakeNode {
    LayoutRef layout;
    LayoutTraits traits;
    std::vector<NodeId> children;
    NodeId parent;
    std::function<Size(SizeProposal)> native;
    std::function<std::optional<double>(double, double)> native_baseline;

    struct CacheEntry {
        uint64_t width_key;
        uint64_t height_key;
        Size size;
    };
    std::vector<CacheEntry> cache;
    bool needs_layout { true };
    std::map<std::pair<uint64_t, uint64_t>, std::optional<double>> baselines;

    // What happened to the node.
    int layout_measures { 0 };
    std::vector<SizeProposal> native_proposals;
    std::optional<Rect> local_rect;
    std::optional<Rect> frame;
    std::optional<Size> content_size;
    std::vector<double> overflow_reports;
    int place_calls { 0 };
};

class FakeLayoutTree {
public:
    bool right_to_left { false };
    double scrollbar { 0 };

    NodeId add(LayoutRef layout, LayoutTraits traits = {}, NodeId parent = NodeId::null())
    {
        NodeId id { ++m_next, 1 };
        FakeNode& node = m_nodes[id];
        node.layout = std::move(layout);
        node.traits = traits;
        node.parent = parent;
        if (!parent.is_null()) {
            m_nodes.at(parent).children.push_back(id);
            mark_needs_layout(parent);
        }
        return id;
    }

    // A leaf whose native view answers `native` for every proposal.
    NodeId leaf(NodeId parent, std::function<Size(SizeProposal)> native, LayoutTraits traits = {},
        std::function<std::optional<double>(double, double)> baseline = {})
    {
        NodeId id = add(std::make_shared<NativeSizeLayout>(), traits, parent);
        m_nodes.at(id).native = std::move(native);
        m_nodes.at(id).native_baseline = std::move(baseline);
        return id;
    }

    // A leaf of one fixed size whatever it is offered.
    NodeId fixed(NodeId parent, double w, double h, LayoutTraits traits = {})
    {
        return leaf(
            parent,
            [w, h](SizeProposal) {
                return Size { w, h };
            },
            traits);
    }

    // A leaf that takes any offered length and answers its ideal size on an unspecified axis.
    NodeId flexible(NodeId parent, double w, double h, LayoutTraits traits = {})
    {
        return leaf(
            parent,
            [w, h](SizeProposal p) {
                return Size { p.width.value_or(w), p.height.value_or(h) };
            },
            traits);
    }

    // A leaf that shrinks to what it is offered, up to its ideal size.
    NodeId shrinking(NodeId parent, double w, double h, LayoutTraits traits = {})
    {
        return leaf(
            parent,
            [w, h](SizeProposal p) {
                return Size { p.width ? std::min(*p.width, w) : w, p.height ? std::min(*p.height, h) : h };
            },
            traits);
    }

    FakeNode& node(NodeId id) { return m_nodes.at(id); }
    bool exists(NodeId id) const { return m_nodes.count(id) != 0; }
    void remove(NodeId id)
    {
        FakeNode& n = m_nodes.at(id);
        if (!n.parent.is_null()) {
            auto& siblings = m_nodes.at(n.parent).children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), id));
            mark_needs_layout(n.parent);
        }
        m_nodes.erase(id);
    }

    // Marks the node and its ancestors: their measurements depend on it.
    void mark_needs_layout(NodeId id)
    {
        for (NodeId at = id; !at.is_null() && exists(at); at = m_nodes.at(at).parent) {
            FakeNode& n = m_nodes.at(at);
            n.needs_layout = true;
            n.cache.clear();
            n.baselines.clear();
        }
    }

    // Every cache emptied, as before the first pass.
    void invalidate_all()
    {
        for (auto& [id, n] : m_nodes) {
            n.needs_layout = true;
            n.cache.clear();
            n.baselines.clear();
        }
    }

    size_t size() const { return m_nodes.size(); }
    std::vector<NodeId> ids() const
    {
        std::vector<NodeId> out;
        for (const auto& [id, n] : m_nodes)
            out.push_back(id);
        return out;
    }

    Size measure(NodeId id, SizeProposal proposal)
    {
        auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return {};
        FakeNode& n = it->second;
        uint64_t width_key = proposal_key(proposal.width);
        uint64_t height_key = proposal_key(proposal.height);
        if (!n.needs_layout) {
            for (const auto& entry : n.cache) {
                if (entry.width_key == width_key && entry.height_key == height_key)
                    return entry.size;
            }
        }
        Host host(*this, id, {}, {}, right_to_left);
        std::vector<NodeId> children = n.children;
        LayoutRef layout = n.layout;
        n.layout_measures++;
        Size size = layout->measure(host, children, proposal);
        FakeNode& after = m_nodes.at(id);
        after.needs_layout = false;
        if (after.cache.size() >= 4)
            after.cache.clear();
        after.cache.push_back({ width_key, height_key, size });
        return size;
    }

    // Frames the node at origin + rect and lays its children out.
    void place(NodeId id, Rect rect, double origin_x = 0, double origin_y = 0)
    {
        auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return;
        FakeNode& n = it->second;
        n.local_rect = rect;
        Rect frame { origin_x + rect.x, origin_y + rect.y, rect.width, rect.height };
        n.frame = frame;
        n.place_calls++;
        Host host(*this, id, { frame.x, frame.y }, { rect.width, rect.height }, right_to_left);
        std::vector<NodeId> children = n.children;
        LayoutRef layout = n.layout;
        layout->place(host, children, { 0, 0, rect.width, rect.height });
    }

    std::optional<double> baseline(NodeId id, double width, double height)
    {
        auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return std::nullopt;
        FakeNode& n = it->second;
        std::pair<uint64_t, uint64_t> key { truncated(width), truncated(height) };
        auto cached = n.baselines.find(key);
        if (cached != n.baselines.end())
            return cached->second;
        std::optional<double> answer;
        if (n.children.empty() && n.native) {
            answer = n.native_baseline ? n.native_baseline(width, height) : std::nullopt;
        } else {
            Host host(*this, id, {}, {}, right_to_left);
            std::vector<NodeId> children = n.children;
            answer = n.layout->baseline(host, children, width, height);
        }
        m_nodes.at(id).baselines[key] = answer;
        return answer;
    }

    // A full pass: the root is measured at the window size and placed at the origin.
    void layout_root(NodeId root, double width, double height)
    {
        measure(root, SizeProposal { width, height });
        place(root, { 0, 0, width, height });
    }

    int total_layout_measures() const
    {
        int total = 0;
        for (const auto& [id, n] : m_nodes)
            total += n.layout_measures;
        return total;
    }
    void reset_counters()
    {
        for (auto& [id, n] : m_nodes) {
            n.layout_measures = 0;
            n.native_proposals.clear();
            n.place_calls = 0;
            n.overflow_reports.clear();
        }
    }

private:
    static uint64_t truncated(double v) { return v > 0 ? static_cast<uint64_t>(std::min(v, 1e18)) : 0; }

    class Host final : public LayoutHost {
    public:
        Host(FakeLayoutTree& tree, NodeId node, Size origin, Size size, bool rtl)
            : m_tree(tree)
            , m_node(node)
            , m_origin(origin)
            , m_size(size)
            , m_rtl(rtl)
        {
        }
        Size measure_child(NodeId child, const SizeProposal& proposal) override
        {
            return m_tree.measure(child, proposal);
        }
        void place_child(NodeId child, const Rect& rect) override
        {
            Rect r = rect;
            if (m_rtl)
                r.x = m_size.width - rect.x - rect.width;
            place_child_unmirrored(child, r);
        }
        void place_child_unmirrored(NodeId child, const Rect& rect) override
        {
            m_tree.place(child, rect, m_origin.width, m_origin.height);
        }
        LayoutTraits child_traits(NodeId child) override
        {
            return m_tree.exists(child) ? m_tree.node(child).traits : LayoutTraits {};
        }
        std::vector<NodeId> child_children(NodeId child) override
        {
            return m_tree.exists(child) ? m_tree.node(child).children : std::vector<NodeId> {};
        }
        Size measure_own_native(const SizeProposal& proposal) override
        {
            FakeNode& n = m_tree.node(m_node);
            n.native_proposals.push_back(proposal);
            return n.native ? n.native(proposal) : Size {};
        }
        std::optional<double> child_baseline(NodeId child, double width, double height) override
        {
            return m_tree.baseline(child, width, height);
        }
        void set_content_size(double width, double height) override
        {
            m_tree.node(m_node).content_size = Size { width, height };
        }
        double scrollbar_thickness(bool) override { return m_tree.scrollbar; }
        void report_overflow(double length) override
        {
            m_tree.node(m_node).overflow_reports.push_back(length);
        }

    private:
        FakeLayoutTree& m_tree;
        NodeId m_node;
        Size m_origin;
        Size m_size;
        bool m_rtl;
    };

    std::unordered_map<NodeId, FakeNode, NodeIdHash> m_nodes;
    uint32_t m_next { 0 };
};

}
