#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace zub::reactive {

// A per-thread heap for the runtime's small objects: value cells, effect bodies and memo
// computations. Every node owns one or two of them, and they never leave the thread that made
// them (their counts are not atomic), so a thread-local free list per size takes the place of
// malloc: no header per object, no rounding beyond 8 bytes, and no lock. Memory comes from 64 KiB
// slabs, handed back to malloc when the thread ends with nothing left allocated.
// Builds with AddressSanitizer use the ordinary heap instead, so that it still sees every
// object's lifetime.
#if defined(__SANITIZE_ADDRESS__)
#define ZUB_SMALL_HEAP_IS_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUB_SMALL_HEAP_IS_MALLOC 1
#endif
#endif

struct SmallHeapState {
    static constexpr size_t GRAIN = 8;
    static constexpr size_t LARGEST = 256;
    static constexpr size_t CLASSES = LARGEST / GRAIN + 1;
    void* free_lists[CLASSES];
    std::byte* cursor;
    std::byte* end;
    void* slabs; // each slab's first word links the next
    size_t live;
};
extern constinit thread_local SmallHeapState t_small_heap;

void* small_heap_refill(size_t size);
// Registers the thread's heap teardown. The runtime calls it before it registers its own, so
// that the heap is torn down after the runtime has released everything into it.
void small_heap_arm();
// Objects alive on this thread's small heap (for tests).
size_t small_heap_live();

inline void* small_allocate(size_t size)
{
#ifdef ZUB_SMALL_HEAP_IS_MALLOC
    return ::operator new(size);
#else
    if (size > SmallHeapState::LARGEST) [[unlikely]]
        return ::operator new(size);
    size_t grains = (size + SmallHeapState::GRAIN - 1) / SmallHeapState::GRAIN;
    SmallHeapState& heap = t_small_heap;
    void*& head = heap.free_lists[grains];
    if (void* block = head) [[likely]] {
        head = *static_cast<void**>(block);
        ++heap.live;
        return block;
    }
    size_t bytes = grains * SmallHeapState::GRAIN;
    if (size_t(heap.end - heap.cursor) >= bytes) [[likely]] {
        void* block = heap.cursor;
        heap.cursor += bytes;
        ++heap.live;
        return block;
    }
    return small_heap_refill(bytes);
#endif
}

inline void small_free(void* block, size_t size) noexcept
{
#ifdef ZUB_SMALL_HEAP_IS_MALLOC
    ::operator delete(block, size);
#else
    if (size > SmallHeapState::LARGEST) [[unlikely]] {
        ::operator delete(block, size);
        return;
    }
    size_t grains = (size + SmallHeapState::GRAIN - 1) / SmallHeapState::GRAIN;
    SmallHeapState& heap = t_small_heap;
    *static_cast<void**>(block) = heap.free_lists[grains];
    heap.free_lists[grains] = block;
    --heap.live;
#endif
}

}
