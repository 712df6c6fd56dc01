#pragma once

// A sink that keeps every native event the backend emits, with its node, in place of the core's.

#include <memory>
#include <utility>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>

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
    // The events of one kind with their nodes, in the order they came.
    std::vector<std::pair<uint64_t, zub::core::NativeEvent>> of_kind(zub::core::EventKind kind) const
    {
        std::vector<std::pair<uint64_t, zub::core::NativeEvent>> found;
        for (const auto& entry : events)
            if (entry.second.kind == kind)
                found.push_back(entry);
        return found;
    }
    // The kind of every event, in the order they came.
    std::vector<zub::core::EventKind> kinds() const
    {
        std::vector<zub::core::EventKind> out;
        for (const auto& [key, event] : events)
            out.push_back(event.kind);
        return out;
    }
};

// A new log, installed as the backend's event sink.
inline std::shared_ptr<EventLog> record_events()
{
    auto log = std::make_shared<EventLog>();
    install_event_sink(log);
    return log;
}
}
