#pragma once

#include <cstdint>

#include <zub/core/runtime/core_state.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::core::detail {

// A per-thread record kept beside the core state. It is created after the core state, so it is
// destroyed before it when the thread ends; get() answers null from the start of its destruction
// on, so code that runs while the thread is torn down (a future dropped at exit) finds no record
// instead of a half-destroyed one.
template <class T> class ThreadRecord {
public:
    static T* get()
    {
        if (s_state == Alive) [[likely]]
            return s_holder.value;
        if (s_state == Destroyed || core_state_destroyed())
            return nullptr;
        if (s_state == Creating)
            zub::panic("zub: re-entrant initialisation of a per-thread core record");
        core_state();
        s_state = Creating;
        try {
            s_holder.value = new T();
        } catch (...) {
            s_state = Unset;
            throw;
        }
        s_state = Alive;
        return s_holder.value;
    }

    // The record, or the standard thread-local access failure once the thread tears it down.
    static T& require()
    {
        if (T* record = get())
            return *record;
        zub::panic("cannot access a Thread Local Storage value during or after destruction");
    }

    static bool destroyed() { return s_state == Destroyed || core_state_destroyed(); }

private:
    enum : uint8_t { Unset = 0, Alive = 1, Creating = 2, Destroyed = 3 };
    struct Holder {
        T* value { nullptr };
        ~Holder()
        {
            s_state = Destroyed;
            delete value;
        }
    };
    static inline thread_local uint8_t s_state = Unset;
    static inline thread_local Holder s_holder;
};

}
