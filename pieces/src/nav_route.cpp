#include <zub/pieces/nav_route.hpp>
#include <zub/pieces/nav_state.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::pieces {

std::shared_ptr<const uint64_t> nav_rank_cell()
{
    if (std::optional<nav::NavContext> presentation = nav::current_context())
        if (presentation->generation)
            return presentation->generation;
    return std::make_shared<const uint64_t>(0);
}

uint64_t nav_order_key()
{
    std::optional<nav::NavContext> presentation = nav::current_context();
    return nav_context_depth() + (presentation ? presentation->level : 0);
}

std::function<bool()> nav_is_active(std::vector<NavActiveCheck> snapshot)
{
    return [snapshot = std::move(snapshot)] {
        for (const NavActiveCheck& check : snapshot)
            if (check && !(*check)())
                return false;
        return true;
    };
}

uint64_t register_nav_route(NavRoute route)
{
    if (!route.activation) {
        std::shared_ptr<const uint64_t> rank = nav_rank_cell();
        route.activation = [rank] { return *rank; };
    }
    if (!route.is_active)
        route.is_active = nav_is_active(active_checks_snapshot());
    if (route.depth == 0)
        route.depth = nav_order_key();
    uint64_t id = zub::core::register_nav_stack(std::move(route));
    zub::reactive::Scope::on_cleanup(
        zub::reactive::current_scope(), [id] { zub::core::unregister_navigation(id); });
    return id;
}

}
