#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
