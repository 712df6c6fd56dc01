#pragma once

#include <memory>
#include <unordered_map>

#include <zub/core/layout/layout.hpp>
#include <zub/core/layout/modifier_layouts.hpp>

// Layouts that belong to particular node kinds: roots, native leaves, list and outline cells, scroll
// containers, the sidebar navigation view, split panes and natively sized nodes.
namespace zub::core {

// Window roots, the tree's root and spacers use the pass-through layout: the node is as large as its
// first child, placed at the origin.
using RootLayout = PlainContainerLayout;

// A leaf sized by its own native view.
class NativeSizeLayout final : public Layout {
public:
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
};

// An outline-tree cell: the content vertically centred, never taller than the cell.
class TreeCellLayout final : public Layout {
public:
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;
};

struct ListCellInsets {
    Insets insets;
    double min_height { 0 };
    friend bool operator==(const ListCellInsets& a, const ListCellInsets& b)
    {
        return a.insets.top == b.insets.top && a.insets.leading == b.insets.leading
            && a.insets.bottom == b.insets.bottom && a.insets.trailing == b.insets.trailing
            && a.min_height == b.min_height;
    }
};

// A list row: configured insets and minimum height, dropped vertically when the content asks for a
// flush row.
class ListCellLayout final : public Layout {
public:
    explicit ListCellLayout(ListCellInsets config)
        : m_config(config)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    ListCellInsets m_config;
};

// The insets a list row uses: the configured ones, or no vertical insets and no minimum height when
// the first child, or a single-child chain below it, has flush_row (at most 8 nodes looked at).
ListCellInsets list_cell_insets(
    LayoutHost& host, const std::vector<NodeId>& children, const ListCellInsets& configured);

enum class ScrollAxis : uint8_t {
    Vertical = 0,
    Horizontal = 1,
};

// A scroll container: the content at least as long as the viewport along the scroll axis.
class ScrollLayout final : public Layout {
public:
    ScrollLayout(Insets content_insets, ScrollAxis axis)
        : m_insets(content_insets)
        , m_axis(axis)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;

private:
    Insets m_insets;
    ScrollAxis m_axis;
};

// What the sidebar navigation view shares with its layout; the navigation piece updates it.
struct SidebarLayoutState {
    // Sizes the native side last reported for children, by node.
    std::unordered_map<NodeId, Size, NodeIdHash> reported_sizes;
    // 0 side by side; 1 every child full width; 2 and above sidebar and inspector keep their widths.
    uint8_t split_mode { 1 };
    std::optional<NodeId> sidebar_node;
    std::optional<NodeId> inspector_node;
    bool inspector_visible { true };
    double inspector_width { 300.0 };
};

std::shared_ptr<SidebarLayoutState> sidebar_layout_state_new();

inline constexpr double sidebar_width = 240.0;

// The sidebar navigation view; the native view positions its children, so rects are unmirrored.
// Measuring answers the native view's preferred size: the owning piece measures the node.
class SidebarLayout final : public Layout {
public:
    explicit SidebarLayout(std::shared_ptr<SidebarLayoutState> state)
        : m_state(std::move(state))
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;

private:
    std::shared_ptr<SidebarLayoutState> m_state;
};

struct SplitLayoutState {
    std::unordered_map<NodeId, Size, NodeIdHash> reported_sizes;
    bool stacked { false };
    double fraction { 0.5 };
};

// Split panes: shares of the width (or height when stacked) by the fraction, floored.
class SplitLayout final : public Layout {
public:
    explicit SplitLayout(std::shared_ptr<SplitLayoutState> state)
        : m_state(std::move(state))
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;

private:
    std::shared_ptr<SplitLayoutState> m_state;
};

// A size the native side reports for a node (covers, windows), with a borrow check: reading it while
// a write is running is a programming error.
class ReportedSizeCell {
public:
    std::optional<Size> get() const;
    void set(std::optional<Size> size);
    // Runs `write` with the stored value to change in place; reads during the call panic.
    template <class Write> void update(Write&& write)
    {
        m_writing = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset { m_writing };
        write(m_size);
    }

private:
    std::optional<Size> m_size;
    bool m_writing { false };
};

class ReportedSizeLayout final : public Layout {
public:
    explicit ReportedSizeLayout(std::shared_ptr<ReportedSizeCell> cell)
        : m_cell(std::move(cell))
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;

private:
    std::shared_ptr<ReportedSizeCell> m_cell;
};

}
