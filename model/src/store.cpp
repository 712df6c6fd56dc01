#include <zub/model/store.hpp>

#include <mutex>
#include <vector>

namespace zub::model::detail {

uint64_t next_store_number()
{
    static std::atomic<uint64_t> counter { 1 };
    return counter.fetch_add(1);
}

void keep_store_state(const void* state)
{
    // Stores live until the process ends; the list keeps them reachable (and leak checkers quiet).
    static std::mutex* lock = new std::mutex();
    static std::vector<const void*>* kept = new std::vector<const void*>();
    std::lock_guard guard(*lock);
    kept->push_back(state);
}

void panic_store_poisoned() { zub::panic("store poisoned"); }

}
