#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <vector>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/panic.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZUB_NODE_STORE_POISON(place, size) ASAN_POISON_MEMORY_REGION(place, size)
#define ZUB_NODE_STORE_UNPOISON(place, size) ASAN_UNPOISON_MEMORY_REGION(place, size)
#else
#define ZUB_NODE_STORE_POISON(place, size) ((void)(place), (void)(size))
#define ZUB_NODE_STORE_UNPOISON(place, size) ((void)(place), (void)(size))
#endif

namespace zub::reactive {

// The runtime's node records: versioned slots like a SlotMap (odd versions live, even free, slot 0
// a sentinel with version 2), but each record class has its own size, so that a signal does not
// carry what an effect needs. Slots come in chunks of CHUNK_SIZE, each chunk holding records of
// one class; keys of all classes share one index space, so keys stay unique and are looked up
// without knowing the class. Chunks never move and are added one at a time (no doubling, no
// copying): a record's address stays valid until the record is removed.
// `Base` is the common first part of every record; `Records` are the classes, each derived from
// it (or `Base` itself).
// Builds with AddressSanitizer mark a free slot unaddressable past its free-list link, so that
// anything still pointing at a removed record is reported when it follows the pointer.
template <class Base, class... Records> class NodeStore {
public:
    using Key = NodeKey;
    static constexpr uint32_t CHUNK_SHIFT = 8;
    static constexpr uint32_t CHUNK_SIZE = 1u << CHUNK_SHIFT;

    // The first chunk is there from the start, so that the sentinel is, and is taken by the first
    // class that needs slots: the first record of any class gets index 1.
    NodeStore()
    {
        for (uint32_t& head : m_free)
            head = NO_FREE;
        allocate_chunk(MAX_STRIDE, UNCLAIMED);
        Chunk& first = m_chunks[0];
        first.versions()[0] = SENTINEL_VERSION;
        construct(0, first.record(0));
    }
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;
    ~NodeStore()
    {
        for (const Chunk& chunk : m_chunks) {
            uint32_t* versions = chunk.versions();
            for (uint32_t slot = 0; slot < CHUNK_SIZE; ++slot)
                if (&chunk == &m_chunks[0] && slot == 0)
                    destroy(0, chunk.record(slot)); // the sentinel
                else if (versions[slot] % 2 == 1)
                    destroy(chunk.kind, chunk.record(slot));
            ZUB_NODE_STORE_UNPOISON(chunk.records, size_t(chunk.stride) * CHUNK_SIZE);
            ::operator delete(static_cast<void*>(versions), std::align_val_t(64));
        }
    }

    // The record the key names, or null for a stale or foreign key.
    Base* get(Key key)
    {
        if (key.index >= m_limit)
            return nullptr;
        const Chunk& found = m_chunks[key.index >> CHUNK_SHIFT];
        uint32_t slot = key.index & (CHUNK_SIZE - 1);
        if (found.versions()[slot] != key.version)
            return nullptr;
        return found.record(slot);
    }
    const Base* get(Key key) const { return const_cast<NodeStore*>(this)->get(key); }
    // The record in slot `index`, which the caller knows to be live: no version check.
    Base& at(uint32_t index) { return *m_chunks[index >> CHUNK_SHIFT].record(index & (CHUNK_SIZE - 1)); }
    bool contains(Key key) const { return get(key) != nullptr; }
    // The key of the record in slot `index`, which the caller knows to be live.
    Key key_at(uint32_t index) const
    {
        return Key { index, m_chunks[index >> CHUNK_SHIFT].versions()[index & (CHUNK_SIZE - 1)] };
    }

    // Constructs a record of class `Record` in the first free slot of its class (a new chunk when
    // there is none) and returns its key.
    template <class Record> Key insert()
    {
        constexpr uint8_t kind = class_of<Record>();
        uint32_t index = m_free[kind];
        if (index == NO_FREE) [[unlikely]]
            index = add_chunk(kind);
        Chunk& chunk = m_chunks[index >> CHUNK_SHIFT];
        uint32_t slot = index & (CHUNK_SIZE - 1);
        Base* place = chunk.record(slot);
        uint32_t next;
        std::memcpy(&next, static_cast<void*>(place), sizeof next);
        m_free[kind] = next;
        ZUB_NODE_STORE_UNPOISON(place, chunk.stride);
        ::new (static_cast<void*>(place)) Record();
        uint32_t version = chunk.versions()[slot] + 1;
        chunk.versions()[slot] = version;
        ++m_live;
        return Key { index, version };
    }

    // Destroys the record the (live) key names; every key that named it is stale from now on.
    void remove(Key key)
    {
        Chunk& chunk = m_chunks[key.index >> CHUNK_SHIFT];
        uint32_t slot = key.index & (CHUNK_SIZE - 1);
        Base* place = chunk.record(slot);
        destroy(chunk.kind, place);
        chunk.versions()[slot] += 1;
        std::memcpy(static_cast<void*>(place), &m_free[chunk.kind], sizeof(uint32_t));
        poison_free_slot(place, chunk.stride);
        m_free[chunk.kind] = key.index;
        --m_live;
    }

    size_t live() const { return m_live; }
    size_t slot_count() const { return m_chunks.size() * CHUNK_SIZE; }
    size_t chunk_count() const { return m_chunks.size(); }

private:
    static constexpr uint32_t NO_FREE = 0xFFFFFFFFu;
    static constexpr uint32_t SENTINEL_VERSION = 2;
    static constexpr size_t CLASSES = sizeof...(Records);
    static constexpr size_t STRIDES[CLASSES] = { ((sizeof(Records) + 7) / 8 * 8)... };
    static constexpr size_t MAX_STRIDE = std::max({ STRIDES[0], ((sizeof(Records) + 7) / 8 * 8)... });
    static constexpr uint8_t UNCLAIMED = 0xFF;

    template <class Record> static constexpr uint8_t class_of()
    {
        constexpr bool matches[CLASSES] = { std::is_same_v<Record, Records>... };
        for (uint8_t i = 0; i < CLASSES; ++i)
            if (matches[i])
                return i;
        return 0xFF;
    }
    static void destroy(uint8_t kind, Base* record)
    {
        uint8_t i = 0;
        ((kind == i++ ? (static_cast<Records*>(record)->~Records(), true) : false) || ...);
    }

    // One allocation: the versions of the chunk's slots, then its records.
    struct Chunk {
        std::byte* records;
        uint32_t stride;
        uint8_t kind;
        uint32_t* versions() const { return reinterpret_cast<uint32_t*>(records - VERSIONS_BYTES); }
        Base* record(uint32_t slot) const
        {
            return std::launder(reinterpret_cast<Base*>(records + size_t(slot) * stride));
        }
    };
    static constexpr size_t VERSIONS_BYTES = (CHUNK_SIZE * sizeof(uint32_t) + 63) / 64 * 64;

    // Gives class `kind` a chunk (the first one while no class has taken it, else a new one),
    // links its free slots into that class's free list (lowest index first) and returns the head.
    uint32_t add_chunk(uint8_t kind)
    {
        uint32_t base = 0, first = 1;
        if (m_chunks[0].kind == UNCLAIMED) {
            m_chunks[0].kind = kind;
        } else {
            if (m_chunks.size() >= (size_t(1) << (32 - CHUNK_SHIFT)) - 1)
                zub::panic("zub-reactive: slot map is full");
            base = uint32_t(m_chunks.size()) << CHUNK_SHIFT;
            first = base;
            allocate_chunk(STRIDES[kind], kind);
        }
        const Chunk& chunk = m_chunks[base >> CHUNK_SHIFT];
        for (uint32_t slot = CHUNK_SIZE; slot-- > first - base;) {
            uint32_t next = slot + 1 < CHUNK_SIZE ? base + slot + 1 : m_free[kind];
            std::memcpy(static_cast<void*>(chunk.record(slot)), &next, sizeof next);
            poison_free_slot(chunk.record(slot), chunk.stride);
        }
        return first;
    }
    void allocate_chunk(size_t stride, uint8_t kind)
    {
        auto* block = static_cast<std::byte*>(
            ::operator new(VERSIONS_BYTES + stride * CHUNK_SIZE, std::align_val_t(64)));
        std::memset(block, 0, VERSIONS_BYTES);
        m_chunks.push_back(Chunk { block + VERSIONS_BYTES, uint32_t(stride), kind });
        m_limit = uint32_t(m_chunks.size()) << CHUNK_SHIFT;
    }
    // All of a free slot but the free-list link (8 bytes, the poisoning's granularity).
    static void poison_free_slot(Base* place, size_t stride)
    {
        ZUB_NODE_STORE_POISON(reinterpret_cast<std::byte*>(place) + 8, stride - 8);
    }
    static void construct(uint8_t kind, Base* place)
    {
        static constexpr void (*CONSTRUCT[CLASSES])(Base*)
            = { [](Base* p) { ::new (static_cast<void*>(p)) Records(); }... };
        CONSTRUCT[kind](place);
    }

    std::vector<Chunk> m_chunks;
    uint32_t m_limit { 0 }; // slots in the chunks: indices at or above it name nothing
    uint32_t m_free[CLASSES];
    size_t m_live { 0 };
};

}
