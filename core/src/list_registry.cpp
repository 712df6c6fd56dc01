#include <zub/core/list_registry.hpp>

#include <unordered_map>

#include <zub/core/core_state.hpp>

namespace zub::core {

namespace {

    struct ListRegistry {
        BorrowCell<std::unordered_map<uint64_t, std::weak_ptr<ListState>>> states;
    };

    ListRegistry& registry()
    {
        (void)core_state();
        thread_local ListRegistry state;
        return state;
    }

}

void register_list_state(NodeId list, const std::shared_ptr<ListState>& state)
{
    auto states = registry().states.borrow_mut();
    std::erase_if(*states, [](const auto& entry) { return entry.second.expired(); });
    (*states)[list.key()] = state;
}

std::shared_ptr<ListState> list_state_for(uint64_t list_key)
{
    auto states = registry().states.borrow();
    auto found = states->find(list_key);
    if (found == states->end())
        return nullptr;
    return found->second.lock();
}

size_t list_state_entries() { return registry().states.borrow()->size(); }

std::optional<uint64_t> row_key_for_index(ListState& state, int64_t index)
{
    if (index < 0)
        return std::nullopt;
    state.refresh_rows();
    auto rows = state.rows.borrow();
    if (uint64_t(index) >= rows->size())
        return std::nullopt;
    const ListRowEntry& entry = (*rows)[size_t(index)];
    if (entry.present != 1)
        return std::nullopt;
    return entry.key;
}

std::vector<uint64_t> row_keys_for_indices(ListState& state, const std::vector<int64_t>& indices)
{
    std::vector<uint64_t> keys;
    for (int64_t index : indices)
        if (std::optional<uint64_t> key = row_key_for_index(state, index))
            keys.push_back(*key);
    return keys;
}

}
