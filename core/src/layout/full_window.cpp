#include <zub/core/layout/full_window.hpp>

#include <cmath>
#include <memory>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/container_props.hpp>

namespace zub::core {

Size FullWindowLayout::measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
}

void FullWindowLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    for (NodeId child : children) {
        if (!m_centred) {
            host.place_child(child, { 0, 0, bounds.width, bounds.height });
            continue;
        }
        Size own = host.measure_child(child, SizeProposal { bounds.width, bounds.height });
        // A NaN size (a child that cannot tell) takes the whole window.
        double width
            = std::isnan(own.width) ? bounds.width : min_length(max_length(own.width, 0.0), bounds.width);
        double height
            = std::isnan(own.height) ? bounds.height : min_length(max_length(own.height, 0.0), bounds.height);
        host.place_child(child,
            { std::floor((bounds.width - width) * 0.5), std::floor((bounds.height - height) * 0.5), width,
                height });
    }
}

NodeId build_full_window(NodeId parent, bool option, const std::function<void(NodeId container)>& content)
{
    PropsValue props = PropsValue::make(ContainerProps {});
    NewNode node;
    node.kind = "zub.container";
    node.props = &props;
    node.layout = std::make_shared<FullWindowLayout>(option);
    node.create_native = true;
    NodeId container = append_new_node(parent, std::move(node));
    if (content)
        content(container);
    return container;
}

}
