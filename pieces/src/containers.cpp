#include <cmath>

#include <zub/core/layout/lanes_layout.hpp>
#include <zub/core/layout/layout.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/layout/wrap_layout.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/form.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/spec/node_props.hpp>

#include "inset_layout.hpp"

namespace zub::pieces {

using zub::core::LayoutTraits;
using zub::core::PropsValue;

namespace {
    NodeId container_node(NodeId parent, zub::core::LayoutRef layout, const LayoutTraits& traits = {})
    {
        PropsValue props = PropsValue::make(zub::spec::ContainerProps {});
        zub::core::NewNode node;
        node.kind = "zub.container";
        node.props = &props;
        node.layout = std::move(layout);
        node.traits = traits;
        node.create_native = true;
        return zub::core::append_new_node(parent, std::move(node));
    }

    void build_children(std::vector<BoxedPiece> children, NodeId parent)
    {
        for (BoxedPiece& child : children)
            build_piece(std::move(child), parent);
    }

    NodeId stack(NodeId parent, StackAxis axis, double spacing, CrossAlignment alignment,
        std::vector<BoxedPiece> children)
    {
        NodeId node = container_node(parent,
            std::make_shared<zub::core::StackLayout>(
                zub::core::StackLayout::Config { spacing, alignment, axis }));
        build_children(std::move(children), node);
        return node;
    }
}

NodeId Container::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice(m_axis == StackAxis::Vertical ? "Column" : "Row");
    return stack(parent, m_axis, m_spacing, m_alignment, std::move(m_children));
}

BoxedPiece empty_slot()
{
    return make_piece([](NodeId parent) {
        return zub::core::append_new_layout_node(parent, std::make_shared<zub::core::PlainContainerLayout>());
    });
}

Container composed_row(std::optional<BoxedPiece> leading, BoxedPiece main, std::optional<BoxedPiece> label,
    std::optional<BoxedPiece> trailing)
{
    auto slot
        = [](std::optional<BoxedPiece>& piece) { return piece && *piece ? std::move(*piece) : empty_slot(); };
    std::vector<BoxedPiece> list;
    list.push_back(slot(leading));
    list.push_back(std::move(main));
    list.push_back(slot(label));
    list.push_back(slot(trailing));
    return row_of(std::move(list));
}

Container labelled_column(BoxedPiece first, std::optional<BoxedPiece> second)
{
    std::vector<BoxedPiece> list;
    list.push_back(std::move(first));
    list.push_back(second && *second ? std::move(*second) : empty_slot());
    return column_of(std::move(list));
}

NodeId OverflowRow::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Row");
    if (m_mode == 0)
        return stack(parent, StackAxis::Horizontal, m_spacing, m_alignment, std::move(m_children));
    if (m_mode == 1 || m_mode == 2) {
        zub::core::WrapLayout::Config config;
        config.spacing = m_spacing;
        config.line_spacing = m_line_spacing;
        config.line_alignment = static_cast<uint8_t>(m_alignment);
        config.mode = m_mode == 2 ? zub::core::WrapMode::EvenColumns : zub::core::WrapMode::Wrap;
        NodeId node = container_node(parent, std::make_shared<zub::core::WrapLayout>(config));
        build_children(std::move(m_children), node);
        return node;
    }
    zub::spec::ScrollProps scroll_props;
    scroll_props.axis = 1;
    PropsValue props = PropsValue::make(scroll_props);
    zub::core::NewNode scroll;
    scroll.kind = "zub.scroll";
    scroll.props = &props;
    scroll.layout
        = std::make_shared<zub::core::ScrollLayout>(zub::core::Insets {}, zub::core::ScrollAxis::Horizontal);
    scroll.traits.expand_width = true;
    scroll.create_native = true;
    // Nothing inside a scroll container changes the size of what is outside it.
    scroll.layout_boundary = true;
    NodeId node = zub::core::append_new_node(parent, std::move(scroll));
    stack(node, StackAxis::Horizontal, m_spacing, m_alignment, std::move(m_children));
    return node;
}

