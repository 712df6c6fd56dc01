#include <zub/pieces/canvas.hpp>

#include <cmath>
#include <optional>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/canvas_handlers.hpp>
#include <zub/reactive/trigger.hpp>
#include <zub/spec/node_props.hpp>

namespace zub::pieces {

NodeId Canvas::build_with_draw(NodeId parent, const zub::core::LayoutTraits& traits, DrawFn draw)
{
    NodeId node = zub::core::append_new_text_node(
        parent, "zub.canvas", zub::core::PropsValue::make(zub::spec::CanvasProps {}), traits);
    zub::reactive::Trigger redraw = zub::reactive::Trigger::create();
    install_canvas_resize(node, redraw);
    auto shared = std::make_shared<DrawFn>(std::move(draw));
    // Re-recorded whenever the redraw trigger fires or something the drawing read changes; the
    // node gets the list, and repaints, only when its operations differ from the last one sent.
    bind<zub::spec::DrawList>(
        [node, redraw, shared] {
            redraw.track();
            std::optional<zub::core::Rect> frame
                = zub::core::with_tree_call(&zub::core::NativeTree::frame, node);
            zub::spec::DrawList list;
            if (*shared)
                (*shared)(list, frame ? frame->width : 0.0, frame ? frame->height : 0.0);
            return list;
        },
        [node](const zub::spec::DrawList& list) {
            zub::core::with_tree_call(&zub::core::NativeTree::redraw_canvas, node,
                std::make_shared<const zub::spec::DrawList>(list));
        },
        [](const zub::spec::DrawList& shown, const zub::spec::DrawList& next) {
            return zub::spec::draw_lists_equal(shown, next);
        });
    return node;
}

NodeId Canvas::build(NodeId parent) { return build_with_draw(parent, m_traits, std::move(m_draw)); }

void Hairline::draw(zub::spec::DrawList& list, bool horizontal, double w, double h)
{
    zub::spec::Rect line = horizontal ? zub::spec::Rect { 0, std::floor(h / 2), w, 1 }
                                      : zub::spec::Rect { std::floor(w / 2), 0, 1, h };
    list.fill(zub::spec::Geometry::make_rect(line), { 0.5, 0.5, 0.5, 0.45 });
}

NodeId Hairline::build(NodeId parent)
{
    return Canvas::build_with_draw(parent, m_traits,
        [horizontal = std::move(m_horizontal)](zub::spec::DrawList& list, double w, double h) {
            bool across = std::holds_alternative<bool>(horizontal)
                ? std::get<bool>(horizontal)
                : std::get<1>(horizontal) && std::get<1>(horizontal)(w, h);
            draw(list, across, w, h);
        });
}

}
