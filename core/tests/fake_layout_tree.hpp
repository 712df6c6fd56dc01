#pragma once

// A small node tree that hosts layouts the way the real tree does (measurement cache with needs-layout
// marks, mirroring, baseline cache, content sizes), with counters for what the layouts asked. Shared
// by the layout tests and the layout benchmark.

#include <zub/core/layout.hpp>
#include <zub/core/layout_host_rules.hpp>
#include <zub/core/node_layouts.hpp>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <ostream>

namespace zub::core {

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
    SharedLayout layout;
    LayoutTraits traits;
    std::vector<LayoutNode> children;
    LayoutNode parent { 0 };
    std::function<Size(SizeProposal)> native;
    std::function<std::optional<double>(double, double)> native_baseline;

    MeasureCache cache;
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

    LayoutNode add(SharedLayout layout, LayoutTraits traits = {}, LayoutNode parent = 0)
    {
        LayoutNode id = ++m_next;
        FakeNode& node = m_nodes[id];
        node.layout = std::move(layout);
        node.traits = traits;
        node.parent = parent;
        if (parent)
            m_nodes.at(parent).children.push_back(id);
        return id;
    }

    // A leaf whose native view answers `native` for every proposal.
    LayoutNode leaf(LayoutNode parent, std::function<Size(SizeProposal)> native, LayoutTraits traits = {},
        std::function<std::optional<double>(double, double)> baseline = {})
    {
        LayoutNode id = add(std::make_shared<NativeSizeLayout>(), traits, parent);
        m_nodes.at(id).native = std::move(native);
        m_nodes.at(id).native_baseline = std::move(baseline);
        return id;
    }

    // A leaf of one fixed size whatever it is offered.
    LayoutNode fixed(LayoutNode parent, double w, double h, LayoutTraits traits = {})
    {
        return leaf(parent, [w, h](SizeProposal) { return Size { w, h }; }, traits);
    }

    // A leaf that takes any offered length and answers its ideal size on an unspecified axis.
    LayoutNode flexible(LayoutNode parent, double w, double h, LayoutTraits traits = {})
    {
        return leaf(parent, [w, h](SizeProposal p) { return Size { p.width.value_or(w), p.height.value_or(h) }; }, traits);
    }

    // A leaf that shrinks to what it is offered, up to its ideal size.
    LayoutNode shrinking(LayoutNode parent, double w, double h, LayoutTraits traits = {})
    {
        return leaf(parent,
            [w, h](SizeProposal p) {
                return Size { p.width ? std::min(*p.width, w) : w, p.height ? std::min(*p.height, h) : h };
            },
            traits);
    }

    FakeNode& node(LayoutNode id) { return m_nodes.at(id); }
    bool exists(LayoutNode id) const { return m_nodes.count(id) != 0; }
    void remove(LayoutNode id)
    {
        FakeNode& n = m_nodes.at(id);
        if (n.parent) {
            auto& siblings = m_nodes.at(n.parent).children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), id));
            mark_needs_layout(n.parent);
        }
        m_nodes.erase(id);
    }

    // Marks the node and its ancestors: their measurements depend on it.
    void mark_needs_layout(LayoutNode id)
    {
        for (LayoutNode at = id; at && exists(at); at = m_nodes.at(at).parent) {
            FakeNode& n = m_nodes.at(at);
            n.needs_layout = true;
            n.cache.clear();
            n.baselines.clear();
        }
    }

    Size measure(LayoutNode id, SizeProposal proposal)
    {
        auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return {};
        FakeNode& n = it->second;
        if (!n.needs_layout) {
            if (auto hit = n.cache.find(proposal))
                return *hit;
        }
        Host host(*this, id, {}, {}, right_to_left);
        std::vector<LayoutNode> children = n.children;
        SharedLayout layout = n.layout;
        n.layout_measures++;
        Size size = layout->measure(host, children, proposal);
        FakeNode& after = m_nodes.at(id);
        after.needs_layout = false;
        after.cache.store(proposal, size);
        return size;
    }

    // Frames the node at origin + rect and lays its children out.
    void place(LayoutNode id, Rect rect, double origin_x = 0, double origin_y = 0)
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
        std::vector<LayoutNode> children = n.children;
        SharedLayout layout = n.layout;
        layout->place(host, children, { 0, 0, rect.width, rect.height });
    }

    std::optional<double> baseline(LayoutNode id, double width, double height)
    {
        auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return std::nullopt;
        FakeNode& n = it->second;
        BaselineKey key = baseline_key(width, height);
        auto cached = n.baselines.find({ key.width, key.height });
        if (cached != n.baselines.end())
            return cached->second;
        std::optional<double> answer;
        if (n.children.empty() && n.native) {
            answer = n.native_baseline ? n.native_baseline(width, height) : std::nullopt;
        } else {
            Host host(*this, id, {}, {}, right_to_left);
            std::vector<LayoutNode> children = n.children;
            answer = n.layout->baseline(host, children, width, height);
        }
        m_nodes.at(id).baselines[{ key.width, key.height }] = answer;
        return answer;
    }

    // A full pass: the root is measured at the window size and placed at the origin.
    void layout_root(LayoutNode root, double width, double height)
    {
        measure(root, SizeProposal::exactly(width, height));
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
    class Host final : public LayoutHost {
    public:
        Host(FakeLayoutTree& tree, LayoutNode node, Size origin, Size size, bool rtl)
            : m_tree(tree)
            , m_node(node)
            , m_origin(origin)
            , m_size(size)
            , m_rtl(rtl)
        {
        }
        Size measure_child(LayoutNode child, SizeProposal proposal) override { return m_tree.measure(child, proposal); }
        void place_child(LayoutNode child, Rect rect) override
        {
            place_child_unmirrored(child, m_rtl ? mirrored_rect(rect, m_size.width) : rect);
        }
        void place_child_unmirrored(LayoutNode child, Rect rect) override
        {
            m_tree.place(child, rect, m_origin.width, m_origin.height);
        }
        LayoutTraits child_traits(LayoutNode child) override
        {
            return m_tree.exists(child) ? m_tree.node(child).traits : LayoutTraits {};
        }
        std::vector<LayoutNode> child_children(LayoutNode child) override
        {
            return m_tree.exists(child) ? m_tree.node(child).children : std::vector<LayoutNode> {};
        }
        Size measure_own_native(SizeProposal proposal) override
        {
            FakeNode& n = m_tree.node(m_node);
            n.native_proposals.push_back(proposal);
            return n.native ? n.native(proposal) : Size {};
        }
        std::optional<double> child_baseline(LayoutNode child, double width, double height) override
        {
            return m_tree.baseline(child, width, height);
        }
        void set_content_size(double width, double height) override
        {
            m_tree.node(m_node).content_size = Size { width, height };
        }
        double scrollbar_thickness(bool) override { return m_tree.scrollbar; }
        void report_overflow(double length) override { m_tree.node(m_node).overflow_reports.push_back(length); }

    private:
        FakeLayoutTree& m_tree;
        LayoutNode m_node;
        Size m_origin;
        Size m_size;
        bool m_rtl;
    };

    std::unordered_map<LayoutNode, FakeNode> m_nodes;
    LayoutNode m_next { 0 };
};

}
