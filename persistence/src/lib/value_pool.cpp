#include <zub/persistence/value_pool.hpp>

#include <algorithm>
#include <functional>

namespace zub::persistence {

size_t PoolKeyHash::operator()(const PoolKey& key) const noexcept
{
    size_t h = std::hash<uint64_t>()(key.model);
    h = h * 31 + std::hash<uint64_t>()(key.record);
    return h * 31 + std::hash<std::string_view>()(key.field);
}

void ValuePool::retain(const PoolKey& key, SharedBytes value, uint64_t budget)
{
    forget(key);
    uint64_t length = value ? value->size() : 0;
    if (length > budget)
        return;
    m_total += length;
    m_values[key] = std::move(value);
    m_order.push_back(key);
    while (m_total > budget && !m_order.empty()) {
        PoolKey oldest = m_order.front();
        m_order.pop_front();
        auto found = m_values.find(oldest);
        if (found == m_values.end())
            continue;
        m_total -= found->second ? found->second->size() : 0;
        m_values.erase(found);
    }
}

void ValuePool::forget(const PoolKey& key)
{
    auto found = m_values.find(key);
    if (found == m_values.end())
        return;
    m_total -= found->second ? found->second->size() : 0;
    m_values.erase(found);
    auto at = std::find(m_order.begin(), m_order.end(), key);
    if (at != m_order.end())
        m_order.erase(at);
}

void ValuePool::forget_record(uint64_t model, uint64_t record)
{
    std::vector<PoolKey> matching;
    for (const auto& [key, value] : m_values)
        if (key.model == model && key.record == record)
            matching.push_back(key);
    for (const PoolKey& key : matching)
        forget(key);
}

void ValuePool::forget_type(uint64_t model)
{
    std::vector<PoolKey> matching;
    for (const auto& [key, value] : m_values)
        if (key.model == model)
            matching.push_back(key);
    for (const PoolKey& key : matching)
        forget(key);
}

}
