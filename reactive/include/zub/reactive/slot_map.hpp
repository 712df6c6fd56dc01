#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::reactive {

// A vector of versioned slots. A slot's version is odd while it holds a record and even while it
// is free; slot 0 is a sentinel that never holds one, so the first record gets index 1, version 1.
// The sentinel's version is 2, not 0, so that no key names it: not even the {0, 0} of a handle that
// was never given a key (which would otherwise read, depend on or dispose the sentinel).
// The versions live in their own dense array, so that a record keeps its own alignment and size
// (a node record is two cache lines) and the key checks of a whole graph stay in a few lines.
// Records live in a vector: pointers from get() are valid until the next insert.
template <class T, class Tag> class SlotMap {
public:
    using Key = SlotKey<Tag>;

    SlotMap()
    {
        m_versions.push_back(SENTINEL_VERSION);
        m_next_free.push_back(NO_FREE);
        m_values.emplace_back();
    }

    // The record the key names, or null for a stale or foreign key.
    T* get(Key key)
    {
        if (key.index < m_versions.size() && m_versions[key.index] == key.version)
            return &m_values[key.index];
        return nullptr;
    }
    const T* get(Key key) const { return const_cast<SlotMap*>(this)->get(key); }
    // The record in slot `index`, which the caller knows to be live (a dependency link names only
    // live nodes): no version check.
    T& at(uint32_t index) { return m_values[index]; }
    bool contains(Key key) const { return get(key) != nullptr; }

    // Stores the record in the first free slot, else in a new slot, and returns its key.
    Key insert(T value)
    {
        if (m_free_head != NO_FREE) {
            uint32_t index = m_free_head;
            m_free_head = m_next_free[index];
            m_versions[index] += 1;
            m_values[index] = std::move(value);
            ++m_live;
            return Key { index, m_versions[index] };
        }
        if (m_versions.size() >= 0xFFFFFFFFu)
            zub::panic("zub-reactive: slot map is full");
        m_values.push_back(std::move(value));
        m_versions.push_back(1);
        m_next_free.push_back(NO_FREE);
        ++m_live;
        return Key { uint32_t(m_versions.size() - 1), 1 };
    }

    // Takes the record out; every key that named it is stale from now on. The caller decides when
    // the record is destroyed (the runtime releases records only once it is given back).
    T take(Key key)
    {
        T value = std::exchange(m_values[key.index], T {});
        m_versions[key.index] += 1;
        m_next_free[key.index] = m_free_head;
        m_free_head = key.index;
        --m_live;
        return value;
    }

    size_t live() const { return m_live; }
    size_t slot_count() const { return m_versions.size(); }

private:
    static constexpr uint32_t NO_FREE = 0xFFFFFFFFu;
    static constexpr uint32_t SENTINEL_VERSION = 2;
    std::vector<uint32_t> m_versions;
    std::vector<uint32_t> m_next_free;
    std::vector<T> m_values;
    uint32_t m_free_head { NO_FREE };
    size_t m_live { 0 };
};

}
