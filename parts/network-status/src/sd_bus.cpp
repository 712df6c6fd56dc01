#include "sd_bus.hpp"

#include <dlfcn.h>

#include <zub/network_status/network_status.hpp>

namespace zub::network_status::detail {

namespace {

    template <class F> bool resolve(void* handle, const char* symbol, F& slot)
    {
        void* found = ::dlsym(handle, symbol);
        slot = reinterpret_cast<F>(found);
        return found != nullptr;
    }

    // The caller waits on the UI thread.
    constexpr uint64_t METHOD_CALL_TIMEOUT_USEC = 150000;

}

std::optional<SdBus> load_sd_bus(const char* library)
{
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    SdBus bus;
    const bool complete = resolve(handle, "sd_bus_open_system", bus.open_system)
        && resolve(handle, "sd_bus_unref", bus.unref)
        && resolve(handle, "sd_bus_set_method_call_timeout", bus.set_method_call_timeout)
        && resolve(handle, "sd_bus_get_property_trivial", bus.get_property_trivial);
    if (!complete) {
        ::dlclose(handle);
        return std::nullopt;
    }
    // The handle stays open for the rest of the process: the entry points point into it.
    return bus;
}

const SdBus* sd_bus_binding()
{
    // A function-local static is initialised once even when first calls race.
    static const std::optional<SdBus> binding = load_sd_bus("libsystemd.so.0");
    return binding ? &*binding : nullptr;
}

std::optional<bool> metered_state(const SdBus& bus)
{
    sd_bus* connection = nullptr;
    if (bus.open_system(&connection) < 0)
        return std::nullopt;
    if (bus.set_method_call_timeout(connection, METHOD_CALL_TIMEOUT_USEC) < 0) {
        bus.unref(connection);
        return std::nullopt;
    }
    uint32_t value = 0;
    const int result = bus.get_property_trivial(connection, "org.freedesktop.NetworkManager",
        "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager", "Metered", nullptr, 'u', &value);
    bus.unref(connection);
    if (result < 0)
        return std::nullopt;
    return metered_from_code(value);
}

}

namespace zub::network_status {

std::optional<bool> metered_from_code(uint32_t code)
{
    switch (code) {
    case 1:
    case 3:
        return true;
    case 2:
    case 4:
        return false;
    default:
        return std::nullopt;
    }
}

std::optional<bool> metered_state()
{
    const detail::SdBus* bus = detail::sd_bus_binding();
    if (!bus)
        return std::nullopt;
    return detail::metered_state(*bus);
}

}
