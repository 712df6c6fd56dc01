#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::reactive {

// Versioned slots. A slot's version is odd while it holds a record and even while it is free;
// slot 0 is a sentinel that never holds one, so the first record gets index 1, version 1.
// The sentinel's version is 2, not 0, so that no key names it: not even the {0, 0} of a handle that
// was never given a key (which would otherwise read, depend on or dispose the sentinel).
// Slots come in chunks of CHUNK_SIZE that are added one at a time and never move, so memory grows
// without doubling and a pointer from get() stays valid until its record is taken out. Each
// chunk keeps its versions apart from its records, so that the key checks stay in a few lines.
template <class T, class Tag> class SlotMap {
public:
    using Key = SlotKey<Tag>;
    static constexpr uint32_t CHUNK_SHIFT = 6;
    static constexpr uint32_t CHUNK_SIZE = 1u << CHUNK_SHIFT;

    SlotMap()
    {
        add_chunk();
        m_chunks[0]->versions[0] = SENTINEL_VERSION;
        m_free_head = m_chunks[0]->next_free[0];
    }

    // The record the key names, or null for a stale or foreign key.
    T* get(Key key)
    {
        uint32_t chunk = key.index >> CHUNK_SHIFT;
        if (chunk >= m_chunks.size())
            return nullptr;
        Chunk& found = *m_chunks[chunk];
        uint32_t slot = key.index & (CHUNK_SIZE - 1);
        if (found.versions[slot] != key.version)
            return nullptr;
        return &found.values[slot];
    }
    const T* get(Key key) const { return const_cast<SlotMap*>(this)->get(key); }
    // The record in slot `index`, which the caller knows to be live: no version check.
    T& at(uint32_t index) { return m_chunks[index >> CHUNK_SHIFT]->values[index & (CHUNK_SIZE - 1)]; }
    bool contains(Key key) const { return get(key) != nullptr; }

    // Stores the record in the first free slot (a new chunk when there is none) and returns its key.
    Key insert(T value)
    {
        if (m_free_head == NO_FREE) [[unlikely]]
            m_free_head = add_chunk();
        uint32_t index = m_free_head;
        Chunk& chunk = *m_chunks[index >> CHUNK_SHIFT];
        uint32_t slot = index & (CHUNK_SIZE - 1);
        m_free_head = chunk.next_free[slot];
        chunk.versions[slot] += 1;
        chunk.values[slot] = std::move(value);
        ++m_live;
        return Key { index, chunk.versions[slot] };
    }

    // Takes the record out; every key that named it is stale from now on. The caller decides when
    // the record is destroyed (the runtime releases records only once it is given back).
    T take(Key key)
    {
        Chunk& chunk = *m_chunks[key.index >> CHUNK_SHIFT];
        uint32_t slot = key.index & (CHUNK_SIZE - 1);
        T value = std::exchange(chunk.values[slot], T {});
        chunk.versions[slot] += 1;
        chunk.next_free[slot] = m_free_head;
        m_free_head = key.index;
        --m_live;
        return value;
    }

    size_t live() const { return m_live; }
    size_t slot_count() const { return m_chunks.size() * CHUNK_SIZE; }
    size_t chunk_count() const { return m_chunks.size(); }

private:
    static constexpr uint32_t NO_FREE = 0xFFFFFFFFu;
    static constexpr uint32_t SENTINEL_VERSION = 2;
    struct Chunk {
        uint32_t versions[CHUNK_SIZE] {};
        uint32_t next_free[CHUNK_SIZE];
        T values[CHUNK_SIZE];
    };

    // Adds a chunk whose slots link up in index order, the last to the old free head, and
    // returns its first index.
    uint32_t add_chunk()
    {
        if (m_chunks.size() >= (size_t(1) << (32 - CHUNK_SHIFT)) - 1)
            zub::panic("zub-reactive: slot map is full");
        uint32_t base = uint32_t(m_chunks.size()) << CHUNK_SHIFT;
        auto chunk = std::make_unique<Chunk>();
        for (uint32_t slot = 0; slot < CHUNK_SIZE; ++slot)
            chunk->next_free[slot] = slot + 1 < CHUNK_SIZE ? base + slot + 1 : m_free_head;
        m_chunks.push_back(std::move(chunk));
        return base;
    }

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    uint32_t m_free_head { NO_FREE };
    size_t m_live { 0 };
};

}
