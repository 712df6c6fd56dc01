#include <zub/pieces/split.hpp>

#include <cmath>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/gestures.hpp>
#include <zub/pieces/leaf_bindings.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/split_handlers.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::LayoutHost;
using zub::core::NativeEvent;
using zub::core::NativeTree;
using zub::core::PropsValue;
using zub::core::Rect;
using zub::core::Size;
using zub::core::SizeProposal;

namespace {
    // The position a split opens at: [0, 1], a NaN reading as 0.
    double opening_fraction(double raw)
    {
        double clamped = clamp_fraction(raw);
        return std::isnan(clamped) ? 0.0 : clamped;
    }

    Size proposed_or_default(const SizeProposal& proposal)
    {
        return Size { proposal.width.value_or(480.0), proposal.height.value_or(640.0) };
    }

    // Half away from zero, as the panes are whole points.
    double round_half_away(double value) { return std::round(value); }

    void send_split_update(NodeId split, zub::spec::SplitUpdate update)
    {
        zub::core::with_tree([&](NativeTree& tree) {
            tree.update_node(split, PropsValue::make(update), false);
            tree.invalidate_layout(split);
            tree.request_layout();
            tree.flush_layout();
        });
    }

    // The binding form of the position: the raw value is what is compared (so a NaN runs every
    // time), the clamped one what is shown.
    template <class Apply> void bind_position(double initial_raw, const Binding<double>& model, Apply apply)
    {
        bind_seeded<double>(
            initial_raw, [model] { return model.get(); }, std::move(apply));
    }
}

Size NativeSplitLayout::measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return proposed_or_default(proposal);
}

void NativeSplitLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    m_arrange.place(host, children, bounds);
}

std::pair<double, double> portable_pane_lengths(double fraction, double extent, double min_pane)
{
    double space = std::max(extent - SPLIT_DIVIDER_WIDTH, 0.0);
    if (std::isnan(space))
        space = 0.0;
    double f = opening_fraction(fraction);
    if (space > 0.0 && space > 2.0 * min_pane) {
        double least = min_pane / space;
        f = std::clamp(f, least, 1.0 - least);
    }
    double first = round_half_away(f * space);
    return { first, std::max(space - first, 0.0) };
}

Size PortableSplitLayout::measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return proposed_or_default(proposal);
}

void PortableSplitLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    PortableSplitState& s = *m_state;
    bool vertical = s.vertical != 0;
    double extent = vertical ? bounds.height : bounds.width;
    double across = vertical ? bounds.width : bounds.height;
    s.extent = extent;
    auto [first, second] = portable_pane_lengths(s.fraction, extent, s.min_pane);
    const double lengths[] = { first, SPLIT_DIVIDER_WIDTH, second };
    double at = 0.0;
    for (size_t i = 0; i < children.size() && i < 3; ++i) {
        double length = i == 1 ? std::min(SPLIT_DIVIDER_WIDTH, std::max(extent - at, 0.0)) : lengths[i];
        Rect rect = vertical ? Rect { 0.0, at, across, length } : Rect { at, 0.0, length, across };
        host.place_child(children[i], rect);
        at += length;
    }
}

NodeId build_split_pane(NodeId split, uint8_t index, std::shared_ptr<zub::core::SplitLayoutState> sizes)
{
    PropsValue props = PropsValue::make(zub::spec::SplitPaneProps { index });
    zub::core::NewNode node;
    node.kind = "zub.split_pane";
    node.props = &props;
    node.layout = std::make_shared<zub::core::RootLayout>();
    node.create_native = true;
    node.layout_boundary = true;
    NodeId pane = zub::core::append_new_node(split, std::move(node));
    zub::core::on_node_event(pane, [pane, sizes](const NativeEvent& event) {
        const auto* size = event.kind == EventKind::Resized ? event.as<zub::core::payload::Point>() : nullptr;
        if (!size)
            return;
        Size reported { size->x, size->y };
        auto found = sizes->reported_sizes.find(pane);
        if (found != sizes->reported_sizes.end() && found->second == reported)
            return;
        sizes->reported_sizes[pane] = reported;
        zub::core::with_tree_invalidate_and_relayout(pane);
    });
    return pane;
}

NodeId Split::build(NodeId parent)
{
    if (m_built)
        panic_built_twice("Split");
    m_built = true;
    bool native = zub::core::with_tree_call(&NativeTree::native_support, zub::core::Cap::Split)
        == zub::core::Support::Native;
    uint8_t orientation = m_orientation.evaluate_untracked();
    Binding<double> position = m_position
        ? std::move(*m_position)
        : Binding<double>::from_signal(zub::reactive::Signal<double>::create(0.5));
    double raw = zub::reactive::untrack([&] { return position.get(); });
    return native ? build_native(parent, orientation, raw, std::move(position))
                  : build_portable(parent, orientation, raw, std::move(position));
}

