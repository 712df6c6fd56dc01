#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <zub/core/geometry/size.hpp>

namespace zub::core {

// A node as the layout engine sees it: the node's packed key (version in the high 32 bits, slot index
// in the low 32 bits). Layouts only pass it back to their host.
using LayoutNode = uint64_t;

inline constexpr uint8_t no_alignment = 255;

// What a node tells its parent's layout about itself.
struct LayoutTraits {
    // Share of free space in a stack or of a wrapped line's free width; not greater than 0 (or NaN)
    // counts as 1.
    double weight { 0 };
    // Grid columns a cell covers; 0 counts as 1.
    uint16_t column_span { 0 };
    // Alignment index 0..8 overriding the grid's for this cell; 255 = none.
    uint8_t cell_alignment { no_alignment };
    // Vertical alignment of a grid row: 0 top, 1 centre, 2 bottom, 3 centre; 255 = none.
    uint8_t row_alignment { no_alignment };
    bool is_grid_row { false };
    // A transparent group that still occupies one grid cell while it has no children.
    bool keeps_empty_cell { false };
    bool expand_width { false };
    bool expand_height { false };
    // In a vertical stack: measured with the height the fixed children left over.
    bool takes_remaining_height { false };
    // Flexible along a stack's axis, never measured, zero size across it.
    bool is_spacer { false };
    // A group whose children are laid out as if they were its parent's.
    bool is_transparent { false };
    // Inside a list row: no vertical insets and no minimum height.
    bool flush_row { false };

    friend bool operator==(const LayoutTraits&, const LayoutTraits&) = default;
};

// What a layout reaches through: it stands for the node being laid out and its children.
class LayoutHost {
public:
    virtual ~LayoutHost() = default;

    // The child's size for the proposal, possibly from the child's measurement cache; (0, 0) for a
    // node that no longer exists.
    virtual Size measure_child(LayoutNode child, SizeProposal proposal) = 0;
    // Frames the child (mirrored horizontally when the node is laid out right-to-left) and lays the
    // child's own children out.
    virtual void place_child(LayoutNode child, Rect rect) = 0;
    // As place_child, never mirrored: for children a native container positions.
    virtual void place_child_unmirrored(LayoutNode child, Rect rect) = 0;
    // The child's traits; the default record for a node that no longer exists.
    virtual LayoutTraits child_traits(LayoutNode child) = 0;
    // A copy of the child's child list; empty for a node that no longer exists.
    virtual std::vector<LayoutNode> child_children(LayoutNode child) = 0;
    // The preferred size of the laid-out node's own native view; (0, 0) without one.
    virtual Size measure_own_native(SizeProposal proposal) = 0;
    // The child's first text baseline from its top at that size, if it has one.
    virtual std::optional<double> child_baseline(LayoutNode child, double width, double height) = 0;
    // Records the scrollable content size of the laid-out node.
    virtual void set_content_size(double width, double height) = 0;
    // Space a classic scroll bar takes on an overflowing axis; 0 with overlay scroll bars.
    virtual double scrollbar_thickness(bool vertical) = 0;
    // A stack's content is longer than its space.
    virtual void report_overflow(double content_length) = 0;
};

// The layout object of a node. It never touches native views: it exchanges sizes, proposals and
// rectangles with the host. Layouts must be pure functions of the proposal and of their children's
// state, because the host caches their answers.
class Layout {
public:
    virtual ~Layout() = default;

    // The node's size for the proposal; `children` is the node's direct child list in order.
    virtual Size measure(LayoutHost& host, std::span<const LayoutNode> children, SizeProposal proposal) const = 0;
    // Gives every child its rectangle through the host; bounds is {0, 0, node width, node height}.
    virtual void place(LayoutHost& host, std::span<const LayoutNode> children, Rect bounds) const = 0;
    // Distance from the node's top to its first text baseline at that size; none by default.
    virtual std::optional<double> baseline(
        LayoutHost& host, std::span<const LayoutNode> children, double width, double height) const;
};

using SharedLayout = std::shared_ptr<const Layout>;

// Horizontal and vertical placement factors of an alignment index 3 × vertical + horizontal; an index
// above 8 counts as 0 (leading, top).
double horizontal_factor(uint8_t alignment);
double vertical_factor(uint8_t alignment);

// The child list with every transparent group replaced by its own flattened children, depth first.
// A group that contains itself (directly or further down) is visited only once.
std::vector<LayoutNode> flatten_children(LayoutHost& host, std::span<const LayoutNode> children);

// As flatten_children, but a transparent group that keeps an empty cell and has no children stays.
std::vector<LayoutNode> flatten_grid_cells(LayoutHost& host, std::span<const LayoutNode> children);

// The larger of two sizes, ignoring NaN: with one NaN operand the other is the result.
inline double max_length(double a, double b) { return std::fmax(a, b); }
inline double min_length(double a, double b) { return std::fmin(a, b); }
// Free space: negative and NaN become 0.
inline double free_space(double x) { return std::fmax(x, 0.0); }
// The weight a flexible child shares by: not greater than 0, or NaN, counts as 1.
inline double effective_weight(double weight) { return weight > 0 ? weight : 1.0; }

// A float turned into a count: truncated toward zero, negative and NaN give 0, too large saturates.
uint64_t count_from_length(double value);

}
