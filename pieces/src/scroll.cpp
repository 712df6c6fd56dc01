#include <zub/core/accessors.hpp>
#include <zub/core/props.hpp>
#include <zub/pieces/scroll.hpp>

namespace zub::pieces {

NodeId Scroll::build(NodeId parent)
{
    if (!m_content)
        panic_built_twice("Scroll");
    BoxedPiece content = std::move(m_content);

    zub::spec::ScrollProps scroll_props;
    scroll_props.zoom_range = m_zoom_range;
    scroll_props.snap = m_snap;
    scroll_props.axis = static_cast<uint8_t>(m_axis);
    scroll_props.hide_indicators = m_hide_indicators;
    scroll_props.option = m_option;
    scroll_props.bounce = m_bounce;
    scroll_props.dismiss_focus_on_drag = m_dismiss_focus_on_drag;
    zub::core::PropsValue props = zub::core::PropsValue::make(scroll_props);

    zub::core::NewNode node;
    node.kind = "zub.scroll";
    node.props = &props;
    node.layout = std::make_shared<zub::core::ScrollLayout>(m_insets, m_axis);
    node.traits.expand_width = true;
    node.traits.expand_height = true;
    node.create_native = true;
    node.layout_boundary = true;
    NodeId scroll_node = zub::core::append_new_node(parent, std::move(node));
    build_piece(std::move(content), scroll_node);
    return scroll_node;
}

}
