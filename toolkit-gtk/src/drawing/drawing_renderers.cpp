#include <zub/spec/node_kinds.hpp>

#include "drawing/canvas_widget.hpp"
#include "drawing/image_widget.hpp"
#include "toolkit/built_in_renderers.hpp"

// The renderers of pictures and canvases.
namespace zub::gtk {

using zub::core::NodeKind;

std::vector<RendererEntry> drawing_renderers()
{
    RendererEntry image = built_in_entry(NodeKind::Image);
    image.create = [](const zub::core::PropsValue& props, uint64_t) { return create_image(props); };
    image.update = [](GtkWidget* widget, const zub::core::PropsValue& props) { update_image(widget, props); };
    RendererEntry canvas = built_in_entry(NodeKind::Canvas);
    canvas.create = [](const zub::core::PropsValue&, uint64_t node_key) { return create_canvas(node_key); };
    return { image, canvas };
}

}
