#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/tree/node_id.hpp>

// The vocabulary shared by the tree and the layouts: sizes, proposals, rectangles, the per-node
// traits, the Layout interface every node's behaviour implements and the LayoutHost through which a
// layout reaches the node's children. Layouts never touch native widgets; the tree is the host.
namespace zub::core {

struct Size {
    double width { 0.0 };
    double height { 0.0 };
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x { 0.0 };
    double y { 0.0 };
    double width { 0.0 };
    double height { 0.0 };
    bool operator==(const Rect&) const = default;
};

// An unspecified axis means "no limit": the child reports its ideal size on that axis.
struct SizeProposal {
    std::optional<double> width;
    std::optional<double> height;
};

struct LayoutTraits {
    double weight { 0.0 };
    uint16_t column_span { 0 };
    uint8_t cell_alignment { 255 };
    uint8_t row_alignment { 255 };
    bool is_grid_row { false };
    bool keeps_empty_cell { false };
    bool expand_width { false };
    bool expand_height { false };
    bool takes_remaining_height { false };
    bool is_spacer { false };
    bool is_transparent { false };
    bool flush_row { false };
    bool operator==(const LayoutTraits&) const = default;
};

// What a layout receives for the node it lays out. Built by the tree for one measure, place or
// baseline call; valid only during that call.
class LayoutHost {
public:
    virtual Size measure_child(NodeId child, const SizeProposal& proposal) = 0;
    // Mirrored horizontally when the node is laid out right to left.
    virtual void place_child(NodeId child, const Rect& rect) = 0;
    virtual void place_child_unmirrored(NodeId child, const Rect& rect) = 0;
    virtual LayoutTraits child_traits(NodeId child) = 0;
    virtual std::vector<NodeId> child_children(NodeId child) = 0;
    virtual Size measure_own_native(const SizeProposal& proposal) = 0;
    virtual std::optional<double> child_baseline(NodeId child, double width, double height) = 0;
    virtual void set_content_size(double width, double height) = 0;
    virtual double scrollbar_thickness(bool vertical) = 0;
    virtual void report_overflow(double content_length) = 0;

protected:
    ~LayoutHost() = default;
};

class Layout {
public:
    virtual ~Layout() = default;
    virtual Size measure(LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
        = 0;
    // `bounds` is always {0, 0, node width, node height}.
    virtual void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) = 0;
    virtual std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double)
    {
        return std::nullopt;
    }
};

using LayoutRef = std::shared_ptr<Layout>;

// The stateless behaviour of window roots and plain containers: the node is as large as its first
// child, which is placed at the origin with its measured size.
class PlainContainerLayout final : public Layout {
public:
    Size measure(
        LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal) override;
    void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override;
};

}
