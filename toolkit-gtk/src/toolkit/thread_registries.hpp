#pragma once

#include <optional>

#include <zub/reactive/panic.hpp>

namespace zub::gtk {

// The calling thread's one `Registries` record, built on first use. Once the thread's storage is
// torn down the record is gone for good: a late call (a widget finalised during thread exit)
// panics instead of touching the destroyed record.
template <class Registries> Registries& thread_registries()
{
    static thread_local bool destroyed = false;
    struct Holder {
        std::optional<Registries> registries;
        ~Holder() { destroyed = true; }
    };
    if (destroyed)
        zub::panic("the toolkit state of this thread is gone");
    thread_local Holder holder;
    if (!holder.registries)
        holder.registries.emplace();
    return *holder.registries;
}

}
