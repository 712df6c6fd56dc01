#pragma once

#include <cstdint>

// A per-thread slot of the UI thread's state: made by its first user on each thread, shared by
// every later user there, and released when the thread ends. A use after the thread released it
// (from another per-thread object's destructor, say) stops the process with a message naming the
// slot instead of touching released memory.
//
// A slot is a type with `using Value = …`, `static constexpr const char* NAME` and
// `static Value make()`.
namespace vitrello {

namespace detail {
    [[noreturn]] void abort_released_slot(const char* name);
}

template <class Slot> typename Slot::Value& thread_slot()
{
    using Value = typename Slot::Value;
    enum : uint8_t { Unmade = 0, Alive = 1, Released = 2 };
    // Trivially destructible, so it outlives every per-thread object of the thread.
    static thread_local uint8_t state = Unmade;
    if (state == Released)
        detail::abort_released_slot(Slot::NAME);
    struct Holder {
        Value value;
        ~Holder() { state = Released; }
    };
    static thread_local Holder holder { Slot::make() };
    state = Alive;
    return holder.value;
}

}
