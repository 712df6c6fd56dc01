#pragma once

#include <functional>
#include <memory>
#include <utility>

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

}
