#pragma once

#include <optional>

#include <zub/reactive/panic.hpp>

namespace zub::gtk {

// The calling thread's one `Registries` record, built on first use; null once the thread's
// storage is torn down (a widget finalised during thread exit finds nothing to update).
template <class Registries> Registries* find_thread_registries()
{
    static thread_local bool destroyed = false;
    struct Holder {
        std::optional<Registries> registries;
        ~Holder() { destroyed = true; }
    };
    if (destroyed)
        return nullptr;
    thread_local Holder holder;
    if (!holder.registries)
        holder.registries.emplace();
    return &*holder.registries;
}

// The same record; a late call after the teardown panics instead of touching the destroyed
// record.
template <class Registries> Registries& thread_registries()
{
    Registries* registries = find_thread_registries<Registries>();
    if (!registries)
        zub::panic("the toolkit state of this thread is gone");
    return *registries;
}

}
