#pragma once

// A sink that keeps every native event the backend emits, with its node, in place of the core's.

#include <memory>
#include <utility>
#include <vector>

#include <zub/core/native_event.hpp>
#include <zub/gtk/event_sink.hpp>

namespace zub::gtk::test {

struct EventLog final : CoreEventSink {
    std::vector<std::pair<uint64_t, zub::core::NativeEvent>> events;
    void deliver(uint64_t key, zub::core::NativeEvent event) override
    {
        events.emplace_back(key, std::move(event));
    }
    size_t count(zub::core::EventKind kind) const
    {
        size_t n = 0;
        for (const auto& [key, event] : events)
            n += event.kind == kind ? 1 : 0;
        return n;
    }
};

}
