#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/spec/drawing.hpp>

// The canvas piece: a "zub.canvas" node whose drawing a draw closure records. The closure runs in
// a redraw binding: again whenever a reactive value it read changes or the canvas changes size,
// and the new drawing goes to the node tree only when it differs from the last one sent.
namespace zub::pieces {

// Records the drawing for a canvas of the given size (0 × 0 before the canvas is laid out).
using DrawFn = std::function<void(zub::spec::DrawList& list, double width, double height)>;

class Canvas final : public Piece {
public:
    explicit Canvas(DrawFn draw, zub::core::LayoutTraits traits = {})
        : m_draw(std::move(draw))
        , m_traits(traits)
    {
    }

    // Creates the canvas node under the parent with its redraw trigger, resize handler and redraw
    // binding, all owned by the current scope; the binding runs once before this returns.
    static NodeId build_with_draw(NodeId parent, const zub::core::LayoutTraits& traits, DrawFn draw);

    NodeId build(NodeId parent) override;

private:
    DrawFn m_draw;
    zub::core::LayoutTraits m_traits;
};

// A 1-unit line through the middle of its canvas in translucent grey: across the canvas when the
// orientation says so (a closure asked with the canvas size on every run, or a fixed flag), else
// down it.
class Hairline final : public Piece {
public:
    using Orientation = std::variant<bool, std::function<bool(double width, double height)>>;

    explicit Hairline(Orientation horizontal, zub::core::LayoutTraits traits = {})
        : m_horizontal(std::move(horizontal))
        , m_traits(traits)
    {
    }

    // The line for a canvas of the size.
    static void draw(zub::spec::DrawList& list, bool horizontal, double width, double height);

    NodeId build(NodeId parent) override;

private:
    Orientation m_horizontal;
    zub::core::LayoutTraits m_traits;
};

}
