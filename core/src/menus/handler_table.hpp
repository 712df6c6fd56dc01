#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include <zub/core/runtime/borrow_cell.hpp>

// The table of shared handlers by action id that menu actions and toolbar handlers both keep. A
// lookup hands out a new shared reference, so the table is never borrowed while a handler runs;
// replaced and removed handlers are released after the borrow is given back.
namespace zub::core {

template <class Handler> class HandlerTable {
public:
    std::optional<Handler> insert(uint64_t id, Handler handler)
    {
        auto map = m_handlers.borrow_mut();
        auto [it, inserted] = map->try_emplace(id, handler);
        if (inserted)
            return std::nullopt;
        return std::exchange(it->second, std::move(handler));
    }

    std::optional<Handler> get(uint64_t id)
    {
        auto map = m_handlers.borrow();
        auto found = map->find(id);
        if (found == map->end())
            return std::nullopt;
        return found->second;
    }

    std::optional<Handler> remove(uint64_t id)
    {
        auto map = m_handlers.borrow_mut();
        auto found = map->find(id);
        if (found == map->end())
            return std::nullopt;
        Handler removed = std::move(found->second);
        map->erase(found);
        return removed;
    }

    // Moves the handler under `from` to `to`, answering what `to` held; nothing when `from` has none.
    std::optional<Handler> move(uint64_t from, uint64_t to)
    {
        auto map = m_handlers.borrow_mut();
        auto found = map->find(from);
        if (found == map->end())
            return std::nullopt;
        Handler handler = std::move(found->second);
        map->erase(found);
        auto [it, inserted] = map->try_emplace(to, handler);
        if (inserted)
            return std::nullopt;
        return std::exchange(it->second, std::move(handler));
    }

private:
    BorrowCell<std::unordered_map<uint64_t, Handler>> m_handlers;
};

}
