#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <zub/model/key.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::model {

// A store's key → position index: open addressing with linear probing over one flat array. It is
// only ever filled and emptied whole (a removal rebuilds it), so it has no erase. Emptying stamps
// a new generation instead of clearing the slots: rebuilding after a move in a large store costs
// one pass of inserts and no allocation.
class KeyIndex {
public:
    size_t size() const { return m_size; }

    std::optional<size_t> find(Key key) const
    {
        if (m_size == 0)
            return std::nullopt;
        size_t mask = m_slots.size() - 1;
        for (size_t at = home(key, mask);; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.stamp != m_stamp)
                return std::nullopt;
            if (slot.key == key.word())
                return slot.position;
        }
    }

    // Sets the key's position, replacing an earlier one.
    void insert(Key key, size_t position)
    {
        if (position > 0xFFFFFFFFu)
            zub::panic("zub-model: a store holds at most 2^32 records");
        if ((m_size + 1) * 4 > m_slots.size() * 3)
            grow();
        size_t mask = m_slots.size() - 1;
        for (size_t at = home(key, mask);; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.stamp != m_stamp) {
                slot = Slot { key.word(), uint32_t(position), m_stamp };
                ++m_size;
                return;
            }
            if (slot.key == key.word()) {
                slot.position = uint32_t(position);
                return;
            }
        }
    }

    // Empties the index and keeps its room.
    void clear()
    {
        m_size = 0;
        if (++m_stamp == 0) { // wrapped: every slot must read as empty again
            for (Slot& slot : m_slots)
                slot.stamp = 0;
            m_stamp = 1;
        }
    }

    void reserve(size_t count)
    {
        size_t want = 8;
        while (want * 3 < count * 4)
            want *= 2;
        if (want > m_slots.size())
            rehash(want);
    }

private:
    struct Slot {
        uint64_t key { 0 };
        uint32_t position { 0 };
        uint32_t stamp { 0 }; // the slot is filled when this equals the index's stamp
    };

    static size_t home(Key key, size_t mask) { return size_t(detail::mix64(key.word())) & mask; }

    void grow() { rehash(m_slots.empty() ? 16 : m_slots.size() * 2); }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old = std::move(m_slots);
        uint32_t old_stamp = m_stamp;
        m_slots.assign(capacity, Slot {});
        m_stamp = 1;
        m_size = 0;
        for (const Slot& slot : old)
            if (slot.stamp == old_stamp)
                insert(Key(slot.key), slot.position);
    }

    std::vector<Slot> m_slots;
    size_t m_size { 0 };
    uint32_t m_stamp { 1 };
};

}
