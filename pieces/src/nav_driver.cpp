#include <zub/pieces/nav_driver.hpp>

#include <memory>

#include <zub/core/navigation/navigation.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/nav_route.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces::nav {

bool driver_entry_enabled(
    const std::vector<std::function<bool()>>& conditions, const ValueSource<bool>& enabled)
{
    for (const std::function<bool()>& condition : conditions)
        if (condition && !condition())
            return false;
    return enabled.evaluate();
}

uint64_t register_driver(DriverEntry entry)
{
    auto conditions = std::make_shared<const std::vector<std::function<bool()>>>(std::move(entry.conditions));
    ValueSource<bool> enabled = std::move(entry.enabled);
    zub::core::BackHandlerEntry handler;
    handler.node = entry.node;
    handler.activation = std::move(entry.activation);
    handler.is_active = std::move(entry.is_active);
    handler.action = std::move(entry.action);
    handler.enabled = [conditions, enabled] {
        return zub::reactive::untrack([&] { return driver_entry_enabled(*conditions, enabled); });
    };
    // The registration brings the capture in line with the state of the moment.
    uint64_t id = zub::core::register_back_handler(std::move(handler));
    zub::reactive::Scope::on_cleanup(
        zub::reactive::current_scope(), [id] { zub::core::unregister_navigation(id); });
    bool now = zub::reactive::untrack([&] { return driver_entry_enabled(*conditions, enabled); });
    bind_seeded<bool>(
        now, [conditions, enabled] { return driver_entry_enabled(*conditions, enabled); },
        [](bool) { zub::core::sync_back_capture(); });
    return id;
}

uint64_t register_destination(NodeId node, ValueSource<bool> enabled, std::function<void()> action)
{
    zub::reactive::ScopeKey owner = zub::reactive::current_scope();
    DriverEntry entry;
    entry.node = node;
    std::shared_ptr<const uint64_t> rank = nav_rank_cell();
    entry.activation = [rank] { return *rank; };
    entry.is_active = [owner, node] {
        if (!zub::reactive::Scope::is_alive(owner))
            return false;
        // Asked while no tree operation runs; a tree busy elsewhere counts the node alive.
        return zub::core::try_with_tree([&](zub::core::NativeTree& tree) {
            return tree.live(node);
        }).value_or(true);
    };
    entry.action = [owner, action = std::move(action)] {
        if (action && zub::reactive::Scope::is_alive(owner))
            zub::reactive::with_scope(owner, action);
    };
    for (NavActiveCheck& check : active_checks_snapshot())
        if (check)
            entry.conditions.push_back([check = std::move(check)] { return (*check)(); });
    entry.enabled = std::move(enabled);
    return register_driver(std::move(entry));
}

}