NodeId Grid::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Grid");
    NodeId node = container_node(parent, std::make_shared<zub::core::GridLayout>(m_config));
    build_children(std::move(m_children), node);
    return node;
}

NodeId GridRow::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("GridRow");
    // The row's own stack centres its cells unless the row says otherwise; the grid reads the
    // row alignment from the traits, unset included.
    auto cross = m_alignment == zub::core::no_alignment ? CrossAlignment::Centre
                                                        : static_cast<CrossAlignment>(m_alignment);
    LayoutTraits traits;
    traits.is_grid_row = true;
    traits.row_alignment = m_alignment;
    NodeId node = zub::core::append_new_layout_node(parent,
        std::make_shared<zub::core::StackLayout>(
            zub::core::StackLayout::Config { 0.0, cross, StackAxis::Horizontal }),
        traits);
    build_children(std::move(m_cells), node);
    return node;
}

NodeId Lanes::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Lanes");
    zub::core::LanesLayout::Config config;
    config.min_lane_width = m_lane_width;
    config.max_lanes = m_lane_count;
    config.lane_spacing = m_spacing;
    config.item_spacing = m_row_spacing.value_or(m_spacing);
    config.balanced = m_balanced;
    LayoutTraits traits;
    traits.expand_width = true;
    NodeId node = container_node(parent, std::make_shared<zub::core::LanesLayout>(config), traits);
    build_children(std::move(m_children), node);
    return node;
}

NodeId Layers::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Layers");
    NodeId node = container_node(parent,
        std::make_shared<zub::core::LayersLayout>(zub::core::LayersLayout::Config { false, m_alignment }));
    build_children(std::move(m_children), node);
    return node;
}

NodeId Card::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Card");
    zub::spec::DecorationProps surface;
    surface.corner_radius = CARD_CORNER_RADIUS;
    surface.native_style = 0;
    surface.clip = true;
    PropsValue props = PropsValue::make(std::move(surface));
    zub::core::NewNode card;
    card.kind = "zub.container";
    card.props = &props;
    card.layout = std::make_shared<FullWidthLayout>();
    card.traits.expand_width = true;
    card.create_native = true;
    NodeId node = zub::core::append_new_node(parent, std::move(card));
    Decorated(column_of(std::move(m_content)).spacing(CARD_SPACING).alignment(CrossAlignment::Start))
        .padding(CARD_PADDING)
        .build(node);
    return node;
}

NodeId InsetContainer::build(NodeId parent)
{
    if (!m_child)
        panic_built_twice("Inset");
    LayoutTraits traits;
    traits.expand_width = true;
    NodeId node
        = container_node(parent, std::make_shared<detail::LeadingInsetLayout>(m_amount, m_factor), traits);
    build_piece(std::move(m_child), node);
    return node;
}

namespace detail {

    zub::core::Size LeadingInsetLayout::measure(zub::core::LayoutHost& host,
        const std::vector<zub::core::NodeId>& children, const zub::core::SizeProposal& proposal)
    {
        double amount = inset();
        if (children.empty())
            return { amount, 0.0 };
        zub::core::SizeProposal inner = proposal;
        if (proposal.width)
            inner.width = zub::core::free_space(*proposal.width - amount);
        zub::core::Size child = host.measure_child(children[0], inner);
        return { child.width + amount, child.height };
    }

    void LeadingInsetLayout::place(zub::core::LayoutHost& host,
        const std::vector<zub::core::NodeId>& children, const zub::core::Rect& bounds)
    {
        if (children.empty())
            return;
        double amount = inset();
        // std::fmin answers the inset when the width is NaN.
        double offset = std::fmin(amount, bounds.width);
        double width = zub::core::free_space(bounds.width - offset);
        host.measure_child(children[0], { width, bounds.height });
        host.place_child(children[0], { offset, 0.0, width, bounds.height });
    }

}

}
