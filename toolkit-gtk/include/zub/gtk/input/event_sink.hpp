#pragma once

#include <cstdint>
#include <memory>

#include <zub/core/runtime/native_event.hpp>

// The one road from GTK widgets to the core: every native event leaves through emit_native_event,
// which hands it to the sink the main window installed. The toolkit never calls node handlers.
namespace zub::gtk {

class CoreEventSink {
public:
    virtual ~CoreEventSink() = default;
    virtual void deliver(uint64_t node_key, zub::core::NativeEvent event) = 0;
};

// The core's sink: queues the event and pumps when no tree operation is running.
std::shared_ptr<CoreEventSink> core_event_sink();

// Stores the sink of the thread (none removes it).
void install_event_sink(std::shared_ptr<CoreEventSink> sink);

// Hands the event to the installed sink; without one the event is dropped silently. The sink slot
// is not borrowed during delivery, so a sink may emit again or install another sink.
void emit_native_event(uint64_t node_key, zub::core::NativeEvent event);

}
