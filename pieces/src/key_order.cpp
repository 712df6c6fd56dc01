#include <zub/pieces/key_order.hpp>

namespace zub::pieces {

std::vector<uint64_t> KeyOrder::snapshot(std::span<const model::Key> keys)
{
    std::vector<uint64_t> words;
    words.reserve(keys.size());
    for (model::Key key : keys)
        words.push_back(key.word());
    *m_keys.borrow_mut() = words;
    return words;
}

void KeyOrder::move_key(uint64_t from, uint64_t to)
{
    auto keys = m_keys.borrow_mut();
    if (from >= keys->size() || to >= keys->size() || from == to)
        return;
    uint64_t moved = (*keys)[from];
    keys->erase(keys->begin() + ptrdiff_t(from));
    keys->insert(keys->begin() + ptrdiff_t(to), moved);
}

void KeyOrder::remove(uint64_t index)
{
    auto keys = m_keys.borrow_mut();
    if (index < keys->size())
        keys->erase(keys->begin() + ptrdiff_t(index));
}

uint64_t KeyOrder::size() { return m_keys.borrow()->size(); }

std::optional<uint64_t> KeyOrder::at(uint64_t index)
{
    auto keys = m_keys.borrow();
    if (index >= keys->size())
        return std::nullopt;
    return (*keys)[index];
}

std::vector<uint64_t> KeyOrder::keys() { return *m_keys.borrow(); }

}
