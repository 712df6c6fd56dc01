#pragma once

#include <cstdint>
#include <optional>

// The four entry points of libsystemd's sd-bus that the metered query needs, resolved at run time.
namespace zub::network_status::detail {

struct sd_bus;
struct sd_bus_error;

struct SdBus {
    int (*open_system)(sd_bus** bus) { nullptr };
    sd_bus* (*unref)(sd_bus* bus) { nullptr };
    int (*set_method_call_timeout)(sd_bus* bus, uint64_t usec) { nullptr };
    int (*get_property_trivial)(sd_bus* bus, const char* destination, const char* path, const char* interface,
        const char* member, sd_bus_error* error, char type, void* value) { nullptr };
};

// Opens `library` lazily and resolves the four entry points; absent (and the library closed) when
// it cannot be opened or one of them is missing.
std::optional<SdBus> load_sd_bus(const char* library);

// The process's binding, loaded from "libsystemd.so.0" once; null when unavailable.
const SdBus* sd_bus_binding();

// One query of the network manager's "Metered" on a fresh system-bus connection.
std::optional<bool> metered_state(const SdBus& bus);

}
