#include <zub/core/tree/tree_access.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_scopes.hpp>

namespace zub::pieces {

NodeId build_in_toolbar_scope(const ToolbarScope& scope, BoxedPiece piece, NodeId parent)
{
    NodeId window = scope.window ? *scope.window : zub::core::base_window_root();
    NodeId built = NodeId::null();
    zub::core::with_toolbar_context(scope.owner, window, scope.action_target, uint8_t(scope.placement),
        [&] { built = build_piece(std::move(piece), parent); });
    return built;
}

NodeId build_route_page(NodeId owner, NodeId parent, ToolbarPlacement placement,
    zub::core::ToolbarPredicate action_target, BoxedPiece piece)
{
    return build_in_toolbar_scope(
        ToolbarScope { owner, std::nullopt, std::move(action_target), placement }, std::move(piece), parent);
}

NodeId build_pushed_page(NodeId owner, NodeId parent, ToolbarPlacement placement, NodeId window,
    zub::core::ToolbarPredicate action_target, BoxedPiece piece)
{
    return build_in_toolbar_scope(
        ToolbarScope { owner, window, std::move(action_target), placement }, std::move(piece), parent);
}

NodeId build_presented_page(NodeId owner, NodeId parent, BoxedPiece piece)
{
    return build_in_toolbar_scope(ToolbarScope { owner, std::nullopt, nullptr, ToolbarPlacement::Pushed },
        std::make_unique<Decorated>(std::move(piece)), parent);
}

NodeId build_detail_page(
    NodeId owner, NodeId parent, zub::core::ToolbarPredicate action_target, const PageBuilder& builder)
{
    BoxedPiece content = builder ? (*builder)() : BoxedPiece {};
    if (!content)
        content = empty_page();
    return build_in_toolbar_scope(
        ToolbarScope { owner, std::nullopt, std::move(action_target), ToolbarPlacement::Content },
        std::make_unique<Decorated>(std::move(content)), parent);
}

NodeId build_stack_root(
    NodeId owner, NodeId parent, zub::core::ToolbarPredicate action_target, const PageBuilder& builder)
{
    return build_detail_page(owner, parent, std::move(action_target), builder);
}

void mount_sidebar_toolbar(NodeId target, ToolbarPlacement placement, NodeId window,
    zub::core::ToolbarPredicate action_target, bool toggle, NodeId navigation,
    std::vector<std::optional<ToolbarItems>> groups)
{
    zub::core::with_toolbar_context(target, window, std::move(action_target), uint8_t(placement), [&] {
        zub::core::ToolbarOwner owner { true, target };
        if (toggle) {
            zub::core::Support toolbar = zub::core::with_tree(
                [](zub::core::NativeTree& tree) { return tree.native_support(zub::core::Cap::Toolbar); });
            if (toolbar != zub::core::Support::Unsupported)
                Toolbar::mount(owner, std::vector<ToolbarItem> { toolbar::sidebar_toggle_item(navigation) });
        }
        for (std::optional<ToolbarItems>& group : groups) {
            if (!group)
                break;
            Toolbar::mount(owner, std::move(*group));
        }
    });
}

PageScope current_page_scope()
{
    zub::core::ToolbarOwner owner = zub::core::current_toolbar_owner();
    std::optional<NodeId> window = zub::core::top_bar_context_window();
    PageScope scope;
    scope.window = window ? *window : zub::core::base_window_root();
    scope.action_target = zub::core::current_active_predicate();
    if (owner.in_context)
        scope.owner = owner.node;
    scope.placement = ToolbarPlacement(zub::core::current_toolbar_area());
    return scope;
}

NodeId ScopeCapture::build(NodeId parent)
{
    if (!m_content)
        panic_built_twice("ScopeCapture");
    PageScope recorded = current_page_scope();
    // The previous recording is released after the cell holds the new one.
    std::optional<PageScope> previous = std::exchange(*m_cell, std::move(recorded));
    return build_piece(std::move(m_content), parent);
}

NodeId ScopedPage::build(NodeId parent)
{
    if (!m_inner)
        panic_built_twice("ScopedPage");
    std::optional<PageScope> recorded = *m_cell;
    if (!recorded || !recorded->owner)
        return build_piece(std::move(m_inner), parent);
    return build_in_toolbar_scope(
        ToolbarScope { *recorded->owner, recorded->window, recorded->action_target, recorded->placement },
        std::move(m_inner), parent);
}

}
