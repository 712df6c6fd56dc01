#include <zub/pieces/pull_refresh.hpp>

#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/context.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/pull_refresh.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;

void install_pull_refresh(NodeId node, zub::reactive::Signal<bool> refreshing, RefreshAction action)
{
    zub::core::on_node_event(node, [refreshing, action](const NativeEvent& event) {
        bool start = false;
        if (event.kind == EventKind::Named)
            start = true;
        else if (event.kind == EventKind::Toggled) {
            const auto* flag = event.as<zub::core::payload::Byte>();
            if (!flag)
                return;
            if (flag->value == 0) {
                refreshing.set(false);
                return;
            }
            start = true;
        }
        if (!start || refreshing.get_untracked())
            return;
        refreshing.set(true);
        if (action && *action)
            (*action)();
    });
}

Wrapper refresh_on_overshoot(NodeId container)
{
    return [container](BoxedPiece inner) -> BoxedPiece {
        return make_piece([inner = std::move(inner), container](NodeId parent) mutable {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { tree.on_edge_overshot(node, container.key()); });
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.mark_tweaked(node); });
            return node;
        });
    };
}

PullRefresh::PullRefresh(BoxedPiece content, zub::reactive::Signal<bool> refreshing, RefreshAction on_refresh)
    : m_content(std::move(content))
    , m_refreshing(std::move(refreshing))
    , m_on_refresh(std::move(on_refresh))
{
}

BoxedPiece PullRefresh::indicator()
{
    return Decorated(Progress::indeterminate())
        .padding(10.0)
        .fill_color(0.5, 0.5, 0.55, 0.18)
        .corner_radius(21.0)
        .padding(10.0)
        .into_piece();
}

NodeId PullRefresh::build(NodeId parent)
{
    if (!m_content)
        panic_built_twice("PullRefresh");
    bool native = pull_refresh_tier() == 0;
    zub::reactive::Signal<bool> refreshing = m_refreshing;
    bool initial = zub::reactive::untrack([&] { return refreshing.get(); });

    // The content sizes the area; the emulated indicator sits over the middle of its top edge.
    zub::core::PropsValue props = native
        ? zub::core::PropsValue::make(zub::spec::PullRefreshProps { initial })
        : zub::core::PropsValue::make(zub::spec::ContainerProps {});
    zub::core::NewNode node;
    node.kind = native ? zub::spec::PULL_REFRESH_KIND : std::string_view("zub.container");
    node.props = &props;
    node.layout = std::make_shared<zub::core::LayersLayout>(zub::core::LayersLayout::Config { true, 1 });
    node.traits.expand_width = true;
    node.traits.expand_height = true;
    node.create_native = true;
    NodeId area = zub::core::append_new_node(parent, std::move(node));

    BoxedPiece content = std::move(m_content);
    if (native) {
        build_piece(std::move(content), area);
        bind_seeded<bool>(
            initial, [refreshing] { return refreshing.get(); },
            [area](
                bool now) { zub::core::with_tree_update_node(area, zub::spec::PullRefreshUpdate { now }); });
    } else {
        build_piece(refresh_on_overshoot(area)(std::move(content)), area);
        build_piece(
            boxed(show_if([refreshing] { return refreshing.get(); }, [] { return indicator(); })), area);
    }
    install_pull_refresh(area, refreshing, m_on_refresh);
    return area;
}

}
