#include <zub/reactive/small_heap.hpp>

namespace zub::reactive {

constinit thread_local SmallHeapState t_small_heap {};

namespace {

    constexpr size_t SLAB_BYTES = 64 * 1024;

    // Gives the thread's slabs back when it ends, unless something still lives in them (then
    // they stay, rather than be freed under a live object).
    struct SmallHeapTeardown {
        bool armed { false };
        ~SmallHeapTeardown()
        {
            SmallHeapState& heap = t_small_heap;
            if (heap.live != 0)
                return;
            void* slab = heap.slabs;
            while (slab) {
                void* next = *static_cast<void**>(slab);
                ::operator delete(slab);
                slab = next;
            }
            heap = SmallHeapState {};
        }
    };
    thread_local SmallHeapTeardown t_small_heap_teardown;

}

void* small_heap_refill(size_t bytes)
{
    SmallHeapState& heap = t_small_heap;
    small_heap_arm();
    // The rest of the old slab goes to the free lists, largest pieces first.
    while (size_t left = size_t(heap.end - heap.cursor)) {
        size_t piece = left < SmallHeapState::LARGEST ? left : SmallHeapState::LARGEST;
        piece -= piece % SmallHeapState::GRAIN;
        if (piece == 0)
            break;
        void*& head = heap.free_lists[piece / SmallHeapState::GRAIN];
        *reinterpret_cast<void**>(heap.cursor) = head;
        head = heap.cursor;
        heap.cursor += piece;
    }
    auto* slab = static_cast<std::byte*>(::operator new(SLAB_BYTES));
    *reinterpret_cast<void**>(slab) = heap.slabs;
    heap.slabs = slab;
    heap.cursor = slab + sizeof(void*);
    heap.end = slab + SLAB_BYTES;
    void* block = heap.cursor;
    heap.cursor += bytes;
    ++heap.live;
    return block;
}

void small_heap_arm() { t_small_heap_teardown.armed = true; }

size_t small_heap_live() { return t_small_heap.live; }

}
