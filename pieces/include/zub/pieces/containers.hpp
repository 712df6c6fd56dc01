#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <zub/core/layout/grid_layout.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/space.hpp>

// The stack containers: a "zub.container" node whose children are built under it one after the
// other, each completely before the next, so the native child order is the declaration order.
// Every container answers the one node it attached to its parent.
namespace zub::pieces {

using zub::core::CrossAlignment;
using zub::core::StackAxis;

// A column (children top to bottom) or a row (children in reading order).
class Container final : public Piece {
public:
    Container(StackAxis axis, std::vector<BoxedPiece> children)
        : m_axis(axis)
        , m_children(std::move(children))
    {
    }
    Container&& spacing(double points) &&
    {
        m_spacing = points;
        return std::move(*this);
    }
    Container&& spacing(Space step) && { return std::move(*this).spacing(points(step)); }
    // Placement across the axis; baseline alignment applies to rows.
    Container&& alignment(CrossAlignment alignment) &&
    {
        m_alignment = alignment;
        return std::move(*this);
    }

    NodeId build(NodeId parent) override;

private:
    StackAxis m_axis;
    std::vector<BoxedPiece> m_children;
    double m_spacing { 0.0 };
    CrossAlignment m_alignment { CrossAlignment::Start };
    bool m_built { false };
};

// column(a, b, c) and row(a, b, c) take pieces of any kind in declaration order; the list forms
// take children already boxed.
template <class... P> Container column(P&&... pieces)
{
    return Container(StackAxis::Vertical, children(std::forward<P>(pieces)...));
}
template <class... P> Container row(P&&... pieces)
{
    return Container(StackAxis::Horizontal, children(std::forward<P>(pieces)...));
}
inline Container column_of(std::vector<BoxedPiece> list)
{
    return Container(StackAxis::Vertical, std::move(list));
}
inline Container row_of(std::vector<BoxedPiece> list)
{
    return Container(StackAxis::Horizontal, std::move(list));
}

// An empty "zub.layout" node that keeps a slot of a fixed composition when its piece is absent.
BoxedPiece empty_slot();

// The fixed composition of a list-like row: a leading piece, the main piece, an optional label
// and optional trailing content, each absent slot held by an empty layout node.
Container composed_row(std::optional<BoxedPiece> leading, BoxedPiece main, std::optional<BoxedPiece> label,
    std::optional<BoxedPiece> trailing);
// A label above an optional second label (an empty layout node when absent).
Container labelled_column(BoxedPiece first, std::optional<BoxedPiece> second);

// What a row does with children that do not fit on one line.
enum class Overflow : uint64_t {
    None = 0, // a plain row
    Wrap = 1, // lines of items at their own widths
    EvenColumns = 2, // lines of equal-width columns, as wide as the widest item
    Scroll = 3, // one line inside a horizontal scroll container
};

// A row that wraps or scrolls. Any mode value past the named ones scrolls.
class OverflowRow final : public Piece {
public:
    OverflowRow(Overflow mode, std::vector<BoxedPiece> children)
        : m_mode(static_cast<uint64_t>(mode))
        , m_children(std::move(children))
    {
    }
    OverflowRow(uint64_t mode, std::vector<BoxedPiece> children)
        : m_mode(mode)
        , m_children(std::move(children))
    {
    }
    OverflowRow&& spacing(double points) &&
    {
        m_spacing = points;
        return std::move(*this);
    }
    OverflowRow&& spacing(Space step) && { return std::move(*this).spacing(points(step)); }
    OverflowRow&& line_spacing(double points) &&
    {
        m_line_spacing = points;
        return std::move(*this);
    }
    OverflowRow&& alignment(CrossAlignment alignment) &&
    {
        m_alignment = alignment;
        return std::move(*this);
    }

