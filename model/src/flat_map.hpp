#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zub::model::detail {

// A hash map of small trivially copyable keys and values in one flat array, probed linearly. The
// path index and the observer table are looked up on every field write and every tracked read;
// this keeps each lookup to one hash and, usually, one cache line.
template <class K, class V, class Hash> class FlatMap {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    V* find(const K& key)
    {
        if (m_size == 0)
            return nullptr;
        size_t mask = m_slots.size() - 1;
        for (size_t at = Hash {}(key)&mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.state == EMPTY)
                return nullptr;
            if (slot.state == FULL && slot.key == key)
                return &slot.value;
        }
    }
    const V* find(const K& key) const { return const_cast<FlatMap*>(this)->find(key); }

    // Inserts `value` under `key` when the key is absent; answers the stored value and whether it
    // was inserted.
    std::pair<V*, bool> try_emplace(const K& key, const V& value)
    {
        if (V* found = find(key))
            return { found, false };
        if ((m_size + m_tombstones + 1) * 4 > m_slots.size() * 3)
            rehash(m_size * 2 + 1 > m_slots.size() / 2 ? m_slots.size() * 2 : m_slots.size());
        size_t mask = m_slots.size() - 1;
        for (size_t at = Hash {}(key)&mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.state != FULL) {
                if (slot.state == TOMBSTONE)
                    --m_tombstones;
                slot = Slot { key, value, FULL };
                ++m_size;
                return { &slot.value, true };
            }
        }
    }

    bool erase(const K& key)
    {
        if (m_size == 0)
            return false;
        size_t mask = m_slots.size() - 1;
        for (size_t at = Hash {}(key)&mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.state == EMPTY)
                return false;
            if (slot.state == FULL && slot.key == key) {
                slot.state = TOMBSTONE;
                --m_size;
                ++m_tombstones;
                return true;
            }
        }
    }

private:
    static constexpr uint8_t EMPTY = 0;
    static constexpr uint8_t FULL = 1;
    static constexpr uint8_t TOMBSTONE = 2;
    struct Slot {
        K key {};
        V value {};
        uint8_t state { EMPTY };
    };

    void rehash(size_t capacity)
    {
        if (capacity < 16)
            capacity = 16;
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
        m_size = 0;
        m_tombstones = 0;
        size_t mask = capacity - 1;
        for (const Slot& slot : old) {
            if (slot.state != FULL)
                continue;
            for (size_t at = Hash {}(slot.key) & mask;; at = (at + 1) & mask) {
                if (m_slots[at].state == EMPTY) {
                    m_slots[at] = slot;
                    ++m_size;
                    break;
                }
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_size { 0 };
    size_t m_tombstones { 0 };
};

}
