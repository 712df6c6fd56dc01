#pragma once

// Keeps the most recently committed values of pooled fields alive under a byte budget, giving up
// the oldest retention first.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zub::persistence {

inline constexpr uint64_t VALUE_POOL_BUDGET = 33554432;

struct PoolKey {
    uint64_t model { 0 };
    uint64_t record { 0 };
    std::string_view field; // static text
    friend bool operator==(const PoolKey&, const PoolKey&) = default;
};

struct PoolKeyHash {
    size_t operator()(const PoolKey& key) const noexcept;
};

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

class ValuePool {
public:
    // Retains `value` under `key`, renewing the key; a value larger than the budget is not kept.
    // Then gives up the oldest values until the total fits the budget.
    void retain(const PoolKey& key, SharedBytes value, uint64_t budget);
    void forget(const PoolKey& key);
    void forget_record(uint64_t model, uint64_t record);
    void forget_type(uint64_t model);

    uint64_t total() const { return m_total; }
    size_t size() const { return m_values.size(); }
    bool holds(const PoolKey& key) const { return m_values.count(key) != 0; }
    const std::deque<PoolKey>& order() const { return m_order; }

private:
    std::deque<PoolKey> m_order;
    std::unordered_map<PoolKey, SharedBytes, PoolKeyHash> m_values;
    uint64_t m_total { 0 };
};

}
