#include <zub/core/menus/toolbar.hpp>
#include <zub/pieces/nav_bindings.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_menu.hpp>
#include <zub/pieces/nav_pages.hpp>
#include <zub/pieces/nav_scopes.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

NodeId NavMenuItem::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("NavMenuItem");
    std::string label = zub::reactive::untrack([&] {
        return menu_item_title_text(MenuItemTitle { m_state, m_alternate, m_title, m_label });
    });
    NavContext context = top_nav_context().value_or(NavContext {});
    auto native_pops = std::make_shared<uint64_t>(0);
    // The page cannot be taken back through the condition: a back step only counts the native
    // view's own pop, so that the later pop does not ask it again.
    BackDispatcher back = std::make_shared<const PageBackHandler>(
        [native_pops](bool native_pop) {
            if (native_pop)
                ++*native_pops;
        },
        nullptr);
    NavRoutePagesRef pages = context.route_pages;
    std::string route = m_route;
    ConditionalPage page { context, zub::reactive::current_scope(), back, native_pops };
    page.title = [title = m_title, label] { return title ? title->evaluate() : label; };
    page.is_destination = pages && pages->is_destination(route);
    page.build = [pages, route, active = zub::core::current_active_predicate()](NodeId node) {
        build_route_page(
            node, node, ToolbarPlacement::Pushed, active, pages ? pages->page(route) : empty_page());
    };
    show_page_while(std::move(m_condition), std::move(page));
    return EmptyView().build(parent);
}

}
