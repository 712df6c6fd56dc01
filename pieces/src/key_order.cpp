#include <zub/pieces/key_order.hpp>

namespace zub::pieces {

RowKeys KeyOrder::snapshot(std::span<const model::Key> keys)
{
    auto words = std::make_shared<std::vector<uint64_t>>();
    words->reserve(keys.size());
    for (model::Key key : keys)
        words->push_back(key.word());
    RowKeys out = std::move(words);
    *m_keys.borrow_mut() = out;
    return out;
}

void KeyOrder::move_key(uint64_t from, uint64_t to)
{
    auto keys = m_keys.borrow_mut();
    if (from >= (*keys)->size() || to >= (*keys)->size() || from == to)
        return;
    auto edited = std::make_shared<std::vector<uint64_t>>(**keys);
    uint64_t moved = (*edited)[from];
    edited->erase(edited->begin() + ptrdiff_t(from));
    edited->insert(edited->begin() + ptrdiff_t(to), moved);
    *keys = std::move(edited);
}

void KeyOrder::remove(uint64_t index)
{
    auto keys = m_keys.borrow_mut();
    if (index >= (*keys)->size())
        return;
    auto edited = std::make_shared<std::vector<uint64_t>>(**keys);
    edited->erase(edited->begin() + ptrdiff_t(index));
    *keys = std::move(edited);
}

uint64_t KeyOrder::size() { return (*m_keys.borrow())->size(); }

std::optional<uint64_t> KeyOrder::at(uint64_t index)
{
    auto keys = m_keys.borrow();
    if (index >= (*keys)->size())
        return std::nullopt;
    return (**keys)[index];
}

RowKeys KeyOrder::keys() { return *m_keys.borrow(); }

}
