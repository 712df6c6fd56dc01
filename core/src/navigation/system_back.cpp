#include <zub/core/navigation/navigation.hpp>

#include <algorithm>

#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::core {

namespace {

    std::vector<BackHandlerRef> handlers_newest_first()
    {
        auto list = nav_registry().back_handlers.borrow();
        std::vector<BackHandlerRef> out;
        out.reserve(list->size());
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            out.push_back(it->second);
        return out;
    }

    bool wants_back(const BackHandlerEntry& handler)
    {
        return (!handler.is_active || handler.is_active()) && handler.enabled && handler.enabled();
    }

    // The number of ancestors of each handler's node; all 0 without a free installed tree. The
    // walk stops after as many steps as the tree has nodes, so a parent cycle cannot hang it.
    std::vector<uint64_t> tree_depths(const std::vector<BackHandlerRef>& handlers)
    {
        std::vector<uint64_t> depths(handlers.size(), 0);
        if (!tree_installed() || core_state().tree_slot.borrow != 0)
            return depths;
        with_tree_inner([&](NativeTree& tree) {
            for (size_t i = 0; i < handlers.size(); ++i) {
                std::optional<NodeId> at = tree.parent(handlers[i]->node);
                uint64_t depth = 0;
                while (at && depth < (uint64_t(1) << 20)) {
                    ++depth;
                    at = tree.parent(*at);
                }
                depths[i] = depth;
            }
        });
        finish_tree_call();
        return depths;
    }

}

uint64_t register_back_handler(BackHandlerEntry entry)
{
    auto shared = std::make_shared<const BackHandlerEntry>(std::move(entry));
    NavRegistry& registry = nav_registry();
    uint64_t id = registry.next_id++;
    registry.back_handlers.borrow_mut()->emplace_back(id, std::move(shared));
    sync_back_capture();
    return id;
}

bool dispatch_back_handlers()
{
    std::vector<BackHandlerRef> handlers = handlers_newest_first();
    if (handlers.empty())
        return false;
    std::vector<uint64_t> depths = tree_depths(handlers);
    BackHandlerRef chosen = reactive::untrack([&]() -> BackHandlerRef {
        struct Keyed {
            uint64_t activation;
            uint64_t depth;
            BackHandlerRef handler;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(handlers.size());
        for (size_t i = 0; i < handlers.size(); ++i)
            keyed.push_back(
                { handlers[i]->activation ? handlers[i]->activation() : 0, depths[i], handlers[i] });
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.activation != b.activation)
                return a.activation > b.activation;
            return a.depth > b.depth;
        });
        for (const Keyed& k : keyed)
            if (wants_back(*k.handler))
                return k.handler;
        return nullptr;
    });
    if (!chosen)
        return false;
    if (chosen->action)
        chosen->action();
    return true;
}

void system_back()
{
    if (!dispatch_back_handlers()) {
        log::debug("zub_core::nav", "zub: system back with no enabled handler; releasing it");
        nav_registry().back_capture = true;
    }
    sync_back_capture();
}

void sync_back_capture()
{
    bool want = reactive::untrack([] {
        for (const BackHandlerRef& handler : handlers_newest_first())
            if (wants_back(*handler))
                return true;
        return false;
    });
    NavRegistry& registry = nav_registry();
    if (want == registry.back_capture)
        return;
    if (!tree_installed())
        return;
    if (core_state().tree_slot.borrow != 0) {
        run_now_or_defer(Job([] { sync_back_capture(); }));
        return;
    }
    // Recorded first: the pump that ends the call may sync again and must see this answer.
    registry.back_capture = want;
    with_tree([&](NativeTree& tree) { tree.set_back_capture(want); });
}

bool back_capture() { return nav_registry().back_capture; }

}
