#include <zub/core/layout/size_resolver.hpp>

#include <unordered_map>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

namespace {

    using Registry = BorrowCell<std::unordered_map<NodeId, SizeResolver, NodeIdHash>>;

    Registry& registry()
    {
        thread_local Registry resolvers;
        return resolvers;
    }

}

void register_size_resolver(NodeId node, SizeResolver resolver)
{
    SizeResolver previous;
    {
        auto map = registry().borrow_mut();
        SizeResolver& slot = (*map)[node];
        previous = std::exchange(slot, std::move(resolver));
    }
    // `previous` is released here, outside the borrow, in case its captures unregister anything.
}

void unregister_size_resolver(NodeId node)
{
    SizeResolver removed;
    {
        auto map = registry().borrow_mut();
        auto it = map->find(node);
        if (it == map->end())
            return;
        removed = std::move(it->second);
        map->erase(it);
    }
}

void register_size_resolver_for_scope(NodeId node, SizeResolver resolver)
{
    std::weak_ptr<const SizeResolver::element_type> registered = resolver;
    register_size_resolver(node, std::move(resolver));
    zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(), [node, registered] {
        SizeResolver removed;
        {
            auto map = registry().borrow_mut();
            auto it = map->find(node);
            if (it == map->end() || it->second != registered.lock())
                return;
            removed = std::move(it->second);
            map->erase(it);
        }
    });
}

std::optional<PropsValue> resolve_size(NodeId node, double width, double height)
{
    auto map = registry().borrow_mut();
    auto it = map->find(node);
    if (it == map->end() || !it->second)
        return std::nullopt;
    return (*it->second)(width, height);
}

bool has_size_resolver(NodeId node)
{
    auto map = registry().borrow();
    return map->count(node) != 0;
}

}