NodeId Split::build_native(NodeId parent, uint8_t orientation, double raw, Binding<double> position)
{
    auto sizes = std::make_shared<zub::core::SplitLayoutState>();
    sizes->stacked = orientation != 0;
    sizes->fraction = opening_fraction(raw);

    PropsValue props = PropsValue::make(zub::spec::SplitProps { sizes->fraction, m_min_pane, orientation });
    zub::core::NewNode node;
    node.kind = "zub.split";
    node.props = &props;
    node.layout = std::make_shared<NativeSplitLayout>(sizes);
    node.traits.expand_width = true;
    node.traits.expand_height = true;
    node.create_native = true;
    node.layout_boundary = true;
    NodeId split = zub::core::append_new_node(parent, std::move(node));

    build_piece(std::move(m_first), build_split_pane(split, 0, sizes));
    build_piece(std::move(m_second), build_split_pane(split, 1, sizes));

    ValueSource<uint8_t> orientation_source = std::move(m_orientation);
    bind_seeded<uint8_t>(
        orientation, [orientation_source] { return orientation_source.evaluate(); },
        [split, sizes](uint8_t value) {
            sizes->stacked = value != 0;
            send_split_update(split, zub::spec::SplitUpdate::with_orientation(value));
        });

    // What the native divider last reported: a position equal to it is already shown there.
    auto reported = std::make_shared<std::optional<double>>();
    bind_position(raw, position, [split, sizes, reported](double value) {
        double clamped = clamp_fraction(value);
        sizes->fraction = opening_fraction(value);
        if (*reported && std::abs(**reported - clamped) < SPLIT_EPSILON)
            return;
        send_split_update(split, zub::spec::SplitUpdate::with_fraction(clamped));
    });

    zub::core::on_node_event(split, [reported, position](const NativeEvent& event) {
        const auto* value
            = event.kind == EventKind::ValueChanged ? event.as<zub::core::payload::Real>() : nullptr;
        if (value)
            apply_native_split_report(value->value, *reported, position);
    });
    return split;
}

NodeId Split::build_portable(NodeId parent, uint8_t orientation, double raw, Binding<double> position)
{
    auto state = std::make_shared<PortableSplitState>();
    state->fraction = opening_fraction(raw);
    state->min_pane = m_min_pane;
    state->vertical = orientation;
    zub::core::LayoutTraits traits;
    traits.expand_width = true;
    traits.expand_height = true;
    NodeId holder
        = zub::core::append_new_layout_node(parent, std::make_shared<PortableSplitLayout>(state), traits);

    build_piece(std::move(m_first), holder);
    // The divider's own node, whose line turns with the orientation.
    auto line = std::make_shared<NodeId>();
    Decorated divider_piece
        = Decorated(boxed(divider(orientation == 0)))
              .on_drag([state, position](const DragValue& drag) {
                  if (drag.phase == zub::core::GesturePhase::Began) {
                      state->drag_start = state->fraction;
                      return;
                  }
                  double along = state->vertical ? drag.translation.y : drag.translation.x;
                  double fraction
                      = divider_drag_fraction(state->drag_start, along, state->extent, state->min_pane);
                  if (std::isnan(fraction))
                      return;
                  state->dragged = true;
                  double current = zub::reactive::untrack([&] { return position.get(); });
                  if (std::isnan(current) || std::abs(current - fraction) > SPLIT_EPSILON)
                      position.set(fraction);
              })
              .hook(element_id_hook(ElementKey::fixed(SPLIT_DIVIDER_ID)))
              .hook([line](NodeId node) { *line = node; });
    std::move(divider_piece).build(holder);
    build_piece(std::move(m_second), holder);

    // The divider's line runs across the split axis: upright between side-by-side panes, level
    // between stacked ones.
    ValueSource<uint8_t> orientation_source = std::move(m_orientation);
    bind_seeded<uint8_t>(
        orientation, [orientation_source] { return orientation_source.evaluate(); },
        [holder, line, state](uint8_t value) {
            bool was_stacked = state->vertical != 0;
            state->vertical = value;
            if (was_stacked != (value != 0))
                zub::core::with_tree_update_node(
                    *line, zub::spec::DividerProps { uint8_t(value == 0 ? 1 : 0) });
            zub::core::with_tree_invalidate_and_relayout(holder);
        });
    bind_position(raw, position, [holder, state](double value) {
        state->fraction = opening_fraction(value);
        zub::core::with_tree_invalidate_and_relayout(holder);
    });
    return holder;
}

}