    // The wrap node, the plain row, or the "zub.scroll" node that holds the row.
    NodeId build(NodeId parent) override;

private:
    uint64_t m_mode;
    std::vector<BoxedPiece> m_children;
    double m_spacing { 0.0 };
    double m_line_spacing { 0.0 };
    CrossAlignment m_alignment { CrossAlignment::Start };
    bool m_built { false };
};

template <class... P> OverflowRow wrapping_row(P&&... pieces)
{
    return OverflowRow(Overflow::Wrap, children(std::forward<P>(pieces)...));
}
template <class... P> OverflowRow scrolling_row(P&&... pieces)
{
    return OverflowRow(Overflow::Scroll, children(std::forward<P>(pieces)...));
}

// Rows and columns: each child is a row, a grid row (its children are the row's cells) or any
// other piece, which takes a row of its own across every column. `alignment` is the alignment
// index (row × 3 + column, 0 top-leading … 8 bottom-trailing) of cells without their own.
class Grid final : public Piece {
public:
    explicit Grid(std::vector<BoxedPiece> children)
        : m_children(std::move(children))
    {
    }
    Grid&& row_spacing(double points) &&
    {
        m_config.row_spacing = points;
        return std::move(*this);
    }
    Grid&& column_spacing(double points) &&
    {
        m_config.column_spacing = points;
        return std::move(*this);
    }
    Grid&& alignment(uint8_t index) &&
    {
        m_config.alignment = index;
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_children;
    zub::core::GridLayout::Config m_config;
    bool m_built { false };
};

// One row of a grid, a cell per child. Its alignment (0 top, 1 centre, 2 bottom, 3 first
// baseline) places the cells vertically; unset (255) leaves that to the grid's alignment.
class GridRow final : public Piece {
public:
    explicit GridRow(std::vector<BoxedPiece> cells)
        : m_cells(std::move(cells))
    {
    }
    GridRow&& alignment(uint8_t alignment) &&
    {
        m_alignment = alignment;
        return std::move(*this);
    }
    // The "zub.layout" node of the row.
    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_cells;
    uint8_t m_alignment { zub::core::no_alignment };
    bool m_built { false };
};

// Children dealt into equal vertical lanes (a masonry layout): as many lanes of at least
// `lane_width` as the width holds, at most `lane_count`; each child goes to the shortest lane
// (balanced) or to the lanes in turn. Without a row spacing the items of a lane are `spacing`
// apart, as the lanes are.
class Lanes final : public Piece {
public:
    explicit Lanes(std::vector<BoxedPiece> children)
        : m_children(std::move(children))
    {
    }
    Lanes&& lane_width(double points) &&
    {
        m_lane_width = points;
        return std::move(*this);
    }
    Lanes&& lane_count(uint64_t count) &&
    {
        m_lane_count = count;
        return std::move(*this);
    }
    Lanes&& spacing(double points) &&
    {
        m_spacing = points;
        return std::move(*this);
    }
    Lanes&& row_spacing(double points) &&
    {
        m_row_spacing = points;
        return std::move(*this);
    }
    Lanes&& balanced(bool balanced = true) &&
    {
        m_balanced = balanced;
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_children;
    double m_lane_width { 0.0 };
    uint64_t m_lane_count { 1 };
    double m_spacing { 0.0 };
    std::optional<double> m_row_spacing;
    bool m_balanced { false };
    bool m_built { false };
};

// Children drawn over one another in one box as large as the largest of them, each placed by
// the alignment index.
class Layers final : public Piece {
public:
    explicit Layers(std::vector<BoxedPiece> children)
        : m_children(std::move(children))
    {
    }
    Layers&& alignment(uint8_t index) &&
    {
        m_alignment = index;
        return std::move(*this);
    }
    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_children;
    uint8_t m_alignment { 4 };
    bool m_built { false };
};

// A raised surface in the toolkit's card look, corners rounded by 10 and clipped, taking the
// whole width it is offered; inside it the content as a column, 10 apart and 14 from each edge.
class Card final : public Piece {
public:
    explicit Card(std::vector<BoxedPiece> content)
        : m_content(std::move(content))
    {
    }
    // The card's "zub.container" node.
    NodeId build(NodeId parent) override;

private:
    std::vector<BoxedPiece> m_content;
    bool m_built { false };
};

inline constexpr double CARD_CORNER_RADIUS = 10.0;
inline constexpr double CARD_PADDING = 14.0;
inline constexpr double CARD_SPACING = 10.0;

template <class... P> Grid grid(P&&... pieces) { return Grid(children(std::forward<P>(pieces)...)); }
template <class... P> GridRow grid_row(P&&... cells) { return GridRow(children(std::forward<P>(cells)...)); }
template <class... P> Lanes lanes(P&&... pieces) { return Lanes(children(std::forward<P>(pieces)...)); }
template <class... P> Layers layers(P&&... pieces) { return Layers(children(std::forward<P>(pieces)...)); }
template <class... P> Card card(P&&... pieces) { return Card(children(std::forward<P>(pieces)...)); }

// A container whose single child is pushed in from the leading edge by amount × factor. The
// amount cell stays shared with whoever changes it; a change counts from the next layout pass.
class InsetContainer final : public Piece {
public:
    InsetContainer(std::shared_ptr<double> amount, double factor, BoxedPiece child)
        : m_amount(std::move(amount))
        , m_factor(factor)
        , m_child(std::move(child))
    {
    }
    NodeId build(NodeId parent) override;

private:
    std::shared_ptr<double> m_amount;
    double m_factor;
    BoxedPiece m_child;
};

template <class P> InsetContainer inset(std::shared_ptr<double> amount, double factor, P&& child)
{
    return InsetContainer(std::move(amount), factor, boxed(std::forward<P>(child)));
}

}
