#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::reactive {

// A vector of versioned slots. A slot's version is odd while it holds a record and even while it
// is free; slot 0 is a sentinel that never holds one, so the first record gets index 1, version 1.
// Records live in the vector itself: pointers from get() are valid until the next insert.
template <class T, class Tag> class SlotMap {
public:
    using Key = SlotKey<Tag>;

    SlotMap() { m_slots.emplace_back(); }

    // The record the key names, or null for a stale or foreign key.
    T* get(Key key)
    {
        if (key.index < m_slots.size()) {
            Slot& slot = m_slots[key.index];
            if (slot.version == key.version)
                return &slot.value;
        }
        return nullptr;
    }
    const T* get(Key key) const { return const_cast<SlotMap*>(this)->get(key); }
    bool contains(Key key) const { return get(key) != nullptr; }

    // Stores the record in the first free slot, else in a new slot, and returns its key.
    Key insert(T value)
    {
        if (m_free_head != NO_FREE) {
            uint32_t index = m_free_head;
            Slot& slot = m_slots[index];
            m_free_head = slot.next_free;
            slot.version += 1;
            slot.value = std::move(value);
            ++m_live;
            return Key { index, slot.version };
        }
        if (m_slots.size() >= 0xFFFFFFFFu)
            zub::panic("zub-reactive: slot map is full");
        m_slots.push_back(Slot { 1, NO_FREE, std::move(value) });
        ++m_live;
        return Key { uint32_t(m_slots.size() - 1), 1 };
    }

    // Takes the record out; every key that named it is stale from now on. The caller decides when
    // the record is destroyed (the runtime releases records only once it is given back).
    T take(Key key)
    {
        Slot& slot = m_slots[key.index];
        T value = std::exchange(slot.value, T {});
        slot.version += 1;
        slot.next_free = m_free_head;
        m_free_head = key.index;
        --m_live;
        return value;
    }

    size_t live() const { return m_live; }
    size_t slot_count() const { return m_slots.size(); }

private:
    static constexpr uint32_t NO_FREE = 0xFFFFFFFFu;
    // Cache-line aligned, so that the version and the first fields of the record share a line.
    struct alignas(64) Slot {
        uint32_t version { 0 };
        uint32_t next_free { NO_FREE };
        T value {};
    };
    std::vector<Slot> m_slots;
    uint32_t m_free_head { NO_FREE };
    size_t m_live { 0 };
};

}
