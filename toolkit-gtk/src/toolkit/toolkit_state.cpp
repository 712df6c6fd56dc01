#include <zub/gtk/toolkit/toolkit_state.hpp>

#include <zub/core/lists/list_callbacks.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/reactive/panic.hpp>

#include "thread_registries.hpp"

namespace zub::gtk {

namespace {
    class CoreSink final : public CoreEventSink {
    public:
        // A list reports flat display positions (headers and decorations among the rows); the
        // core's handlers get row indices, and a selection of anything but a row is dropped.
        void deliver(uint64_t node_key, zub::core::NativeEvent event) override
        {
            std::optional<zub::core::NativeEvent> checked
                = zub::core::precheck_list_event(zub::core::NodeId::from_key(node_key), std::move(event));
            if (checked)
                zub::core::post_event(node_key, std::move(*checked));
        }
    };
}

ToolkitState& toolkit_state() { return thread_registries<ToolkitState>(); }

std::shared_ptr<CoreEventSink> core_event_sink() { return std::make_shared<CoreSink>(); }

void install_event_sink(std::shared_ptr<CoreEventSink> sink)
{
    ToolkitState& state = toolkit_state();
    if (state.sink_borrow != 0)
        zub::panic("already borrowed");
    std::shared_ptr<CoreEventSink> previous = std::exchange(state.sink, std::move(sink));
    // `previous` goes after the slot holds the new sink.
}

void emit_native_event(uint64_t node_key, zub::core::NativeEvent event)
{
    ToolkitState& state = toolkit_state();
    if (state.sink_borrow != 0)
        zub::panic("already borrowed");
    std::shared_ptr<CoreEventSink> sink;
    state.sink_borrow = 1;
    sink = state.sink;
    state.sink_borrow = 0;
    if (sink)
        sink->deliver(node_key, std::move(event));
}

}
